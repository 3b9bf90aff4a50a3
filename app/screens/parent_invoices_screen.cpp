#include "screens/parent_invoices_screen.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "platform/routing/navigator.h"
#include "screens/parent_invoices_controller.h"
#include "kit/ui/text_colour.h"

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<> showInvoice(QPointer<QWidget> screen, QString title, ReportCardBinaryFile file,
                          ParentInvoicesController::ViewedStep viewed)
{
    Navigator *navigator = screen ? Navigator::of(screen) : nullptr;
    if (!navigator)
        throw std::runtime_error("The invoices page is no longer shown.");
    auto *preview = new ParentDocumentPreview(std::move(title), QStringLiteral("invoice"), std::move(file),
                                              ReportCardFileService(), std::move(viewed));
    co_await navigator->push(preview);
}

} // namespace

ParentInvoicesScreen::ParentInvoicesScreen(QList<ParentInvoiceStudent> students,
                                           QHash<QString, QList<ParentInvoice>> initialInvoices,
                                           std::optional<QString> focusInvoiceSlug, QWidget *parent)
    : ParentDocumentPage(QStringLiteral("Invoices"), QStringLiteral("Refresh invoices"), parent)
{
    setObjectName(QStringLiteral("ParentInvoicesScreen"));
    m_controller = new ParentInvoicesController(std::move(students), std::move(initialInvoices),
                                                std::move(focusInvoiceSlug), this);
    connect(refreshButton(), &QPushButton::clicked, this, &ParentInvoicesScreen::reload);
    connect(m_controller, &ParentInvoicesController::changed, this, &ParentInvoicesScreen::scheduleRebuild);
    QPointer<ParentInvoicesScreen> self(this);
    m_controller->start([self] { return self && self->isShownPage(); },
                        [self](QString title, ReportCardBinaryFile file, ParentInvoicesController::ViewedStep viewed) {
                            return showInvoice(self.data(), std::move(title), std::move(file), std::move(viewed));
                        },
                        [self](const QString &message) {
                            if (self)
                                self->say(message);
                        });
    rebuild();
}

const QList<ParentInvoiceStudent> &ParentInvoicesScreen::students() const
{
    return m_controller->students();
}

void ParentInvoicesScreen::reload()
{
    ErrorZone::launch(m_controller->load(true), m_controller);
}

QString ParentInvoicesScreen::dateLine(const QString &invoiceDate)
{
    if (invoiceDate.isEmpty())
        return {};
    QDate date = QDate::fromString(invoiceDate, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(invoiceDate, Qt::ISODate).date();
    return QStringLiteral("Invoice date · ")
           + (date.isValid() ? QLocale().toString(date, QStringLiteral("d MMM yyyy")) : invoiceDate);
}

QString ParentInvoicesScreen::statusLabel(const QString &status)
{
    if (status == QLatin1String("approved"))
        return QStringLiteral("Issued");
    if (status == QLatin1String("partial"))
        return QStringLiteral("Partly paid");
    if (status == QLatin1String("paid"))
        return QStringLiteral("Paid");
    return QStringLiteral("Status unavailable");
}

void ParentInvoicesScreen::rebuild()
{
    const ParentInvoicesController &state = *m_controller;
    refreshButton()->setEnabled(!state.anyLoading());
    showFirstLoad(state.firstLoad());
    clearList();
    if (state.firstLoad())
        return;
    QVBoxLayout *list = this->list();
    const QList<ParentInvoiceStudent> &students = state.students();

    const int fresh = state.newCount();
    const QString title = students.size() == 1 ? students.first().name + QStringLiteral("’s invoices")
                                               : QStringLiteral("Your family’s invoices");
    const QString freshLine =
        fresh > 0 ? QStringLiteral("%1 new %2 to view").arg(fresh).arg(fresh == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"))
                  : QString();
    list->addWidget(header(QStringLiteral("🧾"), title, QStringLiteral("Invoices and payment updates from your centre."),
                           freshLine));
    if (students.isEmpty())
        list->addWidget(emptyPanel(QString(), QStringLiteral("Invoices will appear here when your centre shares them for a linked student.")));

    QPointer<ParentInvoicesScreen> self(this);
    for (const ParentInvoiceStudent &student : students) {
        if (students.size() > 1) {
            QLabel *heading = text(student.name, 15, true);
            heading->setObjectName(QStringLiteral("invoiceChildHeading"));
            list->addWidget(heading);
        }
        const bool loading = state.loading(student.slug);
        const bool failed = state.failed(student.slug);
        const QList<ParentInvoice> invoices = state.shown(student.slug).value_or(QList<ParentInvoice>());
        if (loading)
            list->addWidget(refreshing(QStringLiteral("Updating invoice details…")));
        if (failed) {
            list->addWidget(failure(QStringLiteral("Invoices couldn’t be refreshed"),
                                    QStringLiteral("Check your connection and try again."), [self] {
                                        if (self)
                                            self->reload();
                                    }));
        }
        if (!loading && !failed && invoices.isEmpty()) {
            list->addWidget(emptyPanel(QStringLiteral("No invoices shared yet"),
                                       QStringLiteral("When a new invoice is available, the Invoices bubble will show "
                                                      "NEW until you view it.")));
        }
        for (const ParentInvoice &invoice : invoices)
            list->addWidget(card(invoice));
    }
    list->addWidget(text(QStringLiteral("View the invoice for payment details. Your centre can help with any questions "
                                        "about charges or payments."),
                         0, false, true));
    list->addStretch();
}

QWidget *ParentInvoicesScreen::card(const ParentInvoice &invoice)
{
    const QString key = ParentInvoicesController::openingKeyOf(invoice);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto *chips = new QHBoxLayout;
    const bool paid = invoice.status == QLatin1String("paid");
    QLabel *status = chip(statusLabel(invoice.status), paid ? kGreen : kViolet);
    status->setObjectName(QStringLiteral("invoiceStatus"));
    chips->addWidget(status);
    if (invoice.hasNewNotice()) {
        QLabel *fresh = chip(QStringLiteral("NEW"), kLime);
        fresh->setObjectName(QStringLiteral("invoiceNew"));
        chips->addWidget(fresh);
    }
    chips->addStretch();
    column->addLayout(chips);

    QLabel *title = text(invoice.number.isEmpty() ? QStringLiteral("Invoice from your centre")
                                                  : QStringLiteral("Invoice ") + invoice.number,
                         15, true);
    title->setObjectName(QStringLiteral("invoiceTitle"));
    column->addWidget(title);
    if (const QString date = dateLine(invoice.invoiceDate); !date.isEmpty()) {
        QLabel *line = text(date, 0, false, true);
        line->setObjectName(QStringLiteral("invoiceDate"));
        column->addWidget(line);
    }
    column->addWidget(text(QStringLiteral("Amount outstanding"), 0, false, true));
    QLabel *balance = text(invoice.balance.isEmpty() ? QStringLiteral("Not supplied") : invoice.balance, 22, true);
    balance->setObjectName(QStringLiteral("invoiceBalance"));
    column->addWidget(balance);
    QLabel *total = text(QStringLiteral("Invoice total · ")
                             + (invoice.total.isEmpty() ? QStringLiteral("Not supplied") : invoice.total),
                         0, false, true);
    total->setObjectName(QStringLiteral("invoiceTotal"));
    column->addWidget(total);

    if (!invoice.items.isEmpty() || !invoice.subTotal.isEmpty() || !invoice.taxTotal.isEmpty()) {
        const bool open = m_expanded.contains(key);
        auto *toggle = new QPushButton((open ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                                       + QStringLiteral("What this invoice covers"));
        toggle->setObjectName(QStringLiteral("invoiceCovers"));
        toggle->setCheckable(true);
        toggle->setChecked(open);
        toggle->setAccessibleName(QStringLiteral("What this invoice covers"));
        column->addWidget(toggle, 0, Qt::AlignLeft);
        auto *details = new QWidget;
        details->setObjectName(QStringLiteral("invoiceItems"));
        auto *rows = new QVBoxLayout(details);
        rows->setContentsMargins(0, 0, 0, 0);
        const auto addRow = [&](const QString &label, const QString &amount) {
            auto *row = new QHBoxLayout;
            row->addWidget(text(label), 1);
            row->addWidget(text(amount.isEmpty() ? QStringLiteral("Not supplied") : amount), 0, Qt::AlignRight);
            rows->addLayout(row);
        };
        for (const ParentInvoiceItem &item : invoice.items)
            addRow(item.description, item.amount);
        if (!invoice.subTotal.isEmpty())
            addRow(QStringLiteral("Subtotal"), invoice.subTotal);
        if (!invoice.taxTotal.isEmpty())
            addRow(QStringLiteral("Tax"), invoice.taxTotal);
        details->setVisible(open);
        column->addWidget(details);
        connect(toggle, &QPushButton::toggled, details, [this, key, details, toggle](bool on) {
            if (on)
                m_expanded.insert(key);
            else
                m_expanded.remove(key);
            details->setVisible(on);
            toggle->setText((on ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + QStringLiteral("What this invoice covers"));
        });
    }

    const std::optional<QString> &opening = m_controller->openingKey();
    QPointer<ParentInvoicesController> controller(m_controller);
    column->addWidget(viewButton(QStringLiteral("View invoice"), opening == key, !opening.has_value(),
                                 [controller, invoice] {
                                     if (controller)
                                         ErrorZone::launch(controller->open(invoice), controller.data());
                                 }),
                      0, Qt::AlignLeft);
    QWidget *box = panel(content, invoice.hasNewNotice() ? kLime : QColor());
    box->setObjectName(QStringLiteral("invoiceCard"));
    box->setProperty("invoiceKey", key);
    return box;
}

#include "moc_parent_invoices_screen.cpp"
