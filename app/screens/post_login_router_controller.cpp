/*
 * Loads the account behind a restored sign-in and decides what follows: the route callback, the
 * username picker or an error message. State changes are published through changed(), and the
 * owner reads them back through the getters. All failures inside load() meet in one handler after
 * its try block, where a rejected token is treated apart from other errors. Since the owner can
 * disappear during a wait, load() checks a guarded pointer before it touches members again.
 */
#include "screens/post_login_router_controller.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "backend/identity/identity_api.h"
#include "core/logging.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/startup_recovery.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

const QString PostLoginRouterController::kChooseUsernameMessage =
    QStringLiteral("Choose a username to finish setting up your account.");
const QString PostLoginRouterController::kTimeoutMessage =
    QStringLiteral("Could not finish signing in. Check your connection and try again.");
const QString PostLoginRouterController::kLoadFailedMessage =
    QStringLiteral("Could not load your account. Check your connection and try again.");

namespace {
// The IdentityApi object lives in this coroutine's frame, so it stays alive until the request ends
// or the limit runs out.
QCoro::Task<MeResponse> askMe(std::chrono::milliseconds limit)
{
    const IdentityApi api;
    co_return co_await withTimeLimit(api.me(), limit, QStringLiteral("identity /me"));
}

// Rethrows to find the exception's type, so `error` must not be null. Status 401 gives true; a 500
// or a timeout gives false.
bool isRejected(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const IdentityApiException &e) {
        return e.statusCode() == 401;
    } catch (...) {
        return false;
    }
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Trims, lowercases and removes duplicates, so " Parent " and "parent" become one entry and blank
// roles vanish.
QSet<QString> rolesOf(const MeResponse &me)
{
    QSet<QString> roles;
    for (const QString &role : me.roles) {
        const QString normalised = role.trimmed().toLower();
        if (!normalised.isEmpty())
            roles.insert(normalised);
    }
    return roles;
}

bool hasParentRole(const QSet<QString> &roles)
{
    return roles.contains(QStringLiteral("parent")) || roles.contains(QStringLiteral("guardian"));
}
} // namespace

// The guardian and role values are logged here but do not affect the target. The callback comes
// last because it can replace the page that owns this controller.
void PostLoginRouterController::routeWith(const MeResponse &me, bool affiliated)
{
    qCInfo(lcStartup).noquote()
        << QStringLiteral("[post-login] parent/individual target=parentDashboard hasGuardian=%1 isParentRole=%2 isAffiliated=%3")
               .arg(flag(me.hasGuardian), flag(hasParentRole(rolesOf(me))), flag(affiliated));
    if (m_route)
        m_route(me, affiliated);
}

PostLoginRouterController::PostLoginRouterController(QString token, UsernamePicker pickUsername, Router route,
                                                     std::chrono::milliseconds meLimit, QObject *parent)
    : QObject(parent), m_token(std::move(token)), m_pickUsername(std::move(pickUsername)), m_route(std::move(route)),
      m_meLimit(meLimit)
{
}

QCoro::Task<> PostLoginRouterController::load()
{
    QPointer<PostLoginRouterController> self(this);
    // Copied before the first wait, since members cannot be read once the controller is destroyed.
    const std::chrono::milliseconds limit = m_meLimit;
    const QString token = m_token;
    m_loading = true;
    m_message.reset();
    m_needsUsername = false;
    Q_EMIT changed();
    qCInfo(lcStartup).noquote() << "[post-login] parent/individual router load started";

    // A catch block cannot contain co_await, so the exception is kept and handled below, where
    // waiting is allowed.
    std::exception_ptr failure;
    try {
        const MeResponse me = co_await askMe(limit);
        const QSet<QString> roles = rolesOf(me);
        const bool parentRole = hasParentRole(roles);
        const bool affiliated = me.isAffiliated;
        const AffiliationStore affiliation;
        // Saved before the check on `self`, so the affiliation is stored even when the page has
        // been closed meanwhile.
        co_await affiliation.setAffiliated(affiliated);
        QStringList sortedRoles = roles.values();
        // QSet has no fixed order; sorting keeps the log line the same for the same roles.
        std::sort(sortedRoles.begin(), sortedRoles.end());
        qCInfo(lcStartup).noquote() << QStringLiteral("[post-login] parent/individual roles=%1 isAffiliated=%2 hasGuardian=%3")
                                           .arg(sortedRoles.join(QLatin1Char(',')), flag(affiliated), flag(me.hasGuardian));
        if (!self)
            co_return;
        m_loading = false;
        Q_EMIT changed();

        const bool hasUsername = me.username && !me.username->trimmed().isEmpty();
        // With a username of "  " and affiliation set, the role "guardian" goes straight to the
        // route, while an account without a parent role gets the picker first.
        if (!hasUsername && !parentRole && affiliated) {
            // The local copy keeps the callable alive while the picker is open, even if the
            // controller goes away.
            const UsernamePicker pick = m_pickUsername;
            const bool saved = pick ? co_await pick() : false;
            if (!self)
                co_return;
            if (saved) {
                // Asked again so that the route receives the account with its new username; the
                // affiliation flag still comes from the first answer.
                const MeResponse again = co_await askMe(limit);
                if (self)
                    routeWith(again, affiliated);
                co_return;
            }
            m_needsUsername = true;
            m_message = kChooseUsernameMessage;
            Q_EMIT changed();
            co_return;
        }
        routeWith(me, affiliated);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    qCWarning(lcStartup).noquote() << "[post-login] parent/individual router failed type=" + errorTypeName(failure);
    if (isRejected(failure)) {
        co_await KestrovaSessionAuth::instance().confirmRejection(token);
        // An ended session leaves without publishing an error. A 401 with the session still active
        // falls through to the general load message.
        if (!self || KestrovaSessionAuth::instance().sessionEnded())
            co_return;
    }
    if (!self)
        co_return;
    m_message = StartupRecovery::isTimeout(failure) ? kTimeoutMessage : kLoadFailedMessage;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> PostLoginRouterController::returnToLogin(bool full)
{
    if (full) {
        co_await LocalSessionCleanup::clear();
        co_return;
    }
    const IdentityAuthStore store;
    co_await store.clearToken();
    // Set after the token is cleared, so if clearing throws, the next automatic restore is not
    // suppressed.
    LocalSessionCleanup::suppressAutoRestoreOnce();
}

#include "moc_post_login_router_controller.cpp"
