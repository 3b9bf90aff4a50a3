/*
 * Shows the child's home as one of three pages in a stacked widget: a fallback frame, a simple
 * view built here, or a hub supplied through a hook. Whenever the state reports a change, render()
 * refreshes the fallback and then either shows it or queues one rebuild, which tries the hub
 * before the simple view. Each of those two views is stored with a key of the home and the state
 * flags, so a reload that brings nothing new leaves it untouched. Buttons start coroutines through
 * ErrorZone::launch rather than waiting for them.
 */
#include "features/family/kid_mode/player_mode_screen.h"

#include "core/error_zone.h"
#include "features/players/revez/revez_wallet.h"
#include "features/family/kid_mode/player_mode_page_helpers.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/kid_home.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "kit/ui/app_nav.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

const QString PlayerModeScreen::kLessonRoute = QStringLiteral("/player/lesson");
const QString PlayerModeScreen::kArcadeRoute = QStringLiteral("/player/zoralune");

PlayerModeScreen::PlayerModeScreen(std::optional<ChildLearningIntent> intent, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerModeScreen"));
    Navigator::setBlocksBack(this, true);

    PlayerModeScreenState::Hooks hooks;
    // Without a navigator around it the screen counts as being on top, so it also works when shown
    // on its own.
    hooks.onTop = [this] {
        const Navigator *navigator = Navigator::of(this);
        return !navigator || navigator->topPage() == this;
    };
    hooks.openIntent = [this](const ChildLearningIntent &wanted) { ErrorZone::launch(openIntent(wanted), this); };
    hooks.openLesson = [this](const std::optional<QString> &id) { ErrorZone::launch(openLesson(id), this); };
    m_state = new PlayerModeScreenState(std::move(intent), std::move(hooks), this);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("playerHomeProgress"));
    // A range of 0 to 0 turns the bar into an endless busy animation, since a load reports no
    // measurable progress.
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
    // The text is empty here because updateFallback() sets it in the current language at each
    // render.
    QAction *signOut = menu->addAction(QString());
    signOut->setObjectName(QStringLiteral("signOutOfDeviceAction"));
    connect(signOut, &QAction::triggered, this, &PlayerModeScreen::signOutOfDevice);
    m_help->setMenu(menu);

    m_fallback = new FamilyLiveFrame(text("My Kestrova", "My Kestrova"),
                                     {m_progress, m_icon, m_title, m_body, m_refresh, m_exit, m_help});
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_fallback);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);

    connect(m_state, &PlayerModeScreenState::changed, this, &PlayerModeScreen::render);
    // Opens the arcade that was asked for during a load. The slot is emptied before the call, so
    // one tap opens one arcade even if changed fires again, and an ended state drops the tap.
    connect(m_state, &PlayerModeScreenState::changed, this, [this] {
        if (!m_arcadeAfterLoad || m_state->loading())
            return;
        std::function<void()> open = std::exchange(m_arcadeAfterLoad, {});
        // Queued so that the launch, which changes the state itself, begins only after this signal
        // has been delivered to its other receivers.
        if (!m_state->ended())
            QMetaObject::invokeMethod(this, std::move(open), Qt::QueuedConnection);
    });
    // The fallback is drawn and both handlers are connected before start(), so no change it
    // reports is missed.
    render();
    m_state->start();
}

PlayerModeScreen::~PlayerModeScreen()
{
    // The hooks given to the state capture this screen, so the state is disposed while the screen
    // is still whole.
    m_state->dispose();
}

// Picks the literal by the language that FamilyCopy reports at the moment of the call, so a label
// keeps its old language until it is set again. Both literals must be UTF-8, as several hold curly
// quotes.
QString PlayerModeScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(FamilyCopy::of(this).isAfrikaans() ? afrikaans : english);
}

bool PlayerModeScreen::capability(const QJsonObject &home, const QString &flag)
{
    // A missing capabilities object reads as an empty one and a missing flag as undefined, so both
    // are off, as are the string "true" and the number 1.
    return home.value(QStringLiteral("capabilities")).toObject().value(flag) == QJsonValue(true);
}

bool PlayerModeScreen::learningFromCentre(const QJsonObject &home)
{
    return home.value(QStringLiteral("sourceKind")) == QJsonValue(QStringLiteral("student"))
           && !home.value(QStringLiteral("centreId")).toString().trimmed().isEmpty();
}

QWidget *PlayerModeScreen::currentView() const
{
    return m_views->currentWidget();
}

bool PlayerModeScreen::showsSimpleView() const
{
    return m_simple && m_views->currentWidget() == m_simple;
}

bool PlayerModeScreen::showsHub() const
{
    return m_hub && m_views->currentWidget() == m_hub;
}

// Holds one hook for the whole process, created on first use, so it can be assigned whatever the
// order of static initialisation. While it is empty, rebuildHub() answers false and the simple
// view is used.
PlayerModeScreen::HubView &PlayerModeScreen::hubView()
{
    static HubView view;
    return view;
}

void PlayerModeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SharedPhoneReturnScope *scope = SharedPhoneReturnScope::of(this);
    // The scope is looked up at each show, because the screen may have been placed under another
    // parent since. The old scope is disconnected before the new one is connected, so a scope the
    // screen has left no longer triggers render().
    if (scope != m_scope) {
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

// The fallback is refreshed even while another page is on show, so it is current whenever it is
// needed. Switching to it happens at once, while showing a home waits for the queued rebuild.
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
    // Several changes in one turn of the loop share one rebuild. The flag is cleared before the
    // rebuild runs, so a change raised during it can queue another.
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        // Tested again because the state can end or lose its home while the timer waits, and both
        // rebuildHub() and buildSimpleView() dereference home() unchecked.
        if (!m_state->ended() && m_state->home() && !rebuildHub())
            rebuildSimpleView();
    });
}

// Turns the home and the flags that shape a view into bytes that can be compared. A new flag read
// by buildSimpleView() belongs here too, or a change to it would leave the old view on show.
// QJsonObject keeps its keys sorted, so equal homes give equal bytes whatever order they arrived
// in.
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

// Answers true when a hub is on show, and false to make the caller use the simple view. The hook
// may return the current hub with new inputs, which leaves the stack as it is, or another widget,
// which replaces it.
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
    QWidget *view = hubView()(*this, m_hub);
    if (!view)
        return false;
    // Stored only after the hook has answered with a view, so a refusal is asked again at the next
    // rebuild.
    m_hubKey = key;
    if (view != m_hub) {
        m_views->addWidget(view);
        if (m_hub) {
            // removeWidget() takes the page out of the stack without deleting it, so the old hub
            // is deleted separately, once control is back in the loop.
            m_views->removeWidget(m_hub);
            m_hub->deleteLater();
        }
        m_hub = view;
    }
    m_views->setCurrentWidget(view);
    return true;
}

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
    // The new view is added and made current before the old one is removed, so the stack does not
    // flick to another page in between.
    m_views->addWidget(view);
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
    // An ended state shows its message at once; otherwise the message waits until no load runs and
    // there is still no home. A first load thus shows the progress bar with Refresh disabled, and
    // if it brings no home, the message appears with Refresh enabled.
    const bool emptyState = state.ended() || (!state.home() && !state.loading());
    m_icon->setVisible(emptyState);
    m_title->setVisible(emptyState);
    m_body->setVisible(emptyState);
    m_refresh->setText(text("Refresh", "Verfris"));
    m_refresh->setVisible(!state.ended());
    m_refresh->setEnabled(!state.loading());
    m_exit->setText(text("Exit Kid Mode", "Verlaat Kindermodus"));
    // Offered only in locked Kid Mode and while the shared phone's return control is hidden, so
    // the two are not shown together.
    m_exit->setVisible(state.kidModeLocked() && !returnControlShown());
    m_exit->setEnabled(!state.exitingKidMode());
    m_help->setText(text("Device help", "Toestelhulp"));
    m_help->setToolTip(m_help->text());
    m_help->setEnabled(!state.exitingKidMode());
    // Relies on the sign-out action being the first entry of the menu made in the constructor.
    m_help->menu()->actions().constFirst()->setText(text("Sign out of this device", "Meld af van hierdie toestel"));
}

// Builds a complete new page from a copy of the home. Its values are fixed at that point, so later
// changes reach the child only through another rebuild. The state must have a home.
QWidget *PlayerModeScreen::buildSimpleView()
{
    const PlayerModeScreenState &state = *m_state;
    const QJsonObject home = *state.home();
    const std::optional<FamilyPlayer> child = pmChildOf(home);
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
        // During a load or another launch the card gets an empty start function, so no lesson
        // starts from a home that is about to change. openLesson() checks the same flags again.
        const bool withheld = state.loading() || state.busy() || state.ended();
        std::function<void()> start;
        if (!withheld)
            start = [this] { ErrorZone::launch(openLesson(), this); };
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
    // The balance is set only when the record has one, so an unknown balance is not passed on as
    // zero.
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

    // The callback holds its own copy of the home, so the progress page opens on the data this
    // view was built from, even if the state has loaded another since.
    children << pmDestination(QStringLiteral("kid-learning-galaxy"),
                              FamilyCopy::of(this).text(QStringLiteral("My learning galaxy")),
                              text("Tap a colour. Explore your games, rounds and discoveries.",
                                   "Tik ’n kleur. Verken jou speletjies, rondtes en ontdekkings."),
                              QStringLiteral("insights"), [this, home] { openProgressPage(home); });

    ZoriShell::Options options;
    options.kidMode = true;
    options.showBack = false;
    options.actions = actions;
    auto *shell = new ZoriShell(text("My Kestrova", "My Kestrova"), pmColumn(children), options);
    shell->setObjectName(QStringLiteral("playerHomeSimpleView"));
    return shell;
}

void PlayerModeScreen::notice(const QString &message)
{
    // Without a navigator around the screen the message is dropped.
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message, std::chrono::seconds(4));
}

void PlayerModeScreen::signOutOfDevice()
{
    QPointer<PlayerModeScreen> self(this);
    // The lambda captures nothing and takes the pointer as an argument, because arguments are kept
    // in the coroutine frame while captures would go with the temporary lambda. The session is
    // cleared before the login page opens, and the screen may be gone by then, hence the QPointer.
    ErrorZone::launch([](QPointer<PlayerModeScreen> page) -> QCoro::Task<> {
        co_await LocalSessionCleanup::clear();
        if (page)
            AppNav::toPublicLogin(page, true);
    }(self));
}

#include "moc_player_mode_screen.cpp"
