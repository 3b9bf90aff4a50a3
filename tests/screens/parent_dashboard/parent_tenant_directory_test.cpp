#include "app_config_override.h"
#include "await_task.h"
#include "cloud_paths.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "../../features/family/public/parent_dashboard/parent_dashboard_failure.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "screens/parent_dashboard/parent_tenant_directory_screen.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

const QString kDirectoryPath = QStringLiteral("/v1/auth/tenants");
const QString kDirectoryConnectPath = QStringLiteral("/v1/auth/tenants/t2/connect");

QJsonObject directoryEntry(const QString &id, const QString &name, const QJsonValue &connected, const QJsonValue &canConnect)
{
    return QJsonObject{{"id", id}, {"name", name}, {"connected", connected}, {"canConnect", canConnect}};
}

QJsonArray directoryTwoEntries()
{
    return QJsonArray{directoryEntry("t2", "North Reading", false, true), directoryEntry("t3", "South Reading", true, true)};
}

QString directoryNewToken()
{
    return mintJwt(QJsonObject{{"uid", "u2"}, {"tenantId", "t2"}, {"centreId", "c2"}, {"role", "guardian"}});
}

QJsonObject directoryGoodAnswer()
{
    return QJsonObject{{"kestrovaJwt", directoryNewToken()}, {"userSlug", "u2"}, {"centreId", "c2"}, {"tenantId", "t2"}};
}

} // namespace

class ParentTenantDirectoryTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    QWidget *m_home = nullptr;
    QString m_tokenBefore;

    // A directory pushed over the home page, its first load settled.
    ParentTenantDirectoryScreen *openDirectory(ParentTenantService service = ParentTenantService())
    {
        auto *screen = new ParentTenantDirectoryScreen(std::move(service));
        QSignalSpy settled(screen, &ParentTenantDirectoryScreen::loadSettled);
        ErrorZone::launch(m_navigator->push(screen));
        if (!settled.wait(10000))
            return nullptr;
        return screen;
    }

    static ParentTenantDirectoryEntry *entryOf(ParentTenantDirectoryScreen *screen, const QString &id)
    {
        return screen->findChild<ParentTenantDirectoryEntry *>(QStringLiteral("tenant-entry-") + id);
    }

    // The dialog of "North Reading" with the e-mail and password typed in.
    static ParentTenantConnectDialog *fillDialog(ParentTenantDirectoryScreen *screen, const QString &email,
                                                 const QString &password)
    {
        QTest::mouseClick(entryOf(screen, QStringLiteral("t2")), Qt::LeftButton);
        ParentTenantConnectDialog *dialog = screen->openDialog();
        if (!dialog)
            return nullptr;
        QTest::keyClicks(dialog->emailField(), email);
        QTest::keyClicks(dialog->passwordField(), password);
        return dialog;
    }

    void verifySignInUnchanged()
    {
        QCOMPARE(awaitTask(TokenStore().readToken()).value_or(QString()), m_tokenBefore);
        QCOMPARE(awaitTask(m_secure.read(TokenStore::kNodeTokenKey)), std::nullopt);
        QCOMPARE(awaitTask(SessionStorage().read()).userSlug, QStringLiteral("u1"));
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());
        m_backend.reset();
        m_backend.route("GET", kDirectoryPath, FakeReply::json(directoryTwoEntries()));
        m_backend.route("POST", kDirectoryConnectPath, FakeReply::json(directoryGoodAnswer()));
        // The bootstrap after a connection is only seen arriving.
        m_backend.route("GET", kBootstrapPath, FakeReply::json(QJsonObject{}).heldUntilReleased());
        m_manager = signInFamilyTestSession(m_secure);
        m_tokenBefore = awaitTask(TokenStore().readToken()).value_or(QString());
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_navigator->resize(900, 700);
        m_home = new QWidget;
        ErrorZone::launch(m_navigator->push(m_home));
        m_navigator->show();
    }

    void cleanup()
    {
        setYarlaHalveryLinkOpener({});
        m_navigator.reset();
        m_backend.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void failedReloadKeepsTheEntries()
    {
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        QCOMPARE(screen->entries().size(), 2);
        QVERIFY(screen->refreshButton()->isEnabled());
        QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Refresh"));

        m_backend.overrideRoute("GET", kDirectoryPath, FakeReply::json(QJsonObject{{"error", "down"}}, 503));
        QSignalSpy settled(screen, &ParentTenantDirectoryScreen::loadSettled);
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        QVERIFY(screen->isLoading());
        QVERIFY(!screen->refreshButton()->isEnabled());
        QVERIFY(settled.wait(10000));
        QCOMPARE(screen->entries().size(), 2);
        QCOMPARE(screen->findChild<QLabel *>("directory-error")->text(),
                 QStringLiteral("We could not load Vuvivovo Dereds. Please try again."));

        m_backend.reset();
        auto *retry = screen->findChild<QPushButton *>("directory-retry");
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(settled.wait(10000));
        QVERIFY(screen->error().isEmpty());
        QVERIFY(entryOf(screen, QStringLiteral("t3")));
    }

    void entriesByTheirExactFlags_data()
    {
        QTest::addColumn<QJsonValue>("connected");
        QTest::addColumn<QJsonValue>("canConnect");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("opens");

        QTest::newRow("connected") << QJsonValue(true) << QJsonValue(true)
                                   << "Connected · use your existing provider account" << true;
        QTest::newRow("can connect") << QJsonValue(false) << QJsonValue(true) << "Use your existing provider account" << true;
        QTest::newRow("cannot connect") << QJsonValue(true) << QJsonValue(false) << "Online connection is not available yet"
                                        << false;
        QTest::newRow("true as text") << QJsonValue(true) << QJsonValue("true") << "Online connection is not available yet"
                                      << false;
        QTest::newRow("one") << QJsonValue(false) << QJsonValue(1) << "Online connection is not available yet" << false;
    }

    void entriesByTheirExactFlags()
    {
        QFETCH(QJsonValue, connected);
        QFETCH(QJsonValue, canConnect);
        m_backend.overrideRoute("GET", kDirectoryPath, FakeReply::json(QJsonArray{directoryEntry("t2", "North", connected, canConnect)}));
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        ParentTenantDirectoryEntry *row = entryOf(screen, QStringLiteral("t2"));
        QTEST(row->line(), "line");
        QFETCH(bool, opens);
        QCOMPARE(row->showsChevron(), opens);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(screen->openDialog() != nullptr, opens);
    }

    void emptyDirectory()
    {
        m_backend.overrideRoute("GET", kDirectoryPath, FakeReply::json(QJsonArray{}));
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        QCOMPARE(screen->findChild<QLabel *>("directory-empty")->text(), QStringLiteral("No Vuvivovo Dereds are available yet."));
    }

    void refusedConnections_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");

        QJsonObject noCredential = directoryGoodAnswer();
        noCredential.remove("kestrovaJwt");
        QJsonObject otherTenant = directoryGoodAnswer();
        otherTenant.insert("tenantId", "t9");
        QTest::newRow("blank e-mail") << "  " << directoryGoodAnswer() << 200 << "Enter your email and password." << false;
        QTest::newRow("no credential") << "mia@example.com" << noCredential << 200 << "Could not connect. Please try again."
                                       << true;
        QTest::newRow("another tenant") << "mia@example.com" << otherTenant << 200 << "Could not connect. Please try again."
                                        << true;
        QTest::newRow("provider's own message") << "mia@example.com" << QJsonObject{{"error", "Wrong password for North."}}
                                                << 400 << "Wrong password for North." << true;
        QTest::newRow("error answer without a message") << "mia@example.com" << QJsonObject{{"code", 7}} << 400
                                                        << "Could not connect. Please try again." << true;
    }

    void refusedConnections()
    {
        QFETCH(QString, email);
        QFETCH(QJsonObject, answer);
        QFETCH(int, status);
        m_backend.overrideRoute("POST", kDirectoryConnectPath, FakeReply::json(answer, status));
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        ParentTenantConnectDialog *dialog = fillDialog(screen, email, QStringLiteral("pw"));
        QVERIFY(dialog);
        QCOMPARE(dialog->submitButton()->text(), QStringLiteral("Sign in & connect"));
        QSignalSpy settled(dialog, &ParentTenantConnectDialog::submitSettled);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QFETCH(bool, sent);
        if (sent) {
            QVERIFY(dialog->isBusy());
            QVERIFY(!dialog->emailField()->isEnabled() && !dialog->passwordField()->isEnabled());
            QCOMPARE(dialog->submitButton()->text(), QStringLiteral("Connecting…"));
        }
        QVERIFY(settled.count() == 1 || settled.wait(10000));
        QTEST(dialog->error(), "message");
        QCOMPARE(m_backend.requestCount("POST", kDirectoryConnectPath), sent ? 1 : 0);
        QVERIFY(dialog->emailField()->isEnabled() && dialog->passwordField()->isEnabled());
        QVERIFY(dialog->isVisible());
        verifySignInUnchanged();
    }

    // A language switch reads the open dialog's texts again at once.
    void theConnectDialogFollowsALanguageSwitch()
    {
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        KestrovaLanguageScope scope(m_navigator.get(), nullptr, &preferences);
        // The test's navigator outlives the scope.
        const auto release = qScopeGuard([this] { m_navigator->setParent(nullptr); });
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("en"));
        scope.show();
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        ParentTenantConnectDialog *dialog = fillDialog(screen, QStringLiteral("mia@example.com"), QStringLiteral("pw"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect to North Reading"));
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("af"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Koppel aan North Reading"));
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("en"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect to North Reading"));
        dialog->reject();
    }

    void accountChangeWhileConnecting()
    {
        m_backend.overrideRoute("POST", kDirectoryConnectPath, FakeReply::json(directoryGoodAnswer()).heldUntilReleased());
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        ParentTenantConnectDialog *dialog = fillDialog(screen, QStringLiteral("mia@example.com"), QStringLiteral("pw"));
        QSignalSpy settled(dialog, &ParentTenantConnectDialog::submitSettled);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        // Neither cancel nor the back move closes a dialog that is connecting.
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        SessionScopeChanges::sessionChanged(true);
        m_backend.releaseHeld();
        QVERIFY(settled.wait(10000));
        QCOMPARE(dialog->error(), QStringLiteral("Could not connect. Please try again."));
        verifySignInUnchanged();
    }

    void failingSecondWriteRestoresTheSignIn()
    {
        auto tokens = std::make_shared<TokenStore>(nullptr, std::make_shared<FailingWriteBackend>(2));
        ParentTenantDirectoryScreen *screen = openDirectory(ParentTenantService(nullptr, tokens));
        QVERIFY(screen);
        ParentTenantConnectDialog *dialog = fillDialog(screen, QStringLiteral("mia@example.com"), QStringLiteral("pw"));
        QSignalSpy settled(dialog, &ParentTenantConnectDialog::submitSettled);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(settled.wait(10000));
        QCOMPARE(dialog->error(), QStringLiteral("Could not connect. Please try again."));
        verifySignInUnchanged();
        QVERIFY(SessionScopeChanges::steady());
    }

    void connectingClosesWithTrueAndTheDashboardBootstraps()
    {
        int restored = 0;
        ErrorZone::launch(openParentTenantDirectory(m_home, ParentTenantService(), [&restored] { ++restored; }));
        auto *screen = qobject_cast<ParentTenantDirectoryScreen *>(m_navigator->topPage());
        QVERIFY(screen);
        QSignalSpy loaded(screen, &ParentTenantDirectoryScreen::loadSettled);
        QVERIFY(loaded.wait(10000));
        // A password of one space is sent as it is.
        ParentTenantConnectDialog *dialog = fillDialog(screen, QStringLiteral(" mia@example.com "), QStringLiteral(" "));
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(dialog->passwordField()->text(), QString());
        // The editors outlive the closed dialog briefly, then go with it.
        QSignalSpy released(dialog, &QObject::destroyed);
        QVERIFY(released.wait(5000));
        QCOMPARE(m_backend.lastRequest().json().toObject(),
                 (QJsonObject{{"email", "mia@example.com"}, {"password", " "}, {"device_name", "kestrova-parent"}}));
        QVERIFY(detail::spinUntil([&] { return m_backend.requestCount("GET", kBootstrapPath) == 1; }, 10000));
        QCOMPARE(m_navigator->topPage(), m_home);
        QCOMPARE(restored, 0);
        QCOMPARE(awaitTask(TokenStore().readToken()), std::optional<QString>(directoryNewToken()));
    }

    void leavingRestoresTheTenantContext()
    {
        int restored = 0;
        ErrorZone::launch(openParentTenantDirectory(m_home, ParentTenantService(), [&restored] { ++restored; }));
        QVERIFY(qobject_cast<ParentTenantDirectoryScreen *>(m_navigator->topPage()));
        QVERIFY(m_navigator->maybePop());
        QVERIFY(detail::spinUntil([&] { return restored == 1; }, 10000));
        QCOMPARE(m_backend.requestCount("GET", kBootstrapPath), 0);
    }

    void enrolmentOpenerFailingShowsTheLocalNumber_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("thrown") << true;
    }

    void enrolmentOpenerFailingShowsTheLocalNumber()
    {
        QFETCH(bool, throws);
        AppConfigOverride numbers([](AppConfig::Values &values) {
            values.enrolmentContactNumber = QStringLiteral("+27 12 345 6789");
            values.enrolmentContactNumberLocal = QStringLiteral("012 345 6789");
        });
        QList<QUrl> opened;
        setYarlaHalveryLinkOpener([&opened, throws](const QUrl &link) -> bool {
            opened.append(link);
            if (throws)
                throw std::runtime_error("no opener");
            return false;
        });
        m_backend.overrideRoute("GET", kDirectoryPath,
                                FakeReply::json(QJsonArray{directoryEntry("yarla-halvery", "Yarla Halvery", false, true)}));
        ParentTenantDirectoryScreen *screen = openDirectory();
        QVERIFY(screen);
        auto *enrol = screen->findChild<QPushButton *>("directory-enrol");
        QVERIFY(enrol);
        QTest::mouseClick(enrol, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://wa.me/27123456789?text=Help"))});
        const QString message = m_navigator->snackBarMessage();
        QVERIFY2(message.contains(QStringLiteral("012 345 6789")) && message.startsWith(QStringLiteral("WhatsApp")),
                 qPrintable(message));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentTenantDirectoryTest)
#include "parent_tenant_directory_test.moc"
