/*
 * Loads one player's centre lessons page by page from the calendar and saves the merged list in
 * preferences for loadCached. Every cache key comes from keyOf, which also checks that the session
 * is still the one the repository was created in. load repeats that check after each page and
 * again before saving, so an answer that arrives after a session change is discarded. The shared
 * State holds the read function, the session revision and the times of completed loads.
 */
#include "features/records/schedule/kid_centre_schedule_repository.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/uri_component.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

const QString KidCentreScheduleRepository::kCachePrefix = QStringLiteral("kid-centre-schedule-v1:");

// Held by shared pointer; the coroutines copy that pointer, so the state stays valid across their
// suspensions.
struct KidCentreScheduleRepository::State
{
    Read read;
    QString playerId;
    OwnerKey ownerKey;
    std::chrono::milliseconds deadline;
    int revision = 0;
    // Set by keyOf and never cleared, so later key requests fail at once.
    bool broken = false;
    // Cache key → when its last network load completed.
    QHash<QString, QDateTime> lastLoads;

    // An equal revision is not enough: while a session change is under way the scope is not
    // steady, and that counts as not current.
    bool current() const { return SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision; }
};

namespace {
using StatePtr = std::shared_ptr<KidCentreScheduleRepository::State>;


// Gives the cache key or throws SessionChangedError. The session is checked on both sides of the
// owner lookup because it can change while that is awaited. A missing owner also breaks the
// repository for good. Encoding the parts as a JSON array keeps their borders distinct, so a comma
// inside one id cannot make two keys equal.
QCoro::Task<QString> keyOf(StatePtr state, QString learner, QDate from, QDate to)
{
    if (!state->broken && state->current()) {
        const std::optional<QString> owner = co_await state->ownerKey();
        if (owner && state->current()) {
            const QJsonArray parts{*owner, state->playerId, learner, ParentCentreLesson::dayIso(from),
                                   ParentCentreLesson::dayIso(to)};
            co_return KidCentreScheduleRepository::kCachePrefix
                + QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
        }
    }
    // One repository serves one session: once it has gone, it stays gone.
    state->broken = true;
    throw SessionChangedError();
}

// Day, then the slot padded to "HH:mm", so 9:00 comes before 10:00.
void sortLessons(QList<ParentCentreLesson> &lessons)
{
    // The stable sort keeps lessons with the same day and slot in the order they arrived.
    std::stable_sort(lessons.begin(), lessons.end(), [](const ParentCentreLesson &a, const ParentCentreLesson &b) {
        if (a.day != b.day)
            return a.day < b.day;
        return a.slot.rightJustified(5, QLatin1Char('0')) < b.slot.rightJustified(5, QLatin1Char('0'));
    });
}

// Accepts only learning lessons of this player and learner within the range. lessonObject is
// written only when the result is true, and receives the lesson's JSON unchanged so that it can be
// cached as it came.
bool keeps(const QJsonValue &value, const QString &playerId, const QString &learner, const QDate &from, const QDate &to,
           QJsonObject &lessonObject)
{
    if (!value.isObject())
        return false;
    const QJsonObject entry = value.toObject();
    if (entry.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("lesson"))
        || entry.value(QStringLiteral("source")) != QJsonValue(QStringLiteral("learning")))
        return false;
    if (!entry.value(QStringLiteral("playerIds")).toArray().contains(QJsonValue(playerId)))
        return false;
    const QJsonValue lesson = entry.value(QStringLiteral("lesson"));
    if (!lesson.isObject() || lesson.toObject().value(QStringLiteral("studentSlug")) != QJsonValue(learner))
        return false;
    const ParentCentreLesson read = ParentCentreLesson::fromJson(lesson.toObject());
    // Both ends of the range are included; an invalid QDate sorts before valid ones and is dropped
    // here too.
    if (read.day < from || read.day > to)
        return false;
    lessonObject = lesson.toObject();
    return true;
}
} // namespace

KidCentreScheduleRepository::KidCentreScheduleRepository(Read read, QString playerId, OwnerKey ownerKey,
                                                         std::chrono::milliseconds deadline)
    : m_state(std::make_shared<State>())
{
    m_state->read = std::move(read);
    m_state->playerId = std::move(playerId);
    m_state->ownerKey = std::move(ownerKey);
    m_state->deadline = deadline;
    // Ties the repository to the session at construction; a later session needs a new repository.
    m_state->revision = SessionScopeChanges::revision();
}

KidCentreScheduleRepository::~KidCentreScheduleRepository() = default;

const QString &KidCentreScheduleRepository::playerId() const
{
    return m_state->playerId;
}

int KidCentreScheduleRepository::revision() const
{
    return m_state->revision;
}

bool KidCentreScheduleRepository::current() const
{
    return !m_state->broken && m_state->current();
}

QCoro::Task<QString> KidCentreScheduleRepository::cacheKey(QString learner, QDate from, QDate to) const
{
    return keyOf(m_state, std::move(learner), from, to);
}

QCoro::Task<ParentCentreSchedule> KidCentreScheduleRepository::load(QString learner, QDate from, QDate to,
                                                                    bool reuseRecent)
{
    const StatePtr state = m_state;
    const QString key = co_await keyOf(state, learner, from, to);
    if (reuseRecent) {
        const auto last = state->lastLoads.constFind(key);
        // lastLoads lives in memory only, so a new repository reads the network first even when
        // preferences hold a list. If the cached list proves unreadable, the load carries on to
        // the network.
        if (last != state->lastLoads.constEnd() && last->msecsTo(Clock::now()) < kReuseForMs) {
            if (std::optional<ParentCentreSchedule> cached = co_await loadCached(learner, from, to))
                co_return *cached;
        }
    }
    // Comes after the session check, so a changed session still throws; otherwise an empty learner
    // gives an empty schedule without a request.
    if (learner.isEmpty())
        co_return ParentCentreSchedule{};

    QElapsedTimer elapsed;
    elapsed.start();
    const QString query = QStringLiteral("/calendar?fromDay=%1&toDay=%2&section=learning")
                              .arg(ParentCentreLesson::dayIso(from), ParentCentreLesson::dayIso(to));
    QJsonArray kept;
    QSet<QString> cursors;
    std::optional<QString> cursor;
    do {
        // The deadline covers all pages together: with 10 s allowed and 7 s used, the next page
        // gets 3 s.
        const std::chrono::milliseconds left = state->deadline - std::chrono::milliseconds(elapsed.elapsed());
        if (left <= std::chrono::milliseconds(0))
            throw TimeoutException(QStringLiteral("centre schedule read"));
        // Encoding keeps characters such as "&" in the cursor from ending the parameter early.
        const QString path = cursor ? query + QStringLiteral("&after=") + encodeUriComponent(*cursor) : query;
        const QJsonObject page = co_await state->read(path, left);
        // The key is rebuilt after the wait, so a page read under another owner is dropped before
        // its entries are used.
        if (co_await keyOf(state, learner, from, to) != key)
            throw SessionChangedError();
        // Throwing here leaves the previously saved list untouched.
        if (page.value(QStringLiteral("scheduleUnavailable")).toBool(false))
            throw StateError(QStringLiteral("Centre schedule unavailable"));
        for (const QJsonValue &entry : page.value(QStringLiteral("entries")).toArray()) {
            QJsonObject lesson;
            if (keeps(entry, state->playerId, learner, from, to, lesson))
                kept.append(lesson);
        }
        const QJsonValue next = page.value(QStringLiteral("nextCursor"));
        cursor.reset();
        if (next.isString() && !next.toString().isEmpty()) {
            // Cursors A, B, A would loop forever, so a repeat fails the whole load and no partial
            // list is returned. The limit is tested before inserting, so at most kCursorLimit
            // cursors are followed after the first page.
            if (cursors.contains(next.toString()) || cursors.size() >= kCursorLimit)
                throw StateError(QStringLiteral("Schedule could not finish refreshing"));
            cursors.insert(next.toString());
            cursor = next.toString();
        }
    } while (cursor);

    ParentCentreSchedule schedule;
    schedule.fresh = true;
    for (const QJsonValue &lesson : std::as_const(kept))
        schedule.items.append(ParentCentreLesson::fromJson(lesson.toObject()));
    sortLessons(schedule.items);
    if (co_await keyOf(state, learner, from, to) != key)
        throw SessionChangedError();
    // An empty result is saved as well, replacing lessons that no longer exist. The order is as
    // received, so loadCached sorts again.
    Preferences::instance().setString(key, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    // Recorded only after a complete load, so a failed one never counts as recent.
    state->lastLoads.insert(key, Clock::now());
    co_return schedule;
}

QCoro::Task<std::optional<ParentCentreSchedule>> KidCentreScheduleRepository::loadCached(QString learner, QDate from,
                                                                                         QDate to)
{
    const StatePtr state = m_state;
    try {
        const QString key = co_await keyOf(state, learner, from, to);
        const std::optional<QString> saved = Preferences::instance().getString(key);
        // The second keyOf call confirms that the session and owner still fit the text just read.
        if (!saved || co_await keyOf(state, learner, from, to) != key)
            co_return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (!document.isArray())
            co_return std::nullopt;
        ParentCentreSchedule schedule;
        for (const QJsonValue &lesson : document.array()) {
            // One entry that is not an object rejects the whole list rather than showing a
            // schedule with gaps.
            if (!lesson.isObject())
                co_return std::nullopt;
            schedule.items.append(ParentCentreLesson::fromJson(lesson.toObject()));
        }
        sortLessons(schedule.items);
        co_return schedule;
    } catch (...) {
        // A session change ends here as well, but keyOf has already marked the state broken, so
        // load still throws afterwards.
        co_return std::nullopt;
    }
}

QCoro::Task<> KidCentreScheduleRepository::respond(ParentCentreLesson lesson, QString requestType)
{
    Q_UNUSED(lesson);
    Q_UNUSED(requestType);
    throw StateError(QStringLiteral("Attendance responses require a parent"));
    // Never reached, yet it makes this function a coroutine, so the error surfaces when the task
    // is awaited rather than at the call.
    co_return;
}
