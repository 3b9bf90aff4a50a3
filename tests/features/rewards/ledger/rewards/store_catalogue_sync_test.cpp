/*
 * Runs the arcade cloud store against a fake rewards service and checks which answers it accepts,
 * which requests it sends and what it saves on the device. The account revision is the main
 * measure: tests store an account at revision 5 while the service holds 6, so storedRevision()
 * tells whether an answer was saved. Loading the store catalogue can itself start the journey
 * sync, which the tests also call directly. init() rebuilds the database, the sign-in and the
 * services before each test, and failureOf() turns refusals into text.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

namespace {

// RewardDocs::kLearner; a copy here would depend on the order of static initialisation.
const QString kScsLearner = QStringLiteral("amy");

// A function and not a constant, so the RewardDocs values are read at call time, when static
// initialisation is over. Another centre gives another scope for the same user.
QString scsScope(const QString &centre = RewardDocs::kCentre)
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, centre);
}

// The store's discovery: storeItemId(4), reachable at 100 XP by its rule.
QString scsDiscovery()
{
    return RewardDocs::storeItemId(4);
}

// Item numbers start at 100 and rise by one, so 500 items use 100 to 599 and no id repeats. The
// map has no discoveryRules key, so such a catalogue must report no rules.
QVariantMap scsStoreWithItems(int count)
{
    QVariantList items;
    for (int n = 0; n < count; ++n)
        items << RewardDocs::storeItem(100 + n);
    return QVariantMap{{QStringLiteral("schemaVersion"), qint64(1)}, {QStringLiteral("items"), items}};
}

// Replaces a single entry of the default store, so a refusal can be traced to that entry.
QVariantMap scsStoreWith(const QString &key, const QVariant &value)
{
    QVariantMap store = FakeRewardsService::defaultStore();
    store.insert(key, value);
    return store;
}

// Builds the snapshot with the fixed learner and tenant, so the document has to be one that
// fromJson accepts for them.
RewardAccountSnapshot scsSnapshot(const QVariantMap &document)
{
    return RewardAccountSnapshot::fromJson(document, kScsLearner, RewardDocs::kTenant);
}

} // namespace

// The fake service and the configuration override live for the whole run, while the database, the
// tokens and the service instances are renewed for each test and each data row.
class StoreCatalogueSyncTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Declared after m_fake, whose origin it uses, so it would also be destroyed first. Optional
    // because it is only created in initTestCase().
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;

    // Tenant and centre stay the same, so signing in as u2 changes the account and nothing else.
    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, RewardDocs::kTenant, RewardDocs::kCentre)));
    }

    ArcadeCloudService &service() { return ArcadeCloudService::instance(); }

    // Saves under u1's scope for the default centre unless a test passes another scope.
    void storeAccount(const QVariantMap &document, const QString &scope = scsScope())
    {
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kScsLearner, scope, scsSnapshot(document))));
    }

    // The revision of the stored account, 0 without one.
    qint64 storedRevision()
    {
        // The scope is built from u1 and not from the current sign-in, so this reads u1's account
        // even while u2 is signed in. A state without a snapshot counts as 0, like no state at
        // all.
        const auto state = awaitTask(RewardAccountStore::instance().read(kScsLearner, scsScope()));
        return state && state->snapshot ? state->snapshot->revision() : 0;
    }

    int journeyCalls() { return m_fake.requestCount(QStringLiteral("/zoralune")); }

    // Takes a task that has already been created. An exception thrown inside the coroutine comes
    // out when the task is awaited, which happens within the try. The result is discarded and an
    // empty string means success.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const SessionChangedError &) {
            return kSessionChangedOutcome;
        } catch (const AppException &error) {
            return error.message();
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the app's configuration at the fake service before any test builds a client.
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // A fixed time keeps the results independent of the wall clock. cleanup() gives the real
        // clock back.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1760000000000LL, QTimeZone::utc()));
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        // Session state is held in shared instances that outlive a test, so it is cleared before
        // the new sign-in.
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Removes both tokens so that the sign-in below is the only one on the device.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn(QStringLiteral("u1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Replaces reward recovery with a task that ends at once, so recovery adds no work or
        // requests to those the tests count.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(2000);
        // Recreated after the sign-in and the node sync service are in place.
        ArcadeCloudService::resetForTesting(timing);
        // Clears the requests and changed answers of the previous row. The tests rely on it when
        // they expect exactly one request.
        m_fake.reset();
        // The service holds a newer account than the device.
        m_fake.setAccount(kScsLearner, RewardDocs::centreLearner().set(QStringLiteral("revision"), 6).map());
    }

    void cleanup()
    {
        // Lets events that are already queued run while the database still exists.
        QTest::qWait(0);
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        // Ends the use of the quiet reports that init() installed.
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        Clock::reset();
    }

    // --- the store catalogue ------------------------------------------------------------------

    void catalogueVerification_data()
    {
        QTest::addColumn<QVariantMap>("store");
        QTest::addColumn<int>("items"); // -1: refused
        QTest::addColumn<QString>("message");
        const QString unverified = QStringLiteral("The store catalogue could not be verified.");
        // Builds a list in which only the id repeats: the second item is a different one that is
        // given the id of the first. toMap() returns a copy, so the changed map has to be written
        // back into the list.
        QVariantList twice{RewardDocs::storeItem(2), RewardDocs::storeItem(3)};
        QVariantMap other = twice.last().toMap();
        other.insert(QStringLiteral("id"), RewardDocs::storeItemId(2));
        twice.last() = other;
        QVariantMap badItem = RewardDocs::storeItem(2);
        // A price with a fraction makes an otherwise good item invalid.
        badItem.insert(QStringLiteral("price"), RewardDocs::json("4.5"));

        QTest::newRow("default") << FakeRewardsService::defaultStore() << 3 << QString();
        // Together with the next row this fixes the limit: 500 items are accepted and 501 refuse
        // the whole catalogue.
        QTest::newRow("500 items") << scsStoreWithItems(500) << 500 << QString();
        QTest::newRow("501 items") << scsStoreWithItems(501) << -1 << unverified;
        QTest::newRow("schema version 2") << scsStoreWith(QStringLiteral("schemaVersion"), qint64(2)) << -1 << unverified;
        QTest::newRow("items not a list") << scsStoreWith(QStringLiteral("items"), QVariantMap()) << -1 << unverified;
        // Duplicates and malformed items have messages of their own, unlike the general one for a
        // wrong version, shape or size.
        QTest::newRow("one id twice") << scsStoreWith(QStringLiteral("items"), twice) << -1 << QStringLiteral("Duplicate store item.");
        QTest::newRow("bad item") << scsStoreWith(QStringLiteral("items"), QVariantList{badItem}) << -1 << QStringLiteral("Invalid store item.");
        QTest::newRow("bad rule") << scsStoreWith(QStringLiteral("discoveryRules"), QVariantList{QVariantMap()}) << -1
                                  << QStringLiteral("Invalid discovery rule");
    }
    void catalogueVerification()
    {
        QFETCH(QVariantMap, store);
        QFETCH(int, items);
        QFETCH(QString, message);
        m_fake.setStore(store);
        // Checks both directions. A refused row that loads after all fails on the size, which
        // cannot be -1, and an accepted row that throws fails on the comparison of items with -1.
        try {
            const StoreCatalogue catalogue = awaitTask(service().store().storeCatalogue(kScsLearner));
            QCOMPARE(catalogue.size(), items);
            // The first item must still be the first one sent, so the order of the list is kept.
            QCOMPARE(catalogue.at(0).id, store.value(QStringLiteral("items")).toList().first().toMap().value(QStringLiteral("id")).toString());
            // Missing rules stay distinguishable from present ones, as the catalogues of 500 items
            // show.
            QCOMPARE(catalogue.discoveryRules().has_value(), store.contains(QStringLiteral("discoveryRules")));
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(items, -1);
        }
        const QList<FakeRequest> gets = m_fake.requests(QStringLiteral("/store"));
        // One request also for a refused answer, so a catalogue that fails the checks is not
        // fetched again.
        QCOMPARE(gets.size(), 1);
        QCOMPARE(gets.first().path, FakeRewardsService::kArcadePrefix + QStringLiteral("/students/amy/store"));
        QCOMPARE(gets.first().queryValue(QStringLiteral("realRewardsVersion")), QStringLiteral("1"));
    }

    // Whether the store starts the journey sync for what the cached account shows.
    void discoveryStartsTheJourney_data()
    {
        QTest::addColumn<QString>("account"); // none, marker, other scope, owned, stored
        QTest::addColumn<qint64>("ruleXp");
        QTest::addColumn<bool>("journeyFails");
        QTest::addColumn<int>("calls");
        // Without a usable account on the device there is nothing to compare the rule with, so
        // this row and the next two expect no call.
        QTest::newRow("no account") << QStringLiteral("none") << qint64(100) << false << 0;
        QTest::newRow("upgrade marker") << QStringLiteral("marker") << qint64(100) << false << 0;
        QTest::newRow("needs a refresh") << QStringLiteral("other scope") << qint64(100) << false << 0;
        QTest::newRow("discovery owned") << QStringLiteral("owned") << qint64(100) << false << 0;
        // The stored account has 150 XP in total. A rule at 151 is not reached, while the next
        // row's rule at exactly 150 is, so the comparison includes equality.
        QTest::newRow("XP not reached") << QStringLiteral("stored") << qint64(151) << false << 0;
        QTest::newRow("reached at the total") << QStringLiteral("stored") << qint64(150) << false << 1;
        QTest::newRow("reached, journey fails") << QStringLiteral("stored") << qint64(100) << true << 1;
    }
    void discoveryStartsTheJourney()
    {
        QFETCH(QString, account);
        QFETCH(qint64, ruleXp);
        QFETCH(bool, journeyFails);
        QFETCH(int, calls);
        // Prepares the device for the row. "none" matches no branch and leaves the store empty,
        // and "other scope" saves the account under centre-2, where a lookup for the current
        // centre does not find it.
        if (account == QLatin1String("marker"))
            awaitTask(RewardAccountStore::instance().markUpgradeRequired(kScsLearner, scsScope()));
        else if (account == QLatin1String("other scope"))
            storeAccount(RewardDocs::centreLearner().map(), scsScope(QStringLiteral("centre-2")));
        else if (account == QLatin1String("owned"))
            storeAccount(RewardDocs::centreLearner()
                             .withCarried({QStringLiteral("title_moon"), QStringLiteral("frame_orbit"), scsDiscovery()})
                             .map());
        else if (account == QLatin1String("stored"))
            storeAccount(RewardDocs::centreLearner().map());
        // Lowers or raises the XP of the first rule only. Each level is a copy, so the rule goes
        // back into the list, the list into the store and the store into the fake service.
        QVariantMap store = FakeRewardsService::defaultStore();
        QVariantList rules = store.value(QStringLiteral("discoveryRules")).toList();
        QVariantMap rule = rules.first().toMap();
        rule.insert(QStringLiteral("xp"), ruleXp);
        rules.first() = rule;
        store.insert(QStringLiteral("discoveryRules"), rules);
        m_fake.setStore(store);
        if (journeyFails)
            m_fake.failRoute(QStringLiteral("/zoralune"), FakeRewardsService::refusal(500, QStringLiteral("BROKEN")));

        const StoreCatalogue catalogue = awaitTask(service().store().storeCatalogue(kScsLearner));
        // All three items arrive in every row, also where the journey request fails: that failure
        // does not spoil the catalogue.
        QCOMPARE(catalogue.size(), 3);
        QCOMPARE(journeyCalls(), calls);
        if (calls > 0) {
            // The store starts the journey with an empty list of seen entries.
            QCOMPARE(ExactJson::parse(m_fake.requests(QStringLiteral("/zoralune")).first().body),
                     std::optional<QVariant>(QVariantMap{{QStringLiteral("seen"), QVariantList()}}));
            // A successful journey replaces revision 5 with the service's 6, and a failed one
            // leaves 5 in place.
            QCOMPARE(storedRevision(), journeyFails ? 5 : 6);
        }
    }

    void storeRefusals()
    {
        storeAccount(RewardDocs::centreLearner().map());
        // Changes the account when the journey request arrives, after the catalogue itself has
        // been fetched.
        m_fake.beforeAnswer([this](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/zoralune")))
                signIn(QStringLiteral("u2"));
        });
        // Unlike a failed journey, a changed account makes the whole catalogue call fail.
        QCOMPARE(failureOf(service().store().storeCatalogue(kScsLearner)), kSessionChangedOutcome);
        QCOMPARE(journeyCalls(), 1);
        m_fake.beforeAnswer(nullptr);
        // The journey's answer belongs to u1 but arrived under u2, so it must not have been saved.
        QCOMPARE(storedRevision(), 5);

        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        QCOMPARE(failureOf(service().store().storeCatalogue(kScsLearner)), QStringLiteral("Sign in to refresh the store."));
        // Still the one request from the first call, so without a main token the refusal comes
        // before anything is sent.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/store")), 1);
    }

    // --- the journey ----------------------------------------------------------------------------

    void journeyRefusesWithoutALearner()
    {
        // Neither the guest nor a numbered local player counts as a connected learner, and both
        // journey calls refuse them alike.
        for (const QString &learner : {QStringLiteral("arcade_guest"), QStringLiteral("arcade_player:3")}) {
            QCOMPARE(failureOf(service().store().syncZoralune(learner)), QStringLiteral("Connect a learner to discover Zoralune."));
            QCOMPARE(failureOf(service().store().syncAchievementsV2(learner, {})), QStringLiteral("Connect a learner to discover Zoralune."));
        }
        // A real learner is refused with the same message once the main token is gone.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        QCOMPARE(failureOf(service().store().syncZoralune(kScsLearner)), QStringLiteral("Connect a learner to discover Zoralune."));
        // No request of any kind was sent, so the refusals are decided on the device.
        QCOMPARE(m_fake.backend().requests().size(), 0);
    }

    void journeyRules_data()
    {
        QTest::addColumn<QVariant>("rules"); // invalid: no key
        QTest::addColumn<int>("count");
        QTest::newRow("a list") << QVariant(QVariantList{QVariantMap{{QStringLiteral("id"), QStringLiteral("rule-7")}}}) << 1;
        // Missing rules and rules of the wrong type both give an empty list and no error.
        QTest::newRow("missing") << QVariant() << 0;
        QTest::newRow("not a list") << QVariant(QVariantMap()) << 0;
    }
    void journeyRules()
    {
        QFETCH(QVariant, rules);
        QFETCH(int, count);
        storeAccount(RewardDocs::centreLearner().map());
        // Changes only the rules in the answer. The account in it stays good, so it can be saved
        // in each row.
        m_fake.editJourney([rules](QVariantMap &answer) {
            if (rules.isValid())
                answer.insert(QStringLiteral("rules"), rules);
            else
                answer.remove(QStringLiteral("rules"));
        });
        const QVariantList received
            = awaitTask(service().store().syncZoralune(kScsLearner, {QStringLiteral("rule-1"), QStringLiteral("rule-2")}));
        QCOMPARE(received.size(), count);
        if (count > 0)
            QCOMPARE(received, rules.toList());
        // The account is saved even when the answer brought no usable rules.
        QCOMPARE(storedRevision(), 6);
        // The seen ids are sent in the order they were passed.
        QCOMPARE(ExactJson::parse(m_fake.requests(QStringLiteral("/zoralune")).first().body),
                 std::optional<QVariant>(QVariantMap{{QStringLiteral("seen"), QVariantList{QStringLiteral("rule-1"), QStringLiteral("rule-2")}}}));
    }

    void achievementsAreSavedOnlyWhenVerified()
    {
        storeAccount(RewardDocs::centreLearner().map());
        const SourceAchievements achievements = awaitTask(service().store().syncAchievementsV2(kScsLearner, {RewardDocs::storeItemId(9)}));
        QCOMPARE(achievements.achievements().size(), 0);
        // The returned document carries the same revision as the account saved with it.
        QCOMPARE(achievements.document().value(QStringLiteral("revision")), QVariant(qint64(6)));
        QCOMPARE(storedRevision(), 6);
        // This request also states its contract version, which the plain journey request does not
        // have.
        QCOMPARE(ExactJson::parse(m_fake.requests(QStringLiteral("/zoralune-v2")).first().body),
                 std::optional<QVariant>(QVariantMap{{QStringLiteral("contractVersion"), qint64(2)},
                                                     {QStringLiteral("seen"), QVariantList{RewardDocs::storeItemId(9)}}}));
    }

    // Nothing reaches the device when a reader refuses the answer or the account changed.
    void nothingSaved_data()
    {
        QTest::addColumn<bool>("achievements");
        QTest::addColumn<QString>("fault"); // source, account, switch
        QTest::addColumn<QString>("message");
        const QString source = QStringLiteral("Source achievements could not be verified.");
        const QString account = QStringLiteral("The rewards account could not be verified.");
        // The expected texts are compared as beginnings, so a reader may add details after them.
        QTest::newRow("bad source document") << true << QStringLiteral("source") << source;
        QTest::newRow("bad account, achievements") << true << QStringLiteral("account") << account;
        QTest::newRow("bad account, journey") << false << QStringLiteral("account") << account;
        QTest::newRow("switch, achievements") << true << QStringLiteral("switch") << kSessionChangedOutcome;
        QTest::newRow("switch, journey") << false << QStringLiteral("switch") << kSessionChangedOutcome;
    }
    void nothingSaved()
    {
        QFETCH(bool, achievements);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        storeAccount(RewardDocs::centreLearner().map());
        // The source document claims revision 7 while the account in the same answer is at 6, and
        // this mismatch refuses both.
        if (fault == QLatin1String("source"))
            m_fake.editJourney([](QVariantMap &answer) { answer.insert(QStringLiteral("revision"), qint64(7)); });
        else if (fault == QLatin1String("account"))
            m_fake.editJourney([](QVariantMap &answer) {
                QVariantMap account = answer.value(QStringLiteral("rewardAccount")).toMap();
                // The number is right but its type is not: "6" as text must not be read as
                // revision 6.
                account.insert(QStringLiteral("revision"), QStringLiteral("6"));
                answer.insert(QStringLiteral("rewardAccount"), account);
            });
        else
            m_fake.beforeAnswer([this](const FakeRequest &) { signIn(QStringLiteral("u2")); });
        // One table serves both calls, and each must leave the device untouched for the faults
        // that apply to it.
        const QString failure = achievements ? failureOf(service().store().syncAchievementsV2(kScsLearner, {}))
                                             : failureOf(service().store().syncZoralune(kScsLearner));
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        // The hook goes first, so no later request can switch the account again.
        m_fake.beforeAnswer(nullptr);
        signIn(QStringLiteral("u1"));
        // Revision 5 is the account stored at the start. A 6 here would mean that the answer was
        // saved despite the fault.
        QCOMPARE(storedRevision(), 5);
    }
};

KESTROVA_GUILESS_TEST_MAIN(StoreCatalogueSyncTest)
#include "store_catalogue_sync_test.moc"
