#include "screens/post_login_error_screen.h"

#include "core/error_zone.h"
#include "core/routing/app_nav.h"
#include "core/routing/navigator.h"
#include "core/session/local_session_cleanup.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const QString PostLoginErrorScreen::kTitle = QStringLiteral("Continue Login");
const QString PostLoginErrorScreen::kHeading = QStringLiteral("We could not finish loading your session.");

PostLoginErrorScreen::PostLoginErrorScreen(QString message, RetryAction retry, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_retry(std::move(retry))
{
    setObjectName(QStringLiteral("PostLoginErrorScreen"));
    auto *outer = new QVBoxLayout(this);

    auto *title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    outer->addWidget(title);
    outer->addStretch();

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setMaximumWidth(520);
    auto *column = new QVBoxLayout(content);

    auto *icon = new QLabel(content);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    icon->setStyleSheet(QStringLiteral("color: #B3261E;"));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);

    auto *heading = new QLabel(kHeading, content);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);

    auto *text = new QLabel(m_message, content);
    text->setObjectName(QStringLiteral("message"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #6B7280;"));
    column->addWidget(text);

    auto *retryButton = new QPushButton(QStringLiteral("Retry"), content);
    auto *backButton = new QPushButton(QStringLiteral("Back to Login"), content);
    auto *resetButton = new QPushButton(QStringLiteral("Reset saved sign-in"), content);
    for (QPushButton *button : {retryButton, backButton, resetButton})
        column->addWidget(button);

    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch();

    connect(retryButton, &QPushButton::clicked, this, [this] {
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

QCoro::Task<> PostLoginErrorScreen::resetSavedSignIn(QPointer<QWidget> page)
{
    co_await LocalSessionCleanup::clear();
    if (Navigator::isMounted(page))
        AppNav::toPublicLogin(page, true);
}

#include "moc_post_login_error_screen.cpp"
