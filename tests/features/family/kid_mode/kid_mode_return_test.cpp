/*
 * Takes a phone out of Kid Mode and checks who holds it afterwards, for a plain parent session and
 * for a parent signed in through Firebase. The tests enter Kid Mode through the fixture, then
 * alter the stored vault or a service answer, call SharedPhoneSession, and compare the resulting
 * message, the requests sent and the stored credentials. Faults are put in place after entry, so
 * that entry itself runs undisturbed. Session scope, preferences and tokens are shared by the
 * whole process, which is why the fixture is started and stopped around each test.
 */
#include "../family_failure.h"
#include "kid_mode_fixture.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include <QTest>


class KidModeReturnTest : public QObject
{
    Q_OBJECT

    KidModeFixture m_fixture;
    FakeFamilyService &service() { return m_fixture.service; }

    // These two texts are written out here, while the other expected messages come from
    // SharedPhoneSession. The rows that use them are the ones where the unlock request reached the
    // service and was refused.
    const QString kRefusedPin = QStringLiteral("This Family or Player is no longer available to your account.");
    const QString kExpired = QStringLiteral("Your session has expired. Please sign in again.");

private Q_SLOTS:
    void init() { m_fixture.start(); }
    void cleanup() { m_fixture.stop(); }

    void pinAndOneTapReturns_data()
    {
        // The setup names one change to make, with an empty text for none. A missing pin stands
        // for a one-tap return, an empty message for success, and the last column tells how far
        // the return got before it stopped.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<std::optional<QString>>("pin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("unlockRequests");

        const std::optional<QString> good = QStringLiteral("123456");
        QTest::newRow("pin") << "" << good << "" << 1;
        QTest::newRow("one tap with protection none") << "none" << std::optional<QString>() << "" << 1;
        // A vault without the protection field counts as protected. Returning without a pin is
        // then refused on the device, before a request is sent.
        QTest::newRow("absent protection needs the pin") << "absent" << std::optional<QString>()
                                                         << SharedPhoneSession::kPinMessage << 0;
        QTest::newRow("five digits") << "" << std::optional<QString>("12345") << SharedPhoneSession::kPinMessage << 0;
        // The parent's session is checked before the pin goes out, so a 401 there leaves the
        // unlock count at 0.
        QTest::newRow("parent check 401") << "check401" << good << SharedPhoneSession::kReturnSignInMessage << 0;
        // Here the mismatch can only be seen in the unlock answer, so one request is counted
        // although the return is refused.
        QTest::newRow("another parent session") << "session" << good << SharedPhoneSession::kAccountChangedSignInMessage << 1;
        QTest::newRow("refused pin 403") << "" << std::optional<QString>("654321") << kRefusedPin << 1;
        QTest::newRow("unlock 401") << "unlock401" << good << kExpired << 1;
    }

    void pinAndOneTapReturns()
    {
        QFETCH(QString, setup);
        QFETCH(std::optional<QString>, pin);
        QFETCH(QString, message);
        QFETCH(int, unlockRequests);

        // Set before entry so that the vault's copy of the preferences includes a real number,
        // next to the text and the flag that are checked after the return.
        Preferences::instance().setDouble(QStringLiteral("session_ratio"), 1.5);
        if (setup == QLatin1String("none"))
            m_fixture.enter(std::nullopt, false);
        else
            m_fixture.enter();
        // Taken after entry, when the main token is the child's. The refused rows compare against
        // it at the end.
        const std::optional<QString> childToken = m_fixture.mainToken();
        // The vault keeps a real number, but it is not written back.
        QCOMPARE(m_fixture.vault()->value("preferences").toObject().value("session_ratio"), QJsonValue(1.5));
        // Entry has made its copy by now. With the live value gone, finding the key after the
        // return could only mean that unlock wrote it back.
        Preferences::instance().remove(QStringLiteral("session_ratio"));
        if (setup == QLatin1String("absent")) {
            QJsonObject vault = m_fixture.vault().value();
            vault.remove("returnProtection");
            awaitTask(SharedPhoneVault().save(vault));
        }
        // Installed after entry, so that the refusal meets the return and not the way in.
        if (setup == QLatin1String("check401"))
            service().failRoute(QStringLiteral("/app/bootstrap"), FakeFamilyService::refusal(401, "EXPIRED"));
        if (setup == QLatin1String("session"))
            service().editUnlock = [](QJsonObject &answer) { answer.insert("parentSessionId", "other"); };
        if (setup == QLatin1String("unlock401"))
            service().failRoute(QStringLiteral("/adult-unlock"), FakeFamilyService::refusal(401, "EXPIRED"));
        // Read right before unlock, because entry may move the revision too. A successful return
        // must raise it and a refused one must leave it alone.
        const int revision = SessionScopeChanges::revision();

        const std::optional<FamilyRequestException> failure = familyFailureOf(SharedPhoneSession::unlock(pin));
        QCOMPARE(int(service().requests(QStringLiteral("/player/adult-unlock")).size()), unlockRequests);
        // Checked for success and failure alike: a busy mark or an open credential change left
        // behind by a refused return would get in the way of the next attempt.
        QVERIFY(!SharedPhoneSession::busy());
        QVERIFY(!SessionScopeChanges::credentialChangeInProgress());
        Preferences &prefs = Preferences::instance();
        if (message.isEmpty()) {
            QVERIFY2(!failure, qPrintable(familyMessageOf(failure)));
            const QJsonObject body = service().requests(QStringLiteral("/player/adult-unlock")).value(0).json().toObject();
            // A one-tap return must send an empty object, not a pin field holding null.
            const QJsonObject expected = pin ? QJsonObject{{"pin", *pin}} : QJsonObject();
            QCOMPARE(body, expected);
            // The device still runs as the child at this point, so this request has to carry the
            // parent's token from the vault instead of the current one.
            QCOMPARE(service().requests(QStringLiteral("/app/bootstrap")).value(0).header("Authorization"),
                     ("Bearer " + KidModeFixture::parentToken()).toUtf8());
            QVERIFY(!m_fixture.locked());
            QCOMPARE(m_fixture.vault(), std::nullopt);
            QCOMPARE(awaitTask(KestrovaSessionAuth::currentToken()), std::optional<QString>(KidModeFixture::parentToken()));
            // The parent's token is expected under the node key as well, so restoring the main
            // token alone would not pass.
            QCOMPARE(awaitTask(m_fixture.secure.read(TokenStore::kNodeTokenKey)),
                     std::optional<QString>(KidModeFixture::parentToken()));
            QCOMPARE(prefs.getString(QStringLiteral("session_role")), std::optional<QString>("guardian"));
            QCOMPARE(prefs.getBool(QStringLiteral("cloud_connected")), std::optional<bool>(true));
            // A real number is not written back.
            QVERIFY(!prefs.contains(QStringLiteral("session_ratio")));
            QVERIFY(SessionScopeChanges::revision() > revision);
            return;
        }
        QCOMPARE(familyMessageOf(failure), message);
        // This refusal ends the session, so it leaves before the checks below, which expect a
        // session that has not ended.
        if (setup == QLatin1String("unlock401")) {
            // The session authority heard the child credential's rejection.
            QVERIFY(KestrovaSessionAuth::instance().sessionEnded());
            QVERIFY(KestrovaSessionAuth::instance().endedSessionWasPlayer());
            return;
        }
        // Kid Mode goes on, untouched, and the revision did not move.
        QVERIFY(m_fixture.locked());
        QCOMPARE(awaitTask(KestrovaSessionAuth::currentToken()), childToken);
        QCOMPARE(SessionScopeChanges::revision(), revision);
        QVERIFY(!KestrovaSessionAuth::instance().sessionEnded());
    }

    // Takes one vault through its states in turn: none at all, protection "none", an unknown
    // value, a missing field, and cleared again. Each step builds on the vault the step before
    // left, so their order matters.
    void whetherThePinIsNeeded()
    {
        QVERIFY_THROWS_EXCEPTION(FamilyRequestException, awaitTask(SharedPhoneSession::requiresParentPin()));
        m_fixture.enter(std::nullopt, false);
        QVERIFY(!awaitTask(SharedPhoneSession::requiresParentPin()));
        QJsonObject vault = m_fixture.vault().value();
        // An unknown value is neither a yes nor a no. It is reported as an unreadable state, so
        // the caller cannot mistake it for a one-tap return.
        vault.insert("returnProtection", "maybe");
        awaitTask(SharedPhoneVault().save(vault));
        const std::optional<FamilyRequestException> failure = familyFailureOf(SharedPhoneSession::requiresParentPin());
        QCOMPARE(familyMessageOf(failure), SharedPhoneSession::kReturnStateUnreadableMessage);
        QCOMPARE(failure->code(), std::optional<QString>("SHARED_RETURN_STATE_UNAVAILABLE"));
        // A missing field, unlike an unknown one, has an answer: the pin is needed. This agrees
        // with unlock, which refuses a return without a pin for the same vault.
        vault.remove("returnProtection");
        awaitTask(SharedPhoneVault().save(vault));
        QVERIFY(awaitTask(SharedPhoneSession::requiresParentPin()));
        // Returning while nothing is locked.
        awaitTask(SharedPhoneVault().clear());
        QCOMPARE(familyMessageOf(familyFailureOf(SharedPhoneSession::unlock(QStringLiteral("123456")))),
                 SharedPhoneSession::kOpenKidModeMessage);
    }

    // A Firebase parent returns in two exchanges on one route, "prepare" with the pin and then
    // "complete". The parent must be chosen before entry, since entry already announces the return
    // version.
    void firebaseReturn()
    {
        m_fixture.useFirebaseParent();
        m_fixture.enter();
        QCOMPARE(service().requests(QStringLiteral("/shared-device")).value(0).json().toObject().value("firebaseReturnVersion"),
                 QJsonValue(1));
        awaitTask(SharedPhoneSession::unlock(QStringLiteral("123456")));

        const QList<FakeRequest> exchanges = service().requests(QStringLiteral("/families/shared-device-return"), "POST");
        QCOMPARE(exchanges.size(), 2);
        // The whole body is compared, so an extra field in the prepare step would fail as well as
        // a missing one.
        QCOMPARE(exchanges.at(0).json().toObject(),
                 (QJsonObject{{"childSessionId", "child-s1"}, {"stage", "prepare"}, {"pin", "123456"}}));
        QCOMPARE(exchanges.at(1).json().toObject().value("stage").toString(), QStringLiteral("complete"));
        QCOMPARE(exchanges.at(1).header("Authorization"), ("Bearer " + KidModeFixture::parentToken("firebase")).toUtf8());
        // The plain unlock route must stay unused. The two ways back are alternatives, not steps
        // of one return.
        QCOMPARE(service().requestCount(QStringLiteral("/adult-unlock")), 0);
        QVERIFY(!m_fixture.locked());
        // The pending mark lives in memory and in the preferences. Both must be gone, or a restart
        // would take the finished return for an open one.
        QVERIFY(!SessionScopeChanges::protectedReturnPending());
        QVERIFY(!Preferences::instance().contains(SharedPhoneVault::kReturnPendingKey));
        QCOMPARE(awaitTask(SharedPhoneFirebaseAuth().uid()), std::optional<QString>("u1"));
        QCOMPARE(awaitTask(KestrovaSessionAuth::currentToken()), std::optional<QString>(KidModeFixture::parentToken("firebase")));
    }

    void firebaseReturnFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("pending");
        // Each bad grant misses by one property: 63 characters in the right case, then 64 in the
        // wrong one. Only the last row gets as far as "complete", and it alone leaves the return
        // pending.
        QTest::newRow("63-digit grant") << "short" << SharedPhoneSession::kVerifyParentMessage << false;
        QTest::newRow("upper-case grant") << "upper" << SharedPhoneSession::kVerifyParentMessage << false;
        QTest::newRow("prepare refused") << "refused" << SharedPhoneSession::kConnectReturnMessage << false;
        QTest::newRow("complete not unlocked") << "complete" << SharedPhoneSession::kRetryReturnMessage << true;
    }

    void firebaseReturnFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, pending);
        m_fixture.useFirebaseParent();
        m_fixture.enter();
        // The setup is captured by value because the service keeps this function beyond the
        // current statement.
        service().editPrepare = [setup](QJsonObject &answer) {
            if (setup == QLatin1String("short"))
                answer.insert("grant", QString(63, QLatin1Char('a')));
            if (setup == QLatin1String("upper"))
                answer.insert("grant", QString(64, QLatin1Char('A')));
        };
        if (setup == QLatin1String("refused"))
            service().failRoute(QStringLiteral("/families/shared-device-return"), FakeFamilyService::refusal(500, "DOWN"));
        // Set for every row, but it matters only once "complete" is sent. If a bad grant were let
        // through, its row would end with the retry message and a pending return, and so fail.
        service().editComplete = [](QJsonObject &answer) { answer.insert("unlocked", false); };

        QCOMPARE(familyMessageOf(familyFailureOf(SharedPhoneSession::unlock(QStringLiteral("123456")))), message);
        QVERIFY(m_fixture.locked());
        QCOMPARE(SessionScopeChanges::protectedReturnPending(), pending);
        // A key that was never written counts as not pending, which is what the first three rows
        // may leave behind.
        QCOMPARE(Preferences::instance().getBool(SharedPhoneVault::kReturnPendingKey).value_or(false), pending);
        // Once Firebase was touched it is signed out again while the child keeps the device.
        QCOMPARE(awaitTask(SharedPhoneFirebaseAuth().uid()), std::nullopt);
        QVERIFY(!SessionScopeChanges::credentialChangeInProgress());
        QVERIFY(!SharedPhoneSession::busy());
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidModeReturnTest)
#include "kid_mode_return_test.moc"
