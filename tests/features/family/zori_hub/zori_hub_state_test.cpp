/*
 * Tests the object behind the hub over its whole life: opening, switching child, changing pages,
 * reacting to progress and commands, and closing. A test prepares inputs, hooks and service
 * routes, opens the hub through the fixture, and usually waits for confirmed() before it reads the
 * state's fields. Hooks and routes are set before the hub opens, because opening already starts
 * the first read. Work that outlives its moment is a recurring theme: a switch of child, a closed
 * hub or a change of session must stop earlier work from being applied.
 */
#include "manual_clock.h"
#include "zori_hub_fixture.h"

#include "backend/auth/held_session_tokens.h"
#include "backend/auth/token_store.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_cards.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/records/schedule/kid_centre_schedule_repository.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

class ZoriHubStateTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

private Q_SLOTS:
    void init() { m_fx.start(); }
    void cleanup() { m_fx.stop(); }

    void switchingChildDropsTheFirstChildsFlowState()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.children = ZoriHubFixture::family();
        m_fx.open(inputs);
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        // Opening the hub already stores its child as the family's last selection; the switch
        // below must replace it with p2.
        QCOMPARE(ZoriFamilySelection::last("f1"), std::optional<QString>("p1"));
        // A mission start of Ava's is under way.
        const QVariantMap mission{{"id", "m1"}, {"occurrence", 0}, {"status", "ACTIVE"}};
        // The fields are written by hand to place the hub in the middle of a mission start without
        // launching a game. Each of them describes p1 and would be wrong if it were still set once
        // p2 is shown.
        state->launching = true;
        state->launchingMission = mission;
        state->acceptedMission = mission;
        state->acceptedAnswer = QVariantMap{{"item", mission}};
        state->outcomeItem = mission;
        state->settlementPending = true;
        // The counter has to rise with the switch, so that a load of saved attempts begun for p1
        // can be told from one begun for p2.
        const int generation = state->attemptsGeneration;
        // The same revision is used in the checks after the switch. The session does not change in
        // this test, so _sameIdentity turning false for p1 is due to the child alone.
        const int revision = SessionScopeChanges::revision();
        QVERIFY(state->_sameIdentity("p1", revision));

        // (The quiet mission check after the first read may still be sending.)
        QVERIFY(detail::spinUntil([&] {
            auto *orb = m_fx.shown<QAbstractButton>("child-orb-button-p2");
            return orb && orb->isEnabled();
        }, 10000));
        // Looked up again instead of kept from the wait, since a rebuild may have put another
        // widget in its place.
        auto *orb = m_fx.shown<QAbstractButton>("child-orb-button-p2");
        QTest::mouseClick(orb, Qt::LeftButton);
        // Both conditions are needed: the new playerId alone would not show that p2's own read has
        // been confirmed.
        QVERIFY(detail::spinUntil([&] { return state->c->playerId == "p2" && state->c->confirmed; }, 10000));

        QVERIFY(!state->launching);
        QVERIFY(!state->launchingMission && !state->acceptedMission && !state->acceptedAnswer && !state->outcomeItem);
        QVERIFY(!state->settlementPending);
        QVERIFY(state->attemptsGeneration > generation);
        QCOMPARE(state->_selected, QStringLiteral("p2"));
        QCOMPARE(ZoriFamilySelection::last("f1"), std::optional<QString>("p2"));
        // Ava's flow, waking up now, sees that its identity is gone.
        QVERIFY(!state->_sameIdentity("p1", revision));
        QVERIFY(state->_sameIdentity("p2", revision));
        QVERIFY(!m_fx.shown("hub-open-mission"));
    }

    // Kid Mode and a paired device hold the child's credential and no signed-in session: the kid
    // hub still reads the child's presentation, with that credential.
    void aKidHubWithoutASessionReadsWithTheChildsCredential()
    {
        // The runtime lets go of the session before the manager is destroyed, the same order that
        // the session helper's stop() uses. After these two lines only the child's token is left
        // to sign requests with.
        SessionRuntime::resetForTesting();
        m_fx.session.manager.reset();
        const QString child = FakeFamilyService::childToken(QStringLiteral("p1"));
        // Has to be stored before the hub opens, because opening sends the first read and the
        // check below looks at exactly that request.
        awaitTask(TokenStore().saveToken(child));
        m_fx.open(ZoriHubFixture::kidInputs());
        QVERIFY(m_fx.confirmed());
        const QList<FakeRequest> reads = m_fx.service().requests(QStringLiteral("/player/zori"), "GET");
        QVERIFY(!reads.isEmpty());
        QCOMPARE(reads.first().header("Authorization"), QByteArray("Bearer ") + child.toUtf8());
    }

    // The same hub keys the child's own centre lessons with the child's credential: without a
    // signed-in session the owner key still comes from the credential's scope.
    void aKidHubWithoutASessionKeysTheCentreScheduleWithTheChildsCredential()
    {
        SessionRuntime::resetForTesting();
        m_fx.session.manager.reset();
        awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
        m_fx.open(ZoriHubFixture::kidInputs());
        QVERIFY(m_fx.confirmed());
        // Asks for the two weeks from 4 to 17 May 2026. The key is the prefix followed by a JSON
        // array, which the lines below take apart.
        const QString key = awaitTask(
            m_fx.state()->kidSchedule().cacheKey(QStringLiteral("learner-1"), QDate(2026, 5, 4), QDate(2026, 5, 17)));
        QVERIFY2(key.startsWith(KidCentreScheduleRepository::kCachePrefix), qPrintable(key));
        const QJsonArray parts =
            QJsonDocument::fromJson(key.mid(KidCentreScheduleRepository::kCachePrefix.size()).toUtf8()).array();
        QCOMPARE(parts.size(), 5);
        // The owner key: the credential's scope, its family, player and issuer.
        const QJsonArray owner = QJsonDocument::fromJson(parts.at(0).toString().toUtf8()).array();
        // The first of the five parts is itself a JSON array kept as a string, which is why it is
        // parsed a second time. Its entries 1 and 2 are the family f1 and the player p1, known
        // here only through the child's token.
        QCOMPARE(owner.size(), 4);
        QCOMPARE(owner.at(1).toString(), QStringLiteral("f1"));
        QCOMPARE(owner.at(2).toString(), QStringLiteral("p1"));
        QCOMPARE(parts.at(2).toString(), QStringLiteral("learner-1"));
    }

    // The same page name leads to different pages in the two modes. For a child, "Missions" and
    // "Family Missions" both become "Do", and "Existing Rewards" becomes "Rewards"; for a parent,
    // "Missions" and "Existing Rewards" keep their names.
    void pagesOfEachMode_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<QString>("initialTab");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("goTo");
        QTest::addColumn<QString>("after");
        QTest::newRow("kid Missions") << true << "Missions" << "Do" << "Existing Rewards" << "Rewards";
        QTest::newRow("kid Existing Rewards") << true << "Existing Rewards" << "Rewards" << "Family Missions" << "Do";
        QTest::newRow("kid Me") << true << "Me" << "Me" << "Missions" << "Do";
        QTest::newRow("parent Missions") << false << "Missions" << "Missions" << "Existing Rewards" << "Existing Rewards";
    }

    void pagesOfEachMode()
    {
        QFETCH(bool, kidMode);
        QFETCH(QString, initialTab);
        QFETCH(QString, expected);
        QFETCH(QString, goTo);
        QFETCH(QString, after);
        ZoriHubInputs inputs = kidMode ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs();
        inputs.initialTab = initialTab;
        m_fx.open(inputs);
        ZoriHubState *state = m_fx.state();
        QCOMPARE(state->_tab, expected);
        QVERIFY(m_fx.shown("hub-page-" + expected));

        // Changing the page collapses the open card; the same page again changes nothing.
        state->cardGroup->toggle("card", nullptr);
        // Created after the hub is open and the card is toggled, so it counts only the rebuilds
        // that the two _go calls cause: none for the page already shown, one for the other.
        QSignalSpy rebuilds(state, &ZoriHubState::rebuild);
        state->_go(expected);
        QCOMPARE(rebuilds.count(), 0);
        QVERIFY(state->cardGroup->isOpen("card"));
        state->_go(goTo);
        QCOMPARE(state->_tab, after);
        QVERIFY(!state->cardGroup->openId());
        QCOMPARE(rebuilds.count(), 1);
    }

    // An empty flow means that the action only changes the tab and pushes no route. In the last
    // row there is no action at all: the suggested game alone opens the workspace, with "hangman"
    // passed on as "diraziru".
    void initialActionsRunOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suggestedGame");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("catalogue-rewards") << "catalogue-rewards" << "" << "Rewards" << "" << QVariantMap();
        QTest::newRow("visual-create") << "visual-create" << "" << "Create" << "" << QVariantMap();
        QTest::newRow("login") << "login" << "" << "Home" << "/family/devices"
                               << QVariantMap{{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"}, {"issue", true}};
        QTest::newRow("messages") << "messages" << "" << "Home" << "/family/encouragement"
                                  << QVariantMap{{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"},
                                                 {"kidMode", false}, {"section", "messages"}};
        QTest::newRow("hangman") << "" << "hangman" << "Home" << "/family/practice-workspace"
                                 << QVariantMap{{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"},
                                                {"tab", 1}, {"missionMode", true}, {"game", "diraziru"}};
    }

    void initialActionsRunOnce()
    {
        QFETCH(QString, action);
        QFETCH(QString, suggestedGame);
        QFETCH(QString, tab);
        QFETCH(QString, flow);
        QFETCH(QVariantMap, arguments);
        // The first read waits until the test lets it go.
        int reads = 0;
        // Only the first read is held back. The counter rises with each request, so the later
        // refresh is answered at once and cannot block the test.
        m_fx.service().backend().overrideRoute("GET", FakeFamilyService::kGateway + "/families/f1/players/p1/zori",
                                               [&](const FakeRequest &) {
                                                   FakeReply reply = FakeReply::json(m_fx.zori().presentation("p1"));
                                                   if (reads++ == 0)
                                                       reply.heldUntilReleased();
                                                   return reply;
                                               });
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.focused = true;
        // Left unset when the row has no action, so the hub sees no action instead of an empty
        // one.
        if (!action.isEmpty())
            inputs.initialAction = action;
        if (!suggestedGame.isEmpty())
            inputs.suggestedGame = suggestedGame;
        // Recording starts before the hub opens, since an initial action may push its page while
        // the hub is still waiting for its first read.
        m_fx.recordPages();
        m_fx.open(inputs);
        ZoriHubState *state = m_fx.state();
        // Makes sure that the read has reached the service and is waiting there. The events
        // processed next then give an action that runs too early the chance to show itself.
        QVERIFY(detail::spinUntil([&] { return m_fx.service().backend().heldCount() == 1; }, 10000));
        QCoreApplication::processEvents();
        // Only the catalogue actions are held to waiting for the read; for the other rows nothing
        // is claimed about this moment.
        if (action.startsWith("catalogue-")) {
            // Nothing before the first confirmed read.
            QVERIFY(!state->initialActionDone);
            QCOMPARE(state->_tab, QStringLiteral("Home"));
        }
        m_fx.service().backend().releaseHeld();
        QVERIFY(m_fx.confirmed());
        // The tab and the route can change at different times, so both are awaited. For a row
        // without a route the tab alone decides.
        QVERIFY(detail::spinUntil([&] { return state->_tab == tab && (flow.isEmpty() || m_fx.opened.size() == 1); }, 10000));
        if (!flow.isEmpty()) {
            QCOMPARE(m_fx.opened.first().first, flow);
            QCOMPARE(m_fx.opened.first().second, arguments);
            // Takes the opened page away, so that the hub is on top again when its tab is changed.
            QVERIFY(m_fx.navigator->pop());
        }
        // Later changes never run it again.
        state->_go("More");
        // A forced refresh brings another confirmed read, the same event that let a catalogue
        // action run. The tab must stay on "More" and the number of opened routes must not grow.
        awaitTask(state->c->refresh(true));
        QCoreApplication::processEvents();
        QCOMPARE(state->_tab, QStringLiteral("More"));
        QCOMPARE(m_fx.opened.size(), flow.isEmpty() ? 0 : 1);
    }

    void progressChangesMarkTheCalendarAndSettleTheWatchedLearner()
    {
        int invalidations = 0;
        ZoriHubState::calendarInvalidation() = [&] { ++invalidations; };
        // The settlement delay runs on this clock, so the test decides when it ends and does not
        // have to wait in real time.
        ManualClock clock;
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // Makes learner-1 the learner whose progress the hub watches. Changes of another learner
        // still mark the calendar but must schedule no settlement.
        inputs.arcadeId = QStringLiteral("learner-1");
        m_fx.open(inputs, clock);
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        const int reads = m_fx.service().requestCount("/player/zori", "GET");

        ProgressChanges::notify("someone-else");
        QVERIFY(detail::spinUntil([&] { return invalidations == 1; }, 5000));
        QVERIFY(!state->settlementPending);
        QVERIFY(!state->settlementScheduled());

        // Each notice marks the calendar, so the count goes from 1 to 3, while the two together
        // leave a single settlement scheduled.
        ProgressChanges::notify("learner-1");
        ProgressChanges::notify("learner-1");
        QVERIFY(detail::spinUntil([&] { return invalidations == 3; }, 5000));
        QVERIFY(state->settlementPending);
        QVERIFY(state->settlementScheduled());
        clock.advance(ZoriHubState::kSettlementDelay);
        // Two changes within the delay: one forced refresh.
        QCOMPARE(state->settlementRuns(), 1);
        QVERIFY(!state->settlementPending);
        // One read more than before the notices: the change of someone-else and the second change
        // of learner-1 have caused none of their own.
        QVERIFY(detail::spinUntil([&] { return m_fx.service().requestCount("/player/zori", "GET") == reads + 1; }, 10000));
    }

    void anAcceptedCommandMarksTheCalendarOnceAndSwitchesTheFilter()
    {
        int invalidations = 0;
        ZoriHubState::calendarInvalidation() = [&] { ++invalidations; };
        m_fx.open(ZoriHubFixture::parentInputs());
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        QCOMPARE(state->missionFilter, QStringLiteral("Running"));
        const auto answer = awaitTask(state->c->send(
            QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}}));
        QVERIFY(answer);
        QVERIFY(m_fx.confirmed());
        // Approving the mission moves the filter from "Running" to "Completed", where the reviewed
        // mission is now to be found.
        QCOMPARE(state->missionFilter, QStringLiteral("Completed"));
        QCOMPARE(invalidations, 1);
        // The same command seen again: nothing more.
        state->missionFilter = QStringLiteral("Running");
        // Runs the change handler again with the accepted command unchanged. The filter was put
        // back to "Running" just before, so a second reaction would show up as "Completed" or as a
        // second invalidation.
        state->_changed();
        QCOMPARE(state->missionFilter, QStringLiteral("Running"));
        QCOMPARE(invalidations, 1);
    }

    void newChildrenListReplacesTheControllersChildren()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.children = ZoriHubFixture::family(1);
        m_fx.open(inputs);
        ZoriHubState *state = m_fx.state();
        QCOMPARE(state->c->children.size(), 1);
        // Emptying the controller's list makes a replacement visible: the size stays 0 when
        // setInputs leaves the list alone and goes back to 1 when it takes the new one.
        state->c->children.clear();
        // The same list object again: nothing changes.
        m_fx.hub->setInputs(inputs);
        QCOMPARE(state->c->children.size(), 0);
        // Equal content in a new list object replaces them.
        inputs.children = ZoriHubFixture::family(1);
        // The content equals that of the first list, so what counts is which list object is given
        // and not whether the children differ.
        m_fx.hub->setInputs(inputs);
        QCOMPARE(state->c->children.size(), 1);
    }

    void closingTheHubAppliesNothingAndSendsNothing()
    {
        m_fx.open(ZoriHubFixture::kidInputs());
        QVERIFY(m_fx.confirmed());
        // Closing may destroy the state, so it is held by a QPointer, which turns null in that
        // case. The later uses that could follow a deletion are guarded by it.
        const QPointer<ZoriHubState> state = m_fx.state();
        // This copy outlives the hub. It reports being closed after the pop, which shows that
        // copies share that condition with the controller's own repository.
        const FamilyRepository client = state->c->repository;
        // Serves as a marker: if the late reload were still applied, this entry would be replaced
        // and the checks below would notice.
        state->savedAttempts = {ZoriRecoveredAttempt{"m-earlier", 0, "s1", "learner-1", true, 0}};
        QSignalSpy rebuilds(state.data(), &ZoriHubState::rebuild);
        // Nothing held, as after a scope change: the reload's account check asks the keychain, so
        // it is still on its way when the hub closes.
        HeldSessionTokens::clear();
        // Started but not awaited, so that the pop on the next line closes the hub while the
        // reload is under way.
        auto reload = state->_reloadSavedAttempts();
        QVERIFY(m_fx.navigator->pop());
        QVERIFY(state->closed());
        QVERIFY(client.isClosed());
        // The reload has to run to its end even though the hub is closed. Only then do the checks
        // show that it changed nothing and caused no rebuild.
        awaitTask(std::move(reload));
        if (state) {
            QCOMPARE(state->savedAttempts.size(), 1);
            QCOMPARE(state->savedAttempts.first().missionId, QStringLiteral("m-earlier"));
        }
        QCOMPARE(rebuilds.count(), 0);

        // Taken after the reload has finished, so its own requests are included. Neither a
        // progress notice nor a forced refresh may add another.
        const int requests = int(m_fx.service().backend().requests().size());
        ProgressChanges::notify("learner-1");
        if (state)
            awaitTask(state->c->refresh(true));
        QCoreApplication::processEvents();
        QCOMPARE(int(m_fx.service().backend().requests().size()), requests);
    }

    // The account's balance counts only when its source is rewards_account and it is a whole
    // number. Otherwise the units given by the opener are used: 2500 from "legacy" and 2.5 from
    // the account both fall back to 700. With neither figure the result is empty.
    void derivedValuesReadThePresentation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QVariant>("balanceUnits");
        QTest::addColumn<QVariant>("inputUnits");
        QTest::addColumn<QVariant>("revez");
        const QVariant none;
        QTest::newRow("reward account") << "rewards_account" << QVariant(qint64(2500)) << QVariant(qint64(700))
                                        << QVariant(RevezWallet::formatUnits(2500));
        QTest::newRow("legacy uses the input") << "legacy" << QVariant(qint64(2500)) << QVariant(qint64(700))
                                               << QVariant(RevezWallet::formatUnits(700));
        QTest::newRow("account without a whole number") << "rewards_account" << QVariant(2.5) << QVariant(qint64(700))
                                                        << QVariant(RevezWallet::formatUnits(700));
        QTest::newRow("neither") << "legacy" << none << none << none;
    }

    void derivedValuesReadThePresentation()
    {
        QFETCH(QString, source);
        QFETCH(QVariant, balanceUnits);
        QFETCH(QVariant, inputUnits);
        QFETCH(QVariant, revez);
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        if (inputUnits.isValid())
            inputs.revezUnits = inputUnits.toLongLong();
        inputs.children = ZoriHubFixture::family();
        inputs.playerName = QStringLiteral("Until known");
        m_fx.open(inputs);
        ZoriHubState *state = m_fx.state();
        QVariantMap progress{{"source", source}};
        if (balanceUnits.isValid())
            progress.insert("balanceRevezUnits", balanceUnits);
        // Replaces the loaded data directly. No events are processed between here and the checks,
        // so the first read cannot overwrite it meanwhile.
        state->c->presentation = QVariantMap{
            {"earned", QVariantMap{{"balance", qint64(6)}}},
            {"allowance", QVariantMap{{"balance", "40"}}},
            {"progress", progress},
            {"redemptions", QVariantMap{{"items", QVariantList{QVariantMap{{"id", "r1"}, {"status", "PENDING"}},
                                                               QVariantMap{{"id", "r2"}, {"status", "APPROVED"}},
                                                               QVariantMap{{"id", "r3"}, {"status", "PENDING"}}}}}}};
        QCOMPARE(state->_revez(), revez.isValid() ? std::optional<QString>(revez.toString()) : std::nullopt);
        QCOMPARE(state->_balance(), std::optional<qint64>(6));
        // A figure that is no number is none.
        QVERIFY(!state->_allowance());
        // Of the three redemptions, r1 and r3 are PENDING and r2 is already approved. The order of
        // the list is kept, so r3 comes second.
        const QVariantList pending = state->_pendingRewards();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(1).toMap().value("id").toString(), QStringLiteral("r3"));
        // The children's name wins over the opener's.
        QCOMPARE(state->_childName(), QStringLiteral("Ava"));
        QVERIFY(state->_showZoriFeedback());
        QVERIFY(!state->_canPlayOnThisPhone());
    }

    void theKidBindingTakesOnlyCalendarReminders()
    {
        m_fx.open(ZoriHubFixture::kidInputs());
        ZoriHubState *state = m_fx.state();
        QVERIFY(state->pushBinding());
        // Acceptance is decided by "type" alone here, and a tap without one is refused. openTap
        // below goes by "destination" instead.
        QVERIFY(ZoriHubState::acceptsTap({{"type", "calendar_reminder"}}));
        QVERIFY(!ZoriHubState::acceptsTap({{"type", "family_message"}}));
        QVERIFY(!ZoriHubState::acceptsTap({}));
        QVERIFY(m_fx.confirmed());
        QVERIFY(state->pushReady());

        m_fx.recordPages();
        state->openTap({{"destination", "calendar"}, {"day", "2026-03-04"}, {"calendarId", "cal-7"}});
        // "soon" is no date, so the calendar still opens at the item but without a day. The tap
        // for "messages" after it opens nothing, which leaves two routes for three taps.
        state->openTap({{"destination", "calendar"}, {"day", "soon"}, {"calendarId", "cal-8"}});
        state->openTap({{"destination", "messages"}});
        QCOMPARE(m_fx.opened.size(), 2);
        QCOMPARE(m_fx.opened.at(0).first, QStringLiteral("/family/calendar"));
        QCOMPARE(m_fx.opened.at(0).second, (QVariantMap{{"day", QDate(2026, 3, 4)}, {"itemId", "cal-7"}}));
        QCOMPARE(m_fx.opened.at(1).second, (QVariantMap{{"itemId", "cal-8"}}));

        // Announces a change of session while the hub is still open. The binding was ready for the
        // earlier session and must not go on taking taps for it.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!state->pushReady());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubStateTest)
#include "zori_hub_state_test.moc"
