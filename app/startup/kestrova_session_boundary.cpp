/*
 * Wraps the app's content in a layout without margins and leaves for sign-in when the session
 * ends. A change notice from the session authority is queued to the event loop; the queued call
 * then checks the state, clears local session data and navigates.
 */
#include "startup/kestrova_session_boundary.h"

#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "kit/ui/app_nav.h"

#include <QMetaObject>
#include <QVBoxLayout>

KestrovaSessionBoundary::KestrovaSessionBoundary(NavigatorKey &navigatorKey, QWidget *child, QWidget *parent)
    : QWidget(parent), m_navigatorKey(navigatorKey)
{
    setObjectName(QStringLiteral("KestrovaSessionBoundary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a child the boundary stays empty but still watches the session.
    if (child)
        layout->addWidget(child);
    connect(&KestrovaSessionAuth::instance(), &KestrovaSessionAuth::changed, this,
            &KestrovaSessionBoundary::authorityChanged);
}

void KestrovaSessionBoundary::authorityChanged()
{
    // The notice arrives while the authority is still ending the session: navigate afterwards.
    QMetaObject::invokeMethod(this, &KestrovaSessionBoundary::sessionEndedAfterFrame, Qt::QueuedConnection);
}

void KestrovaSessionBoundary::sessionEndedAfterFrame()
{
    // Checked when the queued call runs, so changes other than an ended session stop here.
    if (!KestrovaSessionAuth::instance().sessionEnded())
        return;
    qCDebug(lcStartup).noquote() << "[session] session ended by the backend; leaving for sign-in";
    // Local state is invalidated before navigating, so sign-in does not open over the ended
    // session's data. Without a current scope only the navigation happens.
    if (RootScope *scope = RootScope::current())
        scope->sessionNotifierProvider().invalidateLocalState();
    AppNav::toApiLoginGlobal(m_navigatorKey);
}

#include "moc_kestrova_session_boundary.cpp"
