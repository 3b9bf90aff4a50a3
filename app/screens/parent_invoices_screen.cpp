/*
 * Draws the invoices page from the controller's state and passes the parent's clicks back to it. A
 * change in the controller schedules a rebuild, which clears the list and makes the cards anew, so
 * whatever must outlive a redraw is kept outside the widgets: load state in the controller, opened
 * details in m_expanded. A view click goes to the controller's open, and the presenter handed to
 * start leads back here, where showInvoice pushes the preview onto the navigator. The callbacks
 * hold QPointers because they can run after the page has been destroyed.
 */
#include "screens/parent_invoices_screen.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "platform/routing/navigator.h"
#include "screens/parent_invoices_controller.h"
#include "kit/ui/language_reread.h"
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

// Arguments are taken by value because the coroutine suspends while the preview is pushed, and
// references to the caller's variables could dangle by then. The task finishes when the
// navigator's push does.
QCoro::Task<> showInvoice(QPointer<QWidget> screen, QString title, ReportCardBinaryFile file,
                          ParentInvoicesController::ViewedStep viewed)
{
    // The QPointer is null once the page is destroyed, so the navigator is looked up only for a
    // living page. A page that is gone and a page without a navigator both end in the exception,
    // which reaches whoever awaits the task instead of passing for a shown invoice.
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
    : ParentDocumentPage("invoices", "invoices.refreshTip", parent)
{
    setObjectName(QStringLiteral("ParentInvoicesScreen"));
    m_controller = new ParentInvoicesController(std::move(students), std::move(initialInvoices),
                                                std::move(focusInvoiceSlug), this);
    connect(refreshButton(), &QPushButton::clicked, this, &ParentInvoicesScreen::reload);
    // Built before the page is placed: drawn again in its language once it is, and on each change.
    LanguageReread::watch(this, [this] { scheduleRebuild(); });
    // Connected before start, so a change emitted while start is still running already schedules a
    // redraw.
    connect(m_controller, &ParentInvoicesController::changed, this, &ParentInvoicesScreen::scheduleRebuild);
    QPointer<ParentInvoicesScreen> self(this);
    // The first callback answers false once the page is gone, since a null self ends the test
    // before isShownPage is called.
    m_controller->start([self] { return self && self->isShownPage(); },
                        [self](QString title, ReportCardBinaryFile file, ParentInvoicesController::ViewedStep viewed) {
                            // No null test is needed here: showInvoice accepts a null screen and
                            // reports it by throwing.
                            return showInvoice(self.data(), std::move(title), std::move(file), std::move(viewed));
                        },
                        [self](const QString &message) {
                            if (self)
                                self->say(message);
                        });
    // Draws the state as it stands now, without waiting for a scheduled redraw.
    rebuild();
}

const QList<ParentInvoiceStudent> &ParentInvoicesScreen::students() const
{
    // The reference points into the controller, so it must not be kept longer than this page's
    // controller lives.
    return m_controller->students();
}

void ParentInvoicesScreen::reload()
{
    ErrorZone::launch(m_controller->load(true), m_controller);
}

QString ParentInvoicesScreen::dateLine(const QString &invoiceDate, const KestrovaCopy &copy)
{
    // The empty result tells card to leave the date line out altogether, label included.
    if (invoiceDate.isEmpty())
        return {};
    QDate date = QDate::fromString(invoiceDate, Qt::ISODate);
    // Second attempt, as a full date and time. Neither attempt converts to local time, so
    // 2024-05-03T23:30:00Z stays 3 May wherever the parent is. Text that fails both, such as
    // "early May", goes into the label unchanged.
    if (!date.isValid())
        date = QDateTime::fromString(invoiceDate, Qt::ISODate).date();
    return copy.text(QStringLiteral("invoices.date"),
                     {{QStringLiteral("date"), date.isValid() ? QLocale().toString(date, QStringLiteral("d MMM yyyy")) : invoiceDate}});
}

QString ParentInvoicesScreen::statusLabel(const QString &status, const KestrovaCopy &copy)
{
    // The comparison is exact and case-sensitive: "paid" gets its own wording, while "Paid" or an
    // empty status falls through to the unknown label at the end. An approved invoice is worded as
    // issued.
    if (status == QLatin1String("approved"))
        return copy.text(QStringLiteral("invoices.issued"));
    if (status == QLatin1String("partial"))
        return copy.text(QStringLiteral("invoices.partlyPaid"));
    if (status == QLatin1String("paid"))
        return copy.text(QStringLiteral("invoices.paid"));
    return copy.text(QStringLiteral("invoices.statusUnknown"));
}

void ParentInvoicesScreen::rebuild()
{
    const ParentInvoicesController &state = *m_controller;
    // One child still loading is enough to hold the refresh button back, because a refresh covers
    // the whole page.
    refreshButton()->setEnabled(!state.anyLoading());
    showFirstLoad(state.firstLoad());
    // Clearing comes before the early return, so during the first load no cards from an earlier
    // drawing remain under the loading display.
    clearList();
    if (state.firstLoad())
        return;
    QVBoxLayout *list = this->list();
    const QList<ParentInvoiceStudent> &students = state.students();
    // Looked up at each rebuild, which is how a language change reaches the texts. The words
    // helper holds it by reference, so that helper must not be captured by a callback that
    // outlives this function.
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const auto words = [&copy](const char *key) { return copy.text(QString::fromLatin1(key)); };

    const int fresh = state.newCount();
    // Exactly one child puts the name in the title. With none or several the family title is used,
    // and several children get a heading each further down instead.
    const QString title = students.size() == 1
                              ? copy.text(QStringLiteral("invoices.learnerTitle"), {{QStringLiteral("name"), students.first().name}})
                              : words("invoices.familyTitle");
    const QString freshLine =
        fresh > 0 ? copy.text(fresh == 1 ? QStringLiteral("invoices.newOne") : QStringLiteral("invoices.newMany"),
                              {{QStringLiteral("count"), QString::number(fresh)}})
                  : QString();
    list->addWidget(header(QStringLiteral("🧾"), title, words("invoices.intro"), freshLine));
    if (students.isEmpty())
        list->addWidget(emptyPanel(QString(), words("invoices.noLearners")));

    QPointer<ParentInvoicesScreen> self(this);
    for (const ParentInvoiceStudent &student : students) {
        if (students.size() > 1) {
            QLabel *heading = text(student.name, 15, true);
            heading->setObjectName(QStringLiteral("invoiceChildHeading"));
            list->addWidget(heading);
        }
        const bool loading = state.loading(student.slug);
        const bool failed = state.failed(student.slug);
        // A child for whom the controller has nothing to show is treated as having an empty list.
        // The loading and failure flags, read separately, tell that apart from a child who really
        // has no invoices.
        const QList<ParentInvoice> invoices = state.shown(student.slug).value_or(QList<ParentInvoice>());
        if (loading)
            list->addWidget(refreshing(words("invoices.updating")));
        // The failure panel is added above the invoices and does not replace them, so whatever
        // list is still held stays readable. Its retry runs the same reload as the refresh button,
        // not a load for this child alone.
        if (failed) {
            list->addWidget(failure(words("invoices.failed"), words("documents.checkConnection"), [self] {
                                        if (self)
                                            self->reload();
                                    }));
        }
        // An empty list proves nothing while a load runs or after one failed, so "none" is claimed
        // only when neither is the case.
        if (!loading && !failed && invoices.isEmpty()) {
            list->addWidget(emptyPanel(words("invoices.none"), words("invoices.noneDetail")));
        }
        for (const ParentInvoice &invoice : invoices)
            list->addWidget(card(invoice));
    }
    list->addWidget(text(words("invoices.help"), 0, false, true));
    list->addStretch();
}

QWidget *ParentInvoicesScreen::card(const ParentInvoice &invoice)
{
    // One key serves three purposes: it remembers open details across redraws, it is compared with
    // the invoice being opened, and it is stored on the finished card as a property.
    const QString key = ParentInvoicesController::openingKeyOf(invoice);
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const auto words = [&copy](const char *name) { return copy.text(QString::fromLatin1(name)); };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto *chips = new QHBoxLayout;
    // Green is kept for fully paid. Issued, partly paid and unknown statuses share the violet chip
    // and differ by their text.
    const bool paid = invoice.status == QLatin1String("paid");
    QLabel *status = chip(statusLabel(invoice.status, copy), paid ? kGreen : kViolet);
    status->setObjectName(QStringLiteral("invoiceStatus"));
    chips->addWidget(status);
    if (invoice.hasNewNotice()) {
        QLabel *fresh = chip(QStringLiteral("NEW"), kLime);
        fresh->setObjectName(QStringLiteral("invoiceNew"));
        chips->addWidget(fresh);
    }
    chips->addStretch();
    column->addLayout(chips);

    QLabel *title = text(invoice.number.isEmpty()
                             ? words("invoices.fromCentre")
                             : copy.text(QStringLiteral("invoices.numbered"), {{QStringLiteral("number"), invoice.number}}),
                         15, true);
    title->setObjectName(QStringLiteral("invoiceTitle"));
    column->addWidget(title);
    if (const QString date = dateLine(invoice.invoiceDate, copy); !date.isEmpty()) {
        QLabel *line = text(date, 0, false, true);
        line->setObjectName(QStringLiteral("invoiceDate"));
        column->addWidget(line);
    }
    column->addWidget(text(words("invoices.outstanding"), 0, false, true));
    // Amounts are ready-made strings and are shown without any arithmetic. An empty one is spelled
    // out as not supplied, so that a blank is not taken for nothing owed.
    const QString notSupplied = words("invoices.notSupplied");
    QLabel *balance = text(invoice.balance.isEmpty() ? notSupplied : invoice.balance, 22, true);
    balance->setObjectName(QStringLiteral("invoiceBalance"));
    column->addWidget(balance);
    QLabel *total = text(copy.text(QStringLiteral("invoices.total"),
                                   {{QStringLiteral("total"), invoice.total.isEmpty() ? notSupplied : invoice.total}}),
                         0, false, true);
    total->setObjectName(QStringLiteral("invoiceTotal"));
    column->addWidget(total);

    // Any one of the three is enough for the section. An invoice with no items, a subtotal of
    // "100.00" and no tax gets the toggle and a single row. An item without an amount keeps its
    // row, but an empty subtotal or tax gets none.
    if (!invoice.items.isEmpty() || !invoice.subTotal.isEmpty() || !invoice.taxTotal.isEmpty()) {
        const bool open = m_expanded.contains(key);
        const QString covers = words("invoices.covers");
        auto *toggle = new QPushButton((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + covers);
        toggle->setObjectName(QStringLiteral("invoiceCovers"));
        toggle->setCheckable(true);
        // Set before the toggled handler is connected, so restoring an open section does not run
        // the handler.
        toggle->setChecked(open);
        toggle->setAccessibleName(covers);
        column->addWidget(toggle, 0, Qt::AlignLeft);
        auto *details = new QWidget;
        details->setObjectName(QStringLiteral("invoiceItems"));
        auto *rows = new QVBoxLayout(details);
        rows->setContentsMargins(0, 0, 0, 0);
        const auto addRow = [&](const QString &label, const QString &amount) {
            auto *row = new QHBoxLayout;
            row->addWidget(text(label), 1);
            row->addWidget(text(amount.isEmpty() ? notSupplied : amount), 0, Qt::AlignRight);
            rows->addLayout(row);
        };
        for (const ParentInvoiceItem &item : invoice.items)
            addRow(item.description, item.amount);
        if (!invoice.subTotal.isEmpty())
            addRow(words("invoices.subtotal"), invoice.subTotal);
        if (!invoice.taxTotal.isEmpty())
            addRow(words("invoices.tax"), invoice.taxTotal);
        details->setVisible(open);
        column->addWidget(details);
        // The details widget is the context object, so the connection ends with it and the handler
        // cannot reach a deleted widget. It changes the section in place without a rebuild, and
        // m_expanded carries the choice to the next one.
        connect(toggle, &QPushButton::toggled, details, [this, key, details, toggle, covers](bool on) {
            if (on)
                m_expanded.insert(key);
            else
                m_expanded.remove(key);
            details->setVisible(on);
            toggle->setText((on ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + covers);
        });
    }

    // This refers to the controller's own value and is read straight away. The click callback must
    // not capture it.
    const std::optional<QString> &opening = m_controller->openingKey();
    QPointer<ParentInvoicesController> controller(m_controller);
    // While invoice A is opening, card A passes true and false, and card B passes false and false.
    // When nothing is opening every card passes false and true, since an empty optional equals no
    // key.
    column->addWidget(viewButton(words("invoices.view"), opening == key, !opening.has_value(),
                                 [controller, invoice] {
                                     // The invoice is captured by value, because the list it came
                                     // from is local to rebuild and is gone by the time of a
                                     // click.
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
