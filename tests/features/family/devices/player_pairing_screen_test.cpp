/*
 * Drives the page where a child's device is paired by code, from typing to either the child's home
 * or an error. Each test starts with a signed-in test session whose stored tokens have been
 * removed, opens the page over a sign-in page, and types through simulated keys. The outcome is
 * read from three places: the page's own fields, the navigator's stack and the requests the fake
 * service received. One test also drops the session, so that the paired token is all the device
 * has.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/devices/player_pairing_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

class PlayerPairingScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // Turns null once the page is deleted, which a successful pairing can bring about.
    QPointer<PlayerPairingScreen> m_screen;

    // The sign-in page with "Login as student" opened over it.
    PlayerPairingScreen *open()
    {
        // The sign-in page is a bare QWidget. It only has to lie below the pairing page, so that a
        // test can prove both were removed.
        RouteTable routes;
        routes.insert("/signIn", [](const RouteSettings &) { return new QWidget(); });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/signIn"));
        m_navigator->resize(800, 900);
        m_navigator->show();
        m_screen = new PlayerPairingScreen();
        // The push is launched and not awaited, so open() returns while the page is still on top.
        ErrorZone::launch(m_navigator->push(m_screen));
        return m_screen;
    }

    bool idle() const
    {
        // A vanished page counts as idle, because there is nothing left to wait for.
        return detail::spinUntil([this] { return !m_screen || !m_screen->busy(); }, 10000);
    }

    // Clears each field first, as the name starts out filled. Key clicks pass through the fields'
    // input limits as a user's typing would, which setText() would not fully do.
    void type(const QString &name, const QString &code)
    {
        m_screen->nameField()->clear();
        QTest::keyClicks(m_screen->nameField(), name);
        m_screen->codeField()->clear();
        QTest::keyClicks(m_screen->codeField(), code);
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        // Signing in comes before the two removals below; the other way round, tokens stored by
        // the sign-in could remain.
        m_manager = signInFamilyTestSession(m_secure);
        // A device with no credential, as a fresh install.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        // Set after reset(), so that it is the token a successful pairing hands out in this test.
        m_service.pairToken = FakeFamilyService::childToken(QStringLiteral("p1"));
    }

    // The navigator and its pages go before the session, and the config override that init() made
    // first goes last.
    void cleanup()
    {
        m_navigator.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void thePageAndItsFields()
    {
        open();
        QCOMPARE(m_screen->nameField()->text(), QStringLiteral("My device"));
        QCOMPARE(m_screen->nameField()->maxLength(), 60);
        QCOMPARE(m_screen->enterButton()->text(), QStringLiteral("Enter code"));
        // Only digits, at most ten.
        m_screen->codeField()->clear();
        // Letters and the dash are dropped, leaving 14 digits; the first ten, 1234567890, are kept
        // and the final 1234 is cut off.
        QTest::keyClicks(m_screen->codeField(), "12ab3-45678901234");
        QCOMPARE(m_screen->codeField()->text(), QStringLiteral("1234567890"));
        bool note = false;
        for (QLabel *label : m_screen->findChildren<QLabel *>())
            note = note || label->text() == QStringLiteral("Pairing needs an internet connection. Never enter your parent’s password here.");
        QVERIFY(note);
        // This page must not offer scanning, so no button may carry that text.
        for (QPushButton *button : m_screen->findChildren<QPushButton *>())
            QVERIFY(button->text() != QLatin1String("Scan QR"));
    }

    void afrikaans()
    {
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        open();
        // Put back before the first check, because a failed check returns at once and cleanup()
        // does not restore the locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(m_screen->enterButton()->text(), QStringLiteral("Tik kode in"));
        QCOMPARE(m_screen->codeField()->accessibleName(), QStringLiteral("10-syfer-koppelkode"));
        bool titled = false;
        for (QLabel *label : m_screen->findChildren<QLabel *>())
            titled = titled || label->text() == QStringLiteral("Meld aan as leerder");
        QVERIFY(titled);
    }

    void badInputSendsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // Each row breaks one rule only: here the code is complete and the name is blank, below
        // the name is fine and the code is one digit short.
        QTest::newRow("spaces-only name") << "   " << "0123456789";
        QTest::newRow("nine digits") << "Tablet" << "012345678";
    }

    void badInputSendsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        open();
        type(name, code);
        QTest::mouseClick(m_screen->enterButton(), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_screen->errorLabel()->text(), QStringLiteral("Enter the 10-digit code and a device name."));
        QVERIFY(m_screen->errorLabel()->isVisibleTo(m_screen));
        QCOMPARE(m_service.requestCount("/player/pair"), 0);
        // What was typed must stay, so that it can be corrected.
        QCOMPARE(m_screen->codeField()->text(), code);
    }

    void pairingLeavesOnlyTheChildsHome()
    {
        open();
        type("Ava's tablet", "0123456789");
        // Holding the reply freezes the page in the middle of pairing, so that its disabled state
        // can be checked before the reply is released.
        m_service.failRoute("/player/pair", FakeReply::json(QJsonObject{{"token", m_service.pairToken}}).heldUntilReleased());
        QTest::mouseClick(m_screen->enterButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        // While pairing nothing can be typed or pressed.
        QCOMPARE(m_screen->enterButton()->text(), QStringLiteral("Pairing…"));
        QVERIFY(!m_screen->enterButton()->isEnabled());
        QVERIFY(!m_screen->nameField()->isEnabled());
        QVERIFY(!m_screen->codeField()->isEnabled());
        m_service.backend().releaseHeld();
        QVERIFY(detail::spinUntil([this] { return qobject_cast<PlayerModeScreen *>(m_navigator->topPage()) != nullptr; }, 10000));
        // A depth of 1 shows that the sign-in page and the pairing page have both left the stack.
        // The child cannot go back to either, and a refused pop must leave the home in place.
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(!m_navigator->canPop());
        QVERIFY(!m_navigator->maybePop());
        QVERIFY(qobject_cast<PlayerModeScreen *>(m_navigator->topPage()));
        // init() removed the stored tokens, so a value found here was written by the pairing.
        QCOMPARE(awaitTask(TokenStore().readToken()), std::optional<QString>(m_service.pairToken));
        const QJsonObject body = m_service.requests("/player/pair").last().json().toObject();
        // The code must be sent as text. As a JSON number it would lose its leading zero, and
        // toString() would return an empty string.
        QCOMPARE(body.value("secret").toString(), QStringLiteral("0123456789"));
        QCOMPARE(body.value("deviceName").toString(), QStringLiteral("Ava's tablet"));
    }

    // A fresh install holds no signed-in session: the child's home is asked for with the paired
    // credential alone.
    void aDeviceWithoutASessionLoadsTheChildsHome()
    {
        // The runtime is reset before the manager is destroyed, in the same order as in cleanup().
        SessionRuntime::resetForTesting();
        m_manager.reset();
        QJsonObject home = FakeFamilyService::player(QStringLiteral("p1"), QStringLiteral("Ava"));
        home.insert("progress", QJsonObject{{"source", "rewards_account"}});
        m_service.home = home;
        open();
        type("Ava's tablet", "0123456789");
        QTest::mouseClick(m_screen->enterButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return qobject_cast<PlayerModeScreen *>(m_navigator->topPage()) != nullptr; }, 10000));
        // The child's own client (not a session check) asks for the home, with the credential.
        const auto clientRequests = [this] {
            QList<FakeRequest> found;
            for (const FakeRequest &request : m_service.requests("/player/home", "GET")) {
                // This header tells the child's client from other callers of the same path, so a
                // session check cannot satisfy the test.
                if (!request.header("X-Family-Features").isEmpty())
                    found.append(request);
            }
            return found;
        };
        // The page can appear before its request arrives, hence a second wait.
        QVERIFY(detail::spinUntil([&] { return !clientRequests().isEmpty(); }, 10000));
        QCOMPARE(clientRequests().first().header("Authorization"), QByteArray("Bearer ") + m_service.pairToken.toUtf8());
    }

    void aRefusalKeepsWhatWasTyped()
    {
        open();
        // Ten digits pass the page's own check, so the request is sent and the refusal comes from
        // the service.
        type("Tablet", "9999999999");
        QTest::mouseClick(m_screen->enterButton(), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_service.requestCount("/player/pair"), 1);
        QCOMPARE(m_screen->errorLabel()->text(),
                 QStringLiteral("This code is unavailable or expired. Ask your guardian for a new code."));
        QCOMPARE(m_screen->nameField()->text(), QStringLiteral("Tablet"));
        QCOMPARE(m_screen->codeField()->text(), QStringLiteral("9999999999"));
        // The page must be ready for another try: button enabled, label back from the pairing
        // text, and the page still on top.
        QVERIFY(m_screen->enterButton()->isEnabled());
        QCOMPARE(m_screen->enterButton()->text(), QStringLiteral("Enter code"));
        QCOMPARE(m_navigator->topPage(), m_screen.data());
    }
};

// As the Q_OBJECT class lives in this .cpp file, its moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(PlayerPairingScreenTest)
#include "player_pairing_screen_test.moc"
