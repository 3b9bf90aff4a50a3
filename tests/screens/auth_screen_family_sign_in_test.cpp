/*
 * Drives the family side of the sign-in screen through its real widgets (e-mail sign-in,
 * registration, Google, password reset) and checks the banners, the page on top, the stored tokens
 * and the requests that reached the fakes. The Firebase and Google fakes share the harness's cloud
 * server, so one request list shows what each case sent. init() rebuilds settings, accounts and
 * replies before each case; a case then adjusts limits, routes or the session reply, calls
 * openForm(), acts on the controls and calls waitForEnd() where the flow runs on after the click.
 * Cases ending in _data supply the rows for the case of the same name.
 */
#include "auth_screen_harness.h"
#include "local/fake_firebase.h"
#include "fake_google.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/auth/device_id_service.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/public/registration/zentaro_registration_flow_screen.h"
#include "platform/firebase/firebase_auth.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
using namespace std::chrono_literals;

const QString kSessionPath = QStringLiteral("/v1/app/session");
const QString kResetPath = QStringLiteral("/v1/accounts:sendOobCode");
const QString kKnownEmail = QStringLiteral("known@family.test");
const QString kKnownPassword = QStringLiteral("known-pass-1");
const QString kAlreadyRegistered = QStringLiteral("This email is already registered. Please log in.");
// The parent dashboard the gateway bootstrap opens for the account the fake names.
const QString kParentHome = QStringLiteral("ParentDashboardScreen:t1");

// The fake exchange returns this token, and cases compare it with the stored one and search the
// log for it, so repeated calls have to give the same string. Its tenant t1 is also the one in
// kParentHome.
QString parentJwt()
{
    return mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"loginMode", "firebase"}});
}

// The phases logged once Firebase has accepted the user, in the order they must appear.
// Registration logs exactly these; e-mail sign-in logs two more in front, as
// exchangeReplyAffiliation() checks.
const QStringList kSessionPhases{"Getting Firebase token", "Reading device ID", "Resolving Kestrova session",
                                 "Saving parent session", "Opening your account"};

// Keeps order and repeats, so a phase logged twice or out of turn fails a comparison with the
// expected list.
QStringList phasesOf(const LogCapture &log)
{
    QStringList phases;
    for (const QString &line : log.messages()) {
        // The prefix is 14 characters with its trailing space, so "[login-phase] Reading device
        // ID" yields "Reading device ID".
        if (line.startsWith(QLatin1String("[login-phase] ")))
            phases.append(line.mid(14));
    }
    return phases;
}

enum class Flow { emailSignIn, registration, google };
} // namespace
// The macro specialises a Qt template, so it has to stand outside the unnamed namespace. Flow is a
// column type in stepTimeOuts_data().
Q_DECLARE_METATYPE(Flow)

class AuthScreenFamilySignInTest : public QObject
{
    Q_OBJECT
private:
    // Must stay the first member: the two fakes below are built with h.cloud, and members are
    // constructed in declaration order and destroyed in reverse.
    AuthScreenHarness h;
    FakeFirebase m_firebase{h.cloud};
    FakeGoogle m_google{h.cloud};
    FakeBrowser m_browser;
    // The body of the next session exchange reply. init() resets it to a plain parent token, and a
    // case may replace it before signing in.
    QJsonObject m_sessionReply;

    template<typename T = QWidget>
    T *control(const char *name) { return h.control<T>(name); }
    bool shown(const char *name) { return h.shown(name); }
    // A hidden banner reads as an empty string, so comparing with "" also checks that no message
    // shows. The label itself must exist even while hidden, because shown() ends the run on a
    // missing control.
    QString banner(const char *name) { return shown(name) ? control<QLabel>(name)->text() : QString(); }

    // The form with nothing saved, on the family account (or the centre account).
    void openForm(AuthScreenLimits limits = {}, bool centreAccount = false)
    {
        // Restoring is switched off, and the account choice is passed as a definite true or false,
        // where the harness's own default leaves it unset.
        h.open(false, centreAccount, limits);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 10000);
    }

    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    void type(const char *name, const QString &text)
    {
        // Empty text leaves the field untouched. Other text is typed key by key and adds to what
        // the field holds, so this doesn't replace an earlier value.
        if (!text.isEmpty())
            QTest::keyClicks(control<QLineEdit>(name), text);
    }

    void signIn(const QString &email, const QString &password)
    {
        type("login-email", email);
        type("login-password", password);
        click("login-submit");
    }

    void registerWith(const QString &email, const QString &name, const QString &password, const QString &confirm)
    {
        // The harness opens the screen on the login tab, so the tab has to change before the
        // registration fields are used.
        click("auth-tab-register");
        type("register-email", email);
        type("register-display-name", name);
        type("register-password", password);
        type("register-confirm-password", confirm);
        click("register-submit");
    }

    // Lets one case body run each of the three ways in, with input that would succeed if the
    // servers answered.
    void start(Flow flow)
    {
        switch (flow) {
        case Flow::emailSignIn:
            signIn(kKnownEmail, kKnownPassword);
            break;
        case Flow::registration:
            // This address has to differ from kKnownEmail, since registering a known one switches
            // to sign-in instead. The name stays empty because it is optional.
            registerWith(QStringLiteral("new@family.test"), {}, QStringLiteral("new-pass-1"), QStringLiteral("new-pass-1"));
            break;
        case Flow::google:
            click("login-google");
            break;
        }
    }

    // The screen pointer turns null when the page is deleted, so a sign-in that replaced the
    // screen counts as ended, just like one that failed and stopped loading.
    bool idle() { return !h.screen || !h.screen->controller().state().loading; }

    void waitForEnd()
    {
        // The 15 seconds are only a ceiling, far above the 200 to 400 ms step limits that cases
        // set, so a step's own limit ends the flow first.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 15000);
        // Keeps the event loop turning a little longer, so that work queued behind the end of
        // loading can run before the case checks the result.
        QTest::qWait(20);
    }

    // Matches on the path alone, while requestsTo() also requires POST. Use this one when the
    // content of the exchange matters and the other when only the number does.
    QList<FakeRequest> sessionRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : h.cloud.requests()) {
            if (request.path == kSessionPath)
                found.append(request);
        }
        return found;
    }

    int requestsTo(const QString &path) const { return h.cloud.requestCount("POST", path); }

private Q_SLOTS:
    void initTestCase()
    {
        // Saves the configuration as it was before any case. Each h.init() builds from that copy
        // and each h.cleanup() returns to it, so this has to come first.
        h.start();
        m_browser.install();
        // The handler reads m_sessionReply when a request arrives, so a case can change the reply
        // long after this route was set. The bootstrap reply below is fixed.
        h.cloud.route("POST", kSessionPath, [this](const FakeRequest &) { return FakeReply::json(m_sessionReply); });
        h.cloud.route("GET", QStringLiteral("/v1/app/bootstrap"),
                      FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"uid", "u1"}, {"role", "parent"}}));
    }

    void cleanupTestCase() { m_browser.uninstall(); }

    void init()
    {
        // Has to run before the settings below: it rebuilds the whole configuration from the saved
        // copy and would drop the Firebase and Google addresses if it came later.
        h.init();
        // Starts from the current values so that the cloud origin h.init() has just set is kept.
        AppConfig::Values values = AppConfig::values();
        values.firebaseAuthBase = h.cloud.baseUrl().toString();
        values.firebaseTokenBase = h.cloud.url(QStringLiteral("/securetoken"));
        values.firebaseWebApiKey = FakeFirebase::kApiKey;
        values.googleClientId = FakeGoogle::kClientId;
        values.googleClientSecret = FakeGoogle::kClientSecret;
        values.googleAuthorizationUrl = h.cloud.url(FakeGoogle::kAuthorizationPath);
        values.googleTokenUrl = h.cloud.url(FakeGoogle::kTokenPath);
        AppConfig::setForTesting(values);
        // h.init() removes the app's own tokens but not this key. A user left by an earlier case
        // would upset the checks that nobody is signed in to Firebase.
        awaitTask(h.secure.remove(FirebaseAuth::kCurrentUserKey));

        m_firebase.clear();
        m_firebase.addAccount(kKnownEmail, kKnownPassword);
        m_firebase.googleIdToken = FakeGoogle::idToken();
        m_firebase.googleName = QStringLiteral("Gail");
        m_google.reset();
        m_browser.reset();
        m_sessionReply = QJsonObject{{"kestrovaJwt", parentJwt()}};
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        h.cleanup();
    }

    // Several rows break more than one rule, which fixes the order of the checks: required fields,
    // e-mail form, password length, then matching passwords.
    void registrationChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");

        // Two spaces rather than nothing: a blank e-mail must count as missing, not as badly
        // formed.
        QTest::newRow("no e-mail") << "  " << "long-enough" << "long-enough" << "Email and password are required";
        QTest::newRow("no confirmation") << "pat@family.test" << "long-enough" << "" << "Email and password are required";
        QTest::newRow("bad e-mail before the password rules") << "pat@family" << "short" << "other"
                                                              << "Please enter a valid email";
        // Seven characters and a different confirmation break two rules, and the length is
        // reported. The next row has eight, passes the length check and so reaches the mismatch.
        QTest::newRow("7 characters before the match") << "pat@family.test" << "1234567" << "7654321"
                                                       << "Password must be at least 8 characters";
        QTest::newRow("8 characters, other confirmation") << "pat@family.test" << "12345678" << "12345679"
                                                          << "Passwords do not match";
    }

    void registrationChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        openForm();

        registerWith(email, QStringLiteral("Sam"), password, confirm);

        // Read straight after the click with no wait, so these checks must finish within the click
        // itself.
        QCOMPARE(banner("auth-error-banner"), error);
        QVERIFY(!h.screen->controller().state().loading);
        // The Firebase fake sits on the same server, so an empty list also proves that no account
        // creation was attempted.
        QVERIFY(h.cloud.requests().isEmpty());
    }

    void knownEmailSwitchesToSignIn()
    {
        openForm();

        registerWith(kKnownEmail, {}, QStringLiteral("new-pass-1"), QStringLiteral("new-pass-1"));
        waitForEnd();

        QCOMPARE(h.screen->controller().state().tab, AuthTab::login);
        QTRY_VERIFY(shown("login-form"));
        QVERIFY(!shown("auth-error-banner"));
        QCOMPARE(banner("auth-info-banner"), kAlreadyRegistered);
        // The attempt used "new-pass-1", so finding the old password shows that registering again
        // did not overwrite the account.
        QCOMPARE(m_firebase.account(kKnownEmail).password, kKnownPassword);
        QVERIFY(sessionRequests().isEmpty());
    }

    void registrationWithoutNameUsesTheEmail()
    {
        openForm();
        LogCapture log;

        // The e-mail and the password are treated differently: the spaces around the address are
        // dropped, while those around the password belong to it and must reach Firebase unchanged.
        registerWith(QStringLiteral("  new@family.test "), {}, QStringLiteral(" new pass "), QStringLiteral(" new pass "));
        waitForEnd();

        QCOMPARE(h.topPage(), kParentHome);
        const FakeFirebase::Account account = m_firebase.account(QStringLiteral("new@family.test"));
        QCOMPARE(account.password, QStringLiteral(" new pass "));
        QCOMPARE(account.displayName, QStringLiteral("new@family.test"));

        QCOMPARE(sessionRequests().size(), 1);
        const FakeRequest exchange = sessionRequests().first();
        const QJsonObject body = exchange.json().toObject();
        QCOMPARE(body.value("displayName").toString(), QStringLiteral("new@family.test"));
        QCOMPARE(body.value("accountType").toString(), QStringLiteral("parent"));
        const QString deviceId = DeviceIdService::getDeviceId();
        QCOMPARE(body.value("deviceId").toString(), deviceId);
        // The exchange carries the new account's own Firebase ID token.
        const QString idToken = QString::fromLatin1(exchange.header("Authorization")).mid(7);
        // The seven characters cut off above are the length of "Bearer ". Asking the fake whose
        // token is left ties the exchange to the account just created.
        QCOMPARE(m_firebase.emailOfIdToken(idToken), QStringLiteral("new@family.test"));
        QCOMPARE(awaitTask(h.secure.read(TokenStore::kIdentityParentTokenKey)), std::optional<QString>(parentJwt()));

        QCOMPARE(phasesOf(log), kSessionPhases);
        // The password is searched for without its outer spaces, so both the typed form and a
        // trimmed one would be caught.
        for (const QString &line : log.messages()) {
            QVERIFY2(!line.contains(idToken) && !line.contains(QLatin1String("new pass")) && !line.contains(parentJwt()),
                     qPrintable(line));
        }
    }

    // A reply marks the user as affiliated through an institution entitlement or through a centre
    // id that isn't blank; either is enough.
    void exchangeReplyAffiliation_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("affiliated");

        QTest::newRow("institution entitlement without centre")
            << QJsonObject{{"entitlement", QJsonObject{{"accountType", "institution_user"}}}} << true;
        QTest::newRow("blank centre, no entitlement") << QJsonObject{{"centreId", "  "}} << false;
        QTest::newRow("a centre") << QJsonObject{{"centreId", "c1"}} << true;
        // Qt's toString() gives an empty string for a JSON number, so reading the id only as text
        // would take 12 for no centre.
        QTest::newRow("a numeric centre") << QJsonObject{{"centreId", 12}} << true;
        QTest::newRow("parent entitlement") << QJsonObject{{"entitlement", QJsonObject{{"accountType", "parent"}}}} << false;
    }

    void exchangeReplyAffiliation()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, affiliated);
        reply.insert("kestrovaJwt", parentJwt());
        m_sessionReply = reply;
        // Starts from the opposite of the expected value, so the check passes only if the sign-in
        // writes the flag. A row expecting false begins with true.
        Preferences::instance().setBool("is_affiliated", !affiliated);
        openForm();
        LogCapture log;

        // The leading space must be trimmed, or the fake would not find the account.
        signIn(QStringLiteral(" ") + kKnownEmail, kKnownPassword);
        waitForEnd();

        QCOMPARE(Preferences::instance().getBool("is_affiliated"), std::optional<bool>(affiliated));
        QCOMPARE(h.topPage(), kParentHome);
        QCOMPARE(phasesOf(log), QStringList({"Starting parent login", "Contacting Firebase login"}) + kSessionPhases);
    }

    // The form opens with the keyboard in the first empty field, and Enter signs in.
    void keyboardSignIn()
    {
        openForm();
        auto *email = control<QLineEdit>("login-email");
        auto *password = control<QLineEdit>("login-password");
        // Asks the window for its focus widget rather than the application, which works even when
        // the test window is not the active one.
        QTRY_COMPARE(email->window()->focusWidget(), email);
        QTest::keyClicks(email, kKnownEmail);
        // With the password still empty, Enter only moves the focus on; the two checks below
        // confirm the move and that no exchange was sent.
        QTest::keyClick(email, Qt::Key_Return);
        QCOMPARE(email->window()->focusWidget(), password);
        QCOMPARE(requestsTo(kSessionPath), 0);
        QTest::keyClicks(password, kKnownPassword);
        // Enter from the e-mail field too, once both are filled.
        QTest::keyClick(email, Qt::Key_Return);
        waitForEnd();
        QCOMPARE(requestsTo(kSessionPath), 1);
        QCOMPARE(h.topPage(), kParentHome);
    }

    // A status of 200 means the normal exchange route stays. Those rows fail before the exchange,
    // so only the last one depends on its reply.
    void emailSignInFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exchangeStatus");
        QTest::addColumn<QString>("error");

        QTest::newRow("nothing typed") << "" << "" << 200 << "Email and password required";
        QTest::newRow("bad e-mail") << "known@family" << kKnownPassword << 200 << "Please enter a valid email";
        QTest::newRow("wrong password")
            << kKnownEmail << "wrong" << 200
            << "Email or password is incorrect. Use your Kestrova login, or continue with Google if that is how you signed up.";
        QTest::newRow("exchange refused") << kKnownEmail << kKnownPassword << 500
                                          << "Could not sign in right now. Please try again. If this continues, contact support.";
    }

    void emailSignInFailures()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, exchangeStatus);
        QFETCH(QString, error);
        if (exchangeStatus != 200)
            h.cloud.overrideRoute("POST", kSessionPath, FakeReply::empty(exchangeStatus));
        openForm();

        signIn(email, password);
        waitForEnd();

        QCOMPARE(banner("auth-error-banner"), error);
        // The dash is the harness's mark for no info message, so this checks both that the sign-in
        // screen is still on top and that it shows an error alone.
        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
        // A refused exchange leaves the Firebase sign-in in place for the next try.
        QCOMPARE(bool(awaitTask(FirebaseAuth().currentUser())), exchangeStatus != 200);
    }

    void stepTimeOuts_data()
    {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<QString>("error");

        QTest::newRow("e-mail sign-in") << Flow::emailSignIn << "Sign-in took too long. Check your connection and try again.";
        QTest::newRow("registration") << Flow::registration << "Registration timed out. Please try again.";
        QTest::newRow("Google") << Flow::google << "Google sign-in timed out. Please try again.";
    }

    void stepTimeOuts()
    {
        QFETCH(Flow, flow);
        QFETCH(QString, error);
        // Firebase takes the call and never answers; its late failure stays with this server.
        SilentServer silent;
        // Only the Firebase sign-in address changes. The Google addresses still lead to the
        // working fake, so the Google flow gets through consent and stalls at its Firebase step.
        AppConfig::Values values = AppConfig::values();
        values.firebaseAuthBase = silent.baseUrl().toString();
        AppConfig::setForTesting(values);
        AuthScreenLimits limits;
        // Each flow waits under its own limit. Setting all three lets every row share this code,
        // and the row's flow uses just the one that applies.
        limits.family.contactFirebaseLogin = 300ms;
        limits.family.createAccount = 300ms;
        limits.family.googleFirebaseSignIn = 300ms;
        openForm(limits);

        start(flow);
        waitForEnd();

        QCOMPARE(banner("auth-error-banner"), error);
        // Shows that the time ran out during a call to Firebase and not because the flow stopped
        // earlier.
        QVERIFY(silent.connectionCount() > 0);
        QVERIFY(sessionRequests().isEmpty());
    }

    // A step whose limit passed abandons the sign-in: its answer, arriving later, stores nothing.
    void lateAnswersStoreNothing_data()
    {
        QTest::addColumn<QString>("lateStep");
        QTest::newRow("Firebase sign-in") << "firebase";
        QTest::newRow("session exchange") << "session";
    }

    void lateAnswersStoreNothing()
    {
        QFETCH(QString, lateStep);
        AuthScreenLimits limits;
        if (lateStep == QLatin1String("firebase")) {
            const QJsonObject user{{"localId", "uid-late"}, {"idToken", "late.id.token"}, {"refreshToken", "late-refresh"},
                                   {"email", kKnownEmail}};
            // The answer comes 600 ms after the request but the step gives up at 200 ms, so it
            // arrives about 400 ms after the sign-in was abandoned.
            h.cloud.overrideRoute("POST", QStringLiteral("/v1/accounts:signInWithPassword"), FakeReply::json(user).after(600ms));
            limits.family.contactFirebaseLogin = 200ms;
        } else {
            h.cloud.overrideRoute("POST", kSessionPath, FakeReply::json(m_sessionReply).after(600ms));
            limits.family.resolveSession = 200ms;
        }
        openForm(limits);

        signIn(kKnownEmail, kKnownPassword);
        waitForEnd();
        QCOMPARE(banner("auth-error-banner"), QStringLiteral("Sign-in took too long. Check your connection and try again."));

        // The error shows at about 200 ms, so this wait lasts until about 1000 ms, well past the
        // late answer at 600 ms. Without it the checks below would run before there was anything
        // to store.
        QTest::qWait(800);
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kIdentityParentTokenKey})
            QVERIFY2(!awaitTask(h.secure.read(key)), qPrintable(key));
        // Checked for the Firebase row only. In the other row Firebase answered in time, so a
        // signed-in user and one exchange request are expected there.
        if (lateStep == QLatin1String("firebase")) {
            QVERIFY(!awaitTask(FirebaseAuth().currentUser()));
            QVERIFY(sessionRequests().isEmpty());
        }
        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
    }

    void googleEndToEnd()
    {
        // Firebase knows no name for the account: the Google name is used.
        m_firebase.googleName.clear();
        openForm();
        LogCapture log;

        click("login-google");
        waitForEnd();

        QCOMPARE(h.topPage(), kParentHome);
        QCOMPARE(sessionRequests().size(), 1);
        QCOMPARE(sessionRequests().first().json().toObject().value("displayName").toString(), QStringLiteral("Pat Parent"));
        QCOMPARE(awaitTask(FirebaseAuth().currentUser())->email, m_firebase.googleEmail);
        // Polled because waitForEnd() watches the screen and not the browser, whose page may still
        // be loading.
        QTRY_VERIFY(m_browser.page.contains(QStringLiteral("You can close this page.")));
        // Account and device appear in the log by their last six characters only.
        QVERIFY(log.contains(QStringLiteral("[public-auth] firebase auth ok uidSuffix=google hasEmail=true deviceSuffix=")
                             + DeviceIdService::getDeviceId().right(6)));
        QVERIFY(!log.contains(m_firebase.googleUid));
        for (const QString &line : log.messages()) {
            QVERIFY2(!line.contains(FakeGoogle::kCode) && !line.contains(FakeGoogle::idToken())
                         && !line.contains(FakeGoogle::kAccessToken),
                     qPrintable(line));
        }
    }

    void googleFailures_data()
    {
        QTest::addColumn<FakeGoogle::Consent>("consent");
        QTest::addColumn<QString>("error");

        QTest::newRow("browser never returns") << FakeGoogle::Consent::ignore
                                               << "Google sign-in did not return to Kestrova. Please reopen the app and try again.";
        QTest::newRow("access denied") << FakeGoogle::Consent::deny << "Google sign-in cancelled.";
    }

    void googleFailures()
    {
        QFETCH(FakeGoogle::Consent, consent);
        QFETCH(QString, error);
        m_google.mode = consent;
        AuthScreenLimits limits;
        // Ends the row where the browser never returns. A refusal comes back as an answer, so that
        // row gets its own message instead of the timeout one.
        limits.family.googleCallback = 400ms;
        openForm(limits);

        // Starts from the button on the register tab, which complements googleEndToEnd() and its
        // button on the login tab.
        click("auth-tab-register");
        click("register-google");
        waitForEnd();

        QCOMPARE(banner("auth-error-banner"), error);
        QVERIFY(control<QPushButton>("register-google")->isEnabled());
        // Without a Google answer the flow must stop before Firebase, and so before the session
        // exchange too.
        QCOMPARE(requestsTo(QStringLiteral("/v1/accounts:signInWithIdp")), 0);
        QVERIFY(sessionRequests().isEmpty());
    }

    // The request count separates the two error rows: an invalid address is turned down locally
    // with 0 requests, while an unknown one is only discovered by asking, with 1.
    void passwordReset_data()
    {
        QTest::addColumn<bool>("centreAccount");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("requests");

        // The address is valid, yet nothing is sent: a centre account gets a help dialog in place
        // of a reset e-mail.
        QTest::newRow("centre account") << true << kKnownEmail << "" << "" << 0;
        QTest::newRow("invalid e-mail") << false << "known@" << "Enter your email first, then tap Forgot password." << "" << 0;
        QTest::newRow("accepted") << false << " known@family.test "
                                  << "" << "If this email has a Kestrova password account, check your inbox for reset instructions."
                                  << 1;
        QTest::newRow("unknown e-mail") << false << "nobody@family.test"
                                        << "No parent or individual account found for that email." << "" << 1;
    }

    void passwordReset()
    {
        QFETCH(bool, centreAccount);
        QFETCH(QString, email);
        QFETCH(QString, error);
        QFETCH(QString, info);
        QFETCH(int, requests);
        openForm({}, centreAccount);

        type("login-email", email);
        click("login-password-help");
        waitForEnd();

        QCOMPARE(bool(h.screen->findChild<QDialog *>(QStringLiteral("centre-password-help"))), centreAccount);
        QCOMPARE(banner("auth-error-banner"), error);
        QCOMPARE(banner("auth-info-banner"), info);
        QCOMPARE(requestsTo(kResetPath), requests);
        QVERIFY(!h.screen->controller().state().loginPhase);
        if (requests)
            QCOMPARE(h.cloud.lastRequest().json().toObject().value("email").toString(), email.trimmed());
    }

    void registerViaNearestFranchise()
    {
        Preferences::instance().setBool("is_affiliated", true);
        openForm();
        std::optional<bool> affiliatedWhenOpened;
        // Reads the flag at the moment the registration page reaches the top. Reading it after the
        // wait would also accept a flag cleared only once the page was already open.
        const QMetaObject::Connection watch = connect(h.navigator.get(), &Navigator::stackChanged, this, [this, &affiliatedWhenOpened] {
            if (qobject_cast<ZentaroRegistrationFlowScreen *>(h.navigator->topPage()))
                affiliatedWhenOpened = Preferences::instance().getBool("is_affiliated");
        });

        click("auth-tab-register");
        click("register-via-franchise");

        QTRY_VERIFY(affiliatedWhenOpened.has_value());
        disconnect(watch);
        QCOMPARE(affiliatedWhenOpened, std::optional<bool>(false));
        // Two pages: the registration flow is pushed over the sign-in screen, which stays
        // underneath for going back.
        QCOMPARE(h.navigator->depth(), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below.
KESTROVA_WIDGET_TEST_MAIN(AuthScreenFamilySignInTest)
#include "auth_screen_family_sign_in_test.moc"
