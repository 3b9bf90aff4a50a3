/*
 * Reads the centre lessons of a parent's children, turns them into JSON rows and picks the coming
 * ones. ParentHomeSchedule decides whether a read is due and hands it to its ParentLinkedRoster,
 * which asks the repository for the stored windows first and the service's answers second. Both
 * pass news on through changed(), after which rows() builds the rows afresh from the kept
 * schedules. ParentHomeOccurrence::upcoming reads rows of that same shape back into dated times.
 * The reads are coroutines, so after a wait the code checks that its object still exists and that
 * the result is still wanted before it writes.
 */
#include "features/records/schedule/parent_home_schedule.h"

#include "core/bounded_parallel.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/records/schedule/parent_calendar_export.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace {

// Children whose schedules are read at once.
constexpr int kParallelChildReads = 4;

// Written into each row's timing, used by upcoming() for a row without a zone, and compared in
// timeLabel() to choose the friendly name.
const QString kCentreZone = QStringLiteral("Africa/Johannesburg");

QString dayText(const QDate &day)
{
    return ParentCentreLesson::dayIso(day);
}

QJsonObject rowOf(const ParentCentreLesson &lesson, const ParentScheduleStudent &child, bool requestsAvailable)
{
    const QString key = lesson.key();
    QJsonObject row{{QStringLiteral("id"), key},
                    {QStringLiteral("key"), key},
                    {QStringLiteral("kind"), QStringLiteral("lesson")},
                    {QStringLiteral("source"), QStringLiteral("learning")},
                    {QStringLiteral("linkedStudentId"), child.linkedStudentId},
                    {QStringLiteral("linkedStudentName"), child.name},
                    {QStringLiteral("playerIds"), QJsonArray()},
                    {QStringLiteral("title"), lesson.classSessionName.isEmpty() ? QStringLiteral("Reading lesson")
                                                                                 : lesson.classSessionName},
                    {QStringLiteral("description"), lesson.teachingSpaceName},
                    {QStringLiteral("worldName"), QStringLiteral("Your centre")},
                    {QStringLiteral("day"), dayText(lesson.day)}};
    // A lesson that gives no event gets no "timing"; rows() still returns it, but upcoming()
    // passes over it.
    if (const std::optional<ParentCalendarEvent> event =
            ParentCalendarEvent::fromLesson(lesson, child, QStringLiteral("Your centre"))) {
        // Only wall-clock times are stored, with the zone beside them; upcoming() joins day, clock
        // and zone again through atClock().
        QJsonObject timing{{QStringLiteral("date"), dayText(lesson.day)},
                           {QStringLiteral("allDay"), false},
                           {QStringLiteral("startTime"), event->start.time().toString(QStringLiteral("HH:mm:ss"))},
                           {QStringLiteral("recurrence"), QStringLiteral("none")},
                           {QStringLiteral("timeZone"), kCentreZone}};
        if (event->end)
            timing.insert(QStringLiteral("endTime"), event->end->time().toString(QStringLiteral("HH:mm:ss")));
        row.insert(QStringLiteral("timing"), timing);
    }
    QJsonObject written = lesson.toJson();
    if (requestsAvailable)
        written.insert(QStringLiteral("requestsAvailable"), true);
    row.insert(QStringLiteral("lesson"), written);
    return row;
}

// "H:mm" or "H:mm:ss" with hours 0–23 and minutes and seconds 0–59.
std::optional<QTime> clockOf(const QString &text)
{
    // "9:05" gives two parts and leaves the seconds at 0. "9:5" is refused, because only the hour
    // may have a single digit.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype at = 0; at < parts.size(); ++at) {
        bool ok = false;
        values[at] = parts.at(at).toInt(&ok);
        if (!ok || parts.at(at).isEmpty() || values[at] < 0 || (at > 0 && parts.at(at).size() != 2))
            return std::nullopt;
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    return QTime(values[0], values[1], values[2]);
}

// The day at `clock` in `zone`; none for a clock the zone skips that day.
std::optional<QDateTime> atClock(const QDate &day, const QString &clock, const QTimeZone &zone)
{
    const std::optional<QTime> time = clockOf(clock);
    if (!time)
        return std::nullopt;
    const QDateTime built(day, *time, zone);
    // For a clock inside a daylight-saving gap Qt may give an invalid value or a shifted one, such
    // as 03:30 for 02:30, so both outcomes are tested.
    if (!built.isValid() || built.time().hour() != time->hour() || built.time().minute() != time->minute())
        return std::nullopt;
    return built;
}

// An entry is closed by its lesson's status alone, or when all of its states are closed. One
// "DONE" beside one open state keeps it open.
bool isClosedEntry(const QJsonObject &entry)
{
    static const QStringList kClosedLesson = {QStringLiteral("cancelled"), QStringLiteral("canceled"),
                                              QStringLiteral("removed"), QStringLiteral("completed"),
                                              QStringLiteral("done")};
    const QJsonObject lesson = entry.value(QStringLiteral("lesson")).toObject();
    if (kClosedLesson.contains(lesson.value(QStringLiteral("status")).toVariant().toString().toLower()))
        return true;
    const QJsonValue states = entry.value(QStringLiteral("states"));
    // std::all_of is true for an empty range, so without this test an entry with no states would
    // count as closed.
    if (!states.isObject() || states.toObject().isEmpty())
        return false;
    static const QStringList kClosedStates = {QStringLiteral("COMPLETED"), QStringLiteral("DONE"),
                                              QStringLiteral("CANCELLED"), QStringLiteral("CANCELED")};
    const QJsonObject all = states.toObject();
    return std::all_of(all.begin(), all.end(), [](const QJsonValue &state) {
        return kClosedStates.contains(state.toVariant().toString().toUpper());
    });
}
} // namespace

// --- ParentLinkedRoster ---

ParentLinkedRoster::ParentLinkedRoster(std::shared_ptr<ParentCentreScheduleRepository> repository, QObject *parent)
    : QObject(parent),
      m_repository(repository ? std::move(repository) : std::make_shared<ParentCentreScheduleRepository>())
{
}

ParentLinkedRoster::~ParentLinkedRoster() = default;

QCoro::Task<> ParentLinkedRoster::refresh(QDate from, QList<ParentScheduleStudent> children, QDate to)
{
    // The key is the window and the child ids in order, so the same children in another order
    // count as a different refresh.
    QStringList parts{dayText(from), dayText(to)};
    for (const ParentScheduleStudent &child : std::as_const(children))
        parts << child.linkedStudentId;
    const QString key = parts.join(QLatin1Char('|'));
    // A repeat is dropped only while the first still runs, and it returns at once without waiting
    // for it. After the end, the same key reads again.
    if (m_disposed || (m_loading && m_lastKey == key))
        co_return;
    m_lastKey = key;
    // Raising the number makes loads of earlier refreshes stale: current() then fails for them and
    // they write nothing.
    const quint64 generation = ++m_generation;
    m_children = children;
    // m_schedules is not emptied here, so lessons already known stay on show during the read. With
    // m_loaded empty, their rows lose "requestsAvailable" until the new answer arrives.
    m_failed.clear();
    m_loaded.clear();
    m_loading = !children.isEmpty();
    notify();

    QPointer<ParentLinkedRoster> self(this);
    // A few children at a time; the schedules are shown once the stored ones are read and again
    // once every child has answered, not after each child.
    const int count = int(children.size());
    // The stored pass ends before the service pass starts; run together, a slow stored read could
    // overwrite a newer answer. The lambda holds copies, and loadChild takes its arguments by
    // value, so nothing points into the roster.
    co_await forEachBounded(count, kParallelChildReads, [self, children, from, to, generation](int index) {
        return loadChild(self, children.at(index), from, to, generation, true);
    });
    if (!self || !self->current(generation))
        co_return;
    if (!self->m_schedules.isEmpty())
        self->notify();
    co_await forEachBounded(count, kParallelChildReads, [self, children, from, to, generation](int index) {
        return loadChild(self, children.at(index), from, to, generation, false);
    });
    // An overtaken refresh must leave m_loading alone, since the flag now belongs to the newer
    // one.
    if (self && self->current(generation)) {
        self->m_loading = false;
        self->notify();
    }
}

QCoro::Task<> ParentLinkedRoster::loadChild(QPointer<ParentLinkedRoster> self, ParentScheduleStudent child, QDate from,
                                            QDate to, quint64 generation, bool stored)
{
    // Children still queued behind the parallel limit stop here once the refresh is overtaken,
    // before a request is made.
    if (!self || !self->current(generation))
        co_return;
    // This copy keeps the repository alive through the wait even if the roster is destroyed
    // meanwhile.
    const std::shared_ptr<ParentCentreScheduleRepository> repository = self->m_repository;
    const QString id = child.linkedStudentId;
    if (stored) {
        std::optional<ParentCentreSchedule> cached;
        try {
            cached = co_await repository->loadCached(id, from, to);
        } catch (...) {
            // A failed stored read counts as having no stored copy; only the service pass can put
            // a child in m_failed.
            cached.reset();
        }
        if (self && self->current(generation) && cached)
            self->m_schedules.insert(id, *cached);
        co_return;
    }
    std::optional<ParentCentreSchedule> loaded;
    try {
        loaded = co_await repository->load(id, from, to);
    } catch (...) {
        loaded.reset();
    }
    if (!self || !self->current(generation))
        co_return;
    if (loaded) {
        self->m_schedules.insert(id, *loaded);
        self->m_loaded.insert(id);
    } else {
        // The schedule already held stays, so a child whose load failed can still show stored
        // lessons.
        self->m_failed.insert(id);
    }
}

QList<QJsonObject> ParentLinkedRoster::rows() const
{
    QList<QJsonObject> rows;
    for (const ParentScheduleStudent &child : m_children) {
        const auto schedule = m_schedules.constFind(child.linkedStudentId);
        if (schedule == m_schedules.constEnd())
            continue;
        // Only the service pass fills m_loaded, so rows from a stored copy alone never offer
        // requests.
        const bool requestsAvailable = m_loaded.contains(child.linkedStudentId)
                                       && !m_failed.contains(child.linkedStudentId) && schedule->fresh;
        for (const ParentCentreLesson &lesson : schedule->items)
            rows.append(rowOf(lesson, child, requestsAvailable));
    }
    return rows;
}

// Looks through all kept schedules, including those of children who have left the list since,
// which rows() leaves out.
std::optional<ParentCentreSchedule> ParentLinkedRoster::schedule(const QString &linkedStudentId) const
{
    const auto found = m_schedules.constFind(linkedStudentId);
    if (found == m_schedules.constEnd())
        return std::nullopt;
    return *found;
}

// The new generation cuts off running loads, which could otherwise fill the emptied roster again.
// Resetting m_loading and the key lets the same refresh start anew at once.
void ParentLinkedRoster::clear()
{
    ++m_generation;
    m_lastKey.reset();
    m_children.clear();
    m_schedules.clear();
    m_failed.clear();
    m_loaded.clear();
    m_loading = false;
    notify();
}

// Emits nothing and keeps the data; from here on refresh() returns at once and running loads write
// nothing.
void ParentLinkedRoster::dispose()
{
    m_disposed = true;
    ++m_generation;
}

void ParentLinkedRoster::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// --- ParentHomeSchedule ---

ParentHomeSchedule::ParentHomeSchedule(QObject *parent)
    : QObject(parent), m_roster(new ParentLinkedRoster(nullptr, this)), m_revision(SessionScopeChanges::revision())
{
    connect(m_roster, &ParentLinkedRoster::changed, this, [this] {
        if (available())
            Q_EMIT changed();
    });
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ParentHomeSchedule::invalidate);
}

// The roster is a child object and is deleted only later, by QObject's destructor, so its signals
// are cut off first.
ParentHomeSchedule::~ParentHomeSchedule()
{
    dispose();
}

// The revision is compared directly as well, so a session change counts even before invalidate()
// has run. m_invalidated is never reset: a new session needs a new object.
bool ParentHomeSchedule::available() const
{
    return !m_disposed && !m_invalidated && SessionScopeChanges::steady()
           && SessionScopeChanges::revision() == m_revision;
}

QList<QJsonObject> ParentHomeSchedule::rows() const
{
    return available() ? m_roster->rows() : QList<QJsonObject>();
}

// True as soon as one child failed in the latest refresh, even if others loaded.
bool ParentHomeSchedule::failed() const
{
    return !m_roster->failed().isEmpty();
}

std::shared_ptr<ParentCentreScheduleRepository> ParentHomeSchedule::repository() const
{
    return m_roster->repository();
}

QDate ParentHomeSchedule::weekStart(const QDateTime &centreNow)
{
    const QDate today = centreNow.date();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: Wednesday goes back 2 days, Sunday 6,
    // Monday none.
    return today.addDays(1 - today.dayOfWeek());
}

QCoro::Task<> ParentHomeSchedule::refresh(bool force, QList<ParentScheduleStudent> children)
{
    if (!available())
        co_return;
    const QDate monday = weekStart(centreScheduleNow());
    // Both ends are included, so Monday plus 13 days makes 14 days.
    const QDate last = monday.addDays(13);
    // Unlike the roster's key this one holds the centre and aliases too, so a change in either
    // leads to a new read.
    QStringList parts{dayText(monday)};
    for (const ParentScheduleStudent &child : std::as_const(children))
        parts << child.linkedStudentId + QLatin1Char(':') + child.centreId + QLatin1Char(':')
                     + child.aliases.join(QLatin1Char(','));
    const QString key = parts.join(QLatin1Char('|'));
    // Stored before joining a running read, so that a rerun uses the newest list.
    m_children = children;
    if (m_inFlight) {
        // A forced call or another key cannot be served by the running read, so it asks for one
        // more. read() completes the shared result only after that rerun, so the joined caller
        // waits for both.
        m_rerun = m_rerun || force || key != m_lastKey;
        // A copy is needed because read() resets m_inFlight before it completes the result.
        const SharedResult<> running = *m_inFlight;
        co_await running;
        co_return;
    }
    // With the same key, a read that ended 45 seconds ago is reused; at exactly 60 seconds a new
    // one starts.
    if (!force && key == m_lastKey && m_lastCompleted.isValid()
        && m_lastCompleted.msecsTo(Clock::now()) < kReuseForMs)
        co_return;
    m_lastKey = key;
    SharedResult<> done;
    // Must be set before read() is called: a QCoro task starts running at the call and may reset
    // m_inFlight before it returns.
    m_inFlight = done;
    ErrorZone::launch(read(done, monday, last, children), this);
    co_await done;
}

QCoro::Task<> ParentHomeSchedule::read(SharedResult<> done, QDate from, QDate to, QList<ParentScheduleStudent> children)
{
    QPointer<ParentHomeSchedule> self(this);
    std::exception_ptr failure;
    try {
        co_await m_roster->refresh(from, children, to);
    } catch (...) {
        // A child's failed load does not arrive here, since the roster catches it and lists it in
        // failed(); such a read still counts as completed.
        failure = std::current_exception();
    }
    // The object is gone, but callers may still be waiting on the result, so it is completed
    // without touching any member.
    if (!self) {
        done.complete();
        co_return;
    }
    // Must come before the rerun below: refresh() would otherwise join this very read and wait for
    // a result that cannot complete until refresh() returns.
    m_inFlight.reset();
    if (available()) {
        if (!failure) {
            m_loaded = true;
            m_lastCompleted = Clock::now();
        }
        notify();
        // The flag is cleared before the rerun, so many calls during one read lead to a single
        // further read. After this wait only local values are used, as the object may be gone.
        if (std::exchange(m_rerun, false)) {
            try {
                co_await refresh(true, m_children);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        done.fail(failure);
    else
        done.complete();
}

void ParentHomeSchedule::invalidate()
{
    if (m_invalidated || m_disposed)
        return;
    // Set before the roster is cleared: available() is then false, the roster's signal is not
    // passed on, and listeners hear only the notify() below.
    m_invalidated = true;
    m_rerun = false;
    m_roster->clear();
    notify();
}

void ParentHomeSchedule::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    disconnect(m_roster, nullptr, this, nullptr);
    m_roster->dispose();
}

void ParentHomeSchedule::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// --- ParentHomeOccurrence ---

QList<ParentHomeOccurrence> ParentHomeOccurrence::upcoming(const QList<QJsonObject> &entries, const QDateTime &now)
{
    // The limit is exactly 168 hours from now, not the end of a calendar day; a lesson starting
    // right on it is left out.
    const QDateTime horizon = now.toUTC().addSecs(7LL * 24 * 3600);
    QList<ParentHomeOccurrence> found;
    QSet<QString> keys;
    for (const QJsonObject &entry : entries) {
        if (entry.value(QStringLiteral("deleted")).toBool(false)
            || entry.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("lesson"))
            || entry.value(QStringLiteral("source")) != QJsonValue(QStringLiteral("learning"))
            || !entry.value(QStringLiteral("lesson")).isObject() || !entry.value(QStringLiteral("timing")).isObject()
            || !entry.contains(QStringLiteral("key")) || entry.value(QStringLiteral("key")).isNull()
            || isClosedEntry(entry))
            continue;
        const QString dayValue = entry.value(QStringLiteral("day")).toString();
        const QDate day = QDate::fromString(dayValue, QStringLiteral("yyyy-MM-dd"));
        // The day must read back as the very same text, so other spellings of a date are refused.
        if (!day.isValid() || dayText(day) != dayValue)
            continue;
        const QJsonObject timing = entry.value(QStringLiteral("timing")).toObject();
        const QString zoneName = timing.value(QStringLiteral("timeZone")).toString(kCentreZone);
        const QTimeZone zone(zoneName.toUtf8());
        if (!zone.isValid())
            continue;
        if (timing.value(QStringLiteral("allDay")).toBool(false) || !timing.value(QStringLiteral("startTime")).isString())
            continue;
        const QString startText = timing.value(QStringLiteral("startTime")).toString();
        const std::optional<QDateTime> start = atClock(day, startText, zone);
        // Without an end time the start is used, so such a lesson drops out as soon as its start
        // has passed.
        const std::optional<QDateTime> end =
            atClock(day, timing.value(QStringLiteral("endTime")).toString(startText), zone);
        // A lesson under way stays: at 15:20 one from 15:00 to 16:00 is kept, and it goes once
        // 16:00 has passed.
        if (!start || !end || *end < *start || *end < now || *start >= horizon)
            continue;
        const QString key = entry.value(QStringLiteral("key")).toVariant().toString();
        if (keys.contains(key))
            continue;
        // Noted only after all tests, so a row that was dropped does not hide a later, usable one
        // with the same key.
        keys.insert(key);
        found.append(ParentHomeOccurrence{entry, *start, *end, zoneName});
    }
    // Stable, so lessons with equal starts keep the order of the entries.
    std::stable_sort(found.begin(), found.end(),
                     [](const ParentHomeOccurrence &a, const ParentHomeOccurrence &b) { return a.start < b.start; });
    return found;
}

QString ParentHomeOccurrence::timeLabel() const
{
    // A fixed English locale keeps day and month names independent of the device's language.
    const QLocale english(QLocale::English);
    const QString zone = timeZone == kCentreZone ? QStringLiteral("South Africa")
                                                 : QString(timeZone).replace(QLatin1Char('_'), QLatin1Char(' '));
    return english.toString(start, QStringLiteral("ddd, d MMM")) + QStringLiteral(" · ")
           + start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ") + zone;
}
