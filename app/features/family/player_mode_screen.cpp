/*
 * Shows a child's home page, drawn wholly from a PlayerModeScreenState. The constructor builds the
 * widgets once; after that each changed signal runs render(), which picks one of three looks:
 * connection ended, nothing loaded yet, or home loaded. Refresh asks the state to load again, and
 * the help menu clears the local session before it moves to the public login. The widgets must
 * exist before the state starts, and the state is disposed of when the page goes.
 */
#include "features/family/player_mode_screen.h"

#include "core/error_zone.h"
#include "features/family/player_mode_screen_state.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/presentation/kit/family_views.h"
#include "features/family/zori/zori_icons.h"
#include "platform/routing/navigator.h"
#include "session/local_session_cleanup.h"
#include "ui/app_nav.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

PlayerModeScreen::PlayerModeScreen(std::optional<ChildLearningIntent> intent, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerModeScreen"));
    Navigator::setBlocksBack(this, true);

    PlayerModeScreenState::Hooks hooks;
    // Without a navigator the page counts as being on top, so a page hosted on its own is not
    // taken for a covered one.
    hooks.onTop = [this] {
        const Navigator *navigator = Navigator::of(this);
        return !navigator || navigator->topPage() == this;
    };
    m_state = new PlayerModeScreenState(std::move(intent), std::move(hooks), this);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("playerHomeProgress"));
    // An equal minimum and maximum makes the bar a busy indicator without a percentage.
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
    m_help = new QToolButton;
    m_help->setObjectName(QStringLiteral("deviceHelpButton"));
    m_help->setPopupMode(QToolButton::InstantPopup);
    m_help->setIcon(zoriIcon(QStringLiteral("help")));
    auto *menu = new QMenu(m_help);
    // The action gets its text in render(), which finds it as the menu's first action, so it must
    // stay first.
    QAction *signOut = menu->addAction(QString());
    signOut->setObjectName(QStringLiteral("signOutOfDeviceAction"));
    connect(signOut, &QAction::triggered, this, &PlayerModeScreen::signOutOfDevice);
    m_help->setMenu(menu);

    auto *frame = new FamilyLiveFrame(text("My Kestrova", "My Kestrova"),
                                      {m_progress, m_icon, m_title, m_body, m_refresh, m_help}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    // Connected and drawn once before start(), so a change the state reports while starting
    // already reaches render().
    connect(m_state, &PlayerModeScreenState::changed, this, &PlayerModeScreen::render);
    render();
    m_state->start();
}

PlayerModeScreen::~PlayerModeScreen()
{
    // Runs before the base class destructor deletes the child widgets, so the state is told to
    // stop while they still exist.
    m_state->dispose();
}

QString PlayerModeScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(FamilyV3Copy::of(this).isAfrikaans() ? afrikaans : english);
}

// An ended connection wins over everything else, even a loaded home. While loading, the texts give
// way to the busy bar unless the connection has ended: a first load shows the bar and a disabled
// Refresh, and an ended one shows its message without Refresh.
void PlayerModeScreen::render()
{
    const PlayerModeScreenState &state = *m_state;
    m_progress->setVisible(state.loading());
    if (state.ended()) {
        m_icon->setPixmap(zoriIcon(QStringLiteral("link")).pixmap(48, 48));
        m_title->setText(text("Let’s connect again", "Kom ons koppel weer"));
        m_body->setText(text("This device needs to be connected again. Ask your grown-up for help.",
                             "Hierdie toestel moet weer gekoppel word. Vra jou grootmens om hulp."));
    } else if (!state.home()) {
        m_icon->setPixmap(zoriIcon(QStringLiteral("auto_awesome")).pixmap(48, 48));
        m_title->setText(text("Let’s get your adventure ready", "Kom ons maak jou avontuur gereed"));
        m_body->setText(text("Connect to load your Player for the first time.",
                             "Koppel om jou Speler vir die eerste keer te laai."));
    } else {
        m_icon->setPixmap(zoriIcon(QStringLiteral("auto_awesome")).pixmap(48, 48));
        m_title->setText(text("My Kestrova", "My Kestrova"));
        // The empty text also hides the label, by the visibility test below.
        m_body->setText(QString());
    }
    m_icon->setVisible(!state.loading() || state.ended());
    m_title->setVisible(!state.loading() || state.ended());
    m_body->setVisible(!m_body->text().isEmpty() && (!state.loading() || state.ended()));
    m_refresh->setText(text("Refresh", "Verfris"));
    m_refresh->setVisible(!state.ended());
    m_refresh->setEnabled(!state.loading());
    m_help->setText(text("Device help", "Toestelhulp"));
    m_help->setToolTip(m_help->text());
    m_help->menu()->actions().constFirst()->setText(text("Sign out of this device", "Meld af van hierdie toestel"));
}

void PlayerModeScreen::signOutOfDevice()
{
    QPointer<PlayerModeScreen> self(this);
    // The page is passed as a parameter because a coroutine keeps its parameters in its own frame,
    // while captures would die with this temporary lambda. The session is cleared even if the page
    // goes meanwhile; then just the move to the login is left out.
    ErrorZone::launch([](QPointer<PlayerModeScreen> page) -> QCoro::Task<> {
        co_await LocalSessionCleanup::clear();
        if (page)
            AppNav::toPublicLogin(page, true);
    }(self));
}

#include "moc_player_mode_screen.cpp"
