/*
 * Runs the application's real start-up entry inside a throwaway main window and checks where it
 * ends: on the sign-in route or on the locked page. The tests prepare state through the config
 * file, the preferences, secure storage and the database folder, then call start(), which returns
 * once either outcome shows. They judge the run by the captured log, the navigator, the signals
 * and what is left in storage. Much of that state belongs to process-wide singletons, so init()
 * resets it before a test and must run before start() or before a singleton is used. The last
 * tests drive the arcade sync directly, without a window.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/api/api_exceptions.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/identity/identity_host_store.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "core/startup_gate.h"
#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "features/family/kid_mode/shared_phone_session.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/app_entry.h"
#include "startup/kestrova_session_boundary.h"
#include "startup/my_app.h"
#include "startup/startup_locked_page.h"
#include "startup/startup_locked_page.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {
// Written to secure storage under FirebaseAuth::kCurrentUserKey, this makes currentUser() report a
// signed-in parent without a real sign-in.
const QString kUserRecord = QStringLiteral(R"({"uid":"parent-uid","email":"parent@example.org","refreshToken":"r"})");
// Both origins point at the loopback interface, so requests built from them stay on this machine.
const QString kTenantBase = QStringLiteral("http://127.0.0.1:9/api");
const QString kCloudOrigin = QStringLiteral("http://127.0.0.1:9");

// Suspends once before throwing, so the error surfaces on a later turn of the event loop and not
// inside the call that launched the task. The exception is taken by value because the caller's
// temporary is gone by then, while the coroutine frame keeps its own copy.
QCoro::Task<> failWith(std::exception_ptr error)
{
    co_await yieldToEventLoop();
    std::rethrow_exception(error);
}

// Uses isVisibleTo(root) and not isVisible(), so a label counts even if the window itself is not
// on screen. The texts come in the order of the object tree, and callers rely on it: on the locked
// page index 0 is the icon, 1 the title and 2 the message.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// Index of the first message containing `text` at or after `from`; -1 when none.
int indexOf(const QStringList &messages, const QString &text, int from = 0)
{
    for (int i = from; i < messages.size(); ++i) {
        if (messages[i].contains(text))
            return i;
    }
    return -1;
}
} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row where a
// matching _data function supplies rows. State set in one row therefore does not carry over to the
// next unless init() leaves it alone, as it does with the database folder.
class StartupEntryTest : public QObject
{
    Q_OBJECT
private:
    // One folder for the whole run. It holds the Firebase config, which init() deletes, and the
    // separate preference files of the isolation tests, which need distinct names because nothing
    // removes them between tests.
    QTemporaryDir m_dir;
    // Owns the window of the latest start(). Pointers obtained from app() or lockedPage() die with
    // it, so they must not be kept across another start().
    std::unique_ptr<QMainWindow> m_window;
    SecureStorage m_secure;

    QString configPath() const { return m_dir.filePath(QStringLiteral("firebase-config.json")); }

    // Truncates, so a shorter config leaves no tail of a longer one. The file is closed when the
    // local QFile goes out of scope, which puts the contents on disk before start() reads them.
    void writeConfig(const QByteArray &contents)
    {
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    void writeValidConfig() { writeConfig(R"({"apiKey":"key-1","appId":"1:2:web:3","projectId":"kestrova-test"})"); }

    // Runs the entry in a fresh window and waits until it shows the app or the locked page.
    QMainWindow *start()
    {
        // Only the window is new on a second start() in the same test. The singletons keep their
        // state, which is what lets a test observe a repeated start-up in one process.
        m_window = std::make_unique<QMainWindow>();
        m_window->show();
        kestrovaAppMain(m_window.get(), nullptr);
        waitForStartup();
        return m_window.get();
    }

    // The view tree shows while the saved tokens are read; the rest of the start-up follows the
    // gate that their end opens. The run resumes past the gate on a later turn of the event loop,
    // so an open gate alone does not mean the background services started: the run has ended once
    // the arcade sync, its next step, runs.
    void waitForStartup()
    {
        // The locked page ends the wait as well, so a return from here does not tell which outcome
        // was reached. Callers assert app() or lockedPage() before they use either.
        QTRY_VERIFY((app() && StartupGate::current().isOpen() && ArcadeCloudService::instance().players().isStarted()) || lockedPage());
    }

    // The app sits inside the session boundary, the window's central widget.
    MyApp *app() const
    {
        // The central widget is null before the entry sets one and is a different type on the
        // locked page. The cast yields null in both cases, so app() can be polled during start-up.
        // Since lockedPage() looks at the same widget, at most one of the two is non-null at a
        // time.
        QWidget *central = m_window->centralWidget();
        if (!qobject_cast<KestrovaSessionBoundary *>(central))
            return nullptr;
        return central->findChild<MyApp *>(QString(), Qt::FindDirectChildrenOnly);
    }
    StartupLockedPage *lockedPage() const { return qobject_cast<StartupLockedPage *>(m_window->centralWidget()); }

    static QString databasePath() { return LocalDatabase::databasesDirectory() + QStringLiteral("/kestrova.db"); }

    // The next start-up opens the database anew, in an empty folder.
    void freshDatabaseFolder()
    {
        // The reset is awaited before the folder under the database is deleted. The folder is then
        // created again because tests put a prepared file there before start-up, and opening a
        // file for writing does not create missing directories.
        awaitTask(LocalDatabase::resetForTesting());
        QVERIFY(QDir(LocalDatabase::databasesDirectory()).removeRecursively());
        QVERIFY(QDir().mkpath(LocalDatabase::databasesDirectory()));
    }

    // Combines the Kid Mode lock with a stored parent user. This is the state that start-up has to
    // resolve by signing the parent out before anything else is shown.
    void enterKidModeWithParentSignedIn()
    {
        Preferences::instance().setBool(SharedPhoneVault::kLockedKey, true);
        awaitTask(m_secure.write(FirebaseAuth::kCurrentUserKey, kUserRecord));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Starts from the current settings and overrides three of them, leaving the rest as they were.
    // The config file is removed, so a test runs without Firebase unless it writes one. The
    // database is not reset here: a test that depends on its contents calls freshDatabaseFolder()
    // itself.
    void init()
    {
        AppConfig::Values values = AppConfig::values();
        values.firebaseConfigPath = configPath();
        values.tenantApiBase = kTenantBase;
        values.cloudApiOrigin = kCloudOrigin;
        AppConfig::setForTesting(values);
        QFile::remove(configPath());
        FirebaseApp::resetForTesting();
        FirebaseFirestore::resetForTesting();
        // Tests switch this on to make sign-out ineffective. Resetting it here, and not only at
        // the end of those tests, keeps a failed check from passing the setting on, because a
        // failing QVERIFY returns early.
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
        SessionScopeChanges::resetForTesting();
        ArcadeCloudService::resetForTesting();
        Preferences::instance().clear();
        awaitTask(m_secure.remove(FirebaseAuth::kCurrentUserKey));
        awaitTask(m_secure.remove(SharedPhoneVault::kVaultKey));
    }

    // Runs after failed tests too, so the window is released even when a test returned early.
    void cleanup()
    {
        m_window.reset();
        ErrorZone::resetHandler();
        // Work resumed by closed pages finishes before the next test.
        QTest::qWait(1);
    }

    // ---- normal run ----

    void normalRunEndsOnTheSignInRouteAfterItsStepsInOrder()
    {
        writeValidConfig();
        LogCapture log;
        // The spy is attached before start(), because the first sync is emitted during start-up
        // and would be missed afterwards. It watches the instance made after the reset in init(),
        // the same one the run uses.
        QSignalSpy syncs(&ArcadeCloudService::instance().players(), &ArcadePlayerSync::syncStarted);
        start();

        QVERIFY(app());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Kestrova"));
        Navigator *navigator = app()->navigator();
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));

        // Each search begins at the previous hit, so the check covers the order of the steps and
        // not just their presence: Firebase, Firestore, the API address, the identity address,
        // then the attached view.
        const QStringList lines = log.messages();
        const int firebase = indexOf(lines, QStringLiteral("Firebase initialized from native config"));
        const int firestore = indexOf(lines, QStringLiteral("🔥 Firestore macOS persistence disabled"), firebase);
        const int api = indexOf(lines, QStringLiteral("🔥 API_BASE_URL = ") + kTenantBase, firestore);
        const int identity = indexOf(lines, QStringLiteral("🧭 IDENTITY_BASE_URL = ") + kIdentityBaseUrl(), api);
        const int attached = indexOf(lines, QStringLiteral("STARTUP: app view attached"), identity);
        QVERIFY2(firebase >= 0 && firestore > firebase && api > firestore && identity > api && attached > identity,
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(log.count(QStringLiteral("Unhandled error")), 0);

        // The database was opened during start-up.
        QVERIFY(QFile::exists(databasePath()));
        QVERIFY(!app()->navigator()->snackBarMessage().startsWith(QStringLiteral("The data saved on this device")));

        // The background sync started once and synced at once.
        ArcadeCloudService &service = ArcadeCloudService::instance();
        QVERIFY(service.players().isStarted());
        QCOMPARE(syncs.count(), 1);
        // A second start() must change nothing. If it synced again, the count would rise from 1 to
        // 2.
        service.players().start();
        QCOMPARE(syncs.count(), 1);

        // Signed out, local changes schedule no sync.
        syncs.clear();
        // The second change comes 300 ms after the first, and the wait then lasts another 2300 ms.
        // A sync scheduled by either would be counted if it fired within 2.3 seconds of the later
        // change.
        ProgressChanges::notify(QStringLiteral("learner-1"));
        QTest::qWait(300);
        ProgressChanges::notify(QStringLiteral("learner-2"));
        QTest::qWait(2300);
        QCOMPARE(syncs.count(), 0);
        QVERIFY(service.players().trackedPlayers().isEmpty());
    }

    // ---- the database ----

    void damagedDatabaseIsResetAndTheUserToldOnce()
    {
        writeValidConfig();
        freshDatabaseFolder();
        {
            // The bytes lack the header that SQLite expects, so the file exists but cannot be read
            // as a database. The inner scope closes it before start-up opens the same path.
            QFile junk(databasePath());
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write(QByteArray(8192, 'x'));
        }
        LogCapture log;
        start();

        QVERIFY(app());
        QVERIFY(log.contains(QStringLiteral("⚠️ STARTUP: local data was reset")));
        QCOMPARE(app()->navigator()->snackBarMessage(),
                 QStringLiteral("The data saved on this device was damaged, so Kestrova started with a fresh copy."));
        // The damaged file has to survive under a new name, so the reset sets the old data aside
        // and does not delete it.
        const QStringList aside = QDir(LocalDatabase::databasesDirectory()).entryList({QStringLiteral("kestrova.db.corrupt-*")});
        QCOMPARE(aside.size(), 1);

        // Once: the next start-up says nothing more.
        start();
        QVERIFY(app());
        QVERIFY(app()->navigator()->snackBarMessage().isEmpty());
    }

    void unusableDatabaseShowsOnePageUntilARetrySucceeds()
    {
        writeValidConfig();
        freshDatabaseFolder();
        {
            // A named connection keeps this set-up apart from the default one. The inner scope
            // matters as well: the QSqlDatabase object must be gone before removeDatabase() is
            // called, otherwise Qt warns that the connection is still in use.
            QSqlDatabase newer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer-build"));
            newer.setDatabaseName(databasePath());
            QVERIFY(newer.open());
            // One above the version this build knows. The file itself is a valid database, so the
            // run must refuse it and keep it, unlike the damaged file, which is replaced.
            QSqlQuery(newer).exec(QStringLiteral("PRAGMA user_version = %1").arg(DatabaseSchema::kSchemaVersion + 1));
            newer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer-build"));
        LogCapture log;
        start();

        StartupLockedPage *page = lockedPage();
        QVERIFY(page);
        const QStringList texts = visibleTexts(page);
        // value() gives an empty string when the list is too short, so a page with missing labels
        // fails the comparison and does not index out of range.
        QCOMPARE(texts.value(1), StartupLockedPage::kDatabaseTitle);
        QVERIFY2(texts.value(2).startsWith(QStringLiteral("The data on this device was saved by a newer version of Kestrova")),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(log.contains(QStringLiteral("⚠️ STARTUP: the local database cannot be used:")));
        QCOMPARE(log.count(QStringLiteral("STARTUP: app view attached")), 0);
        QVERIFY(!ArcadeCloudService::instance().players().isStarted());

        // Retry once the newer build's file is out of the way.
        QVERIFY(QFile::rename(databasePath(), databasePath() + QStringLiteral(".newer")));
        QTest::mouseClick(page->findChild<QPushButton *>(), Qt::LeftButton);
        QTRY_VERIFY(app());
        QCOMPARE(app()->navigator()->topSettings().name, QStringLiteral("/apiLogin"));
    }

    // ---- Firebase ----

    void firebaseOutcomes_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("secondRun");
        QTest::addColumn<QString>("firestoreFailure");
        QTest::addColumn<QStringList>("expected");
        // States whether persistence must be off after the run. It is false for the Firestore
        // failure because the settings were never applied. In the rows without a usable config it
        // is not consulted, as no default app exists there.
        QTest::addColumn<bool>("persistenceOff");

        const QString noConfig = QStringLiteral("No Firebase configuration is available");
        const QByteArray valid = R"({"apiKey":"key-1","appId":"1:2:web:3","projectId":"kestrova-test"})";
        QTest::newRow("config absent") << QByteArray() << false << QString()
                                       << QStringList{QStringLiteral("native Firebase init failed: [core/not-found]"), noConfig} << false;
        QTest::newRow("config corrupt") << QByteArray("{\"apiKey\": ") << false << QString()
                                        << QStringList{QStringLiteral("native Firebase init failed: [core/invalid-config]"), noConfig} << false;
        QTest::newRow("config incomplete") << QByteArray(R"({"apiKey":"key-1","projectId":"p"})") << false << QString()
                                           << QStringList{QStringLiteral("native Firebase init failed: [core/invalid-config]"), noConfig} << false;
        QTest::newRow("config present") << valid << false << QString()
                                        << QStringList{QStringLiteral("Firebase initialized from native config"),
                                                       QStringLiteral("🔥 Firestore macOS persistence disabled")}
                                        << true;
        // Only the second of two runs is examined. The Firebase app made by the first is still
        // there, since init() alone resets it, so the expected message changes from "initialized"
        // to "already initialized".
        QTest::newRow("second run") << valid << true << QString()
                                    << QStringList{QStringLiteral("Firebase already initialized"),
                                                   QStringLiteral("🔥 Firestore macOS persistence disabled")}
                                    << true;
        QTest::newRow("Firestore failure") << valid << false << QStringLiteral("settings are locked")
                                           << QStringList{QStringLiteral("Firebase initialized from native config"),
                                                          QStringLiteral("⚠️ Firestore macOS configuration failed: "
                                                                         "[cloud_firestore/failed-precondition] settings are locked")}
                                           << false;
    }

    void firebaseOutcomes()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, secondRun);
        QFETCH(QString, firestoreFailure);
        QFETCH(QStringList, expected);
        QFETCH(bool, persistenceOff);

        if (!config.isEmpty())
            writeConfig(config);
        FirebaseFirestore::setSettingsFailureForTesting(firestoreFailure);
        if (secondRun) {
            start();
            QVERIFY(app());
        }
        // Created after the optional first run, so the messages of that run cannot satisfy the
        // expectations for the second.
        LogCapture log;
        start();

        // Start-up always goes on to the app.
        QVERIFY(app());
        const QStringList lines = log.messages();
        // Starting at -1 makes the first search begin at index 0. If that text is found at 4, the
        // next search begins at 5, so two expected texts cannot match the same message. A missing
        // text gives -1, which is never greater than `at`, and the check fails.
        int at = -1;
        for (const QString &text : expected) {
            const int next = indexOf(lines, text, at + 1);
            QVERIFY2(next > at, qPrintable(QStringLiteral("missing or out of order: ") + text + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
            at = next;
        }
        // Exactly one outcome of the initialisation.
        const int outcomes = log.count(QStringLiteral("Firebase already initialized")) +
                             log.count(QStringLiteral("Firebase initialized from native config")) +
                             log.count(QStringLiteral("native Firebase init failed: "));
        QCOMPARE(outcomes, 1);
        if (!FirebaseApp::hasDefaultApp())
            QCOMPARE(log.count(QStringLiteral("Firestore macOS")), 0);
        else
            QCOMPARE(FirebaseFirestore::instance().settings().persistenceEnabled, !persistenceOff);
        QCOMPARE(log.count(QStringLiteral("Unhandled error")), 0);
    }

    // ---- Kid Mode ----

    void kidModeFailureShowsOnlyTheLockedPageUntilARetrySucceeds()
    {
        enterKidModeWithParentSignedIn();
        Preferences::instance().setString(QStringLiteral("session_user_slug"), QStringLiteral("parent-1"));
        awaitTask(m_secure.write(SharedPhoneVault::kVaultKey, QStringLiteral(R"({"childToken":"c"})")));
        // Sign-out now leaves the user in place, so the isolation cannot succeed and start-up has
        // to stop at the locked page.
        FirebaseAuth::setSignOutLeavesUserForTesting(true);
        LogCapture log;
        start();

        StartupLockedPage *page = lockedPage();
        QVERIFY(page);
        QCOMPARE(visibleTexts(page), (QStringList{QStringLiteral("🔒"), QStringLiteral("Your account is protected"),
                                                 QStringLiteral("Kestrova could not safely open Kid Mode. Please retry.")}));
        auto *retry = page->findChild<QPushButton *>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        QVERIFY(retry->isEnabled());

        // Nothing else started, and nothing of the parent's session was touched.
        QVERIFY(!ArcadeCloudService::instance().players().isStarted());
        QCOMPARE(log.count(QStringLiteral("API_BASE_URL")), 0);
        QCOMPARE(log.count(QStringLiteral("STARTUP: app view attached")), 0);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("session_user_slug")), std::optional<QString>(QStringLiteral("parent-1")));
        QVERIFY(awaitTask(m_secure.read(SharedPhoneVault::kVaultKey)).has_value());
        QVERIFY(Preferences::instance().getBool(SharedPhoneVault::kLockedKey).value_or(false));

        // Retry disables itself; the failing run that follows shows a fresh locked page.
        QPointer<StartupLockedPage> first(page);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Both checks come before the event loop runs again, while the clicked button and its page
        // still exist.
        QVERIFY(!retry->isEnabled());
        QVERIFY(page->retrying());
        // The replacement is awaited first and the destruction of the old page separately, because
        // the old page may outlive the switch by some turns of the event loop.
        QTRY_VERIFY(lockedPage() && lockedPage() != first.data());
        QTRY_VERIFY(!first);
        QVERIFY(lockedPage()->findChild<QPushButton *>()->isEnabled());

        // Once the sign-out works, Retry leads to the app.
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
        QTest::mouseClick(lockedPage()->findChild<QPushButton *>(), Qt::LeftButton);
        QTRY_VERIFY(app());
        QCOMPARE(app()->navigator()->topSettings().name, QStringLiteral("/apiLogin"));
        QVERIFY(!awaitTask(FirebaseAuth::instance().currentUser()).has_value());
        QTRY_VERIFY(ArcadeCloudService::instance().players().isStarted());
    }

    void isolationSetsTheProtectedReturnFlag_data()
    {
        QTest::addColumn<bool>("locked");
        // A QVariant because the preference has three states: true, false and not stored at all.
        // An invalid QVariant stands for the last and makes the test skip the write.
        QTest::addColumn<QVariant>("returnPending");
        QTest::addColumn<bool>("expectedFlag");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("return pending") << true << QVariant(true) << true << true;
        QTest::newRow("return not pending") << true << QVariant(false) << false << true;
        QTest::newRow("no return preference") << true << QVariant() << false << true;
        // A pending return alone has no effect. Without the lock the flag stays down and the
        // parent stays signed in.
        QTest::newRow("not in Kid Mode") << false << QVariant(true) << false << false;
    }

    void isolationSetsTheProtectedReturnFlag()
    {
        QFETCH(bool, locked);
        QFETCH(QVariant, returnPending);
        QFETCH(bool, expectedFlag);
        QFETCH(bool, signedOut);
        // Each row gets its own file, named after its tag with the spaces replaced: "return
        // pending" becomes isolation-return-pending.ini. The shared preferences are not involved,
        // since the store is passed in explicitly.
        Preferences prefs(m_dir.filePath(QStringLiteral("isolation-%1.ini").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        prefs.clear();
        if (locked)
            prefs.setBool(SharedPhoneVault::kLockedKey, true);
        if (returnPending.isValid())
            prefs.setBool(SharedPhoneVault::kReturnPendingKey, returnPending.toBool());
        awaitTask(m_secure.write(FirebaseAuth::kCurrentUserKey, kUserRecord));
        QSignalSpy revisions(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged);

        awaitTask(SharedPhoneSession::isolateOnStartup(&prefs));

        QCOMPARE(SessionScopeChanges::protectedReturnPending(), expectedFlag);
        // The revision must move once when the flag is raised and not at all otherwise, so
        // listeners are not woken by an isolation that changed nothing for them.
        QCOMPARE(revisions.count(), expectedFlag ? 1 : 0);
        QCOMPARE(awaitTask(FirebaseAuth::instance().currentUser()).has_value(), !signedOut);
    }

    void isolationFailsWhileTheParentStaysSignedIn()
    {
        Preferences prefs(m_dir.filePath(QStringLiteral("isolation-fails.ini")));
        prefs.setBool(SharedPhoneVault::kLockedKey, true);
        prefs.setBool(SharedPhoneVault::kReturnPendingKey, true);
        awaitTask(m_secure.write(FirebaseAuth::kCurrentUserKey, kUserRecord));
        FirebaseAuth::setSignOutLeavesUserForTesting(true);
        try {
            awaitTask(SharedPhoneSession::isolateOnStartup(&prefs));
            QFAIL("isolation should fail");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Parent authentication could not be isolated"));
        }
        // A return was pending, yet the flag stays down, because the isolation failed. Announcing
        // a protected return while the parent is still signed in would be wrong.
        QVERIFY(!SessionScopeChanges::protectedReturnPending());
    }

    // ---- the guarded zone ----

    void sessionExpiryLeadsBackToSignIn_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("waitForNoticeToGo");
        HttpRequestOptions request;
        request.method = "GET";
        request.path = QStringLiteral("/students");
        QTest::newRow("bare") << std::make_exception_ptr(AuthExpiredException()) << true;
        // Here the expiry is only the cause inside a transport error, so the handler has to look
        // into the wrapped exception and not just at the outer type. The slow check of the notice
        // is left to the other row, so its time is spent once.
        QTest::newRow("cause of the transport error")
            << std::make_exception_ptr(HttpException(HttpErrorKind::unknown, request, std::nullopt, QStringLiteral("Session expired."),
                                                     std::make_exception_ptr(AuthExpiredException())))
            << false;
    }

    void sessionExpiryLeadsBackToSignIn()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, waitForNoticeToGo);
        start();
        Navigator *navigator = app()->navigator();
        // Launched and not awaited, as the test needs the page to stay open. The depth is 2 right
        // after the call, so the push happens before the task first suspends.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/reading")));
        QCOMPARE(navigator->depth(), 2);
        // The sign-in page lying under /reading. Simply popping /reading would also give depth 1
        // with /apiLogin on top, so only the destruction of this page proves that the whole stack
        // was replaced.
        QPointer<QWidget> covered(navigator->pages().first());
        LogCapture log;

        ErrorZone::launch(failWith(error));

        QTRY_COMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        QTRY_VERIFY(!covered);
        QCOMPARE(navigator->snackBarMessage(), QStringLiteral("Session expired"));
        QCOMPARE(log.count(QStringLiteral("Unhandled error")), 0);
        if (waitForNoticeToGo) {
            // The notice must still be there after 3.5 seconds and gone at most 1.5 seconds later,
            // which places its end between about 3.5 and 5 seconds.
            QTest::qWait(3500);
            QCOMPARE(navigator->snackBarMessage(), QStringLiteral("Session expired"));
            QTRY_COMPARE_WITH_TIMEOUT(navigator->snackBarMessage(), QString(), 1500);
        }
    }

    void sessionExpiryDuringACredentialChangeDoesNotNavigate()
    {
        start();
        Navigator *navigator = app()->navigator();
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/reading")));
        SessionScopeChanges::beginCredentialChange();

        ErrorZone::launch(failWith(std::make_exception_ptr(AuthExpiredException())));
        // That nothing happens cannot be polled for, so a fixed wait gives the failed task time to
        // reach the handler.
        QTest::qWait(100);

        QCOMPARE(navigator->depth(), 2);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/reading"));
        QCOMPARE(navigator->snackBarMessage(), QString());
        SessionScopeChanges::endCredentialChange();
    }

    // The rows differ in how the exception travels. A launched task carries it in its result,
    // while a throw from a queued call or a timer leaves through event dispatch, with no task to
    // hold it.
    void otherErrorsAreLoggedAndTheAppGoesOn_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("detached task") << QStringLiteral("task");
        QTest::newRow("queued slot") << QStringLiteral("queued");
        QTest::newRow("timer") << QStringLiteral("timer");
    }

    void otherErrorsAreLoggedAndTheAppGoesOn()
    {
        QFETCH(QString, road);
        start();
        QPointer<MyApp> shown(app());
        LogCapture log;

        if (road == QLatin1String("task")) {
            ErrorZone::launch(failWith(std::make_exception_ptr(std::runtime_error("boom"))));
        } else if (road == QLatin1String("queued")) {
            QMetaObject::invokeMethod(shown.data(), [] { throw std::runtime_error("boom"); }, Qt::QueuedConnection);
        } else {
            QTimer::singleShot(0, shown.data(), [] { throw std::runtime_error("boom"); });
        }

        QTRY_COMPARE(log.count(QStringLiteral("Unhandled error: boom")), 1);
        // The extra wait would reveal an error that is reported a second time. After it the same
        // MyApp object must still be in the window, so the app was neither closed nor rebuilt.
        QTest::qWait(50);
        QCOMPARE(log.count(QStringLiteral("Unhandled error")), 1);
        QVERIFY(shown);
        QCOMPARE(app(), shown.data());
        QCOMPARE(app()->navigator()->topSettings().name, QStringLiteral("/apiLogin"));
    }

    // ---- background arcade sync ----

    void arcadeSyncFollowsLocalChangesOnly()
    {
        // The first value is the delay between a local change and its sync, the second the period
        // of the repeating sync. A period of 60 seconds keeps the repeating sync out of the
        // counts, and the 200 ms waits below are four times the delay.
        ArcadeCloudService::resetForTesting({std::chrono::milliseconds(50), std::chrono::milliseconds(60000)});
        ArcadeCloudService &service = ArcadeCloudService::instance();
        QSignalSpy syncs(&service.players(), &ArcadePlayerSync::syncStarted);
        service.players().start();
        QCOMPARE(syncs.count(), 1);
        // The signal carries the players first and then whether the watched players are refreshed
        // as well. The sync made by start() does refresh them.
        QCOMPARE(syncs.at(0).at(1).toBool(), true);
        syncs.clear();

        // Changes that came from the cloud schedule nothing.
        ProgressChanges::notify(QStringLiteral("learner-1"), true);
        QTest::qWait(200);
        QCOMPARE(syncs.count(), 0);
        QVERIFY(service.players().trackedPlayers().isEmpty());

        // Without a steady session a local change is not tracked.
        SessionScopeChanges::beginCredentialChange();
        ProgressChanges::notify(QStringLiteral("learner-1"));
        QTest::qWait(200);
        SessionScopeChanges::endCredentialChange();
        QCOMPARE(syncs.count(), 0);
        QVERIFY(service.players().trackedPlayers().isEmpty());

        // Signed out, nothing is tracked either.
        ProgressChanges::notify(QStringLiteral("learner-1"));
        QTest::qWait(200);
        QCOMPARE(syncs.count(), 0);

        // Signed in, the change is synced after the delay, without refreshing the watched players
        // (the guest player asks the service nothing).
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        ProgressChanges::notify(QStringLiteral("arcade_guest"));
        QTRY_COMPARE(syncs.count(), 1);
        QCOMPARE(syncs.at(0).at(0).toStringList(), QStringList{QStringLiteral("arcade_guest")});
        QCOMPARE(syncs.at(0).at(1).toBool(), false);
        // The running pass has to end before the token is removed, so that the session does not
        // vanish in the middle of it.
        QTRY_VERIFY(!service.players().trackedPassRunning());
        // init() does not clear this key, so the test removes what it wrote. Otherwise the next
        // test would begin with a session.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
    }

    void arcadeSyncPausesInTheBackgroundAndResumes()
    {
        ArcadeCloudService::resetForTesting({std::chrono::milliseconds(50), std::chrono::milliseconds(100)});
        ArcadeCloudService &service = ArcadeCloudService::instance();
        QSignalSpy syncs(&service.players(), &ArcadePlayerSync::syncStarted);
        service.players().start();
        // One sync comes from start() itself, so a count of three proves that the 100 ms period
        // fired at least twice.
        QTRY_VERIFY(syncs.count() >= 3);

        // The signal is emitted by hand, so the test does not depend on the window system. After a
        // short settling time the count is cleared, and the 300 ms that follow span three periods
        // in which no sync may start.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
        QTest::qWait(50);
        syncs.clear();
        QTest::qWait(300);
        QCOMPARE(syncs.count(), 0);

        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // Checked without running the event loop, so the sync on return must start within the
        // signal itself. The wait after it shows that the period is running again.
        QCOMPARE(syncs.count(), 1);
        QTRY_VERIFY(syncs.count() >= 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(StartupEntryTest)
#include "startup_entry_test.moc"
