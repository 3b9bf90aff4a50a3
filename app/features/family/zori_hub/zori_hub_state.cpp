/*
 * Holds the state behind the hub screen, for a parent or for a child in kid mode, and decides what
 * must happen whenever the controller or the learner's progress changes. The controller does the
 * loading and sending. Its changed signal lands in _changed, which works through an ordered list
 * of reactions and emits rebuild for the view. Slow work runs as coroutines or timers that note
 * the player, the session revision and sometimes a generation number before waiting, and drop
 * their result if these have moved on. Call start once after construction; teardown ends
 * everything, and the destructor runs it too.
 */
#include "features/family/zori_hub/zori_hub_state.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/calendar/calendar_notification_repository.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/client/player_repository.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_cards.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "features/records/schedule/kid_centre_schedule_repository.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QMetaObject>
#include <QTimer>

namespace {

// Reads a string without converting: a missing key or a value of another type gives an empty
// string, so a number 5 stored under the key is not read as "5".
QString zhsText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Follows two keys, such as "earned" then "balance". The result is empty when the outer value is
// not a map or the inner one is not accepted as a whole number, which lets callers tell an absent
// figure from a real 0.
std::optional<qint64> zhsWhole(const QVariantMap &map, const char *outer, const char *inner)
{
    const QVariant node = map.value(QLatin1String(outer));
    if (node.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return ZoriAttemptRecords::wholeNumber(node.toMap().value(QLatin1String(inner)));
}

// A missing or unusable occurrence counts as 0, so a command without one still matches a mission
// row without one.
qint64 zhsOccurrence(const QVariantMap &map)
{
    return ZoriAttemptRecords::wholeNumber(map.value(QStringLiteral("occurrence"))).value_or(0);
}

} // namespace

// One hook shared by every hub in the process, returned by reference so that it can be assigned.
// It starts empty, and calling an empty std::function throws, so test it before each call.
std::function<void()> &ZoriHubState::calendarInvalidation()
{
    static std::function<void()> hook;
    return hook;
}

ZoriHubState::ZoriHubState(ZoriHubInputs inputs, TimerFactory &timers, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_timers(timers)
{
    // mappedTab reads m_inputs.kidMode, so this relies on m_inputs having been filled by the
    // initialiser list; the inputs parameter has been moved from by now.
    _tab = mappedTab(m_inputs.initialTab);
    _selected = m_inputs.playerId;
    watchedLearnerId = m_inputs.arcadeId;
    cardGroup = new ZoriCardGroup(this);
    // In kid mode the hub's own client is the child's: on a device without a signed-in session (a
    // paired device, Kid Mode) it is bound to the child credential's scope.
    FamilyRepository repository = m_inputs.repository ? *m_inputs.repository
        : m_inputs.kidMode                             ? PlayerRepository()
                                                       : FamilyRepository(QStringLiteral("/families"));
    c = new ZoriController(std::move(repository), m_inputs.kidMode, m_inputs.familyId, m_inputs.playerName,
                           m_inputs.playerId, this);
}

ZoriHubState::~ZoriHubState()
{
    teardown();
}

// Translates tab names into the child's pages: "Missions" and "Family Missions" both become "Do",
// "Existing Rewards" becomes "Rewards", and other names pass through unchanged.
QString ZoriHubState::kidPage(const QString &tab)
{
    if (tab == QLatin1String("Family Missions") || tab == QLatin1String("Missions"))
        return QStringLiteral("Do");
    if (tab == QLatin1String("Existing Rewards"))
        return QStringLiteral("Rewards");
    return tab;
}

QString ZoriHubState::mappedTab(const QString &tab) const
{
    return m_inputs.kidMode ? kidPage(tab) : tab;
}

// Runs at most once, and not after teardown. The signals are connected before the first refresh is
// launched, so changes raised by that refresh already reach _changed.
void ZoriHubState::start(QWidget *host)
{
    if (m_started || m_closed)
        return;
    m_started = true;
    m_host = host;
    // 1. (the watched learner took arcadeId when the state was made)
    // 2.
    connect(c, &ZoriController::changed, this, ErrorZone::guarded([this] { _changed(); }));
    // 3.
    m_progress = connect(&ProgressChanges::instance(), &ProgressChanges::changed, this,
                         ErrorZone::guarded([this](const QString &learnerId) { _progressChanged(learnerId); }));
    // 4.
    if (!m_inputs.kidMode && m_inputs.familyId)
        ZoriFamilySelection::remember(*m_inputs.familyId, c->playerId);
    // 5. and 6.
    const bool missionsFirst = m_inputs.initialTab == QLatin1String("Missions") || m_inputs.initialTab == QLatin1String("Do");
    // A focused hub skips the check unless it opens on missions. Focused with "Rewards" gives
    // false, focused with "Do" gives true, and unfocused is true for any tab. The same flag
    // decides whether saved attempts are read at the start.
    const bool check = !m_inputs.focused || missionsFirst;
    ErrorZone::launch(c->refresh(false, check), this);
    if (check)
        ErrorZone::launch(_reloadSavedAttempts(), this);
    // 7.
    if (!m_inputs.kidMode && m_inputs.children)
        setChildren(m_inputs.children);
    else if (!m_inputs.focused)
        ErrorZone::launch(c->loadChildren(), this);
    // 8.
    if (m_inputs.kidMode && host) {
        // The callbacks handed to the inbox binding hold a guarded pointer, since they may be
        // called once this object is gone; a tap is then ignored and readiness reads as false.
        const QPointer<ZoriHubState> self(this);
        _push = new PushInboxBinding(
            host,
            [self](QVariantMap detail) -> QCoro::Task<> {
                if (self)
                    self->openTap(detail);
                co_return;
            },
            [self] { return self && self->pushReady(); },
            []() -> QCoro::Task<> { co_return; },
            std::make_shared<CalendarNotificationRepository>(c->repository), &ZoriHubState::acceptsTap);
        _push->setParent(this);
    }
    // 9.
    ZoriEvents::emitEvent(ZoriProductEvent::hubOpened);
}

bool ZoriHubState::acceptsTap(const QVariantMap &tap)
{
    return zhsText(tap, "type") == QLatin1String("calendar_reminder");
}

// Stays false until a presentation has been loaded, and turns false again while the controller is
// locked or after teardown.
bool ZoriHubState::pushReady() const
{
    return !m_closed && !c->locked && c->presentation.has_value();
}

void ZoriHubState::openTap(const QVariantMap &detail)
{
    if (m_closed || c->locked || zhsText(detail, "destination") != QLatin1String("calendar"))
        return;
    std::optional<QDate> day;
    // Only the first ten characters are parsed, so "2024-05-03T09:00" yields 3 May 2024. An absent
    // or invalid day leaves the date empty and the calendar still opens.
    const QDate parsed = QDate::fromString(zhsText(detail, "day").left(10), Qt::ISODate);
    if (parsed.isValid())
        day = parsed;
    std::optional<QString> calendarId;
    if (!zhsText(detail, "calendarId").isEmpty())
        calendarId = zhsText(detail, "calendarId");
    _openCalendar(day, calendarId);
}

// The pointer is dereferenced unchecked, so callers must test it for null first, as start and
// updateInputs do.
void ZoriHubState::setChildren(const std::shared_ptr<const QList<FamilyPlayer>> &children)
{
    c->children = *children;
}

// Kid mode ignores new inputs altogether, and a parent hub stays one whatever kidMode the new
// inputs carry.
void ZoriHubState::updateInputs(ZoriHubInputs inputs)
{
    if (m_inputs.kidMode) {
        return;
    }
    // Lists are compared by pointer, not by content, so a changed list must arrive as a new object
    // to be noticed. This and the copy of the pointer below are taken before the move empties
    // inputs.
    const bool newChildren = inputs.children && inputs.children != m_inputs.children;
    const std::shared_ptr<const QList<FamilyPlayer>> children = inputs.children;
    const bool kidMode = m_inputs.kidMode;
    m_inputs = std::move(inputs);
    m_inputs.kidMode = kidMode;
    if (newChildren && !c->locked) {
        setChildren(children);
        Q_EMIT rebuild();
    }
}

// Tells whether work begun earlier may still touch the state. Capture playerId and the session
// revision before waiting and pass them here afterwards; a different child, a session change, a
// lock, a removal or teardown makes it false.
bool ZoriHubState::_sameIdentity(const QString &playerId, int revision) const
{
    return !m_closed && !c->locked && !c->removed && c->playerId == playerId && SessionScopeChanges::revision() == revision
        && SessionScopeChanges::steady();
}

void ZoriHubState::_go(const QString &tab)
{
    const QString page = mappedTab(tab);
    if (page == _tab)
        return;
    cardGroup->collapse();
    _tab = page;
    Q_EMIT rebuild();
}

void ZoriHubState::closeHandle(QPointer<QObject> &handle)
{
    if (QObject *open = handle.data()) {
        // Cleared before the close call, so code that runs during closing already finds the handle
        // empty. The target must expose "close" as a slot or invokable method, because it is
        // called by name.
        handle.clear();
        QMetaObject::invokeMethod(open, "close");
    }
}

// Drops what belonged to the previous child. Raising the generation voids a saved-attempt load
// still under way, and releasing the timer cancels a waiting settlement, so neither can bring old
// results back.
void ZoriHubState::resetChild()
{
    _selected = c->playerId;
    cardGroup->collapse();
    launching = false;
    outcomeItem.reset();
    acceptedMission.reset();
    acceptedAnswer.reset();
    launchingMission.reset();
    watchedLearnerId.reset();
    settlementPending = false;
    syncingSavedResult = false;
    savedAttempts.clear();
    ++attemptsGeneration;
    lastVerification.reset();
    m_settlementTimer.reset();
}

// Looks for the mission with the command's id and occurrence in the presentation first, and uses
// the item in the answer only when no row matches.
std::optional<QString> ZoriHubState::missionStatus(const QVariantMap &command, const QVariant &answerItem) const
{
    const QString missionId = zhsText(command, "missionId");
    const qint64 occurrence = zhsOccurrence(command);
    if (c->presentation) {
        const QVariantList missions = c->presentation->value(QStringLiteral("missions")).toList();
        for (const QVariant &row : missions) {
            const QVariantMap mission = row.toMap();
            if (zhsText(mission, "id") == missionId && zhsOccurrence(mission) == occurrence) {
                if (mission.value(QStringLiteral("status")).typeId() == QMetaType::QString)
                    return mission.value(QStringLiteral("status")).toString();
                // A matching row without a string status ends the search here; the answer is not
                // consulted in its place.
                return std::nullopt;
            }
        }
    }
    if (answerItem.typeId() == QMetaType::QVariantMap) {
        const QVariant status = answerItem.toMap().value(QStringLiteral("status"));
        if (status.typeId() == QMetaType::QString)
            return status.toString();
    }
    return std::nullopt;
}

// Reacts to each controller change. Since changed can fire many times for one command, the steps
// that must happen once remember the request id they last handled.
void ZoriHubState::_changed()
{
    if (m_closed)
        return;
    const bool stopped = c->locked || c->removed;
    // 1.
    if (stopped)
        closeHandle(_openDialog);
    // 2.
    if (c->playerId != _selected || stopped) {
        // While locked or removed this runs on every change, even for the same child, so nothing
        // of that child lingers.
        resetChild();
        if (!c->locked && !m_inputs.kidMode && m_inputs.familyId)
            ZoriFamilySelection::remember(*m_inputs.familyId, c->playerId);
    }
    // 3.
    if (stopped)
        closeHandle(_openSheet);
    // 4.
    const QVariantMap command = c->lastCommand.value_or(QVariantMap());
    const QVariant answerItem = c->lastAnswer ? c->lastAnswer->value(QStringLiteral("item")) : QVariant();
    const QString requestId = zhsText(command, "requestId");
    // A command counts only once it has an answer. Later changes that carry the same request id do
    // not call the calendar hook again.
    if (!requestId.isEmpty() && std::optional<QString>(requestId) != lastCommandSeen && !c->locked && c->lastAnswer) {
        lastCommandSeen = requestId;
        if (calendarInvalidation())
            calendarInvalidation()();
    }
    // 5.
    if (!stopped && c->lastCommand && std::optional<QString>(requestId) != lastFilterCommand) {
        const QString kind = zhsText(command, "kind");
        const std::optional<QString> status = missionStatus(command, answerItem);
        // The request id is stored only when a status matches, so a command whose status arrives
        // late can still switch the filter on a later change. Once stored, the filter is left
        // alone for that command, and the user's own choice is not overwritten by the next change.
        if (kind == QLatin1String("mission_done") && status == QStringLiteral("PENDING")) {
            missionFilter = QStringLiteral("Incomplete");
            lastFilterCommand = requestId;
        } else if (kind == QLatin1String("mission_review") && status == QStringLiteral("APPROVED")) {
            missionFilter = QStringLiteral("Completed");
            lastFilterCommand = requestId;
        }
    }
    // 6.
    if (c->pendingCommand && !c->sending) {
        const QString pendingId = zhsText(*c->pendingCommand, "requestId");
        // Scrolls once for each pending command, however often the controller reports it as still
        // pending.
        if (std::optional<QString>(pendingId) != lastScrolledCommand) {
            lastScrolledCommand = pendingId;
            afterNextFrame([this] {
                if (!m_closed && !c->locked)
                    Q_EMIT scrollToTop();
            });
        }
    }
    // 7.
    if (!stopped && zhsText(command, "kind") == QLatin1String("mission_verify")
        && answerItem.typeId() == QMetaType::QVariantMap
        && zhsText(answerItem.toMap(), "status") == QLatin1String("APPROVED")
        && std::optional<QString>(requestId) != lastVerification) {
        lastVerification = requestId;
        const QVariantMap item = answerItem.toMap();
        // An outcome already held for another mission is kept; it is replaced only by a newer item
        // with the same id.
        if (!outcomeItem || zhsText(*outcomeItem, "id") == zhsText(item, "id"))
            outcomeItem = item;
        ErrorZone::launch(_reloadSavedAttempts(), this);
    }
    // 8.
    if (c->attemptsRevision != attemptsRevisionSeen) {
        attemptsRevisionSeen = c->attemptsRevision;
        ErrorZone::launch(_reloadSavedAttempts(), this);
    }
    // 9.
    Q_EMIT rebuild();
    // 10.
    if (settlementPending && !c->loading && !c->sending && !c->pendingCommand && !launching)
        _scheduleSettlement();
    // 11.
    runInitialAction();
}

// Called on every change until the requested action can run. Returning before initialActionDone is
// set means "try again at the next change", which is how the "catalogue-" actions wait for
// confirmed.
void ZoriHubState::runInitialAction()
{
    const bool wanted = m_inputs.openCreation || m_inputs.initialAction || m_inputs.suggestedGame;
    if (!wanted || initialActionDone)
        return;
    const QString action = m_inputs.initialAction.value_or(QString());
    if (action.startsWith(QLatin1String("catalogue-")) && !c->confirmed)
        return;
    if (c->locked || c->removed)
        return;
    initialActionDone = true;
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    afterNextFrame([this, action, player, revision] {
        // The action is already marked done, so if the child or session changes before this runs,
        // it is dropped and not retried.
        if (!_sameIdentity(player, revision))
            return;
        if (action == QLatin1String("messages"))
            _messages();
        else if (action == QLatin1String("devices"))
            _devices();
        else if (action == QLatin1String("login"))
            _devices(true);
        else if (action == QLatin1String("progress"))
            _progressDetails();
        else if (action == QLatin1String("visual-create"))
            _go(QStringLiteral("Create"));
        else if (action == QLatin1String("catalogue-missions"))
            _go(QStringLiteral("Missions"));
        else if (action == QLatin1String("catalogue-rewards"))
            _go(QStringLiteral("Rewards"));
        else if (action == QLatin1String("zori-balance"))
            _go(QStringLiteral("Zori"));
        else if (m_inputs.suggestedGame) {
            const QString game =
                *m_inputs.suggestedGame == QLatin1String("hangman") ? QStringLiteral("diraziru") : *m_inputs.suggestedGame;
            _createMission(QVariantMap{{QStringLiteral("game"), game}});
        } else {
            // Reached for openCreation, and also for an initialAction that matches none of the
            // names above when no game is suggested.
            _createMission();
        }
    });
}

// A zero timer runs the work when control returns to the event loop, after the current handler has
// finished. Teardown in between cancels it.
void ZoriHubState::afterNextFrame(std::function<void()> work)
{
    const QPointer<ZoriHubState> self(this);
    QTimer::singleShot(0, this, [self, work = std::move(work)] {
        if (self && !self->m_closed)
            ErrorZone::guarded(work)();
    });
}

// The calendar hook runs for any learner and even after the lock; only the settlement below is
// limited to the watched learner.
void ZoriHubState::_progressChanged(const QString &learnerId)
{
    // 1.
    if (calendarInvalidation())
        calendarInvalidation()();
    // 2.
    if (m_closed || c->locked || !SessionScopeChanges::steady())
        return;
    // 3.
    if (watchedLearnerId && learnerId == *watchedLearnerId) {
        settlementPending = true;
        _scheduleSettlement();
    }
}

QCoro::Task<> ZoriHubState::_reloadSavedAttempts()
{
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    // The newest load wins. If two start in one pass of _changed and get generations 5 and 6, the
    // result of 5 is discarded even if it arrives last.
    const int generation = ++attemptsGeneration;
    QPointer<ZoriHubState> self(this);
    QPointer<ZoriAttemptRecovery> journal(c->attempts);
    if (!journal)
        co_return;
    QList<ZoriRecoveredAttempt> attempts;
    try {
        attempts = co_await journal->listForPlayer(player);
    } catch (...) {
        // A failed read leaves the attempts already held as they were.
        co_return;
    }
    if (!self || generation != attemptsGeneration || !_sameIdentity(player, revision))
        co_return;
    savedAttempts = attempts;
    // Only fills a gap: a learner already being watched is never replaced by a reload.
    if (!watchedLearnerId) {
        if (m_inputs.arcadeId)
            watchedLearnerId = m_inputs.arcadeId;
        else if (!attempts.isEmpty())
            watchedLearnerId = attempts.first().learnerId;
    }
    Q_EMIT rebuild();
}

void ZoriHubState::_scheduleSettlement()
{
    // A running timer is left alone and not restarted, so three progress changes in quick
    // succession lead to one refresh, and a steady stream cannot keep postponing it.
    if ((m_settlementTimer && m_settlementTimer->isActive()) || c->locked || m_closed)
        return;
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const QPointer<ZoriHubState> self(this);
    m_settlementTimer = m_timers.singleShot(kSettlementDelay, [self, player, revision] {
        if (!self)
            return;
        ZoriHubState &state = *self;
        // If the controller is busy, settlementPending stays true and _changed schedules another
        // run once it is idle.
        if (!state._sameIdentity(player, revision) || !state.settlementPending || state.launching || state.c->loading
            || state.c->sending || state.c->pendingCommand)
            return;
        // Cleared before the refresh starts, so progress that arrives while it runs sets the flag
        // again and gets a settlement of its own.
        state.settlementPending = false;
        ++state.m_settlementRuns;
        // The coroutine takes the pointer as a parameter, not a capture: parameters are copied
        // into the coroutine frame, while captures would vanish with the temporary lambda at the
        // first suspension.
        ErrorZone::launch(
            [](QPointer<ZoriHubState> self) -> QCoro::Task<> {
                co_await self->c->refresh(true);
                if (self && !self->m_closed)
                    co_await self->_reloadSavedAttempts();
            }(self),
            self);
    });
}

QString ZoriHubState::_childName() const
{
    for (const FamilyPlayer &player : std::as_const(c->children))
        if (player.playerId() == c->playerId)
            return player.displayName();
    return c->childName;
}

std::optional<qint64> ZoriHubState::_balance() const
{
    return c->presentation ? zhsWhole(*c->presentation, "earned", "balance") : std::nullopt;
}

std::optional<qint64> ZoriHubState::_allowance() const
{
    return c->presentation ? zhsWhole(*c->presentation, "allowance", "balance") : std::nullopt;
}

// The presentation's figure is used only when its source is "rewards_account" and the units are a
// whole number. Otherwise the units given in the inputs are used, and with neither the result is
// empty.
std::optional<QString> ZoriHubState::_revez() const
{
    if (c->presentation) {
        const QVariant progress = c->presentation->value(QStringLiteral("progress"));
        if (progress.typeId() == QMetaType::QVariantMap
            && zhsText(progress.toMap(), "source") == QLatin1String("rewards_account")) {
            if (const std::optional<qint64> units = zhsWhole(*c->presentation, "progress", "balanceRevezUnits"))
                return RevezWallet::formatUnits(*units);
        }
    }
    if (m_inputs.revezUnits)
        return RevezWallet::formatUnits(*m_inputs.revezUnits);
    return std::nullopt;
}

// Returns the rows with status "PENDING" in their given order; missing or malformed redemptions
// give an empty list.
QVariantList ZoriHubState::_pendingRewards() const
{
    QVariantList pending;
    if (!c->presentation)
        return pending;
    const QVariant redemptions = c->presentation->value(QStringLiteral("redemptions"));
    if (redemptions.typeId() != QMetaType::QVariantMap)
        return pending;
    for (const QVariant &row : redemptions.toMap().value(QStringLiteral("items")).toList())
        if (row.typeId() == QMetaType::QVariantMap && zhsText(row.toMap(), "status") == QLatin1String("PENDING"))
            pending.append(row);
    return pending;
}

// Stars to celebrate for the last answered command. They are offered on each call until
// acknowledgeCelebration stores that command's request id, after which only a command with another
// id can bring a celebration back.
std::optional<int> ZoriHubState::celebrationStars() const
{
    if (!c->lastCommand || !c->lastAnswer)
        return std::nullopt;
    const std::optional<int> stars = acknowledgedFamilyStars(QVariant(*c->lastCommand), QVariant(*c->lastAnswer));
    if (!stars)
        return std::nullopt;
    const QString requestId = zhsText(*c->lastCommand, "requestId");
    if (acknowledgedCelebration && *acknowledgedCelebration == requestId)
        return std::nullopt;
    return stars;
}

void ZoriHubState::acknowledgeCelebration()
{
    if (!c->lastCommand)
        return;
    acknowledgedCelebration = zhsText(*c->lastCommand, "requestId");
    Q_EMIT rebuild();
}

// Combines child and page, for example "p1:Do", so the same page has a different key for each
// child.
QString ZoriHubState::scrollKey() const
{
    return c->playerId + QLatin1Char(':') + _tab;
}

void ZoriHubState::_progressDetails()
{
    if (m_inputs.kidMode) {
        ErrorZone::launch(_kidProgress(), this);
        return;
    }
    Q_EMIT flowRequested(QStringLiteral("progress"), {});
}

// Refuses to switch while a command is being sent or is pending, so the child cannot change under
// it.
void ZoriHubState::selectChild(const FamilyPlayer &player)
{
    if (c->locked || c->sending || c->pendingCommand)
        return;
    ErrorZone::launch(c->select(player), this);
}

// Built on the first call and then reused. The request callback holds its own copy of the client,
// so it does not reach back into this object.
KidCentreScheduleRepository &ZoriHubState::kidSchedule()
{
    if (!_kidSchedule) {
        const FamilyRepository client = c->repository;
        _kidSchedule = std::make_shared<KidCentreScheduleRepository>(
            [client](QString path, std::chrono::milliseconds limit) {
                return withTimeLimit(client.request(std::move(path)), limit, QStringLiteral("centre schedule read"));
            },
            c->playerId,
            []() -> QCoro::Task<std::optional<QString>> {
                // The scope settled with the stored credential, as the shared calendar reads it: in
                // Kid Mode the session holds no signed-in user of its own.
                const std::optional<QString> scope = co_await resolveCurrentSyncScope();
                const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
                co_return calendarOwnerKey(scope, token);
            });
    }
    return *_kidSchedule;
}

std::shared_ptr<KidCentreScheduleRepository> ZoriHubState::kidScheduleRepository()
{
    kidSchedule();
    return _kidSchedule;
}

// May be called more than once; the destructor relies on that. m_closed is set first, so callbacks
// triggered by the disposals below return early.
void ZoriHubState::teardown()
{
    if (m_closed)
        return;
    m_closed = true;
    if (_assignments)
        _assignments->dispose();
    if (_push) {
        _push->dispose();
        _push->deleteLater();
        _push = nullptr;
    }
    // Makes a saved-attempt load that is still waiting discard its result when it resumes.
    ++attemptsGeneration;
    m_settlementTimer.reset();
    disconnect(m_progress);
    disconnect(c, &ZoriController::changed, this, nullptr);
    c->dispose();
    cardGroup->dispose();
    _scroll.clear();
}
