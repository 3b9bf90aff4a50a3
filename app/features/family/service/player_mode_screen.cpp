/*
 * Presents the child's home on a device and opens lessons, the arcade and the kid pages from it.
 * PlayerModeScreenState holds the home as JSON plus the loading, busy, offline, ended and lock
 * flags; its changed signal drives render(), which shows the fallback frame at once or queues a
 * rebuild of the hub or simple view. Taps start coroutines through ErrorZone::launch. These
 * coroutines copy the home first and, after a suspension, check through a QPointer that the screen
 * still exists before touching it. The busy flag keeps lesson and arcade launches from
 * overlapping, and a changed session revision makes a pending lesson launch drop its result.
 */
#include "features/family/service/player_mode_screen.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "features/arcade/hub/revez/revez_wallet.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "kit/ui/kestrova_copy.h"
#include "features/family/service/calendar/shared_calendar_store.h"
#include "features/family/service/child_arcade_preparation.h"
#include "features/family/service/child_lesson_launch.h"
#include "features/family/service/family_records.h"
#include "features/family/service/kid_launch_overlay.h"
#include "features/family/service/kid_mode_actions.h"
#include "features/family/service/learning/learning_assignment_controller.h"
#include "features/family/service/learning/learning_assignments_panel.h"
#include "features/family/service/learning/learning_hub_screen.h"
#include "features/family/service/player_mode_screen_state.h"
#include "features/family/service/presentation/family_engagement_screen.h"
#include "features/family/service/presentation/home_lesson_card.h"
#include "features/family/service/presentation/kid_home.h"
#include "features/family/service/presentation/learning_world_portal.h"
#include "features/family/service/presentation/kid_stuff_screen.h"
#include "kit/family/family_look.h"
#include "kit/family/family_v3_copy.h"
#include "kit/family/family_views.h"
#include "features/family/service/shared_phone_boundary.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/see_through_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

const QString PlayerModeScreen::kLessonRoute = QStringLiteral("/player/lesson");
const QString PlayerModeScreen::kArcadeRoute = QStringLiteral("/player/zoralune");

namespace {
const QString kLessonMission = QStringLiteral("your Vuvivovo Dered mission");

// Turns the home JSON into a FamilyPlayer, treating whatever fromJson throws as "no player".
// Callers then fall back to an empty name and no balance, so a malformed player record does not
// stop a page from being built.
std::optional<FamilyPlayer> childOf(const QJsonObject &home)
{
    try {
        return FamilyPlayer::fromJson(home);
    } catch (...) {
        return std::nullopt;
    }
}

// A missing or non-string playerId yields an empty string, not an error. The page openers compare
// this value to detect that the home has moved on to another child.
QString playerIdOf(const QJsonObject &home)
{
    return home.value(QStringLiteral("playerId")).toString();
}

// Stacks the widgets from top to bottom in a scrolling page. The children arrive without a parent
// and are adopted by the layout, so a list may be passed here once.
QWidget *column(const QList<QWidget *> &children)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    for (QWidget *child : children)
        layout->addWidget(child);
    // The stretch takes up spare height, so a short list stays packed at the top instead of being
    // spread over the page.
    layout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, body);
    return scroll;
}

// Builds a navigation card whose enabled state follows its action: an empty std::function gives a
// visible but disabled card. Callers rely on this to show the store or game card greyed out when
// the arcade capability is off.
ZoriDestination *destination(const QString &name, const QString &title, const QString &subtitle, const QString &icon,
                             std::function<void()> action)
{
    auto *card = new ZoriDestination(title, subtitle, zoriIcon(icon), QColor(0x5E, 0x35, 0xB1), action);
    card->setObjectName(name);
    card->setEnabled(bool(action));
    return card;
}
} // namespace

// Order matters here: the state object needs its hooks, render() needs the widgets and m_state,
// and start() comes last so that the changes it causes find both connections in place.
PlayerModeScreen::PlayerModeScreen(std::optional<ChildLearningIntent> intent, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerModeScreen"));
    // Back navigation is blocked on this page; leaving goes through exitKidMode() or
    // signOutOfDevice().
    Navigator::setBlocksBack(this, true);

    PlayerModeScreenState::Hooks hooks;
    // A screen that sits in no Navigator counts as being on top, so the state can still act when
    // the widget is used on its own.
    hooks.onTop = [this] {
        const Navigator *navigator = Navigator::of(this);
        return !navigator || navigator->topPage() == this;
    };
    hooks.openIntent = [this](const ChildLearningIntent &wanted) { ErrorZone::launch(openIntent(wanted), this); };
    hooks.openLesson = [this](const std::optional<QString> &id) { ErrorZone::launch(openLesson(id), this); };
    m_state = new PlayerModeScreenState(std::move(intent), std::move(hooks), this);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("playerHomeProgress"));
    // A range of 0 to 0 makes QProgressBar show a busy animation without a percentage, which fits
    // a load of unknown length.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("playerHomeIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("playerHomeTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // Scales the inherited font instead of setting a fixed size: a 10 point default becomes 13
    // point.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_body = new QLabel;
    m_body->setObjectName(QStringLiteral("playerHomeBody"));
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignCenter);
    m_refresh = new QPushButton;
    m_refresh->setObjectName(QStringLiteral("playerHomeRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->load(), this); });
    m_exit = new QPushButton;
    m_exit->setObjectName(QStringLiteral("exitKidModeButton"));
    m_exit->setFlat(true);
    connect(m_exit, &QPushButton::clicked, this, [this] { ErrorZone::launch(exitKidMode(), this); });
    m_help = new QToolButton;
    m_help->setObjectName(QStringLiteral("deviceHelpButton"));
    m_help->setPopupMode(QToolButton::InstantPopup);
    m_help->setIcon(zoriIcon(QStringLiteral("help")));
    auto *menu = new QMenu(m_help);
    // Added with an empty text because updateFallback() fills it in, in the current language. That
    // method reaches it as the first action of the menu, so a new entry must be added after this
    // one.
    QAction *signOut = menu->addAction(QString());
    signOut->setObjectName(QStringLiteral("signOutOfDeviceAction"));
    connect(signOut, &QAction::triggered, this, &PlayerModeScreen::signOutOfDevice);
    m_help->setMenu(menu);

    // The seven widgets were created without a parent and are handed over together here. The
    // members stay as plain handles through which updateFallback() changes them.
    m_fallback = new FamilyLiveFrame(text("My Kestrova", "My Kestrova"),
                                     {m_progress, m_icon, m_title, m_body, m_refresh, m_exit, m_help});
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_fallback);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);

    connect(m_state, &PlayerModeScreenState::changed, this, &PlayerModeScreen::render);
    // Runs a postponed arcade launch once the load has ended. Slots run in connection order, so
    // render() has handled the same signal before this one does.
    connect(m_state, &PlayerModeScreenState::changed, this, [this] {
        if (!m_arcadeAfterLoad || m_state->loading())
            return;
        // The slot is emptied before the launch is used, so a further changed signal cannot run it
        // twice. If the session ended in the meantime, the request is dropped.
        std::function<void()> open = std::exchange(m_arcadeAfterLoad, {});
        // Queued so that the arcade opens after the current signal has been delivered, not in the
        // middle of it. With this screen as context, the call is discarded if the screen is
        // destroyed first.
        if (!m_state->ended())
            QMetaObject::invokeMethod(this, std::move(open), Qt::QueuedConnection);
    });
    // Gives the labels their texts and picks a first view before loading begins; until now the
    // buttons and labels were blank.
    render();
    m_state->start();
}

// The hooks capture this, while m_state, as a child object, is deleted only later in the QObject
// destructor. Disposing it here happens while the screen's own members still exist.
PlayerModeScreen::~PlayerModeScreen()
{
    m_state->dispose();
}

// Looks up the language on each call. Texts already set on a widget do not follow a language
// change by themselves; they are replaced when the code that sets them runs again.
QString PlayerModeScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(FamilyV3Copy::of(this).isAfrikaans() ? afrikaans : english);
}

// Grants a capability for the JSON value true alone. A missing flag, a missing capabilities
// object, the string "true" or the number 1 all count as off.
bool PlayerModeScreen::capability(const QJsonObject &home, const QString &flag)
{
    return home.value(QStringLiteral("capabilities")).toObject().value(flag) == QJsonValue(true);
}

// Both conditions are needed: the source kind is student and the centre id has visible characters.
// An id of a few spaces is trimmed to nothing and counts as no centre.
bool PlayerModeScreen::learningFromCentre(const QJsonObject &home)
{
    return home.value(QStringLiteral("sourceKind")) == QJsonValue(QStringLiteral("student"))
           && !home.value(QStringLiteral("centreId")).toString().trimmed().isEmpty();
}

QWidget *PlayerModeScreen::currentView() const
{
    return m_views->currentWidget();
}

// The simple view can exist while another page of the stack is in front, so its existence alone is
// not enough for a true result.
bool PlayerModeScreen::showsSimpleView() const
{
    return m_simple && m_views->currentWidget() == m_simple;
}

bool PlayerModeScreen::showsHub() const
{
    return m_hub && m_views->currentWidget() == m_hub;
}

// One slot shared by all screens in the process, empty until someone assigns a function through
// the returned reference. While it is empty, rebuildHub() returns false and the simple view is
// used.
PlayerModeScreen::HubView &PlayerModeScreen::hubView()
{
    static HubView view;
    return view;
}

// The return scope is looked up when the screen is shown because the surrounding widgets may
// differ from those at construction. Showing the screen again under the same scope does nothing
// extra.
void PlayerModeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SharedPhoneReturnScope *scope = SharedPhoneReturnScope::of(this);
    if (scope != m_scope) {
        // Cuts the old scope's signals to this screen before the switch, so render() is not
        // triggered by a scope the screen has left.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope)
            connect(scope, &SharedPhoneReturnScope::visibleChanged, this, &PlayerModeScreen::render);
        render();
    }
}

bool PlayerModeScreen::returnControlShown() const
{
    return SharedPhoneReturnScope::visibleOf(this);
}

// Refreshes the fallback texts and flags on each pass, even when another view is in front, so the
// frame is right the moment it is needed. Switching to the fallback is immediate, while the other
// views go through the queued rebuild.
void PlayerModeScreen::render()
{
    updateFallback();
    const PlayerModeScreenState &state = *m_state;
    // A "zori" home shows the family hub variant (when the app provides it), any other the simple view.
    if (!state.ended() && state.home())
        scheduleRebuild();
    else
        m_views->setCurrentWidget(m_fallback);
}

void PlayerModeScreen::scheduleRebuild()
{
    // Never rebuilt inside the signal of one of its own buttons: the rebuild waits for the loop.
    if (m_rebuildQueued)
        return;
    // Several changes within one turn of the event loop collapse into a single rebuild, which
    // reads the state as it stands when the timer fires.
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work starts, so a change raised during the rebuild can queue another
        // one.
        m_rebuildQueued = false;
        // The state is checked again because it may have ended since the rebuild was queued;
        // render() has then already put the fallback in front, and building from an absent home
        // would fail. The simple view is built when the hub declines.
        if (!m_state->ended() && m_state->home() && !rebuildHub())
            rebuildSimpleView();
    });
}

// Serialises the inputs of the built views so they can be compared as bytes; QJsonObject keeps its
// keys sorted, so equal content gives equal bytes. Whatever new state buildSimpleView() starts to
// read must be added here, or the old view stays up after it changes. The ended flag is left out
// because no rebuild happens once the state has ended.
QByteArray PlayerModeScreen::simpleViewKey() const
{
    const PlayerModeScreenState &state = *m_state;
    QJsonObject key{{QStringLiteral("home"), state.home() ? *state.home() : QJsonObject()},
                    {QStringLiteral("offline"), state.offline()},
                    {QStringLiteral("busy"), state.busy()},
                    {QStringLiteral("loading"), state.loading()},
                    {QStringLiteral("exiting"), state.exitingKidMode()},
                    {QStringLiteral("locked"), state.kidModeLocked()},
                    {QStringLiteral("bar"), returnControlShown()}};
    return QJsonDocument(key).toJson(QJsonDocument::Compact);
}

// Returns true when the hub is now in front and false when the caller should use the simple view.
// The home must be present, as it is dereferenced without a test.
bool PlayerModeScreen::rebuildHub()
{
    if (!hubView() || !capability(*m_state->home(), QStringLiteral("zori")))
        return false;
    // Like the simple view, the hub takes new inputs only when something it shows changed.
    const QByteArray key = simpleViewKey();
    if (m_hub && key == m_hubKey) {
        m_views->setCurrentWidget(m_hub);
        return true;
    }
    // The function receives the current hub, or null the first time. It may return that same
    // widget after updating it, or a new one to take its place; null means it declines.
    QWidget *view = hubView()(*this, m_hub);
    if (!view)
        return false;
    // Stored only after a view was returned, so a declined attempt is tried again on the next
    // rebuild even with unchanged inputs.
    m_hubKey = key;
    if (view != m_hub) {
        m_views->addWidget(view);
        if (m_hub) {
            // QStackedWidget::removeWidget() takes the page out but does not delete it, so the old
            // hub is deleted explicitly, and later, in case its own code is still running.
            m_views->removeWidget(m_hub);
            m_hub->deleteLater();
        }
        m_hub = view;
    }
    m_views->setCurrentWidget(view);
    return true;
}

// Unlike the hub, the simple view is never updated in place: a changed key means a complete new
// widget, and with it a fresh scroll position.
void PlayerModeScreen::rebuildSimpleView()
{
    // A quiet reload with nothing new keeps the view as it is (and where it was scrolled).
    const QByteArray key = simpleViewKey();
    if (m_simple && key == m_simpleKey) {
        m_views->setCurrentWidget(m_simple);
        return;
    }
    m_simpleKey = key;
    QWidget *view = buildSimpleView();
    m_views->addWidget(view);
    // The new view is brought to the front before the old one is removed, so the stack does not
    // fall back to another page in between.
    m_views->setCurrentWidget(view);
    if (m_simple) {
        m_views->removeWidget(m_simple);
        m_simple->deleteLater();
    }
    m_simple = view;
}

void PlayerModeScreen::updateFallback()
{
    const PlayerModeScreenState &state = *m_state;
    m_progress->setVisible(state.loading());
    if (state.ended()) {
        m_icon->setPixmap(zoriIcon(QStringLiteral("link")).pixmap(48, 48));
        m_title->setText(text("Let’s connect again", "Kom ons koppel weer"));
        m_body->setText(text("This device needs to be connected again. Ask your grown-up for help.",
                             "Hierdie toestel moet weer gekoppel word. Vra jou grootmens om hulp."));
    } else {
        m_icon->setPixmap(zoriIcon(QStringLiteral("auto_awesome")).pixmap(48, 48));
        m_title->setText(text("Let’s get your adventure ready", "Kom ons maak jou avontuur gereed"));
        m_body->setText(text("Connect to load your Player for the first time.",
                             "Koppel om jou Speler vir die eerste keer te laai."));
    }
    // The icon and texts appear when the session has ended, or when there is no home and no load
    // is running. During a first load they stay hidden and the progress bar shows alone above the
    // disabled refresh button.
    const bool emptyState = state.ended() || (!state.home() && !state.loading());
    m_icon->setVisible(emptyState);
    m_title->setVisible(emptyState);
    m_body->setVisible(emptyState);
    m_refresh->setText(text("Refresh", "Verfris"));
    m_refresh->setVisible(!state.ended());
    m_refresh->setEnabled(!state.loading());
    m_exit->setText(text("Exit Kid Mode", "Verlaat Kindermodus"));
    // The exit button is left out when the shared-phone return control is visible, since that
    // already offers a way back. buildSimpleView() applies the same condition to its Parent Mode
    // button.
    m_exit->setVisible(state.kidModeLocked() && !returnControlShown());
    m_exit->setEnabled(!state.exitingKidMode());
    m_help->setText(text("Device help", "Toestelhulp"));
    m_help->setToolTip(m_help->text());
    m_help->setEnabled(!state.exitingKidMode());
    m_help->menu()->actions().constFirst()->setText(text("Sign out of this device", "Meld af van hierdie toestel"));
}

// Builds the view from a copy of the home, which must be present. The buttons' closures keep that
// copy or this, so nothing here points into the state's own JSON, which a later load may replace.
QWidget *PlayerModeScreen::buildSimpleView()
{
    const PlayerModeScreenState &state = *m_state;
    const QJsonObject home = *state.home();
    const std::optional<FamilyPlayer> child = childOf(home);
    const bool arcade = capability(home, QStringLiteral("arcade"));

    QList<QWidget *> actions;
    if (state.kidModeLocked() && !returnControlShown()) {
        auto *parentMode = new QToolButton;
        parentMode->setObjectName(QStringLiteral("parentModeButton"));
        parentMode->setIcon(zoriIcon(QStringLiteral("lock_open")));
        parentMode->setToolTip(text("Parent Mode", "Ouermodus"));
        parentMode->setAccessibleName(parentMode->toolTip());
        parentMode->setEnabled(!state.exitingKidMode());
        connect(parentMode, &QToolButton::clicked, this, [this] { ErrorZone::launch(exitKidMode(), this); });
        actions << parentMode;
    }
    auto *help = new QToolButton;
    help->setObjectName(QStringLiteral("deviceHelpButton"));
    help->setPopupMode(QToolButton::InstantPopup);
    help->setIcon(zoriIcon(QStringLiteral("help")));
    help->setToolTip(text("Device help", "Toestelhulp"));
    help->setAccessibleName(help->toolTip());
    auto *menu = new QMenu(help);
    QAction *signOut = menu->addAction(text("Sign out of this device", "Meld af van hierdie toestel"));
    signOut->setObjectName(QStringLiteral("signOutOfDeviceAction"));
    connect(signOut, &QAction::triggered, this, &PlayerModeScreen::signOutOfDevice);
    help->setMenu(menu);
    actions << help;

    QList<QWidget *> children;
    if (capability(home, QStringLiteral("homeLessons"))) {
        const QJsonValue lesson = home.value(QStringLiteral("homeLesson"));
        // While a load or another launch is running, the card gets an empty start action. The key
        // contains both flags, so the card is rebuilt with its action once they clear.
        const bool withheld = state.loading() || state.busy() || state.ended();
        std::function<void()> start;
        if (!withheld)
            start = [this] { ErrorZone::launch(openLesson(), this); };
        // A homeLesson that is absent or not an object becomes nullopt, so the card is told that
        // there is no lesson instead of receiving an empty one.
        children << new HomeLessonCard(lesson.isObject() ? std::optional<QVariantMap>(lesson.toObject().toVariantMap())
                                                         : std::nullopt,
                                       start, state.offline(), state.busy(),
                                       LearningProviderIdentity::fromPlayerHome(home.toVariantMap()));
    }
    if (state.offline())
        children << new ZoriEmpty(text("You’re offline", "Jy is vanlyn"),
                                  text("Saved practice is still here. Connect to check new rewards.",
                                       "Gestoorde oefening is nog hier. Koppel om nuwe belonings na te gaan."),
                                  zoriIcon(QStringLiteral("cloud_off")));

    KidHomeInputs kid;
    kid.name = child ? child->displayName() : QString();
    kid.avatar = child ? child->avatar() : QString();
    kid.status = text("Find your next activity", "Vind jou volgende aktiwiteit");
    kid.grade = child ? child->schoolGrade() : std::nullopt;
    kid.xp = child ? child->xp() : std::nullopt;
    // The balance is filled in only when the player record carries one; an unknown balance stays
    // unset and is not shown as zero.
    if (child && child->balanceUnits())
        kid.revez = RevezWallet::formatUnits(*child->balanceUnits());
    kid.saved = state.offline();
    kid.onMissions = [this] { openMissionsPage(); };
    kid.onRewards = [this] { openRewardsPage(); };
    kid.onHero = [this] { openMePage(); };
    kid.onWorlds = [this] { openWorldsPage(); };
    if (arcade)
        kid.onPlay = [this] { ErrorZone::launch(openArcade(QStringLiteral("games")), this); };
    children << new KidHome(kid);

    // The home is captured by value, and openProgressPage() compares it with the home current at
    // the time of the tap. A card left from one child therefore does not open another child's
    // progress.
    children << destination(QStringLiteral("kid-learning-galaxy"),
                            FamilyV3Copy::of(this).text(QStringLiteral("My learning galaxy")),
                            text("Tap a colour. Explore your games, rounds and discoveries.",
                                 "Tik ’n kleur. Verken jou speletjies, rondtes en ontdekkings."),
                            QStringLiteral("insights"), [this, home] { openProgressPage(home); });

    ZoriShell::Options options;
    options.kidMode = true;
    // This is the bottom page of Kid Mode, so the shell offers no back button, in line with the
    // Navigator block set in the constructor.
    options.showBack = false;
    options.actions = actions;
    auto *shell = new ZoriShell(text("My Kestrova", "My Kestrova"), column(children), options);
    shell->setObjectName(QStringLiteral("playerHomeSimpleView"));
    return shell;
}

// Without a Navigator there is nowhere to show the message, and it is dropped silently.
void PlayerModeScreen::notice(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message, std::chrono::seconds(4));
}

void PlayerModeScreen::signOutOfDevice()
{
    QPointer<PlayerModeScreen> self(this);
    // The lambda captures nothing and takes the page as a parameter on purpose: parameters are
    // copied into the coroutine frame, while captures live in the temporary lambda, which is gone
    // by the first resume. If the screen disappears during the clean-up, only the move to the
    // login page is skipped.
    ErrorZone::launch([](QPointer<PlayerModeScreen> page) -> QCoro::Task<> {
        co_await LocalSessionCleanup::clear();
        if (page)
            AppNav::toPublicLogin(page, true);
    }(self));
}

// Opens the given assignment, or the home lesson when no id is given. It asks the sync service
// whether the work is already handed in, starts the lesson on the server, pushes the lesson page
// and reloads the home afterwards. Busy stays set until that page has closed, which blocks a
// second launch meanwhile.
QCoro::Task<> PlayerModeScreen::openLesson(std::optional<QString> assignmentId)
{
    PlayerModeScreenState &state = *m_state;
    if (state.loading() || state.ended() || state.busy() || !state.home())
        co_return;
    const QJsonObject home = *state.home();
    // The lesson needs a connection, the homeLessons capability and a student source. Failing one
    // of these ends with a notice, whereas the busy and loading cases above return silently.
    if (state.offline() || !capability(home, QStringLiteral("homeLessons"))
        || home.value(QStringLiteral("sourceKind")) != QJsonValue(QStringLiteral("student"))) {
        notice(state.offline() ? text("Connect to open your lesson. Saved practice stays available.",
                                      "Koppel om jou les oop te maak. Gestoorde oefening bly beskikbaar.")
                               : text("Your current lesson is not available here yet. You can still practise in Zoralune.",
                                      "Jou huidige les is nog nie hier beskikbaar nie. Jy kan steeds in Zoralune oefen."));
        co_return;
    }
    // Two markers are taken before the first suspension: the generation shows whether the home was
    // reloaded, the revision whether the session changed hands.
    const int generation = state.loadGeneration();
    const int revision = SessionScopeChanges::revision();
    const QString child = home.value(QStringLiteral("arcadeId")).toString();
    const QPointer<PlayerModeScreen> self(this);
    // Capturing by reference is sound here because self and revision live in the coroutine frame
    // and outlast each co_await. self is tested first, so m_state is not reached through a
    // destroyed screen.
    const auto current = [&] { return self && !self->m_state->ended() && SessionScopeChanges::revision() == revision; };
    state.setBusy(true);

    const QJsonObject lesson = home.value(QStringLiteral("homeLesson")).toObject();
    const QString homeLessonId = lesson.value(QStringLiteral("assignmentId")).toString();
    // A given id wins even when it is blank: "  " is trimmed to an empty string and leads to the
    // "no new lesson" notice, not to the home lesson.
    const QString id = assignmentId ? assignmentId->trimmed() : homeLessonId.trimmed();
    const bool handedIn = lesson.value(QStringLiteral("completed")) == QJsonValue(true)
                          || lesson.value(QStringLiteral("submissionPending")) == QJsonValue(true);
    std::shared_ptr<KidMissionLaunch> overlay;
    std::exception_ptr failure;
    // The handed-in flags describe the home lesson, so they block only that id. A different
    // assignment still goes on to the submission check below.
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
                // The overlay covers the wait for the server. It is closed right after the answer,
                // before the lesson page is pushed, and once more below for the case where
                // startLesson() throws.
                overlay = KidMissionLaunch::show(this, kLessonMission);
                const QJsonObject answer = co_await m_state->api().startLesson(id);
                overlay->close();
                // The answer belongs to the home and session it was requested for. If either has
                // changed during the request, it is discarded and no page opens.
                if (current() && m_state->loadGeneration() == generation) {
                    auto *page = new ChildLessonLaunch(revision, child, answer);
                    Navigator &navigator = Navigator::require(this);
                    // Resumes when the lesson page is left. Only then are the recent calendar data
                    // invalidated and the home loaded again, so that both can reflect the finished
                    // lesson.
                    co_await navigator.push(page, RouteSettings{kLessonRoute, {}});
                    if (current()) {
                        SharedCalendarStore::invalidateRecent();
                        ErrorZone::launch(m_state->load(), this);
                    }
                }
            } else if (child.isEmpty()) {
                // A home without an arcadeId cannot be matched to a child. The exception takes the
                // same path as an unusable server answer and ends in the "no longer available"
                // notice.
                throw FormatException(ChildLessonLaunch::kNotForThisChild);
            }
        } catch (...) {
            // Kept for later so that closing the overlay and checking the screen happen once,
            // after both success and failure.
            failure = std::current_exception();
        }
    }
    if (overlay)
        overlay->close();
    // Sorts the failure into two messages. A FormatException or status 403, 404 or 409 means that
    // trying again will not help, so the child is sent to a grown-up; a status such as 500, or
    // another exception, suggests connecting and trying again. After a session change nothing is
    // shown.
    if (failure && current()) {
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
    // Tests only that the screen exists, not current(), so the busy flag is released even when the
    // session changed during the launch.
    if (self)
        m_state->setBusy(false);
}

// Opens the arcade on a tab, optionally with a pack, a check or a practice round. Unlike
// openLesson(), it does not wait for the page to close: the push runs in its own task and busy is
// released as soon as the page is on its way.
QCoro::Task<> PlayerModeScreen::openArcade(QString initialTab, std::optional<QString> packId,
                                           std::optional<QString> checkId, std::optional<ArcadePracticeLaunch> practice)
{
    PlayerModeScreenState &state = *m_state;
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
        // Without a capabilities object and a string arcadeId there is no key to play under. The
        // exception is caught below and becomes the "Could not open Arcade" notice.
        if (!caps.isObject() || !arcadeId.isString())
            throw FormatException(QStringLiteral("The home has no arcade."));
        if (state.ended() || state.loadGeneration() != generation) {
            state.setBusy(false);
            co_return;
        }
        const std::optional<FamilyPlayer> child = childOf(home);
        const bool rewards = capability(home, QStringLiteral("arcadeRewards"));
        ArcadePlatformInputs inputs;
        // The arcade identifies the child by arcadeId, not by the playerId used for comparisons
        // elsewhere on this screen.
        inputs.playerKey = arcadeId.toString();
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
        const QPointer<PlayerModeScreen> owner(this);
        // Asks the server on each call instead of using the loaded home. The owner is tested again
        // after the request because the screen may have closed or ended during the wait; the
        // answer is then false.
        inputs.isLearningActive = [owner](QString id) -> QCoro::Task<std::optional<bool>> {
            if (!owner || owner->m_state->ended())
                co_return false;
            const QJsonObject learning = co_await owner->m_state->api().request(QStringLiteral("/learning"));
            if (!owner || owner->m_state->ended())
                co_return false;
            co_return learning.value(QStringLiteral("activated")).toArray().contains(QJsonValue(id));
        };
        // closeRoute is needed as an input before the page exists, so it shares this holder, which
        // is filled in once the page is created. The QPointer inside turns null when the page is
        // destroyed, and closing again then does nothing.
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
        // Started separately so that this coroutine can finish and clear busy while the arcade is
        // open. When the arcade page is left, the home is loaded again if the screen is still
        // there and has not ended.
        ErrorZone::launch([](QPointer<PlayerModeScreen> home, Navigator *nav, QWidget *opened) -> QCoro::Task<> {
            co_await nav->push(opened, RouteSettings{PlayerModeScreen::kArcadeRoute, {}});
            if (home && !home->m_state->ended())
                ErrorZone::launch(home->m_state->load(), home);
        }(self, &navigator, arcadePage));
    } catch (...) {
        failed = true;
    }
    // From here on members are used again, so a destroyed screen must leave first.
    if (!self)
        co_return;
    if (failed && !m_state->ended())
        notice(text("Could not open Arcade. Please try again.", "Kon nie Arcade oopmaak nie. Probeer asseblief weer."));
    m_state->setBusy(false);
}

// Starts a practice round for the child whose page offered it. The home passed in is the one that
// page was built from; if another child is shown by now, or that home lacks the arcade capability,
// the request is ignored without a notice. The assigned flag changes only the label.
QCoro::Task<> PlayerModeScreen::playAtLevel(QJsonObject home, QString gameId, int difficulty, QString language,
                                            bool assigned)
{
    if (m_state->ended() || !m_state->home() || playerIdOf(home) != playerIdOf(*m_state->home())
        || !capability(home, QStringLiteral("arcade")))
        co_return;
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    const QString label = assigned ? QStringLiteral("Assigned by your Vuvivovo Dered")
                                   : copy.text(QStringLiteral("Your practice choice · play at your own pace"));
    co_await openArcade(QStringLiteral("games"), std::nullopt, std::nullopt,
                        ArcadePracticeLaunch(gameId, difficulty, language, label));
}

// Carries out a learning intent, such as one handed to the constructor, by mapping its destination
// to openLesson() or to an arcade tab. Those methods show notices for their own failures; the
// catch here serves an intent that cannot be used.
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
            // The difficulty is text, and step records whether it was a whole number: "3" gives 3
            // and true, "hard" gives 0 and false. An absent difficulty leaves step false, so it is
            // refused as well and not played as level 0.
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
        failed = true;
    }
    if (failed && self && !m_state->ended())
        notice(text("That activity is not available. Please choose it again.",
                    "Daardie aktiwiteit is nie beskikbaar nie. Kies dit asseblief weer."));
}

// Does nothing unless Kid Mode is locked and no exit is already under way, so a double tap starts
// one exit.
QCoro::Task<> PlayerModeScreen::exitKidMode()
{
    if (m_state->exitingKidMode() || !m_state->kidModeLocked())
        co_return;
    const QPointer<PlayerModeScreen> self(this);
    m_state->setExitingKidMode(true);
    try {
        co_await KidModeActions::exit(this);
    } catch (...) {
        // The return shows its own notices.
    }
    // A successful exit may take this screen away. If it is still here, clearing the flag enables
    // the exit buttons again for another try.
    if (self)
        m_state->setExitingKidMode(false);
}

// Wraps the widgets in a kid-mode shell, pushes it and finishes when the page is left, so callers
// can clean up after the co_await.
QCoro::Task<> PlayerModeScreen::kidPage(QString title, QList<QWidget *> children)
{
    const int revision = SessionScopeChanges::revision();
    ZoriShell::Options options;
    options.kidMode = true;
    auto *shell = new ZoriShell(title, column(children), options);
    shell->setObjectName(QStringLiteral("kidPage"));
    const QPointer<ZoriShell> page(shell);
    // Watches for a session change while the page is open and then swaps its content for a short
    // message, so the previous child's data does not stay on screen. The shell is the context
    // object, so the connection ends with the page.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, shell, [page, revision] {
        // The title doubles as the marker that the swap has been done; later revision changes then
        // leave the page alone. A kid page opened with this same title would never be swapped.
        if (!page || SessionScopeChanges::revision() == revision || page->title() == QStringLiteral("My Zoralune"))
            return;
        page->setTitle(QStringLiteral("My Zoralune"));
        auto *notice = new QLabel(QStringLiteral("Let’s connect again."));
        notice->setObjectName(QStringLiteral("kidPageChanged"));
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        // replaceBody() hands back the former content, which is deleted later because the signal
        // may have come from code still running inside it.
        if (QWidget *old = page->replaceBody(notice))
            old->deleteLater();
    });
    Navigator &navigator = Navigator::require(this);
    co_await navigator.push(shell);
}

// Opens the insights view of the learning hub for the home it is given, and does nothing when the
// state has ended or that home is no longer the current child's.
void PlayerModeScreen::openProgressPage(const QJsonObject &home)
{
    // Only for the child still shown.
    if (m_state->ended() || !m_state->home() || playerIdOf(home) != playerIdOf(*m_state->home()))
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const std::optional<FamilyPlayer> child = childOf(home);
    LearningHubScreen::Options galaxy;
    galaxy.client = m_state->api();
    galaxy.learningPath = QStringLiteral("/learning");
    galaxy.view = QStringLiteral("insights");
    galaxy.kidMode = true;
    galaxy.kidPlayerId = playerIdOf(home);
    galaxy.kidName = child ? child->displayName() : QString();
    const QPointer<PlayerModeScreen> self(this);
    // This lambda is not a coroutine itself: it returns a task made by another function. When the
    // screen is gone it therefore has to return an already finishing empty task instead of using
    // co_return.
    galaxy.onReplayRound = [self, home](QJsonObject launch) -> QCoro::Task<> {
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->playAtLevel(home, launch.value(QStringLiteral("gameId")).toString(), launch.value(QStringLiteral("difficulty")).toInt(),
                                 launch.value(QStringLiteral("language")).toString());
    };
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(galaxy))), this);
}

// Builds the missions page from a copy of the home at the time of the tap. The lesson card's
// action and flags are fixed at that moment, and openLesson() repeats its own checks when the card
// is used.
void PlayerModeScreen::openMissionsPage()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    QList<QWidget *> children;
    if (capability(home, QStringLiteral("homeLessons"))) {
        const QJsonValue lesson = home.value(QStringLiteral("homeLesson"));
        std::function<void()> start;
        if (!m_state->loading() && !m_state->busy())
            start = [this] { ErrorZone::launch(openLesson(), this); };
        children << new HomeLessonCard(lesson.isObject() ? std::optional<QVariantMap>(lesson.toObject().toVariantMap())
                                                         : std::nullopt,
                                       start, m_state->offline(), m_state->busy(),
                                       LearningProviderIdentity::fromPlayerHome(home.toVariantMap()));
    }
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    // Stays null when the child has no centre. The later uses of this pointer test it, so the same
    // code serves both cases.
    QPointer<LearningAssignmentController> controller;
    if (learningFromCentre(home)) {
        // Created here and not by the panel, because the play callback and the code that waits for
        // the page to close need the same controller.
        controller = new LearningAssignmentController(m_state->api(), QStringLiteral("/learning/assignments-v1"));
        const QPointer<PlayerModeScreen> self(this);
        LearningAssignmentsPanel::Options options;
        options.client = m_state->api();
        options.assignmentsPath = QStringLiteral("/learning/assignments-v1");
        options.kidMode = true;
        options.playerId = playerIdOf(home);
        options.controller = controller;
        options.onPlayAssignment = [self, home, controller](const QJsonObject &launch) {
                if (!self)
                    return;
                // The values are passed as parameters so that they live in the coroutine frame and
                // do not depend on the lambda object.
                ErrorZone::launch([](QPointer<PlayerModeScreen> owner, QJsonObject shown, QJsonObject wanted,
                                     QPointer<LearningAssignmentController> assignments) -> QCoro::Task<> {
                    co_await owner->playAtLevel(shown, wanted.value(QStringLiteral("gameId")).toString(),
                                                wanted.value(QStringLiteral("difficulty")).toInt(),
                                                wanted.value(QStringLiteral("language")).toString(), true);
                    // The assignment list is loaded again only if the screen, the same child and
                    // the controller are all still there; otherwise the request would fill a list
                    // that nobody should see.
                    if (owner && !owner->m_state->ended() && owner->m_state->home()
                        && playerIdOf(*owner->m_state->home()) == playerIdOf(shown) && assignments)
                        co_await assignments->load();
                }(self, home, launch, controller), self);
            };
        auto *panel = new LearningAssignmentsPanel(options);
        // Makes the panel the owner, so the controller is deleted together with the page. The
        // QPointer copies then turn null by themselves.
        controller->setParent(panel);
        children << panel;
    } else {
        children << new ZoriEmpty(copy.text(QStringLiteral("No centre missions yet")),
                                  copy.text(QStringLiteral("You can explore games while your grown-up connects a Vuvivovo Dered.")),
                                  zoriIcon(QStringLiteral("auto_awesome")));
    }
    auto *gap = new QWidget;
    gap->setFixedHeight(20);
    children << gap;
    // Left empty without the arcade capability, which leaves the "Picked for you" card visible but
    // disabled.
    std::function<void()> explore;
    if (capability(home, QStringLiteral("arcade")))
        explore = [this] { ErrorZone::launch(openArcade(QStringLiteral("games")), this); };
    children << destination(QStringLiteral("kidPickedCard"), text("Picked for you", "Vir jou gekies"),
                            text("These are ideas to explore. You choose what to play.",
                                 "Hierdie is idees om te verken. Jy kies wat om te speel."),
                            QStringLiteral("compass"), explore);
    children << destination(QStringLiteral("kidGalaxyCard"), copy.text(QStringLiteral("My learning galaxy")),
                            text("See what you practised and choose your next step.",
                                 "Sien wat jy geoefen het en kies jou volgende stap."),
                            QStringLiteral("insights"), [this, home] { openProgressPage(home); });
    // Waits for the page to be left and then disposes the controller. The catch does the same when
    // opening fails and rethrows, so ErrorZone still receives the error.
    ErrorZone::launch([](QPointer<PlayerModeScreen> owner, QString title, QList<QWidget *> content,
                         QPointer<LearningAssignmentController> assignments) -> QCoro::Task<> {
        try {
            co_await owner->kidPage(title, content);
        } catch (...) {
            if (assignments)
                assignments->dispose();
            throw;
        }
        if (assignments)
            assignments->dispose();
    }(this, copy.text(QStringLiteral("My learning missions")), children, controller), this);
}

// Passes two ids that are often equal but mean different things: arcadeId for the child's arcade
// and rewardPlayer for the reward account.
void PlayerModeScreen::openStuff()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const QJsonValue arcadeValue = home.value(QStringLiteral("arcadeId"));
    const std::optional<QString> arcadeId = arcadeValue.isString() ? std::optional<QString>(arcadeValue.toString()) : std::nullopt;
    std::optional<QString> rewardPlayer;
    // The reward id is set for a student source or when isHomeRewardPlayer() accepts the id.
    // Otherwise it stays nullopt and the page opens without a reward player.
    if (arcadeId && (home.value(QStringLiteral("sourceKind")) == QJsonValue(QStringLiteral("student")) || isHomeRewardPlayer(*arcadeId)))
        rewardPlayer = arcadeId;
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new KidStuffScreen(m_state->api(), arcadeId, rewardPlayer),
                                          RouteSettings{QStringLiteral("/family/my-stuff"), {}}),
                          this);
}

void PlayerModeScreen::openFamily()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = childOf(home);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *messages = new FamilyEngagementScreen(home.value(QStringLiteral("familyId")).toString(), playerIdOf(home),
                                                child ? child->displayName() : QString(), true);
    ZoriShell::Options options;
    options.kidMode = true;
    auto *page = new ZoriShell(text("Family", "Familie"), messages, options);
    page->setObjectName(QStringLiteral("familyMessagesPage"));
    FamilyLook::applyTo(page);
    const QPointer<PlayerModeScreen> self(this);
    // Waits until the messages page is left and then loads the home again, provided the screen
    // still exists and has not ended.
    ErrorZone::launch([](QPointer<PlayerModeScreen> owner, Navigator *nav, QWidget *opened) -> QCoro::Task<> {
        co_await nav->push(opened);
        if (owner && !owner->m_state->ended())
            co_await owner->m_state->load();
    }(self, navigator, page), this);
}

void PlayerModeScreen::openRewardsPage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = childOf(home);
    const bool arcade = capability(home, QStringLiteral("arcade"));
    const std::optional<qint64> units = child ? child->balanceUnits() : std::nullopt;
    // An unknown balance is written as a dash, not as zero. A child without a balance who is
    // offline sees "— Revez · last confirmed".
    QString balance = (units ? RevezWallet::formatUnits(*units) : QStringLiteral("—")) + QStringLiteral(" Revez");
    if (m_state->offline())
        balance += QStringLiteral(" · last confirmed");
    std::function<void()> store;
    if (arcade)
        store = [this] { ErrorZone::launch(openArcade(QStringLiteral("store")), this); };
    QList<QWidget *> children{
        destination(QStringLiteral("kidRewardsCard"), QStringLiteral("Kestrova Rewards"), balance, QStringLiteral("wallet"), store),
        destination(QStringLiteral("kidStuffCard"), text("My stuff", "My goed"),
                    text("Your discoveries and achievements", "Jou ontdekkings en prestasies"), QStringLiteral("backpack"),
                    [this] { openStuff(); })};
    ErrorZone::launch(kidPage(text("Rewards", "Belonings"), children), this);
}

// The cards act on different data: the galaxy card keeps the home copied here and checks it on
// tap, while the stuff and family cards read the home current at that time.
void PlayerModeScreen::openMePage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = childOf(home);
    QList<QWidget *> children{new FamilyIdentity(child ? child->displayName() : QString(), {}, text("Your Zoralune", "Jou Zoralune")),
                              destination(QStringLiteral("kidGalaxyCard"),
                                          FamilyV3Copy::of(this).text(QStringLiteral("My learning galaxy")),
                                          text("See what you practised and choose your next step.",
                                               "Sien wat jy geoefen het en kies jou volgende stap."),
                                          QStringLiteral("insights"), [this, home] { openProgressPage(home); }),
                              destination(QStringLiteral("kidStuffCard"), text("My stuff", "My goed"),
                                          text("My discoveries & achievements", "My ontdekkings en prestasies"),
                                          QStringLiteral("backpack"), [this] { openStuff(); })};
    // This card is left out altogether without the capability, unlike the arcade cards, which stay
    // visible but disabled.
    if (capability(home, QStringLiteral("familyMessages")))
        children << destination(QStringLiteral("kidFamilyCard"), text("From home", "Van die huis af"),
                                text("A little encouragement", "’n Bietjie aanmoediging"), QStringLiteral("heart"),
                                [this] { openFamily(); });
    ErrorZone::launch(kidPage(text("Me", "Ek"), children), this);
}

// Describes the centre as one world under the child's name. The status always reads as connected,
// so it should be called only for a home that passes learningFromCentre(), as openWorldsPage()
// does.
LearningWorld PlayerModeScreen::centreWorld(const QJsonObject &home) const
{
    const std::optional<FamilyPlayer> child = childOf(home);
    LearningWorld world;
    world.name = child ? child->displayName() : QString();
    world.status = KestrovaCopy::of(this).text(QStringLiteral("provider.connected"));
    world.provider = LearningProviderIdentity::fromPlayerHome(home.toVariantMap());
    return world;
}

// Chooses one content for the page, in this order: the connected centre, the home reading lesson,
// or a hint that a parent can connect a provider. A child with a centre gets the centre's bubble
// even when home lessons are on as well.
void PlayerModeScreen::openWorldsPage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    QWidget *content = nullptr;
    if (learningFromCentre(home)) {
        content = new LearningWorldBubbles({centreWorld(home)});
    } else if (capability(home, QStringLiteral("homeLessons"))) {
        content = destination(QStringLiteral("kidReadingLesson"), text("Your reading lesson", "Jou leesles"),
                              text("Ready to open", "Gereed om oop te maak"), QStringLiteral("globe"),
                              [this] { ErrorZone::launch(openLesson(), this); });
    } else {
        content = new ZoriEmpty(text("No Vuvivovo Dered connected", "Geen Vuvivovo Dered gekoppel nie"),
                                text("Your parent can connect your existing learning provider.",
                                     "Jou ouer kan jou bestaande leerverskaffer koppel."),
                                zoriIcon(QStringLiteral("auto_awesome")));
    }
    ErrorZone::launch(kidPage(QStringLiteral("Vuvivovo Dereds"), {content}), this);
}

#include "moc_player_mode_screen.cpp"
