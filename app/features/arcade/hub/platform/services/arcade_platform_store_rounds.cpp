/*
 * Saves rounds, reading checks and battery checks into an owner's journal. Each public save hands
 * its work to journalChains under the owner's key. That work rereads the given result through
 * JSON, checks it, takes the journal state, and then either answers a repeat or adds the result
 * and writes the state back. Digests kept by result id tell an identical repeat from a changed
 * result. Results that do not fit raise FormatException, while changed results and full journals
 * raise StateError. Rounds also move XP, streak, achievements and the daily challenge, in an order
 * that later steps depend on.
 */
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "backend/sync/keyed_serial_work.h"
#include "features/arcade/hub/platform/services/arcade_store_journal_access.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_json_digest.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"

#include <algorithm>
#include <chrono>

namespace arcade_store_detail {

namespace {

const QString kRoundChanged = QStringLiteral("This Arcade session was already saved with different results.");
const QString kPackStep = QStringLiteral("This activity does not match the next pack step.");
const QString kJournalFull = QStringLiteral("This device journal is full. Existing Arcade progress is preserved.");
const QString kReadingMismatch = QStringLiteral("This reading result does not match its Arcade player.");
const QString kReadingChanged = QStringLiteral("This reading check was saved with different answers.");
const QString kReadingFull = QStringLiteral("This device assessment journal is full. Saved results are preserved.");
const QString kBatteryMismatch = QStringLiteral("This check does not match its Arcade player.");
const QString kBatteryChanged = QStringLiteral("This check was already saved with different results.");
const QString kBatteryFull = QStringLiteral("This device check journal is full. Results are preserved.");

// Upper bounds for one round. The duration limit is four hours: 4 x 60 x 60 x 1000 ms.
constexpr qint64 kMaxAttempts = 10000;
constexpr qint64 kMaxDurationMs = 14400000;
// A completion time may lie up to five minutes ahead of this device's clock before the result is
// refused.
constexpr auto kClockSlack = std::chrono::seconds(300);

// One hook for the whole process, shared by all stores. It is returned by reference so that the
// setter at the end can replace it; while it is empty, saving skips it.
std::function<void()> &beforeSessionWrite()
{
    static std::function<void()> hook;
    return hook;
}

// ---- Saving a round ----------------------------------------------------------------------------

bool skillsAreKnown(const ArcadeGameSession &round)
{
    // A round without skill results passes, since all_of is true for an empty range.
    return std::all_of(round.skillResults().cbegin(), round.skillResults().cend(),
                       [](const std::pair<QString, double> &skill) {
                           return ArcadeSkillDefinition::byId(skill.first).has_value();
                       });
}

// The order of the conditions matters: game is tested before it is dereferenced. A round may claim
// up to one second more than its own timestamps span, so a round with times 60000 ms apart may
// report at most 61000 ms.
bool roundFitsItsGame(const ArcadeGameSession &round, const Owner &owner, ArcadeTime now)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    return round.playerId() == owner.playerKey && game && game->isLaunchable()
           && !round.extraMetricIs(QStringLiteral("assessmentModule"), 1) && round.difficulty() >= 1
           && round.difficulty() <= game->maxDifficulty && round.attempts() <= kMaxAttempts
           && round.durationMs() <= kMaxDurationMs
           && round.durationMs() <= ArcadeTimeText::wholeMilliseconds(round.startedAt(), round.completedAt()) + 1000
           && round.completedAt() <= now + kClockSlack && skillsAreKnown(round);
}

// Tells whether the round continues its pack run exactly where the saved rounds leave off. The
// caller must have checked that round.pack() is set, because it is dereferenced at once.
bool isNextPackStep(const ArcadeGameSession &round, const StoredArcadeState &state)
{
    const ArcadePackActivity &activity = *round.pack();
    const std::optional<SkillPackDefinition> pack = skillPackById(activity.packId);
    // The index is checked against both ends before games.at reads it, and the pack must name this
    // very game at that place.
    if (!pack || activity.packActivityIndex < 0 || activity.packActivityIndex >= pack->games.size()
        || pack->games.at(activity.packActivityIndex) != round.gameId())
        return false;
    qint64 runSoFar = 0;
    for (const ArcadeGameSession &saved : state.sessions) {
        // Rounds outside a pack and rounds of other runs have no say; a run is recognised by its
        // packSessionId.
        if (!saved.pack() || saved.pack()->packSessionId != activity.packSessionId)
            continue;
        ++runSoFar;
        // Each earlier round of the run must share the pack and language, have a lower index, and
        // be complete by the time this one starts. One round that breaks this refuses the step.
        if (saved.pack()->packId != activity.packId || saved.language() != round.language()
            || saved.pack()->packActivityIndex >= activity.packActivityIndex
            || saved.completedAt() > round.startedAt())
            return false;
    }
    // The count must equal the index: index 0 needs no saved round of the run and index 2 needs
    // exactly two, so a step cannot be skipped.
    return runSoFar == activity.packActivityIndex;
}

// Counts consecutive play days by the day the round was completed, not the day it is saved.
void advanceStreak(StoredArcadeState &state, const ArcadeGameSession &round)
{
    const QString day = ArcadeChallengeService::dayKey(round.completedAt());
    // Day keys are compared as text, so this relies on later days sorting higher. A second round
    // on the same day, or one from an earlier day saved late, leaves the streak alone.
    if (state.lastPlayDay && day <= *state.lastPlayDay)
        return;
    bool nextDay = false;
    if (state.lastPlayDay) {
        const auto last = ArcadeChallengeService::dayFromKey(*state.lastPlayDay);
        const auto current = ArcadeChallengeService::dayFromKey(day);
        // Only a gap of exactly one day continues the streak. After a streak of 4 ending on a
        // Monday, a Tuesday round gives 5 and a Thursday round gives 1. A key that cannot be read
        // as a day also restarts at 1.
        nextDay = last && current && (*current - *last).count() == 1;
    }
    state.currentStreak = nextDay ? state.currentStreak + 1 : 1;
    state.bestStreak = std::max(state.bestStreak, state.currentStreak);
    state.lastPlayDay = day;
}

// Oldest first, which lets trimming cut from the front. Rounds completed at the same moment keep
// the order in which they were added.
void sortByCompletion(QList<ArcadeGameSession> &rounds)
{
    std::stable_sort(rounds.begin(), rounds.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });
}

// The parameters are taken by value so that the coroutine keeps its own copies across the
// co_await.
QCoro::Task<ArcadePlatformSnapshot> saveSessionIn(OwnerPtr owner, ArcadeGameSession given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    // From here on only the reread copy is used, so the checks, the digest and the stored round
    // all see the values that survive JSON.
    const ArcadeGameSession round = ArcadeGameSession::fromJson(throughText(given.toJson()));
    const ArcadeTime now = arcadeNow();
    if (!roundFitsItsGame(round, *owner, now))
        throw FormatException(kRoundMismatch);
    const OrderedJsonObject observation = ArcadePlatformStore::learningObservation(round);
    // The lookup holds a value because roundFitsItsGame has already refused unknown game ids.
    const ArcadeGameDefinition game = *ArcadeGameRepository::byId(round.gameId());

    // There is no co_await from here to writeState, so the state is taken, changed and written
    // without suspending. The refusals below come before the first change to the state.
    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    // Practice XP is set to 0 before hashing because the award depends on the day's caps.
    // Otherwise the same round could give a different digest when sent again.
    const QString digest = arcade_digest::canonical(round.withPracticeXp(0).toJson());
    if (const auto known = state.sessionDigests.constFind(round.sessionId()); known != state.sessionDigests.cend()) {
        if (*known == digest) {
            // The snapshot must be built before the move, since state is a reference into journal.
            // A repeat earns no XP and writes nothing here.
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kRoundChanged);
    }
    if (round.pack() && !isNextPackStep(round, state))
        throw FormatException(kPackStep);
    // This comes after the repeat check, so a full journal still answers rounds it already knows.
    if (state.sessionDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kJournalFull);

    const QString today = ArcadeChallengeService::dayKey(now);
    // The daily counters restart only when the day moves forward. If the clock is set back, the
    // old counters stay and the caps are not opened again.
    if (!state.practiceDay || today > *state.practiceDay) {
        state.practiceDay = today;
        state.practiceDayXp = 0;
        state.practiceGameDayXp.clear();
    }
    // Checks and games with their own rewards earn no practice XP, but the round is still
    // recorded.
    const qint64 base = game.ownRewards || game.isCheck ? 0 : ArcadeProgressionService::practiceXpFor(round);
    const qint64 gameToday = state.practiceGameDayXp.value(round.gameId(), 0);
    // The smallest of three limits wins: with a base of 20, 12 XP left for the day and 5 left for
    // this game, the award is 5. The inner max keeps a total already over its cap from giving a
    // negative award.
    const qint64 award = std::min({base, std::max<qint64>(0, ArcadePlatformStore::dailyXpCap - state.practiceDayXp),
                                   std::max<qint64>(0, ArcadePlatformStore::gameDailyXpCap - gameToday)});
    const ArcadeGameSession awarded = round.withPracticeXp(award);

    queueObservation(state, observation);
    state.sessions.append(awarded);
    if (awarded.pack()) {
        // Progress is worked out after the append so that this round can complete the run.
        const SkillPackProgress progress =
            SkillPackProgressService::progress(*skillPackById(awarded.pack()->packId), state.sessions);
        if (!progress.completed().isEmpty())
            state.achievements.insert(arcade_achievement::firstBoosterSession);
    }
    sortByCompletion(state.sessions);
    // The digest is stored under the session id and was made without XP, so a repeat matches
    // whatever was awarded.
    state.sessionDigests.insert(round.sessionId(), digest);
    state.practiceXp += award;
    state.practiceDayXp += award;
    state.practiceGameDayXp.insert(round.gameId(), gameToday + award);
    // This must come before the achievements, which read the best streak.
    if (ArcadeChallengeService::isQualifyingMission(awarded))
        advanceStreak(state, awarded);
    for (const QString &achievement : ArcadeChallengeService::achievements(state.sessions, state.bestStreak))
        state.achievements.insert(achievement);
    // The challenge is judged on a list that already holds this round, so the round that reaches
    // the target also claims it.
    const ArcadeDailyChallengeState challenge =
        ArcadeChallengeService::daily(state.sessions, now, state.claimedChallenges);
    if (!challenge.claimed && challenge.progress >= challenge.target) {
        state.claimedChallenges.insert(challenge.id);
        // The bonus shares the daily cap with the award added above: with 10 XP left before an
        // award of 8, at most 2 remain for the bonus. The challenge stays claimed even if the cap
        // cuts its bonus to 0. The bonus does not count towards the game's own cap.
        const qint64 bonus = std::min<qint64>(
            challenge.reward, std::max<qint64>(0, ArcadePlatformStore::dailyXpCap - state.practiceDayXp));
        state.practiceXp += bonus;
        state.practiceDayXp += bonus;
    }
    // Trimming waits until achievements and the challenge have seen the full list. The oldest
    // rounds go first, but their digests stay, so a dropped round is still recognised as a repeat.
    if (state.sessions.size() > StoredArcadeState::maxSessions)
        state.sessions.remove(0, state.sessions.size() - StoredArcadeState::maxSessions);

    // Runs when all changes are made but nothing is written; if the hook throws, writeState is not
    // reached.
    if (beforeSessionWrite())
        beforeSessionWrite()();
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

// ---- Saving checks -----------------------------------------------------------------------------

QCoro::Task<ArcadePlatformSnapshot> saveAssessmentIn(OwnerPtr owner, QuickReadingCheckResult given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const QuickReadingCheckResult check = QuickReadingCheckResult::fromJson(throughText(given.toJson()));
    const ArcadeGameSession &round = check.session();
    const ArcadeTime now = arcadeNow();
    const qint64 readingMs = std::chrono::duration_cast<std::chrono::milliseconds>(check.readingDuration()).count();
    // The reading time is part of the round, so the round may not be shorter than it.
    if (round.playerId() != owner->playerKey || round.gameId() != QLatin1String("quick_reading_check")
        || round.durationMs() < readingMs || round.completedAt() > now + kClockSlack)
        throw FormatException(kReadingMismatch);

    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    const QString digest = arcade_digest::canonical(check.toJson());
    if (const auto known = state.assessmentDigests.constFind(round.sessionId());
        known != state.assessmentDigests.cend()) {
        // An identical check returns the current state; the same session id with other content is
        // refused below.
        if (*known == digest) {
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kReadingChanged);
    }
    if (state.assessmentDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kReadingFull);
    queueObservation(state, ArcadePlatformStore::learningObservation(round));
    state.assessmentDigests.insert(round.sessionId(), digest);
    state.assessmentResults.append(check);
    // Sorting by completion puts a check that was saved late in its place, so the trim below drops
    // the oldest and not the first saved.
    std::stable_sort(state.assessmentResults.begin(), state.assessmentResults.end(),
                     [](const QuickReadingCheckResult &a, const QuickReadingCheckResult &b) {
                         return a.session().completedAt() < b.session().completedAt();
                     });
    if (state.assessmentResults.size() > StoredArcadeState::maxChecks)
        state.assessmentResults.remove(0, state.assessmentResults.size() - StoredArcadeState::maxChecks);
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

// The battery counterpart, keyed by the check's resultId instead of a session id. The player and
// the completion time are tested here; there is no duration test.
QCoro::Task<ArcadePlatformSnapshot> saveBatteryIn(OwnerPtr owner, ArcadeAssessmentResult given)
{
    const std::optional<QString> scope = co_await readScope(owner);
    requireScope(*owner, scope);
    const ArcadeAssessmentResult check = ArcadeAssessmentResult::fromJson(throughText(given.toJson()));
    const ArcadeTime now = arcadeNow();
    if (check.playerId() != owner->playerKey || check.completedAt() > now + kClockSlack)
        throw FormatException(kBatteryMismatch);

    TakenJournal journal = takeState(*owner);
    StoredArcadeState &state = journal.state;
    const QString digest = arcade_digest::canonical(check.toJson());
    if (const auto known = state.batteryDigests.constFind(check.resultId()); known != state.batteryDigests.cend()) {
        if (*known == digest) {
            ArcadePlatformSnapshot unchanged(state, now);
            keepUnchanged(*owner, std::move(journal));
            co_return unchanged;
        }
        throw StateError(kBatteryChanged);
    }
    if (state.batteryDigests.size() >= StoredArcadeState::maxDigests)
        throw StateError(kBatteryFull);
    // The observation is queued in the same state as the result, so one writeState carries both.
    queueObservation(state, ArcadePlatformStore::batteryObservation(check));
    state.batteryDigests.insert(check.resultId(), digest);
    state.batteryResults.append(check);
    std::stable_sort(state.batteryResults.begin(), state.batteryResults.end(),
                     [](const ArcadeAssessmentResult &a, const ArcadeAssessmentResult &b) {
                         return a.completedAt() < b.completedAt();
                     });
    // Only the list of results is trimmed. The digests remain and count towards maxDigests.
    if (state.batteryResults.size() > StoredArcadeState::maxChecks)
        state.batteryResults.remove(0, state.batteryResults.size() - StoredArcadeState::maxChecks);
    writeState(*owner, scope, state);
    co_return ArcadePlatformSnapshot(state, now);
}

} // namespace

} // namespace arcade_store_detail

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveSession(ArcadeGameSession round) const
{
    // The lambda holds its own copies of the owner pointer and the round, so the work refers
    // neither to this store object nor to the caller's argument when it runs.
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, round] {
        return arcade_store_detail::saveSessionIn(owner, round);
    });
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveAssessment(QuickReadingCheckResult check) const
{
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, check] {
        return arcade_store_detail::saveAssessmentIn(owner, check);
    });
}

QCoro::Task<ArcadePlatformSnapshot> ArcadePlatformStore::saveBatteryAssessment(ArcadeAssessmentResult check) const
{
    return arcade_store_detail::journalChains().run(m_owner->key, [owner = m_owner, check] {
        return arcade_store_detail::saveBatteryIn(owner, check);
    });
}

// Replaces the hook for all stores; an empty function switches it off.
void ArcadePlatformStore::setBeforeSessionWriteForTesting(std::function<void()> hook)
{
    arcade_store_detail::beforeSessionWrite() = std::move(hook);
}
