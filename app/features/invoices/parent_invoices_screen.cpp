/*
 * Lists invoices under a heading for each learner and shows the chosen one in a detail label at
 * the top. The constructor lays out the headings and then either shows a known list at once or
 * starts loadStudent(), which ends in showStudent() or a failure text. Each learner has a separate
 * layout, so loads may finish in any order and still land under the right heading. Clicking a row,
 * or finding the requested invoice, leads to open().
 */
#include "features/invoices/parent_invoices_screen.h"

#include "core/error_zone.h"
#include "ui/kestrova_copy.h"
#include "ui/placeholder_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ParentInvoicesScreen::ParentInvoicesScreen(QList<ParentInvoiceStudent> students,
                                           QHash<QString, QList<ParentInvoice>> initialInvoices,
                                           std::optional<QString> invoiceToShow, Loader load, QWidget *parent)
    : QWidget(parent)
    , m_students(std::move(students))
    , m_invoices(std::move(initialInvoices))
    , m_invoiceToShow(std::move(invoiceToShow))
    , m_load(std::move(load))
{
    setObjectName(QStringLiteral("ParentInvoicesScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Invoices"), QStringLiteral("Fakture"));
    // The code below relies on frame() having given this widget a vertical layout.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // Created before the learners are handled, because showStudent() may call open() from within
    // this constructor.
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("parent-invoice-open"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->hide();
    // Starting at 1 leaves the frame's first item on top; each insert then moves the position on,
    // which keeps the learners in their given order.
    int at = 1;
    layout->insertWidget(at++, m_detail);
    for (const ParentInvoiceStudent &student : std::as_const(m_students)) {
        auto *heading = new QLabel(student.name, this);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        layout->insertWidget(at++, heading);
        auto *section = new QVBoxLayout();
        layout->insertLayout(at++, section);
        // Registered before the load starts, since without a loader loadStudent() adds its failure
        // text right away.
        m_sections.insert(student.slug, section);
        // A known but empty list counts as known: it shows the "no invoices" text and starts no
        // load.
        if (m_invoices.contains(student.slug))
            showStudent(student);
        else
            ErrorZone::launch(loadStudent(student), this);
    }
}

QString ParentInvoicesScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(KestrovaCopy::of(this).isAfrikaans() ? afrikaans : english);
}

// An empty optional means nothing is known, while an empty list means the learner has no invoices.
std::optional<QList<ParentInvoice>> ParentInvoicesScreen::invoicesOf(const QString &studentSlug) const
{
    const auto found = m_invoices.constFind(studentSlug);
    return found == m_invoices.constEnd() ? std::nullopt : std::optional<QList<ParentInvoice>>(*found);
}

// Takes the learner by value, because a reference could dangle once the coroutine is suspended.
QCoro::Task<> ParentInvoicesScreen::loadStudent(ParentInvoiceStudent student)
{
    QPointer<ParentInvoicesScreen> self(this);
    QList<ParentInvoice> invoices;
    bool failed = !m_load;
    if (m_load) {
        try {
            invoices = co_await m_load(student.slug);
        } catch (...) {
            // The failure ends here as a text under the heading, and other learners' loads carry
            // on.
            failed = true;
        }
    }
    // The screen may have been closed during the load; past this check members are used again.
    if (!self)
        co_return;
    if (failed) {
        auto *failure = new QLabel(text("Couldn’t load these invoices.", "Kon nie hierdie fakture laai nie."), this);
        failure->setTextFormat(Qt::PlainText);
        m_sections.value(student.slug)->addWidget(failure);
        co_return;
    }
    // Stored first, because showStudent() reads the list from m_invoices.
    m_invoices.insert(student.slug, invoices);
    showStudent(student);
}

void ParentInvoicesScreen::showStudent(const ParentInvoiceStudent &student)
{
    QVBoxLayout *section = m_sections.value(student.slug);
    const QList<ParentInvoice> invoices = m_invoices.value(student.slug);
    if (invoices.isEmpty()) {
        auto *none = new QLabel(text("No invoices yet.", "Nog geen fakture nie."), this);
        none->setTextFormat(Qt::PlainText);
        section->addWidget(none);
    }
    for (const ParentInvoice &invoice : invoices) {
        const QString line = QStringList{invoice.number, invoice.invoiceDate, invoice.status, invoice.total, invoice.balance}
                                 .join(QStringLiteral(" · "));
        auto *row = new QPushButton(line, this);
        row->setObjectName(QStringLiteral("parent-invoice-") + invoice.slug);
        // The row captures its own copy of the invoice, as the loop's list is gone by the time of
        // a click.
        connect(row, &QPushButton::clicked, this, [this, invoice] { open(invoice); });
        section->addWidget(row);
        // The first match by slug or number opens. Once any invoice is open, a list that arrives
        // late does not replace it.
        if (m_invoiceToShow && !m_open && (invoice.slug == *m_invoiceToShow || invoice.number == *m_invoiceToShow))
            open(invoice);
    }
}

void ParentInvoicesScreen::open(const ParentInvoice &invoice)
{
    m_open = invoice;
    // One line per entry: an invoice with two items gives 3 + 2 + 2 = 7 lines. The amounts are
    // printed as received, not added up.
    QStringList lines{invoice.number, invoice.invoiceDate, invoice.status};
    for (const ParentInvoiceItem &item : invoice.items)
        lines << item.description + QStringLiteral(" · ") + item.amount;
    lines << text("Total: ", "Totaal: ") + invoice.total << text("Balance: ", "Saldo: ") + invoice.balance;
    m_detail->setText(lines.join(QLatin1Char('\n')));
    m_detail->show();
}

#include "moc_parent_invoices_screen.cpp"
