/*
 * Loads one child's report cards, picks and orders those a parent may see, and opens them one at a
 * time. start stores the presenter and then launches load, which publishes a saved list if there
 * is one, then the loaded list, and then opens the focused report once. Each load and each session
 * change raises m_generation, and a load that resumes with an older number stops without touching
 * the state. open gives the base class a set of steps to run, with m_openingId as the lock.
 */
#include "screens/parent_reports_controller.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/services/parent_document_lists.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

// Gives every record a valid moment to compare. One with neither date falls back to 1970 and so
// sorts last within its group.
QDateTime reportMoment(const ReportCardRecord &record)
{
    if (record.sharedAt)
        return *record.sharedAt;
    if (record.createdAt)
        return *record.createdAt;
    return QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
}

} // namespace

ParentReportsController::ParentReportsController(QString studentId, QString studentName,
                                                 std::optional<QString> focusReportId, QObject *parent)
    : ParentDocumentController(parent)
    , m_studentId(std::move(studentId))
    , m_studentName(std::move(studentName))
    , m_focus(std::move(focusReportId))
{
}

void ParentReportsController::start(std::function<bool()> mounted, Presenter present, Message message)
{
    // Stored before the load is launched, because a load with a focused report goes on to open it
    // and needs the presenter.
    m_present = std::move(present);
    attach(std::move(mounted), std::move(message));
    // Having a report to focus on forces a refresh of the first load. Without one the load is not
    // forced.
    ErrorZone::launch(load(m_focus.has_value()), this);
}

QList<ReportCardRecord> ParentReportsController::sorted(const QList<ReportCardRecord> &records)
{
    QList<ReportCardRecord> shown;
    for (const ReportCardRecord &record : records) {
        if (record.visibleToParents && record.isPublished() && record.hasFile())
            shown << record;
    }
    // A share that is new beats any date. With A seen and shared on 5 May, B new from 1 May and C
    // new from 3 May, the order is C, B, A. The sort is stable, so records with equal moments keep
    // the order they arrived in.
    std::stable_sort(shown.begin(), shown.end(), [](const ReportCardRecord &a, const ReportCardRecord &b) {
        if (a.hasNewShare() != b.hasNewShare())
            return a.hasNewShare();
        return reportMoment(a) > reportMoment(b);
    });
    return shown;
}

QString ParentReportsController::details(const ReportCardRecord &record)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    QStringList pieces;
    const QString term = record.term.value_or(QString()).trimmed();
    // A bare number needs a word before it: term "2", year 2024 and a share on 3 May give "Term 2
    // · 2024 · Shared 3 May 2024" in an English locale. A term such as "Autumn" is used as
    // written.
    if (!term.isEmpty())
        pieces << (digitsOnly.match(term).hasMatch() ? QStringLiteral("Term ") + term : term);
    if (record.year)
        pieces << QString::number(*record.year);
    const QLocale locale;
    // The day is the parent's local one, so a share at 23:30 UTC on 3 May reads 4 May in a zone
    // ten hours ahead.
    if (record.sharedAt)
        pieces << QStringLiteral("Shared ") + locale.toString(record.sharedAt->toLocalTime(), QStringLiteral("d MMM yyyy"));
    else if (record.createdAt)
        pieces << QStringLiteral("Report date ")
                      + locale.toString(record.createdAt->toLocalTime(), QStringLiteral("d MMM yyyy"));
    return pieces.join(QStringLiteral(" · "));
}

QString ParentReportsController::name() const
{
    if (const QString given = m_studentName.trimmed(); !given.isEmpty())
        return given;
    for (const ReportCardRecord &record : m_records) {
        const QString named = record.studentName.trimmed();
        // A record whose name merely repeats the student id is passed over, so that the title does
        // not show an id as a name.
        if (!named.isEmpty() && named != m_studentId)
            return named;
    }
    return QStringLiteral("Your child");
}

int ParentReportsController::newCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const ReportCardRecord &record) {
        return record.hasNewShare();
    }));
}

ReportCardRepository &ParentReportsController::repository()
{
    // Made on first use, unless setRepository has already put one in place.
    if (!m_repository)
        m_repository.emplace();
    return *m_repository;
}

ReportCardFileService &ParentReportsController::files()
{
    if (!m_files)
        m_files.emplace();
    return *m_files;
}

QCoro::Task<> ParentReportsController::load(bool forceRefresh)
{
    // Takes over from any load still running: the older one finds its number out of date when it
    // resumes and leaves the flags to this one.
    const int generation = ++m_generation;
    m_refreshing = true;
    Q_EMIT changed();
    QPointer<ParentReportsController> self(this);
    const QString studentId = m_studentId;
    try {
        const std::optional<ReportCardListResult> saved = co_await ParentDocumentLists::savedReports(studentId);
        // self must be tested first, since isCurrent is a call on an object that may have been
        // destroyed during the wait. The same order is needed after each co_await.
        if (!self || !isCurrent(generation))
            co_return;
        if (saved) {
            // The saved list ends the first-load display early, while m_refreshing stays true
            // until the real answer arrives.
            m_records = sorted(saved->items);
            m_firstLoad = false;
            Q_EMIT changed();
        }
        const ReportCardListResult loaded = co_await ParentDocumentLists::reports(repository(), studentId, forceRefresh);
        if (!self || !isCurrent(generation))
            co_return;
        m_records = sorted(loaded.items);
        m_firstLoad = false;
        m_failed = false;
        m_refreshing = false;
        Q_EMIT changed();
        if (m_focus && !m_focusHandled) {
            // Marked before opening, so later refreshes do not open the report again. A failed
            // load does not get this far and leaves the focus for the next success.
            m_focusHandled = true;
            const auto focus = std::find_if(m_records.cbegin(), m_records.cend(),
                                            [&](const ReportCardRecord &record) { return record.id == *m_focus; });
            // The search runs over the filtered list, so a report that has been hidden,
            // unpublished or left without a file counts as not shared.
            if (focus == m_records.cend())
                say(kNoLongerShared);
            else
                co_await open(*focus);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || !isCurrent(generation))
            co_return;
        m_firstLoad = false;
        m_refreshing = false;
        m_failed = true;
        // The failure itself decides whether the known records may stay. If not dropped, they
        // remain listed beside the failed flag.
        if (ParentDocumentListCache::dropsSavedList(failure))
            m_records.clear();
        Q_EMIT changed();
    }
}

QCoro::Task<> ParentReportsController::open(ReportCardRecord record)
{
    // One report at a time: a second call returns quietly until done has cleared the id. The
    // record is taken by value, because load passes an element of m_records, a list that a later
    // load replaces.
    if (m_openingId)
        co_return;
    m_openingId = record.id;
    Q_EMIT changed();
    QPointer<ParentReportsController> self(this);
    const ReportCardRepository reports = repository();
    const QString studentId = m_studentId;
    const QString title = record.title.trimmed().isEmpty() ? QStringLiteral("Your child’s report") : record.title.trimmed();
    Opening opening;
    // Works on a copy of the repository and of the ids, so the download does not reach back into
    // this controller.
    opening.download = [reports, id = record.id, studentId] { return reports.downloadPdf(id, studentId); };
    opening.show = [self, title](ReportCardBinaryFile file, ViewedStep viewed) {
        return self && self->m_present ? self->m_present(title, std::move(file), self->files(), std::move(viewed))
                                       : nothingToDo();
    };
    // Builds the step for later use with the generation and scope supplied at opening. If the
    // controller is gone when the step runs, it does nothing.
    opening.viewedStep = [self, record](int generation, std::optional<QString> scope) -> ViewedStep {
        return [self, record, generation, scope] {
            return self ? self->markViewed(record, generation, scope) : nothingToDo();
        };
    };
    opening.failure = kOpenFailed;
    opening.done = [self] {
        if (self)
            self->m_openingId.reset();
    };
    co_await openDocument(std::move(opening));
}

QCoro::Task<> ParentReportsController::markViewed(ReportCardRecord record, int generation, std::optional<QString> scope)
{
    QPointer<ParentReportsController> self(this);
    // A receipt from an outdated generation is not sent.
    if (!isCurrent(generation))
        co_return;
    const ReportCardRepository reports = repository();
    const QString studentId = m_studentId;
    // The receipt must succeed first. If it throws, the step that forgets the child's saved
    // reports is not reached.
    co_await reports.markViewed(record, studentId);
    co_await afterReceipt(self.data(), generation, [studentId] { return ParentDocumentLists::forgetReports(studentId); },
                          std::move(scope));
}

void ParentReportsController::sessionChanged()
{
    // Raising the number makes loads still waiting drop their results, so the previous session's
    // records cannot come back after the clear. m_failed is set so that the emptied page shows a
    // failure and not "no reports".
    ++m_generation;
    m_records.clear();
    m_firstLoad = false;
    m_refreshing = false;
    m_openingId.reset();
    m_failed = true;
    Q_EMIT changed();
}

#include "moc_parent_reports_controller.cpp"
