/*
 * Checks which way `RevezStore` takes when a player changes an avatar: through the reward account,
 * through the older cloud call, or in the local record alone. Each row sets up account, cloud
 * binding and session first, then equips once. The result is read from three places: the outcome
 * text, the number of requests the fake service received, and the avatar in the local record. The
 * clock is fixed and the session opened anew for each row, and background tasks must end before
 * these are taken down.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_session_rig.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "features/players/revez/revez_store.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <memory>

namespace {

const QString kEquipLearner = QStringLiteral("amy");
// The game id under which a player's cosmetics record, with its purchases and worn items, is kept
// among the progress rows.
const QString kEquipCosmetics = QStringLiteral("arcade_cosmetics");

// "message|status" of the failure, or "ok".
QString equipOutcome(QCoro::Task<RevezWallet> task)
{
    // The first handler that fits wins, so the cloud error, which may carry a status, stands
    // before the general one. A refusal with status 426 ends in "|426"; one without a status ends
    // in a bare "|".
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const ArcadeCloudException &error) {
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString());
    } catch (const AppException &error) {
        return error.message() + QLatin1Char('|');
    }
}

} // namespace

class RevezStoreEquipTest : public QObject
{
    Q_OBJECT

private:
    // The fake service, the app configuration and the session that the rows share; `init` opens
    // the session and `cleanup` closes it.
    RewardSessionRig m_rig;

    // Puts the same document into the fake service and, as a snapshot, into the local account
    // store. The two must agree, or a row would test a stale account instead of the path it names.
    // The snapshot is saved under the scope of the rig's session.
    void storeAccount(RewardDocs docs)
    {
        const QVariantMap document = docs.map();
        m_rig.fake.setAccount(kEquipLearner, document);
        const QString scope = RewardSessionRig::scope();
        awaitTask(RewardAccountStore::instance().save(
            kEquipLearner, scope, RewardAccountSnapshot::fromJson(document, kEquipLearner, RewardDocs::kTenant)));
    }

    // The update ignores what was there and returns `record`, so the whole record is replaced and
    // not merged.
    static void writeRecord(const QString &key, const QVariantMap &record)
    {
        awaitTask(ArcadeRows::updateGameProgress(key, kEquipCosmetics, [record](const QVariantMap &) { return record; }));
    }

    // A missing record, map or avatar gives an empty string, since each lookup falls back to an
    // empty value.
    static QString equippedAvatar(const QString &key)
    {
        return awaitTask(ArcadeRows::getGameProgress(key, kEquipCosmetics))
            .value(QStringLiteral("equipped"))
            .toMap()
            .value(QStringLiteral("avatar"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once for the whole run: the configuration points the app at the fake service's
        // address.
        m_rig.config.emplace(m_rig.fake.origin());
    }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        m_rig.openSession();
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Tasks still running could use the service or session, so they are waited for before
        // either is reset.
        QTRY_COMPARE(ErrorZone::running(), 0);
        ArcadeCloudService::resetForTesting();
        m_rig.closeSession();
        Clock::reset();
    }

    // The constructor trims the key, and what is blank after that becomes the guest. Later rows
    // rely on this when they pass an empty player.
    void blankKeyIsTheGuest()
    {
        QCOMPARE(RevezStore(QStringLiteral("  ")).playerKey(), QStringLiteral("arcade_guest"));
        QCOMPARE(RevezStore(QStringLiteral(" bea ")).playerKey(), QStringLiteral("bea"));
    }

    void equipPaths_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("item");
        // account: "policy", "viewOnly" or "" (none)
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("outcome");
        // Requests expected at the reward account's command address.
        QTest::addColumn<int>("commands");
        // Requests expected at the older cosmetics address, which serves online players without a
        // reward account.
        QTest::addColumn<int>("olderPath");
        // Empty stands for the avatar worn before, `avatar_dragon`. It is compared just in rows
        // with neither an account nor a cloud request.
        QTest::addColumn<QString>("localAvatar");
        QTest::newRow("reward account") << kEquipLearner << RewardDocs::storeItemId(2) << QStringLiteral("policy") << true
                                        << false << QStringLiteral("ok") << 1 << 0 << QString();
        // The refusal comes from the account as stored on the device: no command is sent, although
        // the error carries a status.
        QTest::newRow("reward account may not equip")
            << kEquipLearner << RewardDocs::storeItemId(1) << QStringLiteral("viewOnly") << true << false
            << QStringLiteral("Your new rewards account is ready to view. Store purchases and changing your look are not "
                              "available yet; your collection is safe.|426")
            << 0 << 0 << QString();
        QTest::newRow("reward account unknown item") << kEquipLearner << QStringLiteral("store_missing") << QStringLiteral("policy")
                                                     << true << false << QStringLiteral("No element|") << 0 << 0 << QString();
        QTest::newRow("online player") << QStringLiteral("bea") << QStringLiteral("avatar_fox") << QString() << true << false
                                       << QStringLiteral("ok") << 0 << 1 << QString();
        // The same player key as in the next row. Being bound to a cloud player is what turns a
        // local change into a demand to sign in.
        QTest::newRow("bound player signed out") << QStringLiteral("arcade_player:4") << QStringLiteral("avatar_fox") << QString()
                                                 << false << true << QStringLiteral("Sign in to change your online avatar.|")
                                                 << 0 << 0 << QString();
        QTest::newRow("local player") << QStringLiteral("arcade_player:4") << QStringLiteral("avatar_fox") << QString() << false
                                      << false << QStringLiteral("ok") << 0 << 0 << QStringLiteral("avatar_fox");
        // `avatar_profile` is not among the purchases written below and can be worn all the same,
        // because it is free. `avatar_captain` in the next row is not free and is refused.
        QTest::newRow("local player, free item") << QStringLiteral("arcade_player:4") << QStringLiteral("avatar_profile")
                                                 << QString() << false << false << QStringLiteral("ok") << 0 << 0
                                                 << QStringLiteral("avatar_profile");
        QTest::newRow("not owned") << QStringLiteral("arcade_player:4") << QStringLiteral("avatar_captain") << QString() << false
                                   << false << QStringLiteral("Unlock this cosmetic first.|") << 0 << 0 << QStringLiteral("avatar_dragon");
        // Being signed in must not send the guest's change to the cloud.
        QTest::newRow("guest while signed in stays local") << QStringLiteral("") << QStringLiteral("avatar_fox") << QString()
                                                           << true << false << QStringLiteral("ok") << 0 << 0
                                                           << QStringLiteral("avatar_fox");
    }
    void equipPaths()
    {
        QFETCH(QString, player);
        QFETCH(QString, item);
        QFETCH(QString, account);
        QFETCH(bool, signedIn);
        QFETCH(bool, bound);
        QFETCH(QString, outcome);
        QFETCH(int, commands);
        QFETCH(int, olderPath);
        QFETCH(QString, localAvatar);
        // Used here to turn the row's player into its stored key: "" becomes `arcade_guest`, so
        // the setup writes where the store will read.
        const RevezStore store(player);
        if (account == QLatin1String("policy"))
            storeAccount(RewardDocs::centreLearner(kEquipLearner).withPolicy().withStoreItems(1));
        else if (account == QLatin1String("viewOnly"))
            storeAccount(RewardDocs::centreLearner(kEquipLearner));
        // The fake service must know a cloud player for this key, or an online row would fail for
        // the wrong reason.
        if (!account.isEmpty() || signedIn)
            m_rig.fake.setCloudId(store.playerKey(), QStringLiteral("cloud-1"));
        if (bound)
            awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("owner-1"), QStringLiteral("cloud-4"), store.playerKey()));
        // The player owns fox and dragon and wears the dragon, so a successful change to the fox
        // can be told from no change.
        if (account.isEmpty())
            writeRecord(store.playerKey(),
                        {{QStringLiteral("purchases"), QVariantMap{{QStringLiteral("avatar_fox"), QVariantMap{{QStringLiteral("price"), 450}}},
                                                                   {QStringLiteral("avatar_dragon"), QVariantMap{{QStringLiteral("price"), 500}}}}},
                         {QStringLiteral("equipped"), QVariantMap{{QStringLiteral("avatar"), QStringLiteral("avatar_dragon")}}}});
        // Signing out comes last, after the setup that belongs to the session.
        if (!signedIn)
            SessionScopeChanges::sessionChanged(false);

        // A new store made after the session change, so the call starts from the state the row
        // describes.
        RevezStore equipping(player);
        QCOMPARE(equipOutcome(equipping.equip(item)), outcome);
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/commands")), commands);
        QCOMPARE(m_rig.fake.requests(QStringLiteral("/cosmetics")).size(), olderPath);
        // The online path leaves the local record to the cloud's copy.
        if (account.isEmpty() && olderPath == 0)
            QCOMPARE(equippedAvatar(store.playerKey()), localAvatar.isEmpty() ? QStringLiteral("avatar_dragon") : localAvatar);
    }

    // The same store object reads twice. The account saved in between must show up in the second
    // read, so the store may not hold on to its first answer about which source applies.
    void readAppearanceFollowsTheAccount()
    {
        writeRecord(kEquipLearner, {{QStringLiteral("equipped"), QVariantMap{{QStringLiteral("avatar"), QStringLiteral("avatar_fox")}}}});
        RevezStore store(kEquipLearner);
        RevezWallet wallet = awaitTask(store.readAppearance());
        QVERIFY(!wallet.rewardAccount);
        QCOMPARE(wallet.equipped.value(QStringLiteral("avatar")), QStringLiteral("avatar_fox"));
        QCOMPARE(wallet.legacyEarned, 0);

        storeAccount(RewardDocs::centreLearner(kEquipLearner).withPolicy());
        wallet = awaitTask(store.readAppearance());
        QVERIFY(wallet.rewardAccount);
        QVERIFY(wallet.canEquip);
    }
};

KESTROVA_GUILESS_TEST_MAIN(RevezStoreEquipTest)
#include "revez_store_equip_test.moc"
