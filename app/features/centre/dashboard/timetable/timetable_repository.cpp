/*
 * Loads and changes a centre's timetable data through the node API and keeps a copy per account in
 * preferences, which the fallback loads return when a request throws HttpException. The public
 * methods hand a shared Impl to free coroutines, whose work starts with checkOwner, so one
 * repository serves one account for its whole life. Loading, saving and syncing profiles run one
 * after another on a chain per account and centre. A save enters a stored pending queue before it
 * is sent and leaves it once the node has answered; syncing resends what is still queued.
 */
#include "features/centre/dashboard/timetable/timetable_repository.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "backend/session/sync_scope.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "backend/sync/serial_work.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <initializer_list>
#include <utility>

// Held by shared_ptr and passed by value into each coroutine, so a task that is still suspended
// keeps its state alive after the repository itself is gone.
struct TimetableRepository::Impl
{
    // Not owned: a Preferences passed in by the caller has to outlive the tasks started here, not
    // just the repository.
    Preferences *preferences = nullptr;
    ScopeResolver resolveScope;
    NodeBackendApi api;
    // Empty until the first successful checkOwner, then fixed. The storage keys and the serial
    // chains are both named after it.
    QString owner;
};

namespace timetable_repository_detail {

using Impl = TimetableRepository::Impl;
using ImplPtr = std::shared_ptr<Impl>;

// These names sit between the account prefix and the centre id. With owner "u1" and centre "c7",
// the profiles are stored under "v2_u1_timetable_profiles_c7". Changing a name or the prefix
// orphans what is already stored, including unsent profiles.
const QString kClassSessionsKey = QStringLiteral("timetable_class_sessions_");
const QString kTeachingSpacesKey = QStringLiteral("timetable_teaching_spaces_");
const QString kProfilesKey = QStringLiteral("timetable_profiles_");
const QString kActiveKey = QStringLiteral("timetable_active_");
const QString kPendingKey = QStringLiteral("timetable_pending_profiles_");

// Insertion-ordered profiles by id.
struct ProfileQueue
{
    QStringList ids;
    QHash<QString, TimetableProfile> byId;

    bool isEmpty() const { return ids.isEmpty(); }
    // Replaces a known id without moving it, so putting A, B, then a newer A yields the newer A,
    // then B. ids and byId must hold the same ids; change them only through put and remove.
    void put(const TimetableProfile &profile)
    {
        if (!byId.contains(profile.profileId))
            ids.append(profile.profileId);
        byId.insert(profile.profileId, profile);
    }
    void remove(const QString &id)
    {
        if (byId.remove(id))
            ids.removeAll(id);
    }
    QList<TimetableProfile> values() const
    {
        QList<TimetableProfile> list;
        for (const QString &id : ids)
            list.append(byId.value(id));
        return list;
    }
};

// Binds the repository to the first account it sees and rejects any other from then on. If the
// first call resolves "a", a later call that resolves "b" throws SessionChangedError. A missing or
// empty scope throws StateError and leaves the owner as it was, so a later call can still succeed.
QCoro::Task<> checkOwner(ImplPtr impl)
{
    const std::optional<QString> scope = co_await impl->resolveScope();
    if (!scope || scope->isEmpty())
        throw StateError(QStringLiteral("Your timetable is waiting for the saved session to restore."));
    if (impl->owner.isEmpty())
        impl->owner = *scope;
    if (*scope != impl->owner)
        throw SessionChangedError();
}

// The owner is encoded before it is joined with underscores. Callers run checkOwner first, so
// their keys carry the real owner and not "unbound".
QString prefixOf(const Impl &impl)
{
    const QString owner = impl.owner.isEmpty() ? QStringLiteral("unbound") : encodeUriComponent(impl.owner);
    return QStringLiteral("v2_") + owner + QLatin1Char('_');
}

QString keyOf(const Impl &impl, const QString &name, const QString &franchiseId)
{
    return prefixOf(impl) + name + franchiseId;
}

// Stored JSON text of the given type; none for a missing, blank or unreadable text.
std::optional<QJsonDocument> storedJson(const Impl &impl, const QString &key)
{
    const std::optional<QString> text = impl.preferences->getString(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// All or nothing on a failed parse: elements that are not objects are skipped, but one record
// whose fromJson throws a standard exception empties the whole result. Callers therefore cannot
// tell a damaged cache from an empty one.
template<typename Record>
QList<Record> cachedList(const Impl &impl, const QString &key)
{
    const std::optional<QJsonDocument> document = storedJson(impl, key);
    if (!document || !document->isArray())
        return {};
    QList<Record> records;
    try {
        for (const QJsonValue &element : document->array()) {
            if (element.isObject())
                records.append(Record::fromJson(element.toObject()));
        }
    } catch (const std::exception &) {
        return {};
    }
    return records;
}

// Replaces the whole stored list; an empty list is written as an empty array, and the key stays.
template<typename Record>
void storeList(const Impl &impl, const QString &key, const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    impl.preferences->setString(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Tests presence only, so a key whose value is null still counts.
bool hasAnyKey(const QJsonObject &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (row.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

bool hasSlug(const QJsonObject &row, std::initializer_list<const char *> keys)
{
    return !textOf(json::firstPresent(row, keys)).trimmed().isEmpty();
}

// A row needs a non-blank slug and at least one field typical of a session, because "slug" alone
// could belong to another kind of record. {"slug": "x"} is rejected, while {"slug": "x", "code":
// "K"} passes. The specific slug names appear in both lists, so a row with a non-blank
// class_session_slug needs nothing else.
bool looksLikeClassSession(const QJsonObject &row)
{
    return hasSlug(row, {"class_session_slug", "classSessionSlug", "slug"})
        && hasAnyKey(row, {"code", "duration", "durationMinutes", "language", "languageKey", "level_code", "levelCode",
                           "teaching_space_slug", "teachingSpaceSlug", "class_session_slug", "classSessionSlug"});
}

// Same two-part test as for sessions, with the fields typical of a space: {"slug": "r1",
// "capacity": 8} passes, {"slug": "r1", "code": "K"} does not.
bool looksLikeTeachingSpace(const QJsonObject &row)
{
    return hasSlug(row, {"teaching_space_slug", "teachingSpaceSlug", "slug"})
        && hasAnyKey(row, {"capacity", "teachingSpaceCapacity", "colour", "teachingSpaceColour", "therapist_slug",
                           "therapistSlug", "teaching_space_slug", "teachingSpaceSlug"});
}

// Rows that fail the test are dropped silently, so the result can be shorter than the node's
// answer.
QList<ClassSessionSummary> classSessionsOf(const QList<QJsonObject> &rows)
{
    QList<ClassSessionSummary> sessions;
    for (const QJsonObject &row : rows) {
        if (looksLikeClassSession(row))
            sessions.append(ClassSessionSummary::fromJson(row));
    }
    return sessions;
}

QList<TeachingSpaceSummary> teachingSpacesOf(const QList<QJsonObject> &rows)
{
    QList<TeachingSpaceSummary> spaces;
    for (const QJsonObject &row : rows) {
        if (looksLikeTeachingSpace(row))
            spaces.append(TeachingSpaceSummary::fromJson(row));
    }
    return spaces;
}

// The answer's active profile id, trimmed; none when blank.
std::optional<QString> answeredActiveId(const QJsonObject &answer)
{
    // A missing or null activeProfileId falls through to the snake_case name. A blank string does
    // not: it counts as an answer and ends up as none.
    QJsonValue value = answer.value(QStringLiteral("activeProfileId"));
    if (value.isUndefined() || value.isNull())
        value = answer.value(QStringLiteral("active_profile_id"));
    const QString id = textOf(value).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QJsonObject profileBody(const TimetableProfile &profile)
{
    QJsonObject body = profile.toJson();
    // Inserted after toJson so that it overrides whatever the profile says. The node is never told
    // through this body that a profile is active; the selection is kept in preferences under
    // kActiveKey.
    body.insert(QStringLiteral("active"), false);
    return body;
}

// ---- Cache operations (each runs the owner check) ----

QCoro::Task<QList<ClassSessionSummary>> cachedClassSessions(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    co_return cachedList<ClassSessionSummary>(*impl, keyOf(*impl, kClassSessionsKey, franchiseId));
}

QCoro::Task<QList<TeachingSpaceSummary>> cachedTeachingSpaces(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    co_return cachedList<TeachingSpaceSummary>(*impl, keyOf(*impl, kTeachingSpacesKey, franchiseId));
}

QCoro::Task<QList<TimetableProfile>> cachedProfiles(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    co_return cachedList<TimetableProfile>(*impl, keyOf(*impl, kProfilesKey, franchiseId));
}

QCoro::Task<std::optional<QString>> cachedActiveId(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    const QString id = impl->preferences->getString(keyOf(*impl, kActiveKey, franchiseId)).value_or(QString()).trimmed();
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// Nothing suspends between the owner check and the write, so the account cannot be found valid and
// then change while this coroutine waits. The other store functions rely on the same order.
QCoro::Task<> storeClassSessions(ImplPtr impl, QString franchiseId, QList<ClassSessionSummary> sessions)
{
    co_await checkOwner(impl);
    storeList(*impl, keyOf(*impl, kClassSessionsKey, franchiseId), sessions);
}

QCoro::Task<> storeTeachingSpaces(ImplPtr impl, QString franchiseId, QList<TeachingSpaceSummary> spaces)
{
    co_await checkOwner(impl);
    storeList(*impl, keyOf(*impl, kTeachingSpacesKey, franchiseId), spaces);
}

QCoro::Task<> storeProfiles(ImplPtr impl, QString franchiseId, QList<TimetableProfile> profiles,
                            std::optional<QString> activeProfileId, bool preserveActiveSelection)
{
    co_await checkOwner(impl);
    storeList(*impl, keyOf(*impl, kProfilesKey, franchiseId), profiles);
    const QString activeKey = keyOf(*impl, kActiveKey, franchiseId);
    // The profiles are already written here; only the selection is left alone. With
    // preserveActiveSelection set, activeProfileId matters only when no selection is stored yet.
    // Without it, a blank or absent id clears the stored selection.
    if (preserveActiveSelection && impl->preferences->contains(activeKey))
        co_return;
    const QString active = activeProfileId.value_or(QString()).trimmed();
    if (active.isEmpty())
        impl->preferences->remove(activeKey);
    else
        impl->preferences->setString(activeKey, active);
}

// Changes the local selection only and sends nothing to the node. The id is stored even if no
// cached profile has it.
QCoro::Task<TimetableProfile> storeActiveProfile(ImplPtr impl, QString franchiseId, QString profileId)
{
    co_await checkOwner(impl);
    impl->preferences->setString(keyOf(*impl, kActiveKey, franchiseId), profileId);
    const QList<TimetableProfile> profiles = co_await cachedProfiles(impl, franchiseId);
    for (const TimetableProfile &profile : profiles) {
        if (profile.profileId == profileId)
            co_return profile;
    }
    // For an id that is not cached, the caller still gets a profile, built from the id alone; its
    // other fields are whatever fromJson gives for absent values.
    co_return TimetableProfile::fromJson(QJsonObject{{QStringLiteral("profileId"), profileId}});
}

// The id comes from the stored profile itself, trimmed, and not from the key it was stored under;
// entries with a blank id are skipped. QJsonObject keeps its keys sorted, so a reloaded queue
// comes back in key order, not in the order the profiles were saved.
QCoro::Task<ProfileQueue> loadPending(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    ProfileQueue queue;
    const std::optional<QJsonDocument> document = storedJson(*impl, keyOf(*impl, kPendingKey, franchiseId));
    if (!document || !document->isObject())
        co_return queue;
    try {
        const QJsonObject stored = document->object();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (!it.value().isObject())
                continue;
            TimetableProfile profile = TimetableProfile::fromJson(it.value().toObject());
            profile.profileId = profile.profileId.trimmed();
            if (!profile.profileId.isEmpty())
                queue.put(profile);
        }
    } catch (const std::exception &) {
        co_return ProfileQueue{};
    }
    co_return queue;
}

QCoro::Task<> storePending(ImplPtr impl, QString franchiseId, ProfileQueue queue)
{
    co_await checkOwner(impl);
    const QString key = keyOf(*impl, kPendingKey, franchiseId);
    // An empty queue removes its key instead of storing an empty object.
    if (queue.isEmpty()) {
        impl->preferences->remove(key);
        co_return;
    }
    QJsonObject stored;
    for (const QString &id : std::as_const(queue.ids))
        stored.insert(id, queue.byId.value(id).toJson());
    impl->preferences->setString(key, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

// Swaps one profile in the cached list without contacting the node. The new version goes to the
// end: A, B, C with an updated A becomes B, C, A. The stored selection wins; fallbackActiveId is
// used only when there is none.
QCoro::Task<> cacheProfileUpdate(ImplPtr impl, QString franchiseId, TimetableProfile profile,
                                 std::optional<QString> fallbackActiveId)
{
    QList<TimetableProfile> profiles = co_await cachedProfiles(impl, franchiseId);
    profiles.removeIf([&](const TimetableProfile &cached) { return cached.profileId == profile.profileId; });
    profiles.append(profile);
    std::optional<QString> active = co_await cachedActiveId(impl, franchiseId);
    if (!active)
        active = fallbackActiveId;
    co_await storeProfiles(impl, franchiseId, profiles, active, true);
}

// The profile the node stored, and the active id to fall back on.
std::pair<TimetableProfile, QString> savedProfileOf(const QJsonObject &answer, const TimetableProfile &sent)
{
    const QJsonValue item = answer.value(QStringLiteral("item"));
    // An answer without an "item" object is still a success, and the profile that was sent then
    // stands in for the stored one.
    TimetableProfile saved = item.isObject() ? TimetableProfile::fromJson(item.toObject()) : sent;
    const QString active = answeredActiveId(answer).value_or(saved.profileId);
    return {saved, active};
}

// ---- Serialised work ----

template<typename T>
QCoro::Task<T> guardedWork(ImplPtr impl, std::function<QCoro::Task<T>()> work)
{
    // Checked again inside the chain, because the account may have changed while this work waited
    // for its turn. The check after the work keeps a result obtained across an account change from
    // reaching the caller: it throws instead.
    co_await checkOwner(impl);
    if constexpr (std::is_void_v<T>) {
        co_await work();
        co_await checkOwner(impl);
    } else {
        T result = co_await work();
        co_await checkOwner(impl);
        co_return result;
    }
}

// One chain per account and centre, shared by every repository; entries are never dropped, so a
// chain outlives the work queued on it.
SerialWork &serialWorkFor(const QString &key)
{
    static QHash<QString, std::shared_ptr<SerialWork>> queues;
    // The hash holds shared pointers, so a SerialWork stays at the same address when the hash
    // grows, and references handed out earlier remain valid while tasks are suspended on them.
    std::shared_ptr<SerialWork> &queue = queues[key];
    if (!queue)
        queue = std::make_shared<SerialWork>();
    return *queue;
}

// The first owner check must come before prefixOf, since it is what binds the owner. Otherwise a
// fresh repository would queue on the "unbound" chain and could run beside another repository's
// work for the same account and centre.
template<typename T>
QCoro::Task<T> ordered(ImplPtr impl, QString franchiseId, std::function<QCoro::Task<T>()> work)
{
    co_await checkOwner(impl);
    SerialWork &serial = serialWorkFor(prefixOf(*impl) + franchiseId);
    // impl and work are captured by value because the lambda may run long after this point, once
    // the earlier work has finished.
    co_return co_await serial.run([impl, work]() { return guardedWork<T>(impl, work); });
}

// Both cached values are read before the request, so the fallback is ready if it fails. On
// HttpException the stored data stays untouched, the first cached profile stands in for a missing
// selection, and fromCloud is false.
QCoro::Task<TimetableProfilesLoadResult> profilesJob(ImplPtr impl, QString franchiseId)
{
    const QList<TimetableProfile> cached = co_await cachedProfiles(impl, franchiseId);
    const std::optional<QString> cachedActive = co_await cachedActiveId(impl, franchiseId);
    QJsonObject bundle;
    try {
        bundle = co_await impl->api.getTimetableProfilesBundle(franchiseId);
    } catch (const HttpException &) {
        TimetableProfilesLoadResult fallback;
        fallback.profiles = cached;
        fallback.activeProfileId = cachedActive;
        if (!fallback.activeProfileId && !cached.isEmpty())
            fallback.activeProfileId = cached.first().profileId;
        fallback.fromCloud = false;
        co_return fallback;
    }
    ProfileQueue merged;
    const QJsonValue items = bundle.value(QStringLiteral("items"));
    if (items.isArray()) {
        for (const QJsonValue &item : items.toArray()) {
            if (item.isObject())
                merged.put(TimetableProfile::fromJson(item.toObject()));
        }
    }
    // Unsent local edits are laid over the node's list so that a reload does not hide them. With A
    // and B from the node and B' (a newer B) and C pending, the result is A, B', C.
    const ProfileQueue pending = co_await loadPending(impl, franchiseId);
    for (const QString &id : pending.ids)
        merged.put(pending.byId.value(id));

    // A local selection wins as long as its profile still exists in the merged list; next comes
    // the node's answer, then the first profile. With no profiles and no answered id, it stays
    // empty.
    std::optional<QString> active;
    if (cachedActive && merged.byId.contains(*cachedActive))
        active = cachedActive;
    else if (const std::optional<QString> answered = answeredActiveId(bundle))
        active = answered;
    else if (!merged.isEmpty())
        active = merged.ids.first();

    TimetableProfilesLoadResult result;
    result.profiles = merged.values();
    result.activeProfileId = active;
    result.fromCloud = true;
    co_await storeProfiles(impl, franchiseId, result.profiles, active, true);
    co_return result;
}

// Saves under the given profileId, whatever id the profile carries. An HttpException is not
// reported to the caller: the sent profile is returned as if saved and waits in the queue, which
// pendingExists can tell.
QCoro::Task<TimetableProfile> saveJob(ImplPtr impl, QString franchiseId, TimetableProfile profile, QString profileId)
{
    const TimetableProfile sent = profile.copyWith({.profileId = profileId});
    {
        // Queued before the request, so the edit is already on disk if the request ends in another
        // exception or the app stops while waiting.
        ProfileQueue pending = co_await loadPending(impl, franchiseId);
        pending.put(sent);
        co_await storePending(impl, franchiseId, pending);
    }
    QJsonObject answer;
    // A flag carries the failure out of the handler, because C++ does not allow co_await inside a
    // catch block and the recovery below needs it.
    bool unreachable = false;
    try {
        answer = co_await impl->api.putTimetableProfile(franchiseId, profileBody(sent), sent.profileId);
    } catch (const HttpException &) {
        unreachable = true;
    }
    if (unreachable) {
        // Kept queued for the next sync; the local copy shows it meanwhile.
        co_await cacheProfileUpdate(impl, franchiseId, sent, sent.profileId);
        ProfileQueue pending = co_await loadPending(impl, franchiseId);
        // Putting the same id again replaces its entry, so the profile is not queued twice.
        pending.put(sent);
        co_await storePending(impl, franchiseId, pending);
        co_return sent;
    }
    const auto [saved, activeFallback] = savedProfileOf(answer, sent);
    // The cache takes the node's version, which may differ from what was sent, and is updated
    // before the queue entry goes. Stopping between the two steps leaves an extra resend, not a
    // lost edit.
    co_await cacheProfileUpdate(impl, franchiseId, saved, activeFallback);
    ProfileQueue pending = co_await loadPending(impl, franchiseId);
    pending.remove(saved.profileId);
    co_await storePending(impl, franchiseId, pending);
    co_return saved;
}

// Sends each queued profile once. If A succeeds, B throws HttpException and C succeeds, only B is
// written back for the next sync. With an empty queue, no request is made.
QCoro::Task<> syncJob(ImplPtr impl, QString franchiseId)
{
    const ProfileQueue pending = co_await loadPending(impl, franchiseId);
    if (pending.isEmpty())
        co_return;
    // Successes are removed from a copy, because the loop walks pending.ids and must not change it
    // on the way.
    ProfileQueue remaining = pending;
    for (const QString &id : pending.ids) {
        const std::optional<QString> scope = co_await impl->resolveScope();
        // The account is resolved again before each request, so a queue is not sent on under
        // another login. The loop ends without an exception, but storePending runs its own owner
        // check before it writes.
        if (!scope || *scope != impl->owner)
            break;
        const TimetableProfile profile = pending.byId.value(id);
        QJsonObject answer;
        try {
            answer = co_await impl->api.putTimetableProfile(franchiseId, profileBody(profile), profile.profileId);
        } catch (const HttpException &) {
            continue;
        }
        const auto [saved, activeFallback] = savedProfileOf(answer, profile);
        co_await cacheProfileUpdate(impl, franchiseId, saved, activeFallback);
        remaining.remove(profile.profileId);
    }
    co_await storePending(impl, franchiseId, remaining);
}

// ---- Node lists ----

QCoro::Task<QList<ClassSessionSummary>> classSessionsJob(ImplPtr impl, QString franchiseId)
{
    // Without a centre id the cache is neither read nor written, so a failed request gives an
    // empty list. The owner check is then made directly, since cachedClassSessions would otherwise
    // have done it.
    QList<ClassSessionSummary> fallback;
    if (!franchiseId.isEmpty())
        fallback = co_await cachedClassSessions(impl, franchiseId);
    else
        co_await checkOwner(impl);
    QList<QJsonObject> rows;
    try {
        rows = co_await impl->api.getClassSessions(franchiseId);
    } catch (const HttpException &) {
        co_return fallback;
    }
    const QList<ClassSessionSummary> sessions = classSessionsOf(rows);
    // A successful answer replaces the cached list even when it is empty; only HttpException leads
    // back to the cached copy.
    if (!franchiseId.isEmpty())
        co_await storeClassSessions(impl, franchiseId, sessions);
    co_return sessions;
}

// Follows the same steps as classSessionsJob, with the cached spaces as fallback and the same
// treatment of an empty centre id.
QCoro::Task<QList<TeachingSpaceSummary>> teachingSpacesJob(ImplPtr impl, QString franchiseId)
{
    QList<TeachingSpaceSummary> fallback;
    if (!franchiseId.isEmpty())
        fallback = co_await cachedTeachingSpaces(impl, franchiseId);
    else
        co_await checkOwner(impl);
    QList<QJsonObject> rows;
    try {
        rows = co_await impl->api.getTeachingSpaces(franchiseId);
    } catch (const HttpException &) {
        co_return fallback;
    }
    const QList<TeachingSpaceSummary> spaces = teachingSpacesOf(rows);
    if (!franchiseId.isEmpty())
        co_await storeTeachingSpaces(impl, franchiseId, spaces);
    co_return spaces;
}

// Asks the node only: the cache is neither used nor updated, and an HttpException reaches the
// caller. This suits a caller that must know whether the answer is fresh.
QCoro::Task<QList<ClassSessionSummary>> nodeClassSessions(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    co_return classSessionsOf(co_await impl->api.getClassSessions(franchiseId));
}

QCoro::Task<QList<TeachingSpaceSummary>> nodeTeachingSpaces(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    co_return teachingSpacesOf(co_await impl->api.getTeachingSpaces(franchiseId));
}

// Rows are converted without the shape test used for sessions and spaces. Nothing is cached, so
// there is no fallback when the request fails.
QCoro::Task<QList<TimetableTherapist>> nodeTherapists(ImplPtr impl, QString franchiseId)
{
    co_await checkOwner(impl);
    const QList<QJsonObject> rows = co_await impl->api.getTherapists(franchiseId);
    QList<TimetableTherapist> therapists;
    for (const QJsonObject &row : rows)
        therapists.append(TimetableTherapist::fromJson(row));
    co_return therapists;
}

// Reads the queue outside the serial chain, so it does not wait for a running save. It can return
// true during a save that later succeeds, because saveJob queues first.
QCoro::Task<bool> pendingExists(ImplPtr impl, QString franchiseId)
{
    const ProfileQueue pending = co_await loadPending(impl, franchiseId);
    co_return !pending.isEmpty();
}

// An owner check, then one node call; its object is the answer.
QCoro::Task<QJsonObject> checkedCall(ImplPtr impl, std::function<QCoro::Task<QJsonObject>(NodeBackendApi &)> call)
{
    co_await checkOwner(impl);
    // call lives in this coroutine's frame, so the slug and fields its lambda captured stay valid
    // until the request has finished.
    co_return co_await call(impl->api);
}

} // namespace timetable_repository_detail

using namespace timetable_repository_detail;

// Null arguments select the defaults: the shared Preferences, the current sync scope and a new
// client. The braces fill Impl by position, so their order must follow its member order. The owner
// starts empty and is bound by the first checkOwner.
TimetableRepository::TimetableRepository(Preferences *preferences, ScopeResolver resolveScope,
                                         std::shared_ptr<NodeApiClient> client)
    : m_impl(std::make_shared<Impl>(Impl{
          preferences ? preferences : &Preferences::instance(),
          resolveScope ? std::move(resolveScope) : ScopeResolver(&resolveCurrentSyncScope),
          NodeBackendApi(client ? std::move(client) : std::make_shared<NodeApiClient>()),
          QString(),
      }))
{
}

// This method, like the ones below, is not a coroutine itself: it passes m_impl on and returns the
// task, so nothing refers to this object after the return.
QCoro::Task<QList<ClassSessionSummary>> TimetableRepository::loadClassSessions(QString franchiseId)
{
    return classSessionsJob(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<TeachingSpaceSummary>> TimetableRepository::loadTeachingSpaces(QString franchiseId)
{
    return teachingSpacesJob(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<ClassSessionSummary>> TimetableRepository::loadClassSessionsFromZentaro(QString franchiseId)
{
    return nodeClassSessions(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<TeachingSpaceSummary>> TimetableRepository::loadTeachingSpacesFromZentaro(QString franchiseId)
{
    return nodeTeachingSpaces(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<TimetableTherapist>> TimetableRepository::loadTherapists(QString franchiseId)
{
    return nodeTherapists(m_impl, std::move(franchiseId));
}

QCoro::Task<TimetableProfilesLoadResult> TimetableRepository::loadProfiles(QString franchiseId)
{
    // A plain lambda that only calls the job. The job's by-value parameters copy the captures into
    // its own frame, so the lambda may be destroyed while the job is suspended.
    std::function<QCoro::Task<TimetableProfilesLoadResult>()> work = [impl = m_impl, franchiseId]() {
        return profilesJob(impl, franchiseId);
    };
    return ordered<TimetableProfilesLoadResult>(m_impl, franchiseId, std::move(work));
}

QCoro::Task<QList<ClassSessionSummary>> TimetableRepository::loadCachedClassSessions(QString franchiseId)
{
    return cachedClassSessions(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<TeachingSpaceSummary>> TimetableRepository::loadCachedTeachingSpaces(QString franchiseId)
{
    return cachedTeachingSpaces(m_impl, std::move(franchiseId));
}

QCoro::Task<QList<TimetableProfile>> TimetableRepository::loadCachedProfiles(QString franchiseId)
{
    return cachedProfiles(m_impl, std::move(franchiseId));
}

QCoro::Task<std::optional<QString>> TimetableRepository::loadCachedActiveProfileId(QString franchiseId)
{
    return cachedActiveId(m_impl, std::move(franchiseId));
}

QCoro::Task<> TimetableRepository::cacheClassSessions(QString franchiseId, QList<ClassSessionSummary> sessions)
{
    return storeClassSessions(m_impl, std::move(franchiseId), std::move(sessions));
}

QCoro::Task<> TimetableRepository::cacheTeachingSpaces(QString franchiseId, QList<TeachingSpaceSummary> spaces)
{
    return storeTeachingSpaces(m_impl, std::move(franchiseId), std::move(spaces));
}

// Pass preserveActiveSelection as true when refreshing the list and false when activeProfileId
// should replace the user's stored choice.
QCoro::Task<> TimetableRepository::cacheProfiles(QString franchiseId, QList<TimetableProfile> profiles,
                                                 std::optional<QString> activeProfileId, bool preserveActiveSelection)
{
    return storeProfiles(m_impl, std::move(franchiseId), std::move(profiles), std::move(activeProfileId),
                         preserveActiveSelection);
}

QCoro::Task<TimetableProfile> TimetableRepository::setActiveProfile(QString franchiseId, QString profileId)
{
    return storeActiveProfile(m_impl, std::move(franchiseId), std::move(profileId));
}

// Shares the chain with loadProfiles and syncPendingProfiles for the same centre, since all three
// read, change and rewrite the same cached profiles and pending queue. Run side by side, one could
// overwrite the other's update.
QCoro::Task<TimetableProfile> TimetableRepository::saveRosterTime(QString franchiseId, TimetableProfile profile,
                                                                  QString profileId)
{
    std::function<QCoro::Task<TimetableProfile>()> work = [impl = m_impl, franchiseId, profile, profileId]() {
        return saveJob(impl, franchiseId, profile, profileId);
    };
    return ordered<TimetableProfile>(m_impl, franchiseId, std::move(work));
}

QCoro::Task<> TimetableRepository::syncPendingProfiles(QString franchiseId)
{
    std::function<QCoro::Task<>()> work = [impl = m_impl, franchiseId]() { return syncJob(impl, franchiseId); };
    return ordered<void>(m_impl, franchiseId, std::move(work));
}

QCoro::Task<bool> TimetableRepository::hasPendingProfiles(QString franchiseId)
{
    return pendingExists(m_impl, std::move(franchiseId));
}

// The create, patch and delete calls go straight to the node and leave the cached lists as they
// are. A caller has to reload or cache the lists afterwards for the change to show there. Failures
// are not caught here.
QCoro::Task<QJsonObject> TimetableRepository::createClassSession(ClassSessionFields fields)
{
    return checkedCall(m_impl, [fields](NodeBackendApi &api) { return api.createClassSession(fields); });
}

QCoro::Task<QJsonObject> TimetableRepository::patchClassSession(QString slug, ClassSessionFields fields)
{
    return checkedCall(m_impl, [slug, fields](NodeBackendApi &api) { return api.patchClassSession(slug, fields); });
}

QCoro::Task<QJsonObject> TimetableRepository::deleteClassSession(QString slug, QString franchiseId)
{
    return checkedCall(m_impl,
                       [slug, franchiseId](NodeBackendApi &api) { return api.deleteClassSession(slug, franchiseId); });
}

QCoro::Task<QJsonObject> TimetableRepository::createTeachingSpace(TeachingSpaceFields fields)
{
    return checkedCall(m_impl, [fields](NodeBackendApi &api) { return api.createTeachingSpace(fields); });
}

QCoro::Task<QJsonObject> TimetableRepository::patchTeachingSpace(QString slug, TeachingSpaceFields fields)
{
    return checkedCall(m_impl, [slug, fields](NodeBackendApi &api) { return api.patchTeachingSpace(slug, fields); });
}

// The centre id comes first here, but second in deleteClassSession. Both parameters are QString,
// so the compiler does not notice when they are swapped.
QCoro::Task<QJsonObject> TimetableRepository::deleteTeachingSpace(QString franchiseId, QString slug)
{
    return checkedCall(m_impl,
                       [franchiseId, slug](NodeBackendApi &api) { return api.deleteTeachingSpace(franchiseId, slug); });
}
