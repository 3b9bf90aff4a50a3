/*
 * Signs a user in to the app proper: it fetches the gateway's bootstrap payload and then the
 * profile, merges them into one session, applies that to the session manager and opens a home
 * screen. The token read at the start stands for the account; it is compared with the stored one
 * after the long waits, so a run overtaken by another sign-in stops quietly. An exception after
 * that read goes to handleFailure, which opens the saved session offline or shows an error page
 * whose retry starts a new run. The mapping functions in the second half do no I/O; they turn
 * loosely typed JSON, with several spellings per key, into typed values.
 */
#include "screens/gateway_session_bootstrap.h"

#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/jwt_claim_validator.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_storage.h"
#include "backend/session/startup_recovery.h"
#include "backend/tenant/active_tenant_store.h"
#include "screens/post_login_error_screen.h"
#include "screens/route_after_auth.h"
#include "kit/ui/app_nav.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kFatalMessage = QStringLiteral("Kestrova could not finish starting. Please retry or log in again.");

// The value as text; none when missing or null.
std::optional<QString> optionalText(const QJsonValue &value)
{
    // A present but empty string comes back as an engaged optional holding "", so a caller's
    // value_or fallback applies to missing or null values and not to empty ones.
    return json::isPresent(value) ? std::optional<QString>(textOf(value)) : std::nullopt;
}

bool isStaff(UserRole role)
{
    return role == UserRole::institutionStaff || role == UserRole::institutionAdmin || role == UserRole::superAdmin;
}

bool isParent(UserRole role)
{
    return role == UserRole::parent || role == UserRole::affiliatedParent;
}

bool nonBlank(const std::optional<QString> &text)
{
    // Text made of spaces alone counts as blank, the same rule firstNonEmpty uses.
    return text && !text->trimmed().isEmpty();
}

std::optional<QString> firstOf(const QStringList &list)
{
    return list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
}

// An entry's id as the centre list names it.
QString centreEntryId(const QJsonObject &entry)
{
    // bootstrapCentreId and bootstrapDisplayName both read ids through here, so the trimmed id
    // returned by the first can be matched against the entries by the second.
    return textOf(json::firstPresent(entry, {"centreId", "franchiseId", "franchiseSlug", "id"})).trimmed();
}

QString compactText(const std::optional<QJsonObject> &object)
{
    return object ? QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact)) : QStringLiteral("null");
}

Navigator *navigatorAround(QWidget *context)
{
    // retry passes the navigator itself as the context when it has no top page, so the cast is
    // tried before the lookup from a page.
    if (auto *navigator = qobject_cast<Navigator *>(context))
        return navigator;
    return Navigator::of(context);
}
} // namespace

GatewaySessionBootstrap::GatewaySessionBootstrap(std::shared_ptr<GatewayClient> client, GatewayApiClient apiClient,
                                                 std::chrono::milliseconds bootstrapLimit,
                                                 std::chrono::milliseconds profileLimit)
    : m_setup{std::move(client), std::move(apiClient), bootstrapLimit, profileLimit}
{
}

QCoro::Task<> GatewaySessionBootstrap::bootstrapAndRouteFrom(QPointer<QWidget> page)
{
    const GatewaySessionBootstrap bootstrap(std::make_shared<GatewayClient>(), GatewayApiClient());
    co_await bootstrap.bootstrapAndRoute(page.data());
}

QCoro::Task<std::optional<AppSession>> GatewaySessionBootstrap::bootstrapAndRoute(QWidget *context) const
{
    // This is a plain function that hands copies to a static coroutine. Nothing in run refers to
    // this object, which may therefore be destroyed while the task is still suspended.
    return run(m_setup, QPointer<QWidget>(context));
}

QCoro::Task<std::optional<AppSession>> GatewaySessionBootstrap::run(Setup setup, QPointer<QWidget> context)
{
    qCInfo(lcStartup).noquote() << "[post-login] bootstrap requested";
    QPointer<SessionManager> manager = co_await SessionRuntime::ensureManager();
    // This snapshot identifies the account the whole run works for. It is taken before the first
    // request, so a token replaced during any later wait shows up as a difference.
    const std::optional<QString> startingToken = co_await TokenStore().readToken();

    // C++ does not allow co_await inside a catch handler, so the exception is stored there and
    // handled after the block.
    std::exception_ptr failure;
    try {
        const QJsonObject payload = co_await withTimeLimit(setup.apiClient.getMap(QStringLiteral("/app/bootstrap")),
                                                           setup.bootstrapLimit, QStringLiteral("gateway bootstrap"));
        qCInfo(lcStartup).noquote() << QStringLiteral("[post-login] bootstrap completed tenantId=%1 role=%2")
                                           .arg(textOf(payload.value(QLatin1String("tenantId"))),
                                                textOf(payload.value(QLatin1String("role"))));
        const AppBootstrap bootstrap = AppBootstrap::fromJson(payload);

        // An empty object here means the profile was optional and failed to load; the mapping
        // below then works from the bootstrap payload alone.
        const QJsonObject profile = co_await safeGetProfile(setup, startingToken);
        // Both requests leave time for another sign-in, so the token is compared before this
        // profile reaches the shared tenant store. A missing or empty token also ends the run
        // here, without an error page.
        if (!co_await accountUnchanged(startingToken))
            co_return std::nullopt;

        co_await safeRefreshActiveTenant(setup, profile);

        const AppSession session = mapMeToSession(profile, bootstrap);
        const std::optional<TenantConfig> config = mapTenantConfig(profile);
        qCInfo(lcStartup).noquote() << QStringLiteral("[post-login] route input activeTenantId=%1 centreId=%2 institutionAccess=%3")
                                           .arg(session.activeTenantId.value_or(QString()),
                                                session.centreId.value_or(QString()),
                                                compactText(bootstrap.institutionAccess));
        // The tenant refresh was another wait. Checking again keeps the mapped session of a
        // replaced account out of the session manager.
        if (!co_await accountUnchanged(startingToken))
            co_return std::nullopt;

        // The record is saved before the session is applied. If the token has changed by then,
        // persistFirebaseProfile throws, the manager keeps its state, and handleFailure sees the
        // different token and drops the failure.
        if (profile.value(QLatin1String("loginMode")).toString() == QLatin1String("firebase"))
            co_await persistFirebaseProfile(profile, startingToken.value_or(QString()));

        // The QPointer turns null if the manager is destroyed during a wait, so it is tested again
        // after the awaits and before each use. The throw lands in the catch below like any other
        // failure.
        if (!manager)
            throw StateError(QStringLiteral("The session manager is gone."));
        co_await manager->applyGatewaySession(session, config);
        if (!manager)
            throw StateError(QStringLiteral("The session manager is gone."));
        // The session stays applied even when the page has gone; only the routing is left out.
        if (!Navigator::isMounted(context))
            co_return manager->session();

        co_await routeAfterAuth(context, manager->session());
        if (!manager)
            throw StateError(QStringLiteral("The session manager is gone."));
        // The result is read back from the manager and not taken from the local copy, so the
        // caller gets the state the manager holds after routing.
        co_return manager->session();
    } catch (...) {
        failure = std::current_exception();
    }
    co_return co_await handleFailure(setup, context, startingToken, failure);
}

// The checks run from cheapest exit to last resort: no page, a changed account, a rejected token,
// a usable saved session, and finally the error page. An authentication failure can turn into a
// network one on the way, so the network branch has to come after it.
QCoro::Task<std::optional<AppSession>> GatewaySessionBootstrap::handleFailure(Setup setup, QPointer<QWidget> context,
                                                                              std::optional<QString> startingToken,
                                                                              std::exception_ptr error)
{
    StartupFailureKind kind = StartupRecovery::classify(error);
    // The error's text stays out of the log: an HTTP error carries the start of the answer's body.
    qCWarning(lcStartup).noquote() << QStringLiteral("STARTUP ERROR type=%1 error=%2 elapsed=bootstrap")
                                          .arg(startupFailureKindName(kind), errorTypeName(error));
    if (!Navigator::isMounted(context))
        co_return std::nullopt;

    // Another sign-in replaced the token meanwhile: whatever this run would show belongs to an
    // account that is no longer signed in, and the newer sign-in routes on its own.
    if (co_await TokenStore().readToken() != startingToken) {
        qCInfo(lcStartup).noquote() << "[post-login] bootstrap failure dropped: the account changed";
        co_return std::nullopt;
    }

    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    if (kind == StartupFailureKind::authentication) {
        // If the session has already ended or the token was replaced, this run shows nothing and
        // leaves the screen as it is.
        if (authority.sessionEnded() || !co_await accountUnchanged(startingToken))
            co_return std::nullopt;
        // One refused request does not end the session by itself; the session authority is asked
        // to confirm the rejection first. The state is tested again afterwards because this wait
        // can change both the session and the token.
        co_await authority.confirmRejection(startingToken.value_or(QString()));
        if (authority.sessionEnded() || !co_await accountUnchanged(startingToken))
            co_return std::nullopt;
        // The session and token survived the confirmation, so the refusal is handled like an
        // unreachable gateway. That opens the way to the saved session below, and to the network
        // message in place of the fatal one.
        kind = StartupFailureKind::network;
    }

    if (kind == StartupFailureKind::network) {
        if (QPointer<SessionManager> manager = SessionRuntime::manager()) {
            const AppSession session = manager->session();
            // A saved session is usable offline if it is signed in and names at least one centre
            // or tenant to open. With no centre, no active tenant and tenantIds of [" "], it fails
            // the test and the error page follows.
            if (session.signedIn
                && (nonBlank(session.centreId) || nonBlank(session.activeTenantId) || nonBlank(firstOf(session.tenantIds)))) {
                qCInfo(lcStartup).noquote() << "STARTUP: bootstrap unreachable; opening the saved session offline centreId="
                                                   + session.centreId.value_or(QString());
                // confirmRejection may have taken long enough for the page to close, so it is
                // checked again. The saved session is returned either way.
                if (Navigator::isMounted(context))
                    co_await routeOfflineFallback(context, session);
                co_return session;
            }
        }
    }

    if (Navigator::isMounted(context)) {
        if (Navigator *navigator = navigatorAround(context)) {
            // After a downgraded authentication failure, error is still the original exception;
            // only kind has changed.
            const QString message = kind == StartupFailureKind::network ? StartupRecovery::networkMessage(error) : kFatalMessage;
            // The callback holds its own copy of setup because it runs long after this coroutine
            // has finished.
            navigator->replaceAll(new PostLoginErrorScreen(message, [setup] { return retry(setup); }));
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> GatewaySessionBootstrap::retry(Setup setup)
{
    // The page that started the first run may be gone by now, so the context is taken afresh from
    // the app's navigator: its top page or, failing that, the navigator itself.
    Navigator *navigator = appNavigatorKey().navigator();
    if (!navigator)
        co_return;
    QWidget *page = navigator->topPage();
    // Both clients are built anew; only the two time limits carry over from the earlier run.
    const GatewaySessionBootstrap fresh(std::make_shared<GatewayClient>(), GatewayApiClient(), setup.bootstrapLimit,
                                        setup.profileLimit);
    co_await fresh.bootstrapAndRoute(page ? page : navigator);
}

QCoro::Task<bool> GatewaySessionBootstrap::accountUnchanged(std::optional<QString> startingToken)
{
    // No token means no account to vouch for, so this answers false even when the store is still
    // empty, as it was at the start.
    if (!startingToken || startingToken->isEmpty())
        co_return false;
    co_return co_await TokenStore().readToken() == startingToken;
}

// Decides from the token how much a failed profile request matters: fatal for a Firebase session,
// tolerated for the others.
QCoro::Task<QJsonObject> GatewaySessionBootstrap::safeGetProfile(Setup setup, std::optional<QString> token)
{
    bool firebase = false;
    try {
        firebase = JwtUtils::decodePayload(token.value_or(QString())).value(QLatin1String("loginMode")).toString()
            == QLatin1String("firebase");
    } catch (...) {
        // A token that cannot be decoded is treated as non-Firebase, which makes the profile
        // optional instead of ending the run here.
        firebase = false;
    }

    std::exception_ptr failure;
    try {
        QJsonObject profile =
            co_await withTimeLimit(setup.client->getProfile(), setup.profileLimit, QStringLiteral("gateway profile"));
        qCInfo(lcStartup).noquote() << "[post-login] profile loaded";
        co_return profile;
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a profile, run would find no loginMode and skip saving the Firebase record, so the
    // failure is passed on to handleFailure. Other sessions continue with an empty object.
    if (firebase)
        std::rethrow_exception(failure);
    qCInfo(lcStartup).noquote() << "[post-login] profile load skipped:" << errorTypeName(failure);
    co_return QJsonObject();
}

QCoro::Task<> GatewaySessionBootstrap::safeRefreshActiveTenant(Setup setup, QJsonObject profile)
{
    try {
        // A loaded profile is applied directly, which spares a second request; the store fetches
        // for itself only when the profile is empty. Exceptions stop here, so a failed refresh
        // does not block the sign-in.
        if (!profile.isEmpty())
            co_await ActiveTenantStore::instance().applyServerProfile(profile);
        else
            co_await ActiveTenantStore::instance().refreshFromMe(setup.client);
        qCInfo(lcStartup).noquote() << "[post-login] active tenant store refreshed";
    } catch (...) {
        qCInfo(lcStartup).noquote() << "[post-login] active tenant refresh skipped:"
                                    << describeError(std::current_exception());
    }
}

QCoro::Task<> GatewaySessionBootstrap::persistFirebaseProfile(QJsonObject profile, QString token)
{
    const QJsonValue uid = profile.value(QLatin1String("uid"));
    const bool firebase = profile.value(QLatin1String("loginMode")).toString() == QLatin1String("firebase");
    // This method is public, so it tests its own preconditions: Firebase mode, a non-empty string
    // uid, and a stored token equal to the one passed in. It throws before anything is written, so
    // a record cannot pair one account's profile with another's token.
    const std::optional<QString> stored = co_await TokenStore().readToken();
    if (!firebase || !uid.isString() || uid.toString().isEmpty() || stored != token)
        throw SessionChangedError();

    AuthSession record;
    record.token = token;
    // The parent default covers a missing or null role; a role sent as an empty string is kept as
    // it is.
    record.role = optionalText(profile.value(QLatin1String("role"))).value_or(QStringLiteral("parent"));
    record.tenantId = textOf(json::firstPresent(profile, {"activeTenantId", "active_tenant_id", "tenantId", "tenant_id"})).trimmed();
    record.centreId = textOf(profile.value(QLatin1String("centreId")));
    record.userSlug = uid.toString();
    record.centreName = textOf(profile.value(QLatin1String("centreName")));
    record.displayName = textOf(profile.value(QLatin1String("displayName")));
    record.guardianId = textOf(json::firstPresent(profile, {"guardianId", "uid"}));

    const QJsonValue slugs = profile.value(QLatin1String("studentSlugs"));
    // A missing or null list simply leaves the record's list empty. Any other non-array throws,
    // and since the write is the last step, no half-filled record is stored.
    if (json::isPresent(slugs) && !slugs.isArray())
        throw StateError(QStringLiteral("The profile's studentSlugs is not a list."));
    for (const QJsonValue &slug : slugs.toArray())
        record.studentSlugs.append(textOf(slug));
    const QJsonValue linked = profile.value(QLatin1String("linkedStudents"));
    if (json::isPresent(linked) && !linked.isArray())
        throw StateError(QStringLiteral("The profile's linkedStudents is not a list."));
    for (const QJsonValue &student : linked.toArray()) {
        // Entries that are not objects are skipped without an error, unlike a linkedStudents value
        // that is not a list at all.
        if (student.isObject())
            record.linkedStudents.append(student.toObject());
    }

    const SessionStorage storage;
    co_await storage.write(record);
}

QCoro::Task<> GatewaySessionBootstrap::routeOfflineFallback(QPointer<QWidget> context, AppSession session)
{
    // The store has to be hydrated before current() is read, since that call does not wait. The
    // page is tested after both awaits because it may close during either.
    co_await ActiveTenantStore::instance().ensureHydrated();
    const ActiveTenantContext tenant = ActiveTenantStore::instance().current();
    const AffiliationStore affiliation;
    const bool affiliated = co_await affiliation.isAffiliated();
    if (!Navigator::isMounted(context))
        co_return;

    const bool staff = isStaff(session.role);
    const QString bootstrapRole = session.bootstrap ? session.bootstrap->role.trimmed().toLower() : QString();
    const QString bootstrapGuardian = session.bootstrap ? session.bootstrap->guardianId.trimmed() : QString();
    // Any one hint of a guardian is enough. This keeps an affiliated user off the institution
    // dashboard but does not affect staff: a guest role with bootstrap role "guardian", affiliated
    // and with a centre, ends at the public home.
    const bool guardianLike = isParent(session.role) || bootstrapRole.contains(QLatin1String("guardian"))
        || bootstrapRole.contains(QLatin1String("parent")) || !bootstrapGuardian.isEmpty() || nonBlank(session.guardianId);
    const std::optional<QString> bootstrapCentre =
        session.bootstrap ? std::optional<QString>(bootstrapCentreId(*session.bootstrap)) : std::nullopt;
    // The order is the preference: centre ids come before tenant ids, and within each pair the
    // session comes before the tenant store. The first entry of a tenant list is the last resort.
    const QString centreKey = firstNonEmpty({session.centreId, bootstrapCentre, tenant.activeCentreId,
                                             session.activeTenantId, tenant.activeTenantId, firstOf(session.tenantIds),
                                             firstOf(tenant.tenantIds)});
    const QString role = userRoleName(session.role);
    const QString flag = affiliated ? QStringLiteral("true") : QStringLiteral("false");

    // Staff qualify by role alone. Others need the affiliation, a centre key and no guardian hint.
    if (staff || (affiliated && !centreKey.isEmpty() && !guardianLike)) {
        const QString centre = firstNonEmpty({centreKey, tenant.activeCentreId, tenant.activeTenantId});
        // Staff with no centre or tenant id at all fall through. They are not parents either, so
        // they reach the public home below.
        if (!centre.isEmpty()) {
            qCInfo(lcStartup).noquote()
                << QStringLiteral("[post-login] offline route target institutionDashboard role=%1 bootstrapRole=%2 affiliated=%3 franchiseId=%4")
                       .arg(role, bootstrapRole, flag, centre);
            AppNav::toInstitutionDashboard(context, centre, offlineFranchiseName(session));
            co_return;
        }
    }
    if (isParent(session.role)) {
        qCInfo(lcStartup).noquote()
            << QStringLiteral("[post-login] offline route target parentDashboard role=%1 affiliated=%2").arg(role, flag);
        // Unlike centreKey, this list leaves out the centre taken from the bootstrap payload and
        // tries the session's active tenant before the store's centre.
        const QString franchise = firstNonEmpty({session.centreId, session.activeTenantId, tenant.activeCentreId,
                                                 tenant.activeTenantId, firstOf(session.tenantIds), firstOf(tenant.tenantIds)});
        ParentDashboardMove move;
        // An empty id is turned into none, so the dashboard can tell an unknown franchise from a
        // named one.
        move.franchiseId = franchise.isEmpty() ? std::nullopt : std::optional<QString>(franchise);
        move.replace = true;
        AppNav::toParentDashboard(context, session.role == UserRole::affiliatedParent, move);
        co_return;
    }
    qCInfo(lcStartup).noquote()
        << QStringLiteral("[post-login] offline route target publicHome role=%1 affiliated=%2").arg(role, flag);
    // The sign-in screen would restore this same session at once and come straight back here.
    LocalSessionCleanup::suppressAutoRestoreOnce();
    AppNav::toPublicHome(context);
}

AppSession GatewaySessionBootstrap::mapMeToSession(const QJsonObject &profile, const AppBootstrap &bootstrap)
{
    AppSession session;
    session.role = mapRole(profile, bootstrap);

    // The profile's own list is kept apart because session.tenantIds may be filled from the
    // bootstrap. Profile tenants ["t1","t2"] without an active id give active "t1"; no profile
    // tenants and bootstrap tenant "t9" give the list ["t9"] and active "t9".
    const QStringList profileTenants = readStringList(json::firstPresent(profile, {"tenantIds", "tenant_ids"}));
    session.tenantIds = profileTenants;
    if (session.tenantIds.isEmpty() && !bootstrap.tenantId.trimmed().isEmpty())
        session.tenantIds = QStringList{bootstrap.tenantId.trimmed()};

    // An active id in the profile wins even if tenantIds does not list it.
    if (const std::optional<QString> active = optionalText(json::firstPresent(profile, {"activeTenantId", "active_tenant_id"})))
        session.activeTenantId = active;
    else if (!profileTenants.isEmpty())
        session.activeTenantId = profileTenants.first();
    else if (!bootstrap.tenantId.isEmpty())
        session.activeTenantId = bootstrap.tenantId;

    // The centre comes from the bootstrap payload alone, and stays unset when that yields nothing.
    const QString centre = bootstrapCentreId(bootstrap);
    if (!centre.isEmpty())
        session.centreId = centre;
    session.userId = textOf(json::firstPresent(profile, {"uid", "userSlug", "user_slug"}));
    session.displayName = readDisplayName(profile);
    if (session.displayName.isEmpty())
        session.displayName = bootstrapDisplayName(bootstrap);
    session.email = textOf(profile.value(QLatin1String("email")));
    // Only parent roles get a guardian id here. This depends on session.role, so the role has to
    // be mapped first.
    if (isParent(session.role))
        session.guardianId = textOf(json::firstPresent(profile, {"guardianId", "guardian_id", "userSlug", "user_slug", "uid"}));
    session.studentSlugs = bootstrap.studentSlugs;
    session.signedIn = true;
    session.resolved = true;
    session.issuedAt = Clock::now();
    // The payload stays with the session because the offline route later reads its role, guardian
    // and centres without the gateway.
    session.bootstrap = bootstrap;
    return session;
}

// The first matching rule wins, so the order of the tests is part of the result. For example, role
// "institution_admin" with guardianId "g7" and no centre becomes parent, since the guardian test
// comes before the institution ones.
UserRole GatewaySessionBootstrap::mapRole(const QJsonObject &profile, const AppBootstrap &bootstrap)
{
    const QJsonValue roleValue = json::firstPresent(profile, {"role", "zentaroRole", "zentaro_role"});
    // The bootstrap role stands in only when the profile has none. The texts are lower-cased
    // because the comparisons below use lower-case words.
    const QString role = (json::isPresent(roleValue) ? textOf(roleValue) : bootstrap.role).toLower();
    const QString platform = textOf(json::firstPresent(profile, {"platformRole", "platform_role"})).toLower();
    const QString accountType =
        bootstrap.institutionAccess ? textOf(bootstrap.institutionAccess->value(QLatin1String("accountType"))).toLower() : QString();
    const QJsonValue guardianValue = json::firstPresent(profile, {"guardianId", "guardian_id"});
    const QString guardian = (json::isPresent(guardianValue) ? textOf(guardianValue) : bootstrap.guardianId).trimmed();

    const auto roleHas = [&role](const char *word) { return role.contains(QLatin1String(word)); };
    const auto eitherHas = [&](const char *word) { return roleHas(word) || platform.contains(QLatin1String(word)); };
    const auto adminRole = [&] {
        // A bare "admin" must match exactly, while the other forms match as parts of the text.
        // "institution_admin" passes because it holds both words; "platform_admin" does not pass
        // and ends up as guest if nothing else matches.
        return role == QLatin1String("admin") || (roleHas("institution") && roleHas("admin")) || roleHas("centre_admin")
            || roleHas("tenant_admin") || roleHas("owner");
    };

    if (platform == QLatin1String("super_admin") || roleHas("super"))
        return UserRole::superAdmin;
    if (eitherHas("parent") || eitherHas("guardian") || !guardian.isEmpty()) {
        // A centre in the profile marks the parent as affiliated even when neither role text says
        // so. The bootstrap's centre is not consulted.
        const QString activeCentre = textOf(json::firstPresent(profile, {"activeCentreId", "active_centre_id", "centreId"})).trimmed();
        if (!activeCentre.isEmpty() || eitherHas("affiliated"))
            return UserRole::affiliatedParent;
        return UserRole::parent;
    }
    // The account type is tested before the remaining role words: "institution_user" with role
    // "student" gives institutionStaff, and "individual" with role "teacher" gives parent.
    if (accountType == QLatin1String("institution_user"))
        return adminRole() ? UserRole::institutionAdmin : UserRole::institutionStaff;
    if (accountType == QLatin1String("parent") || accountType == QLatin1String("individual"))
        return UserRole::parent;
    if (adminRole())
        return UserRole::institutionAdmin;
    if (roleHas("institution") || roleHas("teacher") || roleHas("franchise") || roleHas("staff"))
        return UserRole::institutionStaff;
    if (roleHas("affiliated"))
        return UserRole::affiliatedParent;
    // An unknown or empty role gets the guest role instead of an error.
    return UserRole::guest;
}

std::optional<TenantConfig> GatewaySessionBootstrap::mapTenantConfig(const QJsonObject &profile)
{
    const QJsonValue configValue = json::firstPresent(profile, {"tenantConfig", "tenant_config"});
    // None tells the session manager that the profile brought no configuration, as opposed to one
    // filled with defaults.
    if (!configValue.isObject())
        return std::nullopt;
    const QJsonObject config = configValue.toObject();

    TenantConfig tenant;
    if (const std::optional<QString> active = optionalText(json::firstPresent(profile, {"activeTenantId", "active_tenant_id"})))
        tenant.activeTenantId = *active;
    else
        tenant.activeTenantId = firstOf(readStringList(json::firstPresent(profile, {"tenantIds", "tenant_ids"}))).value_or(QString());
    // Name and colours are assigned only when the profile supplies them, so otherwise
    // TenantConfig's own defaults remain.
    if (const std::optional<QString> name = optionalText(config.value(QLatin1String("name"))))
        tenant.name = *name;

    const QJsonObject branding = config.value(QLatin1String("branding")).toObject();
    if (const std::optional<QRgb> primary = tryColor(json::firstPresent(branding, {"primaryColor", "primary_color"})))
        tenant.branding.primaryColor = *primary;
    if (const std::optional<QRgb> secondary = tryColor(json::firstPresent(branding, {"secondaryColor", "secondary_color"})))
        tenant.branding.secondaryColor = *secondary;
    tenant.branding.logoUrl = textOf(json::firstPresent(branding, {"logoUrl", "logo_url"}));

    // toObject gives an empty object for a missing or mistyped value, so a profile without modules
    // goes through the same lines, and boolValue then decides each switch.
    const QJsonObject modules = config.value(QLatin1String("modules")).toObject();
    tenant.modules.lessons = boolValue(json::firstPresent(modules, {"lessonsEnabled", "lessons_enabled", "lessons"}));
    tenant.modules.arcade = boolValue(json::firstPresent(modules, {"arcadeEnabled", "arcade_enabled", "arcade"}));
    tenant.modules.roster = boolValue(json::firstPresent(modules, {"rosterEnabled", "roster_enabled", "roster"}));
    tenant.modules.evaluations = boolValue(json::firstPresent(modules, {"evaluationsEnabled", "evaluations_enabled", "evaluations"}));
    tenant.modules.notifications =
        boolValue(json::firstPresent(modules, {"notificationsEnabled", "notifications_enabled", "notifications"}));
    return tenant;
}

QStringList GatewaySessionBootstrap::readStringList(const QJsonValue &value)
{
    QStringList list;
    // A value that is not an array yields an empty list, and empty items are dropped: ["t1",""]
    // becomes ["t1"]. Callers can therefore take the first item as a usable id.
    for (const QJsonValue &item : value.toArray()) {
        const QString text = textOf(item);
        if (!text.isEmpty())
            list.append(text);
    }
    return list;
}

bool GatewaySessionBootstrap::boolValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString().toLower();
        // Only these two words mean off, in any letter case; other text, such as "no" or an empty
        // string, counts as on.
        return text != QLatin1String("false") && text != QLatin1String("0");
    }
    // Missing, null, array and object values count as on, so a module stays enabled until the
    // configuration explicitly turns it off.
    return true;
}

std::optional<QRgb> GatewaySessionBootstrap::tryColor(const QJsonValue &value)
{
    if (!json::isPresent(value))
        return std::nullopt;
    QString text = textOf(value).trimmed().remove(QLatin1Char('#'));
    if (text.isEmpty())
        return std::nullopt;
    // Six digits carry no alpha, so full opacity is put in front: "#3366CC" becomes "FF3366CC" and
    // then 0xFF3366CC. Eight digits are read as alpha, red, green, blue.
    if (text.size() == 6)
        text.prepend(QLatin1String("FF"));
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 16);
    // Text that is not hexadecimal, or too large for 64 bits, gives none, and the caller keeps its
    // default colour.
    if (!ok)
        return std::nullopt;
    return QRgb(number & 0xFFFFFFFFu);
}

QString GatewaySessionBootstrap::readDisplayName(const QJsonObject &profile)
{
    const QString first = textOf(json::firstPresent(profile, {"first_name", "firstName", "given_name", "givenName"})).trimmed();
    const QString surname =
        textOf(json::firstPresent(profile, {"surname", "last_name", "lastName", "family_name", "familyName"})).trimmed();
    // Both parts are needed. With only given_name "Ana" and username "ana7", the result is "ana7",
    // because a lone first name is not used and the list below is searched instead.
    if (!first.isEmpty() && !surname.isEmpty())
        return first + QLatin1Char(' ') + surname;
    return textOf(json::firstPresent(profile, {"displayName", "display_name", "guardianName", "guardian_name", "parentName",
                                         "parent_name", "fullName", "full_name", "name", "username", "email"}))
        .trimmed();
}

QString GatewaySessionBootstrap::bootstrapCentreId(const AppBootstrap &bootstrap)
{
    // A centre key in the payload settles the matter even when its value is empty or null: the
    // result is then empty and the sources below are not tried.
    if (bootstrap.hasCentreKey)
        return bootstrap.centreId.value_or(QString()).trimmed();
    if (bootstrap.institutionAccess) {
        const QString access = textOf(bootstrap.institutionAccess->value(QLatin1String("centreId"))).trimmed();
        if (!access.isEmpty())
            return access;
    }
    // List order decides: the first entry with a usable id is taken, and entries without one are
    // passed over.
    for (const QJsonObject &entry : bootstrap.centres) {
        const QString id = centreEntryId(entry);
        if (!id.isEmpty())
            return id;
    }
    return QString();
}

QString GatewaySessionBootstrap::bootstrapDisplayName(const AppBootstrap &bootstrap)
{
    const QString centre = bootstrapCentreId(bootstrap);
    for (const QJsonObject &entry : bootstrap.centres) {
        // The name must belong to the centre the session will use, so other entries are skipped. A
        // matching entry without a name does not stop the search; the centre id, or the tenant id
        // when there is no centre, is the final fallback.
        if (centreEntryId(entry) != centre)
            continue;
        const QString name =
            textOf(json::firstPresent(entry, {"displayName", "display_name", "name", "franchiseName", "franchise_name"})).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return centre.isEmpty() ? bootstrap.tenantId : centre;
}

QString GatewaySessionBootstrap::firstNonEmpty(std::initializer_list<std::optional<QString>> values)
{
    for (const std::optional<QString> &value : values) {
        // The result is trimmed as well as the test: none, "  " and " c1 " give "c1". An empty
        // string means that no candidate held text.
        if (value && !value->trimmed().isEmpty())
            return value->trimmed();
    }
    return QString();
}

QString GatewaySessionBootstrap::offlineFranchiseName(const AppSession &session)
{
    std::optional<QString> entryName;
    if (session.bootstrap && !session.bootstrap->centres.isEmpty())
        entryName = textOf(json::firstPresent(session.bootstrap->centres.first(), {"name", "franchiseName", "displayName"})).trimmed();
    // The fixed last candidate ensures that the dashboard gets a non-empty title even when the
    // centre and the session have no name.
    return firstNonEmpty({entryName, session.displayName, QStringLiteral("Center")});
}
