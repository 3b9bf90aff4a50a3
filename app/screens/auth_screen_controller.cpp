/*
 * Drives the sign-in page through the automatic restore at opening, the centre account login and
 * the reset of a saved sign-in, all working on one shared m_state. The constructor launches
 * open(), which waits for the start-up gate, settles the account choice and, if asked to, runs the
 * restore under a watchdog. Login and reset start from page actions and shut each other out
 * through the loading flag. Flows report progress by writing m_state and emitting changed(), and
 * end either by navigating away from the page or by leaving the form with a message. The
 * controller can be destroyed while a flow is suspended, so flows keep a QPointer to it and test
 * that before touching members again.
 */
#include "screens/auth_screen_controller.h"

#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "core/async.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/app_session.h"
#include "backend/session/device_token_service.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/player_credential.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_storage.h"
#include "backend/session/startup_recovery.h"
#include "core/startup_gate.h"
#include "data/database/sign_in_rows.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "platform/package_info.h"
#include "platform/preferences.h"
#include "screens/auth_login_feedback.h"
#include "screens/gateway_session_bootstrap.h"
#include "screens/post_login_router.h"
#include "features/services/app_services/auth_coordinator.h"
#include "backend/sync/node_sync_service.h"
#include "kit/ui/app_nav.h"

#include <QVariantMap>
#include <QWidget>

#include <type_traits>

const QString AuthScreenController::kSessionExpiredText = QStringLiteral("Your session has expired. Please sign in again.");
const QString AuthScreenController::kUseZentaroKey = QStringLiteral("login_use_zentaro");

namespace {
// Used both as the time limit's label and as the mark by which attemptAutoRestore tells its own
// timeout from that of a single step, so no step may use the same text.
const QString kWatchdogLabel = QStringLiteral("Startup watchdog");
const QString kLastAppVersionKey = QStringLiteral("last_successful_app_version");
const QString kLastLoginEmailKey = QStringLiteral("last_main_login_email");
const QString kCenter = QStringLiteral("Center");

// Matches by substring and ignores case, so "Parent" and "legal_guardian" both count, while an
// empty role does not.
bool namesParent(const QString &role)
{
    const QString lowered = role.toLower();
    return lowered.contains(QLatin1String("guardian")) || lowered.contains(QLatin1String("parent"));
}

// Tests for emptiness without trimming: a string of spaces would come back as a value. The callers
// here pass a slug they have already trimmed.
std::optional<QString> nonBlank(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A fresh coordinator per attempt, over the root scope's clients.
QCoro::Task<AuthCoordinatorResult> signInWithCentreAccount(QString email, QString password, SignInAttempt attempt)
{
    RootScope *scope = RootScope::current();
    if (!scope)
        throw StateError(QStringLiteral("No root scope"));
    const AuthCoordinator coordinator(scope->authApiProvider(), scope->studentsApiProvider());
    co_return co_await coordinator.signInWithZentaro(email, password, attempt);
}


// A coroutine although nothing in it waits, because loginStep takes a function that returns a
// task.
QCoro::Task<Preferences *> openPreferences()
{
    co_return &Preferences::instance();
}

QCoro::Task<> removePreference(Preferences *preferences, QString key)
{
    preferences->remove(key);
    co_return;
}

QCoro::Task<SessionData> readSavedSession()
{
    const SessionStorage storage;
    co_return co_await storage.read();
}

QCoro::Task<> saveAffiliation(bool affiliated)
{
    const AffiliationStore store;
    co_await store.setAffiliated(affiliated);
}

QCoro::Task<std::optional<QString>> readIdentityParentToken()
{
    const TokenStore tokens;
    co_return co_await tokens.readIdentityParentToken();
}

QCoro::Task<PackageInfo> readPackageInfo()
{
    co_return PackageInfo::fromBuild();
}

// These roles let routeCachedStartupSession open the saved staff dashboard without asking the
// gateway first.
bool isStaffRole(UserRole role)
{
    return role == UserRole::institutionStaff || role == UserRole::institutionAdmin || role == UserRole::superAdmin;
}

// The e-mail is written before the affiliation, so if saving the affiliation throws, the new
// e-mail is already stored.
QCoro::Task<> saveLoginPreferences(Preferences *preferences, QString email, bool institution)
{
    preferences->setString(kLastLoginEmailKey, email);
    co_await saveAffiliation(institution);
}

// Catches everything itself, since it is launched without an owner and nobody awaits it: a failed
// drain is logged and leaves the login as it is.
QCoro::Task<> drainOutboxInBackground()
{
    try {
        co_await NodeSyncService::instance().drainPending(50);
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ background node sync drain failed:" << describeError(std::current_exception());
    }
}

QCoro::Task<> registerDeviceInBackground()
{
    try {
        co_await DeviceTokenService::instance().registerAfterLogin();
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ non-blocking device token registration failed:"
                                       << describeError(std::current_exception());
    }
}
} // namespace

// Each limit has to be listed here by hand. One that is added to the struct but not to this list
// would keep its default, and the family limits are set through their own uniform().
AuthScreenLimits AuthScreenLimits::uniform(ms limit)
{
    AuthScreenLimits limits;
    for (ms *value : {&limits.watchdog, &limits.openSavedPreferences, &limits.clearSkipFlag, &limits.readSavedAppSession,
                      &limits.restoreAccountType, &limits.restoreGatewaySession, &limits.restoreDashboardRoute,
                      &limits.readParentToken, &limits.readAppVersion, &limits.readSavedSession,
                      &limits.contactLoginServer, &limits.checkCentreCache, &limits.saveSessionLocally,
                      &limits.openLocalPreferences, &limits.saveLoginPreferences, &limits.loadGatewayProfile})
        *value = limit;
    limits.family = FamilySignInLimits::uniform(limit);
    return limits;
}

// Hands the watchdog label to the base class, then replaces the message, so the label stays
// available to code that handles it as a TimeoutException.
StartupWatchdogExpired::StartupWatchdogExpired() : TimeoutException(kWatchdogLabel)
{
    setMessage(QStringLiteral("Startup watchdog expired"));
}

// The page is the QObject parent and so deletes the controller. A QCoro task starts running as
// soon as it is called, so open() runs up to its first wait inside this constructor; m_state must
// therefore be filled in before the launch.
AuthScreenController::AuthScreenController(QWidget *page, bool autoRestore, AuthTab initialTab,
                                           std::optional<bool> useZentaroAccount, AuthScreenLimits limits)
    : QObject(page), m_page(page), m_limits(limits)
{
    m_state.tab = initialTab;
    if (KestrovaSessionAuth::instance().sessionEnded())
        m_state.info = kSessionExpiredText;
    ErrorZone::launch(open(autoRestore, useZentaroAccount), this);
}

QCoro::Task<> AuthScreenController::open(bool autoRestore, std::optional<bool> preset)
{
    // Becomes null once the controller is destroyed. After a wait it has to be tested before any
    // member is used, since the coroutine frame can outlive the object.
    QPointer<AuthScreenController> self(this);
    // The page takes its place in the navigator first; at start-up it shows its waiting page
    // while the saved tokens are still being restored, and reads nothing before they are.
    co_await yieldToEventLoop();
    if (!self)
        co_return;
    co_await StartupGate::passed();
    if (!self)
        co_return;
    Preferences &preferences = Preferences::instance();
    bool choice = false;
    // An account choice given by the caller wins over the remembered one and replaces it for later
    // starts. Without it the stored value counts, and with nothing stored the choice is false, the
    // family account.
    if (preset) {
        choice = *preset;
        try {
            preferences.setBool(kUseZentaroKey, choice);
        } catch (...) {
            // The choice still holds for this screen; a stuck waiting page would not help anyone.
            qCWarning(lcStartup).noquote() << "⚠️ account choice not saved:" << describeError(std::current_exception());
        }
    } else {
        choice = preferences.getBool(kUseZentaroKey).value_or(false);
    }
    m_state.useZentaro = choice;
    Q_EMIT changed();
    if (autoRestore) {
        co_await attemptAutoRestore(choice);
    } else {
        // With no restore to wait for, the waiting state has to be ended here; on the other branch
        // attemptAutoRestore does it.
        m_state.restoring = false;
        Q_EMIT changed();
    }
}

// A page that has no navigator counts as mounted, so the controller also works where the page
// stands alone. With a navigator, the page must still be mounted in it; a deleted page gives
// false.
bool AuthScreenController::mounted() const
{
    if (!m_page)
        return false;
    return !Navigator::of(m_page) || Navigator::isMounted(m_page);
}

// Unlike setError and setInfo this does not ask mounted(), so a phase is recorded even after the
// page has been replaced. Callers must have checked that the controller itself still exists.
void AuthScreenController::setLoginPhase(const QString &label)
{
    qCInfo(lcStartup).noquote() << "[login-phase]" << label;
    m_state.loginPhase = label;
    Q_EMIT changed();
}

// An error drops the info text, whereas setInfo leaves an error standing. A flow that wants just
// its info shown must reset the error first, as runResetSavedSignIn does.
void AuthScreenController::setError(const QString &message)
{
    if (!mounted())
        return;
    m_state.error = message;
    m_state.info.reset();
    Q_EMIT changed();
}

void AuthScreenController::setInfo(const QString &message)
{
    if (!mounted())
        return;
    m_state.info = message;
    Q_EMIT changed();
}

// Runs one named step: the label becomes the shown phase, the timeout's label and the log entry.
// After the wait no member is touched, so it can finish even if the controller is gone. `start`
// dies with this frame while a timed-out action may still run, so pass a plain lambda that calls a
// coroutine with arguments by value; a lambda that is itself a coroutine would lose its captures.
template<typename T>
QCoro::Task<T> AuthScreenController::loginStep(QString label, std::function<QCoro::Task<T>()> start,
                                               std::chrono::milliseconds limit, std::function<void()> onAbandon)
{
    setLoginPhase(label);
    try {
        // The limit ends only the wait: the action runs on and its late effects check the page;
        // `onAbandon` makes sure a late sign-in answer stores nothing.
        if constexpr (std::is_void_v<T>) {
            co_await withTimeLimit(start(), limit, label, std::move(onAbandon));
            co_return;
        } else {
            co_return co_await withTimeLimit(start(), limit, label, std::move(onAbandon));
        }
    } catch (...) {
        qCWarning(lcStartup).noquote() << QStringLiteral("[login-phase] failed phase=\"%1\" type=%2")
                                              .arg(label, errorTypeName(std::current_exception()));
        // Rethrown so that the calling flow stops at this step. The phase keeps the failed step's
        // label, which attemptAutoRestore then puts in its log line.
        throw;
    }
}

// The family flows run their steps through this runner too.
template QCoro::Task<> AuthScreenController::loginStep<void>(QString, std::function<QCoro::Task<>()>, std::chrono::milliseconds,
                                                             std::function<void()>);

// ---- automatic restore -------------------------------------------------------------------------

QCoro::Task<> AuthScreenController::attemptAutoRestore(bool choice)
{
    // The watchdog bounds the sum of the steps, which their own limits do not. With the default
    // limits, opening the preferences in 11 s and reading the session in 8 s both stay under 12 s,
    // yet together they pass the watchdog's 18 s and the restore is given up.
    QPointer<AuthScreenController> self(this);
    std::exception_ptr failure;
    try {
        try {
            co_await withTimeLimit(restorePersistedSession(choice), m_limits.watchdog, kWatchdogLabel);
        } catch (const TimeoutException &e) {
            // A timeout with another label comes from a single step and is passed on unchanged, so
            // the classification below sees which of the two happened.
            if (e.label() == kWatchdogLabel)
                throw StartupWatchdogExpired();
            throw;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const StartupFailureKind kind = StartupRecovery::classify(failure);
        // The controller may be gone by now, and then m_state must not be read. The failure is
        // still logged, with "null" as its phase.
        const QString phase = self && m_state.loginPhase ? *m_state.loginPhase : QStringLiteral("null");
        qCWarning(lcStartup).noquote() << QStringLiteral("STARTUP ERROR type=%1 error=%2 phase=%3")
                                              .arg(startupFailureKindName(kind), errorTypeName(failure), phase)
                                       << "\n" << describeError(failure);
        if (self) {
            // A failed restore is shown as info and not as an error: the form below it remains
            // usable and the user can simply log in.
            switch (kind) {
            case StartupFailureKind::authentication:
                setInfo(QStringLiteral("Your saved login is no longer valid. Please log in again."));
                break;
            case StartupFailureKind::network:
                setInfo(StartupRecovery::networkMessage(failure));
                break;
            case StartupFailureKind::fatal:
                setInfo(QStringLiteral("Kestrova could not finish starting. Please retry or log in again."));
                break;
            }
        }
    }
    // Reached after success and failure alike. If the restore has moved on to another page,
    // mounted() is false and nothing changes; otherwise this ends the waiting state and lets the
    // form show.
    if (self && mounted()) {
        m_state.restoring = false;
        Q_EMIT changed();
    }
}

// Tries the saved sign-ins in a fixed order: ended session, player credential, skip flag, saved
// app session, parent token. The first that applies decides, and returning without navigation
// leaves the user at the form. Failures are thrown to attemptAutoRestore, which words the message.
QCoro::Task<> AuthScreenController::restorePersistedSession(bool choice)
{
    QPointer<AuthScreenController> self(this);
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();

    setLoginPhase(QStringLiteral("STARTUP: reading saved login"));
    Preferences *preferences = co_await loginStep<Preferences *>(QStringLiteral("Opening saved login preferences"),
                                                                 openPreferences, m_limits.openSavedPreferences);
    if (!self)
        co_return;

    // Both conditions stop the restore, but the expiry text is set just for a session that has
    // ended. The stored flag alone leads to the form with no message from here.
    if (authority.sessionEnded() || preferences->getBool(TokenStore::kReauthenticationRequiredKey).value_or(false)) {
        if (authority.sessionEnded())
            setInfo(kSessionExpiredText);
        co_return;
    }

    // Awaited outside loginStep, so the shown phase does not change and the watchdog is the one
    // limit this class puts on it.
    const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
    if (!self)
        co_return;
    // Checked before the skip flag and the saved session, so a device with a player credential
    // goes to player mode whatever those hold. An invalid credential ends at the form and does not
    // fall through to the other sign-ins.
    if (playerCredential(token)) {
        const CachedSessionValidation validation = co_await authority.validateCachedSession();
        if (!self || !mounted())
            co_return;
        if (validation == CachedSessionValidation::invalid) {
            setInfo(kSessionExpiredText);
            co_return;
        }
        Navigator::require(m_page).replaceAll(new PlayerModeScreen());
        co_return;
    }

    // Comes before the skip flag is looked at, so the current app version is recorded even on a
    // start that skips the restore.
    co_await migrateStartupPreferences(preferences);
    if (!self)
        co_return;

    // Works for one start: the flag is removed and the form shows, and the next start restores as
    // usual. If the removal fails, the step throws and the flag may still be set next time.
    if (preferences->getBool(TokenStore::kSkipAutoRestoreOnceKey).value_or(false)) {
        co_await loginStep<void>(
            QStringLiteral("Clearing skipped restore flag"),
            [preferences] { return removePreference(preferences, TokenStore::kSkipAutoRestoreOnceKey); },
            m_limits.clearSkipFlag);
        co_return;
    }

    const SessionData record = co_await loginStep<SessionData>(QStringLiteral("Reading saved app session"),
                                                               readSavedSession, m_limits.readSavedAppSession);
    if (!self)
        co_return;

    if (record.signedIn) {
        const CachedSessionValidation validation = co_await authority.validateCachedSession();
        if (!self || !mounted())
            co_return;
        if (validation == CachedSessionValidation::invalid) {
            setInfo(kSessionExpiredText);
            co_return;
        }
        // The saved dashboard may open without the gateway: the session it works in is bound here.
        co_await SessionRuntime::ensureManager();
        if (!self || !mounted())
            co_return;
        // The saved record decides the account type from here on, not the remembered choice. With
        // choice false and the saved role "teacher", the selector is switched to the centre
        // account; that switch changes m_state but is not written to the preferences.
        const bool institution = isInstitutionSession(record);
        co_await loginStep<void>(QStringLiteral("Restoring account type"), [institution] { return saveAffiliation(institution); },
                                 m_limits.restoreAccountType);
        if (!self || !mounted())
            co_return;
        if (institution != m_state.useZentaro) {
            m_state.useZentaro = institution;
            Q_EMIT changed();
        }
        qCInfo(lcStartup).noquote() << QStringLiteral("[post-login] auto-restore using cached session role=%1 franchise=%2 affiliated=%3")
                                           .arg(record.role, record.centreSlug, institution ? QStringLiteral("true")
                                                                                            : QStringLiteral("false"));
        // True means that routing is finished, which includes an ended session or a closed page.
        // False sends the record on to the slower routes below.
        const bool routed = co_await routeCachedStartupSession(record, institution);
        if (!self || routed)
            co_return;
        if (institution) {
            qCInfo(lcStartup).noquote() << "[post-login] auto-restore starting gateway bootstrap";
            // The step captures a guarded pointer to the page and not `this`, because after a
            // timeout the bootstrap may still be running when the controller is gone.
            QPointer<QWidget> page = m_page;
            co_await loginStep<void>(QStringLiteral("Restoring gateway session"),
                                     [page] { return GatewaySessionBootstrap::bootstrapAndRouteFrom(page); },
                                     m_limits.restoreGatewaySession);
        } else {
            co_await loginStep<void>(QStringLiteral("Restoring dashboard route"), [this, record] { return routeAfterLogin(record); },
                                     m_limits.restoreDashboardRoute);
        }
        co_return;
    }

    // Reached when no app session is saved. The parent token is tried just for the family account,
    // and a token of blanks counts as none.
    if (!choice) {
        const std::optional<QString> stored = co_await loginStep<std::optional<QString>>(
            QStringLiteral("Reading parent saved token"), readIdentityParentToken, m_limits.readParentToken);
        if (!self)
            co_return;
        const QString parentToken = stored.value_or(QString()).trimmed();
        if (!parentToken.isEmpty() && mounted()) {
            setLoginPhase(QStringLiteral("Restoring parent session"));
            Navigator::require(m_page).replaceAll(new PostLoginRouter(parentToken));
        }
    }
    // Otherwise the centre account is chosen and nothing is saved: the form shows.
}

// A parent role wins over everything else; after that any role or any centre is enough. "Parent"
// with centre "north" gives false, "teacher" without a centre gives true, an empty role with
// centre "north" gives true, and a record with neither gives false.
bool AuthScreenController::isInstitutionSession(const SessionData &record)
{
    const QString role = record.role.trimmed().toLower();
    if (namesParent(role))
        return false;
    return !role.isEmpty() || !record.centreSlug.trimmed().isEmpty();
}

QCoro::Task<bool> AuthScreenController::routeCachedStartupSession(SessionData record, bool institution)
{
    QPointer<AuthScreenController> self(this);
    if (KestrovaSessionAuth::instance().sessionEnded())
        co_return true;

    const QString role = record.role.trimmed().toLower();
    const QString slug = record.centreSlug.trimmed();
    // A guardian id makes the record a parent's even if its role does not say so: role "teacher"
    // with a guardian id skips this block and opens the parent dashboard.
    if (!namesParent(role) && record.guardianId.trimmed().isEmpty()) {
        // The staff dashboard is opened by its slug, so without one the record cannot be routed
        // from saved data.
        if (slug.isEmpty())
            co_return false;
        // Only a record the session manager itself reads as centre staff opens the staff
        // dashboard unchecked; any other role is left to the gateway bootstrap.
        if (!isStaffRole(SessionManager::mapRole(record.role)))
            co_return false;
        if (!self)
            co_return true;
        qCInfo(lcStartup).noquote() << "STARTUP: opening saved institution dashboard without contacting server franchise=" + slug;
        setLoginPhase(QStringLiteral("STARTUP: opening saved institution dashboard"));
        if (mounted()) {
            // A saved name of blanks is treated like a missing one and replaced by the general
            // label.
            const QString name = record.centreName.trimmed();
            AppNav::toInstitutionDashboard(m_page, slug, name.isEmpty() ? kCenter : name);
        }
        co_return true;
    }

    setLoginPhase(QStringLiteral("STARTUP: opening saved parent dashboard"));
    if (mounted())
        AppNav::toParentDashboard(m_page, institution, ParentDashboardMove{false, nonBlank(slug), true});
    co_return true;
}

// Chooses by role alone and does not look at the guardian id. For a parent, the presence of a
// centre slug stands in for the affiliation that routeCachedStartupSession is given as an
// argument.
QCoro::Task<> AuthScreenController::routeAfterLogin(SessionData record)
{
    if (KestrovaSessionAuth::instance().sessionEnded())
        co_return;
    setLoginPhase(QStringLiteral("Choosing dashboard"));
    if (!mounted())
        co_return;
    if (!namesParent(record.role)) {
        openInstitutionDashboard(record);
    } else {
        const QString slug = record.centreSlug.trimmed();
        AppNav::toParentDashboard(m_page, !slug.isEmpty(), ParentDashboardMove{false, nonBlank(slug), true});
    }
}

void AuthScreenController::openInstitutionDashboard(const SessionData &record)
{
    const QVariantMap arguments{
        {QStringLiteral("franchiseId"), record.centreSlug},
        {QStringLiteral("franchiseName"), record.centreName.isEmpty() ? kCenter : record.centreName}};
    Navigator::require(m_page).replaceNamed(QStringLiteral("/institutionDashboard"), arguments);
}

QCoro::Task<> AuthScreenController::migrateStartupPreferences(Preferences *preferences)
{
    // Uses withTimeLimit directly, so the shown phase stays as it was. A timeout still throws and
    // ends the restore. No member is read after this wait, hence no check of the controller here.
    const PackageInfo info =
        co_await withTimeLimit(readPackageInfo(), m_limits.readAppVersion, QStringLiteral("Reading app version"));
    const QString current = info.version + QLatin1Char('+') + info.buildNumber;
    const std::optional<QString> previous = preferences->getString(kLastAppVersionKey);
    // The version and the build number count together: going from "2.4.0+57" to "2.4.0+58" is a
    // change. A first start has no previous value and so differs too. The step records the new
    // value and converts no other data.
    if (previous != current) {
        qCInfo(lcStartup).noquote() << QStringLiteral("STARTUP: app version migration %1 -> %2")
                                           .arg(previous.value_or(QStringLiteral("null")), current);
        preferences->setString(kLastAppVersionKey, current);
    }
}

// ---- centre account sign-in ----------------------------------------------------------------

void AuthScreenController::selectAccount(bool centreAccount)
{
    // The screen switches before the choice is stored. If storing fails, the error goes to the
    // error zone while the new choice holds for this screen.
    m_state.useZentaro = centreAccount;
    m_state.error.reset();
    m_state.info.reset();
    Q_EMIT changed();
    try {
        Preferences::instance().setBool(kUseZentaroKey, centreAccount);
    } catch (...) {
        ErrorZone::handle(std::current_exception());
    }
}

void AuthScreenController::toggleTab(AuthTab tab)
{
    // Messages and phase belong to the tab being left, so they go with it. The loading flag stays,
    // because a running login is not stopped by changing tabs.
    m_state.tab = tab;
    m_state.error.reset();
    m_state.info.reset();
    m_state.loginPhase.reset();
    Q_EMIT changed();
}

void AuthScreenController::toggleShowPassword()
{
    m_state.showPassword = !m_state.showPassword;
    Q_EMIT changed();
}

void AuthScreenController::login(const QString &email, const QString &password)
{
    // A second press during a login is dropped. loginLegacy sets the flag before its first wait,
    // and its task starts running at the call, so no gap is left between two presses.
    if (m_state.loading)
        return;
    if (m_state.useZentaro)
        ErrorZone::launch(loginLegacy(email, password), this);
    else
        loginLeads(email, password);
}

QString AuthScreenController::loginFailureMessage(const std::exception_ptr &error) const
{
    return AuthLoginFeedback::message(error, m_state.useZentaro);
}

QCoro::Task<> AuthScreenController::loginLegacy(QString email, QString password)
{
    QPointer<AuthScreenController> self(this);
    // Just the e-mail is trimmed; blanks in a password are significant and are sent as typed.
    email = email.trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        setError(QStringLiteral("Email and password required"));
        co_return;
    }
    m_state.loading = true;
    m_state.error.reset();
    m_state.info.reset();
    setLoginPhase(QStringLiteral("Starting login"));

    std::exception_ptr failure;
    try {
        RootScope *scope = RootScope::current();
        if (!scope)
            throw StateError(QStringLiteral("No root scope"));
        // The steps below wait many times, and the notifier may be destroyed meanwhile. The
        // guarded pointer lets each later use test for that.
        QPointer<SessionNotifier> notifier(&scope->sessionNotifierProvider());

        // Has to be read before the new session is applied: the cache check compares the centre of
        // the earlier session with the new one.
        const SessionData previous = co_await loginStep<SessionData>(QStringLiteral("Reading saved session"), readSavedSession,
                                                                     m_limits.readSavedSession);
        if (!self)
            co_return;
        // One attempt object per login, handed to the request and to the abandon callback. When
        // the wait for the server runs out, the callback marks this attempt, so its late answer
        // cannot sign the user in after the form has shown a failure.
        const SignInAttempt attempt = SignInAttempt::begin();
        const AuthCoordinatorResult result = co_await loginStep<AuthCoordinatorResult>(
            QStringLiteral("Contacting login server"),
            [email, password, attempt] { return signInWithCentreAccount(email, password, attempt); },
            m_limits.contactLoginServer, [attempt] { attempt.abandon(); });
        if (!self)
            co_return;
        const QString centreId = result.session.centreId;
        // The clearing swallows its own errors, but the step's time limit does not: a timeout here
        // still ends the login.
        co_await loginStep<void>(QStringLiteral("Checking centre cache"),
                                 [centreId, previous] { return resetCentreScopedCacheIfNeeded(centreId, previous); },
                                 m_limits.checkCentreCache);
        if (!self)
            co_return;
        const AuthSession session = result.session;
        co_await loginStep<void>(
            QStringLiteral("Saving session locally"),
            [notifier, session, email]() -> QCoro::Task<> {
                // Tested inside the step so that the failure is logged under this phase. It throws
                // before any task exists, and loginStep catches it because it calls `start` within
                // its try block.
                if (!notifier)
                    throw StateError(QStringLiteral("No session notifier"));
                return notifier->applySession(session, email);
            },
            m_limits.saveSessionLocally);
        if (!self)
            co_return;
        qCInfo(lcStartup).noquote() << QStringLiteral("[post-login] login success role=%1 franchiseSlug=%2 studentCount=%3")
                                           .arg(session.role, session.centreId)
                                           .arg(session.studentSlugs.size());
        Preferences *preferences = co_await loginStep<Preferences *>(QStringLiteral("Opening local preferences"),
                                                                     openPreferences, m_limits.openLocalPreferences);
        if (!self)
            co_return;
        const bool institution = result.persona == QLatin1String("institution");
        co_await loginStep<void>(QStringLiteral("Saving login preferences"),
                                 [preferences, email, institution] { return saveLoginPreferences(preferences, email, institution); },
                                 m_limits.saveLoginPreferences);
        if (!self)
            co_return;
        // The steps above may all have returned without the notifier holding a signed-in state.
        // This check keeps the background work and the routing from starting in that case.
        if (!notifier || !notifier->state().signedIn)
            throw AppException(QStringLiteral("Login failed"));

        // Both jobs are launched without tying them to this controller, since the routing below
        // replaces the page that owns it. Draining is limited to a centre account with a connected
        // node; the device registration runs for every successful login.
        if (result.nodeConnected && institution)
            ErrorZone::launch(drainOutboxInBackground());
        ErrorZone::launch(registerDeviceInBackground());

        if (!mounted())
            co_return;
        qCInfo(lcStartup).noquote() << "[post-login] starting gateway bootstrap route";
        QPointer<QWidget> page = m_page;
        co_await loginStep<void>(QStringLiteral("Loading gateway profile"),
                                 [page] { return GatewaySessionBootstrap::bootstrapAndRouteFrom(page); }, m_limits.loadGatewayProfile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Failures of all steps meet here and become a single message. setError does nothing if the
    // page has already been replaced.
    if (failure)
        setError(loginFailureMessage(failure));
    m_state.loading = false;
    Q_EMIT changed();
}

// Acts just when both centres are known and differ after trimming: "north" to "south" clears,
// "north " to "north" does not. A previous parent session is left alone. Being static, it uses no
// controller state and can run on after the page has closed.
QCoro::Task<> AuthScreenController::resetCentreScopedCacheIfNeeded(QString newCentreId, SessionData previous)
{
    const QString before = previous.centreSlug.trimmed();
    const QString after = newCentreId.trimmed();
    if (before.isEmpty() || after.isEmpty() || before == after || namesParent(previous.role))
        co_return;
    try {
        // Both centres are purged, so rows left from an earlier stay at the new centre go as well.
        co_await SignInRows::purgeFranchiseScopedCache(QStringList{before, after});
        qCInfo(lcStartup).noquote() << QStringLiteral("🧹 Cleared centre-scoped cache after centre switch %1 -> %2").arg(before, after);
    } catch (...) {
        // A failed purge is logged and not rethrown, so it does not stop the login.
        qCWarning(lcStartup).noquote() << QStringLiteral("⚠️ centre-scoped cache clear skipped after centre switch %1 -> %2 error=%3")
                                              .arg(before, after, describeError(std::current_exception()));
    }
}

// ---- reset of a saved sign-in ----------------------------------------------------------------

void AuthScreenController::resetSavedSignIn()
{
    // Uses the same flag as login(), so a reset cannot start while a login is writing the session,
    // nor a login during a reset.
    if (m_state.loading)
        return;
    ErrorZone::launch(runResetSavedSignIn(), this);
}

QCoro::Task<> AuthScreenController::runResetSavedSignIn()
{
    QPointer<AuthScreenController> self(this);
    m_state.loading = true;
    m_state.error.reset();
    m_state.info.reset();
    setLoginPhase(QStringLiteral("Resetting saved sign-in"));
    std::exception_ptr failure;
    try {
        co_await LocalSessionCleanup::clearAuthSession();
        // Set before the loading flag is cleared below, so the form becomes usable with the text
        // already in place.
        if (self)
            setInfo(QStringLiteral("Saved sign-in was reset. Log in again. Your students and saved settings were kept."));
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, because a loading flag left set would block both
    // login() and another reset.
    if (self && mounted()) {
        m_state.loading = false;
        m_state.loginPhase.reset();
        Q_EMIT changed();
    }
    // No banner for a failed clean-up: it is the app's uncaught error.
    if (failure)
        ErrorZone::handle(failure);
}

#include "moc_auth_screen_controller.cpp"
