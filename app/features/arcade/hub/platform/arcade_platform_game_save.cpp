// The hub's save of a finished game: pack run, adventure trail, ladder stage, journal, evidence,
// grade tracks and the stage completion, in this order.

#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"
#include "features/arcade/hub/factory/factory_catalogue_api.h"
#include "features/arcade/hub/platform/launch/arcade_game_save_keys.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "platform/package_info.h"

#include <algorithm>

namespace {

// One hook serves the whole process. It stays empty until a test sets it, and saveProgress() skips
// an empty one.
std::function<void()> &beforeDevelopmentalImport()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void ArcadePlatformScreenState::setBeforeDevelopmentalImportForTesting(std::function<void()> hook)
{
    beforeDevelopmentalImport() = std::move(hook);
}

// The journal entry of a finished game and its stage completion both go through here, so they
// carry the same app version and platform name.
ArcadeGameSession ArcadePlatformScreenState::stampSession(const ArcadeGameSession &game) const
{
    return arcade_game_save::stamped(game, m_appVersion, PackageInfo::fromBuild().platformName);
}

// Puts the launch's keys on the game first, lets saveProgress() write it, then records the stage.
// The player or the screen can change during a wait, which ends the save with SessionChangedError.
QCoro::Task<qint64> ArcadePlatformScreenState::save(std::shared_ptr<ArcadePlatformLaunch> launch, ArcadeGameSession game)
{
    QPointer<ArcadePlatformScreenState> self(this);
    const int generation = launch->generation;
    const auto inScope = [&self, generation] { return self && self->current(generation) && self->m_snapshot; };
    if (!inScope() || !launch->journal)
        throw SessionChangedError();
    const ArcadePlatformStore journal = *launch->journal;
    co_await journal.checkOwner()();
    if (!inScope())
        throw SessionChangedError();

    // The first game saved from a pack launch takes the pack's place. If session "a" was saved,
    // saving "a" again still gets the pack keys, while a later session "b" from the same launch is
    // saved as an ordinary game.
    const bool packGame = launch->pack && (!launch->packGameId || *launch->packGameId == game.sessionId());
    if (packGame)
        game = arcade_game_save::withPack(game, *launch->pack);
    // Needs the sessions known before this game, so it comes before saveProgress() replaces the
    // snapshot.
    if (launch->fromAdventures)
        game = arcade_game_save::withAdventureTrail(game, self->m_snapshot->sessions());

    std::optional<ArcadeLaunchProgress> before;
    if (launch->stage) {
        arcade_game_save::checkStageSelection(game, launch->gameId, launch->language, *launch->stage);
        game = arcade_game_save::withStageKeys(game, *launch->stage);
        // Read before the game is recorded, because the completion below takes the progress from
        // both sides of this game.
        if (launch->progress)
            before = co_await launch->progress->load(game.gameId());
    }

    const qint64 gained = co_await self->saveProgress(game, journal, generation);

    if (launch->stage && launch->progress) {
        const ArcadeLaunchProgress after = co_await launch->progress->record(launch->stage->stage, game);
        if (launch->grades)
            co_await launch->grades->record(game);
        if (game.extraMetricIs(QStringLiteral("rewardConfirmed"), 1) && !launch->practiceOnly && launch->grades) {
            try {
                co_await launch->grades->syncConfirmed(game.gameId(), launch->language,
                                                       FactoryCatalogueApi(std::make_shared<NodeApiClient>()));
            } catch (...) {
                // The confirmed progression is refreshed again on the next load of the levels.
            }
        }
        // The game is already in the journal by now; a changed scope only withholds the completion
        // and the pack mark below.
        if (!self || !self->current(generation))
            throw SessionChangedError();
        if (launch->active && launch->completion) {
            launch->completion->setValue(
                arcade_game_save::completion(journal.scope(), self->stampSession(game), launch->stage->stage,
                                             *before, after));
        }
    }

    // Set only after the save went through, so a failed attempt leaves the pack's place open for
    // the next one.
    if (packGame)
        launch->packGameId = game.sessionId();
    co_return gained;
}

QCoro::Task<qint64> ArcadePlatformScreenState::saveProgress(ArcadeGameSession game, ArcadePlatformStore journal,
                                                            int generation)
{
    QPointer<ArcadePlatformScreenState> self(this);
    const auto inScope = [&self, generation] { return self && self->current(generation); };
    if (!inScope())
        throw SessionChangedError();
    // With no snapshot yet, the whole saved total counts as gained, up to the limit at the end.
    const qint64 before = m_snapshot ? m_snapshot->practiceXp() : 0;
    const ArcadePlatformSnapshot saved = co_await journal.saveSession(stampSession(game));
    if (!inScope())
        throw SessionChangedError();

    // Runs between the journal write and the import, so a test can change the session here and
    // have the check after the import notice it.
    if (beforeDevelopmentalImport())
        beforeDevelopmentalImport()();
    QList<DevelopmentalProgress> rows = self->m_progress;
    if (const std::shared_ptr<DevelopmentalProgressStore> developmental = self->m_developmentalStore) {
        QList<ArcadeGameSession> rounds;
        // The rounds come from the saved journal, not from the game passed in, and only those with
        // this session's id are imported.
        for (const ArcadeGameSession &round : saved.sessions()) {
            if (round.sessionId() == game.sessionId())
                rounds.append(round);
        }
        co_await developmental->importSessions(rounds);
        rows = co_await developmental->load();
    }
    if (!inScope())
        throw SessionChangedError();

    // Nothing waits between these two assignments, so listeners of changed() see the snapshot and
    // the progress rows of the same save.
    self->m_snapshot = saved;
    self->m_progress = rows;
    emit self->changed();
    // The gain stays between 0 and 1000: from 120 to 150 gives 30, a lower new total gives 0, and
    // a rise of 2500 gives 1000.
    co_return std::clamp<qint64>(saved.practiceXp() - before, 0, 1000);
}

QCoro::Task<> ArcadePlatformScreenState::saveReadingCheck(QuickReadingCheckResult check, int generation)
{
    QPointer<ArcadePlatformScreenState> self(this);
    if (!current(generation) || !m_store)
        throw SessionChangedError();
    const std::shared_ptr<ArcadePlatformStore> store = m_store;
    const QuickReadingCheckResult stamped(stampSession(check.session()), check.passage(), check.readingDuration(),
                                          check.answers());
    const ArcadePlatformSnapshot saved = co_await store->saveAssessment(stamped);
    // A replaced store also counts as a changed session: a result from the old journal must not
    // become the snapshot of the new one.
    if (!self || !self->current(generation) || self->m_store != store)
        throw SessionChangedError();
    self->m_snapshot = saved;
    emit self->changed();
}

// Keeps the same guards as saveReadingCheck(), but hands the result to the store as it came.
QCoro::Task<> ArcadePlatformScreenState::saveBattery(ArcadeAssessmentResult check, int generation)
{
    QPointer<ArcadePlatformScreenState> self(this);
    if (!current(generation) || !m_store)
        throw SessionChangedError();
    const std::shared_ptr<ArcadePlatformStore> store = m_store;
    const ArcadePlatformSnapshot saved = co_await store->saveBatteryAssessment(check);
    if (!self || !self->current(generation) || self->m_store != store)
        throw SessionChangedError();
    self->m_snapshot = saved;
    emit self->changed();
}
