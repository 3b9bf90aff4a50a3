/*
 * Saves started mission rounds in per-child preference journals and reads them back by joining
 * each record with its row in one of two reward journals. A record holds identifiers only;
 * completion and settlement come from the row at read time. Operations run one at a time on a
 * State shared with their coroutines and look the owner up again after suspensions, because the
 * sign-in can change while they wait. bind() needs the reward journal row to exist already, and
 * read() and listForPlayer() share one listing routine. A session change queues the deletion of
 * the touched journals behind running work.
 */
#include "features/family/zori_hub/zori_attempt_recovery.h"

#include "features/family/zori_hub/zori_attempt_records.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/rewards/ledger/rewards/issued_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/serial_work.h"
#include "core/utils/exact_json.h"

#include <QSet>

// Thrown by bind() when its turn comes and the object is disposed, invalidated or between session
// scopes.
const QString ZoriAttemptRecovery::kReopenMessage = QStringLiteral("Reopen your Family mission.");
// The one text for all refusals through zrcRefuse(); which check failed is told only in the log.
const QString ZoriAttemptRecovery::kInvalidMessage =
    QStringLiteral("This Family mission attempt could not be saved. Retry preparing it.");
// Thrown when the preferences store refuses the prune or the write, after the input and the round
// have passed their checks.
const QString ZoriAttemptRecovery::kWriteFailedMessage =
    QStringLiteral("Your mission attempt could not be saved. Retry preparing it.");

namespace {

// The one game kept in the word journal; bind() sends a round of any other game to the mission
// journal.
const QString kZrcDiraziru = QStringLiteral("diraziru");
const QStringList &kZrcMissionGames = ZoriAttemptRecords::missionGames();


struct ZrcSessionFacts
{
    QVariantMap selection;
    QString sessionId;
    QString ownerScope;
};

// The facts of a journal row's session document that every check uses; none when it is unreadable.
std::optional<ZrcSessionFacts> zrcSessionFacts(const QVariantMap &row)
{
    const std::optional<QVariantMap> document = ZoriAttemptRecords::decodedObject(row.value(QStringLiteral("session")));
    if (!document)
        return std::nullopt;
    const QVariant selection = document->value(QStringLiteral("selection"));
    if (selection.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // A missing sessionId or ownerScope becomes an empty text here and is left to the caller's
    // comparison. Only an unreadable document or a selection that is not a map gives none.
    return ZrcSessionFacts{selection.toMap(), document->value(QStringLiteral("sessionId")).toString(),
                        document->value(QStringLiteral("ownerScope")).toString()};
}

// Ties a record's "source" to the game in its row: a "word" record whose row says "word_rocket"
// does not fit, since only diraziru belongs to that source.
bool zrcGameFitsSource(const QString &game, bool missions)
{
    return missions ? kZrcMissionGames.contains(game) : game == kZrcDiraziru;
}

// Compares without converting between kinds: 2 and 2.0 are equal, 2 and the text "2" are not.
// Values that are neither whole numbers nor texts, such as booleans, do not match even themselves.
bool zrcSameValue(const QVariant &left, const QVariant &right)
{
    // A field absent on both sides counts as a mismatch, so a row and an activity that both lack
    // "band" are not taken for each other.
    if (!left.isValid() || !right.isValid())
        return false;
    const std::optional<qint64> a = ZoriAttemptRecords::wholeNumber(left);
    const std::optional<qint64> b = ZoriAttemptRecords::wholeNumber(right);
    if (a || b)
        return a && b && *a == *b;
    return ZoriAttemptRecords::isText(left) && ZoriAttemptRecords::isText(right) && left.toString() == right.toString();
}

// The row check: the row's round belongs to `owner`, is `sessionId` and was issued for `activity`.
bool zrcMatches(const QVariantMap &activity, const QVariantMap &row, const ZoriAttemptOwner &owner,
             const QString &sessionId, bool missions)
{
    const std::optional<QVariantMap> document = ZoriAttemptRecords::decodedObject(row.value(QStringLiteral("session")));
    if (!document)
        return false;
    const QVariant selectionValue = document->value(QStringLiteral("selection"));
    if (selectionValue.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap selection = selectionValue.toMap();
    if (!ZoriAttemptRecords::isText(document->value(QStringLiteral("ownerScope")))
        || document->value(QStringLiteral("ownerScope")).toString() != owner.scope)
        return false;
    if (!ZoriAttemptRecords::isText(document->value(QStringLiteral("sessionId")))
        || document->value(QStringLiteral("sessionId")).toString() != sessionId)
        return false;
    // Only the order of the two times is checked, not the current time: a round past its expiry
    // still matches, while one with issued 1000 and expires 1000 does not.
    const QVariant issued = document->value(QStringLiteral("issuedAtMs"));
    const QVariant expires = document->value(QStringLiteral("expiresAtMs"));
    if (!ExactJson::isInteger(issued) || !ExactJson::isInteger(expires) || expires.toLongLong() <= issued.toLongLong())
        return false;
    const QString game = selection.value(QStringLiteral("game")).toString();
    // An arcade activity is not compared by game, language or band; any mission game fits it, as
    // long as the row came from the mission journal.
    if (activity.value(QStringLiteral("kind")).toString() == QLatin1String("arcade"))
        return missions && ZoriAttemptRecords::isText(selection.value(QStringLiteral("game"))) && kZrcMissionGames.contains(game);
    for (const QString &field : {QStringLiteral("game"), QStringLiteral("language"), QStringLiteral("band")}) {
        if (!zrcSameValue(selection.value(field), activity.value(field)))
            return false;
    }
    // The row must come from the journal that the game belongs to. For diraziru the right side is
    // true, so `missions` must be false; for "word_rocket" it is false, so `missions` must be
    // true.
    return missions != (activity.value(QStringLiteral("game")).toString() == kZrcDiraziru);
}

// Joins the two sources: identity from the saved record, progress from the reward journal row.
// Only a whole number 1 under "complete" counts as complete, and a missing or fractional "settled"
// reads as 0.
ZoriRecoveredAttempt zrcAttemptOf(const QVariantMap &record, const QVariantMap &row)
{
    const QVariant settled = row.value(QStringLiteral("settled"));
    return ZoriRecoveredAttempt{record.value(QStringLiteral("missionId")).toString(),
                                record.value(QStringLiteral("occurrence")).toLongLong(),
                                record.value(QStringLiteral("sessionId")).toString(),
                                record.value(QStringLiteral("learnerId")).toString(),
                                ZoriAttemptRecords::wholeNumber(row.value(QStringLiteral("complete"))).value_or(0) == 1,
                                ZoriAttemptRecords::wholeNumber(settled).value_or(0)};
}

// A bind that cannot be journalled; `why` names the failure kind for the log, never a value.
[[noreturn]] void zrcRefuse(const char *why)
{
    qCInfo(lcZori) << "attempt journal: bind refused:" << why;
    throw StateError(ZoriAttemptRecovery::kInvalidMessage);
}

} // namespace

// Held by shared_ptr so that an operation in flight keeps it alive when the ZoriAttemptRecovery is
// destroyed. Apart from dispose() and invalidate() setting their flags, its members are used from
// work running in `serial`.
struct ZoriAttemptRecovery::State
{
    Preferences *preferences = nullptr;
    TokenStore tokens;
    SerialWork serial;
    WordRewardJournal missionJournal{WordRewardJournalKind{false, true}};
    WordRewardJournal wordJournal{WordRewardJournalKind{}};
    // Preference keys this object has read or prepared to write; invalidate() deletes exactly
    // these. A key goes in before its journal is used, so that a deletion queued meanwhile finds
    // it.
    QSet<QString> touchedKeys;
    // Set once and not reset: after a session change this object stays inactive, even if the next
    // session is steady.
    bool invalidated = false;
    bool disposed = false;

    Preferences &prefs() const { return preferences ? *preferences : Preferences::instance(); }

    // `revision` is the value taken when the operation began. Any later change makes this false
    // for the rest of that operation.
    bool active(int revision) const
    {
        return !disposed && !invalidated && SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
    }

    // Reads both tokens before choosing between them. Each read can suspend, so the result may be
    // out of date by the time it arrives; callers confirm it with same().
    QCoro::Task<std::optional<ZoriAttemptOwner>> currentOwner() const
    {
        const std::optional<QString> main = co_await tokens.readToken();
        const std::optional<QString> node = co_await tokens.readNodeToken();
        co_return ZoriAttemptRecovery::ownerOfTokens(main, node);
    }

    // Compares owner keys, which include the session id, so the same user signed in again under
    // another session is a different owner. Activity is tested before the token reads to skip
    // needless work, and again after them because the session may change while they are awaited.
    QCoro::Task<bool> same(ZoriAttemptOwner owner, int revision) const
    {
        if (!active(revision))
            co_return false;
        const std::optional<ZoriAttemptOwner> now = co_await currentOwner();
        co_return active(revision) && now && now->key == owner.key;
    }

    // The current owner when the object is active at `revision` and the owner holds after the read.
    QCoro::Task<std::optional<ZoriAttemptOwner>> steadyOwner(int revision) const
    {
        if (!active(revision))
            co_return std::nullopt;
        const std::optional<ZoriAttemptOwner> owner = co_await currentOwner();
        if (!owner || !co_await same(*owner, revision))
            co_return std::nullopt;
        co_return owner;
    }

    WordRewardJournal &journal(bool missions) { return missions ? missionJournal : wordJournal; }

    // An empty list removes the key instead of saving an empty journal. A PreferencesException is
    // not caught here and reaches the caller.
    void store(const QString &key, const QList<QVariantMap> &records)
    {
        if (records.isEmpty())
            prefs().remove(key);
        else
            prefs().setString(key, ZoriAttemptRecords::recordsText(records));
    }

    // Every child's and owner's journal on the device: drops expired and invalid records.
    void pruneExpired()
    {
        const qint64 now = Clock::nowMs();
        for (const QString &key : prefs().keys()) {
            if (!key.startsWith(ZoriAttemptRecords::kKeyPrefix))
                continue;
            const std::optional<QString> stored = prefs().getString(key);
            const QList<QVariantMap> records = ZoriAttemptRecords::recordsOf(stored, now);
            // Rewrites only when the text differs from what recordsText() gives for the surviving
            // records, so an unchanged journal costs no write.
            if (records.isEmpty())
                prefs().remove(key);
            else if (!stored || *stored != ZoriAttemptRecords::recordsText(records))
                prefs().setString(key, ZoriAttemptRecords::recordsText(records));
        }
    }
};

// Copies what bind() needs out of the session, so the queued work holds no reference to it.
ZoriBoundSession ZoriBoundSession::of(const IssuedRewardSession &session)
{
    return ZoriBoundSession{session.id(), session.ownerScope(), session.toJson()};
}

ZoriAttemptRecovery::ZoriAttemptRecovery(Preferences *preferences, TokenStore tokens, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->preferences = preferences;
    m_state->tokens = std::move(tokens);
    // This connection is what makes a session change delete journals; dispose() cuts it.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ZoriAttemptRecovery::invalidate);
}

ZoriAttemptRecovery::~ZoriAttemptRecovery() = default;

std::optional<ZoriAttemptOwner> ZoriAttemptRecovery::ownerOfTokens(const std::optional<QString> &mainToken,
                                                                   const std::optional<QString> &nodeToken)
{
    const std::optional<ZoriAttemptRecords::OwnerClaims> claims =
        ZoriAttemptRecords::ownerClaimsOfTokens(mainToken, nodeToken);
    if (!claims)
        return std::nullopt;
    ZoriAttemptOwner owner;
    owner.scope = RewardAccountStore::scopeKeyFor(claims->user, claims->tenant, claims->centre);
    owner.sessionId = claims->sessionId;
    // The JSON array keeps the two parts distinct: scope s1 and session a give ["s1","a"], which
    // no other pair of texts produces.
    owner.key = ZoriAttemptRecords::compactText(QVariantList{owner.scope, owner.sessionId});
    return owner;
}






// Cutting the connection is what lets the journals survive later session changes. Operations whose
// turn comes afterwards find the state inactive: bind() throws, the reads return nothing, and
// forget() and clearPlayer() leave the store alone.
void ZoriAttemptRecovery::dispose()
{
    m_state->disposed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
}

void ZoriAttemptRecovery::invalidate()
{
    // The revision can change again later; one removal is enough, because an invalidated object
    // starts no new journal work.
    if (m_state->invalidated)
        return;
    m_state->invalidated = true;
    std::shared_ptr<State> state = m_state;
    // The state is a parameter, not a capture: the coroutine frame keeps its parameters, while the
    // closure `removal` is gone once invalidate() returns.
    auto removal = [](std::shared_ptr<State> state) -> QCoro::Task<> {
        co_await state->serial.run([state]() -> QCoro::Task<> {
            // The keys are read when the removal gets its turn, so one added by the operation
            // still running at the time of the change is included. The try sits inside the loop so
            // that one failed key does not keep the rest.
            for (const QString &key : std::as_const(state->touchedKeys)) {
                try {
                    state->prefs().remove(key);
                } catch (const PreferencesException &) {
                    qCWarning(lcZori) << "attempt journal: removing a journal after a session change failed";
                }
            }
            co_return;
        });
    };
    // The removal catches its own failures; nothing else can fail.
    ErrorZone::launch(removal(state));
}

// Not a coroutine itself: the session is copied during the call, so the caller may let go of it
// before the queued work runs.
QCoro::Task<> ZoriAttemptRecovery::bind(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                                        QString playerId, const IssuedRewardSession &session)
{
    return bind(std::move(activity), std::move(learnerId), std::move(missionId), occurrence, std::move(playerId),
                ZoriBoundSession::of(session));
}

QCoro::Task<> ZoriAttemptRecovery::bind(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                                        QString playerId, ZoriBoundSession session)
{
    std::shared_ptr<State> state = m_state;
    co_await state->serial.run([=]() -> QCoro::Task<> {
        // Taken when the work starts, not when bind() is called. A change during the wait in the
        // queue is caught by the invalidated flag instead.
        const int revision = SessionScopeChanges::revision();
        if (!state->active(revision))
            throw StateError(kReopenMessage);
        const std::optional<ZoriAttemptOwner> owner = co_await state->currentOwner();
        const std::optional<QString> activityId = ZoriAttemptRecords::activityKey(activity);
        if (!owner)
            zrcRefuse("no owner");
        if (!activityId)
            zrcRefuse("no activity key");
        // A learner id of 200 UTF-16 units passes and one of 201 is refused; occurrence 0 is
        // valid.
        if (!ZoriAttemptRecords::validId(missionId) || !ZoriAttemptRecords::validId(session.id) || playerId.isEmpty() || learnerId.isEmpty()
            || learnerId.size() > 200 || occurrence < 0)
            zrcRefuse("invalid input");
        // Refuses a round issued under another account scope than the one signed in now.
        if (session.ownerScope != owner->scope)
            zrcRefuse("owner scope mismatch");
        if (!co_await state->same(*owner, revision))
            zrcRefuse("owner changed");

        const QVariant selection = session.document.value(QStringLiteral("selection"));
        // A document without a selection yields an empty game and so goes to the mission journal.
        // It cannot be bound there, because zrcMatches() demands a selection in the row and the
        // documents must be equal.
        const bool missions = selection.toMap().value(QStringLiteral("game")).toString() != kZrcDiraziru;
        const std::optional<QVariantMap> row =
            co_await state->journal(missions).row(owner->scope, learnerId, session.id);
        // The round must be in the reward journal before bind() is called; without its row, later
        // reads could not confirm the attempt.
        if (!row)
            zrcRefuse("no journal row");
        if (!zrcMatches(activity, *row, *owner, session.id, missions))
            zrcRefuse("journal row does not match");
        // Reading the row may have suspended, so the owner is confirmed once more before the
        // result is relied on.
        if (!co_await state->same(*owner, revision))
            zrcRefuse("owner changed");
        const std::optional<QVariantMap> stored = ZoriAttemptRecords::decodedObject(row->value(QStringLiteral("session")));
        QString given;
        try {
            // The stored side was decoded from text. Writing and parsing the given document puts
            // its in-memory values into the same form, so that the compact texts differ only when
            // the contents do.
            const std::optional<QVariant> normal = ExactJson::parse(ExactJson::write(session.document));
            given = normal ? ZoriAttemptRecords::compactText(*normal) : QString();
        } catch (const FormatException &) {
            zrcRefuse("session document unreadable");
        }
        if (!stored || ZoriAttemptRecords::compactText(*stored) != given)
            zrcRefuse("session document changed");

        const QString key = ZoriAttemptRecords::journalKey(*owner, playerId);
        if (!state->active(revision))
            throw SessionChangedError();
        // Must come before the first write: a session change during the awaits below queues a
        // removal that looks only at touchedKeys.
        state->touchedKeys.insert(key);
        try {
            state->pruneExpired();
            // Waits for the prune to be written, so a store that refuses writes is noticed before
            // this attempt's record is added.
            co_await state->prefs().written();
        } catch (const PreferencesException &) {
            qCWarning(lcZori) << "attempt journal: bind: the preferences store refused the prune";
            throw StateError(kWriteFailedMessage);
        }
        if (!co_await state->same(*owner, revision))
            throw SessionChangedError();

        const QString source = missions ? QStringLiteral("mission") : QStringLiteral("word");
        // Read after the prune and the last await. Nothing suspends between this read and
        // setString() below, so no other work on the thread can change the journal in between.
        QList<QVariantMap> records = ZoriAttemptRecords::recordsOf(state->prefs().getString(key), Clock::nowMs());
        // Binding the same round again replaces its record and moves it to the front. Another
        // session of the same occurrence keeps its own record.
        records.removeIf([&](const QVariantMap &record) {
            return record.value(QStringLiteral("missionId")).toString() == missionId
                && record.value(QStringLiteral("learnerId")).toString() == learnerId
                && record.value(QStringLiteral("occurrence")).toLongLong() == occurrence
                && record.value(QStringLiteral("sessionId")).toString() == session.id;
        });
        // Placed first to keep the list newest first, the order in which the cut below and the
        // listings rely on. The activity's key is saved so that read() can filter before it loads
        // any reward row.
        records.prepend(QVariantMap{{QStringLiteral("missionId"), missionId},
                                    {QStringLiteral("learnerId"), learnerId},
                                    {QStringLiteral("occurrence"), occurrence},
                                    {QStringLiteral("sessionId"), session.id},
                                    {QStringLiteral("source"), source},
                                    {QStringLiteral("activity"), *activityId},
                                    {QStringLiteral("recordedAtMs"), Clock::nowMs()}});
        // C++ does not allow co_await inside a catch handler, so the failure is noted here and
        // handled after the owner check.
        bool refused = false;
        try {
            // A journal with more than 64 entries reads as empty as a whole, so the cut protects
            // all the others: 64 saved records plus this one make 65, and the oldest is dropped.
            state->prefs().setString(key, ZoriAttemptRecords::recordsText(records.mid(0, ZoriAttemptRecords::kMaximumRecords)));
            co_await state->prefs().written();
        } catch (const PreferencesException &) {
            refused = true;
        }
        // A session change outranks a refused write. The whole journal of this key goes, not just
        // the new record, and a failure to remove it does not hide the SessionChangedError.
        if (!co_await state->same(*owner, revision)) {
            try {
                state->prefs().remove(key);
            } catch (const PreferencesException &) {
            }
            throw SessionChangedError();
        }
        if (refused) {
            qCWarning(lcZori) << "attempt journal: bind: the preferences store refused the write";
            throw StateError(kWriteFailedMessage);
        }
    });
}

namespace {

// Selects what zrcListAttempts() returns. Without an activity the other fields are ignored and all
// the child's records are candidates.
struct ZrcListing
{
    // Only records of this mission, learner, occurrence and activity key, checked against `activity`.
    std::optional<QVariantMap> activity;
    QString activityKey;
    QString learnerId;
    QString missionId;
    qint64 occurrence = 0;
};

} // namespace

// Runs inside a caller's serial work and must not queue on `serial` itself, since it would then
// wait for its own end. An inactive object or a missing owner gives an empty list, not an error.
static QCoro::Task<QList<ZoriRecoveredAttempt>> zrcListAttempts(std::shared_ptr<ZoriAttemptRecovery::State> state,
                                                              QString playerId, ZrcListing listing)
{
    const int revision = SessionScopeChanges::revision();
    const std::optional<ZoriAttemptOwner> owner = co_await state->steadyOwner(revision);
    if (!owner)
        co_return {};
    const QString key = ZoriAttemptRecords::journalKey(*owner, playerId);
    // Reading is enough to mark the journal, so a session change also deletes journals that were
    // only listed.
    state->touchedKeys.insert(key);
    QList<ZoriRecoveredAttempt> attempts;
    // The loop walks its own decoded list, so the awaits inside it cannot disturb the iteration.
    for (const QVariantMap &record : ZoriAttemptRecords::recordsOf(state->prefs().getString(key), Clock::nowMs())) {
        if (listing.activity
            && (record.value(QStringLiteral("missionId")).toString() != listing.missionId
                || record.value(QStringLiteral("learnerId")).toString() != listing.learnerId
                || record.value(QStringLiteral("occurrence")).toLongLong() != listing.occurrence
                || record.value(QStringLiteral("activity")).toString() != listing.activityKey))
            continue;
        const bool missions = record.value(QStringLiteral("source")).toString() == QLatin1String("mission");
        const QString sessionId = record.value(QStringLiteral("sessionId")).toString();
        const std::optional<QVariantMap> row = co_await state->journal(missions).row(
            owner->scope, record.value(QStringLiteral("learnerId")).toString(), sessionId);
        // A change of owner midway discards the attempts already gathered, so a caller does not
        // get a partial list from a session that has ended.
        if (!co_await state->same(*owner, revision))
            co_return {};
        // A record without a reward row is passed over but stays in the journal.
        if (!row)
            continue;
        if (listing.activity) {
            if (!zrcMatches(*listing.activity, *row, *owner, sessionId, missions))
                continue;
        } else {
            // With no activity to compare, the check is narrower: session id, owner scope and the
            // game's fit with the source. Language, band and the issue and expiry times are not
            // looked at.
            const std::optional<ZrcSessionFacts> facts = zrcSessionFacts(*row);
            if (!facts || facts->sessionId != sessionId || facts->ownerScope != owner->scope
                || !zrcGameFitsSource(facts->selection.value(QStringLiteral("game")).toString(), missions))
                continue;
        }
        attempts.append(zrcAttemptOf(record, *row));
    }
    co_return attempts;
}

QCoro::Task<QList<ZoriRecoveredAttempt>> ZoriAttemptRecovery::read(QVariantMap activity, QString learnerId,
                                                                   QString missionId, qint64 occurrence,
                                                                   QString playerId)
{
    std::shared_ptr<State> state = m_state;
    co_return co_await state->serial.run([=]() -> QCoro::Task<QList<ZoriRecoveredAttempt>> {
        const std::optional<QString> key = ZoriAttemptRecords::activityKey(activity);
        // No record can carry a key for such an activity, because bind() refuses it.
        if (!key)
            co_return QList<ZoriRecoveredAttempt>{};
        co_return co_await zrcListAttempts(state, playerId, ZrcListing{activity, *key, learnerId, missionId, occurrence});
    });
}

QCoro::Task<QList<ZoriRecoveredAttempt>> ZoriAttemptRecovery::listForPlayer(QString playerId)
{
    std::shared_ptr<State> state = m_state;
    co_return co_await state->serial.run([=]() -> QCoro::Task<QList<ZoriRecoveredAttempt>> {
        co_return co_await zrcListAttempts(state, playerId, ZrcListing{});
    });
}

// Matches without the session id, so if two rounds were started for occurrence 3, both records go.
// Other occurrences and learners of the same child stay.
QCoro::Task<> ZoriAttemptRecovery::forget(QString playerId, QString learnerId, QString missionId, qint64 occurrence)
{
    std::shared_ptr<State> state = m_state;
    co_await state->serial.run([=]() -> QCoro::Task<> {
        const std::optional<ZoriAttemptOwner> owner = co_await state->steadyOwner(SessionScopeChanges::revision());
        if (!owner)
            co_return;
        const QString key = ZoriAttemptRecords::journalKey(*owner, playerId);
        state->touchedKeys.insert(key);
        QList<QVariantMap> records = ZoriAttemptRecords::recordsOf(state->prefs().getString(key), Clock::nowMs());
        records.removeIf([&](const QVariantMap &record) {
            return record.value(QStringLiteral("missionId")).toString() == missionId
                && record.value(QStringLiteral("learnerId")).toString() == learnerId
                && record.value(QStringLiteral("occurrence")).toLongLong() == occurrence;
        });
        // Nothing suspends after steadyOwner() returns, so the journal written is still that of
        // the confirmed owner. When the last record was removed, store() drops the key.
        state->store(key, records);
    });
}

// Removes the child's journal under the current owner only; journals of the same child under other
// owners or sessions have different keys and stay. The value is not decoded first, so an
// unreadable journal is cleared as well.
QCoro::Task<> ZoriAttemptRecovery::clearPlayer(QString playerId)
{
    std::shared_ptr<State> state = m_state;
    co_await state->serial.run([=]() -> QCoro::Task<> {
        const std::optional<ZoriAttemptOwner> owner = co_await state->steadyOwner(SessionScopeChanges::revision());
        if (!owner)
            co_return;
        state->prefs().remove(ZoriAttemptRecords::journalKey(*owner, playerId));
    });
}
