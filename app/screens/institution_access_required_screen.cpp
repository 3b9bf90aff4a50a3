/*
 * Shows a page telling a signed-in user that institution access is missing, with a way back and a
 * way to log out. The constructor picks the heading and message from the title and reason and
 * wires the buttons. Both back controls share one handler, while logging out runs as a coroutine
 * that clears the session first and then opens the login page.
 */
#include "screens/institution_access_required_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "kit/zori/zori_look.h"
#include "screens/message_page_frame.h"
#include "kit/ui/app_nav.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

const QString InstitutionAccessRequiredScreen::kNotAuthorizedReason = QStringLiteral("user_not_authorized_for_centre");

InstitutionAccessRequiredScreen::InstitutionAccessRequiredScreen(QString title, QString reason, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_reason(std::move(reason))
{
    setObjectName(QStringLiteral("InstitutionAccessRequiredScreen"));

    auto *bar = new QHBoxLayout();
    QToolButton *arrow = MessagePageFrame::backArrow(this);
    arrow->setObjectName(QStringLiteral("backArrow"));
    QLabel *barTitle = MessagePageFrame::title(QStringLiteral("Access Required"), this);
    barTitle->setObjectName(QStringLiteral("title"));
    bar->addWidget(arrow);
    bar->addWidget(barTitle, 1);
    QWidget *content = MessagePageFrame::build(this, bar);
    content->setObjectName(QStringLiteral("content"));
    // The cast is unchecked, so it relies on MessagePageFrame::build giving the content widget a
    // QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(content->layout());

    QLabel *heading = MessagePageFrame::centredText(
        m_title.trimmed().isEmpty() ? QStringLiteral("Institution Access Required") : m_title, 20, true,
        ZoriLook::theme().text, content);
    heading->setObjectName(QStringLiteral("heading"));
    column->addWidget(heading);

    QLabel *message = MessagePageFrame::centredText(
        m_reason == kNotAuthorizedReason
            ? QStringLiteral("Your user is not authorized for this centre. Please contact your administrator.")
            : QStringLiteral("Your institution access is not active for this user. Please contact "
                             "your Kestrova administrator."),
        15, false, MessagePageFrame::mutedColour(), content);
    message->setObjectName(QStringLiteral("message"));
    column->addWidget(message);
    column->addSpacing(8);

    auto *backButton = new QPushButton(QStringLiteral("Back"), content);
    backButton->setObjectName(QStringLiteral("back"));
    auto *logOutButton = new QPushButton(QStringLiteral("Log Out and Back to Login"), content);
    logOutButton->setObjectName(QStringLiteral("logOut"));
    logOutButton->setFlat(true);
    column->addWidget(backButton);
    column->addWidget(logOutButton);

    connect(arrow, &QToolButton::clicked, this, &InstitutionAccessRequiredScreen::back);
    connect(backButton, &QPushButton::clicked, this, &InstitutionAccessRequiredScreen::back);
    // The navigator is looked up at the click, while the page still exists, and passed on in a
    // QPointer, so the coroutine does not need the page afterwards.
    connect(logOutButton, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(logOut(QPointer<Navigator>(Navigator::of(this)))); });
}

void InstitutionAccessRequiredScreen::back()
{
    Navigator *navigator = Navigator::of(this);
    // With nothing to pop, this page is the bottom of the stack, so the public home is opened
    // instead.
    if (navigator && navigator->canPop())
        navigator->pop();
    else
        AppNav::toPublicHome(this);
}

// Goes through the navigator, which outlives this page once it was closed.
QCoro::Task<> InstitutionAccessRequiredScreen::logOut(QPointer<Navigator> navigator)
{
    // Stored data is cleared before the manager and before the login page opens, so that page does
    // not start with the old session in place.
    co_await LocalSessionCleanup::clear();
    // The manager is fetched after the first wait, so the pointer is current; if there is none,
    // this step is skipped.
    if (QPointer<SessionManager> manager = SessionRuntime::manager())
        co_await manager->clear();
    if (navigator)
        AppNav::toPublicLogin(navigator, true);
}

#include "moc_institution_access_required_screen.cpp"
