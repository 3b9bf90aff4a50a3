/*
 * Shows the journey view in a window and checks what it draws, stores and sends while accounts,
 * sessions and service answers change around it. The view's controller first exchanges the rules
 * over `/zoralune`, then the source achievements over `/zoralune-v2`; tests count requests on both
 * to tell how far a load got and how many ran. An account has to be held on the device and by the
 * fake service before the view is shown. The last two tests build the map and the source
 * collection directly from made-up data, with no load involved.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "journey_test_case.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/zoralune_journey.h"
#include "features/rewards/ledger/zoralune_journey_controller.h"
#include "features/rewards/ledger/zoralune_journey_map.h"
#include "features/rewards/ledger/zoralune_source_collection.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"
#include "core/utils/exact_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

const QString kJvLearner = QStringLiteral("amy");

QString jvScope(const QString &centre = QStringLiteral("centre-1"))
{
    // The centre is part of the key, so the same user and learner under `centre-2` is a different
    // scope whose account this session must not use.
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), QStringLiteral("t1"), centre);
}

RewardAccountSnapshot jvSnapshot(const QVariantMap &document)
{
    return RewardAccountSnapshot::fromJson(document, kJvLearner, QStringLiteral("t1"));
}

ZoraluneRule jvRule(const QString &id, qint64 xp, const QVariantMap &more = {})
{
    // Starts from a complete valid rule, so a test names only the fields it cares about. The
    // artwork is taken out of that base.
    QVariantMap json = RewardDocs::rule(1);
    json.insert("id", id);
    json.insert("xp", xp);
    json.insert("title", QStringLiteral("Title ") + id);
    json.remove("artwork");
    // Applied last, so entries in `more` win over the values set above, the title included.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        json.insert(it.key(), it.value());
    return ZoraluneRule::fromJson(json);
}

// `count` unlocks of rule-1 … rule-<count>, none seen by the service.
QVariantMap jvUnseenUnlocks(int count)
{
    QVariantList list;
    for (int n = 1; n <= count; ++n)
        list.append(QVariantMap{{"rule", RewardDocs::rule(n)}, {"seen", false}});
    return QVariantMap{{"schemaVersion", qint64(1)}, {"unlocks", list}};
}

// `unlocked` and `eligibleXp` are set independently, because a locked achievement may already be
// past its requirement. An unlocked one rewards store item 1 whatever `n` is, a locked one the
// item of its own number.
QVariantMap jvAchievement(int n, const QVariantMap &xpSource, qint64 requiredXp, qint64 eligibleXp, bool unlocked)
{
    const QVariantMap rule{{"id", RewardDocs::storeItemId(n)},
                           {"title", QStringLiteral("Achievement %1").arg(n)},
                           {"xpSource", xpSource},
                           {"requiredXp", requiredXp},
                           {"rewardId", RewardDocs::storeItemId(unlocked ? 1 : n)}};
    return QVariantMap{{"rule", rule}, {"unlocked", unlocked}, {"eligibleXp", eligibleXp}};
}

// A source document for the centre learner (150 XP: 100 lesson, 50 arcade).
QVariantMap jvSourceDocument(const QVariantMap &games, qint64 unattributed, const QVariantList &rules,
                             const QVariantList &unlocks = {})
{
    // The ids come from the same account that `jvSource` parses against;
    // `failedExchangesKeepCachedSource` shows an answer with another migration id being turned
    // down.
    const RewardAccountSnapshot account = jvSnapshot(RewardDocs::centreLearner().map());
    const QVariantMap source{{"contractVersion", qint64(2)}, {"accountId", account.accountId()},
                             {"migrationId", account.migrationId()}, {"games", games},
                             {"observedArcadeXp", qint64(50)}, {"unattributedArcadeXp", unattributed}};
    // The figures have to agree: 100 lesson + 50 arcade = 150 global. Callers keep the games plus
    // the unattributed XP at the observed 50, as in 50 + 0 or 49 + 1.
    return QVariantMap{{"contractVersion", qint64(2)}, {"accountId", account.accountId()},
                       {"migrationId", account.migrationId()}, {"revision", qint64(5)},
                       {"globalXp", qint64(150)}, {"lessonXp", qint64(100)}, {"arcadeXp", qint64(50)},
                       {"source", source}, {"rules", rules}, {"unlocks", unlocks},
                       {"rewardAccount", RewardDocs::centreLearner().map()}};
}

SourceAchievements jvSource(const QVariantMap &document)
{
    // Passed through `wireMap` first, so the parser sees the document in the form the service
    // sends.
    return SourceAchievements::parse(FakeRewardsService::wireMap(document), jvSnapshot(RewardDocs::centreLearner().map()));
}

} // namespace

class ZoraluneJourneyViewTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    // Refers into `m_case`, which therefore has to be declared above it.
    FakeRewardsService &m_fake = m_case.fake;
    std::unique_ptr<ZoraluneJourney> m_view;
    QStringList m_openedWorlds;

    // Stores the account on the device and gives the service the same one.
    void holdAccount(RewardDocs docs, const QString &scope = jvScope())
    {
        // The scope applies to the device's copy alone. The service holds the account either way,
        // so a view that sends nothing does so because of what the device holds.
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kJvLearner, scope, jvSnapshot(docs.map()))));
        m_fake.setAccount(kJvLearner, docs.map());
    }

    // The view belongs to `m_view`; the returned pointer is good until the next `show` or until
    // `m_view` is reset.
    ZoraluneJourney *show(const QString &key = kJvLearner)
    {
        m_view = std::make_unique<ZoraluneJourney>(key, [this](const QString &world) { m_openedWorlds.append(world); });
        m_view->resize(900, 700);
        m_view->show();
        return m_view.get();
    }

    // Returns at once when nothing is loading. After a step that starts another load, wait for its
    // request first, or this may report the idle moment before it.
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return !m_view->controller()->isLoading(); }, 15000);
    }

    QStringList seenBody(const QString &route, int index = 0)
    {
        // An index past the last request gives an empty request and so an empty list, which the
        // caller's comparison then reports.
        const QList<FakeRequest> requests = m_fake.requests(route);
        QStringList ids;
        for (const QJsonValue &id : requests.value(index).json().toObject().value("seen").toArray())
            ids.append(id.toString());
        return ids;
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }

    void init()
    {
        m_case.beforeEach();
        m_openedWorlds.clear();
    }

    void cleanup()
    {
        // The view goes before the state it listens to and reads from is taken down.
        m_view.reset();
        m_case.afterEach();
    }

    void guestKeysLoadNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("guest") << "arcade_guest";
        QTest::newRow("personal player") << "arcade_player:7";
    }
    void guestKeysLoadNothing()
    {
        QFETCH(QString, key);
        int reads = 0;
        // Replaces the store's scope reader with one that counts, so the test can show that a
        // guest key doesn't even ask which scope is current.
        RewardAccountStore::instance().resetForTesting([&reads]() -> QCoro::Task<std::optional<QString>> {
            ++reads;
            co_return jvScope();
        });
        holdAccount(RewardDocs::centreLearner().withPolicy());
        ZoraluneJourney *view = show(key);
        QVERIFY(!view->controller()->isLoading());
        // Gives a load that was merely queued the chance to start; without it the zero counts
        // below could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(m_fake.requestCount(QString()), 0);
        QCOMPARE(reads, 0);
        QVERIFY(!view->map());
        // A maximum height of 0 keeps the empty view from taking up room in the layout around it.
        QCOMPARE(view->maximumHeight(), 0);
    }

    void withoutUsableAccountNothingShows_data()
    {
        QTest::addColumn<QString>("heldUnder"); // empty: no account
        QTest::addColumn<bool>("cachedRules");
        QTest::newRow("no account") << QString() << false;
        QTest::newRow("no account, cached rules") << QString() << true;
        QTest::newRow("another scope") << jvScope("centre-2") << false;
    }
    void withoutUsableAccountNothingShows()
    {
        QFETCH(QString, heldUnder);
        QFETCH(bool, cachedRules);
        if (!heldUnder.isEmpty())
            holdAccount(RewardDocs::centreLearner().withPolicy(), heldUnder);
        if (cachedRules) {
            // Written under the current scope and before the view is shown, since the load picks
            // cached rules up from there.
            Preferences::instance().setString(ZoraluneProgress::rulesKey(jvScope(), kJvLearner),
                                              ZoraluneProgress::rulesCacheText({jvRule("cached", 40)}));
        }
        const QList<ZoraluneRule> builtIn = awaitTask(ZoraluneProgress::bundledRules());
        ZoraluneJourney *view = show();
        QVERIFY(waitIdle());
        const ZoraluneJourneyController *controller = view->controller();
        // A cached rule is added to the built-in ones and doesn't replace them, so the list grows
        // by one. With no usable account the XP stays 0 and neither exchange is made.
        QCOMPARE(controller->progress().rules().size(), builtIn.size() + (cachedRules ? 1 : 0));
        QCOMPARE(controller->progress().rules().constFirst(), builtIn.constFirst());
        QCOMPARE(controller->progress().totalXp(), 0);
        QVERIFY(!controller->hasPolicy());
        QVERIFY(!view->map());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune")), 0);
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 0);
    }

    void loadDrawsMapAndSource()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        ZoraluneJourney *view = show();
        QVERIFY(waitIdle());
        // The map and its 150 XP (100 lesson + 50 arcade) come from the held account; the source
        // collection below needs the second exchange as well.
        QVERIFY(view->map());
        QCOMPARE(view->map()->xpText(), QStringLiteral("150 XP"));
        QVERIFY(view->sourceCollection());
        QVERIFY(!view->sourceCollection()->isStale());
        QVERIFY(!view->sourceCollection()->texts().contains(ZoraluneSourceCollection::kStaleLine));
        // The verified answer is kept for the next visit, and the rules the service sent.
        const QString sourceKey = *view->controller()->sourceKey();
        // Account id and migration id are both part of the key, so an answer kept for one
        // migration is not found under another.
        const RewardAccountSnapshot account = jvSnapshot(RewardDocs::centreLearner().withPolicy().map());
        QCOMPARE(sourceKey, ZoraluneProgress::sourceKey(jvScope(), kJvLearner, account.accountId(), account.migrationId()));
        QVERIFY(Preferences::instance().getString(sourceKey));
        QVERIFY(Preferences::instance().getString(ZoraluneProgress::rulesKey(jvScope(), kJvLearner)));
    }

    void shownWhileTheSessionSettlesLoadsOnceSettled()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        // While a credential change is open, the load ends without drawing anything.
        SessionScopeChanges::beginCredentialChange();
        ZoraluneJourney *view = show();
        QVERIFY(waitIdle());
        QVERIFY(!view->map());
        // Ending the change has to start the load by itself; the test doesn't touch the view
        // again.
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        QTRY_VERIFY_WITH_TIMEOUT(view->map() != nullptr, 15000);
        QCOMPARE(view->map()->xpText(), QStringLiteral("150 XP"));
    }

    void progressChangesDuringLoadGiveOneMore()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        // Keeps the first load open long enough for the notices below to arrive in the middle of
        // it.
        m_fake.setDelay(std::chrono::milliseconds(300));
        ZoraluneJourney *view = show();
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune")), 1, 15000);
        // Two notices for this learner during one load are folded into a single further load, and
        // the one for another learner adds none. Both routes therefore end at 2 requests.
        ProgressChanges::notify(kJvLearner);
        ProgressChanges::notify(kJvLearner);
        ProgressChanges::notify(QStringLiteral("someone-else"));
        // The source exchange is the last of a load's two, so its second request shows that the
        // second load got past the rules.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 2, 15000);
        QVERIFY(waitIdle());
        QVERIFY(!view->controller()->refreshQueued());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune")), 2);
    }

    void reportsFirstHundredSeenHere()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy().set("zoralune", jvUnseenUnlocks(150)));
        const RewardAccountSnapshot account = jvSnapshot(m_fake.account(kJvLearner));
        QStringList all;
        // The device's list runs from 150 down to 1, so the report can't get its order from there.
        // Expected are the first hundred in the order of the service's unlocks, rule-1 to
        // rule-100.
        for (int n = 150; n >= 1; --n)
            all.append(QStringLiteral("rule-%1").arg(n));
        // The service still calls these unlocks unseen, and the device knows better. Stored before
        // the view is shown, so that the first exchange can report them.
        Preferences::instance().setStringList(ZoraluneProgress::seenKey(jvScope(), account.accountId()), all);
        show();
        QVERIFY(waitIdle());
        QStringList first;
        for (int n = 1; n <= 100; ++n)
            first.append(QStringLiteral("rule-%1").arg(n));
        QCOMPARE(seenBody(QStringLiteral("/zoralune")), first);
    }

    void failedExchangesKeepCachedSource()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        ZoraluneJourney *view = show();
        QVERIFY(waitIdle());
        const QString sourceKey = *view->controller()->sourceKey();
        const std::optional<QString> stored = Preferences::instance().getString(sourceKey);
        QVERIFY(stored);

        m_fake.failRoute(QStringLiteral("/zoralune"), FakeRewardsService::refusal(503, QStringLiteral("UNAVAILABLE")));
        // Only the answers with a `source` part are changed, that is, those of the second
        // exchange. An id that doesn't match the account makes the answer unusable although the
        // request itself succeeds.
        m_fake.editJourney([](QVariantMap &answer) {
            if (answer.contains("source"))
                answer.insert("migrationId", QStringLiteral("another-migration"));
        });
        // A new token value asks the view for another load.
        view->setRefreshToken(1);
        // The source is still asked for after the rules exchange was refused; the two fail
        // independently.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 2, 15000);
        QVERIFY(waitIdle());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune")), 2);
        // The turned-down answer must not overwrite the last verified one, which is what the view
        // now shows with the stale line.
        QCOMPARE(Preferences::instance().getString(sourceKey), stored);
        QVERIFY(view->controller()->sourceFromCache());
        QVERIFY(view->sourceCollection());
        QVERIFY(view->sourceCollection()->texts().contains(ZoraluneSourceCollection::kStaleLine));
    }

    void signOutDuringSourceExchange()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        const RewardAccountSnapshot account = jvSnapshot(m_fake.account(kJvLearner));
        // Worked out before the sign-out, as the controller can't be relied on for its key once
        // the session is gone.
        const QString sourceKey = ZoraluneProgress::sourceKey(jvScope(), kJvLearner, account.accountId(), account.migrationId());
        m_fake.setDelay(std::chrono::milliseconds(400));
        ZoraluneJourney *view = show();
        // The sign-out has to fall while the source request is on its way, which the delay set
        // above makes room for.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 1, 15000);
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(waitIdle());
        // The late answer needs its chance to do harm: only when all work has ended does the
        // missing preference prove that nothing was stored.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
        QVERIFY(!Preferences::instance().contains(sourceKey));
        QVERIFY(!view->map());
        // Signing out empties the rules too, whereas a signed-in learner without an account still
        // gets the built-in ones.
        QVERIFY(view->controller()->progress().rules().isEmpty());
        QVERIFY(!view->controller()->source());
    }

    // A view closed while the rules exchange waits: when the exchange then fails, nothing more is
    // read or sent for the closed view.
    void closedDuringAFailingRulesExchange()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        m_fake.failRoute(QStringLiteral("/zoralune"),
                         FakeRewardsService::refusal(503, QStringLiteral("UNAVAILABLE")).heldUntilReleased());
        show();
        // The held request must have reached the service before the view is closed, or there would
        // be no exchange to close it during.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.backend().heldCount(), 1, 15000);
        m_view.reset();
        m_fake.backend().releaseHeld();
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
        // An open view goes on to this route after a refused rules exchange, so 0 shows that the
        // closed one stopped.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 0);
    }

    void failedAccountReadLoadsAgainLater()
    {
        holdAccount(RewardDocs::centreLearner().withPolicy());
        auto failures = std::make_shared<int>(1);
        RewardAccountStore::instance().resetForTesting([failures]() -> QCoro::Task<std::optional<QString>> {
            // Counts down from 1: the first read throws, and later ones find 0 or less and return
            // the scope.
            if ((*failures)-- > 0)
                throw std::runtime_error("disk gone");
            co_return jvScope();
        });
        ZoraluneJourney *view = show();
        QVERIFY(waitIdle());
        QVERIFY(!view->map());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/zoralune")), 0);
        // The failed read must not leave the view stuck; an ordinary progress notice is enough to
        // load again.
        ProgressChanges::notify(kJvLearner);
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/zoralune-v2")), 1, 15000);
        QVERIFY(waitIdle());
        QVERIFY(view->map());
    }

    void mapTiles()
    {
        const ZoraluneRule start = jvRule("start", 0, {{"rewardType", "WORLD"}, {"worldId", "maths"}, {"rewardId", "maths"}});
        const ZoraluneRule reached = jvRule("reached", 200);
        const ZoraluneRule far = jvRule("far", 300, {{"rewardType", "WORLD"}, {"worldId", "memory"}, {"rewardId", "memory"}});
        const ZoraluneRule hidden = jvRule("hidden", 120, {{"active", false}, {"rewardType", "WORLD"}, {"worldId", "visual"}, {"rewardId", "visual"}});
        // 200 XP is exactly the threshold of `reached`, which has no unlock, so it stays locked:
        // reaching the XP alone doesn't discover it. `hidden` is inactive but unlocked and keeps
        // its tile. `start` needs 0 XP and counts as discovered without an unlock.
        const ZoraluneProgress progress(200, {start, reached, far, hidden}, {ZoraluneUnlock{hidden, true}});
        QStringList opened;
        ZoraluneJourneyMap map(progress, [&opened](const QString &world) { opened.append(world); });
        map.resize(900, 400);
        map.show();
        QCOMPARE(map.xpText(), QStringLiteral("200 XP"));
        // XP equal to a locked threshold does not make it the next discovery.
        QCOMPARE(map.nextText(), QStringLiteral("100 XP until Title far!"));
        // Tiles are ordered by threshold, not by the order given: start 0, hidden 120, reached
        // 200, far 300.
        const QList<ZoraluneJourneyTile *> &tiles = map.tiles();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[0]->ruleId(), QStringLiteral("start"));
        QVERIFY(tiles[0]->isDiscovered());
        QCOMPARE(tiles[0]->statusText(), QStringLiteral("EXPLORE"));
        QCOMPARE(tiles[0]->barTarget(), 1.0);
        QCOMPARE(tiles[1]->ruleId(), QStringLiteral("hidden"));
        QVERIFY(tiles[1]->isDiscovered());
        QCOMPARE(tiles[2]->ruleId(), QStringLiteral("reached"));
        QVERIFY(!tiles[2]->isDiscovered());
        QCOMPARE(tiles[2]->statusText(), QStringLiteral("200 / 200 XP"));
        QCOMPARE(tiles[2]->barValue(), 1.0);
        QCOMPARE(tiles[2]->accessibleName(), QStringLiteral("Title reached, 0 XP to discovery"));
        QCOMPARE(tiles[3]->statusText(), QStringLiteral("200 / 300 XP"));
        QCOMPARE(tiles[3]->accessibleName(), QStringLiteral("Title far, 100 XP to discovery"));
        QCOMPARE(tiles[0]->accessibleName(), QStringLiteral("Title start, discovered"));
        QCOMPARE(tiles[0]->titleText(), QStringLiteral("Title start"));

        // Only the first click opens anything. Tile 3 names a world too but is still locked, and
        // tile 2 is locked and has no world of its own.
        QTest::mouseClick(tiles[0], Qt::LeftButton);
        QTest::mouseClick(tiles[3], Qt::LeftButton);
        QTest::mouseClick(tiles[2], Qt::LeftButton);
        QCOMPARE(opened, QStringList{"maths"});

        // Past every threshold; the bars move to their new values.
        map.setProgress(ZoraluneProgress(400, {start, reached, far, hidden}, {ZoraluneUnlock{hidden, true}}));
        // No threshold lies above 400 XP, so there is nothing left to count down to, even though
        // two tiles are still locked.
        QCOMPARE(map.nextText(), QStringLiteral("Keep exploring. Your discoveries are yours to keep."));
        QCOMPARE(map.tiles()[3]->barValue(), 1.0);
        // The tile's text stops at the threshold, 300 of 300 and not 400 of 300; the achievement
        // cards in the next test do show the excess.
        QCOMPARE(map.tiles()[3]->statusText(), QStringLiteral("300 / 300 XP"));
        // A long title keeps two lines and ends in an ellipsis; the accessible name keeps it whole.
        const QString longTitle = QStringLiteral("A very long discovery title that cannot possibly fit on two short lines of a tile");
        ZoraluneJourneyTile longTile(jvRule("long", 0, {{"title", longTitle}}), 0, false, nullptr);
        QVERIFY(longTile.titleText().endsWith(QChar(0x2026)));
        QVERIFY(longTile.titleText().size() < longTitle.size());
        QVERIFY(longTile.accessibleName().startsWith(longTitle));
        // The height doesn't grow in proportion: 1.5 adds 50 to the 238 and gives 288, where plain
        // scaling would give 357.
        QCOMPARE(ZoraluneJourneyMap::rowHeight(1), 238);
        QCOMPARE(ZoraluneJourneyMap::rowHeight(1.5), 288);
    }

    void sourceCollection()
    {
        const QVariantMap global{{"type", "global"}};
        // No achievements, no unattributed XP.
        ZoraluneSourceCollection empty(jvSource(jvSourceDocument({{"bee", qint64(50)}}, 0, {})), false);
        QStringList texts = empty.texts();
        QCOMPARE(texts.value(0), QStringLiteral("ZORALUNE ACHIEVEMENTS"));
        QCOMPARE(texts.value(1), QStringLiteral("150 Global XP  ·  100 Lesson XP"));
        QVERIFY(texts.contains("New treasures are coming. Keep exploring!"));
        QVERIFY(!texts.contains("Earlier XP stays in your total. Only verified game XP counts towards game achievements."));
        // All twelve games get a chip, although the source names only `bee`; the others show 0 XP.
        QCOMPARE(empty.chipTexts().size(), 12);
        QCOMPARE(empty.chipTexts().value(0), QStringLiteral("Spelling Bee: 50 XP"));
        QCOMPARE(empty.chipTexts().value(11), QStringLiteral("Space Scan: 0 XP"));

        // One unattributed XP, a locked achievement past its requirement, an earned one.
        const QVariantMap document = jvSourceDocument(
            {{"bee", qint64(49)}}, 1,
            {jvAchievement(20, global, 100, 150, false), jvAchievement(21, {{"type", "lesson"}}, 10, 100, true)},
            {QVariantMap{{"rule", QVariantMap{{"id", RewardDocs::storeItemId(21)}}}, {"seen", false}}});
        // The second argument marks the source as stale, which is what brings in the stale line
        // checked below. A single unattributed XP (49 + 1 = 50) is enough for the line about
        // earlier XP.
        ZoraluneSourceCollection full(jvSource(document), true);
        texts = full.texts();
        QVERIFY(texts.contains("Earlier XP stays in your total. Only verified game XP counts towards game achievements."));
        QVERIFY(texts.contains(ZoraluneSourceCollection::kStaleLine));
        QVERIFY(!texts.contains("New treasures are coming. Keep exploring!"));
        QCOMPARE(full.cards().size(), 2);
        // The locked card has 150 of the 100 XP it needs: the bar stops at full while the text
        // keeps the real numbers. It stays locked because the document says so.
        QCOMPARE(full.cards()[0]->barValue(), 1.0);
        QCOMPARE(full.cards()[0]->statusText(), QStringLiteral("150 / 100 XP"));
        // An earned card drops its numbers, here 100 of 10, for a fixed line.
        QCOMPARE(full.cards()[1]->statusText(), QStringLiteral("Earned · yours to keep"));
        QVERIFY(texts.contains("Lesson XP"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoraluneJourneyViewTest)
#include "zoralune_journey_view_test.moc"
