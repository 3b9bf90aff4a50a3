/*
 * Shows a progress bar or an explanation panel, depending on the state of a controller that does
 * the actual loading. The controller reports back in two ways: its changed signal leads to
 * render(), and two callbacks given at construction open the username page or replace the
 * navigation stack with the dashboard. The constructor starts the first load itself, and the
 * panel's main button starts the later ones.
 */
#include "screens/post_login_router.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/zori/zori_look.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "screens/message_page_frame.h"
#include "screens/post_login_router_controller.h"
#include "screens/username_pick_screen.h"
#include "kit/ui/app_nav.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

PostLoginRouter::PostLoginRouter(QString token, QWidget *parent, std::chrono::milliseconds meLimit) : QWidget(parent)
{
    setObjectName(QStringLiteral("PostLoginRouter"));
    // The callbacks can run after a wait during which the page was closed, so they hold a guarded
    // pointer instead of a plain `this`.
    const QPointer<PostLoginRouter> self(this);
    m_controller = new PostLoginRouterController(
        std::move(token), [self] { return pickUsername(self); },
        [self](const MeResponse &, bool affiliated) {
            if (!Navigator::isMounted(self))
                return;
            if (Navigator *navigator = Navigator::of(self))
                navigator->replaceAll(new ParentDashboardScreen(std::nullopt, std::nullopt, affiliated));
        },
        meLimit, this);

    QWidget *column = MessagePageFrame::build(this, nullptr);
    auto *rows = static_cast<QVBoxLayout *>(column->layout());
    m_progress = new QProgressBar(column);
    // An empty range of 0 to 0 makes QProgressBar show a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(120);
    rows->addWidget(m_progress, 0, Qt::AlignCenter);

    m_panel = new QWidget(column);
    m_panel->setObjectName(QStringLiteral("content"));
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(12);
    m_title = MessagePageFrame::centredText(QString(), 18, true, ZoriLook::theme().text, m_panel);
    m_title->setObjectName(QStringLiteral("title"));
    m_heading = MessagePageFrame::centredText(QString(), 16, true, ZoriLook::theme().text, m_panel);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_message = MessagePageFrame::centredText(QString(), 15, false, MessagePageFrame::errorColour(), m_panel);
    m_message->setObjectName(QStringLiteral("message"));
    m_primary = new QPushButton(m_panel);
    auto *back = new QPushButton(QStringLiteral("Back to Login"), m_panel);
    auto *logOut = new QPushButton(QStringLiteral("Log Out"), m_panel);
    back->setFlat(true);
    logOut->setFlat(true);
    for (QWidget *widget : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_heading),
                            static_cast<QWidget *>(m_message), static_cast<QWidget *>(m_primary),
                            static_cast<QWidget *>(back), static_cast<QWidget *>(logOut)})
        panel->addWidget(widget);
    rows->addWidget(m_panel);

    // Connected before the load below starts, because load() emits changed before its first wait.
    connect(m_controller, &PostLoginRouterController::changed, this, &PostLoginRouter::render);
    connect(m_primary, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load()); });
    connect(back, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(returnToLogin(QPointer<PostLoginRouter>(this), false)); });
    connect(logOut, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(returnToLogin(QPointer<PostLoginRouter>(this), true)); });

    // Needs all the widgets above to exist. The controller starts out as loading, so this first
    // pass hides the panel.
    render();
    ErrorZone::launch(m_controller->load());
}

void PostLoginRouter::render()
{
    const PostLoginRouterController &state = *m_controller;
    // Both conditions are needed: once the account has been read, loading is false but there is no
    // message yet, so the progress bar stays while the username page or the dashboard opens.
    const bool showPanel = !state.loading() && state.message().has_value();
    m_progress->setVisible(!showPanel);
    m_panel->setVisible(showPanel);
    if (!showPanel)
        return;
    const bool username = state.needsUsername();
    m_title->setText(username ? QStringLiteral("Finish signing in") : QStringLiteral("Sign-in help"));
    m_heading->setText(username ? QStringLiteral("Your account needs a username.")
                                : QStringLiteral("We could not finish signing you in."));
    const QString message = state.message().value_or(QString());
    m_message->setText(message.isEmpty() ? QStringLiteral("Unknown error") : message);
    // Just the label differs. Both cases run load() again, which asks for the account anew and, if
    // the username is still absent, opens the username page again.
    m_primary->setText(username ? QStringLiteral("Choose username") : QStringLiteral("Try again"));
}

QCoro::Task<bool> PostLoginRouter::pickUsername(QPointer<PostLoginRouter> page)
{
    if (!Navigator::isMounted(page))
        co_return false;
    Navigator *navigator = Navigator::of(page);
    if (!navigator)
        co_return false;
    const QVariant answer = co_await navigator->push(new UsernamePickScreen());
    // An invalid answer or false means no username was saved, and the controller then shows its
    // request to choose one.
    co_return answer.isValid() && answer.toBool();
}

// Static so that the sign-out work can finish after the page is gone; the page is needed only for
// the navigation, hence the check after the wait.
QCoro::Task<> PostLoginRouter::returnToLogin(QPointer<PostLoginRouter> page, bool full)
{
    co_await PostLoginRouterController::returnToLogin(full);
    if (Navigator::isMounted(page))
        AppNav::toPublicLogin(page, true);
}

#include "moc_post_login_router.cpp"
