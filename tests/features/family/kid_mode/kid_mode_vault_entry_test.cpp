/*
 * Covers the way into Kid Mode: the vault that keeps the parent's credentials, the entry that
 * fills it, and the isolation after a restart. Vault tests work on scripted stores that fail or
 * forget on demand, while entry tests go through SharedPhoneSession and the fake service. The
 * common rule is that an entry either completes, with the parent in the vault and the child's
 * token current, or leaves tokens and lock as they were. A store set as the default backend is
 * process-wide and must be taken out again after each test.
 */
#include "../family_failure.h"
#include "kid_mode_fixture.h"
#include "test_environment.h"

#include "backend/session/player_credential.h"

#include <QJsonArray>
#include <QTest>

class KidModeVaultEntryTest : public QObject
{
    Q_OBJECT

    KidModeFixture m_fixture;
    FakeFamilyService &service() { return m_fixture.service; }

private Q_SLOTS:
    void init() { m_fixture.start(); }
    void cleanup()
    {
        // Done here and not in the test that sets it, because a failed check returns from the test
        // at once. It comes before the fixture stops, so that the fixture tidies up on the usual
        // backend.
        SecureStorage::setDefaultBackendForTesting(nullptr);
        m_fixture.stop();
    }

    void saveReadAndAFailedDelete()
    {
        Preferences &prefs = Preferences::instance();
        auto store = std::make_shared<ScriptedSecureStore>();
        const SharedPhoneVault vault(&prefs, SecureStorage(store));
        // Counts the notices of the first save, which must be exactly one even though a save
        // writes both the vault and its lock.
        QSignalSpy changed(&SharedPhoneVault::changes(), &SharedPhoneVaultChanges::changed);
        const QJsonObject saved{{"childToken", "c"}, {"returnProtection", "pin"}};
        awaitTask(vault.save(saved));
        QCOMPARE(awaitTask(vault.read()), std::optional<QJsonObject>(saved));
        QVERIFY(vault.locked());
        QCOMPARE(changed.size(), 1);

        // The discarded mark is written first: a vault whose delete failed reads as nothing.
        store->failRemove = true;
        awaitTask(vault.clear());
        QCOMPARE(awaitTask(vault.read()), std::nullopt);
        QCOMPARE(awaitTask(vault.childToken()), std::nullopt);
        // The stored vault is still there after the failed delete, yet the device must not count
        // as locked, or it would be stuck in a Kid Mode whose vault reads as nothing.
        QVERIFY(!vault.locked());
        // A later save has to lift the discarded mark, otherwise the new vault would read as
        // nothing too.
        store->failRemove = false;
        awaitTask(vault.save(saved));
        QCOMPARE(awaitTask(vault.read()), std::optional<QJsonObject>(saved));

        // A store that does not keep what it was given is no vault.
        auto forgetful = std::make_shared<ScriptedSecureStore>();
        // The write itself reports no error, but its value is removed straight afterwards. The
        // save can notice this only by looking at what was really kept.
        forgetful->afterWrite = [forgetful](const QString &) { awaitTask(forgetful->remove({}, SharedPhoneVault::kVaultKey)); };
        // Both vaults share the same preferences. Without this clear, the lock of the earlier save
        // would still stand and the last check could not tell whether the broken vault had set it.
        awaitTask(vault.clear());
        const SharedPhoneVault broken(&prefs, SecureStorage(forgetful));
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(broken.save(saved)));
        QVERIFY(!broken.locked());
    }

    void entryLocksTheParentAway()
    {
        Preferences &prefs = Preferences::instance();
        m_fixture.enter();
        // A missing request gives an empty one here, so the path check below fails cleanly instead
        // of reading past the end of the list.
        const FakeRequest sent = service().requests(QStringLiteral("/shared-device"), "POST").value(0);
        QCOMPARE(sent.path, QStringLiteral("/v1/families/f1/players/p1/shared-device"));
        const QJsonObject body = sent.json().toObject();
        QCOMPARE(body.value("pin").toString(), QStringLiteral("123456"));
        // Asking for the parent pin is the default and is left out of the request. The vault below
        // still records "pin", which comes from the service's answer.
        QVERIFY(!body.contains("returnProtection"));
        QVERIFY(!body.contains("firebaseReturnVersion"));
        // The device id is made up by the app, so only its form is checked: it must parse as a
        // UUID that is not null.
        QVERIFY(!QUuid::fromString(body.value("deviceId").toString()).isNull());

        QVERIFY(m_fixture.locked());
        const QJsonObject vault = m_fixture.vault().value();
        // The parent's token is kept twice, by itself for the return and among the tokens that are
        // put back under their own keys.
        QCOMPARE(vault.value("parentToken").toString(), KidModeFixture::parentToken());
        QCOMPARE(vault.value("parentSessionId").toString(), QStringLiteral("parent-s1"));
        QCOMPARE(vault.value("returnProtection").toString(), QStringLiteral("pin"));
        QCOMPARE(vault.value("tokens").toObject().value("main").toString(), KidModeFixture::parentToken());
        const QJsonObject copied = vault.value("preferences").toObject();
        QCOMPARE(copied.value("session_role"), QJsonValue("guardian"));
        QCOMPARE(copied.value("cloud_connected"), QJsonValue(true));
        // The local clean-up wiped them from the preferences.
        QVERIFY(!prefs.contains(QStringLiteral("session_role")));
        QVERIFY(!prefs.contains(QStringLiteral("cloud_connected")));
        // The device now runs as the child.
        const std::optional<QString> current = awaitTask(KestrovaSessionAuth::currentToken());
        // The current token must be the very one the vault remembers as the child's, not merely
        // some player credential.
        QCOMPARE(current, std::optional<QString>(vault.value("childToken").toString()));
        QVERIFY(playerCredential(current));
        QVERIFY(SessionScopeChanges::steady());
        QVERIFY(!SharedPhoneSession::busy());

        // A second entry is refused while Kid Mode runs.
        QCOMPARE(familyMessageOf(familyFailureOf(SharedPhoneSession::enter("f1", "p2", m_fixture.entry()))),
                 SharedPhoneSession::kBusyMessage);
    }

    // The request count tells a refusal on the device (0) from one made after reading the
    // service's answer (1). In the second case the service has already agreed, and the device must
    // still stay with the parent.
    void refusedEntriesChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("useParentPin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("child credential") << "child" << true << SharedPhoneSession::kSignInAsParentMessage << 0;
        // One tap is allowed only if the answer confirms it. Without that confirmation the device
        // could not tell later whether the return needs a pin.
        QTest::newRow("one tap without protection answered")
            << "noProtection" << false << SharedPhoneSession::kUpdateOptionMessage << 1;
        QTest::newRow("another issuer") << "issuer" << true << SharedPhoneSession::kAccountChangedRetryMessage << 1;
        QTest::newRow("another parent session") << "session" << true << SharedPhoneSession::kAccountChangedRetryMessage << 1;
        QTest::newRow("firebase without return version") << "firebase" << true << SharedPhoneSession::kUpdateAppMessage << 1;
    }

    void refusedEntriesChangeNothing()
    {
        QFETCH(QString, setup);
        QFETCH(bool, useParentPin);
        QFETCH(QString, message);
        QFETCH(int, requests);
        // Puts a child's token where the parent's belongs, so the device looks as if it were
        // already signed in as a player.
        if (setup == QLatin1String("child"))
            awaitTask(m_fixture.secure.write(TokenStore::kMainTokenKey, FakeFamilyService::childToken("p1")));
        if (setup == QLatin1String("firebase"))
            m_fixture.useFirebaseParent();
        service().editSharedDevice = [setup](QJsonObject &answer) {
            if (setup == QLatin1String("noProtection"))
                answer.remove("returnProtection");
            if (setup == QLatin1String("issuer"))
                answer.insert("token", FakeFamilyService::childToken("p1", "someone-else"));
            if (setup == QLatin1String("session"))
                answer.insert("parentSessionId", "other");
            if (setup == QLatin1String("firebase"))
                answer.remove("firebaseReturnVersion");
        };
        // Read after the setup, so the "child" row is compared with the child's token and the
        // others with the parent's.
        const std::optional<QString> before = m_fixture.mainToken();
        const std::optional<FamilyRequestException> failure =
            familyFailureOf(SharedPhoneSession::enter("f1", "p1", m_fixture.entry(QStringLiteral("123456"), useParentPin)));
        QCOMPARE(familyMessageOf(failure), message);
        QCOMPARE(int(service().requests(QStringLiteral("/shared-device")).size()), requests);
        if (requests) {
            const QJsonObject body = service().requests(QStringLiteral("/shared-device")).value(0).json().toObject();
            // With the pin the field is absent, and an absent field reads as an empty text. Only
            // the one-tap row sends "none".
            QCOMPARE(body.value("returnProtection").toString(), useParentPin ? QString() : QStringLiteral("none"));
            QCOMPARE(body.contains("firebaseReturnVersion"), setup == QLatin1String("firebase"));
        }
        QVERIFY(!m_fixture.locked());
        QCOMPARE(m_fixture.vault(), std::nullopt);
        QCOMPARE(m_fixture.mainToken(), before);
        // The local clean-up removes this role on a successful entry, so finding it shows that the
        // clean-up did not run. The "child" row is exempt.
        QVERIFY(Preferences::instance().contains(QStringLiteral("session_role")) || setup == QLatin1String("child"));
        QVERIFY(!SharedPhoneSession::busy());
    }

    // Without a pin in the entry, the service's own code and status must reach the caller
    // unchanged, since a caller needs them to tell "ask for the pin" from other refusals.
    void pinRequiredPassesThrough()
    {
        const std::optional<FamilyRequestException> failure =
            familyFailureOf(SharedPhoneSession::enter("f1", "p1", m_fixture.entry(std::nullopt)));
        QVERIFY(failure);
        QCOMPARE(failure->code(), std::optional<QString>("PARENT_PIN_REQUIRED"));
        QCOMPARE(failure->status(), std::optional<int>(409));
        QVERIFY(!m_fixture.locked());
    }

    void revisionMovingWhileSavingClearsTheVault()
    {
        // Wraps the usual backend, so reads and writes keep working on the fixture's data and only
        // the hook after a write is new.
        auto store = std::make_shared<ScriptedSecureStore>(SecureStorage::defaultBackend());
        // Moves the session at the narrowest moment: the vault is stored, but the parent's token
        // has not been replaced. Other keys are ignored, so the entry gets that far undisturbed.
        store->afterWrite = [](const QString &key) {
            if (key == SharedPhoneVault::kVaultKey)
                SessionScopeChanges::sessionChanged(true);
        };
        SecureStorage::setDefaultBackendForTesting(store);
        QCOMPARE(familyMessageOf(familyFailureOf(SharedPhoneSession::enter("f1", "p1", m_fixture.entry()))),
                 SharedPhoneSession::kAccountChangedSignInMessage);
        QVERIFY(!m_fixture.locked());
        // The vault was written before the change was noticed, so the entry has to take it back.
        // Leaving it would keep a copy of the parent's credentials on a device that is not locked.
        QCOMPARE(m_fixture.vault(), std::nullopt);
        QCOMPARE(m_fixture.mainToken(), std::optional<QString>(KidModeFixture::parentToken()));
    }

    void isolationAfterARestart_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("plain Kid Mode") << false;
        QTest::newRow("return pending") << true;
    }

    void isolationAfterARestart()
    {
        QFETCH(bool, pending);
        m_fixture.enter();
        // A Firebase user signed in meanwhile, and the return may have been pending.
        m_fixture.firebase.addAccount(QStringLiteral("p@family.test"), QStringLiteral("secret1"));
        awaitTask(FirebaseAuth::instance().signInWithEmailAndPassword(QStringLiteral("p@family.test"), QStringLiteral("secret1")));
        Preferences::instance().setBool(SharedPhoneVault::kReturnPendingKey, pending);
        // Stands in for the restart: what is held in memory goes, while the stored flag and the
        // vault stay. A pending return seen afterwards can therefore only come from the
        // preferences.
        SessionScopeChanges::resetForTesting();

        awaitTask(SharedPhoneSession::isolateOnStartup());
        // Expected in both rows: a pending return is no reason to keep a Firebase user signed in
        // while the child has the device.
        QCOMPARE(awaitTask(SharedPhoneFirebaseAuth().uid()), std::nullopt);
        QCOMPARE(SessionScopeChanges::protectedReturnPending(), pending);
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidModeVaultEntryTest)
#include "kid_mode_vault_entry_test.moc"
