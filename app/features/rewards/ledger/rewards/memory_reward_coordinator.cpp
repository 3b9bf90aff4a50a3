/*
 * Takes a solved memory board from its played turns to a settled journal row. A game's finish()
 * and a recovery pass both end in finishOnce(), which joins a run already under way for that
 * board, and send() then makes the actual claim: read the row, journal the turns, ask the service,
 * mark the row. Running finishes and recently verified results hang on the cloud service, not on a
 * coordinator, so separate coordinators over one service share them. The account is checked again
 * after awaits, because a suspended step may resume under another sign-in.
 */
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_recovery_queue.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "features/services/game_kit/rules/memory_move_history.h"
#include "core/utils/exact_json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>

const QString MemoryRewardCoordinator::kUnfinishedBoard = QStringLiteral("Finish every pair.");

namespace {

// Reads the turns back from the replayed history, not from the caller's list, so the journal and
// the claim carry the same sequence that was checked against the board.
QVariantList mrcTurnsOf(const MemoryMoveHistory &history)
{
    QVariantList turns;
    for (const QList<int> &turn : history.turns())
        turns.append(QVariant(QVariantList{qint64(turn.value(0)), qint64(turn.value(1))}));
    return turns;
}

// The two refusals that close a board for good. send() marks the row -1 on them and sendAgain()
// counts the row as done, so both must use this same test.
bool mrcGivesUp(const ArcadeCloudException &error)
{
    return error.code() == QStringLiteral("REWARDS_SESSION_EXPIRED") || error.code() == QStringLiteral("REWARDS_SESSION_MISSING");
}

// Unreadable text becomes an invalid value instead of an error, so the caller's test for a list
// turns away broken JSON and JSON of another type alike.
QVariant mrcDecode(const QVariant &text)
{
    return ExactJson::parse(text.toString().toUtf8()).value_or(QVariant());
}

const QString kMrcFinishesName = QStringLiteral("memoryBoardFinishes");

using MrcFlight = SingleFlight<std::optional<MemoryRewardResult>>;

// The boards a game may still finish after a recovery pass settled them: a board is finished
// shortly after it is solved, so a few are kept.
constexpr qsizetype kMrcKeptResults = 16;

// A child of the service: the boards' finishes end with the service, and hold no reference that
// keeps it.
class MrcFinishes : public QObject
{
public:
    explicit MrcFinishes(QObject *parent) : QObject(parent) { setObjectName(kMrcFinishesName); }

    // Keyed by mrcBoardKey(). An entry is put in when a finish starts and taken out by
    // finishOnce() once its flight has ended.
    QHash<QString, MrcFlight> running;
    // The verified answers of the boards settled here, latest last.
    QList<std::pair<QString, MemoryRewardResult>> settled;

    void keep(const QString &key, const MemoryRewardResult &result)
    {
        settled.append({key, result});
        // The oldest result makes room: keeping a 17th drops the first.
        if (settled.size() > kMrcKeptResults)
            settled.removeFirst();
    }

    // None means the board was not settled through this service object or its result has since
    // been pushed out; send() then decides by the journal row.
    std::optional<MemoryRewardResult> kept(const QString &key) const
    {
        for (const auto &[board, result] : settled) {
            if (board == key)
                return result;
        }
        return std::nullopt;
    }
};

// Found by object name among the direct children and created on first use. The cast rests on that
// name alone, so a different kind of child must not be given it.
MrcFinishes &mrcFinishesOf(ArcadeCloudService &service)
{
    // Only this file makes a child of that name.
    auto *finishes = static_cast<MrcFinishes *>(service.findChild<QObject *>(kMrcFinishesName, Qt::FindDirectChildrenOnly));
    if (!finishes)
        finishes = new MrcFinishes(&service);
    return *finishes;
}

// Written as a JSON list so the parts cannot run together: player "a:b" with scope "c" and player
// "a" with scope "b:c" would give the same text if joined with colons, but differ as lists.
QString mrcBoardKey(const QString &player, const MemoryRewardSession &session)
{
    return QString::fromUtf8(ExactJson::write(QVariantList{player, session.ownerScope(), session.id()}));
}

} // namespace

MemoryRewardCoordinator::MemoryRewardCoordinator(QString player) : MemoryRewardCoordinator(std::move(player), Options())
{
}

MemoryRewardCoordinator::MemoryRewardCoordinator(QString player, Options options) : m_state(std::make_shared<State>())
{
    m_state->player = std::move(player);
    m_state->cloud = options.cloud ? options.cloud : &ArcadeCloudService::instance();
    if (options.journal) {
        m_state->journal = options.journal;
    } else {
        // The shared state owns this journal, so it lives as long as the last copy of the
        // coordinator or running step that holds the state.
        m_state->ownJournal = std::make_unique<WordRewardJournal>(WordRewardJournalKind{.memory = true});
        m_state->journal = m_state->ownJournal.get();
    }
    m_state->scope = options.scope ? std::move(options.scope) : ScopeFunction(&RewardAccountStore::currentScopeKey);
}

// Compares the revision on both sides of the scope lookup, since the account can change while that
// lookup is awaited.
QCoro::Task<> MemoryRewardCoordinator::check(QString ownerScope, int revision) const
{
    // Copied before the first await, so the part after it does not reach through the coordinator.
    const std::shared_ptr<State> state = m_state;
    if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        throw SessionChangedError();
    const std::optional<QString> scope = co_await state->scope();
    // A missing scope compares unequal to any text, so being without one is refused as well.
    if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision || scope != ownerScope)
        throw SessionChangedError();
}

QCoro::Task<> MemoryRewardCoordinator::record(MemoryRewardSession session, QVariantList turns)
{
    const std::shared_ptr<State> state = m_state;
    const int revision = SessionScopeChanges::revision();
    co_await check(session.ownerScope(), revision);
    // Replayed before the first write, so turns the rules reject throw while the journal is still
    // untouched.
    const MemoryMoveHistory history(session.board(), turns);
    co_await state->journal->save(state->player, session);
    co_await check(session.ownerScope(), revision);
    // Counts cards, not pairs: on a six-card board two found pairs give 4 of 6 and the row stays
    // incomplete, which keeps a recovery pass from claiming it.
    const bool complete = history.matchedCards().size() == history.board().size();
    co_await state->journal->snapshot(state->player, session, mrcTurnsOf(history), complete);
    co_await check(session.ownerScope(), revision);
}

// An unsolved board is refused before anything is journalled or sent. The loop ends because a run
// started from here passes false for onlyOpen and so yields a result or throws; none can come only
// from a pass's run that was joined.
QCoro::Task<MemoryRewardResult> MemoryRewardCoordinator::finish(MemoryRewardSession session, QVariantList turns)
{
    const MemoryMoveHistory history(session.board(), turns);
    if (history.matchedCards().size() < history.board().size())
        throw StateError(kUnfinishedBoard);
    const QVariantList played = mrcTurnsOf(history);
    while (true) {
        // None only after waiting for a pass that found the board settled by a finish this service
        // keeps no answer of: the service answers this one again from its record.
        if (const std::optional<MemoryRewardResult> result = co_await finishOnce(session, played, false))
            co_return *result;
    }
}

QCoro::Task<std::optional<MemoryRewardResult>> MemoryRewardCoordinator::finishOnce(MemoryRewardSession session,
                                                                                   QVariantList played, bool onlyOpen) const
{
    const MemoryRewardCoordinator self = *this;
    const QString key = mrcBoardKey(m_state->player, session);
    // The service may be destroyed during the await and takes its child along. The plain pointer
    // below may be used afterwards only while this guard is still set.
    QPointer<QObject> guard(&mrcFinishesOf(*m_state->cloud));
    auto *finishes = static_cast<MrcFinishes *>(guard.data());
    auto entry = finishes->running.find(key);
    if (entry == finishes->running.end())
        entry = finishes->running.insert(key, MrcFlight());
    else if (entry->inFlight())
        qCInfo(lcRewards).noquote() << "[rewards] Memory board" << session.id() << "is already being finished; waiting for it";
    // Taken out by value, because a finish of another board can insert into the hash during the
    // await and invalidate the iterator.
    MrcFlight flight = *entry;
    std::exception_ptr failure;
    std::optional<MemoryRewardResult> result;
    try {
        // When a flight is already running, this call's own turns and onlyOpen flag play no part;
        // the outcome is that of the run that came first.
        result = co_await flight.run([&] { return send(self, session, played, onlyOpen); });
    } catch (...) {
        // Held back so that the entry below is cleared after a failure too, then thrown again.
        failure = std::current_exception();
    }
    if (guard) {
        const auto ended = finishes->running.find(key);
        // Several waiters resume one after another. The first may have removed the entry, and a
        // new finish may have started under the same key; the inFlight() test keeps a late waiter
        // from erasing that new one.
        if (ended != finishes->running.end() && !ended->inFlight())
            finishes->running.erase(ended);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// Takes the coordinator by value, so the shared state stays alive in this coroutine until the
// claim and its journal mark are through.
QCoro::Task<std::optional<MemoryRewardResult>> MemoryRewardCoordinator::send(MemoryRewardCoordinator self,
                                                                             MemoryRewardSession session,
                                                                             QVariantList played, bool onlyOpen)
{
    const std::shared_ptr<State> state = self.m_state;
    const int revision = SessionScopeChanges::revision();
    const QString key = mrcBoardKey(state->player, session);
    // A pass reads its rows before the board's own finish may settle it, and a game may finish
    // its board after a pass settled it: the finish that came first answers both.
    const std::optional<QVariantMap> row = co_await state->journal->row(session.ownerScope(), state->player, session.id());
    // A settled row whose result is still kept is answered without a new claim. If the result is
    // gone, a game's finish goes on and claims again, while a pass stops at the next test.
    if (row && row->value(QStringLiteral("settled")).toInt() == 1) {
        if (std::optional<MemoryRewardResult> kept = mrcFinishesOf(*state->cloud).kept(key)) {
            co_await self.check(session.ownerScope(), revision);
            co_return kept;
        }
    }
    // A pass needs a row that exists, is complete and has settled at 0, so boards given up with -1
    // are passed over as well as settled ones.
    if (onlyOpen
        && (!row || row->value(QStringLiteral("complete")).toInt() != 1 || row->value(QStringLiteral("settled")).toInt() != 0))
        co_return std::nullopt;
    // Journalled before the claim: if the answer is lost on the way, a complete row is already
    // there for recover() to send again.
    co_await self.record(session, played);
    // record() reads a revision of its own, so a change that happened before that call shows only
    // against the revision taken at the start of this run.
    co_await self.check(session.ownerScope(), revision);

    std::optional<ArcadeCloudException> refused;
    try {
        MemoryRewardResult result = co_await state->cloud->rounds().finishMemoryRewards(state->player, session, played);
        // If the account changed during the claim, this throws before the mark, and the row stays
        // unsettled.
        co_await self.check(session.ownerScope(), revision);
        co_await state->journal->mark(state->player, session, QStringLiteral("settled"), 1);
        // Kept only once the mark has succeeded, so a kept result goes with a row that was marked
        // settled.
        mrcFinishesOf(*state->cloud).keep(key, result);
        co_return result;
    } catch (const ArcadeCloudException &error) {
        // Copied out because C++ does not allow co_await inside a catch handler, and the steps
        // below have to await.
        refused = error;
    }
    // The account is checked before the refusal's code is trusted.
    co_await self.check(session.ownerScope(), revision);
    if (mrcGivesUp(*refused))
        co_await state->journal->mark(state->player, session, QStringLiteral("settled"), -1);
    throw *refused;
}

QCoro::Task<> MemoryRewardCoordinator::recover()
{
    // The callback holds this copy, and with it the shared state, for as long as the pass keeps
    // the callback.
    const MemoryRewardCoordinator self = *this;
    try {
        co_await issued_rounds::recover(issued_rounds::RecoveryPass{
            .kind = QStringLiteral("memory"),
            .measured = false,
            .player = m_state->player,
            .scope = m_state->scope,
            .cloud = m_state->cloud,
            .journal = m_state->journal,
            .send = [self](QVariantMap row, QVariantMap saved, QString ownerScope, int revision) {
                return sendAgain(self, std::move(row), std::move(saved), std::move(ownerScope), revision);
            },
        });
    } catch (...) {
        // A pass ends quietly; its boards stay open for the next one.
    }
}

// Takes level, card mode, versions and pair count from the saved document itself; a saved board of
// 12 cards is checked as 6 pairs. Failures before the claim leave as exceptions, while those of
// the claim become an outcome.
QCoro::Task<issued_rounds::RowOutcome> MemoryRewardCoordinator::sendAgain(MemoryRewardCoordinator self, QVariantMap row,
                                                                          QVariantMap saved, QString ownerScope,
                                                                          int revision)
{
    const std::shared_ptr<State> state = self.m_state;
    // Re-verifies the journalled board against the present account; nothing is sent.
    const MemoryRewardSession session = co_await state->cloud->rounds().startMemoryRewards(
        state->player, arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("arcadeStage"))),
        saved.value(QStringLiteral("cardMode")).toString(),
        saved.value(QStringLiteral("challengeVersion")).typeId() == QMetaType::QString
            ? std::optional<QString>(saved.value(QStringLiteral("challengeVersion")).toString())
            : std::nullopt,
        int(saved.value(QStringLiteral("level")).toLongLong()),
        arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("nativeContent"))),
        int(saved.value(QStringLiteral("board")).toList().size() / 2), ownerScope,
        row.value(QStringLiteral("session_id")).toString(), saved);
    co_await self.check(ownerScope, revision);
    const QVariant decoded = mrcDecode(row.value(QStringLiteral("moves")));
    if (decoded.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("Invalid saved move."));
    // Turns that no longer solve the board are refused here, before any claim.
    const MemoryMoveHistory history(session.board(), decoded.toList());
    if (history.matchedCards().size() < history.board().size())
        throw StateError(kUnfinishedBoard);
    try {
        // With onlyOpen set, a board that was settled or given up since the pass read its row
        // yields none, and that counts as done.
        co_await self.finishOnce(session, mrcTurnsOf(history), true);
    } catch (const ArcadeCloudException &error) {
        // A give-up refusal falls through to done, since send() has already marked the row -1;
        // other refusals leave it for a later pass.
        if (!mrcGivesUp(error))
            co_return issued_rounds::RowOutcome::pending;
    } catch (...) {
        co_return issued_rounds::RowOutcome::pending;
    }
    co_return issued_rounds::RowOutcome::done;
}
