/*
 * Opens one player's journal under an account or guest scope and handles its profile and its queue
 * of learning observations. forPlayer fixes the owner, whose key names the stored document, and
 * the store's methods hand that shared owner to free coroutines. Reads wait for the tail of the
 * journal's chain and then load, while writes run on the chain: read the scope, check it, take the
 * document, change it, write it. Between taking and writing there is no co_await, so no other
 * coroutine of the same thread sees a half-made change.
 */
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "features/arcade/hub/platform/services/arcade_store_journal_access.h"
#include "features/arcade/hub/platform/models/arcade_json_digest.h"
#include "core/async.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/keyed_serial_work.h"
#include "core/utils/exact_json.h"
#include "core/utils/exact_json_order.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace arcade_store_detail {

namespace {

const QString kGuestPlayer = QStringLiteral("arcade_guest");
const QString kInstallationKey = QStringLiteral("arcade_platform_installation_v1");
const QString kScopedPlayerRequired = QStringLiteral("A scoped Arcade player is required.");
const QString kInvalidIdentity = QStringLiteral("Invalid Arcade device identity.");
const QString kIdentityNotSaved = QStringLiteral("The Arcade device identity could not be saved.");

// Copies by writing the object as JSON and parsing it again with its key order kept, so the result
// shares no nested values with the source. The parse result is dereferenced unchecked, which
// relies on ExactJson's own output being parseable.
OrderedJsonObject deepCopy(const OrderedJsonObject &json)
{
    return exact_json::parseKeepingOrder(ExactJson::write(QVariant::fromValue(json)))->value<OrderedJsonObject>();
}

// ---- Installation identifier -------------------------------------------------------------------

QCoro::Task<QString> readInstallationIdentifier()
{
    // An identifier that is stored but does not match 32 lowercase hex digits is an error and is
    // not replaced: a fresh one would give the guest another scope, hence another journal key, and
    // the earlier guest journal would no longer be found.
    Preferences &preferences = Preferences::instance();
    if (const std::optional<QString> stored = preferences.getString(kInstallationKey)) {
        static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{32}$"));
        if (!pattern.match(*stored).hasMatch())
            throw FormatException(kInvalidIdentity);
        co_return *stored;
    }
    // Four 32-bit words are 16 bytes, and toHex turns them into 32 lowercase hex digits, the form
    // the pattern above accepts on the next start.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), 16);
    const QString identifier = QString::fromLatin1(bytes.toHex());
    try {
        preferences.setString(kInstallationKey, identifier);
        // The identifier is handed out after the write has finished, so no journal key is built on
        // an identity whose saving failed.
        co_await preferences.written();
    } catch (const PreferencesException &) {
        throw StateError(kIdentityNotSaved);
    }
    co_return identifier;
}

QCoro::Task<QString> installationIdentifier()
{
    // The object is static, so overlapping calls meet in the same SingleFlight. The first read
    // suspends while its write is pending, and separate runs at that moment could each make an
    // identifier of their own.
    static SingleFlight<QString> pending;
    co_return co_await pending.run([] { return readInstallationIdentifier(); });
}

// ---- Profile, learning queue ---------------------------------------------------------------------

QCoro::Task<ArcadePlatformSnapshot> loadIn(OwnerPtr owner)
{
    // Waits for the writes already queued on this journal, so a load requested after a save shows
    // that save. The read itself does not occupy the chain.
    co_await journalChains().tail(owner->key);
    const StoredArcadeState state = co_await readChecked(owner);
    co_return ArcadePlatformSnapshot(state, arcadeNow());
}

// Tells whether a document exists under the key, whatever wrote it: a journal first created by
// another save counts too, even if no profile was ever given.
QCoro::Task<bool> hasSavedProfileIn(OwnerPtr owner)
{
    co_await journalChains().tail(owner->key);
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    co_return Preferences::instance().contains(owner->key);
}

QCoro::Task<ArcadePlatformSnapshot> saveProfileIn(OwnerPtr owner, ArcadeProfile given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    // The profile goes through JSON text and is parsed back, so the state holds what a later read
    // of the document would give. This precedes takeState, so a profile that fromJson refuses
    // leaves the cached document in place.
    const ArcadeProfile profile = ArcadeProfile::fromJson(throughText(given.toJson()));
    // The cached document is moved out here, not copied. If a later step throws, the cache has no
    // entry and the next operation parses the stored text again.
    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    state.profile = profile;
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, arcadeNow());
}

QCoro::Task<QList<OrderedJsonObject>> pendingLearningIn(OwnerPtr owner)
{
    co_await journalChains().tail(owner->key);
    const StoredArcadeState state = co_await readChecked(owner);
    QList<OrderedJsonObject> batch;
    for (const auto &[key, observation] : state.learningPending) {
        if (batch.size() == ArcadePlatformStore::pendingLearningBatch)
            break;
        // Each observation is copied in depth, so a caller who changes the batch cannot alter the
        // queued entry, which acknowledgeLearningIn later compares by digest.
        batch.append(deepCopy(observation));
    }
    co_return batch;
}

QCoro::Task<> acknowledgeLearningIn(OwnerPtr owner, QList<OrderedJsonObject> sentItems, QSet<QString> acceptedKeys)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    for (const OrderedJsonObject &item : sentItems) {
        // Rebuilds the key as queueObservation does: kind "practice" and id "r1" give
        // "practice:r1". The two must stay in step, or accepted items would remain queued.
        const QString key = item.value(QStringLiteral("kind")).toString() + QLatin1Char(':')
                            + item.value(QStringLiteral("id")).toString();
        // Items the service did not accept, and items no longer queued, are passed over, so
        // acknowledging the same batch twice does no harm.
        if (!acceptedKeys.contains(key) || !state.hasPendingLearning(key))
            continue;
        const auto pending = std::find_if(state.learningPending.begin(), state.learningPending.end(),
                                          [&](const auto &entry) { return entry.first == key; });
        // The digest is taken over canonical JSON of the sent item and of the queued one. If they
        // differ, the service accepted other content than what waits here, and the entry stays
        // queued.
        const QString digest = arcade_digest::canonical(item);
        if (arcade_digest::canonical(pending->second) != digest)
            continue;
        // The digest outlives the queue entry and makes queueObservation ignore the same key
        // later. The list and the key set are then reduced together, since hasPendingLearning must
        // agree with the find above.
        state.learningDigests.insert(key, digest);
        state.learningPending.erase(pending);
        state.learningPendingKeys.remove(key);
    }
    // writeState emits changed when this flag is set. Removing entries queues nothing new, so the
    // flag is cleared first.
    state.learningChanged = false;
    writeState(*owner, scope, state);
}

} // namespace

} // namespace arcade_store_detail

ArcadeLearningChanges &ArcadeLearningChanges::instance()
{
    static ArcadeLearningChanges changes;
    return changes;
}

QCoro::Task<ArcadePlatformStore> ArcadePlatformStore::forPlayer(QString playerKey)
{
    std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope) {
        if (playerKey != arcade_store_detail::kGuestPlayer)
            throw SessionChangedError();
        // The guest scope has the form "guest:" plus the 32 hex digits, so guests of two
        // installations get different journal keys.
        scope = QStringLiteral("guest:") + co_await arcade_store_detail::installationIdentifier();
    }
    auto owner = std::make_shared<Owner>();
    owner->openedRevision = SessionScopeChanges::revision();
    // A scope may have 1 to 1000 characters and a player key 1 to 200; anything else is refused
    // before a key is derived from it.
    if (scope->isEmpty() || scope->size() > 1000 || playerKey.isEmpty() || playerKey.size() > 200)
        throw ArgumentError(arcade_store_detail::kScopedPlayerRequired);
    owner->scope = *scope;
    owner->playerKey = playerKey;
    // The digest covers a JSON array, not joined text, so the border between the parts counts:
    // ["a","bc"] and ["ab","c"] give different keys, though both join to "abc".
    owner->key = QStringLiteral("arcade_platform_v1_") + arcade_digest::ofCompact(QVariantList{*scope, playerKey});
    co_return ArcadePlatformStore(std::move(owner));
}

const QString &ArcadePlatformStore::scope() const { return m_owner->scope; }
const QString &ArcadePlatformStore::playerKey() const { return m_owner->playerKey; }
const QString &ArcadePlatformStore::key() const { return m_owner->key; }
int ArcadePlatformStore::openedRevision() const { return m_owner->openedRevision; }

// The coroutine receives the owner pointer by value, so a load in progress does not depend on this
// store object staying alive.
QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::load() const
{
    return arcade_store_detail::loadIn(m_owner);
}

QCoro::Task<bool> ArcadePlatformStore::hasSavedProfile() const
{
    return arcade_store_detail::hasSavedProfileIn(m_owner);
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveProfile(ArcadeProfile profile) const
{
    // The lambda captures copies of the owner and the profile, because it may run after this call
    // has returned, once earlier writes of the same key are done.
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, profile] {
        return arcade_store_detail::saveProfileIn(owner, profile);
    });
}

QCoro::Task<QList<OrderedJsonObject>> ArcadePlatformStore::pendingLearning() const
{
    return arcade_store_detail::pendingLearningIn(m_owner);
}

QCoro::Task<> ArcadePlatformStore::acknowledgeLearning(QList<OrderedJsonObject> sentItems,
                                                      QSet<QString> acceptedKeys) const
{
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, sentItems, acceptedKeys] {
        return arcade_store_detail::acknowledgeLearningIn(owner, sentItems, acceptedKeys);
    });
}

std::function<QCoro::Task<>()> ArcadePlatformStore::checkOwner() const
{
    // The returned function holds the owner and not the store, so it stays usable after the store
    // is destroyed.
    return [owner = m_owner] { return arcade_store_detail::checkScope(owner); };
}
