/*
 * Runs the family account's forms: each public method checks its input or the loading flag where
 * it needs to, then launches a coroutine that reports to the screen through the host. E-mail
 * login, registration and Google sign-in each begin a SignInAttempt, obtain a Firebase user and
 * meet in completePublicFirebaseSession, which trades the user's ID token for a session token,
 * stores it and opens the home. The attempt is passed along by value and abandoned when a limit
 * passes or the flow fails. The coroutines can outlive this object, so they hold a QPointer to it
 * and test that after waiting. Password reset and registration through a centre use no attempt.
 */
#include "screens/family_sign_in_flows.h"

#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/device_id_service.h"
#include "platform/auth/sign_in_attempt.h"
#include "platform/auth/sign_in_credential.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/identity/identity_api.h"
#include "backend/identity/identity_types.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/startup_recovery.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/google_sign_in.h"
#include "screens/auth_login_feedback.h"
#include "screens/family_sign_in_feedback.h"
#include "screens/gateway_session_bootstrap.h"
#include "core/utils/json_read.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

namespace {
const QString kRegistrationTimedOut = QStringLiteral("Registration timed out. Please try again.");

// The last six characters, enough to tell accounts and devices apart in a log.
QString suffixOf(const QString &text)
{
    // "abcdefghij" gives "efghij"; a text of six characters or fewer is returned whole.
    return text.size() > 6 ? text.right(6) : text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Adapts a task with a result to the host's step runner, which takes only tasks without one. Both
// parameters are taken by value and so live in the coroutine's frame, which keeps the start
// function and the slot alive for as long as the work runs.
template<typename T>
QCoro::Task<> keepResult(std::function<QCoro::Task<T>()> start, std::shared_ptr<std::optional<T>> slot)
{
    *slot = co_await start();
}

// This and the next few helpers are named coroutines with value parameters for a reason: the
// lambdas that call them may be destroyed while the work is suspended, and a coroutine written as
// a lambda would lose its captures then.
QCoro::Task<std::optional<FirebaseUser>> firebasePasswordSignIn(QString email, QString password, SignInAttempt attempt)
{
    co_return co_await FirebaseAuth().signInWithEmailAndPassword(email, password, attempt);
}

QCoro::Task<QString> firebaseIdToken(FirebaseUser user)
{
    co_return co_await FirebaseAuth().getIdToken(user);
}

QCoro::Task<QString> readDeviceId()
{
    // The read itself does not suspend; the coroutine only gives it the shape a step needs.
    co_return DeviceIdService::getDeviceId();
}

QCoro::Task<QJsonObject> resolveSession(QString deviceId, QString displayName, QString idToken, SignInAttempt attempt)
{
    co_return co_await IdentityApi().resolveFirebaseSession(deviceId, displayName, idToken, attempt);
}

QCoro::Task<> writeParentSession(QString token, bool affiliated)
{
    // The token goes first. If saving it throws, the affiliation flag is left as it was.
    co_await TokenStore().saveIdentityParentToken(token);
    co_await AffiliationStore().setAffiliated(affiliated);
}

QCoro::Task<> saveParentSession(QString token, bool affiliated, SignInAttempt attempt)
{
    // The attempt receives a function rather than a running task, so no write begins until it
    // calls that function.
    co_await attempt.store([token, affiliated] { return writeParentSession(token, affiliated); });
}

} // namespace

FamilySignInLimits FamilySignInLimits::uniform(ms limit)
{
    FamilySignInLimits limits;
    // Lists every field by address so that one loop sets them all. A limit added to the struct has
    // to be added here too, or uniform() leaves it at its default.
    for (ms *value : {&limits.contactFirebaseLogin, &limits.createAccount, &limits.firebaseToken, &limits.readDeviceId,
                      &limits.resolveSession, &limits.saveParentSession, &limits.googleCallback,
                      &limits.googleFirebaseSignIn, &limits.passwordReset})
        *value = limit;
    return limits;
}

FamilySignInFlows::FamilySignInFlows(std::unique_ptr<FamilySignInHost> host, FamilySignInLimits limits, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_limits(limits)
{
}

FamilySignInFlows::~FamilySignInFlows() = default;

template<typename T>
QCoro::Task<T> FamilySignInFlows::step(QString label, std::function<QCoro::Task<T>()> start, std::chrono::milliseconds limit,
                                       SignInAttempt attempt)
{
    // The slot is shared between this frame and the running work, so work that goes on after the
    // limit still has a valid place to write to.
    auto slot = std::make_shared<std::optional<T>>();
    co_await m_host->step(label, [start, slot] { return keepResult<T>(start, slot); }, limit,
                          [attempt] { attempt.abandon(); });
    // The host's step must return normally only after the work has finished, because the slot is
    // read without a test. For the login step T is itself an optional: the outer one says the work
    // ended, the inner one whether there is a user. No member is touched after the wait, so this
    // function needs no QPointer.
    co_return std::move(**slot);
}

bool FamilySignInFlows::affiliatedFromReply(const QJsonObject &reply)
{
    const QJsonValue entitlement = reply.value(QLatin1String("entitlement"));
    // Either sign is enough. An entitlement with another account type does not settle the matter;
    // the reply still counts as affiliated when its centreId is present and not blank.
    if (entitlement.isObject()
        && entitlement.toObject().value(QLatin1String("accountType")).toString() == QLatin1String("institution_user"))
        return true;
    const QJsonValue centre = reply.value(QLatin1String("centreId"));
    return !centre.isUndefined() && !textOf(centre).trimmed().isEmpty();
}

// ---- e-mail sign-in -----------------------------------------------------------------------

void FamilySignInFlows::loginLeads(const QString &typedEmail, const QString &password)
{
    // Only the address is trimmed. White space in a password is part of it and is passed on
    // unchanged.
    const QString email = typedEmail.trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        m_host->setError(QStringLiteral("Email and password required"));
        return;
    }
    if (!FamilySignInFeedback::isValidEmail(email)) {
        m_host->setError(QStringLiteral("Please enter a valid email"));
        return;
    }
    // The coroutine takes its strings by value, so they stay valid after this method and the
    // caller's references are gone.
    ErrorZone::launch(runLoginLeads(email, password), this);
}

QCoro::Task<> FamilySignInFlows::runLoginLeads(QString email, QString password)
{
    // Becomes null when this object is destroyed. The object may go away during any wait, so
    // m_host must not be touched after one until self has been tested.
    QPointer<FamilySignInFlows> self(this);
    m_host->beginLoading(QStringLiteral("Starting parent login"));
    const SignInAttempt attempt = SignInAttempt::begin();
    // Kept for use after the try block, so the clean-up below is written once for every kind of
    // failure.
    std::exception_ptr failure;
    try {
        const std::optional<FirebaseUser> user = co_await step<std::optional<FirebaseUser>>(
            QStringLiteral("Contacting Firebase login"),
            [email, password, attempt] { return firebasePasswordSignIn(email, password, attempt); },
            m_limits.contactFirebaseLogin, attempt);
        if (!self)
            co_return;
        // The call can succeed without a user. Throwing here sends that case down the same path as
        // any other failure.
        if (!user)
            throw StateError(QStringLiteral("Login succeeded but no Firebase user was returned."));
        co_await completePublicFirebaseSession(*user, QString(), attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the self test on purpose: the attempt lives in this frame, so it can be
    // abandoned even when the screen has gone.
    if (failure)
        attempt.abandon(QStringLiteral("The sign-in failed"));
    if (!self)
        co_return;
    if (failure)
        m_host->setError(AuthLoginFeedback::message(failure, m_host->centreAccountChosen()));
    // Reached after success as well as failure. The false leaves the last phase label in place.
    m_host->endLoading(false);
}

// ---- registration -------------------------------------------------------------------------

void FamilySignInFlows::registerAccount(const QString &typedEmail, const QString &typedDisplayName,
                                        const QString &password, const QString &confirmPassword)
{
    const QString email = typedEmail.trimmed();
    if (email.isEmpty() || password.isEmpty() || confirmPassword.isEmpty()) {
        m_host->setError(QStringLiteral("Email and password are required"));
        return;
    }
    if (!FamilySignInFeedback::isValidEmail(email)) {
        m_host->setError(QStringLiteral("Please enter a valid email"));
        return;
    }
    // size() counts UTF-16 units, so a character outside the basic plane counts as two. "abcdefg"
    // has 7 and is refused.
    if (password.size() < 8) {
        m_host->setError(QStringLiteral("Password must be at least 8 characters"));
        return;
    }
    if (password != confirmPassword) {
        m_host->setError(QStringLiteral("Passwords do not match"));
        return;
    }
    // The display name is optional and is not checked; an empty one is replaced by the e-mail
    // address later.
    ErrorZone::launch(runRegister(email, typedDisplayName.trimmed(), password), this);
}

QCoro::Task<> FamilySignInFlows::runRegister(QString email, QString displayName, QString password)
{
    QPointer<FamilySignInFlows> self(this);
    m_host->beginLoading(std::nullopt);
    const SignInAttempt attempt = SignInAttempt::begin();
    std::exception_ptr failure;
    try {
        const FirebaseAuth auth;
        // Uses the time limit directly and not the host's step runner, so no phase is announced
        // for it. The attempt is abandoned if the limit passes.
        const std::optional<FirebaseUser> created =
            co_await withTimeLimit(auth.createUserWithEmailAndPassword(email, password, attempt), m_limits.createAccount,
                                   QStringLiteral("Creating account"), [attempt] { attempt.abandon(); });
        if (!self)
            co_return;
        if (!created)
            throw StateError(QStringLiteral("Registration succeeded but no Firebase user was returned."));
        // From here on there is always a name, so the Firebase profile and the session exchange
        // receive the same one.
        const QString name = displayName.isEmpty() ? email : displayName;
        const FirebaseUser named = co_await auth.updateDisplayName(*created, name);
        if (!self)
            co_return;
        co_await completePublicFirebaseSession(named, name, attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        attempt.abandon(QStringLiteral("The registration failed"));
    if (!self)
        co_return;
    if (failure) {
        // The stored failure is rethrown to sort it by type: Firebase errors are worded by code,
        // the rest by the identity texts.
        try {
            std::rethrow_exception(failure);
        } catch (const FirebaseException &e) {
            // An address already in use is the one failure that moves the user to the sign-in tab,
            // as information and not as an error.
            if (e.code() == QLatin1String("email-already-in-use"))
                m_host->showLoginTabWithInfo(FamilySignInFeedback::alreadyRegisteredText());
            else
                m_host->setError(FamilySignInFeedback::friendlyPublicAuthError(e));
        } catch (...) {
            // The time-out is tested here first because friendlyIdentityError would word it as a
            // general request time-out.
            m_host->setError(StartupRecovery::isTimeout(failure) ? kRegistrationTimedOut : FamilySignInFeedback::friendlyIdentityError(failure));
        }
    }
    m_host->endLoading(false);
}

// ---- session exchange ---------------------------------------------------------------------

QCoro::Task<> FamilySignInFlows::completePublicFirebaseSession(FirebaseUser user, QString fallbackDisplayName,
                                                               SignInAttempt attempt)
{
    // The callers own the attempt and the error handling: an exception thrown here ends in their
    // catch, while a vanished screen ends this coroutine quietly and the callers test for that
    // themselves.
    QPointer<FamilySignInFlows> self(this);
    const QString idToken = co_await step<QString>(
        QStringLiteral("Getting Firebase token"), [user] { return firebaseIdToken(user); }, m_limits.firebaseToken, attempt);
    if (!self)
        co_return;
    // The attempt may have been given up while the token was being fetched, so it is checked again
    // before the token is used.
    attempt.ensureCurrent();
    if (idToken.trimmed().isEmpty())
        throw StateError(QStringLiteral("Firebase user did not return an ID token."));

    const QString email = user.email.trimmed();
    // The profile's own name wins over the fallback. A blank profile name with the fallback "Ana"
    // gives "Ana"; e-mail login passes an empty fallback, so there the name can stay empty.
    const QString displayName = (user.displayName.trimmed().isEmpty() ? fallbackDisplayName : user.displayName).trimmed();

    const QString deviceId =
        co_await step<QString>(QStringLiteral("Reading device ID"), readDeviceId, m_limits.readDeviceId, attempt);
    if (!self)
        co_return;
    // The log gets the ends of the two identifiers and only whether an address exists, not the
    // address or the token.
    qCInfo(lcStartup).noquote() << QStringLiteral("[public-auth] firebase auth ok uidSuffix=%1 hasEmail=%2 deviceSuffix=%3")
                                       .arg(suffixOf(user.uid), boolText(!email.isEmpty()), suffixOf(deviceId));

    // A nameless account is sent with its e-mail address as its name.
    const QString sentName = displayName.isEmpty() ? email : displayName;
    const QJsonObject reply = co_await step<QJsonObject>(
        QStringLiteral("Resolving Kestrova session"),
        [deviceId, sentName, idToken, attempt] { return resolveSession(deviceId, sentName, idToken, attempt); },
        m_limits.resolveSession, attempt);
    if (!self)
        co_return;

    const QString token = sign_in_credential::firstOf(reply, {"kestrovaJwt", "token"});
    // Stops before anything is stored, so a reply without a token does not replace a saved
    // session.
    if (token.isEmpty())
        throw StateError(QStringLiteral("Resolved public session did not return a token."));

    const bool affiliated = affiliatedFromReply(reply);
    // Calls the host's runner directly because saving yields no value, and the template above
    // needs one to hand back.
    co_await m_host->step(QStringLiteral("Saving parent session"),
                          [token, affiliated, attempt] { return saveParentSession(token, affiliated, attempt); },
                          m_limits.saveParentSession, [attempt] { attempt.abandon(); });
    // The object can still exist when its page is no longer mounted. Routing starts from that
    // page, so both are tested.
    if (!self || !m_host->mounted())
        co_return;

    m_host->setLoginPhase(QStringLiteral("Opening your account"));
    // Awaited, so the caller switches loading off only after the bootstrap has finished.
    co_await GatewaySessionBootstrap::bootstrapAndRouteFrom(m_host->page());
}

// ---- Google -------------------------------------------------------------------------------

void FamilySignInFlows::continueWithGoogle()
{
    // A second press during a running flow is ignored, which keeps two Google sign-ins from
    // starting side by side.
    if (m_host->loading())
        return;
    ErrorZone::launch(runContinueWithGoogle(), this);
}

QCoro::Task<> FamilySignInFlows::runContinueWithGoogle()
{
    QPointer<FamilySignInFlows> self(this);
    m_host->beginLoading(std::nullopt);
    const SignInAttempt attempt = SignInAttempt::begin();
    std::exception_ptr failure;
    try {
        const GoogleAccountIdentity identity = co_await signInWithGoogleAccount(attempt);
        if (!self)
            co_return;
        // signInWithGoogleAccount returns only the Google name and address, so the user it signed
        // in is read back from Firebase here.
        const std::optional<FirebaseUser> user = co_await FirebaseAuth().currentUser();
        if (!self)
            co_return;
        if (!user)
            throw StateError(QStringLiteral("Google sign-in completed but no Firebase user exists."));
        // The Google name, or failing that the address, is only a fallback for a Firebase profile
        // without a name.
        co_await completePublicFirebaseSession(*user, identity.displayName.isEmpty() ? identity.email : identity.displayName,
                                               attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        attempt.abandon(QStringLiteral("The sign-in failed"));
    if (!self)
        co_return;
    if (failure)
        m_host->setError(FamilySignInFeedback::friendlyGoogleError(failure));
    m_host->endLoading(false);
}

QCoro::Task<GoogleAccountIdentity> FamilySignInFlows::signInWithGoogleAccount(SignInAttempt attempt)
{
    // The sign-in keeps its own limit for the browser's return: on expiry it closes the loopback
    // listener and fails with the callback text, which the screen words differently from a time-out.
    const GoogleSignInAccount account =
        co_await GoogleSignIn(GoogleSignInSettings::fromConfig(), m_limits.googleCallback).signIn();
    // The tokens come back with the account, so there is nothing more to wait for here.
    if (account.idToken.trimmed().isEmpty())
        throw StateError(QStringLiteral("Google sign-in returned no ID token. Check Google auth setup."));
    const GoogleAuthCredential credential{account.idToken, account.accessToken};
    // The user may have spent a long time in the browser, so the attempt is checked before
    // Firebase is contacted.
    attempt.ensureCurrent();
    // The returned user is not kept; the call matters for the Firebase sign-in it leaves behind,
    // which the caller reads.
    co_await withTimeLimit(FirebaseAuth().signInWithCredential(credential, attempt), m_limits.googleFirebaseSignIn,
                           QStringLiteral("Firebase sign-in with Google"), [attempt] { attempt.abandon(); });
    co_return GoogleAccountIdentity{account.email.trimmed(), account.displayName.trimmed()};
}

// ---- password reset -----------------------------------------------------------------------

void FamilySignInFlows::sendPublicPasswordReset(const QString &typedEmail)
{
    if (m_host->loading())
        return;
    // Centre accounts get help in place of a reset mail, and this is tested before the address,
    // which they need not have filled in.
    if (m_host->centreAccountChosen()) {
        m_host->showCentrePasswordHelp();
        return;
    }
    const QString email = typedEmail.trimmed();
    // An empty field fails this rule too, so one message covers a missing and a malformed address.
    if (!FamilySignInFeedback::isValidEmail(email)) {
        m_host->setError(QStringLiteral("Enter your email first, then tap Forgot password."));
        return;
    }
    ErrorZone::launch(runSendPublicPasswordReset(email), this);
}

QCoro::Task<> FamilySignInFlows::runSendPublicPasswordReset(QString email)
{
    QPointer<FamilySignInFlows> self(this);
    m_host->beginLoading(QStringLiteral("Sending password reset"));
    try {
        // There is no attempt to abandon here, so the limit has no callback.
        co_await withTimeLimit(FirebaseAuth().sendPasswordResetEmail(email), m_limits.passwordReset,
                               QStringLiteral("Sending password reset"));
        if (!self)
            co_return;
        m_host->setInfo(QStringLiteral("If this email has a Kestrova password account, check your inbox for reset instructions."));
    } catch (const FirebaseException &e) {
        // Each handler tests self, since the failure may arrive after the object has gone.
        if (self)
            m_host->setError(FamilySignInFeedback::friendlyPasswordResetError(e.code()));
    } catch (const TimeoutException &) {
        if (self)
            m_host->setError(QStringLiteral("Password reset timed out. Please try again."));
    } catch (...) {
        if (self)
            m_host->setError(QStringLiteral("Password reset failed. Please try again."));
    }
    // Unlike the sign-in flows this clears the phase, so the label of the reset does not linger
    // after success or failure.
    if (self)
        m_host->endLoading(true);
}

// ---- registration through a nearby centre -------------------------------------------------

void FamilySignInFlows::openLocationRegistrationFlow()
{
    ErrorZone::launch(runOpenLocationRegistrationFlow(), this);
}

QCoro::Task<> FamilySignInFlows::runOpenLocationRegistrationFlow()
{
    QPointer<FamilySignInFlows> self(this);
    // The flag is cleared before the page opens. A failure to store it is not caught here, so the
    // page is then not opened and the error goes to whoever runs the task.
    co_await AffiliationStore().setAffiliated(false);
    if (!self || !m_host->mounted())
        co_return;
    co_await Navigator::require(m_host->page()).pushNamed(QStringLiteral("/chatBotRegister"));
}

#include "moc_family_sign_in_flows.cpp"
