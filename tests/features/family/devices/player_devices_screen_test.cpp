/*
 * Drives a PlayerDevicesScreen inside a Navigator against FakeFamilyService, then compares what is
 * visible with the requests the service counted. Each test prepares the service first, opens the
 * screen, waits for its controller to stop being busy, and only then clicks or compares. The
 * controller's timers come from a ManualClock, so a code's expiry is reached by advancing that
 * clock instead of waiting. The last two tests leave this path: one checks how ids become a
 * request path, the other paints a QR code and decodes it with ZXing. The define stands above the
 * includes because ZXing's headers read it to make text() return a UTF-8 std::string.
 */
#define ZX_USE_UTF8

#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "../family_screen_probe.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/family/devices/pairing_qr_painter.h"
#include "features/family/devices/player_devices_controller.h"
#include "features/family/devices/player_devices_screen.h"
#include "kit/zori/zori_cards.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <ZXing/ReadBarcode.h>

#include <memory>

namespace {
// Both paths carry the ids f1 and p1 that open() gives the screen, so the two must change
// together.
const QString kDevices = QStringLiteral("/f1/players/p1/devices");
const QString kPairing = QStringLiteral("/f1/players/p1/pairing");

// Builds one page of the device list. The default null cursor marks the last page; a text cursor
// such as "c2" promises another one.
QJsonObject pageOf(const QList<QJsonObject> &items, const QJsonValue &cursor = QJsonValue::Null)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    return QJsonObject{{"items", array}, {"nextCursor", cursor}};
}
} // namespace

class PlayerDevicesScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    ManualClock m_clock;
    // Created first in init() and released last in cleanup(), so the service origin stays
    // overridden for as long as a session exists.
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // A QPointer turns null when the screen is deleted, so idle() can test it instead of following
    // a dangling pointer.
    QPointer<PlayerDevicesScreen> m_screen;

    // Shows the screen for family f1 and player p1. What the service should answer has to be set
    // before this call, because the tests expect the first load to follow from opening.
    PlayerDevicesScreen *open(bool createOnOpen = false)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_screen = new PlayerDevicesScreen("f1", "p1", "Ava", std::nullopt, createOnOpen);
        // The factory is replaced before the screen enters the navigator, so that no expiry timer
        // is made on real time.
        m_screen->controller()->setTimerFactory(&m_clock);
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(900, 1400);
        m_navigator->show();
        return m_screen;
    }

    // Waits up to 10000 ms for the controller to finish. A screen that is gone counts as not idle
    // here, so the wait then fails.
    bool idle() const
    {
        return detail::spinUntil([this] { return m_screen && !m_screen->controller()->busy(); }, 10000);
    }

    QAbstractButton *buttonNamed(const QString &text) const { return family_probe::button(m_screen, text); }
    bool showsText(const QString &text) const { return family_probe::shows(m_screen, text); }

    // Collects the cards a user could see. findChildren() also returns hidden widgets, and
    // isVisibleTo() judges visibility relative to the screen, whatever the state of the window
    // around it.
    QList<ZoriExpandableCard *> cards() const
    {
        QList<ZoriExpandableCard *> shown;
        for (ZoriExpandableCard *card : m_screen->findChildren<ZoriExpandableCard *>())
            if (card->isVisibleTo(m_screen))
                shown.append(card);
        return shown;
    }

    // Returns null when no visible card has the id, which the tests use to prove that a device has
    // left the list.
    ZoriExpandableCard *card(const QString &sessionId) const
    {
        for (ZoriExpandableCard *found : cards())
            if (found->id() == sessionId)
                return found;
        return nullptr;
    }

    // Finds the button by its English text. Null stands for a missing card as well as for a card
    // without the button.
    QAbstractButton *removeButtonOf(const QString &sessionId) const
    {
        ZoriExpandableCard *found = card(sessionId);
        if (!found)
            return nullptr;
        for (QAbstractButton *button : found->findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Remove device"))
                return button;
        return nullptr;
    }

    // True if either form of the code is visible, the QR view or the digits. A false result
    // therefore proves that both are gone.
    bool codeShown() const
    {
        for (PairingQrView *view : m_screen->findChildren<PairingQrView *>())
            if (view->isVisibleTo(m_screen))
                return true;
        return showsText(m_service.pairSecret);
    }

    // The question is a window of its own, so it is searched among the top-level widgets and not
    // below the screen. Hidden boxes are skipped, so an answered one no longer counts.
    static QMessageBox *question()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

private Q_SLOTS:
    // QTest runs this before every test and every data row. The capability is set after reset(),
    // so a test starts with pairing allowed unless it replaces the capabilities itself.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_service.setCapabilities(QJsonObject{{"playerPairing", true}});
        m_manager = signInFamilyTestSession(m_secure);
    }

    // Takes things down roughly in reverse: the widgets go before the session they work with, and
    // the config override goes last. Clock and locale are restored here too, because a failed
    // check returns from its test early and would otherwise leave them changed for the next one.
    void cleanup()
    {
        m_navigator.reset();
        Clock::reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void createOnOpenNeedsThePairingCapability_data()
    {
        QTest::addColumn<QJsonValue>("playerPairing");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("true") << QJsonValue(true) << true;
        // Undefined is a marker for leaving the key out, which the test does before it sets the
        // capabilities.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        // Only the JSON boolean true allows pairing; the text "true" and the number 1 are refused,
        // so a loose conversion would fail these two rows.
        QTest::newRow("text true") << QJsonValue("true") << false;
        QTest::newRow("one") << QJsonValue(1) << false;
    }

    void createOnOpenNeedsThePairingCapability()
    {
        QFETCH(QJsonValue, playerPairing);
        QFETCH(bool, allowed);
        QJsonObject capabilities;
        if (!playerPairing.isUndefined())
            capabilities.insert("playerPairing", playerPairing);
        m_service.setCapabilities(capabilities);
        open(true);
        QVERIFY(idle());
        // The code is asked for only after the first load.
        QVERIFY(detail::spinUntil([this, allowed] {
            // Being idle does not prove that the pairing request was sent, so the wait also
            // demands the expected count: 1 when allowed, otherwise 0.
            return m_service.requestCount(kPairing, "POST") == (allowed ? 1 : 0) && !m_screen->controller()->busy();
        }, 10000));
        QCOMPARE(m_service.requestCount(kPairing, "POST"), allowed ? 1 : 0);
        QCOMPARE(buttonNamed("Create a new login code") != nullptr, allowed);
        QCOMPARE(codeShown(), allowed);
        if (allowed) {
            PairingQrView *qr = nullptr;
            // Hidden views are passed over, so the checks below look at the one on display.
            for (PairingQrView *view : m_screen->findChildren<PairingQrView *>())
                qr = view->isVisibleTo(m_screen) ? view : qr;
            QVERIFY(qr);
            QCOMPARE(qr->painter().text(), FakeFamilyService::pairingQr());
            QCOMPARE(qr->width(), qr->height());
            QVERIFY(qr->width() <= 240);
            QLabel *digits = nullptr;
            for (QLabel *label : m_screen->findChildren<QLabel *>("pairingDigits"))
                digits = label->isVisibleTo(m_screen) ? label : digits;
            QVERIFY(digits);
            QCOMPARE(digits->text(), m_service.pairSecret);
            // A font has a letter spacing of 0 unless one is set, so this proves the digits are
            // spaced apart.
            QVERIFY(digits->font().letterSpacing() > 0);
        }
        // These two texts do not depend on the capability: they appear in every row, and no
        // devices are set up here.
        QVERIFY(showsText("Ava’s own space."));
        QVERIFY(showsText("Their adventures can travel"));
    }

    void theCodeLeavesAtItsExpiry_data()
    {
        QTest::addColumn<QJsonValue>("expiresAt");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<qint64>("leftMs");
        const QDateTime now = QDateTime::fromString("2026-05-01T10:00:00.000Z", Qt::ISODateWithMs);
        // Five seconds before the fixed time gives 09:59:55, so no time is left. The next row adds
        // 600 seconds, which is 600000 ms until expiry.
        QTest::newRow("past") << QJsonValue(now.addSecs(-5).toString(Qt::ISODateWithMs)) << true << qint64(0);
        QTest::newRow("ten minutes") << QJsonValue(now.addSecs(600).toString(Qt::ISODateWithMs)) << true << qint64(600000);
        // An expiry that cannot be parsed and one that is not text must both end without a timer.
        QTest::newRow("unreadable") << QJsonValue("soon") << false << qint64(0);
        QTest::newRow("not text") << QJsonValue(12) << false << qint64(0);
    }

    void theCodeLeavesAtItsExpiry()
    {
        QFETCH(QJsonValue, expiresAt);
        QFETCH(bool, timer);
        QFETCH(qint64, leftMs);
        // Fixes the present to the moment the rows were computed from. Without it the time left
        // would depend on when the test runs.
        Clock::setNow(QDateTime::fromString("2026-05-01T10:00:00.000Z", Qt::ISODateWithMs));
        m_service.pairingExpiresAt = expiresAt;
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Create a new login code"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(codeShown());
        QCOMPARE(m_screen->controller()->expiryPending(), timer);
        // The failure text and the timer exclude each other: a readable expiry starts a timer, an
        // unreadable one shows the message.
        QCOMPARE(showsText(PlayerDevicesController::kFailed), !timer);
        if (!timer) {
            // With no timer pending, even an hour changes nothing and the code stays visible
            // beside the failure text.
            m_clock.advance(std::chrono::hours(1));
            QVERIFY(codeShown());
            return;
        }
        if (leftMs > 0) {
            // Tests the exact edge: for ten minutes the code is still there after 599999 ms and
            // gone one millisecond later.
            m_clock.advance(std::chrono::milliseconds(leftMs - 1));
            QVERIFY(codeShown());
            m_clock.advance(std::chrono::milliseconds(1));
        } else {
            // The expiry already lies in the past, so there is nothing to advance; settling the
            // clock is enough for the code to go.
            m_clock.settle();
        }
        QVERIFY(!codeShown());
        // The panel may be deleted or merely hidden; either satisfies the check.
        QVERIFY(!m_screen->findChild<QWidget *>("pairingPanel") || !m_screen->findChild<QWidget *>("pairingPanel")->isVisibleTo(m_screen));
    }

    void theCodeHidesWhileTheAppIsAway()
    {
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Create a new login code"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(codeShown());
        QVERIFY(showsText("One use · expires in 10 minutes"));
        for (Qt::ApplicationState away : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
            // Emitting the signal by hand does not change what the application reports as its
            // state. No events are processed before the check, so the screen has to hide the code
            // while handling the signal itself.
            Q_EMIT qApp->applicationStateChanged(away);
            QVERIFY(!codeShown());
            QVERIFY(!buttonNamed("Cancel pairing code"));
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
            QVERIFY(codeShown());
        }
        // A second code replaces the first; withdrawing sends its id and drops the panel.
        QTest::mouseClick(buttonNamed("Create a new login code"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_service.requestCount(kPairing, "POST"), 2);
        QTest::mouseClick(buttonNamed("Cancel pairing code"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_service.requestCount(kPairing + "/code-1/revoke", "POST"), 1);
        QVERIFY(!codeShown());
        // Withdrawing must also stop the expiry timer, or it would later act on a code that no
        // longer exists.
        QVERIFY(!m_screen->controller()->expiryPending());
    }

    void moreDevicesAppendsAndRefreshStartsOver()
    {
        // The first page holds two devices and the cursor "c2"; the later page is stored under
        // that cursor and has none of its own. The card count therefore goes 2, 3 and, after the
        // refresh, 2 again.
        m_service.setDevices("f1", "p1", {FakeFamilyService::device("s1", "Tablet"), FakeFamilyService::device("s2", "Phone")}, "c2");
        m_service.laterPages.insert("c2", pageOf({FakeFamilyService::device("s3", "Laptop", "revoked")}));
        open();
        QVERIFY(idle());
        QCOMPARE(cards().size(), 2);
        QVERIFY(showsText("Connected devices"));
        QVERIFY(!showsText("Their adventures can travel"));
        QTest::mouseClick(buttonNamed("More devices"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(cards().size(), 3);
        QCOMPARE(cards().last()->id(), QStringLiteral("s3"));
        // The cursor of the first page must come back as the "after" parameter.
        QCOMPARE(m_service.requests(kDevices).last().queryValue("after"), QStringLiteral("c2"));
        QVERIFY(!buttonNamed("More devices"));
        QTest::mouseClick(buttonNamed("Refresh devices"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(cards().size(), 2);
        // A refresh asks from the beginning, so it sends no cursor, and the button for more
        // devices returns with the first page.
        QVERIFY(m_service.requests(kDevices).last().queryValue("after").isEmpty());
        QVERIFY(buttonNamed("More devices"));
    }

    void badPagesFailTheLoadAndKeepTheList_data()
    {
        QTest::addColumn<QJsonObject>("page");
        QTest::newRow("items not a list") << QJsonObject{{"items", QJsonObject{}}};
        // The item list is valid here and only the cursor has the wrong type, yet the whole page
        // must be refused.
        QTest::newRow("cursor a number") << QJsonObject{{"items", QJsonArray{}}, {"nextCursor", 3}};
    }

    void badPagesFailTheLoadAndKeepTheList()
    {
        QFETCH(QJsonObject, page);
        m_service.setDevices("f1", "p1", {FakeFamilyService::device("s1", "Tablet")});
        open();
        QVERIFY(idle());
        QCOMPARE(cards().size(), 1);
        // The reply is readable JSON of the wrong shape, so the failure has to come from checking
        // the page and not from the transport.
        m_service.failRoute(kDevices, FakeReply::json(page));
        QTest::mouseClick(buttonNamed("Refresh devices"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(showsText("A little pause"));
        QVERIFY(showsText(PlayerDevicesController::kFailed));
        // The card from the earlier load must survive, since a failed refresh may not empty the
        // list.
        QCOMPARE(cards().size(), 1);

        // Clears the bad page while the screen stays open; the capabilities are then set again for
        // the pairing call.
        m_service.reset();
        m_service.setCapabilities(QJsonObject{{"playerPairing", true}});
        m_service.failRoute(kPairing, FakeFamilyService::refusal(409, "PAIRING_LIMIT", "Too many codes. Wait a minute."));
        QTest::mouseClick(buttonNamed("Create a new login code"), Qt::LeftButton);
        QVERIFY(idle());
        // A refusal of the service shows its own message.
        QVERIFY(m_screen->controller()->error().has_value());
        // Telling the two apart matters: the general text is for unusable replies, while a refusal
        // must bring its own.
        QVERIFY(*m_screen->controller()->error() != PlayerDevicesController::kFailed);
        QVERIFY(showsText(*m_screen->controller()->error()));
        QCOMPARE(cards().size(), 1);
    }

    void removingAsksFirst_data()
    {
        // 0 presses Cancel, 1 rejects the box without pressing a button, and 2 confirms. The first
        // two must have the same effect.
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << 0;
        QTest::newRow("closed outside") << 1;
        QTest::newRow("remove") << 2;
    }

    void removingAsksFirst()
    {
        QFETCH(int, answer);
        m_service.setDevices("f1", "p1", {FakeFamilyService::device("s1", "Tablet"), FakeFamilyService::device("s2", "Old phone", "expired")});
        open();
        QVERIFY(idle());
        // The expired device offers no removal, only the connected one does.
        QVERIFY(!removeButtonOf("s2"));
        card("s1")->toggleButton()->click();
        QAbstractButton *remove = removeButtonOf("s1");
        QVERIFY(remove);
        remove->click();
        QMessageBox *box = nullptr;
        // The assignment inside the condition keeps the box once it appears, so the lines below
        // can use it.
        QVERIFY(detail::spinUntil([&box] { return (box = question()) != nullptr; }, 5000));
        QCOMPARE(box->windowTitle(), QStringLiteral("Remove device?"));
        QCOMPARE(box->text(), QStringLiteral("Only Tablet will lose access. Other devices stay signed in."));
        // Taken before the answer, so that only loads caused by the answer are measured: none
        // after cancelling, exactly one more after confirming.
        const int loads = m_service.requestCount(kDevices, "GET");
        if (answer == 0) {
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QLatin1String("Cancel"))
                    button->click();
        } else if (answer == 1) {
            box->reject();
        } else {
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QLatin1String("Remove device"))
                    button->click();
        }
        QVERIFY(detail::spinUntil([] { return question() == nullptr; }, 5000));
        if (answer < 2) {
            // Gives queued work a turn, so that a request started by mistake would have a chance
            // to be counted.
            QCoreApplication::processEvents();
            QCOMPARE(m_service.requestCount("/revoke", "POST"), 0);
            QCOMPARE(m_service.requestCount(kDevices, "GET"), loads);
            return;
        }
        QVERIFY(detail::spinUntil([this, loads] {
            return m_service.requestCount(kDevices, "GET") == loads + 1 && !m_screen->controller()->busy();
        }, 10000));
        QCOMPARE(m_service.requestCount(kDevices + "/s1/revoke", "POST"), 1);
        QVERIFY(!card("s1"));
        QVERIFY(card("s2"));
    }

    void anAccountChangeDuringACallLeavesOnlyTheNotice()
    {
        m_service.setDevices("f1", "p1", {FakeFamilyService::device("s1", "Tablet")});
        // The reply is held back, which keeps the load under way until the account has changed.
        m_service.failRoute(kDevices, FakeReply::json(pageOf({FakeFamilyService::device("s1", "Tablet")})).heldUntilReleased());
        open();
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        QVERIFY(showsText("Confirming device access…"));
        // The order is the point: the change comes first and the reply second, so the device in
        // that late reply must not become a card.
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QCoreApplication::processEvents();
        QVERIFY(m_screen->controller()->sessionChanged());
        QVERIFY(showsText("Your account changed"));
        QVERIFY(showsText("Reopen Family after signing in."));
        QVERIFY(cards().isEmpty());
        QVERIFY(!showsText("Ava’s own space."));
        QVERIFY(!buttonNamed("Refresh devices"));
        // Nothing runs any more.
        const int before = int(m_service.backend().requests().size());
        ErrorZone::launch(m_screen->controller()->load());
        QCOMPARE(int(m_service.backend().requests().size()), before);
    }

    void afrikaans()
    {
        // A default-constructed QLocale copies the current default, which is put back once the
        // screen has loaded. The Afrikaans texts must remain after that.
        const QLocale english;
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        m_service.setDevices("f1", "p1", {FakeFamilyService::device("s1", "Tablet")});
        open();
        QVERIFY(idle());
        QLocale::setDefault(english);
        QVERIFY(showsText("Ava se eie plek."));
        QVERIFY(showsText("Gekoppelde toestelle"));
        QVERIFY(buttonNamed("Skep ’n nuwe aanmeldkode"));
        QVERIFY(buttonNamed("Verfris toestelle"));
        QVERIFY(showsText("Kind se aanmelding en toestelle"));
    }

    void idsStayOneSegment()
    {
        PlayerDevicesController slashed("a/b", "p?1");
        // An unescaped slash would split the family id into two segments, and a question mark
        // would begin a query. "a/b" must become "a%2Fb" and "p?1" must become "p%3F1".
        QCOMPARE(slashed.path(), QStringLiteral("/a%2Fb/players/p%3F1"));
        m_navigator = std::make_unique<Navigator>(RouteTable());
        // Percent-encoding leaves dots as they are, so ".." would still climb one level in the
        // path. The screen has to fail without sending a request.
        m_screen = new PlayerDevicesScreen("..", "p1", "Ava");
        m_navigator->replaceAll(m_screen);
        QVERIFY(idle());
        QVERIFY(showsText(PlayerDevicesController::kFailed));
        QCOMPARE(m_service.requestCount("/devices"), 0);
    }

    void thePaintedCodeReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("pairing") << FakeFamilyService::pairingQr();
        QTest::newRow("short") << QStringLiteral("kestrova");
        QTest::newRow("long") << QString(120, QLatin1Char('x'));
    }

    void thePaintedCodeReadsBack()
    {
        QFETCH(QString, text);
        const PairingQrPainter painter(text);
        // 21 modules a side is the smallest QR code there is.
        QVERIFY(painter.moduleCount() >= 21);
        QVERIFY(painter.shouldRepaint(PairingQrPainter(text + "!")));
        QVERIFY(!painter.shouldRepaint(PairingQrPainter(text)));
        QImage image(240, 240, QImage::Format_Grayscale8);
        // Gray is neither of the code's colours, so the margin is white only if the painter fills
        // it itself.
        image.fill(Qt::gray);
        {
            // The inner scope ends the QPainter before the image's pixels are read.
            QPainter canvas(&image);
            painter.paint(canvas, image.size());
        }
        // The four-module margin is white.
        const int module = 240 / (painter.moduleCount() + 8);
        for (int step = 0; step < 240; step += 7) {
            QCOMPARE(qGray(image.pixel(step, module * 4 - 2)), 255);
            QCOMPARE(qGray(image.pixel(module * 4 - 2, step)), 255);
        }
        // The row length in bytes is passed on because QImage may pad its rows, and the reader
        // would otherwise drift from row to row.
        const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                    int(image.bytesPerLine()));
        const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        QVERIFY(result.isValid());
        QCOMPARE(QString::fromStdString(result.text()), text);
        // The correction level is part of the expected result, so a code that decodes at another
        // level still fails.
        QCOMPARE(QString::fromStdString(result.ecLevel()), QStringLiteral("M"));
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(PlayerDevicesScreenTest)
#include "player_devices_screen_test.moc"
