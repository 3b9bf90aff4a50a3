/*
 * Checks the hub's side trips: calendars, the team shop, confirmation dialogs and handing the
 * phone to a child. A trip or dialog is a task that stays suspended while its page or dialog is
 * open, so the tests keep the task, inspect the hub, pop or answer, and only then await it.
 * Effects are read from recorded pages, request counts and the fake's ledger. Several tests prove
 * that nothing happened, by comparing such a count with one taken earlier or by finding the page
 * depth unchanged.
 */
#include "zori_hub_fixture.h"

#include "screens/parent_schedule/parent_centre_schedule_screen.h"
#include "startup/app_routes.h"

#include <QJsonDocument>

#include "features/family/zori_hub/zori_controller.h"
#include "features/records/schedule/kid_centre_schedule_repository.h"

#include <QDialog>
#include <QSignalSpy>

class ZoriHubMovesTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;



private Q_SLOTS:
    void init()
    {
        m_fx.start();
        // Recording begins after the fixture starts and before a hub opens, so m_fx.opened holds
        // each test's own routes.
        m_fx.recordPages();
    }
    void cleanup() { m_fx.stop(); }

    void inKidModeTheScheduleOpensReadOnlyAndBackReturnsToTheHub()
    {
        // Builds the real schedule page for this one route, because the test inspects its
        // controller; other routes get no page.
        ZoriHubState::pageMaker() = [](const QString &route, const QVariantMap &arguments) -> QWidget * {
            return route == QLatin1String("/family/centre-schedule") ? centreSchedulePage(arguments) : nullptr;
        };
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.arcadeId = QStringLiteral("learner-1");
        inputs.playerName = QStringLiteral("Ava");
        ZoriHubState *state = m_fx.openReady(inputs);
        // Remembered so that the end of the test can check that the very same page is back on top,
        // not a rebuilt hub.
        QWidget *hubPage = m_fx.navigator->topPage();
        // Awaiting here would never finish, since the task ends when the schedule closes. The page
        // is already on the navigator when the call returns, so the checks need no polling.
        auto schedule = state->openCalendar(QDate(2026, 5, 4), std::nullopt);
        auto *page = qobject_cast<ParentCentreScheduleScreen *>(m_fx.navigator->topPage());
        QVERIFY(page);
        QVERIFY(page->controller()->readOnly());
        // The single student is built from the hub's own inputs: "learner-1" from arcadeId and
        // "Ava" from playerName.
        QCOMPARE(page->controller()->students().size(), 1);
        QCOMPARE(page->controller()->students().first().linkedStudentId, QStringLiteral("learner-1"));
        QCOMPARE(page->controller()->students().first().name, QStringLiteral("Ava"));
        QCOMPARE(page->controller()->selectedDay(), std::optional<QDate>(QDate(2026, 5, 4)));
        // Pointers are compared, so the page must share the hub's repository object rather than
        // create an equal one.
        QCOMPARE(page->controller()->repository().get(), state->kidScheduleRepository().get());
        QCOMPARE(page->controller()->centreName(), QStringLiteral("Vuvivovo Dered"));
        QVERIFY(m_fx.navigator->pop());
        awaitTask(std::move(schedule));
        QCOMPARE(m_fx.navigator->topPage(), hubPage);
    }

    void theKidCalendarOpensTheCentreScheduleOrTheSharedCalendar()
    {
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        inputs.arcadeId = QStringLiteral("learner-1");
        LearningWorld world;
        world.name = QStringLiteral("Sunrise world");
        // This world's name is what the schedule route must receive as its "title".
        inputs.learningWorld = world;
        ZoriHubState *state = m_fx.openReady(inputs);
        auto schedule = state->openCalendar(QDate(2026, 5, 4), std::nullopt);
        QCOMPARE(m_fx.opened.size(), 1);
        QCOMPARE(m_fx.navigator->topSettings().name, QStringLiteral("/family/centre-schedule"));
        QVERIFY(m_fx.navigator->pop());
        // Awaited after the pop, which is what lets the task complete.
        awaitTask(std::move(schedule));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/centre-schedule"));
        QCOMPARE(m_fx.opened.last().second.value("title").toString(), QStringLiteral("Sunrise world"));
        QCOMPARE(m_fx.opened.last().second.value("learnerId").toString(), QStringLiteral("learner-1"));
        QCOMPARE(m_fx.opened.last().second.value("day").toDate(), QDate(2026, 5, 4));
        QCOMPARE(state->kidSchedule().playerId(), QStringLiteral("p1"));

        // An item id without a day leads to the shared calendar instead. The call is not awaited,
        // so the test waits for the second recorded page.
        state->_openCalendar(std::nullopt, QStringLiteral("cal-1"));
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 2; }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/calendar"));
        QCOMPARE(m_fx.opened.last().second.value("itemId").toString(), QStringLiteral("cal-1"));
    }

    void calendarItemsStartLessonsAndMissions()
    {
        QStringList homeLessons;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // Stands in for the host's lesson opener and notes the ids it gets. The id is taken by
        // value, so it lives in the coroutine's own frame.
        inputs.onOpenHomeLesson = [&](QString assignmentId) -> QCoro::Task<> {
            homeLessons.append(assignmentId);
            co_return;
        };
        ZoriHubState *state = m_fx.openReady(inputs);
        awaitTask(state->_openCalendarItem({{"kind", "home_lesson"}, {"assignmentId", "a-9"}, {"studentSlug", "ava"}}));
        QCOMPARE(homeLessons, QStringList{"a-9"});
        // The hub hands a home lesson to the callback and must not start a lesson through the
        // service as well.
        QCOMPARE(m_fx.session.service.requestCount("/lesson/start"), 0);

        awaitTask(state->_openCalendarItem({{"kind", "mission"}, {"id", "occ-3"}, {"missionId", "m-3"}}));
        awaitTask(state->_openCalendarItem({{"kind", "mission"}, {"id", "m-4"}}));
        // A mission item starts the mission it names ("missionId", else its "id").
        const QList<FakeRequest> starts = m_fx.service().requests("/zori/commands", "POST");
        // The home lesson posted no command, so the two requests are the mission items in the
        // order they were opened.
        QCOMPARE(starts.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(starts.at(0).body).object().value("missionId").toString(), QStringLiteral("m-3"));
        QCOMPARE(QJsonDocument::fromJson(starts.at(1).body).object().value("missionId").toString(), QStringLiteral("m-4"));
        QCOMPARE(QJsonDocument::fromJson(starts.at(1).body).object().value("kind").toString(), QStringLiteral("mission_start"));
    }

    void returningFromTheShopReloadsOnlyAfterAChangeOrLater()
    {
        // Opened on the rewards page: no mission check runs after the first read.
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.focused = true;
        inputs.initialTab = QStringLiteral("Rewards");
        ZoriHubState *state = m_fx.openReady(inputs);
        // Counts anew at each call, and just the reads of player p1, so requests for other things
        // do not disturb the totals.
        const auto reads = [this] { return m_fx.session.service.requestCount("/families/f1/players/p1/zori", "GET"); };
        const int before = reads();
        auto shop = state->_teamShop();
        QCOMPARE(m_fx.navigator->topSettings().name, QStringLiteral("/family/team-shop"));
        QVERIFY(m_fx.navigator->pop());
        awaitTask(std::move(shop));
        // Nothing changed and the fixture's clock stood still, so coming back costs no read.
        QCOMPARE(reads(), before);

        auto changed = state->_teamShop();
        // Noted while the shop is open, so the return finds a change and reads once, giving before
        // + 1.
        state->noteChange();
        QVERIFY(m_fx.navigator->pop());
        awaitTask(std::move(changed));
        QCOMPARE(reads(), before + 1);

        // More than 30 s after the last confirmed read.
        m_fx.session.now += ZoriController::kReturnRefreshAfter;
        auto later = state->_teamShop();
        QVERIFY(m_fx.navigator->pop());
        awaitTask(std::move(later));
        QCOMPARE(reads(), before + 2);
    }

    void aConfirmationSendsOnlyAfterConfirmAndOnce()
    {
        // Replaces the child's whole mission list. The 5 stars are the amount expected in the
        // ledger at the end.
        m_fx.zori().child("p1").missions = {FakeZori::mission("m1", 5, "PENDING")};
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        const QVariantMap approve{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}};
        const int before = m_fx.commands();

        auto refused = state->_confirm(approve, "Approve mission?", "Move 5 Reduz from parent allowance to Ava’s earned Reduz?");
        QVERIFY(m_fx.answerDialog("zori-confirm-not-now"));
        // The flag must clear after a refusal, because a confirmation that still counts as open
        // would block the next one.
        QVERIFY(detail::spinUntil([&] { return !state->confirming; }, 5000));
        awaitTask(std::move(refused));
        QCOMPARE(m_fx.commands(), before);
        QVERIFY(!state->confirming && !state->openDialog());

        // The same command is offered again, showing that "not now" discards the question and not
        // the right to ask it later.
        auto first = state->_confirm(approve, "Approve mission?", "Move 5 Reduz from parent allowance to Ava’s earned Reduz?");
        QVERIFY(state->confirming);
        auto *dialog = qobject_cast<QDialog *>(state->openDialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("zori-confirm-message")->text(),
                 QStringLiteral("Move 5 Reduz from parent allowance to Ava’s earned Reduz?"));
        // A second one while the first is open does nothing.
        awaitTask(state->_confirm(approve, "Approve mission?", "again"));
        // The same dialog object is still open, so the "again" text did not replace the question
        // the parent is answering.
        QCOMPARE(state->openDialog(), dialog);
        QVERIFY(m_fx.answerDialog("zori-confirm-ok"));
        awaitTask(std::move(first));
        QCOMPARE(m_fx.commands(), before + 1);
        // One entry of 5 shows that the approval reached the service and was applied a single
        // time.
        QCOMPARE(m_fx.zori().ledger().size(), 1);
        QCOMPARE(m_fx.zori().ledger().first().amount, 5);
    }

    void anAnswerAfterAChildSwitchSendsNothing()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        // The family list gives the hub a second child to switch to.
        inputs.children = ZoriHubFixture::family();
        ZoriHubState *state = m_fx.openReady(inputs);
        const int before = m_fx.commands();
        auto pending = state->_confirm({{"kind", "reward_archive"}, {"rewardId", "r1"}}, "Archive reward?",
                                       "Existing reward history stays saved.");
        // The switch to p2 comes while the question about p1's reward is unanswered.
        state->selectChild(FamilyPlayer::fromJson(FakeFamilyService::player("p2", "Ben")));
        QVERIFY(detail::spinUntil([&] { return state->c->playerId == "p2"; }, 5000));
        // The switch may or may not close the dialog. If it is still there it is answered with OK,
        // the harder case, and the command must still not be sent.
        if (state->openDialog())
            QVERIFY(m_fx.answerDialog("zori-confirm-ok"));
        awaitTask(std::move(pending));
        QCOMPARE(m_fx.commands(), before);
    }

    void actionsThatDoNothing()
    {
        int starts = 0;
        QStringList handedOver;
        // Replaces the real hand-over with a recorder, so the test sees the arguments without
        // leaving the hub.
        ZoriHubState::sharedPhoneStarter() = [&](QWidget *, QString familyId, QString playerId, ChildLearningIntent intent,
                                                 QString name) -> QCoro::Task<> {
            ++starts;
            // Another destination would be recorded as an empty string and fail the comparison
            // with "arcade".
            handedOver = {familyId, playerId, name,
                          intent.destination == ChildLearningDestination::arcade ? QStringLiteral("arcade") : QString()};
            co_return;
        };
        // Pictures are off for this child.
        m_fx.zori().child("p1").capabilities = QJsonObject{{"visuals", false}};
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.offerKidMode = true;
        ZoriHubState *state = m_fx.openReady(inputs);
        awaitTask(state->_editPicture({{"id", "m1"}}, "mission"));
        QVERIFY(!m_fx.hub->findChild<QWidget *>("family-picture-picker"));
        // Depth 2 is what an opened hub stands at, as the kid hub test also expects, so no picture
        // page was pushed.
        QCOMPARE(m_fx.navigator->depth(), 2);

        awaitTask(state->_playOnThisPhone());
        QCOMPARE(starts, 1);
        QCOMPARE(handedOver, (QStringList{"f1", "p1", "Ava", "arcade"}));
        QVERIFY(!state->launching);

        // Losing the answer leaves the review pending, the state in which the phone must not be
        // handed over.
        m_fx.zori().afterApply = FakeZori::AfterApply::drop;
        awaitTask(state->c->send({{"kind", "mission_review"}, {"missionId", "m1"}, {"decision", "not_yet"}}));
        QVERIFY(state->c->pendingCommand);
        awaitTask(state->_playOnThisPhone());
        // The count is still 1 from the earlier hand-over, so the second request stopped before
        // the starter was called.
        QCOMPARE(starts, 1);
    }

    void theKidHubCreatesNoReward()
    {
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::kidInputs());
        // Three parent actions are called directly on a kid hub, so the refusal has to come from
        // the methods themselves and not from hidden buttons.
        state->_createReward();
        state->_devices();
        awaitTask(state->_practiceWorkspace());
        // The first two calls are not awaited, so pending events run before the test concludes
        // that no page opened.
        QCoreApplication::processEvents();
        QVERIFY(m_fx.opened.isEmpty());
        QCOMPARE(m_fx.navigator->depth(), 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubMovesTest)
#include "zori_hub_moves_test.moc"
