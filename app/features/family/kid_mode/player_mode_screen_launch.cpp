/*
 * Carries out what a child can start from the home: a lesson, the arcade, a practice game, an
 * incoming intent, or leaving Kid Mode. Intents and practice games end in openLesson() or
 * openArcade(), which turn down an ended or busy state and hold the busy flag while they work. A
 * wait can outlast the screen, the session or the loaded home, so the code afterwards checks a
 * QPointer, the ended flag, the session revision or the load generation before it goes on.
 * Failures are caught here, and most become a short notice to the child.
 */
#include "features/family/kid_mode/player_mode_screen.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "features/players/revez/revez_wallet.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/family/lesson_launch/child_arcade_preparation.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/client/family_records.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/kid_mode/player_mode_page_helpers.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QPointer>

namespace {
const QString kLessonMission = QStringLiteral("your Vuvivovo Dered mission");
} // namespace

QCoro::Task<> PlayerModeScreen::openLesson(std::optional<QString> assignmentId)
{
    PlayerModeScreenState &state = *m_state;
    if (state.loading() || state.ended() || state.busy() || !state.home())
        co_return;
    const QJsonObject home = *state.home();
    if (state.offline() || !capability(home, QStringLiteral("homeLessons"))
        || home.value(QStringLiteral("sourceKind")) != QJsonValue(QStringLiteral("student"))) {
        notice(state.offline() ? text("Connect to open your lesson. Saved practice stays available.",
                                      "Koppel om jou les oop te maak. Gestoorde oefening bly beskikbaar.")
                               : text("Your current lesson is not available here yet. You can still practise in Zoralune.",
                                      "Jou huidige les is nog nie hier beskikbaar nie. Jy kan steeds in Zoralune oefen."));
        co_return;
    }
    // Both numbers are taken before the first wait. A different revision later means that the
    // session has changed, and a different generation that the home was loaded again; in either
    // case the service's answer is not opened.
    const int generation = state.loadGeneration();
    const int revision = SessionScopeChanges::revision();
    const QString child = home.value(QStringLiteral("arcadeId")).toString();
    const QPointer<PlayerModeScreen> self(this);
    // self is tested first because m_state can be reached only while the screen exists. Capturing
    // by reference works across waits, as these locals live in the coroutine frame.
    const auto current = [&] { return self && !self->m_state->ended() && SessionScopeChanges::revision() == revision; };
    state.setBusy(true);

    const QJsonObject lesson = home.value(QStringLiteral("homeLesson")).toObject();
    const QString homeLessonId = lesson.value(QStringLiteral("assignmentId")).toString();
    const QString id = assignmentId ? assignmentId->trimmed() : homeLessonId.trimmed();
    const bool handedIn = lesson.value(QStringLiteral("completed")) == QJsonValue(true)
                          || lesson.value(QStringLiteral("submissionPending")) == QJsonValue(true);
    std::shared_ptr<KidMissionLaunch> overlay;
    std::exception_ptr failure;
    // Only the home's own lesson is known to be handed in, so only that id is stopped. With home
    // lesson a1 completed, a1 gives this notice, while a2 goes on to the outbox lookup.
    if (id.isEmpty() || (id == homeLessonId && handedIn)) {
        notice(text("No new centre lesson to play. Submitted lessons stay completed.",
                    "Geen nuwe sentrumles om te speel nie. Ingediende lesse bly voltooi."));
    } else {
        try {
            const std::optional<QString> handed = co_await NodeSyncService::instance().homeLessonSubmission(id);
            if (handed) {
                // Its completion waits in the outbox: the lesson is not opened again.
                if (current())
                    co_await m_state->load(false);
            } else if (current() && !child.isEmpty()) {
                overlay = KidMissionLaunch::show(this, kLessonMission);
                const QJsonObject answer = co_await m_state->api().startLesson(id);
                // Closed before the lesson page is pushed, so it does not lie over the lesson. The
                // close after the try block serves the path where startLesson() throws.
                overlay->close();
                if (current() && m_state->loadGeneration() == generation) {
                    auto *page = new ChildLessonLaunch(revision, child, answer);
                    Navigator &navigator = Navigator::require(this);
                    co_await navigator.push(page, RouteSettings{kLessonRoute, {}});
                    if (current()) {
                        // The calendar's recent data is invalidated before the home reloads. The
                        // reload is launched, not awaited, so the busy flag does not wait for it.
                        SharedCalendarStore::invalidateRecent();
                        ErrorZone::launch(m_state->load(), this);
                    }
                }
            } else if (child.isEmpty()) {
                // Without an arcadeId the lesson cannot be tied to a child. Throwing this type
                // leads to the "no longer available" notice below.
                throw FormatException(ChildLessonLaunch::kNotForThisChild);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (overlay)
        overlay->close();
    if (failure && current()) {
        // Decides whether trying again could help. A FormatException or status 403, 404 or 409
        // sends the child to a grown-up, while anything else, such as status 500, gives the text
        // that suggests another try.
        bool gone = false;
        try {
            std::rethrow_exception(failure);
        } catch (const FormatException &) {
            gone = true;
        } catch (const FamilyRequestException &error) {
            gone = error.status() == 403 || error.status() == 404 || error.status() == 409;
        } catch (...) {
            gone = false;
        }
        notice(gone ? text("This lesson is no longer available. Ask your parent or centre to refresh it.",
                           "Hierdie les is nie meer beskikbaar nie. Vra jou ouer of sentrum om dit te verfris.")
                    : text("Could not open your lesson. Connect and try again. You are still in Kid Mode.",
                           "Kon nie jou les oopmaak nie. Koppel en probeer weer. Jy is steeds in Kindermodus."));
    }
    // Needed after success, failure and a changed session alike, because a busy flag left on would
    // make later launches return at once.
    if (self)
        m_state->setBusy(false);
}

QCoro::Task<> PlayerModeScreen::openArcade(QString initialTab, std::optional<QString> packId,
                                           std::optional<QString> checkId, std::optional<ArcadePracticeLaunch> practice)
{
    PlayerModeScreenState &state = *m_state;
    // Only a plain load keeps the tap; an ended or busy state falls through to the refusal below.
    // A second tap overwrites the first, so the last one is opened, by the changed handler set up
    // in the constructor.
    if (state.loading() && !state.ended() && !state.busy()) {
        // The home is being read afresh: the arcade opens on the fresh home once the read ends,
        // rather than the tap being lost on a control that looks ready.
        m_arcadeAfterLoad = [this, initialTab, packId, checkId, practice] {
            ErrorZone::launch(openArcade(initialTab, packId, checkId, practice), this);
        };
        co_return;
    }
    if (state.loading() || state.ended() || state.busy())
        co_return;
    state.setBusy(true);
    const int generation = state.loadGeneration();
    const int revision = SessionScopeChanges::revision();
    const QPointer<PlayerModeScreen> self(this);
    bool failed = false;
    try {
        if (!state.home())
            throw StateError(QStringLiteral("No home"));
        const QJsonObject home = *state.home();
        const QJsonValue caps = home.value(QStringLiteral("capabilities"));
        const QJsonValue arcadeId = home.value(QStringLiteral("arcadeId"));
        // A home without a capabilities object or a string arcadeId takes the failure path and
        // gives the notice at the end.
        if (!caps.isObject() || !arcadeId.isString())
            throw FormatException(QStringLiteral("The home has no arcade."));
        if (state.ended() || state.loadGeneration() != generation) {
            state.setBusy(false);
            co_return;
        }
        const std::optional<FamilyPlayer> child = pmChildOf(home);
        const bool rewards = capability(home, QStringLiteral("arcadeRewards"));
        ArcadePlatformInputs inputs;
        inputs.playerKey = arcadeId.toString();
        // A player record that cannot be parsed does not stop the launch: the arcade is keyed by
        // arcadeId, and the name and profile keep their defaults.
        if (child) {
            inputs.playerName = child->displayName();
            inputs.student = child->arcadeProfile();
        }
        inputs.initialTab = initialTab;
        inputs.childHome = true;
        inputs.initialPackId = packId;
        inputs.initialCheckId = checkId;
        inputs.initialPractice = practice;
        if (!rewards) {
            // Rewards off: the wallet is always empty and nothing is paid.
            inputs.restricted = true;
            inputs.walletLoader = []() -> QCoro::Task<RevezWallet> { co_return RevezWallet(); };
        }
        // The callback can be called after this screen is gone, so the owner is checked before the
        // request and again after it, and a missing or ended screen answers false. With
        // "activated" as ["a", "b"], the id "b" gives true and "c" false.
        const QPointer<PlayerModeScreen> owner(this);
        inputs.isLearningActive = [owner](QString id) -> QCoro::Task<std::optional<bool>> {
            if (!owner || owner->m_state->ended())
                co_return false;
            const QJsonObject learning = co_await owner->m_state->api().request(QStringLiteral("/learning"));
            if (!owner || owner->m_state->ended())
                co_return false;
            co_return learning.value(QStringLiteral("activated")).toArray().contains(QJsonValue(id));
        };
        // closeRoute is made before the page exists, so it shares a heap-held pointer that is
        // filled in once the page is created. The QPointer inside turns a close after the page's
        // deletion into a no-op.
        const auto opened = std::make_shared<QPointer<QWidget>>();
        const auto closeRoute = [opened] {
            if (*opened)
                if (Navigator *nav = Navigator::of(*opened))
                    nav->remove(*opened);
        };
        inputs.onExit = closeRoute;
        Navigator &navigator = Navigator::require(this);
        QWidget *arcadePage = nullptr;
        if (rewards) {
            // The child's reward account is made present and current before a rewarded arcade.
            arcadePage = new ChildArcadePreparation(
                arcadeId.toString(), revision, [inputs] { return new ArcadePlatformScreen(inputs); },
                [closeRoute] {
                    ZoriShell::Options waiting;
                    waiting.kidMode = true;
                    waiting.onBack = closeRoute;
                    return new ZoriShell(QStringLiteral("Play"),
                                         new KidGameLibrary(std::nullopt, QStringLiteral("en"), {}, true), waiting);
                },
                closeRoute);
        } else {
            arcadePage = new ArcadePlatformScreen(std::move(inputs));
        }
        *opened = arcadePage;
        // Launched on its own, so openArcade() clears the busy flag without waiting for the push
        // to finish. The pointers are passed as arguments to stay alive in the coroutine frame.
        // When the push ends, the home is loaded again if the screen still exists.
        ErrorZone::launch([](QPointer<PlayerModeScreen> home, Navigator *nav, QWidget *opened) -> QCoro::Task<> {
            co_await nav->push(opened, RouteSettings{PlayerModeScreen::kArcadeRoute, {}});
            if (home && !home->m_state->ended())
                ErrorZone::launch(home->m_state->load(), home);
        }(self, &navigator, arcadePage));
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && !m_state->ended())
        notice(text("Could not open Arcade. Please try again.", "Kon nie Arcade oopmaak nie. Probeer asseblief weer."));
    m_state->setBusy(false);
}

QCoro::Task<> PlayerModeScreen::playAtLevel(QJsonObject home, QString gameId, int difficulty, QString language,
                                            bool assigned)
{
    // The home comes from the caller and may be older than the state's, so the player ids must
    // match; a view built for one child then cannot start a game for another.
    if (m_state->ended() || !m_state->home() || pmPlayerIdOf(home) != pmPlayerIdOf(*m_state->home())
        || !capability(home, QStringLiteral("arcade")))
        co_return;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QString label = assigned ? QStringLiteral("Assigned by your Vuvivovo Dered")
                                   : copy.text(QStringLiteral("Your practice choice · play at your own pace"));
    co_await openArcade(QStringLiteral("games"), std::nullopt, std::nullopt,
                        ArcadePracticeLaunch(gameId, difficulty, language, label));
}

QCoro::Task<> PlayerModeScreen::openIntent(ChildLearningIntent intent)
{
    const QPointer<PlayerModeScreen> self(this);
    bool failed = false;
    try {
        switch (intent.destination) {
        case ChildLearningDestination::lesson:
            co_await openLesson(intent.assignmentId);
            break;
        case ChildLearningDestination::game: {
            bool step = false;
            const int difficulty = intent.difficulty ? intent.difficulty->toInt(&step) : 0;
            if (!intent.gameId || !intent.language || !step)
                throw ArgumentError(QStringLiteral("The game intent is incomplete."));
            co_await openArcade(QStringLiteral("games"), std::nullopt, std::nullopt,
                                ArcadePracticeLaunch(*intent.gameId, difficulty, *intent.language, QStringLiteral("Your game")));
            break;
        }
        case ChildLearningDestination::store:
            co_await openArcade(QStringLiteral("store"));
            break;
        case ChildLearningDestination::pack:
            co_await openArcade(QStringLiteral("packs"));
            break;
        case ChildLearningDestination::check:
            co_await openArcade(QStringLiteral("checks"));
            break;
        case ChildLearningDestination::arcade:
            co_await openArcade(QStringLiteral("games"));
            break;
        }
    } catch (...) {
        // openLesson() and openArcade() catch their launch errors and show their own notices, so
        // this mainly serves an incomplete game intent.
        failed = true;
    }
    if (failed && self && !m_state->ended())
        notice(text("That activity is not available. Please choose it again.",
                    "Daardie aktiwiteit is nie beskikbaar nie. Kies dit asseblief weer."));
}

QCoro::Task<> PlayerModeScreen::exitKidMode()
{
    // The exiting flag turns away a second press while the first is still waiting, and it also
    // disables the exit controls in both the fallback and the simple view.
    if (m_state->exitingKidMode() || !m_state->kidModeLocked())
        co_return;
    const QPointer<PlayerModeScreen> self(this);
    m_state->setExitingKidMode(true);
    try {
        co_await KidModeActions::exit(this);
    } catch (...) {
        // The return shows its own notices.
    }
    // Leaving may have destroyed the screen, so it is checked first. If it is still there, for
    // instance after a failed exit, clearing the flag enables the controls again.
    if (self)
        m_state->setExitingKidMode(false);
}
