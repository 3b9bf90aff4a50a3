/*
 * Loads a learner's lesson window from the service, shares reads that are under way, keeps recent
 * results in memory and the last window in the preferences, and sends answers back. load builds a
 * key from session, learner and dates, then joins a running read, reuses a recent one or launches
 * runLoad, which calls networkLoad and settles the shared result. After its waits the code
 * compares the session revision and sync scope with those taken at the start, so one session's
 * lessons are not filed under another. respond raises the generation, which makes reads begun
 * before it fail, and then rewrites the saved windows.
 */
#include "features/records/schedule/parent_centre_schedule_repository.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/uri_component.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>

namespace {
constexpr std::chrono::seconds kScheduleReadLimit(20);
const QString kCachePrefix = QStringLiteral("parent_centre_schedule_v1_");

QByteArray quotedText(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// {"fromDay", "toDay", "items"} with the lessons in their stored form.
QByteArray windowText(const QString &fromDay, const QString &toDay, const QList<ParentCentreLesson> &lessons)
{
    // The text is put together by hand so that each lesson keeps the key order of toJsonText.
    QByteArray text = "{\"fromDay\":" + quotedText(fromDay) + ",\"toDay\":" + quotedText(toDay) + ",\"items\":[";
    for (qsizetype at = 0; at < lessons.size(); ++at) {
        if (at > 0)
            text += ',';
        text += lessons.at(at).toJsonText();
    }
    return text + "]}";
}

// Slots are compared as text, where "9:00" would come after "10:00"; padded to "09:00" it comes
// first. Slots of five or more characters stay as they are.
QString paddedSlot(const QString &slot)
{
    return slot.rightJustified(5, QLatin1Char('0'));
}

bool scopeStillCurrent(const std::optional<QString> &scope)
{
    return !scope || currentSyncScope() == scope;
}
} // namespace

// Held through a shared pointer that load, runLoad and respond copy, so a coroutine still waiting
// keeps this state alive after its repository is gone.
struct ParentCentreScheduleRepository::Shared
{
    bool centreAccess = false;
    NodeApiClient client{NodeApiClientOptions{.tokenStore = TokenStore()}};
    // Counts the answers sent. It is part of each load key, and networkLoad compares it before and
    // after its wait.
    int generation = 0;
    QHash<QString, SharedResult<ParentCentreSchedule>> inFlight;
    // In insertion order.
    QList<std::pair<QString, std::pair<QDateTime, ParentCentreSchedule>>> recent;

    void dropRecent(const QString &key)
    {
        recent.removeIf([&key](const auto &entry) { return entry.first == key; });
    }
};

namespace {
using SharedPtr = std::shared_ptr<ParentCentreScheduleRepository::Shared>;

QCoro::Task<ParentCentreSchedule> networkLoad(SharedPtr shared, QString learner, QDate from, QDate to)
{
    // Both numbers are taken before the first wait; read any later, they could already belong to a
    // changed session or a newer answer.
    const int revision = SessionScopeChanges::revision();
    const int generation = shared->generation;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (SessionScopeChanges::revision() != revision)
        throw SessionChangedError();
    const QString fromDay = ParentCentreLesson::dayIso(from);
    const QString toDay = ParentCentreLesson::dayIso(to);
    // All four values go into one arg call, which fills the places in a single pass. With chained
    // calls, the "%20" of an encoded learner could be taken for a place marker.
    const QString path = QStringLiteral("/students/%1/%2?fromDay=%3&toDay=%4")
                             .arg(encodePathSegment(learner),
                                  shared->centreAccess ? QStringLiteral("schedule-mirror") : QStringLiteral("centre-schedule"),
                                  fromDay, toDay);
    const HttpResponse response =
        co_await withTimeLimit(shared->client.getJson(path), kScheduleReadLimit, QStringLiteral("centre schedule read"));
    // Without a scope at the start only the revision is compared.
    const auto changed = [revision, scope] {
        return SessionScopeChanges::revision() != revision || (scope && currentSyncScope() != scope);
    };
    if (changed())
        throw SessionChangedError();
    // An answer was sent while this read was under way, so the lessons received may not show it
    // yet.
    if (shared->generation != generation)
        throw StateError(QStringLiteral("Attendance changed while loading"));

    const QJsonValue answer = response.json();
    if (!answer.isObject() || answer[QStringLiteral("source")].toString() != QLatin1String("centre_roster")
        || !answer[QStringLiteral("items")].isArray())
        throw FormatException(QStringLiteral("Invalid centre schedule response"));
    QList<ParentCentreLesson> lessons;
    // Maps a lesson's key to its place in the list. When the service repeats a booking, the later
    // copy overwrites the earlier one in place, so no booking shows twice.
    QHash<QString, qsizetype> placeOf;
    for (const QJsonValue &item : answer[QStringLiteral("items")].toArray()) {
        if (!item.isObject())
            throw FormatException(QStringLiteral("Invalid centre lesson"));
        const ParentCentreLesson lesson = ParentCentreLesson::fromJson(item.toObject());
        // Lessons outside the asked days are dropped, since the saved copy states exactly this
        // window.
        if (lesson.day < from || lesson.day > to)
            continue;
        const auto known = placeOf.constFind(lesson.key());
        if (known != placeOf.constEnd()) {
            lessons[*known] = lesson;
        } else {
            placeOf.insert(lesson.key(), lessons.size());
            lessons.append(lesson);
        }
    }
    // The sort is stable, so lessons with the same day and slot keep the order in which the
    // service sent them.
    std::stable_sort(lessons.begin(), lessons.end(), [](const ParentCentreLesson &a, const ParentCentreLesson &b) {
        if (a.day != b.day)
            return a.day < b.day;
        return paddedSlot(a.slot) < paddedSlot(b.slot);
    });
    // Only a JSON true counts. A missing field, or the text "true", leaves the result not fresh,
    // and the saved answers are then merged in below.
    const bool fresh = answer[QStringLiteral("requestsAvailable")].toBool(false)
                       && answer[QStringLiteral("requestsAvailable")].isBool();

    // Without a scope there is no key to file the window under, so nothing is saved.
    if (scope && currentSyncScope() == scope) {
        try {
            Preferences &preferences = Preferences::instance();
            const QString key = ParentCentreScheduleRepository::cacheKey(*scope, learner);
            if (!fresh) {
                // Answers given on this device outlive a service that does not report them.
                if (const std::optional<QString> saved = preferences.getString(key)) {
                    QHash<QString, ParentCentreLesson> savedByKey;
                    const QJsonObject entry = QJsonDocument::fromJson(saved->toUtf8()).object();
                    for (const QJsonValue &item : entry.value(QStringLiteral("items")).toArray()) {
                        const ParentCentreLesson old = ParentCentreLesson::fromJson(item.toObject());
                        savedByKey.insert(old.key(), old);
                    }
                    // Type and status are taken over together, and only for bookings found in both
                    // lists; everything else in the lesson stays as the service sent it.
                    for (ParentCentreLesson &lesson : lessons) {
                        const auto old = savedByKey.constFind(lesson.key());
                        if (old != savedByKey.constEnd()) {
                            lesson.requestType = old->requestType;
                            lesson.requestStatus = old->requestStatus;
                        }
                    }
                }
            }
            // The key holds no dates, so this replaces the window saved before for the same
            // learner.
            preferences.setString(key, QString::fromUtf8(windowText(fromDay, toDay, lessons)));
        } catch (...) {
            // The saved copy is a convenience: the read itself stands.
        }
    }
    // Checked once more after the save, so that a result is handed back only while session and
    // generation are those the read began with.
    if (changed() || shared->generation != generation)
        throw StateError(QStringLiteral("Schedule changed while loading"));
    co_return ParentCentreSchedule{lessons, fresh};
}

// Runs apart from the load call that launched it, so all parameters are taken by value; references
// could outlive the caller's frame. It does not rethrow: success and failure both reach the
// waiting callers through `result`.
QCoro::Task<> runLoad(SharedPtr shared, QString key, QString learner, QDate from, QDate to, int revision,
                      std::optional<QString> scope, SharedResult<ParentCentreSchedule> result)
{
    try {
        ParentCentreSchedule schedule = co_await networkLoad(shared, learner, from, to);
        // The result is remembered only for a scope that is still current in a steady session. The
        // callers get it either way.
        if (scope && currentSyncScope() == scope && SessionScopeChanges::revision() == revision
            && SessionScopeChanges::steady()) {
            // An older entry for the key is removed and the new one goes to the end, so removing
            // from the front below drops the oldest first.
            shared->dropRecent(key);
            shared->recent.append({key, {Clock::now(), schedule}});
            while (shared->recent.size() > ParentCentreScheduleRepository::kRecentLimit)
                shared->recent.removeFirst();
        }
        // The entry goes before the result is settled, so a caller that wakes and loads again
        // starts a new read instead of joining this finished one.
        shared->inFlight.remove(key);
        result.complete(std::move(schedule));
    } catch (...) {
        // A failure is not remembered: the callers waiting now get the error, and the next load
        // asks the service again.
        shared->inFlight.remove(key);
        result.fail(std::current_exception());
    }
}
} // namespace

ParentCentreScheduleRepository::ParentCentreScheduleRepository(bool centreAccess) : m_shared(std::make_shared<Shared>())
{
    m_shared->centreAccess = centreAccess;
}

ParentCentreScheduleRepository::~ParentCentreScheduleRepository() = default;

bool ParentCentreScheduleRepository::centreAccess() const
{
    return m_shared->centreAccess;
}

int ParentCentreScheduleRepository::attendanceGeneration() const
{
    return m_shared->generation;
}

// There is one saved window for each scope and learner. respond finds a scope's windows by the
// first part of this key, so the two must be built alike.
QString ParentCentreScheduleRepository::cacheKey(const QString &scope, const QString &learner)
{
    return kCachePrefix + encodeUriComponent(scope) + QLatin1Char('_') + encodeUriComponent(learner);
}

QCoro::Task<ParentCentreSchedule> ParentCentreScheduleRepository::load(QString learner, QDate from, QDate to,
                                                                       bool reuseRecent)
{
    const SharedPtr shared = m_shared;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (SessionScopeChanges::revision() != revision)
        throw SessionChangedError();
    // A JSON array keeps the parts apart whatever characters they hold, and null differs from any
    // scope text. With revision and generation in it, results from before a session change or an
    // answer no longer match.
    const QJsonArray parts{scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null), revision, shared->generation,
                           learner, ParentCentreLesson::dayIso(from), ParentCentreLesson::dayIso(to)};
    const QString key = QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
    // A running read with the same key is joined even when reuseRecent is false, as its answer is
    // still to come.
    if (const auto running = shared->inFlight.constFind(key); running != shared->inFlight.constEnd()) {
        // The result is copied out before the wait, because runLoad removes the map entry and the
        // iterator would then be invalid.
        const SharedResult<ParentCentreSchedule> waiting = *running;
        co_return co_await waiting;
    }
    const QDateTime now = Clock::now();
    // Expired entries of every key go on each load that gets this far; one aged exactly
    // kRecentForMs counts as expired.
    shared->recent.removeIf([&now](const auto &entry) { return entry.second.first.msecsTo(now) >= kRecentForMs; });
    if (reuseRecent && scope && SessionScopeChanges::steady()) {
        for (const auto &entry : std::as_const(shared->recent)) {
            if (entry.first == key)
                co_return entry.second.second;
        }
    }
    // Reached when a new read is needed. The old entry goes first, so if that read fails a later
    // load cannot fall back on it.
    shared->dropRecent(key);
    SharedResult<ParentCentreSchedule> result;
    // Must come before the launch: a QCoro task starts running when it is called, and a read that
    // ended at once would try to remove an entry not yet there, leaving a finished one behind.
    shared->inFlight.insert(key, result);
    ErrorZone::launch(runLoad(shared, key, learner, from, to, revision, scope, result));
    co_return co_await result;
}

// Gives none, rather than an error, for a changed session, a missing or unreadable copy, or a
// window that does not cover the request.
QCoro::Task<std::optional<ParentCentreSchedule>> ParentCentreScheduleRepository::loadCached(QString learner, QDate from,
                                                                                            QDate to)
{
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope)
        co_return std::nullopt;
    try {
        const std::optional<QString> saved = Preferences::instance().getString(cacheKey(*scope, learner));
        if (!saved || currentSyncScope() != scope || SessionScopeChanges::revision() != revision
            || !SessionScopeChanges::steady())
            co_return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (!document.isObject())
            co_return std::nullopt;
        const QJsonObject entry = document.object();
        const QString fromText = entry.value(QStringLiteral("fromDay")).toString();
        const QString toText = entry.value(QStringLiteral("toDay")).toString();
        const QDate cachedFrom = QDate::fromString(fromText, QStringLiteral("yyyy-MM-dd"));
        const QDate cachedTo = QDate::fromString(toText, QStringLiteral("yyyy-MM-dd"));
        // The saved window must contain the whole request: 1 to 31 May serves 6 to 12 May, but not
        // 27 May to 2 June, where the missing June days would look like days without lessons. The
        // days must also be spelled exactly as dayIso writes them.
        if (!cachedFrom.isValid() || !cachedTo.isValid() || ParentCentreLesson::dayIso(cachedFrom) != fromText
            || ParentCentreLesson::dayIso(cachedTo) != toText || cachedFrom > from || cachedTo < to)
            co_return std::nullopt;
        ParentCentreSchedule schedule;
        // One lesson that fromJson refuses makes the whole copy count as none, instead of showing
        // a window with a gap. `fresh` keeps its default of false.
        for (const QJsonValue &item : entry.value(QStringLiteral("items")).toArray()) {
            const ParentCentreLesson lesson = ParentCentreLesson::fromJson(item.toObject());
            if (lesson.day >= from && lesson.day <= to)
                schedule.items.append(lesson);
        }
        co_return schedule;
    } catch (...) {
        co_return std::nullopt;
    }
}

// One hook for the whole process, shared by all repositories. It is empty until something assigns
// it, so respond tests it before calling.
std::function<void()> &ParentCentreScheduleRepository::sharedCalendarInvalidation()
{
    static std::function<void()> hook;
    return hook;
}

QCoro::Task<> ParentCentreScheduleRepository::respond(ParentCentreLesson lesson, QString requestType)
{
    const SharedPtr shared = m_shared;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (SessionScopeChanges::revision() != revision)
        throw SessionChangedError();
    // Called before the request is sent, so it has run even when sending fails.
    if (const std::function<void()> &invalidate = sharedCalendarInvalidation())
        invalidate();
    QByteArray body = "{";
    // The service takes the centre's id under the name "franchiseId", unlike the "centreId" of the
    // lessons it sends.
    const QList<std::pair<const char *, QString>> fields = {
        {"studentSlug", lesson.studentSlug},
        {"franchiseId", lesson.centreId},
        {"day", ParentCentreLesson::dayIso(lesson.day)},
        {"slot", lesson.slot},
        {"requestType", requestType},
        {"teachingSpaceSlug", lesson.teachingSpaceSlug},
        {"classSessionSlug", lesson.classSessionSlug},
    };
    for (qsizetype at = 0; at < fields.size(); ++at) {
        if (at > 0)
            body += ',';
        body += quotedText(QString::fromLatin1(fields.at(at).first)) + ':' + quotedText(fields.at(at).second);
    }
    body += '}';
    HttpRequestOptions request;
    request.method = "POST";
    request.path = QStringLiteral("/schedule-requests");
    request.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    request.data = body;
    request.contentType = QStringLiteral("application/json");
    // If this throws, nothing below runs: the generation, the recent results and the saved windows
    // stay as they were.
    co_await shared->client.httpClient().fetch(std::move(request));

    // Raised before the session check, because the answer has been sent either way. Loads from
    // here on get new keys, and a networkLoad still waiting fails its generation check.
    ++shared->generation;
    shared->recent.clear();
    if (!scope || currentSyncScope() != scope || SessionScopeChanges::revision() != revision)
        co_return;
    try {
        Preferences &preferences = Preferences::instance();
        const QString prefix = kCachePrefix + encodeUriComponent(*scope) + QLatin1Char('_');
        const ParentCentreLesson answered = lesson.withResponse(requestType);
        // Goes through every saved window under the scope's prefix and swaps in the answered
        // lesson wherever the key matches; the other lessons and the window's days are written
        // back unchanged. loadCached then shows the answer without a new read.
        for (const QString &key : preferences.keys()) {
            if (!key.startsWith(prefix))
                continue;
            const std::optional<QString> saved = preferences.getString(key);
            if (!saved)
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(saved->toUtf8()).object();
            QList<ParentCentreLesson> lessons;
            for (const QJsonValue &item : entry.value(QStringLiteral("items")).toArray()) {
                const ParentCentreLesson held = ParentCentreLesson::fromJson(item.toObject());
                lessons.append(held.key() == answered.key() ? answered : held);
            }
            // Checked for each window just before it is written, so a session change ends the
            // rewriting.
            if (!scopeStillCurrent(scope) || SessionScopeChanges::revision() != revision)
                break;
            preferences.setString(key, QString::fromUtf8(windowText(entry.value(QStringLiteral("fromDay")).toString(),
                                                                    entry.value(QStringLiteral("toDay")).toString(),
                                                                    lessons)));
        }
    } catch (...) {
        // A saved copy that cannot be rewritten is read again from the service.
    }
}
