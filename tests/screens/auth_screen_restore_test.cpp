/*
 * Opens the sign-in screen against a fake cloud server and checks where its automatic restore
 * ends: on a dashboard, on a player's or family's page, or back on the form with or without a
 * message. A case first puts its saved state in place (record, tokens, preferences), then opens
 * the screen, waits until it settles and reads the top page and the captured log. The server's
 * routes are registered once for the whole class and look at m_status and m_bootstrapDelay when a
 * request comes in, so a case steers the answers by setting these members before the screen opens.
 */
#include "auth_screen_harness.h"
#include "cloud_paths.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "backend/session/startup_recovery.h"
#include "platform/package_info.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
using namespace std::chrono_literals;

const QString kExpired = QStringLiteral("Your session has expired. Please sign in again.");
// Tells the two ways to the same dashboard apart: this line appears when the saved record was
// enough, and must be absent when the page came from a bootstrap.
const QString kCachedRouteLine = QStringLiteral("STARTUP: opening saved institution dashboard without contacting server");

// Same "version+build" form as the stored value, such as 0.0.1+1, so the result can be compared
// with the preference and with the logged line.
QString currentVersion()
{
    const PackageInfo info = PackageInfo::fromBuild();
    return info.version + QLatin1Char('+') + info.buildNumber;
}
} // namespace

class AuthScreenRestoreTest : public QObject
{
    Q_OBJECT
private:
    AuthScreenHarness h;
    int m_status = 200;
    std::chrono::milliseconds m_bootstrapDelay{0};

    // The defaults give the ordinary start: restore allowed, no account type preset, production
    // time limits.
    void openAndSettle(bool autoRestore = true, std::optional<bool> preset = std::nullopt, AuthScreenLimits limits = {})
    {
        h.open(autoRestore, preset, limits);
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 15000);
        // A page that replaced the screen is shown after the deferred deletion of the screen.
        QTest::qWait(20);
    }

private Q_SLOTS:
    // The handlers capture `this` and build each reply on demand, so a later change of the status
    // needs no new registration. A status of 401 still carries the payload; the status alone makes
    // it a refusal.
    void initTestCase()
    {
        h.start();
        h.cloud.route("GET", kBootstrapPath, [this](const FakeRequest &) {
            return FakeReply::json(AuthScreenHarness::staffPayload(), m_status).after(m_bootstrapDelay);
        });
        h.cloud.route("GET", QStringLiteral("/v1/player/home"),
                      [this](const FakeRequest &) { return FakeReply::json(QJsonObject{}, m_status); });
        h.cloud.route("GET", kProfilePath, [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}, m_status);
        });
    }

    // Both members go back to their defaults first, otherwise a row that ended with 401 or a delay
    // would pass it on to the next one.
    void init()
    {
        m_status = 200;
        m_bootstrapDelay = 0ms;
        h.init();
    }

    void cleanup() { h.cleanup(); }

    void restore_data()
    {
        QTest::addColumn<bool>("autoRestore");
        QTest::addColumn<QStringList>("record"); // role, centre slug, centre name, guardian id
        QTest::addColumn<QString>("token");      // "", "staff", "player"
        QTest::addColumn<QString>("saved");      // "", "skip", "barrier", "ended", "parentToken"
        QTest::addColumn<int>("choice");         // saved account choice: -1 none, 0 family, 1 centre
        QTest::addColumn<QString>("gateway");    // "up", "down", "401"
        // The text joins the page's name with its details by colons: "AuthScreen:" is followed by
        // the shown message, a dashboard by its centre. A "-" means that there is none.
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("cachedRoute");
        QTest::addColumn<bool>("bootstrapped");

        const QStringList none;
        const QStringList staff{"teacher", "c1", "North", ""};
        // The saved data would be enough for a dashboard, so only the switched-off restore can
        // explain the form.
        QTest::newRow("no restore: the form whatever is saved")
            << false << staff << "staff" << "" << 1 << "up" << "AuthScreen:-" << false << false;
        QTest::newRow("staff with centre, server up: saved dashboard")
            << true << staff << "staff" << "" << 1 << "up" << "InstitutionDashboard:c1:North" << true << false;
        // The blanks matter: " c1 " is trimmed to c1, and a name of blanks alone falls back to
        // "Center". The refused connection shows that this route needs no answer from the server.
        QTest::newRow("staff with centre, server down: saved dashboard")
            << true << QStringList{"teacher", " c1 ", " ", ""} << "staff" << "" << 1 << "down"
            << "InstitutionDashboard:c1:Center" << true << false;
        // The record names no centre, so the dashboard can't open from it. The centre then comes
        // from the server, which calls it "North Centre".
        QTest::newRow("staff without centre: bootstrap")
            << true << QStringList{"teacher", "", "", ""} << "staff" << "" << 1 << "up"
            << "InstitutionDashboard:c1:North Centre" << false << true;
        // The record says "North" but the page must say "North Centre": the name shows that the
        // server's answer was used and not the record.
        QTest::newRow("guest role with centre: bootstrap, not the staff dashboard")
            << true << QStringList{"viewer", "c1", "North", ""} << "staff" << "" << 1 << "up"
            << "InstitutionDashboard:c1:North Centre" << false << true;
        QTest::newRow("affiliated without guardian id: bootstrap")
            << true << QStringList{"affiliated", "c1", "North", ""} << "staff" << "" << 1 << "up"
            << "InstitutionDashboard:c1:North Centre" << false << true;
        // The capital G checks that the role is matched without regard to case. The parent
        // dashboard opens from the record too, with the server down and no bootstrap.
        QTest::newRow("guardian role: parent dashboard with centre")
            << true << QStringList{"Guardian", "c1", "", ""} << "staff" << "" << 0 << "down"
            << "ParentDashboardScreen:c1" << false << false;
        // A guardian id outweighs the staff role beside it, and a centre slug of blanks counts as
        // no centre, hence the "-".
        QTest::newRow("guardian id, no centre: parent dashboard without centre")
            << true << QStringList{"teacher", " ", "", "g1"} << "staff" << "" << 1 << "up" << "ParentDashboardScreen:-"
            << false << false;
        // Same saved data as the row that opens the dashboard. A server that can't be reached
        // leaves the sign-in standing, a confirmed refusal ends it.
        QTest::newRow("signed in, credential rejected: expired text")
            << true << staff << "staff" << "" << 1 << "401" << "AuthScreen:" + kExpired << false << false;
        QTest::newRow("skip flag: the form") << true << staff << "staff" << "skip" << 1 << "up" << "AuthScreen:-" << false
                                             << false;
        // The flag by itself brings back the form but not the expired text; the next row shows
        // that the text needs a session that was really ended.
        QTest::newRow("barrier only: the form without banner")
            << true << staff << "staff" << "barrier" << 1 << "up" << "AuthScreen:-" << false << false;
        QTest::newRow("ended session: expired text")
            << true << staff << "staff" << "ended" << 1 << "up" << "AuthScreen:" + kExpired << false << false;
        // The three player rows differ only in the server's answer: confirmed and unreachable both
        // open the child's home, and only a 401 leads back to the form.
        QTest::newRow("player credential confirmed: child's home")
            << true << none << "player" << "" << -1 << "up" << "PlayerModeScreen" << false << false;
        QTest::newRow("player credential, server down: child's home")
            << true << none << "player" << "" << -1 << "down" << "PlayerModeScreen" << false << false;
        QTest::newRow("player credential rejected: expired text")
            << true << none << "player" << "" << -1 << "401" << "AuthScreen:" + kExpired << false << false;
        QTest::newRow("family choice with parent token: family router")
            << true << none << "" << "parentToken" << 0 << "up" << "PostLoginRouter" << false << false;
        QTest::newRow("no choice saved counts as family")
            << true << none << "" << "parentToken" << -1 << "up" << "PostLoginRouter" << false << false;
        // The parent token is there as in the two rows above, but with the centre choice it must
        // not open the family router.
        QTest::newRow("centre choice, nothing saved: the form")
            << true << none << "" << "parentToken" << 1 << "up" << "AuthScreen:-" << false << false;
    }

    void restore()
    {
        QFETCH(bool, autoRestore);
        QFETCH(QStringList, record);
        QFETCH(QString, token);
        QFETCH(QString, saved);
        QFETCH(int, choice);
        QFETCH(QString, gateway);
        QFETCH(QString, page);
        QFETCH(bool, cachedRoute);
        QFETCH(bool, bootstrapped);

        if (!record.isEmpty())
            h.saveRecord(record[0], record[1], record[2], record[3]);
        if (token == QLatin1String("staff"))
            h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        else if (token == QLatin1String("player"))
            h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::playerToken());
        Preferences &preferences = Preferences::instance();
        // A choice of -1 leaves the key absent, which is a case of its own: 0 writes false, 1
        // writes true, and a missing key has to behave like false.
        if (choice >= 0)
            preferences.setBool(AuthScreenController::kUseZentaroKey, choice == 1);
        if (saved == QLatin1String("skip"))
            preferences.setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        if (saved == QLatin1String("barrier"))
            preferences.setBool(TokenStore::kReauthenticationRequiredKey, true);
        // The blanks around the token are deliberate: the rows that use it still expect the family
        // router.
        if (saved == QLatin1String("parentToken"))
            h.storeToken(TokenStore::kIdentityParentTokenKey, QStringLiteral(" parent-token "));
        // The session is ended for real, with the server answering 401 while the rejection is
        // confirmed. The row's own status is set again right after, so the expired text comes from
        // the ended session and not from a new refusal.
        if (saved == QLatin1String("ended")) {
            m_status = 401;
            awaitTask(KestrovaSessionAuth::instance().confirmRejection(AuthScreenHarness::staffToken()));
            QVERIFY(KestrovaSessionAuth::instance().sessionEnded());
        }
        // Has to follow the block above, which leaves m_status at 401.
        m_status = gateway == QLatin1String("401") ? 401 : 200;
        if (gateway == QLatin1String("down"))
            h.pointCloudAt(FakeBackend::refusedUrl().toString());
        // Drops the requests recorded during the preparation, so the checks below count only what
        // the screen sends. The routes stay registered.
        h.cloud.reset();
        LogCapture log;

        openAndSettle(autoRestore);

        QCOMPARE(h.topPage(), page);
        QCOMPARE(log.contains(kCachedRouteLine), cachedRoute);
        // The dashboard, once open, refreshes the centre's profile through the same path, so the
        // sign-in's own bootstrap is told by its log line.
        QCOMPARE(log.contains(QStringLiteral("[post-login] bootstrap requested")), bootstrapped);
        // Not an exact count, because the open dashboard asks for the same path again.
        if (bootstrapped)
            QVERIFY(h.cloud.requestCount("GET", kProfilePath) > 0);
        // The flag must be removed, not merely set to false, so that the next start restores as
        // usual.
        if (saved == QLatin1String("skip"))
            QVERIFY(!preferences.contains(TokenStore::kSkipAutoRestoreOnceKey));
        if (cachedRoute)
            QVERIFY(log.contains(QStringLiteral("[post-login] auto-restore using cached session role=teacher franchise=")));
        if (!autoRestore)
            QVERIFY(h.cloud.requests().isEmpty());
    }

    // The saved dashboard opens without the gateway; the learners' cloud copy still knows the
    // tenant and centre it belongs to (a record of the form without the tenant: the token's).
    void savedDashboardResolvesTheCloudScope()
    {
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral("c1"), QStringLiteral("North"));
        h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        Preferences::instance().setBool(AuthScreenController::kUseZentaroKey, true);
        // The cloud app is connected before the screen opens, and the check below must still give
        // an empty path. This proves that the later path comes from the restored session and was
        // not left over.
        h.connectCloudApp();
        QCOMPARE(AuthScreenHarness::cloudStudentDoc(QStringLiteral("s1")), QString());

        openAndSettle();

        QCOMPARE(h.topPage(), QStringLiteral("InstitutionDashboard:c1:North"));
        QVERIFY(SessionRuntime::manager());
        QCOMPARE(AuthScreenHarness::cloudStudentDoc(QStringLiteral("s1")), QStringLiteral("tenants/t1/students/s1"));
    }

    // Opens the screen twice over the same saved data. The first opening uses up the flag and
    // stays on the form, the second finds no flag and reaches the dashboard.
    void skipFlagSkipsOnlyOnce()
    {
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral("c1"), QStringLiteral("North"));
        h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);

        openAndSettle();
        QCOMPARE(h.topPage(), QStringLiteral("AuthScreen:-"));
        // isVisibleTo asks about visibility within the screen, so the answer doesn't depend on
        // whether the window itself is shown.
        QVERIFY(h.screen->findChild<QWidget *>(QStringLiteral("login-form"))->isVisibleTo(h.screen));

        openAndSettle();
        QCOMPARE(h.topPage(), QStringLiteral("InstitutionDashboard:c1:North"));
    }

    void presetIsRemembered()
    {
        // With the restore off, the preset is the only source for the account type. It must reach
        // the preference, the controller's state and the wording of the help button.
        openAndSettle(false, true);
        QCOMPARE(Preferences::instance().getBool(AuthScreenController::kUseZentaroKey), std::optional<bool>(true));
        QVERIFY(h.screen->controller().state().useZentaro);
        QCOMPARE(h.screen->findChild<QPushButton *>(QStringLiteral("login-password-help"))->text(),
                 QStringLiteral("Centre password help"));
    }

    void watchdogEndsTheWait()
    {
        // The server holds the credential check longer than the whole restore may take.
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral(""));
        h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        // The reply comes after 1500 ms and the watchdog ends at 300 ms. The step's own limit
        // keeps its default of 18 s, so it can't be the one that ends the wait.
        m_bootstrapDelay = 1500ms;
        AuthScreenLimits limits;
        limits.watchdog = 300ms;
        LogCapture log;

        // Opened without openAndSettle, since the page shown before the restore ends is part of
        // the check.
        h.open(true, std::nullopt, limits);
        // Until the restore ends only the waiting page shows; the form is built when it first shows.
        QTest::qWait(100);
        // About 100 of the 300 ms have passed here, so the restore is still waiting.
        QVERIFY(h.screen->findChild<QWidget *>(QStringLiteral("auth-waiting-page"))->isVisibleTo(h.screen));
        QVERIFY(!h.screen->welcome());
        QVERIFY(!h.screen->findChild<QWidget *>(QStringLiteral("login-form")));
        QTRY_VERIFY_WITH_TIMEOUT(h.settled(), 5000);

        QCOMPARE(h.topPage(), "AuthScreen:" + StartupRecovery::kTimeoutMessage);
        QVERIFY(h.screen->findChild<QWidget *>(QStringLiteral("login-form"))->isVisibleTo(h.screen));
        // The time-out message is shown as information in the banner; the state must not mark it
        // as an error.
        QVERIFY(!h.screen->controller().state().error);
        QVERIFY(log.contains(QStringLiteral("STARTUP ERROR type=network error=StartupWatchdogExpired phase=")));
        QVERIFY(h.screen->findChild<QLabel *>(QStringLiteral("auth-info-banner"))->isVisibleTo(h.screen));
    }

    void lateStepStillNavigates()
    {
        // The bootstrap outlives its step's limit; what it opens later still opens.
        h.saveRecord(QStringLiteral("teacher"), QStringLiteral(""));
        h.storeToken(TokenStore::kMainTokenKey, AuthScreenHarness::staffToken());
        m_bootstrapDelay = 600ms;
        AuthScreenLimits limits;
        // Here the step's limit ends first: 100 ms against a reply after 600 ms, with the watchdog
        // at its default of 18 s. The log therefore names TimeoutException and the phase, not the
        // watchdog.
        limits.restoreGatewaySession = 100ms;
        LogCapture log;

        openAndSettle(true, std::nullopt, limits);

        // This check has to fall between the step's limit and the late reply; once the reply is
        // handled, the dashboard replaces the form.
        QCOMPARE(h.topPage(), "AuthScreen:" + StartupRecovery::kTimeoutMessage);
        QVERIFY(log.contains(QStringLiteral("[login-phase] failed phase=\"Restoring gateway session\" type=TimeoutException")));
        QVERIFY(log.contains(QStringLiteral("STARTUP ERROR type=network error=TimeoutException phase=Restoring gateway session")));
        QTRY_COMPARE_WITH_TIMEOUT(h.topPage(), QStringLiteral("InstitutionDashboard:c1:North Centre"), 10000);
    }

    void versionMigrationIsLoggedOnce()
    {
        Preferences::instance().setString(QStringLiteral("last_successful_app_version"), QStringLiteral("0.0.1+1"));
        // With the centre choice and no saved session both openings end on the form, so nothing
        // but the version check matters here.
        Preferences::instance().setBool(AuthScreenController::kUseZentaroKey, true);
        LogCapture log;

        // The first opening logs the change and stores the current version. The second compares
        // equal versions and must stay silent.
        openAndSettle();
        openAndSettle();

        const QString line = QStringLiteral("STARTUP: app version migration 0.0.1+1 -> ") + currentVersion();
        QCOMPARE(log.count(line), 1);
        // Counts the prefix alone as well, so a second migration line with other version numbers
        // would also fail the case.
        QCOMPARE(log.count(QStringLiteral("STARTUP: app version migration")), 1);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("last_successful_app_version")),
                 std::optional<QString>(currentVersion()));
    }

    // Pins the production limits, which the other cases shorten or rely on. A changed default has
    // to be changed here too.
    void defaultLimits()
    {
        const AuthScreenLimits limits;
        QCOMPARE(limits.watchdog, 18000ms);
        QCOMPARE(limits.openSavedPreferences, 12000ms);
        QCOMPARE(limits.clearSkipFlag, 10000ms);
        QCOMPARE(limits.readSavedAppSession, 12000ms);
        QCOMPARE(limits.restoreAccountType, 10000ms);
        QCOMPARE(limits.restoreGatewaySession, 18000ms);
        QCOMPARE(limits.restoreDashboardRoute, 10000ms);
        QCOMPARE(limits.readParentToken, 10000ms);
        QCOMPARE(limits.readAppVersion, 10000ms);
        QCOMPARE(limits.readSavedSession, 12000ms);
        QCOMPARE(limits.contactLoginServer, 55000ms);
        QCOMPARE(limits.checkCentreCache, 12000ms);
        QCOMPARE(limits.saveSessionLocally, 12000ms);
        QCOMPARE(limits.openLocalPreferences, 12000ms);
        QCOMPARE(limits.saveLoginPreferences, 12000ms);
        QCOMPARE(limits.loadGatewayProfile, 28000ms);
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc file must be included at the end, after the
// class.
KESTROVA_WIDGET_TEST_MAIN(AuthScreenRestoreTest)
#include "auth_screen_restore_test.moc"
