/*
 * Loads each child's invoices, keeps what the screen shows of them and opens one invoice at a
 * time. load() raises the generation and starts a loadChild() per child, which shows the saved
 * list first and then the loaded one. After each wait the generation is compared again, so an
 * older load or an earlier session cannot overwrite newer state. An invoice to focus on is opened
 * from the loaded list, and the opening ends in another forced load. State changes are announced
 * through changed().
 */
#include "screens/parent_invoices_controller.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/services/parent_document_lists.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// Text that reads neither as a date nor as a date and time counts as 1 January 1970, so such an
// invoice sorts after the recent ones in its group.
QDate invoiceDay(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    return moment.isValid() ? moment.date() : QDate(1970, 1, 1);
}

} // namespace

ParentInvoicesController::ParentInvoicesController(QList<ParentInvoiceStudent> students,
                                                   QHash<QString, QList<ParentInvoice>> initialInvoices,
                                                   std::optional<QString> focusInvoiceSlug, QObject *parent)
    : ParentDocumentController(parent), m_students(std::move(students)), m_focus(std::move(focusInvoiceSlug))
{
    for (const ParentInvoiceStudent &student : std::as_const(m_students)) {
        const auto given = initialInvoices.constFind(student.slug);
        if (given != initialInvoices.constEnd())
            m_shown.insert(student.slug, sorted(*given));
    }
    // A given list counts even when it is empty: the first load indicator is for when no child has
    // a list at all.
    m_firstLoad = m_shown.isEmpty();
}

// The presenter and the message callback are stored before load() starts, because that load may
// itself open the focused invoice. With a focus the load is forced.
void ParentInvoicesController::start(std::function<bool()> mounted, Presenter present, Message message)
{
    m_present = std::move(present);
    attach(std::move(mounted), std::move(message));
    ErrorZone::launch(load(m_focus.has_value()), this);
}

QList<ParentInvoice> ParentInvoicesController::sorted(QList<ParentInvoice> invoices)
{
    invoices.removeIf([](const ParentInvoice &invoice) { return invoice.status == QLatin1String("pending"); });
    // An invoice of 1 February with a new notice comes before one of 1 March without; equal days
    // keep the order they came in.
    std::stable_sort(invoices.begin(), invoices.end(), [](const ParentInvoice &a, const ParentInvoice &b) {
        if (a.hasNewNotice() != b.hasNewNotice())
            return a.hasNewNotice();
        return invoiceDay(a.invoiceDate) > invoiceDay(b.invoiceDate);
    });
    return invoices;
}

// The student slug keeps two children's invoices apart: "amy/7" and "ben/7" are different
// openings.
QString ParentInvoicesController::openingKeyOf(const ParentInvoice &invoice)
{
    return invoice.studentSlug + QLatin1Char('/') + invoice.slug;
}

// No value means no list is held for the child, while an empty list means there is one with
// nothing to show.
std::optional<QList<ParentInvoice>> ParentInvoicesController::shown(const QString &studentSlug) const
{
    const auto found = m_shown.constFind(studentSlug);
    return found == m_shown.constEnd() ? std::nullopt : std::optional<QList<ParentInvoice>>(*found);
}

int ParentInvoicesController::newCount() const
{
    int count = 0;
    for (const QList<ParentInvoice> &list : m_shown)
        count += int(std::count_if(list.cbegin(), list.cend(), [](const ParentInvoice &invoice) { return invoice.hasNewNotice(); }));
    return count;
}

ParentInvoiceRepository &ParentInvoicesController::repository()
{
    // Made at first need, so a repository set beforehand is used and no default one is built.
    if (!m_repository)
        m_repository.emplace();
    return *m_repository;
}

QCoro::Task<> ParentInvoicesController::load(bool forceRefresh)
{
    // Raising the generation makes loads still under way drop their results at their next check.
    const int generation = ++m_generation;
    for (const ParentInvoiceStudent &student : std::as_const(m_students))
        m_loading.insert(student.slug);
    m_failed.clear();
    Q_EMIT changed();
    QPointer<ParentInvoicesController> self(this);

    // The children load side by side: each task runs until its first wait when made.
    std::vector<QCoro::Task<>> children;
    children.reserve(m_students.size());
    for (const ParentInvoiceStudent &student : std::as_const(m_students))
        children.push_back(loadChild(student, generation, forceRefresh));
    // Awaited in turn, though all are already running, so the total wait is that of the slowest
    // child.
    for (QCoro::Task<> &child : children)
        co_await std::move(child);

    // If a child's task opened the focused invoice, the forced load after its preview has raised
    // the generation, and this older run ends here.
    if (!self || !isCurrent(generation))
        co_return;
    m_firstLoad = false;
    // Said only when no child failed, since the invoice could be in a list that did not load.
    // Marking the focus handled keeps later loads from repeating it.
    if (m_focus && !m_focusHandled && m_failed.isEmpty()) {
        m_focusHandled = true;
        say(kNoLongerAvailable);
    }
    Q_EMIT changed();
}

QCoro::Task<> ParentInvoicesController::loadChild(ParentInvoiceStudent student, int generation, bool forceRefresh)
{
    QPointer<ParentInvoicesController> self(this);
    try {
        const std::optional<QList<ParentInvoice>> saved = co_await ParentDocumentLists::savedInvoices(student.slug);
        if (!self || !isCurrent(generation))
            co_return;
        // The saved list appears while the child still counts as loading, so the screen can show
        // it during the refresh.
        if (saved) {
            m_shown.insert(student.slug, sorted(*saved));
            m_firstLoad = false;
            Q_EMIT changed();
        }
        const QList<ParentInvoice> loaded =
            co_await ParentDocumentLists::invoices(repository(), student.slug, forceRefresh);
        if (!self || !isCurrent(generation))
            co_return;
        m_shown.insert(student.slug, sorted(loaded));
        m_loading.remove(student.slug);
        m_firstLoad = false;
        Q_EMIT changed();
        if (m_focus && !m_focusHandled) {
            const QList<ParentInvoice> shownList = m_shown.value(student.slug);
            const auto focus = std::find_if(shownList.cbegin(), shownList.cend(),
                                            [&](const ParentInvoice &invoice) { return invoice.slug == *m_focus; });
            if (focus != shownList.cend()) {
                // Set before opening, because the load that follows the preview comes through here
                // again and would reopen the invoice.
                m_focusHandled = true;
                co_await open(*focus);
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || !isCurrent(generation))
            co_return;
        m_failed.insert(student.slug);
        m_loading.remove(student.slug);
        // The kind of failure decides whether the shown list goes too; otherwise it stays, with
        // the child marked as failed.
        if (ParentDocumentListCache::dropsSavedList(failure))
            m_shown.remove(student.slug);
        Q_EMIT changed();
    }
}

QCoro::Task<> ParentInvoicesController::open(ParentInvoice invoice)
{
    // One opening at a time: a second request returns at once while a key is set.
    if (m_openingKey)
        co_return;
    m_openingKey = openingKeyOf(invoice);
    Q_EMIT changed();
    QPointer<ParentInvoicesController> self(this);
    // A copy, so the download closure does not depend on the controller staying alive.
    const ParentInvoiceRepository invoices = repository();
    const QString title = invoice.number.isEmpty() ? QStringLiteral("Invoice") : QStringLiteral("Invoice ") + invoice.number;
    Opening opening;
    opening.download = [invoices, invoice] { return invoices.downloadPdf(invoice); };
    opening.show = [self, title](ReportCardBinaryFile file, ViewedStep viewed) {
        // Without a controller or a presenter the preview counts as closed at once.
        return self && self->m_present ? self->m_present(title, std::move(file), std::move(viewed)) : nothingToDo();
    };
    opening.viewedStep = [self, invoice](int generation, std::optional<QString> scope) -> ViewedStep {
        return [self, invoice, generation, scope] {
            return self ? self->markViewed(invoice, generation, scope) : nothingToDo();
        };
    };
    opening.failure = kOpenFailed;
    opening.done = [self] {
        if (self)
            self->m_openingKey.reset();
    };
    co_await openDocument(std::move(opening));
}

QCoro::Task<> ParentInvoicesController::markViewed(ParentInvoice invoice, int generation, std::optional<QString> scope)
{
    QPointer<ParentInvoicesController> self(this);
    if (!isCurrent(generation))
        co_return;
    const ParentInvoiceRepository invoices = repository();
    co_await invoices.markViewed(invoice);
    const QString student = invoice.studentSlug;
    // The controller may have been destroyed while the receipt was sent; data() is then null and
    // afterReceipt() stops at its first check.
    co_await afterReceipt(self.data(), generation, [student] { return ParentDocumentLists::forgetInvoices(student); },
                          std::move(scope));
}

// Drops what the former session loaded and requests nothing. Marking each child as failed, not
// loading, leaves the next load to the parent, and clearing the key lets another invoice be
// opened.
void ParentInvoicesController::sessionChanged()
{
    ++m_generation;
    m_shown.clear();
    m_loading.clear();
    for (const ParentInvoiceStudent &student : std::as_const(m_students))
        m_failed.insert(student.slug);
    m_firstLoad = false;
    m_openingKey.reset();
    Q_EMIT changed();
}

#include "moc_parent_invoices_controller.cpp"
