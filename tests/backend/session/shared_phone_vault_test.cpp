/*
 * Checks how a stored vault, its preference flags and the process-wide SessionScopeChanges state
 * together decide which child token is available and what the Kid Mode widgets show. The vault
 * tests write JSON into secure storage, build a SharedPhoneVault over a fresh preferences file and
 * block on its coroutines with awaitTask. The widget tests change the same shared state, click
 * real buttons and read the result from the navigator's stack. Since that state outlives a single
 * test, init() resets it each time.
 */
#include "await_task.h"
#include "kid_mode_vault.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "features/family/devices/player_reconnect_screen.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/app_routes.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A secure store whose platform calls all fail.
class BrokenSecureStore : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("keychain unavailable"));
        // Never reached, but a co_return makes this function a coroutine, so the exception is held
        // in the task and rethrown when awaited instead of escaping from the call itself.
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("keychain unavailable"));
        co_return;
    }
    QCoro::Task<> remove(QString, QString) override
    {
        // Counted before the throw, so an attempted delete is recorded even though it fails.
        ++removeCalls;
        throw SecureStorageException(QStringLiteral("keychain unavailable"));
        co_return;
    }
    int removeCalls = 0;
};

// Returns the first button whose text matches exactly. isVisible() is false while any ancestor is
// hidden, so a button in a hidden overlay gives nullptr just like a missing one.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

bool showsText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text() == text && label->isVisible())
            return true;
    }
    return false;
}

// Reads the runtime class name, so pages can be checked without including their headers. It works
// only for page classes that declare Q_OBJECT.
QString topRouteClass(Navigator *navigator)
{
    return QString::fromLatin1(navigator->topPage()->metaObject()->className());
}
} // namespace

class SharedPhoneVaultTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_files = 0;
    // Vaults built without an explicit store read the same entry that is written through this
    // member.
    SecureStorage m_secure;

    // The counter goes up before use, giving prefs-1.ini, then prefs-2.ini, so no test or data row
    // inherits flags from another.
    QString newFilePath() { return m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test runs this before every test function and every data row. Without the remove, the
    // vault from the "stored" row would still be there for "no vault".
    void init()
    {
        SessionScopeChanges::resetForTesting();
        awaitTask(m_secure.remove(SharedPhoneVault::kVaultKey));
        Preferences::instance().clear();
    }

    // Waits resumed by closed pages finish before the next test (and before exit).
    void cleanup() { QTest::qWait(1); }

    // An invalid QVariant stands for "no token". The "discarded" row holds a well-formed token, so
    // only the flag can explain its absence.
    void childToken_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<bool>("discarded");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("stored") << R"({"childToken":"child.jwt.token","parentToken":"p"})" << false
                                << QVariant(QStringLiteral("child.jwt.token"));
        QTest::newRow("discarded") << R"({"childToken":"child.jwt.token"})" << true << QVariant();
        // QString() is null, which makes childToken() skip the write, so the entry is absent and
        // not merely empty.
        QTest::newRow("no vault") << QString() << false << QVariant();
        QTest::newRow("not json") << "{childToken" << false << QVariant();
        QTest::newRow("not an object") << R"(["child.jwt.token"])" << false << QVariant();
        QTest::newRow("no childToken") << R"({"parentToken":"p"})" << false << QVariant();
        QTest::newRow("childToken not text") << R"({"childToken":42})" << false << QVariant();
    }

    void childToken()
    {
        QFETCH(QString, vault);
        QFETCH(bool, discarded);
        QFETCH(QVariant, expected);
        if (!vault.isNull())
            awaitTask(m_secure.write(SharedPhoneVault::kVaultKey, vault));
        Preferences prefs(newFilePath());
        if (discarded)
            prefs.setBool(SharedPhoneVault::kDiscardedKey, true);

        const std::optional<QString> token = awaitTask(SharedPhoneVault(&prefs).childToken());
        QCOMPARE(token ? QVariant(*token) : QVariant(), expected);
    }

    void unreadableKeychainCountsAsNoVault()
    {
        Preferences prefs(newFilePath());
        const SharedPhoneVault vault(&prefs, SecureStorage(std::make_shared<BrokenSecureStore>()));
        // awaitTask rethrows a task's exception, so this passes only if the vault turns the failed
        // read into an empty result.
        QVERIFY(!awaitTask(vault.childToken()));
    }

    void clearDiscardsTheVault()
    {
        awaitTask(m_secure.write(SharedPhoneVault::kVaultKey, QStringLiteral(R"({"childToken":"c"})")));
        Preferences prefs(newFilePath());
        prefs.setBool(SharedPhoneVault::kLockedKey, true);
        prefs.setBool(SharedPhoneVault::kReturnPendingKey, true);
        // A key that doesn't belong to the vault, used to show that clear() leaves other
        // preferences alone.
        prefs.setString(QStringLiteral("session_role"), QStringLiteral("parent"));
        // The pending return is held both as a preference and in this in-memory state; clear() has
        // to reset both.
        SessionScopeChanges::setProtectedReturnPending(true);
        const SharedPhoneVault vault(&prefs);
        QVERIFY(vault.locked());

        awaitTask(vault.clear());

        QCOMPARE(prefs.getBool(SharedPhoneVault::kDiscardedKey), std::optional<bool>(true));
        QVERIFY(!awaitTask(m_secure.read(SharedPhoneVault::kVaultKey)));
        QVERIFY(!prefs.contains(SharedPhoneVault::kLockedKey));
        QVERIFY(!prefs.contains(SharedPhoneVault::kReturnPendingKey));
        QVERIFY(!vault.locked());
        QVERIFY(!SessionScopeChanges::protectedReturnPending());
        QCOMPARE(prefs.getString(QStringLiteral("session_role")), std::optional<QString>(QStringLiteral("parent")));

        // A vault written again after the discard still reads as absent.
        awaitTask(m_secure.write(SharedPhoneVault::kVaultKey, QStringLiteral(R"({"childToken":"c"})")));
        QVERIFY(!awaitTask(vault.childToken()));
    }

    void clearIgnoresAFailedDeleteButNotPreferenceFailures()
    {
        Preferences prefs(newFilePath());
        prefs.setBool(SharedPhoneVault::kLockedKey, true);
        SessionScopeChanges::setProtectedReturnPending(true);
        auto broken = std::make_shared<BrokenSecureStore>();
        awaitTask(SharedPhoneVault(&prefs, SecureStorage(broken)).clear());
        // Exactly one delete was tried and its exception swallowed, and the lock flag and pending
        // state were still cleared.
        QCOMPARE(broken->removeCalls, 1);
        QVERIFY(!prefs.contains(SharedPhoneVault::kLockedKey));
        QVERIFY(!SessionScopeChanges::protectedReturnPending());

        // A plain file stands where the preferences path needs a directory, so "blocked/prefs.ini"
        // can't be created and saving must fail.
        const QString blocker = m_dir.filePath(QStringLiteral("blocked"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        Preferences blocked(blocker + QStringLiteral("/prefs.ini"));
        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(SharedPhoneVault(&blocked).clear()));
    }

    void boundaryShowsKidModeOnlyWhileLocked()
    {
        // Declared before the boundary, so the key outlives it.
        NavigatorKey key(QStringLiteral("test"));
        auto *navigator = new Navigator(appRoutes(), QStringLiteral("/apiLogin"));
        key.attach(navigator);
        SharedPhoneBoundary boundary(key, navigator);
        boundary.resize(800, 600);
        boundary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boundary));

        QVERIFY(!boundary.barShown() && !boundary.overlayShown());
        QVERIFY(!showsText(&boundary, QStringLiteral("Kid Mode")));

        // A pending return outside Kid Mode covers nothing.
        SessionScopeChanges::setProtectedReturnPending(true);
        QVERIFY(!boundary.overlayShown());
        SessionScopeChanges::setProtectedReturnPending(false);

        writeKidModeVault(m_secure);
        // The vault was written after the boundary was built, so a credential change is run to
        // make it look again. boundaryWithoutNavigator() writes the vault first and needs none.
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        QTRY_VERIFY(boundary.barShown());
        QVERIFY(showsText(&boundary, QStringLiteral("Kid Mode")));
        QVERIFY(!boundary.overlayShown());
        QVERIFY(!button(&boundary, QStringLiteral("Sign in again")));

        SessionScopeChanges::setProtectedReturnPending(true);
        QTRY_VERIFY(boundary.overlayShown());
        QVERIFY(showsText(&boundary, QStringLiteral("Finish returning to Parent Mode")));
        QWidget *overlay = boundary.findChild<QWidget *>(QStringLiteral("protectedReturnOverlay"));
        QVERIFY(overlay && overlay->geometry().contains(navigator->geometry()));
        // QRect::bottom() is y + height - 1, so at a height of 600 the boundary ends at 599 and an
        // overlay ending at 598 still passes.
        QVERIFY(overlay->geometry().bottom() >= boundary.rect().bottom() - 1);

        // Launched, not awaited, because the push task waits until its page closes. The second
        // page makes the later drop from depth 2 to 1 show that the stack was replaced, not added
        // to.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/arcade")));
        QCOMPARE(navigator->depth(), 2);
        QPushButton *signInAgain = button(&boundary, QStringLiteral("Sign in again"));
        QVERIFY(signInAgain);
        QTest::mouseClick(signInAgain, Qt::LeftButton);
        // Sign-in opens once the local clean-up has run.
        QTRY_COMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        QVERIFY(SessionScopeChanges::signedOut());

        awaitTask(SharedPhoneVault().clear());
        QTRY_VERIFY(!boundary.barShown() && !boundary.overlayShown());
    }

    // The key is never attached and the navigator is null. Nothing is checked after the click: the
    // test passes if handling it without a navigator doesn't crash.
    void boundaryWithoutNavigator()
    {
        NavigatorKey key(QStringLiteral("none"));
        writeKidModeVault(m_secure);
        SharedPhoneBoundary boundary(key, nullptr);
        boundary.show();
        QTRY_VERIFY(boundary.barShown());
        SessionScopeChanges::setProtectedReturnPending(true);
        QTRY_VERIFY(boundary.overlayShown());
        QPushButton *signInAgain = button(&boundary, QStringLiteral("Sign in again"));
        QVERIFY(signInAgain);
        QTest::mouseClick(signInAgain, Qt::LeftButton);
    }

    void reconnectScreen()
    {
        Navigator navigator(appRoutes(), QStringLiteral("/apiLogin"));
        navigator.resize(800, 600);
        navigator.show();
        navigator.activateWindow();
        // Shortcuts reach only an active window, so without this wait the Back key check below
        // could pass without testing anything.
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        // Puts a page beneath the reconnect screen, so the refusal to pop isn't just the result of
        // an empty history.
        ErrorZone::launch(navigator.pushNamed(QStringLiteral("/arcade")));
        auto *screen = new PlayerReconnectScreen();
        ErrorZone::launch(navigator.push(screen));

        QVERIFY(showsText(screen, QStringLiteral("Let’s connect again")));
        QTest::keySequence(&navigator, QKeySequence::Back);
        // The refusal belongs to this screen: the same call succeeds below once the pairing page
        // is on top.
        QVERIFY(!navigator.maybePop());
        QCOMPARE(navigator.topPage(), screen);

        QPushButton *player = button(screen, QStringLiteral("I’m a Player"));
        QVERIFY(player);
        QTest::mouseClick(player, Qt::LeftButton);
        QCOMPARE(topRouteClass(&navigator), QStringLiteral("PlayerPairingScreen"));
        QVERIFY(navigator.maybePop());
        QCOMPARE(navigator.topPage(), screen);

        QPushButton *grownUp = button(screen, QStringLiteral("Grown-up sign in"));
        QVERIFY(grownUp);
        QTest::mouseClick(grownUp, Qt::LeftButton);
        // The stack held three pages (sign-in, arcade, reconnect), so a depth of 1 means all were
        // replaced and Back can't lead into them.
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(topRouteClass(&navigator), QStringLiteral("AuthScreen"));
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/apiLogin"));
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included below or the class's
// meta-object code is missing at link time.
KESTROVA_WIDGET_TEST_MAIN(SharedPhoneVaultTest)
#include "shared_phone_vault_test.moc"
