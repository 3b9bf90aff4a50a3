/*
 * Builds the page for a session that failed to load: an icon, a fixed heading, the caller's
 * message and three buttons. Retry runs the coroutine handed to the constructor, while the other
 * two both end in AppNav::toPublicLogin. Their order of steps matters: the sign-in page is opened
 * only after the automatic restore is suppressed or the saved session data is cleared.
 */
#include "screens/post_login_error_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "kit/zori/zori_look.h"
#include "screens/auth_screen_widgets.h"
#include "screens/message_page_frame.h"
#include "kit/ui/app_nav.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

const QString PostLoginErrorScreen::kTitle = QStringLiteral("Continue Login");
const QString PostLoginErrorScreen::kHeading = QStringLiteral("We could not finish loading your session.");

PostLoginErrorScreen::PostLoginErrorScreen(QString message, RetryAction retry, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_retry(std::move(retry))
{
    setObjectName(QStringLiteral("PostLoginErrorScreen"));

    auto *bar = new QHBoxLayout();
    QLabel *title = MessagePageFrame::title(kTitle, this);
    title->setObjectName(QStringLiteral("title"));
    bar->addWidget(title, 1);
    QWidget *content = MessagePageFrame::build(this, bar);
    content->setObjectName(QStringLiteral("content"));
    // The cast is unchecked, so it holds only as long as MessagePageFrame::build gives its widget
    // a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(content->layout());

    auto *icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(AuthGlyphs::pixmap(AuthGlyph::restart, MessagePageFrame::errorColour(), 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);

    QLabel *heading = MessagePageFrame::centredText(kHeading, 20, true, ZoriLook::theme().text, content);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);

    QLabel *text = MessagePageFrame::centredText(m_message, 15, false, MessagePageFrame::mutedColour(), content);
    text->setObjectName(QStringLiteral("message"));
    column->addWidget(text);
    column->addSpacing(8);

    auto *retryButton = new QPushButton(QStringLiteral("Retry"), content);
    auto *backButton = new QPushButton(QStringLiteral("Back to Login"), content);
    auto *resetButton = new QPushButton(QStringLiteral("Reset saved sign-in"), content);
    backButton->setFlat(true);
    resetButton->setFlat(true);
    for (QPushButton *button : {retryButton, backButton, resetButton})
        column->addWidget(button);

    connect(retryButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a retry action the click does
        // nothing.
        if (m_retry)
            ErrorZone::launch(m_retry());
    });
    connect(backButton, &QPushButton::clicked, this, [this] {
        // As the other ways back do: without this the sign-in screen restores the same saved
        // session and lands on this page again.
        LocalSessionCleanup::suppressAutoRestoreOnce();
        AppNav::toPublicLogin(this, true);
    });
    connect(resetButton, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(resetSavedSignIn(QPointer<QWidget>(this))); });
}

// Static and given a QPointer because the page can be destroyed while the cleanup is awaited. The
// cleanup does not use the page, so it carries on either way and just the navigation is dropped.
QCoro::Task<> PostLoginErrorScreen::resetSavedSignIn(QPointer<QWidget> page)
{
    co_await LocalSessionCleanup::clear();
    if (Navigator::isMounted(page))
        AppNav::toPublicLogin(page, true);
}

#include "moc_post_login_error_screen.cpp"
