/*
 * Frames the navigator page with a bar above it and an overlay that can cover it. The vault's lock
 * and the session's pending-return flag decide what shows: a change signal from either one runs
 * refresh(), which recomputes everything instead of tracking differences. The lock state is also
 * published through a SharedPhoneReturnScope child, which descendant widgets find by walking up
 * their parents. The overlay's button clears the auth session first and then navigates to the
 * login.
 */
#include "features/family/shared_phone_boundary.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "session/local_session_cleanup.h"
#include "session/session_scope_changes.h"
#include "session/shared_phone_vault.h"
#include "ui/app_nav.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SharedPhoneBoundary::SharedPhoneBoundary(NavigatorKey &navigatorKey, QWidget *navigator, QWidget *parent)
    : QWidget(parent), m_navigatorKey(&navigatorKey), m_returnScope(new SharedPhoneReturnScope(this))
{
    setObjectName(QStringLiteral("sharedPhoneBoundary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("kidModeBar"));
    auto *barLayout = new QHBoxLayout(m_bar);
    auto *barTitle = new QLabel(QStringLiteral("Kid Mode"), m_bar);
    barTitle->setTextFormat(Qt::PlainText);
    barLayout->addWidget(barTitle);
    barLayout->addStretch();
    layout->addWidget(m_bar);

    m_page = navigator ? navigator : new QWidget(this);
    layout->addWidget(m_page, 1);
    // The overlay is not in the layout, so it has to be told when the layout moves or resizes the
    // page; this filter supplies those events.
    m_page->installEventFilter(this);

    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("protectedReturnOverlay"));
    m_overlay->setAutoFillBackground(true);
    auto *overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->addStretch();
    auto *overlayTitle = new QLabel(QStringLiteral("Finish returning to Parent Mode"), m_overlay);
    overlayTitle->setTextFormat(Qt::PlainText);
    overlayTitle->setAlignment(Qt::AlignCenter);
    overlayLayout->addWidget(overlayTitle);
    auto *signInAgain = new QPushButton(QStringLiteral("Sign in again"), m_overlay);
    signInAgain->setObjectName(QStringLiteral("signInAgainButton"));
    signInAgain->setFlat(true);
    overlayLayout->addWidget(signInAgain, 0, Qt::AlignHCenter);
    overlayLayout->addStretch();
    connect(signInAgain, &QPushButton::clicked, this, &SharedPhoneBoundary::signInAgain);

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &SharedPhoneBoundary::refresh);
    connect(&SharedPhoneVault::changes(), &SharedPhoneVaultChanges::changed, this, &SharedPhoneBoundary::refresh);
    // Neither signal reports the present state on connection, so the first state is read here,
    // once the widgets that refresh() touches exist.
    refresh();
}

void SharedPhoneReturnScope::setVisible(bool visible)
{
    // Listeners hear about transitions only; repeated refreshes with the same lock state stay
    // silent.
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged(visible);
}

SharedPhoneReturnScope *SharedPhoneReturnScope::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        // The nearest enclosing boundary wins, and the widget itself counts if it is one.
        // Searching direct children only keeps a scope deeper in the page tree from being
        // returned.
        if (const auto *boundary = qobject_cast<const SharedPhoneBoundary *>(at))
            return boundary->findChild<SharedPhoneReturnScope *>(QString(), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

bool SharedPhoneReturnScope::visibleOf(const QWidget *widget)
{
    const SharedPhoneReturnScope *scope = of(widget);
    return scope && scope->visible();
}

bool SharedPhoneBoundary::barShown() const
{
    // isVisibleTo ignores whether the boundary itself is on screen, so the answer is right even
    // before the window is shown.
    return m_bar->isVisibleTo(this);
}

bool SharedPhoneBoundary::overlayShown() const
{
    return m_overlay->isVisibleTo(this);
}

void SharedPhoneBoundary::refresh()
{
    const bool locked = SharedPhoneVault().locked();
    m_bar->setVisible(locked);
    m_returnScope->setVisible(locked);
    // A pending return alone does not cover the pages; the phone must be locked too.
    m_overlay->setVisible(locked && SessionScopeChanges::protectedReturnPending());
    placeOverlay();
}

void SharedPhoneBoundary::signInAgain()
{
    ErrorZone::launch(signInAgainAfterCleanup(m_navigatorKey), this);
}

// The key travels as an argument, so the coroutine frame holds its own copy of the pointer and
// needs no member after the wait.
QCoro::Task<> SharedPhoneBoundary::signInAgainAfterCleanup(NavigatorKey *navigatorKey)
{
    // The boundary may be destroyed during the cleanup; the guarded pointer then turns null and
    // the navigation is skipped.
    const QPointer<SharedPhoneBoundary> self(this);
    co_await LocalSessionCleanup::clearAuthSession();
    if (self)
        AppNav::toApiLoginGlobal(*navigatorKey);
}

bool SharedPhoneBoundary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverlay();
    // The event is passed on unconsumed, so the page still handles its own resize or move.
    return QWidget::eventFilter(watched, event);
}

void SharedPhoneBoundary::placeOverlay()
{
    // The overlay covers the pages, never the bar above them.
    m_overlay->setGeometry(m_page->geometry());
    m_overlay->raise();
}

#include "moc_shared_phone_boundary.cpp"
