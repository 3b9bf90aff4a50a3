/*
 * Opens the child's home on a fake family service and checks what follows when a lesson, the
 * arcade, a mission or the learning galaxy is launched, or Kid Mode is left. The tests act on the
 * PlayerModeScreen given by the shared fixture, then read the results from the navigator's page
 * stack, the snack text, the busy flag and the service's request log. init() swaps the reward
 * preparation for a wait on m_prepared, so a test decides when that step ends; the test about
 * reading the reward account takes the swap out again. cleanup() has to end that wait before the
 * fixture stops.
 */
#include "core/error_zone.h"
#include "kid_mode_vault.h"
#include "player_home_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "core/async.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/insights/learning_hub_screen.h"
#include "kit/zori/zori_shell.h"

#include <QAbstractButton>

namespace {
// Expected both for a lesson that belongs to another child and for a 404, so the child can't tell
// the two cases apart.
const QString kGone = QStringLiteral("This lesson is no longer available. Ask your parent or centre to refresh it.");
} // namespace

class PlayerModeLaunchesTest : public QObject
{
    Q_OBJECT

    PlayerHomeFixture m_fixture;
    // Holds the swapped-in preparation until complete() is called. Replaced for every test,
    // because a result completed by an earlier one would let the next preparation run straight
    // through.
    SharedResult<void> m_prepared;

    void queueCompletion(const QString &assignmentId, const QString &status)
    {
        queueHomeLessonCompletion(*m_fixture.database, assignmentId, status);
    }

    // Counts the whole log since the service was set up. Starts are compared with exact numbers,
    // while home loads are compared with a count taken just before the step, since opening the
    // screen loads the home too.
    int lessonStarts() const { return int(m_fixture.service.requests(QStringLiteral("/player/lesson/start")).size()); }
    int homeLoads() const { return int(m_fixture.service.requests(QStringLiteral("/player/home")).size()); }

    // The arcade is either the top page itself or a child of it, as when the preparation page
    // turns into the arcade. Null means that the top page holds no arcade; one further down the
    // stack isn't found. The navigator must have a page.
    ArcadePlatformScreen *openedArcade() const
    {
        QWidget *top = m_fixture.navigator->topPage();
        if (auto *arcade = qobject_cast<ArcadePlatformScreen *>(top))
            return arcade;
        return top->findChild<ArcadePlatformScreen *>();
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row, not once per function, so every row
    // gets a newly started fixture.
    void init()
    {
        m_fixture.start();
        // The lambda below captures this, not the result, so it waits on the result that
        // m_prepared holds at the time of the call.
        m_prepared = SharedResult<void>();
        // The lesson page waits here instead of reading the rewards service.
        ChildLessonLaunch::setPrepareForTesting([this](QString) -> QCoro::Task<> { co_await m_prepared; });
    }
    void cleanup()
    {
        // Lets a preparation that is still waiting run out while the fixture exists. For the
        // rewards row of theArcadeOpens this is a second complete() on the same result.
        m_prepared.complete();
        ChildLessonLaunch::setPrepareForTesting({});
        KidModeActions::setForTesting({}, {});
        m_fixture.stop();
    }

    // Both statuses must stop the start: a check that knew "pending" alone would send b2 again in
    // the "done" row.
    void aLessonInTheOutboxReloadsInstead_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("pending") << "pending";
        QTest::newRow("done") << "done";
    }
    void aLessonInTheOutboxReloadsInstead()
    {
        QFETCH(QString, status);
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("homeLessons")}));
        // The completion is queued after open() and the loads are counted after that, so a higher
        // count at the end comes from a load later than the queued row.
        queueCompletion(QStringLiteral("b2"), status);
        const int loads = homeLoads();
        awaitTask(screen.openLesson(QStringLiteral("b2")));
        QCOMPARE(lessonStarts(), 0);
        QVERIFY(homeLoads() > loads);
        QCOMPARE(m_fixture.navigator->depth(), 1);
        QVERIFY(!screen.state().busy());
    }

    // An empty notice marks the row in which the lesson opens. A 200 alone isn't enough: the
    // learner named in the answer must be this child, so "someone-else" with 200 ends in the same
    // notice as a 404, while a 500 asks the child to try again.
    void theStartAnswerDecides_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the child's lesson") << "ama-1" << 200 << "";
        QTest::newRow("another child") << "someone-else" << 200 << kGone;
        QTest::newRow("gone 404") << "ama-1" << 404 << kGone;
        QTest::newRow("server down") << "ama-1" << 500
                                     << "Could not open your lesson. Connect and try again. You are still in Kid Mode.";
    }
    void theStartAnswerDecides()
    {
        QFETCH(QString, learner);
        QFETCH(int, status);
        QFETCH(QString, notice);
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("homeLessons")}));
        // failRoute() sets the good answer here as well as the refusals. The learner column has no
        // effect in the 404 and 500 rows, whose reply is built from the status.
        m_fixture.service.failRoute(QStringLiteral("/player/lesson/start"),
                                    status == 200 ? FakeReply::json(PlayerHomeFixture::lessonAnswer(learner))
                                                  : FakeFamilyService::refusal(status, QStringLiteral("X")));
        // The revision is a static counter that other tests may have raised, so the test compares
        // the difference and not a fixed number.
        const int calendar = SharedCalendarStore::calendarRevision();
        // Launched, not awaited: in the success row the screen stays busy until the lesson page is
        // popped, and that pop is made further down in this same function.
        ErrorZone::launch(screen.openLesson());
        QTRY_COMPARE(lessonStarts(), 1);
        // A refused start must leave the home as the sole page, with busy cleared so that the
        // child can tap again.
        if (!notice.isEmpty()) {
            QTRY_COMPARE(m_fixture.snack(), notice);
            QCOMPARE(m_fixture.navigator->depth(), 1);
            QTRY_VERIFY(!screen.state().busy());
            return;
        }
        QTRY_COMPARE(m_fixture.navigator->topSettings().name, QStringLiteral("/player/lesson"));
        QCOMPARE(lessonStarts(), 1);
        // The whole body is compared, so an extra field would fail as well. No id was passed to
        // openLesson(), so a1 is the lesson it took from the home.
        const QJsonObject body = m_fixture.service.requests(QStringLiteral("/player/lesson/start")).value(0).json().toObject();
        QCOMPARE(body, (QJsonObject{{"assignmentId", "a1"}}));
        QVERIFY(screen.state().busy());
        // A second tap while the lesson runs does nothing.
        awaitTask(screen.openLesson());
        QCOMPARE(lessonStarts(), 1);
        const int loads = homeLoads();
        // Leaving the lesson page is what ends the launch: busy clears, the calendar is marked as
        // changed and the home is read again.
        QVERIFY(m_fixture.navigator->pop());
        QTRY_VERIFY(!screen.state().busy());
        // Read without polling, so the revision must have risen by the time busy clears. If it was
        // 4 before the tap it has to be 5 now: 4 would leave the calendar stale, 6 would mean it
        // was raised twice.
        QCOMPARE(SharedCalendarStore::calendarRevision(), calendar + 1);
        QTRY_VERIFY(homeLoads() > loads);
        QVERIFY(m_fixture.snack().isEmpty());
    }

    // An answer that was asked for under the old credential must not open a page under the new
    // one, even though the learner in it is right.
    void aSessionChangeDuringTheStartOpensNothing()
    {
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("homeLessons")}));
        // The 300 ms delay keeps the start unanswered while the credential changes below.
        m_fixture.service.failRoute(QStringLiteral("/player/lesson/start"),
                                    std::move(FakeReply::json(PlayerHomeFixture::lessonAnswer(QStringLiteral("ama-1")))
                                                  .after(std::chrono::milliseconds(300))));
        ErrorZone::launch(screen.openLesson());
        // The request must have gone out before the change; otherwise the test would cover a
        // launch that was stopped before it sent anything.
        QTRY_COMPARE(lessonStarts(), 1);
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        // Waits until the launched task has ended. Checked any sooner, the depth and the snack
        // would look right merely because the answer hadn't come yet.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(m_fixture.navigator->depth(), 1);
        QVERIFY(m_fixture.snack().isEmpty());
    }

    void offlineSendsNothing()
    {
        // The saved copy gives the screen a home to show although the service refuses the read
        // with 503.
        m_fixture.cacheHome(PlayerHomeFixture::home({QStringLiteral("homeLessons")}));
        m_fixture.service.failRoute(QStringLiteral("/player/home"), FakeFamilyService::refusal(503, QStringLiteral("DOWN")));
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("homeLessons")}));
        // Both conditions are needed: a saved home also counts as offline while its first read is
        // still running, so offline() alone could be true too early.
        QTRY_VERIFY(screen.state().offline() && !screen.state().loading());
        awaitTask(screen.openLesson());
        QCOMPARE(m_fixture.snack(), QStringLiteral("Connect to open your lesson. Saved practice stays available."));
        QCOMPARE(lessonStarts(), 0);
    }

    // The tab column is where the arcade has to start. "arcade" and "game" share the games tab and
    // differ in the practice handed over; "check" is the row that runs with rewards on and so goes
    // through the preparation page.
    void theArcadeOpens_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("rewards");
        QTest::addColumn<QString>("tab");
        QTest::newRow("arcade, rewards off") << "arcade" << false << "games";
        QTest::newRow("game") << "game" << false << "games";
        QTest::newRow("pack") << "pack" << false << "packs";
        QTest::newRow("check") << "check" << true << "checks";
    }
    void theArcadeOpens()
    {
        QFETCH(QString, destination);
        QFETCH(bool, rewards);
        QFETCH(QString, tab);
        QStringList flags{QStringLiteral("arcade")};
        if (rewards)
            flags << QStringLiteral("arcadeRewards");
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home(flags));
        ChildLearningIntent intent;
        // QHash::value() gives a default-constructed destination for a name it doesn't hold, so a
        // new data row needs its entry here too or it would test the wrong destination without a
        // failure.
        const QHash<QString, ChildLearningDestination> kinds{{"arcade", ChildLearningDestination::arcade},
                                                             {"game", ChildLearningDestination::game},
                                                             {"pack", ChildLearningDestination::pack},
                                                             {"check", ChildLearningDestination::check}};
        intent.destination = kinds.value(destination);
        if (destination == QLatin1String("game")) {
            intent.gameId = QStringLiteral("meteor_maths");
            intent.language = QStringLiteral("en");
            intent.difficulty = QStringLiteral("2");
        }
        // In the rewards row this returns while the preparation is still waiting, so the waiting
        // page can be looked at before m_prepared is completed.
        awaitTask(screen.openIntent(intent));
        if (rewards) {
            // The reward preparation comes first, with its waiting page "Play".
            QTRY_COMPARE(m_fixture.navigator->topPage()->objectName(), QStringLiteral("ChildArcadePreparation"));
            auto *waiting = m_fixture.navigator->topPage()->findChild<ZoriShell *>();
            QVERIFY(waiting && waiting->title() == QStringLiteral("Play"));
            // The arcade must not exist yet, not even hidden inside the waiting page.
            QVERIFY(!m_fixture.navigator->topPage()->findChild<ArcadePlatformScreen *>());
            m_prepared.complete();
            QTRY_VERIFY(m_fixture.navigator->topPage()->findChild<ArcadePlatformScreen *>());
        }
        QTRY_VERIFY(openedArcade());
        QCOMPARE(m_fixture.navigator->topSettings().name, QStringLiteral("/player/zoralune"));
        const ArcadePlatformInputs &inputs = openedArcade()->state().inputs();
        QCOMPARE(inputs.playerKey, QStringLiteral("ama-1"));
        QCOMPARE(inputs.initialTab, std::optional<QString>(tab));
        // The intent names no pack or check, so the "pack" and "check" rows choose the tab and
        // leave both ids empty.
        QCOMPARE(inputs.initialPackId, std::nullopt);
        QCOMPARE(inputs.initialCheckId, std::nullopt);
        // With rewards off the screen supplies a loader whose wallet holds 0 units; with rewards
        // on it leaves the loader empty.
        QCOMPARE(bool(inputs.walletLoader), !rewards);
        if (!rewards)
            QCOMPARE(awaitTask(inputs.walletLoader()).balanceUnits(), 0);
        if (destination == QLatin1String("game")) {
            QVERIFY(inputs.initialPractice.has_value());
            QCOMPARE(inputs.initialPractice->caption(), QStringLiteral("Your game"));
            QCOMPARE(inputs.initialPractice->gameId(), QStringLiteral("meteor_maths"));
        }
        // Unlike a running lesson, an open arcade leaves the home idle.
        QVERIFY(!screen.state().busy());
        const int loads = homeLoads();
        QVERIFY(m_fixture.navigator->pop());
        QTRY_VERIFY(homeLoads() > loads);
    }

    // "Play" while the home is first read afresh (the saved home already on show) is not lost:
    // the arcade opens once the read ends, on the fresh home, and only once.
    void theArcadeAskedForDuringTheFirstReadOpensAfterIt()
    {
        const QJsonObject served = PlayerHomeFixture::home({QStringLiteral("arcade")});
        const QString route = FakeFamilyService::kGateway + QStringLiteral("/player/home");
        m_fixture.cacheHome(served);
        // The held reply keeps the first read open until releaseHeld(), so the taps fall within it
        // without depending on timing.
        m_fixture.service.backend().overrideRoute("GET", route, FakeReply::json(served).heldUntilReleased());
        PlayerModeScreen &screen = m_fixture.show(served);
        QTRY_COMPARE(m_fixture.service.backend().heldCount(), 1);
        // This is the state under test: the saved home is on show, yet the read that may replace
        // it hasn't ended.
        QVERIFY(screen.state().home().has_value() && screen.state().loading());
        // Both calls return while the read is still held, so the wish is kept for later and
        // doesn't block the caller.
        awaitTask(screen.openArcade());
        awaitTask(screen.openArcade());
        QVERIFY(!openedArcade());
        // Later reads are answered at once.
        m_fixture.service.backend().overrideRoute("GET", route, FakeReply::json(served));
        // Exactly one reply was held, so the two taps started no further home read. The route was
        // changed before this release so that later reads, such as the one after the arcade
        // closes, don't get stuck as well.
        QCOMPARE(m_fixture.service.backend().releaseHeld(), 1);
        QTRY_VERIFY(openedArcade());
        QCOMPARE(m_fixture.navigator->topSettings().name, QStringLiteral("/player/zoralune"));
        // One arcade page: the second tap did not open another.
        QVERIFY(m_fixture.navigator->pop());
        QVERIFY(!openedArcade());
        // The first check catches a second page lying under the arcade. Waiting for the reload and
        // checking again catches a remembered tap that would reopen the arcade when that later
        // read ends.
        QTRY_VERIFY(!screen.state().busy() && !screen.state().loading());
        QVERIFY(!openedArcade());
    }

    // Kid Mode holds the child's credential and no signed-in session: the rewarded arcade's
    // preparation still asks for the child's reward account, with that credential.
    void aRewardedArcadeWithoutASessionReadsTheRewardAccount()
    {
        // Takes out the wait set by init(), so the real preparation runs and its request reaches
        // the fake service.
        ChildLessonLaunch::setPrepareForTesting({});
        SessionRuntime::resetForTesting();
        m_fixture.manager.reset();
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("arcade"), QStringLiteral("arcadeRewards")}));
        // The home must have settled first, because an arcade asked for during a load is put off
        // until the load ends.
        QTRY_VERIFY(screen.state().home().has_value() && !screen.state().loading());
        awaitTask(screen.openArcade());
        // Two ids meet here: the path carries the arcade id ama-1, while the token compared below
        // is made for the player id p1.
        const auto reads = [this] {
            return m_fixture.service.requests(QStringLiteral("/app/arcade/students/ama-1/rewards"), "GET");
        };
        QTRY_VERIFY(!reads().isEmpty());
        QCOMPARE(reads().first().header("Authorization"),
                 QByteArray("Bearer ") + FakeFamilyService::childToken(QStringLiteral("p1")).toUtf8());
    }

    void anAssignedMissionPlaysAtItsLevel()
    {
        // Level 3 and "af" differ from the finished mission's 1 and "en", so the checks at the end
        // show which item the values came from.
        const QJsonObject item{{"id", "as-1"}, {"status", "assigned"}, {"title", "Count the comets"}, {"gameId", "meteor_maths"},
                               {"difficulty", 3}, {"language", "af"}, {"targetRounds", 4}, {"completedRounds", 1}};
        const QJsonObject done{{"id", "as-2"}, {"status", "completed"}, {"title", "Done already"}, {"gameId", "meteor_maths"},
                               {"difficulty", 1}, {"language", "en"}, {"targetRounds", 1}, {"completedRounds", 1}};
        // The 7 isn't an object. It must be passed over without losing the two real missions next
        // to it.
        m_fixture.service.failRoute(QStringLiteral("/player/learning/assignments-v1"),
                                    FakeReply::json(QJsonObject{{"version", "learning-assignments-v1"},
                                                                {"items", QJsonArray{item, done, 7}}}));
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("arcade")}));
        QTRY_VERIFY(screen.showsSimpleView());
        QTest::mouseClick(screen.currentView()->findChild<QAbstractButton *>(QStringLiteral("kid-do")), Qt::LeftButton);
        QTRY_COMPARE(m_fixture.navigator->topPage()->objectName(), QStringLiteral("kidPage"));
        QWidget *page = m_fixture.navigator->topPage();
        // Waits for the list to be filled; as-1 is then looked up without polling. The finished
        // mission stays listed but has no play button.
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("assignment-as-2")));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("assignment-as-2"))->findChild<QAbstractButton *>(QStringLiteral("assignmentPlay")));
        auto *play = page->findChild<QWidget *>(QStringLiteral("assignment-as-1"))->findChild<QAbstractButton *>(QStringLiteral("assignmentPlay"));
        QVERIFY(play);
        const int reads = int(m_fixture.service.requests(QStringLiteral("/player/learning/assignments-v1")).size());
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY(openedArcade());
        const ArcadePlatformInputs &inputs = openedArcade()->state().inputs();
        QVERIFY(inputs.initialPractice.has_value());
        QCOMPARE(inputs.initialPractice->caption(), QStringLiteral("Assigned by your Vuvivovo Dered"));
        QCOMPARE(inputs.initialPractice->gameId(), QStringLiteral("meteor_maths"));
        QCOMPARE(inputs.initialPractice->language(), QStringLiteral("af"));
        // The mission's difficulty 3 arrives as step 3 and its language comes along, so the game
        // is played as it was assigned.
        QCOMPARE(inputs.initialPractice->step(), 3);
        QVERIFY(m_fixture.navigator->pop());
        // Back on the missions page the assignments are read again.
        QTRY_VERIFY(int(m_fixture.service.requests(QStringLiteral("/player/learning/assignments-v1")).size()) > reads);
    }

    void theLearningGalaxyPlaysTheChildsChoice()
    {
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({QStringLiteral("arcade")}));
        QTRY_VERIFY(screen.showsSimpleView());
        QTest::mouseClick(screen.currentView()->findChild<QAbstractButton *>(QStringLiteral("kid-learning-galaxy")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LearningHubScreen *>(m_fixture.navigator->topPage()));
        auto *hub = qobject_cast<LearningHubScreen *>(m_fixture.navigator->topPage());
        QCOMPARE(hub->title(), QStringLiteral("My learning galaxy"));
        QCOMPARE(hub->view(), QStringLiteral("insights"));
        QCOMPARE(hub->learnerPath(), QStringLiteral("/learning"));
        QVERIFY(hub->options().kidMode && hub->options().kidPlayerId == QStringLiteral("p1") && hub->options().kidName == QStringLiteral("Ama"));
        // Calls the callback straight from the hub's options with a round of its own, so the test
        // needs no round listed on the page.
        ErrorZone::launch(hub->options().onReplayRound(QJsonObject{{"gameId", "meteor_maths"}, {"difficulty", 2}, {"language", "en"}}));
        QTRY_VERIFY(openedArcade());
        // The caption tells where a practice came from: a replay chosen by the child must not read
        // like a mission that was assigned.
        QCOMPARE(openedArcade()->state().inputs().initialPractice->caption(),
                 QStringLiteral("Your practice choice · play at your own pace"));
    }

    // Holds the exit open through a replaced action, to show that a second request during it
    // starts nothing and that the screen recovers afterwards.
    void exitKidModeRunsTheReturn()
    {
        // Written before the screen opens, so that the state finds Kid Mode locked when it reads
        // the vault.
        writeKidModeVault(m_fixture.secure);
        SharedResult<void> finish;
        int exits = 0;
        // The lambda refers to locals of this test, so the exit has to finish before the function
        // returns; cleanup() then takes the hook out.
        KidModeActions::setForTesting({}, [&](QWidget *) -> QCoro::Task<> {
            ++exits;
            co_await finish;
        });
        PlayerModeScreen &screen = m_fixture.open(PlayerHomeFixture::home({}));
        QTRY_VERIFY(screen.showsSimpleView());
        QTRY_VERIFY(screen.state().kidModeLocked());
        QAbstractButton *parentMode = screen.currentView()->findChild<QAbstractButton *>(QStringLiteral("parentModeButton"));
        QVERIFY(parentMode);
        QTest::mouseClick(parentMode, Qt::LeftButton);
        QTRY_VERIFY(screen.state().exitingKidMode());
        // The second exit returns while the first is still waiting on finish. The count stays at
        // 1, so the return isn't run twice.
        awaitTask(screen.exitKidMode());
        QCOMPARE(exits, 1);
        finish.complete();
        QTRY_VERIFY(!screen.state().exitingKidMode());
        awaitTask(SharedPhoneVault().clear());
    }
};

// The .moc include has to stay below the class: a Q_OBJECT class defined in a source file needs
// moc's output compiled into that same file.
KESTROVA_WIDGET_TEST_MAIN(PlayerModeLaunchesTest)
#include "player_mode_launches_test.moc"
