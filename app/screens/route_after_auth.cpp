/*
 * Works out which centre a session belongs to and what to call it, then swaps the page for the one
 * that fits the role. Id and name each go through a chain of fallbacks that reaches the tenant id,
 * and the role then picks one of four targets. Only the refusal branch suspends, to wipe the
 * stored session before the access page goes up. The page is held through a QPointer because it
 * may be destroyed during that wait.
 */
#include "screens/route_after_auth.h"

#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_storage.h"
#include "screens/institution_access_required_screen.h"
#include "kit/ui/app_nav.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QPointer>

#include <optional>

namespace {
const QString kDefaultReason = QStringLiteral("user_not_authorized_for_centre");

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The session's own id wins, then the bootstrap's access record, then the first listed centre with
// a non-blank id, then the tenant. With a session id of "  ", no access record and centres whose
// ids read "" and "c7", the answer is "c7".
QString resolveCentreId(const AppSession &session, const QString &tenantFallback)
{
    const QString own = trimmed(session.centreId);
    if (!own.isEmpty())
        return own;
    if (!session.bootstrap)
        return tenantFallback;
    if (const std::optional<QJsonObject> &access = session.bootstrap->institutionAccess) {
        const QString id = textOf(access->value(QLatin1String("centreId"))).trimmed();
        if (!id.isEmpty())
            return id;
    }
    for (const QJsonObject &entry : session.bootstrap->centres) {
        const QString id = textOf(json::firstPresent(entry, {"centreId", "franchiseId", "franchiseSlug", "id"})).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return tenantFallback;
}

QString resolveCentreDisplayName(const AppSession &session, const QString &tenantFallback)
{
    const QString own = session.displayName.trimmed();
    if (!own.isEmpty())
        return own;
    if (session.bootstrap) {
        QJsonObject chosen;
        // The first entry that passes any of the three tests ends the search, so an active centre
        // listed before the tenant's own gives its name. The flags must be JSON true; a 1 or the
        // text "true" does not count.
        for (const QJsonObject &entry : session.bootstrap->centres) {
            const bool matchesTenant = session.activeTenantId && entry.contains(QLatin1String("id"))
                && textOf(entry.value(QLatin1String("id"))) == *session.activeTenantId;
            if (entry.value(QLatin1String("isActive")) == QJsonValue(true)
                || entry.value(QLatin1String("active")) == QJsonValue(true) || matchesTenant) {
                chosen = entry;
                break;
            }
        }
        const QString name =
            textOf(json::firstPresent(chosen, {"displayName", "display_name", "name", "franchiseName", "franchise_name"})).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return tenantFallback.isEmpty() ? QStringLiteral("Centre") : tenantFallback;
}

// The denial is kept only in this run: the saved quick-start record would otherwise reopen the
// centre dashboard without asking the server (a later launch, the sign-in screen's automatic
// restore, the offline fallback).
QCoro::Task<> forgetDeniedSession()
{
    const SessionStorage storage;
    co_await storage.clear();
    // Memory is cleared after the stored record. The scope or the manager may be absent, and the
    // other steps still run.
    if (RootScope *scope = RootScope::current())
        scope->sessionNotifierProvider().invalidateLocalState();
    if (QPointer<SessionManager> manager = SessionRuntime::manager())
        co_await manager->clear();
}
} // namespace

QCoro::Task<> routeAfterAuth(QWidget *context, AppSession session)
{
    // `session` is a by-value parameter and lives in the coroutine's frame across the wait; the
    // widget is not owned, so it needs this guard.
    const QPointer<QWidget> page(context);
    QString tenantFallback = trimmed(session.activeTenantId);
    if (tenantFallback.isEmpty() && !session.tenantIds.isEmpty())
        tenantFallback = session.tenantIds.first().trimmed();

    const QString centreId = resolveCentreId(session, tenantFallback);
    const QString centreName = resolveCentreDisplayName(session, tenantFallback);
    const std::optional<QJsonObject> access = session.bootstrap ? session.bootstrap->institutionAccess : std::nullopt;
    const QString accessText =
        access ? QString::fromUtf8(QJsonDocument(*access).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
    qCInfo(lcStartup).noquote() << QStringLiteral("🧭 centre display name=%1 tenantFallback=%2").arg(centreName, tenantFallback);
    qCInfo(lcStartup).noquote() << QStringLiteral("🧭 routeAfterAuth role=%1 tenantFallback=%2 centreId=%3 institutionAccess=%4")
                                       .arg(userRoleName(session.role), tenantFallback, centreId, accessText);

    const bool staff = session.role == UserRole::institutionStaff || session.role == UserRole::institutionAdmin
        || session.role == UserRole::superAdmin;
    if (!Navigator::isMounted(page))
        co_return;
    // Staff without a tenant skip this block, match no parent role below, and end at the public
    // home.
    if (staff && !tenantFallback.isEmpty()) {
        // Only an explicit JSON false refuses the centre. A missing record, or a missing, null or
        // non-boolean flag, leads on to the dashboard.
        if (access && access->value(QLatin1String("userAllowed")) == QJsonValue(false)) {
            const QJsonValue reason = access->value(QLatin1String("reason"));
            const QString reasonText = reason.isNull() || reason.isUndefined() ? kDefaultReason : textOf(reason);
            qCInfo(lcStartup).noquote() << "🧭 route target chosen: institutionAccessRequired reason=" + reasonText;
            co_await forgetDeniedSession();
            // The page may have gone while the session was being cleared, so it is checked again
            // before use.
            if (!Navigator::isMounted(page))
                co_return;
            // `context` may be the navigator itself rather than a page inside it, so the cast
            // comes before the lookup.
            Navigator *navigator = qobject_cast<Navigator *>(page.data());
            if (!navigator)
                navigator = Navigator::of(page);
            navigator->replaceAll(new InstitutionAccessRequiredScreen(centreName, reasonText));
            co_return;
        }
        qCInfo(lcStartup).noquote() << "🧭 route target chosen: institutionDashboard";
        AppNav::toInstitutionDashboard(page, centreId.isEmpty() ? tenantFallback : centreId, centreName);
        co_return;
    }
    if (session.role == UserRole::affiliatedParent || session.role == UserRole::parent) {
        qCInfo(lcStartup).noquote() << "🧭 route target chosen: parentDashboard";
        ParentDashboardMove move;
        // An unknown centre is passed on as no value rather than as an empty id.
        move.franchiseId = centreId.isEmpty() ? std::nullopt : std::optional<QString>(centreId);
        move.replace = true;
        AppNav::toParentDashboard(page, session.role == UserRole::affiliatedParent, move);
        co_return;
    }
    qCInfo(lcStartup).noquote() << "🧭 route target chosen: publicHome";
    // The sign-in screen would restore this same session at once and run the bootstrap again.
    LocalSessionCleanup::suppressAutoRestoreOnce();
    AppNav::toPublicHome(page);
}
