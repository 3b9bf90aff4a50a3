/*
 * Drives the bug report controller and its page against a fake support service, and checks what is
 * sent, what the user sees and what stays in secure storage. A report is saved under a key made
 * from the current account, then sent, and its saved copy is emptied once the reply carries a
 * valid case reference. Most tests break that path at one point: a lost reply, a bad reference, an
 * account change, a closed page or a failing keychain. Tests use either a bare controller or a
 * whole page on a navigator, and both rely on the session, configuration and storage that init()
 * sets up.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_support_service.h"
#include "log_capture.h"
#include "secure_storage_wipe.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/help/support/parent_bug_report_controller.h"
#include "features/help/support/parent_bug_report_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// These texts are compared word for word with the controller's message or the page's labels, so a
// change of wording there must be made here too.
const QString kPbRetry = QStringLiteral("Report not confirmed yet. Retry safely when connected.");
const QString kPbUnreadable = QStringLiteral("Your saved report could not be opened. Please try again.");
const QString kPbNotCleared = QStringLiteral("Your report was received. This device could not clear its saved retry yet.");
const QString kPbTooShort = QStringLiteral("Please describe the problem in a little more detail.");

// A keychain in memory whose reads or some writes fail on demand.
class PbScriptedKeychain final : public SecureStoreBackend
{
public:
    // Looked at on each read, so a test can let a second load succeed after the first one failed.
    bool readFails = false;
    // Writes of a non-empty value, and of the empty value that clears the report.
    bool reportWriteFails = false;
    bool clearFails = false;
    // Keyed by the key alone, as the service name passed to each call is ignored.
    QHash<QString, QString> values;

    // An absent key gives nullopt, while a cleared report gives an empty string, and tests tell
    // the two apart.
    QCoro::Task<std::optional<QString>> read(QString, QString key) override
    {
        // Thrown inside a coroutine, so the exception travels in the task and reaches whoever
        // awaits it.
        if (readFails)
            throw SecureStorageException(QStringLiteral("Secure storage read failed: AccessDenied"));
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString, QString key, QString value) override
    {
        // The value picks the flag: "" is checked against clearFails, anything else against
        // reportWriteFails. Throwing before the insert leaves the earlier value in place.
        if (value.isEmpty() ? clearFails : reportWriteFails)
            throw SecureStorageException(QStringLiteral("Secure storage write failed: AccessDenied"));
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString, QString key) override
    {
        values.remove(key);
        co_return;
    }
};

// Returns the manager already bound to the runtime by raw pointer, so the caller must keep it
// alive until the runtime is reset or bound to another one.
std::unique_ptr<SessionManager> pbSignIn(const QString &user, const QString &tenant)
{
    SessionRuntime::resetForTesting();
    auto manager = std::make_unique<SessionManager>(SessionStorage());
    AppSession session;
    session.userId = user;
    session.role = UserRole::parent;
    session.signedIn = true;
    session.tenantIds = {tenant};
    session.activeTenantId = tenant;
    // The session is applied before the manager is bound, so the runtime gets a manager that is
    // already signed in.
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
    SessionRuntime::bind(manager.get());
    return manager;
}

// Leaves the bare token, so "Bearer abc" becomes "abc" and can be compared with the token in a
// saved report.
QString pbBearerOf(const FakeRequest &request)
{
    return QString::fromLatin1(request.header("Authorization")).remove(QStringLiteral("Bearer "));
}

// Gives null when no descendant has both this type and this object name.
template<typename T>
T *pbChild(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

// False for a missing widget as well as a hidden one. Visibility also depends on the parents,
// which is why the navigator has to be shown.
bool pbShown(QWidget *root, const char *name)
{
    QWidget *widget = pbChild<QWidget>(root, name);
    return widget && widget->isVisible();
}

// A hidden or missing label gives an empty string, so an empty result means that the user sees no
// such text.
QString pbLabelText(QWidget *root, const char *name)
{
    auto *label = pbChild<QLabel>(root, name);
    return label && label->isVisible() ? label->text() : QString();
}
} // namespace

// The fake service lives for the whole run, while the other members are rebuilt around each test
// and each data row.
class ParentBugReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSupportService> m_service;
    std::unique_ptr<AppConfigOverride> m_config;
    // The runtime points to this object without owning it, so cleanup() resets the runtime first.
    std::unique_ptr<SessionManager> m_manager;
    // Stays null in tests that use only a controller, because openScreen() creates it on first
    // use.
    std::unique_ptr<Navigator> m_navigator;

    FakeBackend &backend() { return m_service->backend(); }
    // Worked out anew on each call from whoever is signed in, so the result changes when a test
    // switches accounts.
    QString storageKey() const
    {
        return ParentBugReportController::storageKeyFor(ParentBugReportController::currentAccountKey());
    }
    // Three outcomes matter: nullopt when nothing was ever saved, an empty string after a
    // confirmed report was cleared, and text while a report still waits for its retry.
    std::optional<QString> stored() const { return awaitTask(SecureStorage().read(storageKey())); }
    // Filters by path only and keeps the order of the backend's list, so the first and last
    // entries are the earliest and latest attempts.
    QList<FakeRequest> reportRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_service->backend().requests()) {
            if (request.path == FakeSupportService::messagesPath)
                found.append(request);
        }
        return found;
    }

    // A loaded controller of the signed-in account.
    std::unique_ptr<ParentBugReportController> loadedController()
    {
        // The account key is fixed when the controller is made, so a test that signs in as someone
        // else needs a new controller.
        auto controller = std::make_unique<ParentBugReportController>(ParentBugReportController::currentAccountKey());
        awaitTask(controller->load());
        return controller;
    }

    // A bug report page of "Home" pushed over a first page, once loaded.
    ParentBugReportScreen *openScreen()
    {
        // A second call within one test pushes onto the same navigator, which is how a page is
        // reopened after being popped.
        if (!m_navigator) {
            m_navigator = std::make_unique<Navigator>(RouteTable());
            // The first page gives pop() and the Done button somewhere to return to, and its
            // object name lets a test recognise it.
            auto *home = new QLabel(QStringLiteral("Parent home"));
            home->setObjectName(QStringLiteral("parent-home"));
            m_navigator->replaceAll(home);
            m_navigator->resize(900, 900);
            m_navigator->show();
        }
        auto *screen = new ParentBugReportScreen(QStringLiteral("Home"));
        // The push is launched without waiting for its task; the loop below watches the page
        // itself instead.
        ErrorZone::launch(m_navigator->push(screen));
        // A failed load also ends the busy state, so the page returned may be showing an error.
        // After five seconds the result is null, which callers check before using the page.
        if (!QTest::qWaitFor([screen] { return screen->isVisible() && !screen->controller()->busy(); }, 5000))
            return nullptr;
        return screen;
    }

    // One button sends, retries or tries the load again, and its text tells which of these the
    // next click will do.
    static QPushButton *actionOf(QWidget *screen) { return pbChild<QPushButton>(screen, "parent-bug-report-action"); }

private Q_SLOTS:
    // Runs once, before the first init(), which needs the service's origin.
    void initTestCase()
    {
        trustFakeBackendCertificate();
        m_service = std::make_unique<FakeSupportService>();
    }

    // Also runs before each data row. Storage is wiped first so that no report from an earlier
    // test is loaded, and sign-in comes last, once the origin and the scope state are in place.
    void init()
    {
        wipeSecureStorageService(AppConfig::secureStorageService());
        backend().reset();
        m_config = std::make_unique<AppConfigOverride>(
            [origin = m_service->origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
        SessionScopeChanges::resetForTesting();
        m_manager = pbSignIn(QStringLiteral("u1"), QStringLiteral("t1"));
    }

    // The order matters. Pages go first, while the session and configuration they may use still
    // exist; then held replies are let go and settled before the keychain, session and override
    // are taken away.
    void cleanup()
    {
        m_navigator.reset();
        backend().releaseHeld();
        TestEnvironment::settle();
        SecureStorage::setDefaultBackendForTesting(nullptr);
        // Must come before the manager is destroyed, or the runtime would be left with a dangling
        // pointer.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        SessionScopeChanges::resetForTesting();
        m_config.reset();
    }

    void storageKeysAreThoseOfTheAccount()
    {
        // The account key is a JSON array of user and tenant, so either one changing gives a
        // different key.
        QCOMPARE(ParentBugReportController::currentAccountKey(), QStringLiteral("[\"u1\",\"t1\"]"));
        // The stored key is a fixed prefix followed by the 64 hex digits of the SHA-256 of the
        // account key, so neither id appears in it in plain form.
        QCOMPARE(storageKey(), QStringLiteral("parent_bug_report_v1_")
                                   + QString::fromLatin1(QCryptographicHash::hash("[\"u1\",\"t1\"]", QCryptographicHash::Sha256).toHex()));

        // A report left unconfirmed by u1 is not offered to u2, and waits for u1.
        m_service->dropAfterRecordRoute("POST", FakeSupportService::messagesPath);
        {
            // The inner scope destroys this controller before the account changes, so what u1
            // finds later can only come from storage.
            auto controller = loadedController();
            awaitTask(controller->submit(QStringLiteral("Home"), QString(), QStringLiteral("The page stays blank")));
            QCOMPARE(controller->message(), std::optional<QString>(kPbRetry));
        }
        // The new manager is bound before the assignment destroys the old one.
        m_manager = pbSignIn(QStringLiteral("u2"), QStringLiteral("t1"));
        auto other = loadedController();
        // Checked first because a load that failed would have no saved report either.
        QVERIFY(other->loaded());
        QVERIFY(!other->savedReport());
        m_manager = pbSignIn(QStringLiteral("u1"), QStringLiteral("t1"));
        auto first = loadedController();
        QVERIFY(first->savedReport());
        QCOMPARE(first->savedReport()->value(QStringLiteral("problem")).toString(), QStringLiteral("The page stays blank"));

        SessionRuntime::resetForTesting();
        // With nobody signed in both parts become null, and the key is still valid JSON.
        QCOMPARE(ParentBugReportController::currentAccountKey(), QStringLiteral("[null,null]"));
    }

    // The rows sit on both sides of each limit: a problem of 10 to 2000 characters after trimming,
    // an expected text of up to 700 and an area of up to 60.
    void limits_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("sent");
        // Trimming removes the spaces and the line break and leaves 9 characters, one short of the
        // minimum.
        QTest::newRow("9 after trimming") << QStringLiteral("Home") << QStringLiteral("  123456789 \n") << QString() << false;
        QTest::newRow("10 after trimming") << QStringLiteral("Home") << QStringLiteral("  1234567890 ") << QString() << true;
        QTest::newRow("2000 and 700") << QStringLiteral("Home") << QString(2000, QLatin1Char('p')) << QString(700, QLatin1Char('e')) << true;
        QTest::newRow("2001") << QStringLiteral("Home") << QString(2001, QLatin1Char('p')) << QString() << false;
        QTest::newRow("expected 701") << QStringLiteral("Home") << QStringLiteral("Long enough text") << QString(701, QLatin1Char('e')) << false;
        QTest::newRow("area of 61") << QString(61, QLatin1Char('a')) << QStringLiteral("Long enough text") << QString() << false;
        QTest::newRow("area of 60") << QString(60, QLatin1Char('a')) << QStringLiteral("Long enough text") << QString() << true;
    }
    // Calls the controller directly, because the page cuts its fields at 2000 and 700 and longer
    // texts would never get past it.
    void limits()
    {
        QFETCH(QString, area);
        QFETCH(QString, problem);
        QFETCH(QString, expected);
        QFETCH(bool, sent);
        // Created before the controller so that loading and sending are both captured.
        LogCapture logs;
        auto controller = loadedController();
        // The order is area, expected, problem, unlike the data columns. All three are strings, so
        // a swap would still compile.
        awaitTask(controller->submit(area, expected, problem));
        QCOMPARE(reportRequests().size(), sent ? 1 : 0);
        if (!sent) {
            // A refused report is not written at all: this asks for nullopt, not for an empty
            // value.
            QVERIFY(!stored());
            QVERIFY(!controller->caseReference());
            return;
        }
        const QJsonObject body = reportRequests().constFirst().json().toObject();
        QCOMPARE(body.value(QStringLiteral("action")).toString(), QStringLiteral("report"));
        // Problem and expected text are sent trimmed, the area as given. For "  1234567890 " the
        // second line ends in "steps: 1234567890", and an empty expected text still leaves its
        // label.
        QCOMPARE(body.value(QStringLiteral("text")).toString(),
                 QStringLiteral("Kestrova parent mode — bug report\nArea: ") + area + QStringLiteral("\nWhat happened / steps: ")
                     + problem.trimmed() + QStringLiteral("\nExpected: ") + expected.trimmed());
        QVERIFY(controller->caseReference() && ParentBugReportController::isCaseReference(*controller->caseReference()));
        QCOMPARE(stored(), std::optional<QString>(QString()));
        QVERIFY(!controller->savedReport());
        const QString log = logs.messages().join(QLatin1Char('\n'));
        // The log must not hold the request id, the token or the user's words. Any string contains
        // the empty string, so these checks also fail if the request lacked an id or a token.
        QVERIFY(!log.contains(body.value(QStringLiteral("request_id")).toString()));
        QVERIFY(!log.contains(pbBearerOf(reportRequests().constFirst())));
        QVERIFY(!log.contains(problem.trimmed()));
    }

    void retryAfterReopeningSendsTheSameReport()
    {
        // The request arrives but its reply is lost, so the client cannot know whether the report
        // was received and has to keep it for a retry.
        m_service->dropAfterRecordRoute("POST", FakeSupportService::messagesPath);
        // A guarded pointer, as the page is deleted some time after it is popped and the test
        // waits for that.
        QPointer<ParentBugReportScreen> first = openScreen();
        QVERIFY(first);
        QCOMPARE(actionOf(first)->text(), QStringLiteral("Send bug report"));
        pbChild<QPlainTextEdit>(first, "parent-bug-report-problem")->setPlainText(QStringLiteral("Tapping Lessons shows nothing"));
        pbChild<QPlainTextEdit>(first, "parent-bug-report-expected")->setPlainText(QStringLiteral("The lesson list"));
        QTest::mouseClick(actionOf(first), Qt::LeftButton);
        QTRY_COMPARE(pbLabelText(first, "parent-bug-report-message"), kPbRetry);
        QCOMPARE(actionOf(first)->text(), QStringLiteral("Retry report"));
        // Copied now, since the confirmed retry empties the stored value and the comparison below
        // still needs the first attempt's token and id.
        const std::optional<QString> saved = stored();
        QVERIFY(saved && !saved->isEmpty());
        m_navigator->pop();
        QTRY_VERIFY(!first);

        backend().reset();
        ParentBugReportScreen *second = openScreen();
        QVERIFY(second);
        QCOMPARE(actionOf(second)->text(), QStringLiteral("Retry report"));
        auto *problem = pbChild<QPlainTextEdit>(second, "parent-bug-report-problem");
        QCOMPARE(problem->toPlainText(), QStringLiteral("Tapping Lessons shows nothing"));
        // A retry repeats the saved report, so its fields are shown but cannot be edited.
        QVERIFY(!problem->isEnabled());
        QVERIFY(!pbChild<QPlainTextEdit>(second, "parent-bug-report-expected")->isEnabled());
        QCOMPARE(pbLabelText(second, "parent-bug-report-area"), QStringLiteral("Parent mode · Home"));
        QTest::mouseClick(actionOf(second), Qt::LeftButton);
        QTRY_VERIFY(pbShown(second, "parent-bug-report-confirmed"));

        const QJsonObject report = QJsonDocument::fromJson(saved->toUtf8()).object();
        const FakeRequest retry = reportRequests().constLast();
        // Token and request id must both match the first attempt, so that a repeat can be
        // recognised as the same report.
        QCOMPARE(pbBearerOf(retry), report.value(QStringLiteral("token")).toString());
        QCOMPARE(retry.json().toObject().value(QStringLiteral("request_id")).toString(),
                 report.value(QStringLiteral("requestId")).toString());
        // Adds 1 for each message with the role "user"; other messages in the conversation do not
        // count as reports.
        int reports = 0;
        for (const FakeSupportService::Message &message : m_service->messages(pbBearerOf(retry)))
            reports += message.role == QLatin1String("user");
        QCOMPARE(reports, 1);
        const QString reference = pbChild<QPushButton>(second, "parent-bug-report-case")->text();
        QVERIFY(ParentBugReportController::isCaseReference(reference));
        QCOMPARE(stored(), std::optional<QString>(QString()));
    }

    // Each row comes close to a case reference but must be refused, which leaves the report
    // waiting as if no confirmation had come.
    void onlyAConfirmedCaseClearsTheReport_data()
    {
        QTest::addColumn<QString>("caseId");
        QTest::newRow("five digits") << QStringLiteral("KV-12345");
        QTest::newRow("a letter after the digits") << QStringLiteral("KV-123456a");
        // QChar::isDigit() accepts these digits too, so a check built on it would let this row
        // through.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("KV-") + QString::fromUtf8("٠١٢٣٤٥٦");
        // In a regular expression a plain $ also matches before a final line break, so this row
        // demands a match of the whole string.
        QTest::newRow("a line break after") << QStringLiteral("KV-123456\n");
    }
    void onlyAConfirmedCaseClearsTheReport()
    {
        QFETCH(QString, caseId);
        // The rest of the reply is well formed, so the case id is the only reason to turn it down.
        backend().overrideRoute(
            "POST", FakeSupportService::messagesPath,
            FakeReply::json(QJsonObject{{"mode", "AI"}, {"messages", QJsonArray()},
                                        {"case", QJsonObject{{"case_id", caseId}, {"status", "open"}}}}));
        auto controller = loadedController();
        awaitTask(controller->submit(QStringLiteral("Home"), QString(), QStringLiteral("Nothing loads at all")));
        QCOMPARE(reportRequests().size(), 1);
        QVERIFY(!controller->caseReference());
        QCOMPARE(controller->message(), std::optional<QString>(kPbRetry));
        QVERIFY(controller->savedReport());
        QVERIFY(stored() && !stored()->isEmpty());
    }

    void anAccountChangeWhileSendingStopsThePage()
    {
        // Holding the reply lets the account change fall between the request and its answer.
        m_service->holdRoute("POST", FakeSupportService::messagesPath);
        ParentBugReportScreen *screen = openScreen();
        QVERIFY(screen);
        pbChild<QPlainTextEdit>(screen, "parent-bug-report-problem")->setPlainText(QStringLiteral("The invoice is wrong"));
        QTest::mouseClick(actionOf(screen), Qt::LeftButton);
        // Checked without running the event loop, so the page must show the sending state within
        // the click itself.
        QCOMPARE(actionOf(screen)->text(), QStringLiteral("Sending…"));
        QTRY_COMPARE(reportRequests().size(), 1);
        // Only the change is announced; the test session stays that of u1, so stored() below still
        // looks under the same key.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(pbLabelText(screen, "parent-bug-report-account-changed"), QStringLiteral("Your account changed. Reopen Report a bug."));
        QVERIFY(!pbShown(screen, "parent-bug-report-form"));
        backend().releaseHeld();
        // Waits until the late reply has been dealt with; the checks that follow would prove
        // little before that.
        QTRY_VERIFY(!screen->controller()->busy());
        QVERIFY(!screen->controller()->caseReference());
        // The held reply arrives after the change and must not clear the report, which stays for
        // its own account.
        QVERIFY(stored() && !stored()->isEmpty());
        QVERIFY(!pbShown(screen, "parent-bug-report-form"));
        QVERIFY(!pbShown(screen, "parent-bug-report-confirmed"));
    }

    void closingThePageWhileSendingKeepsTheReport()
    {
        m_service->holdRoute("POST", FakeSupportService::messagesPath);
        QPointer<ParentBugReportScreen> screen = openScreen();
        QVERIFY(screen);
        pbChild<QPlainTextEdit>(screen, "parent-bug-report-problem")->setPlainText(QStringLiteral("The invoice is wrong"));
        QTest::mouseClick(actionOf(screen), Qt::LeftButton);
        QTRY_COMPARE(reportRequests().size(), 1);
        // Taken while the page exists, to show that the controller goes away together with it.
        QPointer<ParentBugReportController> controller = screen->controller();
        m_navigator->pop();
        QTRY_VERIFY(!screen);
        QVERIFY(!controller);
        backend().releaseHeld();
        // Gives the late reply time to arrive with no controller left, before storage is checked.
        TestEnvironment::settle();
        QVERIFY(stored() && !stored()->isEmpty());
    }

    // In the first row the read throws; in the second it succeeds but returns a JSON array where
    // an object is needed.
    void anUnopenableSavedReportOffersTryAgain_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("unreadable keychain") << true;
        QTest::newRow("not a JSON object") << false;
    }
    void anUnopenableSavedReportOffersTryAgain()
    {
        QFETCH(bool, unreadable);
        auto keychain = std::make_shared<PbScriptedKeychain>();
        keychain->readFails = unreadable;
        keychain->values.insert(storageKey(), QStringLiteral("[\"not\", \"an object\"]"));
        // Installed before the page opens, because the page reads the saved report as soon as it
        // loads.
        SecureStorage::setDefaultBackendForTesting(keychain);
        ParentBugReportScreen *screen = openScreen();
        QVERIFY(screen);
        QVERIFY(!screen->controller()->loaded());
        QCOMPARE(pbLabelText(screen, "parent-bug-report-message"), kPbUnreadable);
        QCOMPARE(actionOf(screen)->text(), QStringLiteral("Try again"));
        // Nothing can be sent over a report that could not be read.
        awaitTask(screen->controller()->submit(QStringLiteral("Home"), QString(), QStringLiteral("A new problem here")));
        QVERIFY(reportRequests().isEmpty());

        // Clears both causes at once, so the same steps serve both rows. The next click then loads
        // again and finds no report.
        keychain->readFails = false;
        keychain->values.remove(storageKey());
        QTest::mouseClick(actionOf(screen), Qt::LeftButton);
        QTRY_COMPARE(actionOf(screen)->text(), QStringLiteral("Send bug report"));
        QVERIFY(pbLabelText(screen, "parent-bug-report-message").isEmpty());
    }

    void keychainWriteFailures_data()
    {
        QTest::addColumn<bool>("beforeSending");
        QTest::newRow("saving before sending") << true;
        QTest::newRow("clearing after the confirmation") << false;
    }
    // The report is saved before it is sent, so a failed save means no request at all. A failed
    // clearing comes after the confirmation, so the case reference stands and only the message
    // differs.
    void keychainWriteFailures()
    {
        QFETCH(bool, beforeSending);
        auto keychain = std::make_shared<PbScriptedKeychain>();
        keychain->reportWriteFails = beforeSending;
        keychain->clearFails = !beforeSending;
        SecureStorage::setDefaultBackendForTesting(keychain);
        auto controller = loadedController();
        awaitTask(controller->submit(QStringLiteral("Home"), QString(), QStringLiteral("The chart never shows")));
        if (beforeSending) {
            QVERIFY(reportRequests().isEmpty());
            QVERIFY(!controller->caseReference());
            QCOMPARE(controller->message(), std::optional<QString>(kPbRetry));
        } else {
            QCOMPARE(reportRequests().size(), 1);
            QVERIFY(controller->caseReference());
            QCOMPARE(controller->message(), std::optional<QString>(kPbNotCleared));
            // The failed write left the old value in place, so the report is still stored although
            // it was received.
            QVERIFY(!keychain->values.value(storageKey()).isEmpty());
        }
    }

    void serviceFailuresKeepTheReportAndItsToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("429") << 429;
        QTest::newRow("503") << 503;
        // Zero stands for no HTTP status: the test then points the origin at a port where no
        // service is expected to answer.
        QTest::newRow("no network") << 0;
    }
    void serviceFailuresKeepTheReportAndItsToken()
    {
        QFETCH(int, status);
        // Declared outside the branch so that the override lasts until the test ends, and goes
        // before cleanup() resets the one from init().
        std::unique_ptr<AppConfigOverride> offline;
        if (status)
            m_service->failRoute("POST", FakeSupportService::messagesPath, status);
        else
            offline = std::make_unique<AppConfigOverride>(
                [](AppConfig::Values &values) { values.supportServiceOrigin = QStringLiteral("https://127.0.0.1:1"); });
        auto controller = loadedController();
        // The second attempt shows that a retry reuses the saved token instead of making a new
        // one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            awaitTask(controller->submit(QStringLiteral("Home"), QString(), QStringLiteral("Nothing happens on tap")));
            QCOMPARE(controller->message(), std::optional<QString>(kPbRetry));
        }
        const QString token = controller->savedReport()->value(QStringLiteral("token")).toString();
        for (const FakeRequest &request : backend().requests())
            QCOMPARE(pbBearerOf(request), token);
        QVERIFY(stored() && stored()->contains(token));
        // The report's client can never be handed another session.
        ReportTokenStore store(token);
        QCOMPARE(awaitTask(store.read(QStringLiteral("any key"))), std::optional<QString>(token));
        // A fresh request id serves as a value that differs from the token, and writing it must
        // throw.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(store.write(QStringLiteral("k"), newSupportRequestId())));
    }

    void theFormChecksCountsAndCopiesTheCase()
    {
        // Emptied so that the text found later can only come from the click on the case reference.
        QGuiApplication::clipboard()->clear();
        ParentBugReportScreen *screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(pbLabelText(screen, "parent-bug-report-heading"), QStringLiteral("Zode’s bug desk"));
        QCOMPARE(pbChild<QWidget>(screen, "parent-bug-report-avatar")->width(), 76);
        QCOMPARE(pbLabelText(screen, "parent-bug-report-area"), QStringLiteral("Parent mode · Home"));
        auto *problem = pbChild<QPlainTextEdit>(screen, "parent-bug-report-problem");
        QCOMPARE(problem->placeholderText(), QStringLiteral("What did you tap, and what went wrong?"));
        // The fields are named by their labels (the expected field has nothing else to be found by).
        QCOMPARE(problem->accessibleName(), QStringLiteral("What happened?"));
        QCOMPARE(pbChild<QPlainTextEdit>(screen, "parent-bug-report-expected")->accessibleName(),
                 QStringLiteral("What should have happened? (optional)"));
        problem->setPlainText(QStringLiteral("  too short  "));
        // The counter counts what was typed, 2 + 9 + 2 = 13, while the check on sending trims
        // first, sees 9 and asks for more detail.
        QCOMPARE(pbLabelText(screen, "parent-bug-report-problem-counter"), QStringLiteral("13/2000"));
        QTest::mouseClick(actionOf(screen), Qt::LeftButton);
        QCOMPARE(pbLabelText(screen, "parent-bug-report-problem-error"), kPbTooShort);
        QVERIFY(reportRequests().isEmpty());
        // The field itself cuts the text at its limit, and the edit also takes away the earlier
        // error.
        problem->setPlainText(QString(2100, QLatin1Char('x')));
        QCOMPARE(problem->toPlainText().size(), 2000);
        QCOMPARE(pbLabelText(screen, "parent-bug-report-problem-counter"), QStringLiteral("2000/2000"));
        QVERIFY(pbLabelText(screen, "parent-bug-report-problem-error").isEmpty());
        auto *expected = pbChild<QPlainTextEdit>(screen, "parent-bug-report-expected");
        expected->setPlainText(QString(800, QLatin1Char('y')));
        QCOMPARE(expected->toPlainText().size(), 700);

        // Both fields are now exactly at their limits, which must still be accepted.
        QTest::mouseClick(actionOf(screen), Qt::LeftButton);
        QTRY_VERIFY(pbShown(screen, "parent-bug-report-confirmed"));
        QCOMPARE(pbLabelText(screen, "parent-bug-report-received"), QStringLiteral("Bug report received"));
        auto *reference = pbChild<QPushButton>(screen, "parent-bug-report-case");
        QVERIFY(ParentBugReportController::isCaseReference(reference->text()));
        QVERIFY(!pbShown(screen, "parent-bug-report-copied"));
        QTest::mouseClick(reference, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), reference->text());
        QCOMPARE(pbLabelText(screen, "parent-bug-report-copied"), QStringLiteral("Case reference copied"));
        // The note goes away by itself, so the test only waits for it and does nothing to hide it.
        QTRY_VERIFY_WITH_TIMEOUT(!pbShown(screen, "parent-bug-report-copied"), 6000);

        QTest::mouseClick(pbChild<QPushButton>(screen, "parent-bug-report-done"), Qt::LeftButton);
        QTRY_COMPARE(m_navigator->topPage()->objectName(), QStringLiteral("parent-home"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the .moc include below is needed for its slots
// to be known to Qt.
KESTROVA_WIDGET_TEST_MAIN(ParentBugReportTest)
#include "parent_bug_report_test.moc"
