/*
 * Runs the family stars controller against an in-process fake service with a frozen clock,
 * checking which family is selected, which players are listed and how many requests go out. Each
 * test scripts families and players on the fake, awaits a load and then reads the controller's
 * state. To look inside a running load, a test holds the fake's answer, waits until the request
 * has arrived, checks or disturbs the controller, and only then releases the answer and awaits the
 * task. Session, clock and scope-change state is process-wide, so it is set up before each test
 * and reset after it.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "core/clock.h"
#include "features/family/hub/family_stars_controller.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// A personal player that already has its home rewards account (no migration request).
QJsonObject ready(const QString &id)
{
    // The id doubles as the name, so a test can follow a player by one short string.
    QJsonObject player = FakeFamilyService::player(id, id);
    player.insert("progress", QJsonObject{{"source", "rewards_account"}});
    return player;
}

QJsonObject family(const QString &id)
{
    return QJsonObject{{"id", id}, {"name", "Family " + id}};
}

// A centre learner of `centreId` known by `slug` (none when empty) and `aliases`.
QJsonObject centreLearner(const QString &id, const QString &centreId, const QString &slug, const QStringList &aliases = {})
{
    // Starts as an ordinary player and then gains the fields that mark it as a centre's student,
    // which the linked-student filter looks at.
    QJsonObject player = FakeFamilyService::player(id, id);
    player.insert("sourceKind", "student");
    player.insert("centreId", centreId);
    // An empty slug leaves the key out altogether, so the learner can be matched by its aliases
    // alone.
    if (!slug.isEmpty())
        player.insert("studentSlug", slug);
    player.insert("studentAliases", QJsonArray::fromStringList(aliases));
    return player;
}

// Keeps the order of the list, so comparisons with it check the order of the players as well as
// which ones are there.
QStringList idsOf(const QList<FamilyPlayer> &players)
{
    QStringList ids;
    for (const FamilyPlayer &player : players)
        ids.append(player.playerId());
    return ids;
}
} // namespace

// Holds one fake service for the whole run; configuration and session are built anew for each
// test, and every controller is a local that is gone before cleanup() runs.
class FamilyStarsControllerTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    // Spins the event loop until at least `count` requests whose route ends in `suffix` have
    // arrived, or ten seconds pass. Tests with a held answer need it: only once the request is out
    // is the load certain to be in flight.
    bool waitForRequests(const QString &suffix, int count)
    {
        return detail::spinUntil([&] { return m_service.requestCount(suffix) >= count; }, 10000);
    }

private Q_SLOTS:
    // The address override comes before the sign-in so that requests go to the fake service.
    // Freezing the clock lets tests compare load times exactly and move time by hand.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }

    // Takes the state down roughly in reverse: the session runtime is reset before the manager is
    // destroyed, and the address override goes last, so nothing torn down earlier falls back to
    // the real address.
    void cleanup()
    {
        Clock::reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void loadSelectsTheFirstFamilyAndRefreshKeepsIt()
    {
        m_service.setFamilies({family("f1"), family("f2")});
        m_service.setPlayers("f1", {ready("p1")});
        m_service.setPlayers("f2", {ready("p2")});
        FamilyStarsController stars;
        QSignalSpy changes(&stars, &FamilyStarsController::changed);
        awaitTask(stars.load());
        // The three flags are checked together because a finished load must be loaded, not failed
        // and no longer loading, all at once.
        QVERIFY(stars.loaded() && !stars.failed() && !stars.loading());
        QCOMPARE(stars.selectedFamily()->id, QStringLiteral("f1"));
        QCOMPARE(idsOf(stars.players()), QStringList{"p1"});
        // Only a lower bound: the test asks for notices during the load, not for an exact number
        // of them.
        QVERIFY(changes.count() >= 2);

        // Loaded once: an unforced load asks nothing.
        awaitTask(stars.load());
        QCOMPARE(m_service.requestCount("/families", "GET"), 1);

        // Still listed (now second): kept.
        m_service.setFamilies({family("f2"), family("f1")});
        m_service.setPlayers("f1", {ready("p1"), ready("p3")});
        awaitTask(stars.load(true));
        QCOMPARE(stars.selectedFamily()->id, QStringLiteral("f1"));
        // p3 was added on the fake after the first load, so its presence shows that the forced
        // load fetched the players again and did not just keep the family.
        QCOMPARE(idsOf(stars.players()), (QStringList{"p1", "p3"}));
    }

    void refreshWithoutTheSelectedFamilyEmptiesThePlayersFirst()
    {
        m_service.setFamilies({family("f1")});
        m_service.setPlayers("f1", {ready("p1")});
        m_service.setPlayers("f2", {ready("p2")});
        FamilyStarsController stars;
        awaitTask(stars.load());

        m_service.setFamilies({family("f2")});
        // The route override is used here for a normal answer that is held back, not for a
        // failure. It freezes the load after the new family is known and before its players are.
        m_service.failRoute("/f2/players", FakeReply::json(QJsonObject{{"items", QJsonArray{ready("p2")}}})
                                               .heldUntilReleased());
        QCoro::Task<> pending = stars.load(true);
        QVERIFY(waitForRequests("/f2/players", 1));
        // The selection has already moved to f2 while its players are still on the way. An empty
        // list at this point means p1 is never shown under the wrong family.
        QCOMPARE(stars.selectedFamily()->id, QStringLiteral("f2"));
        QVERIFY(stars.players().isEmpty());
        QVERIFY(stars.loading());
        m_service.backend().releaseHeld();
        awaitTask(std::move(pending));
        QCOMPARE(idsOf(stars.players()), QStringList{"p2"});
    }

    void noFamilyCountsAsLoaded()
    {
        FamilyStarsController stars;
        awaitTask(stars.load());
        QVERIFY(stars.loaded());
        QVERIFY(!stars.selectedFamily());
        QVERIFY(stars.players().isEmpty());
        // With no family there is nobody to ask players for, so the load ends after the family
        // list.
        QCOMPARE(m_service.requestCount("/players"), 0);
    }

    void refreshIfStaleWaitsThirtySeconds()
    {
        m_service.setFamilies({family("f1")});
        FamilyStarsController stars;
        // Not loaded yet: nothing.
        awaitTask(stars.refreshIfStale());
        QCOMPARE(m_service.requestCount("/families", "GET"), 0);
        awaitTask(stars.load());
        // Traced from the load at 0 s: at 20 s the data is still fresh and the count stays 1; the
        // second advance makes it 40 s, past thirty, and the count becomes 2.
        Clock::advance(20000);
        awaitTask(stars.refreshIfStale());
        QCOMPARE(m_service.requestCount("/families", "GET"), 1);
        Clock::advance(20000);
        awaitTask(stars.refreshIfStale());
        QCOMPARE(m_service.requestCount("/families", "GET"), 2);
        // Exact equality works because the clock stands still between advances; the refresh has
        // moved the load time to the 40 s mark.
        QCOMPARE(*stars.lastLoad(), Clock::now());
    }

    void aForcedLoadWhileLoadingIsRefused()
    {
        m_service.setFamilies({family("f1")});
        m_service.failRoute("/families", FakeReply::json(QJsonObject{{"items", QJsonArray{family("f1")}}}).heldUntilReleased());
        FamilyStarsController stars;
        QCoro::Task<> first = stars.load();
        QVERIFY(waitForRequests("/families", 1));
        // The first load is still held, so this one has to return without sending anything. If it
        // waited for the first, the test would hang here, since the release comes afterwards.
        awaitTask(stars.load(true));
        m_service.backend().releaseHeld();
        awaitTask(std::move(first));
        QCOMPARE(m_service.requestCount("/families", "GET"), 1);
        QVERIFY(stars.loaded());
    }

    void aFailedLoadKeepsTheListsAndRecordsTheTime()
    {
        m_service.setFamilies({family("f1")});
        m_service.setPlayers("f1", {ready("p1")});
        FamilyStarsController stars;
        awaitTask(stars.load());
        m_service.failRoute("/families", FakeFamilyService::refusal(503, "UNAVAILABLE"));
        // Moves the clock so that the time of the failed attempt differs from that of the good
        // load; otherwise the last check could not tell them apart.
        Clock::advance(5000);
        awaitTask(stars.load(true));
        QVERIFY(stars.failed());
        QVERIFY(!stars.loading());
        QCOMPARE(stars.families().size(), 1);
        QCOMPARE(idsOf(stars.players()), QStringList{"p1"});
        // A failed attempt counts as a load for the time stamp.
        QCOMPARE(*stars.lastLoad(), Clock::now());
    }

    void aRevisionBumpDropsAHeldAnswerAndEmptiesEverything()
    {
        m_service.setFamilies({family("f1")});
        m_service.setPlayers("f1", {ready("p1")});
        FamilyStarsController stars;
        awaitTask(stars.load());
        m_service.failRoute("/players", FakeReply::json(QJsonObject{{"items", QJsonArray{ready("p9")}}})
                                            .heldUntilReleased());
        QCoro::Task<> pending = stars.load(true);
        // The first load made one players request, so the second is the held one.
        QVERIFY(waitForRequests("/players", 2));
        // The session changes while p9 is still on its way. The late answer must not bring back
        // any list, selection or load time.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(stars.invalidated());
        m_service.backend().releaseHeld();
        awaitTask(std::move(pending));
        QVERIFY(stars.families().isEmpty());
        QVERIFY(stars.players().isEmpty());
        QVERIFY(!stars.selectedFamily());
        QVERIFY(!stars.loading());
        QVERIFY(!stars.lastLoad());
        // Invalidated for good.
        awaitTask(stars.load(true));
        // Two family requests were made before the change, one per load. The count staying at 2
        // shows that even a forced load sends nothing once the controller is invalidated.
        QCOMPARE(m_service.requestCount("/families", "GET"), 2);
    }

    void linkedStudentsHideOnlyThatCentresUnlistedLearners_data()
    {
        QTest::addColumn<QString>("centreId");
        QTest::addColumn<QVariantList>("learners");
        QTest::addColumn<QStringList>("shown");

        // The full list in the order the fake serves it; each row below names the part of it that
        // stays visible.
        const QStringList all{"own", "other-centre", "ana", "ben", "no-alias"};
        QTest::newRow("blank centre ignored") << "  " << QVariantList{} << all;
        QTest::newRow("empty list hides the centre's learners")
            << "c1" << QVariantList{} << QStringList{"own", "other-centre"};
        // The blanks around the centre id and the slug check that both are trimmed before
        // comparing. The learner without any alias stays too: with nothing to compare, it cannot
        // be called unlisted while the list has usable entries.
        QTest::newRow("slug keeps ana") << " c1 " << QVariantList{QVariantMap{{"slug", " ana-slug "}}}
                                        << QStringList{"own", "other-centre", "ana", "no-alias"};
        QTest::newRow("alias under rawPayload keeps ben")
            << "c1" << QVariantList{QVariantMap{{"rawPayload", QVariantMap{{"student_number", "B-7"}}}}}
            << QStringList{"own", "other-centre", "ben", "no-alias"};
        // The number 7 yields no alias, so the list is treated like an empty one: every learner of
        // c1 is hidden, even the one without an alias.
        QTest::newRow("numbers are not aliases")
            << "c1" << QVariantList{QVariantMap{{"externalId", 7}}} << QStringList{"own", "other-centre"};
    }

    void linkedStudentsHideOnlyThatCentresUnlistedLearners()
    {
        QFETCH(QString, centreId);
        QFETCH(QVariantList, learners);
        QFETCH(QStringList, shown);
        m_service.setFamilies({family("f1")});
        // Covers each case once: a player without a centre, a learner of another centre, one known
        // by slug, one by a padded alias, and one whose only alias is blank.
        m_service.setPlayers("f1", {ready("own"), centreLearner("other-centre", "c2", "x"),
                                    centreLearner("ana", "c1", "ana-slug"), centreLearner("ben", "c1", "", {" B-7 "}),
                                    centreLearner("no-alias", "c1", "", {"  "})});
        FamilyStarsController stars;
        awaitTask(stars.load());
        QList<QVariantMap> maps;
        for (const QVariant &learner : std::as_const(learners))
            maps.append(learner.toMap());
        // Applied after the load, so the filter has to work on players already held, without
        // another fetch.
        stars.setLinkedStudents(centreId, maps);
        QCOMPARE(idsOf(stars.players()), shown);
    }

    void disposeStopsNoticesAndClosesTheClient()
    {
        m_service.setFamilies({family("f1")});
        m_service.failRoute("/families", FakeReply::json(QJsonObject{{"items", QJsonArray{family("f1")}}}).heldUntilReleased());
        FamilyStarsController stars;
        QSignalSpy changes(&stars, &FamilyStarsController::changed);
        QCoro::Task<> pending = stars.load();
        QVERIFY(waitForRequests("/families", 1));
        // Taken while the load is held, so notices sent at its start are not counted against
        // dispose().
        const int before = changes.count();
        stars.dispose();
        m_service.backend().releaseHeld();
        awaitTask(std::move(pending));
        // Neither the released answer nor this session change may send a notice after dispose();
        // both come before the count is compared.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(changes.count(), before);
        QVERIFY(stars.families().isEmpty());
        QVERIFY(!stars.loaded());
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyStarsControllerTest)
#include "family_stars_controller_test.moc"
