// The family hub's ways to other areas and the parent's small actions: pages opened on the
// navigator, what is reloaded on the way back, the kid launches and the confirmation dialog.
#include "features/family/zori_hub/zori_hub_state.h"

#include "kit/family/family_copy.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/hub/family_engagement_screen.h"
#include "kit/family/family_picture_picker.h"
#include "kit/family/family_visual_library.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_look.h"
#include "platform/routing/navigator.h"
#include "platform/routing/route_message_page.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/app_nav.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// Gives text only for a value stored as a string. Missing keys and other types become an empty
// string, which callers below treat as "not given".
QString zhmText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Sets the hub launching and waits for `callback`; its failure is handed back to be passed on once
// the launch has ended.
struct ZhmLaunchEnd
{
    std::exception_ptr failure;
};

// Touches the hub only before the wait, so the hub may be destroyed while the callback runs.
// Returning the failure instead of throwing it lets each caller end the launching state first and
// rethrow afterwards.
QCoro::Task<ZhmLaunchEnd> zhmLaunch(ZoriHubState *state, std::function<QCoro::Task<>()> callback)
{
    // Set before the callback starts, because the launch methods test this flag to refuse a second
    // launch while one is running.
    state->launching = true;
    Q_EMIT state->rebuild();
    try {
        if (callback)
            co_await callback();
    } catch (...) {
        co_return ZhmLaunchEnd{std::current_exception()};
    }
    co_return ZhmLaunchEnd{};
}

} // namespace

// A process-wide slot for a function that builds pages. makePage asks it first, and an empty slot
// or a null page leads on to the built-in screens.
ZoriHubState::PageMaker &ZoriHubState::pageMaker()
{
    static PageMaker maker;
    return maker;
}

// A process-wide slot for the function that hands this phone to a child. While it is empty,
// _playOnThisPhone goes through its launch states and ends without starting anything.
ZoriHubState::SharedPhoneStarter &ZoriHubState::sharedPhoneStarter()
{
    static SharedPhoneStarter starter;
    return starter;
}

// Commands are accepted only while the hub is unlocked, nothing is being sent and no earlier
// command is still pending; one of these is enough to refuse.
bool ZoriHubState::openToCommands() const
{
    return !c->locked && !c->sending && !c->pendingCommand;
}

QWidget *ZoriHubState::lastOpenedPage() const
{
    return m_lastPage;
}

// Tries the installed page maker, then the two screens built here, and finally a message page, so
// the caller gets a page for an unknown route too. The new page has no parent yet; openPage hands
// it to the navigator.
QWidget *ZoriHubState::makePage(const QString &route, const QVariantMap &arguments, const QString &title)
{
    if (pageMaker())
        if (QWidget *page = pageMaker()(route, arguments))
            return page;
    if (route == QLatin1String("/family/encouragement"))
        return new FamilyEngagementScreen(arguments.value(QStringLiteral("familyId")).toString(),
                                          arguments.value(QStringLiteral("playerId")).toString(),
                                          arguments.value(QStringLiteral("childName")).toString(),
                                          arguments.value(QStringLiteral("kidMode")).toBool());
    if (route == QLatin1String("/family/learning")) {
        LearningHubScreen::Options options;
        options.client = c->repository;
        options.learningPath = arguments.value(QStringLiteral("learnerPath")).toString();
        options.view = arguments.value(QStringLiteral("section")).toString();
        // Opened for a parent looking after one child (the adult learning moves).
        options.manageMode = true;
        auto *learning = new LearningHubScreen(std::move(options));
        // A game picked on the learning page comes back to this hub, which closes that page and
        // opens the mission workspace for the game.
        connect(learning, &LearningHubScreen::gameChosen, this, &ZoriHubState::learningGameChosen);
        return learning;
    }
    // Every route the hub opens has its screen once the app's bindings are installed; without them
    // the move still leads somewhere a person can leave.
    return new RouteMessagePage(title, QStringLiteral("This page could not be opened."));
}

// Builds the page, records it and waits on the navigator's push, which lets callers put their
// reloads straight after the await. Without a host, a navigator or an open hub it returns an empty
// value and builds nothing.
QCoro::Task<QVariant> ZoriHubState::openPage(QString route, QVariantMap arguments, QString title)
{
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    if (!navigator || m_closed)
        co_return QVariant();
    // The hub pointer is lent to the page maker only while the page is being built. It is taken
    // out again before the route settings are made, so the stored arguments do not keep a raw
    // pointer that could outlive the hub.
    arguments.insert(QStringLiteral("hub"), QVariant::fromValue<QObject *>(this));
    QWidget *page = makePage(route, arguments, title);
    // Recorded before the push suspends, so a caller that has started this task but not yet
    // awaited it can already read which page was opened.
    m_lastPage = page;
    arguments.remove(QStringLiteral("hub"));
    co_return co_await navigator->push(page, RouteSettings{route, arguments});
}

// The controller's refresh starts when it is called, not when it is awaited. Holding its task
// while the assignments load is what makes the two overlap; awaiting it at once would run them one
// after the other.
QCoro::Task<> ZoriHubState::_refreshKidView()
{
    // Both reloads run together; the refresh ends when both have.
    QCoro::Task<> refresh = c->refresh(m_inputs.kidMode);
    if (m_inputs.kidMode && _assignments) {
        const QPointer<LearningAssignmentController> assignments(_assignments);
        co_await assignments->load();
    }
    co_await std::move(refresh);
}

// Ends a launch that used zhmLaunch. A settlement that became pending meanwhile is scheduled only
// after the flag is cleared and the rebuild has been signalled.
void ZoriHubState::_finishLaunch()
{
    launching = false;
    Q_EMIT rebuild();
    if (settlementPending)
        _scheduleSettlement();
}

QCoro::Task<> ZoriHubState::_openLearning()
{
    if (!m_inputs.onOpenLearning || launching || c->locked)
        co_return;
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const std::exception_ptr failure = (co_await zhmLaunch(this, m_inputs.onOpenLearning)).failure;
    // Runs after success and failure alike, since a failed launch must not leave the hub marked as
    // launching.
    if (self && !self->m_closed) {
        if (self->_sameIdentity(player, revision))
            ErrorZone::launch(self->c->refresh(true), self);
        self->_finishLaunch();
    }
    // Rethrown last, once the hub is usable again, and also when the hub itself is gone, so the
    // caller still learns of the failure.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ZoriHubState::_openCurrentLesson()
{
    if (!m_inputs.onOpenLesson || launching || c->locked)
        co_return;
    const QPointer<ZoriHubState> self(this);
    const std::exception_ptr failure = (co_await zhmLaunch(this, m_inputs.onOpenLesson)).failure;
    // Reloads only while the hub is open and unlocked and the session is steady. Unlike
    // _openLearning this waits for the reload, so the hub stays in its launching state until the
    // new lesson data has arrived or failed.
    if (self && !self->m_closed && !self->c->locked && SessionScopeChanges::steady()) {
        try {
            // A failed reload is swallowed here so that it neither blocks the end of the launch
            // nor hides the lesson's own failure, which is rethrown below.
            co_await self->c->refresh(false, false);
        } catch (...) {
        }
    }
    if (self && !self->m_closed)
        self->_finishLaunch();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ZoriHubState::_playKidGame(QString gameId, int difficulty, QString language, bool assigned)
{
    // Assigned and saved practice use different callbacks, and only the assigned one is followed
    // by a reload of the assignments.
    const auto &play = assigned ? m_inputs.onAssignedPractice : m_inputs.onSavedPractice;
    // The launch is refused when the controller's current child is not the one named in the
    // inputs, so a game is not started for a different child than the callbacks were supplied for.
    if (!play || launching || c->locked || c->playerId != m_inputs.playerId)
        co_return;
    const QPointer<ZoriHubState> self(this);
    // The callback is captured by value although play is a reference into the inputs; the copy
    // stays valid if the inputs are replaced or the hub goes away during the game.
    const std::exception_ptr failure =
        (co_await zhmLaunch(this, [play, gameId, difficulty, language] { return play(gameId, difficulty, language); })).failure;
    // An assigned game may have moved an assignment on: read them again.
    if (assigned && self && !self->m_closed && self->_assignments) {
        const QPointer<LearningAssignmentController> assignments(self->_assignments);
        co_await assignments->load();
    }
    if (self && !self->m_closed)
        self->_finishLaunch();
    if (failure)
        std::rethrow_exception(failure);
}

// Offered only to a parent whose inputs allow kid mode, and only while the hub is unlocked, idle
// and not already launching. The starter receives the family, child and name as they were at the
// tap.
QCoro::Task<> ZoriHubState::_playOnThisPhone()
{
    if (m_inputs.kidMode || !m_inputs.offerKidMode || c->locked || c->sending || c->pendingCommand || launching)
        co_return;
    const QPointer<ZoriHubState> self(this);
    const QPointer<QWidget> host(m_host);
    const QString familyId = m_inputs.familyId.value_or(QString());
    const QString player = c->playerId;
    const QString name = _childName();
    // Captures copies and a guarded host instead of the hub, because the hub can be destroyed
    // while the starter is running. zhmLaunch keeps its own copy of this closure until the wait
    // ends, so the captures stay alive.
    const auto start = [host, familyId, player, name]() -> QCoro::Task<> {
        if (sharedPhoneStarter())
            co_await sharedPhoneStarter()(host, familyId, player, ChildLearningIntent::arcade(), name);
    };
    const std::exception_ptr failure = (co_await zhmLaunch(this, start)).failure;
    if (self && !self->m_closed) {
        self->launching = false;
        Q_EMIT self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The fire-and-forget form for plain signal handlers; a failure goes to the error zone instead of
// to a caller.
void ZoriHubState::_openCalendar(std::optional<QDate> day, std::optional<QString> calendarId)
{
    ErrorZone::launch(openCalendar(day, calendarId), this);
}

QCoro::Task<> ZoriHubState::openCalendar(std::optional<QDate> day, std::optional<QString> calendarId)
{
    if (c->locked || m_closed)
        co_return;
    const QPointer<ZoriHubState> self(this);
    QVariantMap arguments;
    if (day)
        arguments.insert(QStringLiteral("day"), *day);
    // A child opening the calendar without a particular item gets the centre's schedule. With an
    // item id the child goes on to the family calendar below, as a parent does.
    if (m_inputs.kidMode && !calendarId) {
        QString title = QStringLiteral("Vuvivovo Dered");
        if (m_inputs.learningWorld) {
            // The title comes from the provider if there is one, else from the world's own name
            // when it is not blank, else the default stays. A name of only spaces therefore does
            // not produce an empty title.
            if (m_inputs.learningWorld->provider)
                title = m_inputs.learningWorld->provider->displayName();
            else if (!m_inputs.learningWorld->name.trimmed().isEmpty())
                title = m_inputs.learningWorld->name;
            if (m_inputs.learningWorld->provider) {
                arguments.insert(QStringLiteral("brandName"), m_inputs.learningWorld->provider->providerName);
                arguments.insert(QStringLiteral("brandLogo"), m_inputs.learningWorld->provider->logoAddress);
            }
        }
        arguments.insert(QStringLiteral("learnerId"), m_inputs.arcadeId.value_or(QString()));
        arguments.insert(QStringLiteral("learnerName"), m_inputs.playerName);
        arguments.insert(QStringLiteral("title"), title);
        kidSchedule();
        co_await openPage(QStringLiteral("/family/centre-schedule"), arguments, title);
        co_return;
    }
    if (calendarId)
        arguments.insert(QStringLiteral("itemId"), *calendarId);
    // Cleared before the page opens, so a notice left from earlier is not mistaken for a change
    // made during this visit.
    m_changeNotice = false;
    co_await openPage(QStringLiteral("/family/calendar"), arguments, QStringLiteral("Calendar"));
    if (!self || self->m_closed || self->c->locked)
        co_return;
    // Reads and resets the notice in one step. The reload follows if a change was noted or the
    // controller asks for one on return; a visit with neither costs no request.
    const bool changed = std::exchange(self->m_changeNotice, false);
    if (changed || self->c->needsReturnRefresh())
        co_await self->c->refresh();
}

// Home lessons go to the supplied callback if there is one, otherwise the lesson is started here
// and its launch page opened. Other kinds are treated as missions and passed to _start.
QCoro::Task<> ZoriHubState::_openCalendarItem(QVariantMap item)
{
    if (m_closed)
        co_return;
    if (zhmText(item, "kind") == QLatin1String("home_lesson")) {
        const QString assignmentId = zhmText(item, "assignmentId");
        if (m_inputs.onOpenHomeLesson) {
            co_await m_inputs.onOpenHomeLesson(assignmentId);
            co_return;
        }
        const QPointer<ZoriHubState> self(this);
        // Taken before the request so that the answer can be tied to the session that asked for
        // it.
        const int revision = SessionScopeChanges::revision();
        const FamilyRepository client = c->repository;
        // The rocket covers the window while the start is under way and goes on either way (a failure
        // reaches the calendar's open action).
        const std::shared_ptr<KidMissionLaunch> overlay =
            KidMissionLaunch::show(m_host, QStringLiteral("your Vuvivovo Dered mission"));
        const QJsonObject answer = co_await client.request(QStringLiteral("/lesson/start"), std::nullopt,
                                                           QJsonObject{{QStringLiteral("assignmentId"), assignmentId}});
        overlay->close();
        // The overlay is closed before this check, so it goes away even when the answer is
        // dropped. A start answer that arrives after a session change, a lock or the closing of
        // the hub must not open a lesson.
        if (!self || self->m_closed || self->c->locked || SessionScopeChanges::revision() != revision)
            co_return;
        co_await self->openPage(QStringLiteral("/family/lesson-launch"),
                                QVariantMap{{QStringLiteral("revision"), revision},
                                            {QStringLiteral("studentSlug"), zhmText(item, "studentSlug")},
                                            {QStringLiteral("answer"), answer.toVariantMap()}},
                                QStringLiteral("Lesson"));
        co_return;
    }
    QVariantMap mission = item;
    // A calendar row may carry its own id beside the mission's. A row with id "c7" and missionId
    // "m3" is passed on with id "m3"; without a missionId the row's id stays.
    if (!zhmText(item, "missionId").isEmpty())
        mission.insert(QStringLiteral("id"), zhmText(item, "missionId"));
    co_await _start(mission);
}

QCoro::Task<> ZoriHubState::_teamShop(std::optional<QVariantMap> copy, bool create)
{
    if (m_closed)
        co_return;
    const QPointer<ZoriHubState> self(this);
    // A child uses the fixed path, while a parent's path names the family, because a parent's shop
    // is addressed by family id.
    const QString path = m_inputs.kidMode
        ? QStringLiteral("/team-shop")
        : FamilyRepository::path({m_inputs.familyId.value_or(QString()), QStringLiteral("team-shop")});
    QVariantMap arguments{{QStringLiteral("path"), path},
                          {QStringLiteral("parent"), !m_inputs.kidMode},
                          {QStringLiteral("kidMode"), m_inputs.kidMode},
                          {QStringLiteral("create"), create || copy.has_value()}};
    if (copy)
        arguments.insert(QStringLiteral("copy"), *copy);
    if (m_inputs.kidMode) {
        if (m_inputs.xp)
            arguments.insert(QStringLiteral("xp"), *m_inputs.xp);
        if (m_inputs.arcadeId)
            arguments.insert(QStringLiteral("arcadeId"), *m_inputs.arcadeId);
    }
    // Same pattern as in openCalendar: clear the notice, open the page, then reload on return only
    // if something changed or a reload is due.
    m_changeNotice = false;
    co_await openPage(QStringLiteral("/family/team-shop"), arguments, QStringLiteral("My Team’s shop"));
    if (!self || self->m_closed || self->c->locked)
        co_return;
    const bool changed = std::exchange(self->m_changeNotice, false);
    if (changed || self->c->needsReturnRefresh())
        co_await self->c->refresh(false, false);
}

void ZoriHubState::_createMission(std::optional<QVariantMap> suggestion)
{
    std::optional<QString> game;
    // An empty or missing game counts as no game, so the workspace opens without a preselection
    // instead of with an empty name.
    if (suggestion && !zhmText(*suggestion, "game").isEmpty())
        game = zhmText(*suggestion, "game");
    ErrorZone::launch(_practiceWorkspace(game, true, 1), this);
}

// Parents only, and a family id is required because it is read without a further check below. Tab
// and mission mode only choose how the workspace opens.
QCoro::Task<> ZoriHubState::_practiceWorkspace(std::optional<QString> game, bool missionMode, int tab)
{
    if (m_inputs.kidMode || !m_inputs.familyId || c->locked || m_closed)
        co_return;
    const QPointer<ZoriHubState> self(this);
    QVariantMap arguments{{QStringLiteral("familyId"), *m_inputs.familyId},
                          {QStringLiteral("playerId"), c->playerId},
                          {QStringLiteral("childName"), _childName()},
                          {QStringLiteral("tab"), tab},
                          {QStringLiteral("missionMode"), missionMode}};
    if (game)
        arguments.insert(QStringLiteral("game"), *game);
    co_await openPage(QStringLiteral("/family/practice-workspace"), arguments, QStringLiteral("Practice"));
    // Reloads after each visit without looking for a change notice, provided the hub is still open
    // and unlocked.
    if (self && !self->m_closed && !self->c->locked)
        co_await self->c->refresh(false, false);
}

void ZoriHubState::_devices(bool issue)
{
    // A removed child is refused here in addition to the usual checks, so no login or device page
    // opens for a player who is no longer in the family.
    if (m_inputs.kidMode || c->locked || c->removed || m_closed)
        return;
    ErrorZone::launch(openPage(QStringLiteral("/family/devices"),
                               QVariantMap{{QStringLiteral("familyId"), m_inputs.familyId.value_or(QString())},
                                           {QStringLiteral("playerId"), c->playerId},
                                           {QStringLiteral("childName"), _childName()},
                                           {QStringLiteral("issue"), issue}},
                               QStringLiteral("Player login & devices")),
                      this);
}

// Open to children and parents alike; the kidMode argument tells the page which of them it serves.
void ZoriHubState::_messages()
{
    if (c->locked || m_closed)
        return;
    ErrorZone::launch(openPage(QStringLiteral("/family/encouragement"),
                               QVariantMap{{QStringLiteral("familyId"), m_inputs.familyId.value_or(QString())},
                                           {QStringLiteral("playerId"), c->playerId},
                                           {QStringLiteral("childName"), _childName()},
                                           {QStringLiteral("kidMode"), m_inputs.kidMode},
                                           {QStringLiteral("section"), QStringLiteral("messages")}},
                               QStringLiteral("Family encouragement")),
                      this);
}

QCoro::Task<> ZoriHubState::_manageFamily()
{
    if (m_closed)
        co_return;
    const QPointer<ZoriHubState> self(this);
    co_await openPage(QStringLiteral("/family/members"),
                      QVariantMap{{QStringLiteral("familyId"), m_inputs.familyId.value_or(QString())},
                                  {QStringLiteral("membersMode"), true}},
                      QStringLiteral("Team members"));
    // Only the list of children is reloaded, since the members page deals with the team and not
    // with the shown child's missions.
    if (self && !self->m_closed && !self->c->locked)
        co_await self->c->loadChildren();
}

QCoro::Task<> ZoriHubState::_logoutParent()
{
    const QPointer<ZoriHubState> self(this);
    // The local session is cleared before the login page is shown. If clearing throws, the move to
    // the login page does not happen and the failure reaches the caller.
    co_await LocalSessionCleanup::clear();
    if (self && !self->m_closed && self->m_host)
        AppNav::toPublicLogin(self->m_host, true);
}

void ZoriHubState::_createReward()
{
    _compose();
}

// Opens the shop in create mode, blank or prefilled from a copy. A child's call does nothing, so
// creating stays with parents on this path.
void ZoriHubState::_compose(std::optional<QVariantMap> copy)
{
    if (m_inputs.kidMode)
        return;
    ErrorZone::launch(_teamShop(std::move(copy), true), this);
}

QCoro::Task<> ZoriHubState::_editPicture(QVariantMap item, QString targetKind)
{
    if (m_inputs.kidMode || !c->canAct() || !c->presentation)
        co_return;
    const QVariant capabilities = c->presentation->value(QStringLiteral("capabilities"));
    if (capabilities.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariant visuals = capabilities.toMap().value(QStringLiteral("visuals"));
    // The capability must be a real boolean true. A missing entry, a number 1 or the text "true"
    // all leave picture editing off.
    if (visuals.typeId() != QMetaType::Bool || !visuals.toBool())
        co_return;
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const std::optional<FamilyVisual> chosen =
        co_await chooseFamilyPicture(m_host, targetKind == QLatin1String("mission"), QString());
    // The picker can stay open for a long time, so cancellation, the child, the session and the
    // right to act are checked again before the choice is sent. Otherwise a picture could be
    // applied for the wrong child.
    if (!chosen || !self || !self->_sameIdentity(player, revision) || !self->c->canAct())
        co_return;
    co_await self->c->send(QVariantMap{{QStringLiteral("kind"), QStringLiteral("visual_update")},
                                       {QStringLiteral("targetKind"), targetKind},
                                       {QStringLiteral("targetId"), item.value(QStringLiteral("id"))},
                                       {QStringLiteral("visualId"), chosen->id}});
}

// Asks before sending a command. The dialog opens without blocking, the coroutine waits for its
// answer, and the command is sent only if the child and session are still those it was asked for.
QCoro::Task<> ZoriHubState::_confirm(QVariantMap command, QString title, QString message)
{
    if (!c->canAct() || confirming || _openDialog || m_closed)
        co_return;
    const QPointer<ZoriHubState> self(this);
    // Also blocks loading more rows, which uses the same flag, until the dialog has been answered.
    confirming = true;
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();

    // The dialog deletes itself on closing, so it is held by a guarded pointer.
    QPointer<QDialog> dialog = new QDialog(m_host);
    dialog->setObjectName(QStringLiteral("zori-confirm"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    ZoriLook::applyTo(dialog);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    const auto line = [&](const QString &text, const QString &name, bool bold) {
        auto *label = new QLabel(dialog);
        label->setObjectName(name);
        // Plain text keeps names and titles literal: a title such as "<b>Tidy</b>" is shown with
        // its tags and not as bold text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        if (bold)
            label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 18px;"));
        column->addWidget(label);
    };
    line(title, QStringLiteral("zori-confirm-title"), true);
    line(message, QStringLiteral("zori-confirm-message"), false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const FamilyCopy copy = FamilyCopy::of(m_host);
    auto *notNow = new QPushButton(copy.text(QStringLiteral("Not now")), dialog);
    notNow->setObjectName(QStringLiteral("zori-confirm-not-now"));
    auto *confirm = new QPushButton(copy.text(QStringLiteral("Confirm")), dialog);
    confirm->setObjectName(QStringLiteral("zori-confirm-ok"));
    confirm->setDefault(true);
    QObject::connect(notNow, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(notNow);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    SharedResult<int> answered;
    QObject::connect(dialog, &QDialog::finished, dialog, [answered](int result) mutable { answered.complete(result); });
    // Covers a dialog destroyed with its parent before it finished. No finished signal would come
    // then, and the wait below would have nothing to end it; it counts as a refusal.
    QObject::connect(dialog, &QObject::destroyed, [answered]() mutable { answered.complete(int(QDialog::Rejected)); });
    _openDialog = dialog.data();
    dialog->open();
    const int answer = co_await answered;
    if (!self)
        co_return;
    // The dialog pointer and the flag are released before the answer is judged, so a refusal or a
    // changed session also leaves the hub ready for the next confirmation.
    self->_openDialog.clear();
    self->confirming = false;
    if (answer != QDialog::Accepted || self->m_closed || self->c->playerId != player
        || SessionScopeChanges::revision() != revision || !self->_sameIdentity(player, revision))
        co_return;
    co_await self->c->send(command);
}

void ZoriHubState::_learningAdult(const QString &section)
{
    if (m_inputs.kidMode || c->locked || !m_inputs.familyId || m_closed)
        return;
    // Insights live in the practice workspace, on tab 2, and not on the learning page, so this
    // section leaves before a learner path is built.
    if (section == QLatin1String("insights")) {
        ErrorZone::launch(_practiceWorkspace(std::nullopt, false, 2), this);
        return;
    }
    const QString learnerPath =
        FamilyRepository::path({*m_inputs.familyId, QStringLiteral("players"), c->playerId, QStringLiteral("learning")});
    ErrorZone::launch(
        [](QPointer<ZoriHubState> self, QString learnerPath, QString section) -> QCoro::Task<> {
            auto opened = self->openPage(QStringLiteral("/family/learning"),
                                         QVariantMap{{QStringLiteral("learnerPath"), learnerPath},
                                                     {QStringLiteral("section"), section}},
                                         QStringLiteral("Learning"));
            // Opening has already run up to its first wait, so the last page is the learning page
            // just made. Storing it after the await would be too late for learningGameChosen,
            // which needs it while the page is open.
            self->m_learningPage = self->m_lastPage;
            co_await std::move(opened);
        }(this, learnerPath, section),
        this);
}

void ZoriHubState::learningGameChosen(const QString &gameId)
{
    if (m_closed)
        return;
    // The learning page is removed first, so leaving the workspace that opens next does not lead
    // back to it.
    if (m_learningPage)
        if (Navigator *navigator = Navigator::of(m_learningPage))
            navigator->remove(m_learningPage);
    // One game has a different id in the workspace: "hangman" becomes "diraziru", and other ids
    // pass unchanged.
    const QString game = gameId == QLatin1String("hangman") ? QStringLiteral("diraziru") : gameId;
    _createMission(QVariantMap{{QStringLiteral("game"), game}});
}
