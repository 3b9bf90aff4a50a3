#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "features/arcade/hub/arcade_leaderboard_controller.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_leaderboards.h"
#include "platform/secure_storage.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using LbPairs = QList<std::pair<QString, QString>>;

const QString kLbLesson = QStringLiteral("confirmed_lesson_xp");

QString lbEmphasis(ArcadeLeaderboardRow::Emphasis emphasis)
{
    switch (emphasis) {
    case ArcadeLeaderboardRow::Emphasis::own:
        return QStringLiteral("own");
    case ArcadeLeaderboardRow::Emphasis::gold:
        return QStringLiteral("gold");
    case ArcadeLeaderboardRow::Emphasis::plain:
        break;
    }
    return QStringLiteral("plain");
}

// first|branch|next|xp|emphasis|trophy|avatarId/frameId
QString lbRowText(const ArcadeLeaderboardRow &row)
{
    return QStringList{row.firstLine, row.branchLine, row.nextLine, row.xpLine, lbEmphasis(row.emphasis),
                       row.trophy ? QStringLiteral("trophy") : QStringLiteral("-"),
                       row.avatarId + QLatin1Char('/') + row.frameId}
        .join(QLatin1Char('|'));
}

QVariantMap lbMap(std::initializer_list<std::pair<QString, QVariant>> items)
{
    QVariantMap map;
    for (const auto &[key, value] : items)
        map.insert(key, value);
    return map;
}

} // namespace

class ArcadeLeaderboardTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;

    ArcadeCloudService &service() { return ArcadeCloudService::instance(); }

    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        return QString();
    }

    // The controller's loads so far have all ended.
    static void settle(ArcadeLeaderboardScreenController &controller)
    {
        QVERIFY(QTest::qWaitFor([&] { return !controller.isLoading(); }, 5000));
    }

    int boardRequests() { return m_fake.requestCount(QStringLiteral("/rewards/leaderboard")); }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(2000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
    }

    void cleanup()
    {
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        m_fixture.reset();
    }

    // --- the service's reads --------------------------------------------------------------------

    void requests_data()
    {
        QTest::addColumn<QString>("learner"); // "": centre mode
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("personal"); // the personal player 3 belongs to the signed-in parent
        QTest::addColumn<QString>("route");
        QTest::addColumn<LbPairs>("query");

        const QString rewards = QStringLiteral("/rewards/leaderboard");
        const QString older = QStringLiteral("/leaderboard");
        QTest::newRow("centre mode") << "" << "centre" << false << rewards << LbPairs{{"scope", "centre"}};
        QTest::newRow("centre learner") << "amy" << "tenant" << false << rewards
                                        << LbPairs{{"scope", "tenant"}, {"studentSlug", "amy"}};
        QTest::newRow("values encoded") << "a b#c+d%41" << "a&b" << false << rewards
                                        << LbPairs{{"scope", "a&b"}, {"studentSlug", "a b#c+d%41"}};
        QTest::newRow("player with cloud id") << "arcade_player:3" << "kestrova" << true << older
                                              << LbPairs{{"scope", "kestrova"}, {"playerId", "p#9&x"}};
        QTest::newRow("player without cloud id") << "arcade_player:3" << "a&b" << false << older
                                                 << LbPairs{{"scope", "a&b"}};
    }

    void requests()
    {
        QFETCH(QString, learner);
        QFETCH(QString, scope);
        QFETCH(bool, personal);
        QFETCH(QString, route);
        QFETCH(LbPairs, query);

        if (personal) {
            SideConnection side(m_fixture->databasePath());
            QVERIFY(side.exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, avatar, language, "
                                             "cloud_id, cloud_owner_uid) VALUES (3, 1, 'Zed', NULL, NULL, 'zed-local', 'u1')")));
            m_fake.setCloudId(QStringLiteral("local-zed-local"), QStringLiteral("p#9&x"));
        }
        const QVariantMap board{{QStringLiteral("label"), QStringLiteral("Board")}};
        m_fake.setLeaderboard(route, board);

        const QVariantMap answer = learner.isEmpty() ? awaitTask(service().leaderboards().rewardsLeaderboard(scope))
                                                     : awaitTask(service().leaderboards().leaderboard(scope, learner));
        QCOMPARE(answer, board);
        const QList<FakeRequest> sent = m_fake.requests(QStringLiteral("/leaderboard"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, FakeRewardsService::kArcadePrefix + route);
        QCOMPARE(sent.first().query.queryItems(QUrl::FullyDecoded), query);
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players/resolve")), personal ? 1 : 0);
    }

    void signedOut_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("message");
        QTest::newRow("rewards board") << "amy" << "Sign in to view your centre leaderboard.";
        QTest::newRow("older board") << "arcade_player:3" << "Sign in to view the leaderboards.";
    }

    void signedOut()
    {
        QFETCH(QString, learner);
        QFETCH(QString, message);
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        QCOMPARE(failureOf(service().leaderboards().leaderboard(QStringLiteral("centre"), learner)), message);
        QCOMPARE(m_fake.backend().requests().size(), 0);
    }

    // The controller shows the switch in place of the board, never the first account's answer.
    void accountSwitchWhileLoading()
    {
        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"),
                              QVariantMap{{QStringLiteral("entries"), QVariantList{lbMap({{"alias", "Comet"}})}}});
        m_fake.setDelay(std::chrono::milliseconds(1500));
        ArcadeLeaderboardScreenController controller({.centreMode = true});
        controller.start();
        QVERIFY(QTest::qWaitFor([&] { return boardRequests() == 1; }, 5000));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        settle(controller);
        QVERIFY(controller.result());
        QVERIFY(!controller.result()->answer);
        QCOMPARE(controller.failureText(), QStringLiteral("Your centre session changed. Reopen the leaderboard."));
        QVERIFY(controller.rows().isEmpty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("text");
        QTest::newRow("service refusal") << false << "Board is resting.";
        QTest::newRow("time-out") << true << "Could not load this leaderboard. Please try again.";
    }

    // A failed load ends like a successful one, and the timer tries again.
    void failureTexts()
    {
        QFETCH(bool, hang);
        QFETCH(QString, text);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(150);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.failRoute(QStringLiteral("/rewards/leaderboard"),
                         hang ? FakeReply::hang() : FakeRewardsService::refusal(503, QStringLiteral("DOWN"), text));
        ArcadeLeaderboardScreenController controller({.centreMode = true}, std::chrono::milliseconds(30));
        controller.start();
        QVERIFY(QTest::qWaitFor([&] { return controller.result().has_value(); }, 5000));
        QCOMPARE(controller.failureText(), text);
        QVERIFY(!controller.result()->answer);
        m_fake.reset();
        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"), QVariantMap{{QStringLiteral("label"), "Back"}});
        QVERIFY(QTest::qWaitFor([&] { return controller.result() && controller.result()->answer; }, 5000));
        QCOMPARE(controller.heroTitle(), QStringLiteral("Back"));
    }

    // --- what the board shows -------------------------------------------------------------------

    void boardTexts_data()
    {
        QTest::addColumn<QString>("learner"); // "": centre mode
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QStringList>("texts"); // title, hero title, eyebrow, heading, empty sentence
        QTest::addColumn<QString>("own");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("footer");

        const QString lessonEmpty = QStringLiteral(
            "The board is ready for its first explorers. Complete a lesson section and sync your rewards to join.");
        const QString arcadeEmpty
            = QStringLiteral("The board is ready for its first explorers. Play a game and sync your progress to join.");
        const QString lessonFooter = QStringLiteral("Top 50 explorers with confirmed lesson rewards. Equal XP shares the "
                                                    "same rank. ");
        const QString arcadeFooter = QStringLiteral("Top 50 explorers with synced arcade progress. Equal XP shares the "
                                                    "same rank. ");
        const QString aliases = QStringLiteral("Explorer aliases keep student names private.");
        const QString names = QStringLiteral("Centre students are shown by name when their current membership is "
                                             "verified; otherwise an Explorer alias appears.");
        const QString branches = aliases + QStringLiteral(" Branches appear when current membership is verified.");
        const QString tail = QStringLiteral(" Refreshes every 30 seconds while open.");
        const QString defaults = QStringLiteral("avatar_profile/frame_classic");

        QTest::newRow("lesson board without entries")
            << "" << "centre" << lbMap({{"metric", kLbLesson}})
            << QStringList{"Centre leaderboard", "Your Zoralune crew", QString::fromUtf8("ZORALUNE • LEARNING"),
                           "The adventure starts here", lessonEmpty}
            << QString() << QStringList() << lessonFooter + names + tail;
        QTest::newRow("arcade board without metric")
            << "" << "centre"
            << lbMap({{"entries",
                       QVariantList{lbMap({{"rank", 1}, {"displayName", "Amy Reed"}, {"alias", "Comet"},
                                           {"branchName", "North"}, {"games", 4}, {"gameXp", 120},
                                           {"avatarId", "avatar_owl"}, {"frameId", "frame_gold"}}),
                                    lbMap({{"rank", 4}, {"nickname", "Nova"}}), 7, lbMap({})}}})
            << QStringList{"Centre leaderboard", "Your Zoralune crew", QString::fromUtf8("ZORALUNE • ARCADE"),
                           "Meet the explorers", QString()}
            << QString()
            << QStringList{"1. Comet||4 games played|120 XP|gold|trophy|avatar_owl/frame_gold",
                           "4. Nova||0 games played|0 XP|plain|-|" + defaults,
                           QString::fromUtf8("–. Explorer||0 games played|0 XP|plain|-|") + defaults}
            << arcadeFooter + aliases + tail;
        QTest::newRow("tenant lesson board")
            << "" << "tenant"
            << lbMap({{"label", " North Star "},
                      {"metric", kLbLesson},
                      {"entries",
                       QVariantList{lbMap({{"rank", 3.9}, {"displayName", "Amy"}, {"alias", "Comet"},
                                           {"branchName", " North "}, {"totalXp", 90}, {"earnedRevezUnits", 1500},
                                           {"lessonXp", 40}}),
                                    lbMap({{"rank", 4}, {"alias", "Vega"}, {"branchName", "  "}, {"totalXp", 10},
                                           {"earnedRevezUnits", 2000}, {"lessonXp", 5}})}}})
            << QStringList{"North Star leaderboard", "North Star leaderboard",
                           QString::fromUtf8("ZORALUNE • LEARNING"), "Meet the explorers", QString()}
            << QString()
            << QStringList{QString::fromUtf8("3.9. Comet|Branch: North|90 total XP · 1.5 Revez earned|40 lesson XP|gold|trophy|")
                               + defaults,
                           QString::fromUtf8("4. Vega|Branch unavailable|10 total XP · 2 Revez earned|5 lesson XP|plain|-|")
                               + defaults}
            << lessonFooter + branches + tail;
        QTest::newRow("centre lesson board shows names")
            << "" << "centre"
            << lbMap({{"metric", kLbLesson},
                      {"label", "Harbour"},
                      {"entries",
                       QVariantList{lbMap({{"rank", 1}, {"displayName", " Amy Reed "}, {"alias", "Comet"},
                                           {"totalXp", 5}, {"earnedRevezUnits", 50}, {"lessonXp", 5}}),
                                    lbMap({{"rank", 2}, {"displayName", "  "}, {"alias", "Orbit"},
                                           {"earnedRevezUnits", 0}})}}})
            << QStringList{"Centre leaderboard", "Harbour", QString::fromUtf8("ZORALUNE • LEARNING"),
                           "Meet the explorers", QString()}
            << QString()
            << QStringList{QString::fromUtf8("1. Amy Reed||5 total XP · 0.05 Revez earned|5 lesson XP|gold|trophy|") + defaults,
                           QString::fromUtf8("2. Orbit||0 total XP · 0 Revez earned|0 lesson XP|gold|trophy|") + defaults}
            << lessonFooter + names + tail;
        QTest::newRow("overall lesson board keeps aliases")
            << "" << "kestrova"
            << lbMap({{"metric", kLbLesson},
                      {"entries", QVariantList{lbMap({{"displayName", "Amy"}, {"alias", "Comet"}, {"branchName", "North"},
                                                      {"earnedRevezUnits", 1000}})}}})
            << QStringList{"Overall leaderboard", "Your Zoralune crew", QString::fromUtf8("ZORALUNE • LEARNING"),
                           "Meet the explorers", QString()}
            << QString()
            << QStringList{QString::fromUtf8("–. Comet||0 total XP · 1 Revez earned|0 lesson XP|plain|-|") + defaults}
            << lessonFooter + aliases + tail;
        QTest::newRow("learner arcade board with own row")
            << "amy" << "centre"
            << lbMap({{"label", "Star Club"},
                      {"entries", QVariantList{lbMap({{"rank", 5}, {"displayName", "Zed Real"}, {"alias", "Zed"},
                                                      {"games", 2}, {"gameXp", 30}})}},
                      {"me", lbMap({{"rank", 2}, {"alias", "Me"}, {"gameXp", 50}})}})
            << QStringList{"Leaderboards", "Star Club", QString::fromUtf8("ZORALUNE • ARCADE"), "Meet the explorers",
                           QString()}
            << "2. Me||Your explorer|50 XP|own|trophy|" + defaults
            << QStringList{"5. Zed||2 games played|30 XP|plain|-|" + defaults} << arcadeFooter + aliases + tail;
    }

    void boardTexts()
    {
        QFETCH(QString, learner);
        QFETCH(QString, scope);
        QFETCH(QVariantMap, answer);
        QFETCH(QStringList, texts);
        QFETCH(QString, own);
        QFETCH(QStringList, rows);
        QFETCH(QString, footer);

        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"), FakeRewardsService::wireMap(answer));
        ArcadeLeaderboardScreenController controller({.centreMode = learner.isEmpty(), .learnerKey = learner});
        controller.start();
        settle(controller);
        if (scope != controller.scope()) {
            controller.setScope(scope);
            settle(controller);
        }
        QVERIFY(controller.result() && controller.result()->answer);
        QCOMPARE((QStringList{controller.title(), controller.heroTitle(), controller.eyebrow(), controller.heading(),
                              controller.emptySentence()}),
                 texts);
        const std::optional<ArcadeLeaderboardRow> ownRow = controller.ownRow();
        QCOMPARE(ownRow ? lbRowText(*ownRow) : QString(), own);
        QStringList shown;
        for (const ArcadeLeaderboardRow &row : controller.rows())
            shown << lbRowText(row);
        QCOMPARE(shown, rows);
        QCOMPARE(controller.footer(), footer);
    }

    // --- timing -------------------------------------------------------------------------------

    void foregroundOnly()
    {
        ArcadeLeaderboardScreenController controller({.centreMode = true}, std::chrono::milliseconds(20));
        controller.didChangeAppLifecycleState(Qt::ApplicationHidden);
        QVERIFY(!controller.isForeground());
        QCOMPARE(controller.loadCounter(), 0);
        controller.start();
        settle(controller);
        QTest::qWait(120);
        QCOMPARE(controller.loadCounter(), 1);
        controller.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(controller.loadCounter(), 2);
        QVERIFY(controller.isLoading());
        // A resume while loading starts none.
        controller.didChangeAppLifecycleState(Qt::ApplicationInactive);
        controller.didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(controller.loadCounter(), 2);
        QVERIFY(QTest::qWaitFor([&] { return controller.loadCounter() > 2; }, 5000));
    }

    void ticksWaitForTheRunningLoad()
    {
        m_fake.setDelay(std::chrono::milliseconds(250));
        ArcadeLeaderboardScreenController controller({.centreMode = true}, std::chrono::milliseconds(20));
        controller.start();
        QTest::qWait(150);
        QCOMPARE(controller.loadCounter(), 1);
        QVERIFY(controller.isLoading());
        QVERIFY(QTest::qWaitFor([&] { return controller.loadCounter() >= 2; }, 5000));
        controller.stop();
        settle(controller);
        QVERIFY(!controller.timerActive());
        const int loads = controller.loadCounter();
        QTest::qWait(80);
        QCOMPARE(controller.loadCounter(), loads);
    }

    void olderLoadLeavesNewerLoading()
    {
        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"), QVariantMap{{QStringLiteral("label"), "Latest"}});
        m_fake.setDelay(std::chrono::milliseconds(150));
        ArcadeLeaderboardScreenController controller({.centreMode = true});
        QSignalSpy ended(&controller, &ArcadeLeaderboardScreenController::loadEnded);
        controller.start();
        QVERIFY(QTest::qWaitFor([&] { return boardRequests() == 1; }, 5000));
        m_fake.setDelay(std::chrono::milliseconds(600));
        controller.reload();
        QVERIFY(QTest::qWaitFor([&] { return ended.size() == 1; }, 5000));
        QCOMPARE(ended.first().first().toInt(), 1);
        QVERIFY(controller.isLoading());
        QVERIFY(!controller.result());
        QVERIFY(QTest::qWaitFor([&] { return ended.size() == 2; }, 5000));
        QVERIFY(!controller.isLoading());
        QCOMPARE(controller.heroTitle(), QStringLiteral("Latest"));
    }

    // A new scope or new settings start again from nothing; the same scope keeps what is shown.
    void scopeAndSettingsChanges()
    {
        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"),
                              QVariantMap{{QStringLiteral("label"), "North"}, {QStringLiteral("metric"), kLbLesson}});
        ArcadeLeaderboardScreenController controller({.centreMode = true});
        controller.start();
        settle(controller);
        controller.setScope(QStringLiteral("tenant"));
        QVERIFY(!controller.result());
        QCOMPARE(controller.title(), QStringLiteral("All branches leaderboard"));
        settle(controller);
        QCOMPARE(controller.title(), QStringLiteral("North leaderboard"));
        controller.setScope(QStringLiteral("tenant"));
        QVERIFY(controller.reloadingSameScope());
        QCOMPARE(controller.title(), QStringLiteral("North leaderboard"));
        settle(controller);
        controller.setSettings({.centreMode = false, .learnerKey = QStringLiteral("amy")});
        QCOMPARE(controller.scope(), QStringLiteral("centre"));
        QVERIFY(!controller.result());
        QVERIFY(controller.isLoading());
        settle(controller);
        QCOMPARE(m_fake.requests(QStringLiteral("/rewards/leaderboard")).last().queryValue(QStringLiteral("studentSlug")),
                 QStringLiteral("amy"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeLeaderboardTest)
#include "arcade_leaderboard_test.moc"
