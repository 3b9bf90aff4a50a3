// The family hub's mission launches: starting a mission with the family service, opening the
// activity it answers with, tying the game's reward rounds to the mission, and what happens when the
// activity closes. Every step after a wait keeps to the identity read before it.
#include "features/family/zori_hub/zori_hub_state.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/lesson_launch/child_arcade_preparation.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_award_burst.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_mission_completion.h"
#include "features/family/zori_hub/zori_practice_launch.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/reduced_motion.h"

#include <QJsonObject>

// Shown by the catch in _openAcceptedMission while acceptedAnswer is still set. The accepted start
// is then still held, so resumeAccepted can open it without sending a second mission_start.
const QString ZoriHubState::kStartSaved = QStringLiteral("Your mission start is saved. Tap Open mission to continue.");
// The other notice of the same catch, used once acceptedAnswer has been reset. For a lesson or
// game that happens after its page has closed, so what failed is the refresh or the check of the
// result, not the opening.
const QString ZoriHubState::kLearningSaved = QStringLiteral("Your learning stays saved. Connect to check the mission result.");

namespace {

const QString kParentMission = QStringLiteral("your parent mission");

qint64 zhlOccurrence(const QVariantMap &map)
{
    return ZoriAttemptRecords::occurrence(map);
}

// Closes the kid's launch overlay when the start ends, whichever way it ends.
struct ZhlOverlay
{
    // Null outside Kid Mode or without a host widget; the destructor then has nothing to close.
    std::shared_ptr<KidMissionLaunch> launch;
    // Runs when the inner scope in _start is left, also when the awaited send throws, because
    // unwinding destroys the coroutine's locals.
    ~ZhlOverlay()
    {
        if (launch)
            launch->close();
    }
};

// Ends a launch while the identity that began it holds; a failure is then passed on.
void zhlEndLaunch(const QPointer<ZoriHubState> &self, const QString &player, int revision, std::exception_ptr failure)
{
    // With the hub gone or the identity changed, both the cleanup and the failure are dropped. A
    // launch begun for one child must not reset the launching state, or report an error, under the
    // next one.
    if (!self || !self->_sameIdentity(player, revision))
        return;
    // Has to come before the rethrow, which does not return; in the other order a failed start
    // would skip the cleanup.
    self->_finishLaunch();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

// Sends mission_start and opens the activity in the answer. The mission is taken by value because
// the coroutine runs on past its caller, and its frame needs a map of its own across the waits.
QCoro::Task<> ZoriHubState::_start(QVariantMap mission)
{
    // 1.
    if (m_closed || !c->canAct() || launching)
        co_return;
    // 2.
    const QPointer<ZoriHubState> self(this);
    // Player and revision are read together before the first wait: the player id shows a change of
    // child, the revision a change of session. Either one differing later ends the work for this
    // launch.
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    // Set before the wait, so a second tap during the send finds it true and returns at the guard
    // above.
    launching = true;
    // Kept as the whole row so that retryPending can reuse it if the send is left pending, without
    // looking the mission up again.
    launchingMission = mission;
    Q_EMIT rebuild();
    std::exception_ptr failure;
    try {
        // Declared outside the overlay's scope: the answer must outlive the overlay, which closes
        // at the inner brace before an activity page is pushed.
        std::optional<QVariantMap> answer;
        {
            // 3. and 5.
            ZhlOverlay overlay;
            if (m_inputs.kidMode && m_host)
                overlay.launch = KidMissionLaunch::show(m_host, kParentMission);
            // 4.
            answer = co_await c->send(_missionCommand(QStringLiteral("mission_start"), mission));
        }
        // 6.
        if (answer && self && self->_sameIdentity(player, revision)) {
            // Reached with an answer in hand. An empty answer opens nothing and falls through to
            // zhlEndLaunch.
            self->launchingMission.reset();
            co_await self->_openAcceptedMission(mission, *answer, player, revision);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // 7.
    zhlEndLaunch(self, player, revision, failure);
}

// Common end of _start, retryPending and resumeAccepted. It returns after the pushed page has
// closed and the hub has been refreshed, so its callers reach zhlEndLaunch only then. Failures
// inside the try end as a notice and are not passed to the callers.
QCoro::Task<> ZoriHubState::_openAcceptedMission(QVariantMap mission, QVariantMap answer, QString playerId, int revision)
{
    // 1.
    const QVariant activityValue = answer.value(QStringLiteral("activity"));
    // An answer whose activity is missing or not a map is dropped without a notice, before
    // anything is stored for resuming.
    if (!_sameIdentity(playerId, revision) || activityValue.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap activity = activityValue.toMap();
    const QPointer<ZoriHubState> self(this);
    // The tab at launch. The scrolls to the top further down are skipped if the user has since
    // moved to another tab.
    const QString tab = _tab;
    try {
        // 2.
        acceptedAnswer = answer;
        // Stored next to the answer before the steps that can throw, since resumeAccepted refuses
        // to run unless both are present.
        acceptedMission = mission;
        const QString kind = ZoriAttemptRecords::text(activity, "kind");
        // 3.
        if (kind == QLatin1String("home")) {
            // A home task has no page to open, so nothing is left to resume and the pair is
            // cleared at once.
            acceptedAnswer.reset();
            acceptedMission.reset();
            // With a sheet already open no detail is requested, which avoids putting a second
            // sheet over it.
            if (!_openSheet)
                Q_EMIT flowRequested(QStringLiteral("mission-detail"), mission);
            Q_EMIT rebuild();
            co_return;
        }
        // 4.
        closeHandle(_openSheet);
        // 5.
        if (!_sameIdentity(playerId, revision))
            co_return;
        watchedLearnerId = ZoriAttemptRecords::text(activity, "studentId");
        Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
        // Throwing leads to the catch below with acceptedAnswer still set, so the user reads
        // kStartSaved and can open the mission later.
        if (!navigator)
            throw StateError(QStringLiteral("The family hub is not on screen."));
        // Stays invalid for games. Only the lesson branch fills it, so only a lesson can report
        // completed through its page result.
        QVariant result;
        const QString missionId = ZoriAttemptRecords::text(mission, "id");
        const qint64 occurrence = zhlOccurrence(mission);
        if (kind == QLatin1String("lesson")) {
            // 6.
            const QString learner = m_inputs.arcadeId.value_or(ZoriAttemptRecords::text(activity, "studentId"));
            // The learner is the hub's arcadeId when it has one, otherwise the activity's
            // studentId.
            auto *page = new ChildLessonLaunch(
                revision, learner, QJsonObject{{QStringLiteral("activity"), QJsonObject::fromVariantMap(activity)}});
            m_lastPage = page;
            // Suspends until the lesson page leaves the navigator. Its result may be a map with
            // completed set to true, which is read after the refresh.
            result = co_await navigator->push(page, RouteSettings{QStringLiteral("/family/mission-lesson"), {}});
        } else {
            // 7.
            const QString learner = ZoriAttemptRecords::text(activity, "studentId");
            // A blank id would leave the play and its reward rounds without a learner, so the
            // launch fails before a page is built.
            if (learner.trimmed().isEmpty())
                throw FormatException(QStringLiteral("This Family learning activity is unavailable."));
            // A missing flag does not equal true, so such an activity opens as practice without
            // rewards.
            const bool rewards = activity.value(QStringLiteral("arcadeRewards")) == QVariant(true);
            if (!self || m_closed || !m_host || !_sameIdentity(playerId, revision))
                co_return;
            // The close callback is made before the page it has to close, so both share this slot,
            // which is filled once the page exists. The QPointer inside turns null when the page
            // is deleted, and close then does nothing.
            auto outer = std::make_shared<QPointer<QWidget>>();
            // Removes the page that was pushed, even when the call comes from a game nested inside
            // ChildArcadePreparation.
            const auto close = [outer] {
                if (QWidget *page = outer->data())
                    if (Navigator *held = Navigator::of(page))
                        held->remove(page);
            };
            // Called with an issued reward round. It carries the player and revision read at
            // launch, so a round issued after a change of child fails the check in _bindAttempt
            // instead of being tied to the new child. The bind is launched, not awaited, and its
            // errors go to ErrorZone.
            const auto binder = [self, activity, learner, missionId, occurrence, playerId,
                                 revision](const IssuedRewardSession &round) {
                if (self)
                    ErrorZone::launch(self->_bindAttempt(activity, learner, missionId, occurrence, playerId, revision,
                                                         ZoriBoundSession::of(round)),
                                      self);
            };
            // 8. and 9.
            const QString childName = _childName();
            const bool kid = m_inputs.kidMode;
            // Builds the game page, at once without rewards or through ChildArcadePreparation with
            // them. Everything is captured by value, with the hub behind a QPointer, because the
            // build may run after these locals or the hub are gone.
            const auto gamePage = [self, activity, mission, learner, missionId, occurrence, childName, kid, rewards, close,
                                   binder, kind]() -> QWidget * {
                if (kind == QLatin1String("arcade_practice")) {
                    // A count that cannot be read as a whole number becomes 0. With 3 stars a
                    // completion builder is passed on; with 0 it stays empty.
                    const int stars = int(ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("stars"))).value_or(0));
                    ZoriPracticeLaunch::CompletionBuilder completion;
                    if (stars >= 1 && self)
                        completion = [self, mission, learner, activity](QWidget *parent) -> QWidget * {
                            // The hub may be gone by the time the game ends, so the builder can
                            // answer null.
                            return self ? self->completionPage(mission, learner, activity, parent) : nullptr;
                        };
                    return new ZoriPracticeLaunch(activity, missionId, occurrence, childName, stars, kid, close, binder,
                                                  completion);
                }
                ArcadePlatformInputs inputs;
                inputs.playerKey = learner;
                inputs.playerName = childName;
                const QString language = ZoriAttemptRecords::text(activity, "language");
                inputs.student = QVariantMap{{QStringLiteral("name"), childName},
                                             {QStringLiteral("language"),
                                              language.isEmpty() ? QStringLiteral("English") : language}};
                inputs.restricted = kid;
                inputs.initialTab = QStringLiteral("games");
                inputs.missionChoice = true;
                inputs.onExit = close;
                if (rewards) {
                    inputs.onIssuedRewardSession = binder;
                } else {
                    // Without rewards no binder is set, so no round is tied to the mission, and
                    // the wallet loader answers an empty wallet that cannot purchase.
                    inputs.localPractice = true;
                    inputs.walletLoader = []() -> QCoro::Task<RevezWallet> {
                        RevezWallet empty;
                        empty.canPurchase = false;
                        co_return empty;
                    };
                }
                return new ArcadePlatformScreen(std::move(inputs));
            };
            QWidget *page = nullptr;
            if (rewards) {
                // Left empty outside Kid Mode, where no rocket page is supplied for the wait.
                ChildArcadePreparation::Build waiting;
                if (kid)
                    waiting = [] {
                        return new KidRocketLaunch(QString(), kParentMission, nullptr, ReducedMotion::enabled());
                    };
                page = new ChildArcadePreparation(learner, revision, gamePage, waiting, close);
            } else {
                page = gamePage();
            }
            *outer = page;
            m_lastPage = page;
            // The slot in outer is filled before this push, so close can find the page as soon as
            // it is up. The page's result is not read.
            co_await navigator->push(page, RouteSettings{QStringLiteral("/family/mission-game"), {}});
        }
        // 11.
        if (!self || !self->_sameIdentity(playerId, revision))
            co_return;
        // The activity has run and closed, so there is nothing left to resume. A failure from here
        // on shows kLearningSaved.
        acceptedMission.reset();
        acceptedAnswer.reset();
        outcomeItem = mission;
        // Put off past the next frame, so the scroll follows the rebuild emitted below instead of
        // preceding it.
        afterNextFrame([this, tab] {
            if (_tab == tab)
                Q_EMIT scrollToTop();
        });
        Q_EMIT rebuild();
        // The hub can close during this wait, which is why self and m_closed are tested again
        // before the saved attempts are reloaded.
        co_await c->refresh(true, false);
        if (!self || self->m_closed)
            co_return;
        co_await _reloadSavedAttempts();
        // 12.
        if (!self || !self->_sameIdentity(playerId, revision) || !c->canAct())
            co_return;
        // The outcome is checked in two cases. With server_completion it is checked whatever the
        // page reported; with another verification only after completed came back true, and not
        // for parent_review, where a parent decides. A game gives no result, so it is checked here
        // only with server_completion.
        const QString verification = ZoriAttemptRecords::text(mission, "verification");
        const bool completed = result.typeId() == QMetaType::QVariantMap
            && result.toMap().value(QStringLiteral("completed")) == QVariant(true);
        if (verification == QLatin1String("server_completion")
            || (completed && verification != QLatin1String("parent_review")))
            co_await _verifyOutcome(mission);
    } catch (...) {
        // 13.
        if (self && self->_sameIdentity(playerId, revision)) {
            // The exception ends here: the user gets a notice, and the caller goes on as after a
            // launch that worked.
            c->notice = acceptedAnswer ? kStartSaved : kLearningSaved;
            Q_EMIT rebuild();
            afterNextFrame([this, tab] {
                if (_tab == tab)
                    Q_EMIT scrollToTop();
            });
        }
    }
}

// Makes the page shown after practice. Player and revision are read when the page is built, so its
// acknowledgement counts only if the identity has held since then.
QWidget *ZoriHubState::completionPage(const QVariantMap &mission, const QString &learner, const QVariantMap &activity,
                                      QWidget *parent)
{
    const QString language = ZoriAttemptRecords::text(activity, "language");
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const QString missionId = ZoriAttemptRecords::text(mission, "id");
    return new ZoriMissionCompletion(
        c, mission, learner, language.isEmpty() ? QStringLiteral("en") : language,
        [learner]() -> QCoro::Task<> { co_await ArcadeCloudService::instance().players().syncPlayer(learner); },
        [self, player, revision, missionId] {
            if (!self || !self->_sameIdentity(player, revision) || !self->c->lastCommand)
                return;
            const QVariantMap command = *self->c->lastCommand;
            // Both the kind and the mission id must match, because the last command may be a
            // different one or belong to another mission. Only then is its requestId recorded as
            // the celebration already acknowledged.
            if (ZoriAttemptRecords::text(command, "kind") == QLatin1String("mission_verify") && ZoriAttemptRecords::text(command, "missionId") == missionId)
                self->acknowledgedCelebration = ZoriAttemptRecords::text(command, "requestId");
        },
        parent, m_timers);
}

// Ties one issued round to one occurrence of a mission. A changed identity throws instead of
// returning quietly, before and after the wait, so the launcher learns that the round was not
// bound for the current child.
QCoro::Task<> ZoriHubState::_bindAttempt(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                                         QString playerId, int revision, ZoriBoundSession session)
{
    if (!_sameIdentity(playerId, revision) || !c->attempts)
        throw SessionChangedError();
    const QPointer<ZoriHubState> self(this);
    // The playerId is passed without a move, unlike its neighbours, because it is compared again
    // after the wait.
    co_await c->attempts->bind(std::move(activity), std::move(learnerId), std::move(missionId), occurrence, playerId,
                               std::move(session));
    if (!self || !self->_sameIdentity(playerId, revision))
        throw SessionChangedError();
    // Launched on its own, so the bind is finished without waiting for the reload.
    ErrorZone::launch(self->_reloadSavedAttempts(), self);
}

// Form for callers that cannot await; a failure goes to ErrorZone.
void ZoriHubState::_retryPending()
{
    ErrorZone::launch(retryPending(), this);
}

// Sends the pending command again, whatever its kind; only a mission_start goes on to open an
// activity. The command is copied first, so the retry does not depend on pendingCommand staying
// unchanged during the wait.
QCoro::Task<> ZoriHubState::retryPending()
{
    // 1.
    if (m_closed || c->sending || c->locked || launching || !c->pendingCommand)
        co_return;
    // 2.
    const QVariantMap command = *c->pendingCommand;
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    // The row of the interrupted launch comes first. Without it the row is looked up by id and
    // occurrence together. If none is found the command is still sent, but no activity is opened.
    std::optional<QVariantMap> mission = launchingMission;
    if (!mission) {
        const QVariantMap wanted{{QStringLiteral("id"), command.value(QStringLiteral("missionId"))},
                                 {QStringLiteral("occurrence"), command.value(QStringLiteral("occurrence"))}};
        mission = missionRow(wanted);
    }
    // 3.
    const bool start = ZoriAttemptRecords::text(command, "kind") == QLatin1String("mission_start");
    // Only a start blocks other launches; retrying, say, a review does not set launching.
    if (start) {
        launching = true;
        Q_EMIT rebuild();
    }
    std::exception_ptr failure;
    try {
        // 4.
        const std::optional<QVariantMap> answer = co_await c->send(command, true);
        // 5.
        if (self && self->_sameIdentity(player, revision) && answer && start && mission) {
            self->launchingMission.reset();
            co_await self->_openAcceptedMission(*mission, *answer, player, revision);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // 6.
    zhlEndLaunch(self, player, revision, failure);
}

void ZoriHubState::_resumeAccepted()
{
    ErrorZone::launch(resumeAccepted(), this);
}

// Opens an answer that was accepted earlier but whose activity did not open. No command is sent,
// so the mission is not started twice.
QCoro::Task<> ZoriHubState::resumeAccepted()
{
    if (m_closed || launching || c->locked || !acceptedMission || !acceptedAnswer)
        co_return;
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    launching = true;
    Q_EMIT rebuild();
    std::exception_ptr failure;
    try {
        // Both are copied into the call's parameters, so resetting the two members inside it does
        // not disturb the values it works with.
        co_await _openAcceptedMission(*acceptedMission, *acceptedAnswer, player, revision);
    } catch (...) {
        failure = std::current_exception();
    }
    zhlEndLaunch(self, player, revision, failure);
}
