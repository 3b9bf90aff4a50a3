/*
 * Decides when a mission's award counts as confirmed. Checks start by themselves after start(), a
 * controller change or settled learner progress, or by hand through _check(true); what they find,
 * and answers seen on the controller, all go through _accept(), the one place that sets the award.
 * m_attempted allows one automatic check until progress settles again, while m_queued and
 * m_checking prevent overlap. Work after a wait tests _current() again, because the player, the
 * session or the panel may have changed meanwhile.
 */
#include "features/family/zori_hub/zori_mission_completion_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/performance/app_performance.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/rewards/ledger/progress_changes.h"
#include "backend/session/session_scope_changes.h"

namespace {

// Awaits `task` for at most `limit` on `timers`; past it fails with TimeoutException.
QCoro::Task<> zmcsWithin(QCoro::Task<> task, TimerFactory &timers, std::chrono::milliseconds limit)
{
    // The timer and the task report to the same result, and the await ends on it. Nothing here
    // cancels the task once the limit has passed.
    SharedResult<> result;
    const TimerHandle timer = timers.singleShot(limit, [result]() mutable {
        result.fail(std::make_exception_ptr(TimeoutException(QStringLiteral("zori.completionRetry"))));
    });
    feedSharedResult<>(std::move(task), result);
    co_await result;
}

} // namespace

// The player and session revision are captured here and never updated; _current() compares against
// them for the panel's whole life.
ZoriMissionCompletionState::ZoriMissionCompletionState(ZoriController *controller, QVariantMap mission, QString learnerId,
                                                       QString language, Retry retry, std::function<void()> onAward,
                                                       TimerFactory &timers, QObject *parent)
    : QObject(parent), m_controller(controller), m_mission(std::move(mission)), m_learnerId(std::move(learnerId)),
      m_language(std::move(language)), m_retry(std::move(retry)), m_onAward(std::move(onAward)), m_timers(timers),
      m_player(controller ? controller->playerId : QString()), m_sessionRevision(SessionScopeChanges::revision())
{
}

ZoriMissionCompletionState::~ZoriMissionCompletionState()
{
    dispose();
}

// Call it once: a second call would connect both signals again and handle each change twice.
void ZoriMissionCompletionState::start()
{
    if (m_disposed || !m_controller)
        return;
    connect(m_controller, &ZoriController::changed, this, &ZoriMissionCompletionState::_changed);
    connect(&ProgressChanges::instance(), &ProgressChanges::changed, this, &ZoriMissionCompletionState::progressChanged);
    _queueCheck();
}

void ZoriMissionCompletionState::dispose()
{
    if (m_disposed)
        return;
    // Set first, since _current() then fails and a check resuming later accepts nothing.
    m_disposed = true;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    disconnect(&ProgressChanges::instance(), nullptr, this, nullptr);
    m_settle.reset();
    m_frame.reset();
}

bool ZoriMissionCompletionState::canCheck() const
{
    return m_controller && !m_controller->loading && !m_controller->sending;
}

// A matching player is not enough: if the revision was 4 at construction and is 5 now, this is
// false even for the same playerId.
bool ZoriMissionCompletionState::_current() const
{
    return !m_disposed && m_controller && !m_controller->locked && !m_controller->removed
        && m_controller->playerId == m_player && SessionScopeChanges::steady()
        && SessionScopeChanges::revision() == m_sessionRevision;
}

bool ZoriMissionCompletionState::_eligible() const
{
    // A "stars" that is not a whole number counts as no bonus, so such a mission shows no panel.
    const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(m_mission.value(QStringLiteral("stars")));
    return m_mission.value(QStringLiteral("verification")).toString() == QLatin1String("server_completion") && stars
        && *stars > 0;
}

// The id alone doesn't decide: the same id with occurrence 3 instead of 4 is a different round.
bool ZoriMissionCompletionState::_matches(const QVariantMap &item) const
{
    return item.value(QStringLiteral("id")).toString() == m_mission.value(QStringLiteral("id")).toString()
        && ZoriAttemptRecords::occurrence(item) == ZoriAttemptRecords::occurrence(m_mission);
}

// Returns true only when this call sets the award, so m_onAward runs once per acceptance. The
// amount comes from the item, not the mission: a mission with 5 stars and an approved item with 8
// gives 8. Callers emit changed afterwards.
bool ZoriMissionCompletionState::_accept(const QVariant &item, bool animate)
{
    if (!_current() || !_eligible() || m_accepted || item.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = item.toMap();
    const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(map.value(QStringLiteral("stars")));
    if (!_matches(map) || map.value(QStringLiteral("status")).toString() != QLatin1String("APPROVED") || !stars
        || *stars <= 0 || *stars > std::numeric_limits<int>::max())
        return false;
    m_accepted = int(*stars);
    m_animate = animate;
    m_settle.reset();
    if (m_onAward)
        m_onAward();
    return true;
}

bool ZoriMissionCompletionState::verifiesThisMission(const QVariantMap &command) const
{
    return command.value(QStringLiteral("kind")).toString() == QLatin1String("mission_verify")
        && command.value(QStringLiteral("missionId")).toString() == m_mission.value(QStringLiteral("id")).toString()
        && ZoriAttemptRecords::occurrence(command) == ZoriAttemptRecords::occurrence(m_mission);
}

void ZoriMissionCompletionState::_queueCheck()
{
    if (!_current() || !_eligible() || m_queued || m_checking || m_attempted || m_accepted)
        return;
    m_queued = true;
    // Runs from the event loop, not inside the signal that queued it, so the conditions are tested
    // again. If the controller can't act yet, m_attempted stays false and its next change queues
    // another try.
    m_frame = m_timers.singleShot(std::chrono::microseconds(0), [this] {
        m_queued = false;
        if (_current() && m_controller->canAct() && !m_attempted && !m_accepted)
            ErrorZone::launch(_check(false), this);
    });
}

QCoro::Task<> ZoriMissionCompletionState::_check(bool retry)
{
    // 1.
    if (!_current() || !_eligible() || m_checking || m_accepted)
        co_return;
    m_checking = true;
    // Set before the first wait, so controller changes during the check don't queue a second one.
    m_attempted = true;
    Q_EMIT changed();
    QPointer<ZoriMissionCompletionState> self(this);
    QPointer<ZoriController> controller = m_controller;
    try {
        std::optional<QVariantMap> answer;
        bool answered = false;
        // 2.
        if (retry && m_retry) {
            // A failure or timeout here jumps to the catch and skips the remaining steps; the
            // cleanup in step 7 still runs.
            co_await zmcsWithin(m_retry(), m_timers, kRetryLimit);
            if (!self || !_current())
                throw StateError(QStringLiteral("The mission panel is no longer shown."));
        }
        // 3.
        if (retry && controller->pendingCommand && verifiesThisMission(*controller->pendingCommand)) {
            // A verification of this mission is already pending, so it is continued instead of
            // issuing a second one.
            answer = co_await controller->send(QVariantMap(), true, true);
            answered = true;
        } else {
            // 4.
            if (!controller->confirmed && !controller->loading && !controller->pendingCommand) {
                co_await controller->refresh(true, false);
                if (!self)
                    co_return;
            }
            if (_current() && controller->canAct()) {
                // An approved item already in the list saves the request, and is shown without
                // animation. A missing presentation gives an empty list.
                const QVariantList items = controller->presentation.value_or(QVariantMap())
                                               .value(QStringLiteral("missions")).toMap()
                                               .value(QStringLiteral("items")).toList();
                bool found = false;
                for (const QVariant &item : items) {
                    if ((found = _accept(item, false)))
                        break;
                }
                // 5.
                if (!found) {
                    // Copied so that the lambda doesn't depend on this object, which may be
                    // destroyed during the wait.
                    const QVariantMap mission = m_mission;
                    answer = co_await AppPerformance::measure(QStringLiteral("zori.confirmMission"), [controller, mission] {
                        return controller->verifyMission(mission, true);
                    });
                    answered = true;
                }
            }
        }
        // 6.
        if (self && answered && answer && _current()) {
            // _changed() may have accepted this answer already; then this call does nothing. A
            // replayed or already confirmed answer isn't animated.
            _accept(answer->value(QStringLiteral("item")),
                    !ZoriAttemptRecords::flag(*answer, QStringLiteral("replayed")) && !ZoriAttemptRecords::flag(*answer, QStringLiteral("alreadyConfirmed")));
        }
    } catch (...) {
        // Network failures, the time limit and malformed answers end the check quietly.
        qCInfo(lcZori) << "mission completion check ended without an answer";
    }
    // 7.
    if (!self)
        co_return;
    m_checking = false;
    if (!m_disposed)
        Q_EMIT changed();
    // Progress settled while the check ran. The request is used up here, and leads to a new check
    // only without an award or a pending command.
    if (m_recheck) {
        m_recheck = false;
        if (_current() && !m_accepted && !m_controller->pendingCommand) {
            m_attempted = false;
            _queueCheck();
        }
    }
}

void ZoriMissionCompletionState::_changed()
{
    // 1.
    if (m_disposed)
        return;
    // 2.
    if (!_current()) {
        // The award belongs to the captured player and session, so it is dropped, not just hidden.
        m_settle.reset();
        m_accepted.reset();
        m_animate = false;
        Q_EMIT changed();
        return;
    }
    // 3.
    const std::optional<QVariantMap> &command = m_controller->lastCommand;
    const std::optional<QVariantMap> &answer = m_controller->lastAnswer;
    // Also catches verifications sent elsewhere through the same controller; those appear without
    // animation because m_checking is false.
    if (command && answer && verifiesThisMission(*command)
        && answer->value(QStringLiteral("item")).typeId() == QMetaType::QVariantMap) {
        _accept(answer->value(QStringLiteral("item")),
                m_checking && !ZoriAttemptRecords::flag(*answer, QStringLiteral("replayed")) && !ZoriAttemptRecords::flag(*answer, QStringLiteral("alreadyConfirmed")));
    }
    // 4.
    Q_EMIT changed();
    _queueCheck();
}

void ZoriMissionCompletionState::progressChanged(const QString &learnerId)
{
    if (learnerId != m_learnerId || !_current() || m_accepted)
        return;
    // Each change replaces the earlier timer, so a run of changes leads to one check after the
    // last.
    m_settle = m_timers.singleShot(kSettle, [this] { settled(); });
}

void ZoriMissionCompletionState::settled()
{
    if (!_current())
        return;
    if (m_checking) {
        // _queueCheck() would refuse during a check, so the wish is kept for its end.
        m_recheck = true;
        return;
    }
    // Without this reset, the earlier attempt would make _queueCheck() return at once.
    m_attempted = false;
    _queueCheck();
}
