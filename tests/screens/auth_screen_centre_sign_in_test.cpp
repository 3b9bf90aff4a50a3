/*
 * Drives the sign-in screen with key and mouse events against a fake cloud, then checks the page,
 * the banners, the stored tokens, the session record, the preferences, the database rows and the
 * requests sent. A case first prepares the login reply and whatever an earlier sign-in left
 * behind, then opens the form, types, and waits for loading to end before it compares. The harness
 * and the login reply are shared by all cases, so init sets the reply anew and cleanup waits for
 * running work before the harness is torn down. Saved state has to be written before the form
 * opens, while failing storage is put in place only afterwards.
 */
#include "auth_screen_harness.h"
#include "cloud_paths.h"
#include "log_capture.h"
#include "sign_in_messages.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "backend/session/session_notifier.h"
#include "data/database/sign_in_rows.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Lets a FakeReply be a column of refusedSignIn_data and be fetched again with QFETCH.
Q_DECLARE_METATYPE(FakeReply)

namespace {
using namespace std::chrono_literals;

const QString kLoginPath = QStringLiteral("/v1/auth/login");
// The tables a centre switch empties by franchise_id. Learner progress is not among them, and
// centreSwitchPurge checks that it survives.
const QStringList kPurgedTables{"schedule", "schedule_weekly_days", "catchup_requests", "students"};

// The real keychain, except that it refuses every write the way a locked keyring does.
class WriteRefusingBackend final : public SecureStoreBackend
{
public:
    // Reads and removals still reach the keychain, so tokens stored earlier stay visible while new
    // ones are refused.
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        co_return co_await m_keychain->read(service, key);
    }
    QCoro::Task<> write(QString, QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("the collection is locked"));
        // Never reached, but it makes the function a coroutine: the exception is kept in the task
        // and comes out at co_await instead of leaving the call itself.
        co_return;
    }
    QCoro::Task<> remove(QString service, QString key) override { co_await m_keychain->remove(service, key); }

private:
    // Taken at construction, which comes before the object is installed as the default, so the
    // calls passed on reach the previous backend and not this one.
    std::shared_ptr<SecureStoreBackend> m_keychain = SecureStorage::defaultBackend();
};

// Role and centre vary by case. The two learner slugs are what the studentCount=2 in the expected
// log line counts.
QJsonObject loginAnswer(const QString &role, const QString &centre)
{
    return QJsonObject{{"kestrovaJwt", AuthScreenHarness::staffToken()},
                       {"role", role},
                       {"franchise_slug", centre},
                       {"franchise_name", "North"},
                       {"user_slug", "staff-1"},
                       {"studentSlugs", QJsonArray{"s1", "s2"}}};
}
} // namespace

class AuthScreenCentreSignInTest : public QObject
{
    Q_OBJECT
private:
    AuthScreenHarness h;
    // The login route reads this at each request, so a case changes the server's answer by
    // assigning it before signing in, without registering the route again.
    FakeReply m_loginReply;

    template<typename T = QWidget>
    T *control(const char *name) { return h.control<T>(name); }
    bool shown(const char *name) { return h.shown(name); }

    // The form of a fresh start with the centre account chosen and nothing saved.
    void openForm()
    {
        // Written before the screen opens so that the form comes up with the centre account
        // already chosen.
        Preferences::instance().setBool(AuthScreenController::kUseZentaroKey, true);
        h.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 10000);
    }

    // Key clicks add to what a field already holds, so callers start from empty fields. Both
    // values are typed exactly as given, spaces included.
    void typeAndLogIn(const QString &email, const QString &password)
    {
        QTest::keyClicks(control<QLineEdit>("login-email"), email);
        QTest::keyClicks(control<QLineEdit>("login-password"), password);
        QTest::mouseClick(control<QPushButton>("login-submit"), Qt::LeftButton);
    }

    void waitForSignInEnd()
    {
        // A successful sign-in may replace the screen, which leaves the pointer null; that counts
        // as the end too and must be tested before the controller is touched.
        QTRY_VERIFY_WITH_TIMEOUT(!h.screen || !h.screen->controller().state().loading, 15000);
        // Gives the event loop a moment for work queued as loading ended, before the caller looks
        // at the page or the banner.
        QTest::qWait(20);
    }

    QString errorBanner() { return control<QLabel>("auth-error-banner")->text(); }

    int rowsOf(SideConnection &side, const QString &table, const QString &centre)
    {
        // A placeholder can stand for a value but not for a table name, so the name goes into the
        // text. It comes from the fixed list above; the centre is bound.
        return side.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE franchise_id = ?").arg(table), {centre}).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        h.start();
        // The three addresses of the sign-in walk answer alike.
        for (const QString &path : {kLoginPath, QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
            h.cloud.route("POST", path, [this](const FakeRequest &) { return m_loginReply; });
        // Routes are registered once for the whole class. signInResolvesTheCloudScope replaces
        // this one and has to put it back for the cases after it.
        h.cloud.route("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(AuthScreenHarness::staffPayload()));
        h.cloud.route("GET", kProfilePath, FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
    }

    void init()
    {
        // Set anew for each case and data row, so a refusal or a delay from one does not carry
        // over into the next.
        m_loginReply = FakeReply::json(loginAnswer(QStringLiteral("teacher"), QStringLiteral("c1")));
        h.init();
    }

    void cleanup()
    {
        // A first sign-in's centre dashboard greets with its welcome; the walk skips it as a
        // person would, which ends the greeting's work.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("onboarding-welcome") && window->isVisible()) {
                if (auto *skip = window->findChild<QPushButton *>(QStringLiteral("onboarding-skip")))
                    skip->click();
            }
        }
        // Work a case started without waiting ends inside that case, never in the next one.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        // A failed comparison returns from its case at once and skips any restoring lines there.
        // Cleanup still runs, so the backend and the error handler are put back here as well.
        SecureStorage::setDefaultBackendForTesting(nullptr);
        ErrorZone::resetHandler();
        h.cleanup();
    }

    void fieldsTakeAtMostTheirLength_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("longest");
        QTest::newRow("e-mail") << "login-email" << 254;
        QTest::newRow("password") << "login-password" << 1024;
        QTest::newRow("registration e-mail") << "register-email" << 254;
        QTest::newRow("display name") << "register-display-name" << 254;
        QTest::newRow("registration password") << "register-password" << 1024;
        QTest::newRow("confirmation") << "register-confirm-password" << 1024;
    }

    void fieldsTakeAtMostTheirLength()
    {
        QFETCH(QString, field);
        QFETCH(int, longest);
        openForm();
        // The registration fields sit behind another tab, which has to be opened before they can
        // be typed into.
        if (field.startsWith(QLatin1String("register")))
            QTest::mouseClick(control<QPushButton>("auth-tab-register"), Qt::LeftButton);
        auto *edit = control<QLineEdit>(field.toLatin1().constData());
        // Starts one character below the limit and types three more. With a limit of 254, 253
        // letters "a" and the "b" fit while "c" and "d" are dropped, so the text ends in "ab".
        // This also shows that typing works right up to the limit.
        edit->setText(QString(longest - 1, QLatin1Char('a')));
        QTest::keyClicks(edit, QStringLiteral("bcd"));
        QCOMPARE(edit->text().size(), longest);
        QVERIFY(edit->text().endsWith(QLatin1String("ab")));
    }

    void keyringRefusalKeepsTheEarlierSignIn()
    {
        // Belongs to another user than the login reply does, so a token overwritten by the refused
        // sign-in would be noticed.
        const QString earlier = identityJwt(QStringLiteral("staff-0"), QStringLiteral("t1"));
        h.storeToken(TokenStore::kMainTokenKey, earlier);
        h.storeToken(TokenStore::kNodeTokenKey, earlier);
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral("c0"), QStringLiteral("Old"));
        // An earlier sign-in is saved, and this flag is set before opening so that the form stays
        // up for typing.
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        Preferences::instance().setBool(AuthScreenController::kUseZentaroKey, true);
        h.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 10000);
        // Installed only after the earlier tokens are stored and the form has settled, because
        // every write from here on throws.
        SecureStorage::setDefaultBackendForTesting(std::make_shared<WriteRefusingBackend>());

        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();

        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
        QCOMPARE(errorBanner(), TokenSaveException::kMessage);
        SecureStorage::setDefaultBackendForTesting(nullptr);
        QCOMPARE(awaitTask(h.secure.read(TokenStore::kMainTokenKey)), std::optional<QString>(earlier));
        QCOMPARE(awaitTask(h.secure.read(TokenStore::kNodeTokenKey)), std::optional<QString>(earlier));
        // Still the earlier centre and not the c1 of the reply: when the tokens cannot be saved,
        // the session record must not move on without them.
        QCOMPARE(awaitTask(SessionStorage().read()).centreSlug, QStringLiteral("c0"));
        // The profile is loaded after the session is saved, so a sign-in that fails at saving
        // never asks for it.
        QCOMPARE(h.cloud.requestCount("GET", kProfilePath), 0);
    }

    void typedSignInOpensCentreDashboard()
    {
        // Keeps the sign-in running long enough for the waiting banner and the disabled controls
        // to be seen.
        m_loginReply.after(300ms);
        openForm();
        // Started once the form has settled, so that the phases gathered below belong to this
        // sign-in.
        LogCapture log;

        // The spaces differ in meaning: those around the address are trimmed before sending, while
        // the password has to arrive unchanged, since a space may be part of it.
        typeAndLogIn(QStringLiteral("  anna@centre.test "), QStringLiteral(" pass word "));

        // While it runs: the waiting banner, and every action control but the fields disabled.
        QTRY_VERIFY(shown("auth-waiting-banner"));
        QCOMPARE(control<QLabel>("auth-waiting-banner")->text(), QStringLiteral("Signing in…"));
        for (const char *name : {"login-submit", "login-account-dropdown", "login-password-help", "auth-tab-register"})
            QVERIFY2(!control<QWidget>(name)->isEnabled(), name);
        QVERIFY(control<QLineEdit>("login-email")->isEnabled());

        waitForSignInEnd();
        QCOMPARE(h.topPage(), QStringLiteral("InstitutionDashboard:c1:North Centre"));

        // Looking at the first recorded request also shows that nothing else went to the cloud
        // ahead of the login.
        const QJsonObject sent = h.cloud.requests().first().json().toObject();
        QCOMPARE(h.cloud.requests().first().path, kLoginPath);
        QCOMPARE(sent.value("email").toString(), QStringLiteral("anna@centre.test"));
        QCOMPARE(sent.value("password").toString(), QStringLiteral(" pass word "));
        QCOMPARE(Preferences::instance().getString("last_main_login_email"), std::optional<QString>("anna@centre.test"));
        QCOMPARE(Preferences::instance().getBool("is_affiliated"), std::optional<bool>(true));
        QVERIFY(awaitTask(SessionStorage().read()).signedIn);
        QVERIFY(h.cloud.requestCount("GET", kProfilePath) > 0);

        // The prefix with its trailing space is 14 characters long, so "[login-phase] Starting
        // login" is gathered as "Starting login".
        QStringList phases;
        for (const QString &line : log.messages()) {
            if (line.startsWith(QLatin1String("[login-phase] ")))
                phases.append(line.mid(14));
        }
        // The whole list is compared, so a phase that is missing, added or moved fails the case.
        // The order matters to the refusal cases too: the profile comes last, which is why they
        // expect no request for it.
        QCOMPARE(phases, (QStringList{"Starting login", "Reading saved session", "Contacting login server",
                                      "Checking centre cache", "Saving session locally", "Opening local preferences",
                                      "Saving login preferences", "Loading gateway profile"}));
        QVERIFY(log.contains("[post-login] login success role=teacher franchiseSlug=c1 studentCount=2"));
        QVERIFY(log.contains("[post-login] starting gateway bootstrap route"));
    }

    // The learners' cloud copy needs the signed-in session's scope, whether or not the gateway
    // then answers: the tenant its token names, never the centre.
    void signInResolvesTheCloudScope_data()
    {
        QTest::addColumn<int>("bootstrapStatus");
        QTest::addColumn<QString>("studentDoc");
        QTest::newRow("gateway up") << 200 << "tenants/t1/students/s1";
        // Expects the same path as the row above although the bootstrap fails: the scope must not
        // depend on that answer.
        QTest::newRow("gateway refuses the bootstrap") << 500 << "tenants/t1/students/s1";
    }

    void signInResolvesTheCloudScope()
    {
        QFETCH(int, bootstrapStatus);
        QFETCH(QString, studentDoc);
        h.cloud.route("GET", QStringLiteral("/v1/app/bootstrap"),
                      FakeReply::json(AuthScreenHarness::staffPayload(), bootstrapStatus));
        h.connectCloudApp();
        openForm();
        // Empty before the sign-in, which shows that the path found afterwards comes from this
        // sign-in and not from an earlier case.
        QCOMPARE(AuthScreenHarness::cloudStudentDoc(QStringLiteral("s1")), QString());

        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();
        // Put back before the checks below, because a failing check returns at once and would
        // leave the replaced route to the following cases.
        h.cloud.route("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(AuthScreenHarness::staffPayload()));

        QVERIFY(SessionRuntime::manager());
        // The login reply names centre c1 while the expected path holds t1, so a scope built from
        // the centre would be caught.
        QCOMPARE(AuthScreenHarness::cloudStudentDoc(QStringLiteral("s1")), studentDoc);
    }

    void refusedSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("banner");
        // Zero for input refused before anything is sent, one for a refusal by the server. A count
        // above one would mean that the password was sent to this address again.
        QTest::addColumn<int>("loginRequests");

        // Three spaces count as no address once trimmed. The reply is a mere filler, since no
        // request is expected.
        QTest::newRow("no e-mail") << "   " << "secret" << FakeReply::empty(200) << "Email and password required" << 0;
        QTest::newRow("no password") << "anna@centre.test" << "" << FakeReply::empty(200)
                                     << "Email and password required" << 0;
        QTest::newRow("401") << "anna@centre.test" << "wrong" << FakeReply::json(QJsonObject{{"message", "nope"}}, 401)
                             << "Email or password is incorrect. Use your Yarla Halvery / Zentaro login, or ask your centre for help."
                             << 1;
        QTest::newRow("403") << "anna@centre.test" << "secret" << FakeReply::json(QJsonObject{{"message", "no"}}, 403)
                             << "This account cannot sign in right now. Ask your centre to check your access." << 1;
        QTest::newRow("429") << "anna@centre.test" << "secret" << FakeReply::json(QJsonObject{}, 429)
                             << "Too many attempts. Please wait a moment and try again." << 1;
        QTest::newRow("500") << "anna@centre.test" << "secret" << FakeReply::json(QJsonObject{}, 500) << kGeneralSignInFailure << 1;
        // The answer is a valid login and comes after 4 s, well past the 1.5 s allowed by the
        // test, so only the time limit can refuse it.
        QTest::newRow("server too slow") << "anna@centre.test" << "secret"
                                         << FakeReply::json(loginAnswer(QStringLiteral("teacher"), QStringLiteral("c1"))).after(4s)
                                         << "Sign-in took too long. Check your connection and try again." << 1;
    }

    void refusedSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(FakeReply, reply);
        QFETCH(QString, banner);
        QFETCH(int, loginRequests);

        m_loginReply = reply;
        // Leaves an earlier sign-in at centre c0, with its own address, for the checks at the end
        // to find unchanged.
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral("c0"), QStringLiteral("Old"));
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        Preferences::instance().setString("last_main_login_email", "earlier@centre.test");
        AuthScreenLimits limits;
        // Short enough for the slow row to finish well inside the 15 s that waitForSignInEnd
        // allows, yet ample for the replies that come without a delay.
        limits.contactLoginServer = 1500ms;
        Preferences::instance().setBool(AuthScreenController::kUseZentaroKey, true);
        h.open(true, std::nullopt, limits);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 10000);

        typeAndLogIn(email, password);
        waitForSignInEnd();

        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
        QCOMPARE(errorBanner(), banner);
        QVERIFY(shown("auth-error-banner"));
        // The offer to reset the saved sign-in comes with the error, and the submit button is
        // usable again so that the person can simply retry.
        QVERIFY(shown("reset-saved-sign-in"));
        QVERIFY(!shown("auth-waiting-banner"));
        QVERIFY(control<QPushButton>("login-submit")->isEnabled());
        QCOMPARE(h.cloud.requestCount("POST", kLoginPath), loginRequests);
        QCOMPARE(h.cloud.requestCount("GET", kProfilePath), 0);
        // Covers the rows with a specific text. The row answered with 500 shows the general one
        // and makes no statement about saved data.
        if (banner != kGeneralSignInFailure) {
            // A refusal leaves what was saved before.
            QCOMPARE(awaitTask(SessionStorage().read()).centreSlug, QStringLiteral("c0"));
            QCOMPARE(Preferences::instance().getString("last_main_login_email"), std::optional<QString>("earlier@centre.test"));
        }
    }

    void recordSignedOutMeanwhile()
    {
        openForm();
        // Something else signs the record out as soon as the sign-in saved it.
        SessionNotifier &notifier = h.scope->sessionNotifierProvider();
        // Signing the record out can raise the same signal again. The signedIn test ends that
        // after one round, as the state is signed out by then.
        connect(&notifier, &SessionNotifier::stateChanged, &notifier, [&notifier] {
            if (notifier.state().signedIn)
                notifier.invalidateLocalState();
        });

        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();

        // The server accepted the login, yet the outcome is a failure: the record no longer says
        // signed in, so no dashboard may open and no profile is fetched.
        QCOMPARE(errorBanner(), kGeneralSignInFailure);
        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
        QCOMPARE(h.cloud.requestCount("GET", kProfilePath), 0);
    }

    void centreSwitchPurge_data()
    {
        QTest::addColumn<QString>("previousRole");
        QTest::addColumn<QString>("previousCentre");
        QTest::addColumn<QStringList>("purged");

        QTest::newRow("another centre: both centres") << "teacher" << "101" << QStringList{"101", "202"};
        // The spaces are deliberate: " 202 " and "202" are the same centre, and comparing them
        // untrimmed would wipe its cache at every sign-in.
        QTest::newRow("the same centre: nothing") << "teacher" << " 202 " << QStringList{};
        // The centre does change here, but the previous role was a parent's, and that keeps the
        // cache. The capital letter makes the row cover the role's case as well.
        QTest::newRow("a parent before: nothing") << "Parent" << "101" << QStringList{};
        QTest::newRow("nobody before: nothing") << "" << "" << QStringList{};
    }

    void centreSwitchPurge()
    {
        QFETCH(QString, previousRole);
        QFETCH(QString, previousCentre);
        QFETCH(QStringList, purged);

        // Creates the schema, the weekly roster table included.
        awaitTask(SignInRows::purgeFranchiseScopedCache({QStringLiteral("none")}));
        // A second connection to the same database file, opened once the schema exists, so the
        // rows are written and counted apart from the code being tested.
        SideConnection side(h.database->databasePath());
        // Centre 303 takes no part in any switch. Its rows must survive in each data row, which
        // shows that the purge is limited to the centres concerned.
        for (const QString &centre : {QStringLiteral("101"), QStringLiteral("202"), QStringLiteral("303")}) {
            QVERIFY(side.exec("INSERT INTO schedule (franchise_id, day, slot, student_slug) VALUES (?, '2026-01-05', '09:00', 's1')",
                              {centre}));
            QVERIFY(side.exec("INSERT INTO schedule_weekly_days (franchise_id, day) VALUES (?, 'monday')", {centre}));
            QVERIFY(side.exec("INSERT INTO catchup_requests (franchise_id, day, slot, student_slug, target) "
                              "VALUES (?, '2026-01-05', '09:00', 's1', 'home')",
                              {centre}));
            QVERIFY(side.exec("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) "
                              "VALUES ('Sam', '3', ?, 'en', ?)",
                              {"s-" + centre, centre}));
        }
        // Belongs to a learner of centre 101. It has to outlive the purge even when that learner's
        // own row is removed.
        QVERIFY(side.exec("INSERT INTO student_progress (student_slug) VALUES ('s-101')"));
        // An empty role stands for a device where nobody signed in before, so no record is written
        // at all.
        if (!previousRole.isEmpty())
            h.saveRecord(previousRole, previousCentre);
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        m_loginReply = FakeReply::json(loginAnswer(QStringLiteral("teacher"), QStringLiteral("202")));
        LogCapture log;
        openForm();

        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();

        QVERIFY2(h.topPage().startsWith(QLatin1String("InstitutionDashboard:")), qPrintable(h.topPage()));
        // Each table began with one row per centre, so the count is 0 for a purged centre and 1
        // otherwise. Going from 101 to 202 leaves 0, 0 and 1 for the three centres; signing in to
        // 202 again leaves 1, 1 and 1.
        for (const QString &centre : {QStringLiteral("101"), QStringLiteral("202"), QStringLiteral("303")}) {
            for (const QString &table : kPurgedTables)
                QCOMPARE(rowsOf(side, table, centre), purged.contains(centre) ? 0 : 1);
        }
        QCOMPARE(side.value("SELECT COUNT(*) FROM student_progress").toInt(), 1);
        // The message must appear exactly when something was purged. Its fixed numbers fit because
        // the one row that purges goes from 101 to 202.
        QCOMPARE(log.contains("🧹 Cleared centre-scoped cache after centre switch 101 -> 202"), !purged.isEmpty());
    }

    void accountChoiceAndPasswordHelp()
    {
        h.open(false);
        QTRY_VERIFY(h.settled());
        QCOMPARE(control<QPushButton>("login-password-help")->text(), QStringLiteral("Forgot password?"));

        auto *accounts = control<QComboBox>("login-account-dropdown");
        QCOMPARE(accounts->itemText(0), AuthScreen::kFamilyAccountTitle);
        QCOMPARE(accounts->itemText(1), AuthScreen::kCentreAccountTitle);
        // Moves the choice from the family to the centre account by keyboard. The preference and
        // the help button's text have to follow at once, without a sign-in.
        QTest::keyClick(accounts, Qt::Key_Down);

        QCOMPARE(Preferences::instance().getBool(AuthScreenController::kUseZentaroKey), std::optional<bool>(true));
        QCOMPARE(control<QPushButton>("login-password-help")->text(), QStringLiteral("Centre password help"));

        QTest::mouseClick(control<QPushButton>("login-password-help"), Qt::LeftButton);
        // The click returns while the dialog is still open, so the dialog must not block its
        // caller; a modal loop would hang the test here.
        auto *dialog = h.screen->findChild<QDialog *>(QStringLiteral("centre-password-help"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Centre password help"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("centre-password-help-text"))->text(),
                 QStringLiteral("This login uses your Yarla Halvery Reading Centre account. Ask your centre to reset your "
                                "password, then choose Yarla Halvery Reading Centre when signing in.\n\n"
                                "A Kestrova password-reset email does not change your centre password."));
        auto *gotIt = dialog->findChild<QPushButton *>(QStringLiteral("centre-password-help-close"));
        QCOMPARE(gotIt->text(), QStringLiteral("Got it"));
        QTest::mouseClick(gotIt, Qt::LeftButton);
        // Searches for the object and not for its visibility, so a dialog that is only hidden
        // would fail. The retry allows for deletion that happens later in the event loop.
        QTRY_VERIFY(!h.screen->findChild<QDialog *>(QStringLiteral("centre-password-help")));
    }

    void resetSavedSignInKeepsTypedTextAndLearners()
    {
        // The reset is offered after a failed sign-in, so the case has to make one fail first.
        m_loginReply = FakeReply::json(QJsonObject{}, 500);
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral("c1"));
        h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        // Names a centre that owns no rows here; the call is made so that the tables exist before
        // the insert below.
        awaitTask(SignInRows::purgeFranchiseScopedCache({QStringLiteral("none")}));
        SideConnection side(h.database->databasePath());
        QVERIFY(side.exec("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) "
                          "VALUES ('Sam', '3', 's1', 'en', 'c1')"));
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        openForm();
        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();
        QCOMPARE(errorBanner(), kGeneralSignInFailure);

        QTest::mouseClick(control<QPushButton>("reset-saved-sign-in"), Qt::LeftButton);
        QTRY_VERIFY(!h.screen->controller().state().loading);

        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:Saved sign-in was reset. Log in again. Your students and saved "
                                             "settings were kept."));
        QVERIFY(!shown("auth-error-banner"));
        QVERIFY(!shown("reset-saved-sign-in"));
        // Both fields keep what was typed, so the person can log in again without entering it a
        // second time.
        QCOMPARE(control<QLineEdit>("login-email")->text(), QStringLiteral("anna@centre.test"));
        QCOMPARE(control<QLineEdit>("login-password")->text(), QStringLiteral("secret"));
        QVERIFY(!awaitTask(SessionStorage().read()).signedIn);
        // Reset removes the record and the token together, while the learner inserted above stays.
        QVERIFY(!awaitTask(h.secure.read(TokenStore::kMainTokenKey)));
        QCOMPARE(side.value("SELECT COUNT(*) FROM students").toInt(), 1);
    }

    void failedResetGoesToTheErrorHandler()
    {
        m_loginReply = FakeReply::json(QJsonObject{}, 500);
        openForm();
        typeAndLogIn(QStringLiteral("anna@centre.test"), QStringLiteral("secret"));
        waitForSignInEnd();
        QStringList handled;
        // Installed after the failed sign-in has ended, so that the list counts what the reset
        // reports.
        ErrorZone::setHandler([&handled](std::exception_ptr error) { handled.append(describeError(error)); });
        // The preferences file can no longer be written: raising the sign-out barrier fails.
        const QString path = Preferences::instance().filePath();
        QVERIFY(QFile::remove(path));
        // A directory now stands where the file was. Opening it for writing fails even for a user
        // whose rights would override a read-only flag.
        QVERIFY(QDir().mkpath(path));

        QTest::mouseClick(control<QPushButton>("reset-saved-sign-in"), Qt::LeftButton);
        // Loading has to end although the reset failed, or the form would stay locked.
        QTRY_VERIFY(!h.screen->controller().state().loading);

        // Removed before the comparisons, so that a failing one does not leave a directory in the
        // place of the preferences file.
        QVERIFY(QDir(path).removeRecursively());
        // Exactly one report: the failure must neither be swallowed nor reach the handler twice.
        QCOMPARE(handled.size(), 1);
        QVERIFY(handled.first().contains(QLatin1String("PreferencesException")));
        // Neither success nor a sign-in error is shown, and no phase is left behind, so the screen
        // claims nothing about a reset that did not happen.
        QVERIFY(!shown("auth-info-banner"));
        QVERIFY(!shown("auth-error-banner"));
        QVERIFY(!h.screen->controller().state().loginPhase);
    }
};

KESTROVA_WIDGET_TEST_MAIN(AuthScreenCentreSignInTest)
#include "auth_screen_centre_sign_in_test.moc"
