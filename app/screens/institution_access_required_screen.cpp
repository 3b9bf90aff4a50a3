#include "screens/institution_access_required_screen.h"

#include "core/error_zone.h"
#include "core/routing/app_nav.h"
#include "core/routing/navigator.h"
#include "core/session/local_session_cleanup.h"
#include "core/session/session_manager.h"
#include "core/session/session_runtime.h"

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
    auto *outer = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout();
    auto *arrow = new QToolButton(this);
    arrow->setObjectName(QStringLiteral("backArrow"));
    arrow->setArrowType(Qt::LeftArrow);
    arrow->setAutoRaise(true);
    auto *barTitle = new QLabel(QStringLiteral("Access Required"), this);
    barTitle->setObjectName(QStringLiteral("title"));
    barTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(arrow);
    bar->addWidget(barTitle, 1);
    outer->addLayout(bar);
    outer->addStretch();

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setMaximumWidth(520);
    auto *column = new QVBoxLayout(content);

    auto *heading = new QLabel(m_title.trimmed().isEmpty() ? QStringLiteral("Institution Access Required") : m_title,
                               content);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);

    auto *message = new QLabel(m_reason == kNotAuthorizedReason
                                   ? QStringLiteral("Your user is not authorized for this centre. Please contact your administrator.")
                                   : QStringLiteral("Your institution access is not active for this user. Please contact "
                                                    "your Kestrova administrator."),
                               content);
    message->setObjectName(QStringLiteral("message"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);

    auto *backButton = new QPushButton(QStringLiteral("Back"), content);
    auto *logOutButton = new QPushButton(QStringLiteral("Log Out and Back to Login"), content);
    column->addWidget(backButton);
    column->addWidget(logOutButton);

    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch();

    connect(arrow, &QToolButton::clicked, this, &InstitutionAccessRequiredScreen::back);
    connect(backButton, &QPushButton::clicked, this, &InstitutionAccessRequiredScreen::back);
    connect(logOutButton, &QPushButton::clicked, this,
            [this] { ErrorZone::launch(logOut(QPointer<Navigator>(Navigator::of(this)))); });
}

void InstitutionAccessRequiredScreen::back()
{
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->canPop())
        navigator->pop();
    else
        AppNav::toPublicHome(this);
}

// Goes through the navigator, which outlives this page once it was closed.
QCoro::Task<> InstitutionAccessRequiredScreen::logOut(QPointer<Navigator> navigator)
{
    co_await LocalSessionCleanup::clear();
    if (QPointer<SessionManager> manager = SessionRuntime::manager())
        co_await manager->clear();
    if (navigator)
        AppNav::toPublicLogin(navigator, true);
}

#include "moc_institution_access_required_screen.cpp"
