/*
 * Drives the hub's mission start from the command it sends, through the activity it opens, to the
 * outcome or verification that follows. Each mission test puts a mission into the fake service
 * before opening the hub, launches the start without awaiting it, and polls until the expected
 * page appears. Closing that page, through its exit callback or a navigator pop, lets the
 * suspended start run on to its end. The fixture's recorded command bodies then show what was
 * sent. The last tests cover settlement timing on a manual clock and the repeat labels.
 */
#include "database_fixture.h"
#include "session_change.h"
#include "manual_clock.h"
#include "zori_hub_fixture.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "core/app_exception.h"
#include "features/family/lesson_launch/child_arcade_preparation.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_practice_launch.h"
#include "features/rewards/ledger/progress_changes.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonDocument>
#include <QPushButton>

namespace {

// Starts from the fake's ACTIVE mission and overwrites what a test cares about. With the defaults
// it pays 4 stars and waits for a parent's review, so a test that expects a verification has to
// pass another mode.
QJsonObject zmsMission(const QString &id, const QJsonObject &activity, qint64 stars = 4,
                       const QString &verification = QStringLiteral("parent_review"))
{
    QJsonObject mission = FakeZori::mission(id, stars, QStringLiteral("ACTIVE"));
    // With the key gone, the number in the sent command has to come from the hub itself, which the
    // first test checks as 0.
    mission.remove(QStringLiteral("occurrence"));
    mission.insert(QStringLiteral("title"), QStringLiteral("Mission ") + id);
    mission.insert(QStringLiteral("verification"), verification);
    mission.insert(QStringLiteral("activity"), activity);
    return mission;
}

// The student "amy" must match the learner passed to _bindAttempt in the sign-out test. The true
// "arcadeRewards" separates this activity from the plain arcade one, whose screen gets no reward
// session callback.
QJsonObject zmsPractice()
{
    return QJsonObject{{"kind", "arcade_practice"}, {"arcadeRewards", true}, {"studentId", "amy"},
                       {"game", "word_rocket"},     {"language", "en"},       {"band", 1},
                       {"minimumAccuracyPercent", 70}};
}

// Turns a task's ending into a string that QCOMPARE can check: empty for success, the fixed
// outcome for a changed session, otherwise the error's message. Other exception types pass through
// to the caller.
QString zmsFailure(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so a row such as "3
// stars" starts from a freshly started fixture.
class ZoriHubMissionStartTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;
    // Held by pointer so that cleanup can choose the moment it is destroyed, after background work
    // has ended.
    std::unique_ptr<DatabaseFixture> m_db;



    // Returns null while no page is open or the type is not there yet, so callers can poll it
    // inside spinUntil. T must be a Q_OBJECT type for qobject_cast to work.
    template<typename T>
    T *opened() const
    {
        QWidget *page = m_fx.state()->lastOpenedPage();
        // The page itself is tried first because findChild searches descendants and would miss a
        // page that is the wanted type.
        if (auto *found = qobject_cast<T *>(page))
            return found;
        return page ? page->findChild<T *>() : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // The database is in place before the fixture starts, mirroring cleanup, which drops it
        // last.
        m_db = std::make_unique<DatabaseFixture>();
        m_fx.start();
        // The replacement finishes at once, so a lesson launch in these tests does not wait on
        // real preparation.
        ChildLessonLaunch::setPrepareForTesting([](QString) -> QCoro::Task<> { co_return; });
    }
    void cleanup()
    {
        m_fx.stop();
        ChildLessonLaunch::setPrepareForTesting({});
        // Starts launched through ErrorZone are not awaited by the tests and may still be running
        // here. They must reach zero before the database goes, or one could resume against a
        // destroyed fixture.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
        m_db.reset();
    }

    // A mission without "occurrence" starts with occurrence 0; a second start while the first runs
    // sends nothing. An arcade activity without "arcadeRewards" opens the Arcade itself, rewards off
    // and with an empty wallet; a parent-review mission is not verified when it closes.
    void aStartOpensTheArcadeWithoutRewardsOnce()
    {
        // The id "s-1" is traced through the test: it comes back as the watched learner and again
        // as the arcade's player key.
        m_fx.zori().child("p1").missions.append(zmsMission("m3", QJsonObject{{"kind", "arcade"}, {"studentId", "s-1"}}));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        const QVariantMap mission = m_fx.missionRow("m3");
        ErrorZone::launch(state->_start(mission));
        // No event loop runs between the two calls, so the second one meets a first start that has
        // not finished.
        ErrorZone::launch(state->_start(mission));
        QVERIFY(detail::spinUntil([&] { return opened<ArcadePlatformScreen>() != nullptr; }, 10000));
        QCOMPARE(m_fx.commands(), 1);
        const QJsonObject body = m_fx.commandBodies().first();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("mission_start"));
        QCOMPARE(body.value("occurrence"), QJsonValue(0));
        QCOMPARE(state->watchedLearnerId, std::optional<QString>(QStringLiteral("s-1")));

        // A reference into the open screen's state, so nothing reads it once onExit has been
        // called.
        const ArcadePlatformInputs &inputs = opened<ArcadePlatformScreen>()->state().inputs();
        QCOMPARE(inputs.playerKey, QStringLiteral("s-1"));
        QVERIFY(inputs.missionChoice);
        QVERIFY(inputs.localPractice);
        QVERIFY(inputs.walletLoader);
        // The missing callback is how "rewards off" shows in the inputs; the practice test expects
        // the same field to be set.
        QVERIFY(!inputs.onIssuedRewardSession);
        QCOMPARE(inputs.initialTab, std::optional<QString>(QStringLiteral("games")));
        QCOMPARE(*inputs.student, (QVariantMap{{"name", "Ava"}, {"language", "English"}}));
        const RevezWallet wallet = awaitTask(inputs.walletLoader());
        QCOMPARE(wallet.totalXp, qint64(0));
        QVERIFY(!wallet.canPurchase);

        inputs.onExit();
        // Both conditions are needed: the outcome shows that the close was handled, and the
        // cleared flag shows that the start itself has ended.
        QVERIFY(detail::spinUntil([&] { return state->outcomeItem && !state->launching; }, 10000));
        QVERIFY(m_fx.confirmed());
        QVERIFY(detail::spinUntil([&] { return m_fx.shown("hub-outcome") != nullptr; }, 5000));
        QVERIFY(m_fx.texts().contains("Reduz: tap I finished when done, then your parent checks it."));
        // The count still holds just the start, which proves that no verification followed.
        QCOMPARE(m_fx.commands(), 1);
    }

    // A lesson that reports {"completed": true} is verified unless its mission waits for the parent;
    // a server-checked mission is verified whatever the lesson returned.
    void lessonResultsAndVerification_data()
    {
        QTest::addColumn<QString>("verification");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<int>("verifies");
        const QVariant completed = QVariantMap{{"completed", true}};
        QTest::newRow("parent review, completed") << "parent_review" << completed << 0;
        QTest::newRow("other check, completed") << "app_check" << completed << 1;
        // Paired with the next row: the same empty result gives 0 verifications under "app_check"
        // and 1 under "server_completion", so the mode alone makes the difference.
        QTest::newRow("other check, no result") << "app_check" << QVariant() << 0;
        QTest::newRow("server completion, no result") << "server_completion" << QVariant() << 1;
    }
    void lessonResultsAndVerification()
    {
        QFETCH(QString, verification);
        QFETCH(QVariant, result);
        QFETCH(int, verifies);
        const QJsonObject lesson{{"kind", "lesson"},
                                 {"studentId", "s-1"},
                                 {"centreId", "c-1"},
                                 {"payload", QJsonObject{{"student", QJsonObject{{"slug", "s-1"}}}}}};
        m_fx.zori().child("p1").missions.append(zmsMission("m9", lesson, 4, verification));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        ErrorZone::launch(state->_start(m_fx.missionRow("m9")));
        QVERIFY(detail::spinUntil([&] { return opened<ChildLessonLaunch>() != nullptr; }, 10000));
        QCOMPARE(opened<ChildLessonLaunch>()->activity().studentId, QStringLiteral("s-1"));
        // The popped value is what the waiting start receives as the lesson's result; an invalid
        // QVariant stands for closing without one.
        QVERIFY(m_fx.navigator->pop(result));
        // The start ends (launching cleared) only after the verification it runs.
        QVERIFY(detail::spinUntil([&] { return state->outcomeItem && !state->launching; }, 10000));
        // Counted by kind because the start command is in the same list, so a plain total would be
        // one too high.
        int sent = 0;
        for (const QJsonObject &body : m_fx.commandBodies())
            sent += body.value("kind").toString() == QLatin1String("mission_verify") ? 1 : 0;
        QCOMPARE(sent, verifies);
    }

    // A practice mission opens the practice game behind the arcade preparation; its result view
    // only for a mission that pays Reduz.
    void practiceCompletionOnlyWithStars_data()
    {
        QTest::addColumn<int>("stars");
        QTest::newRow("0 stars") << 0;
        QTest::newRow("3 stars") << 3;
    }
    void practiceCompletionOnlyWithStars()
    {
        QFETCH(int, stars);
        m_fx.zori().child("p1").missions.append(zmsMission("m6", zmsPractice(), stars, "server_completion"));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        ErrorZone::launch(state->_start(m_fx.missionRow("m6")));
        // Both types are looked up from the same last opened page, so finding the two together
        // shows that one is nested in the other or that both sit inside that page.
        QVERIFY(detail::spinUntil([&] { return opened<ChildArcadePreparation>() && opened<ZoriPracticeLaunch>(); }, 10000));
        ZoriPracticeLaunch *launch = opened<ZoriPracticeLaunch>();
        const ArcadePlatformInputs &inputs = launch->screen()->state().inputs();
        // With 0 stars the panel must be unset, with 3 it must be set; the reward session callback
        // is expected in both rows.
        QCOMPARE(bool(inputs.assignedPracticePanel), stars >= 1);
        QVERIFY(inputs.onIssuedRewardSession);
        QCOMPARE(*inputs.practiceNamespace, QStringLiteral("family_mission:m6:0"));
    }

    // Signed out while the practice game is open: the binder refuses, and closing the game does
    // nothing more.
    void signOutWhileTheGameIsOpenBindsNothing()
    {
        m_fx.zori().child("p1").missions.append(zmsMission("m6", zmsPractice(), 3, "server_completion"));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // Read before the sign-out so that the later bind carries a revision from the old session.
        const int revision = SessionScopeChanges::revision();
        ErrorZone::launch(state->_start(m_fx.missionRow("m6")));
        QVERIFY(detail::spinUntil([&] { return opened<ZoriPracticeLaunch>() != nullptr; }, 10000));
        // Copied, unlike in the first test, because onExit is called after the session change,
        // when the screen may no longer hold its inputs.
        const ArcadePlatformInputs inputs = opened<ZoriPracticeLaunch>()->screen()->state().inputs();
        // The start's answer began a presentation read; it is counted once it has ended.
        QVERIFY(m_fx.confirmed());
        const int reads = m_fx.service().requestCount("/zori", "GET");

        SessionScopeChanges::sessionChanged(true);
        QVERIFY(state->c->locked);
        // A bind that went through would make zmsFailure return an empty string, so this
        // comparison fails unless the attempt is refused for the session change.
        QCOMPARE(zmsFailure(state->_bindAttempt(zmsPractice().toVariantMap(), "amy", "m6", 0, "p1", revision,
                                                ZoriBoundSession{"session-1", "owner", {}})),
                 kSessionChangedOutcome);
        inputs.onExit();
        QVERIFY(detail::spinUntil([&] { return m_fx.navigator->topPage() == m_fx.hub; }, 10000));
        // Gives queued work a chance to run first; otherwise the checks for "nothing happened"
        // could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!state->outcomeItem);
        QCOMPARE(m_fx.service().requestCount("/zori", "GET"), reads);
    }

    // "Retry confirmation" re-sends the start under its first request id; its answer opens the
    // activity as a first start would (a home task opens the mission's detail). A retried command
    // of another kind opens nothing.
    void retryConfirmationOpensTheActivity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("mission_start") << "mission_start" << true;
        QTest::newRow("mission_done") << "mission_done" << false;
    }
    void retryConfirmationOpensTheActivity()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        m_fx.zori().child("p1").missions.append(zmsMission("m4", QJsonObject{{"kind", "home"}}));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        const QVariantMap mission = m_fx.missionRow("m4");
        // The fake carries out the command but its answer is lost, which leaves the hub with a
        // pending command it cannot confirm.
        m_fx.zori().afterApply = FakeZori::AfterApply::drop;
        if (kind == QLatin1String("mission_start"))
            awaitTask(state->_start(mission));
        else
            awaitTask(state->c->send(ZoriHubState::_missionCommand(kind, mission)));
        QVERIFY(state->c->pendingCommand);
        QVERIFY(!state->launching);
        // The mission is remembered just for a start, and this is what separates the two rows: the
        // retry has something to open after "mission_start" and nothing after "mission_done".
        QCOMPARE(state->launchingMission.has_value(), opens);
        QVERIFY(!state->openSheet());
        QVERIFY(detail::spinUntil([&] { return m_fx.shown<QPushButton>("hub-retry-pending") != nullptr; }, 5000));

        // Answers must be restored before the click, or the retry would be lost like the first
        // attempt.
        m_fx.zori().afterApply = FakeZori::AfterApply::answer;
        m_fx.shown<QPushButton>("hub-retry-pending")->click();
        QVERIFY(detail::spinUntil([&] { return !state->c->pendingCommand && !state->c->sending && !state->launching; }, 10000));
        QCOMPARE(state->openSheet() != nullptr, opens);
        QVERIFY(!state->launchingMission);
        const QList<QJsonObject> bodies = m_fx.commandBodies();
        // The transport may repeat a lost request by itself; every copy is the first command.
        QVERIFY(bodies.size() >= 2);
        // Whole bodies are compared, so a retry with a new request id or a changed field would
        // fail here.
        for (const QJsonObject &body : bodies)
            QCOMPARE(body, bodies.first());
        // At least two copies arrived, yet the service applied the request id once, so a retry
        // cannot start the mission twice.
        QCOMPARE(m_fx.zori().applications(bodies.at(0).value("requestId").toString()), 1);
    }

    // Progress of the watched learner during a launch keeps settlement pending until the launch
    // ends; then one settlement refresh runs.
    void settlementWaitsForTheLaunch()
    {
        // Time moves only when the test advances it, so the settlement delay passes exactly where
        // the test says.
        ManualClock clock;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // Must equal the id given to ProgressChanges::notify below, since the hub reacts to
        // progress of the learner it watches.
        inputs.arcadeId = QStringLiteral("learner-1");
        m_fx.open(inputs, clock);
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        // Set by hand to imitate a running launch without opening an activity.
        state->launching = true;
        ProgressChanges::notify("learner-1");
        QVERIFY(detail::spinUntil([&] { return state->settlementScheduled(); }, 5000));
        // The full delay passes while the launch is still on: the run count stays 0 and the
        // request is kept as pending rather than dropped.
        clock.advance(ZoriHubState::kSettlementDelay);
        QCOMPARE(state->settlementRuns(), 0);
        QVERIFY(state->settlementPending);

        // Ending the launch schedules the refresh again instead of running it at once, so a second
        // full delay is needed before the count becomes 1.
        state->_finishLaunch();
        QVERIFY(state->settlementScheduled());
        clock.advance(ZoriHubState::kSettlementDelay);
        QCOMPARE(state->settlementRuns(), 1);
        QVERIFY(!state->settlementPending);
    }

    // A row without "repeatDays" gives an empty label, and the separator is part of the text, so a
    // caller can append the result without checking it.
    void repeatLabels()
    {
        QCOMPARE(ZoriHubState::_repeat({}), QString());
        QCOMPARE(ZoriHubState::_repeat({{"repeatDays", 1}}), QStringLiteral(" · daily"));
        QCOMPARE(ZoriHubState::_repeat({{"repeatDays", 7}}), QStringLiteral(" · every 7 days"));
    }
};

// The moc include below is required because the Q_OBJECT class is declared in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ZoriHubMissionStartTest)
#include "zori_hub_mission_start_test.moc"
