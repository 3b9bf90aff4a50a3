/*
 * Drives the Missions tab of the family hub against a fake service and reads back the widgets it
 * draws. Before each test the fixture starts and child p1 is seeded with one mission per status
 * and one pending reward request, so the first read of the hub already carries them. Most tests
 * then copy the controller's presentation, edit the copy, put it back and call _changed(), because
 * the edit alone draws nothing. The cards are compared by object name and in order. The history
 * test works the same way but opens the hub without choosing a tab.
 */
#include "zori_hub_fixture.h"

#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_cards.h"
#include "kit/ui/clamped_label.h"

#include <QPushButton>
#include <QSignalSpy>

namespace {

// Status and stars change places between this helper and FakeZori::mission(), which takes the
// stars second. The title is set afterwards, over whatever the fake put there, so that a test can
// tell two copies of one mission apart by their text.
QJsonObject zmpMission(const QString &id, const QString &status, const QString &title, qint64 stars = 5)
{
    QJsonObject mission = FakeZori::mission(id, stars, status);
    mission.insert("title", title);
    return mission;
}

} // namespace

class ZoriMissionsPageTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;
    // One constant serves to override the route and to count its requests, so both speak of the
    // same path. It is the route for further pages; the hub's first read goes to the path without
    // the last part.
    const QString kPage = FakeFamilyService::kGateway + "/families/f1/players/p1/zori/zoriMissions";

    // Opens the parent's hub straight on the Missions tab. With wait it returns only once the
    // first read is confirmed and commands are allowed. QVERIFY cannot be used here because it
    // returns without a value, so a hub that never gets ready ends the whole run through qFatal.
    // Pass false when the test holds back the first read, since the wait could then not succeed.
    ZoriHubState *openMissions(bool wait = true)
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        inputs.focused = true;
        inputs.initialTab = QStringLiteral("Missions");
        m_fx.open(inputs);
        if (wait && (!m_fx.confirmed() || !detail::spinUntil([this] { return m_fx.state()->c->canAct(); }, 10000)))
            qFatal("the hub cannot act");
        return m_fx.state();
    }

    // Names of the mission cards on the page, in the order findChildren meets them. The prefix
    // test leaves out other expandable cards, such as reward requests. A name joins id and
    // occurrence: id "a1" with occurrence 0 is "mission-a1-0". The Missions page must be showing,
    // as the result of shown() is used unchecked.
    QStringList cards() const
    {
        QStringList ids;
        for (ZoriExpandableCard *card : m_fx.shown("hub-page-Missions")->findChildren<ZoriExpandableCard *>())
            if (card->isVisibleTo(m_fx.hub) && card->objectName().startsWith(QLatin1String("mission-")))
                ids.append(card->objectName());
        return ids;
    }

    // Clicks the real filter button and waits until the state has taken the value. It waits for
    // the state only, not for a drawn frame.
    void filter(const QString &name)
    {
        QTest::mouseClick(m_fx.shown<QAbstractButton>("mission-filter-" + name), Qt::LeftButton);
        if (!detail::spinUntil([&] { return m_fx.state()->missionFilter == name; }, 5000))
            qFatal("the filter did not change");
    }

private Q_SLOTS:
    void init()
    {
        // The service must be started before its child can be seeded, and the seeding must come
        // before a test opens the hub. The five statuses cover the three filters: ACTIVE is
        // running, APPROVED is completed, and PENDING, EXPIRED and CANCELLED are incomplete.
        m_fx.start();
        m_fx.zori().child("p1").missions = {zmpMission("m1", "ACTIVE", "Read"), zmpMission("m2", "PENDING", "Listed copy"),
                                            zmpMission("m3", "EXPIRED", "Late"), zmpMission("m4", "CANCELLED", "Stopped"),
                                            zmpMission("m5", "APPROVED", "Done")};
        m_fx.zori().child("p1").redemptions = {QJsonObject{{"id", "r1"}, {"title", "Ice cream"}, {"stars", 3}, {"status", "PENDING"}}};
    }
    void cleanup() { m_fx.stop(); }

    void filtersGroupTheMergedList()
    {
        ZoriHubState *state = openMissions();
        // The same mission waiting for review shows once, as listed.
        QVariantMap presentation = *state->c->presentation;
        // m2 is in both the mission list and the reviews under the same id, with different titles
        // to show which copy wins. m6 is in the reviews alone and must still appear, after the
        // listed missions.
        presentation.insert("pendingReviews", QVariantList{QVariantMap{{"id", "m2"}, {"occurrence", qint64(0)},
                                                                       {"status", "PENDING"}, {"title", "Review copy"}},
                                                           QVariantMap{{"id", "m6"}, {"occurrence", qint64(0)},
                                                                       {"status", "PENDING"}, {"title", "Only reviewed"}}});
        state->c->presentation = presentation;
        state->_changed();
        QCOMPARE(cards(), QStringList{"mission-m1-0"});
        // The reward request belongs to the "Incomplete" filter, so it must be absent while
        // "Running" is chosen.
        QVERIFY(!m_fx.shown("redemption-r1"));
        // A card is opened here only so that the filter change below has something to close;
        // otherwise the check for an empty openId() would pass without proving anything.
        state->cardGroup->toggle("mission-m1-0", m_fx.shown("mission-m1-0"));
        filter("Incomplete");
        QVERIFY(!state->cardGroup->openId());
        QCOMPARE(cards(), (QStringList{"mission-m2-0", "mission-m3-0", "mission-m4-0", "mission-m6-0"}));
        QVERIFY(m_fx.texts().contains("Listed copy"));
        QVERIFY(!m_fx.texts().contains("Review copy"));
        QVERIFY(m_fx.texts().contains("Reward requests"));
        QVERIFY(m_fx.shown("redemption-r1"));
        filter("Completed");
        QCOMPARE(cards(), QStringList{"mission-m5-0"});
        // Any other filter value counts as "Running".
        state->missionFilter = "Someday";
        state->_changed();
        QCOMPARE(cards(), QStringList{"mission-m1-0"});
    }

    void changesOfOneTurnAreDrawnOnce()
    {
        ZoriHubState *state = openMissions();
        // The hub must be fully drawn before the spy is made, or frames left over from opening
        // would be counted with those of the test.
        QVERIFY(m_fx.drawn());
        QSignalSpy frames(m_fx.hub.data(), &ZoriHub::built);
        const ZoriShell *before = m_fx.hub->shell();
        state->missionFilter = "Completed";
        // The signal is sent three times with two different changes in between. The count is still
        // 0 afterwards because the drawing is posted to the event loop, not done inside the
        // signal.
        Q_EMIT state->rebuild();
        Q_EMIT state->rebuild();
        state->c->error = QStringLiteral("Something went wrong.");
        Q_EMIT state->rebuild();
        QCOMPARE(frames.count(), 0);
        // The hub's own posted frame, alone of what the loop holds.
        QCoreApplication::sendPostedEvents(m_fx.hub, QEvent::MetaCall);
        QCOMPARE(frames.count(), 1);
        // A frame replaces the whole shell, so widget pointers taken before a rebuild must not be
        // used after it. The old pointer is only compared here.
        QVERIFY(m_fx.hub->shell() != before);
        QVERIFY(m_fx.hub->settled());
        // The one frame holds every change of the turn.
        QCOMPARE(cards(), QStringList{"mission-m5-0"});
        QVERIFY(m_fx.shown("hub-error"));
    }

    void aLongListIsDrawnInFullAndInOrder()
    {
        ZoriHubState *state = openMissions();
        QVariantList items;
        QStringList running;
        QStringList incomplete;
        for (int index = 0; index < 90; ++index) {
            // Every third item is pending: a0, a3, a6 and so on give 30 incomplete missions, and
            // a1, a2, a4 and so on give 60 running ones. Mixing them shows that filtering keeps
            // the order of the list.
            const bool pending = index % 3 == 0;
            const QString id = QStringLiteral("a%1").arg(index);
            items.append(QVariantMap{{"id", id}, {"occurrence", qint64(0)}, {"title", id},
                                     {"status", pending ? "PENDING" : "ACTIVE"}, {"stars", qint64(2)}});
            (pending ? incomplete : running).append("mission-" + id + "-0");
        }
        QVariantMap presentation = *state->c->presentation;
        presentation.insert("missions", QVariantMap{{"items", items}});
        state->c->presentation = presentation;
        state->_changed();
        QCOMPARE(cards(), running);
        // A filter change while the list is still being filled: the old list takes no more cards, and
        // the new one is drawn alone, in full.
        state->_changed();
        // Delivers the posted frame and nothing else, which stops the hub in the middle of its
        // work: the shell is there, but settled() is still false and fewer than the 60 running
        // cards exist.
        QCoreApplication::sendPostedEvents(m_fx.hub, QEvent::MetaCall);
        QVERIFY(!m_fx.hub->settled());
        // The next frame may delete this list together with its shell, so it is held by a
        // QPointer. The later check accepts either outcome: the list is gone, or it still has
        // exactly the cards it had at this moment.
        const QPointer<QWidget> old = m_fx.hub->shell()->findChild<QWidget *>("missions-list");
        QVERIFY(old);
        const qsizetype drawnEarly = old->findChildren<ZoriExpandableCard *>().size();
        QVERIFY(drawnEarly < running.size());
        // The filter is set directly, without the helper, because the helper spins the event loop
        // and could let the old list fill up first.
        state->missionFilter = "Incomplete";
        Q_EMIT state->rebuild();
        QCOMPARE(cards(), incomplete);
        QVERIFY(!old || old->findChildren<ZoriExpandableCard *>().size() == drawnEarly);
        filter("Running");
        QCOMPARE(cards(), running);
    }

    void theUnconfirmedLine()
    {
        // With no missions to draw, the page has room for the line that explains why nothing is
        // listed.
        m_fx.zori().child("p1").missions.clear();
        // The route is held before the hub opens, so the very first read is the one that stays
        // unanswered.
        m_fx.service().backend().overrideRoute("GET", FakeFamilyService::kGateway + "/families/f1/players/p1/zori",
                                               FakeReply::json(QJsonObject()).heldUntilReleased());
        ZoriHubState *state = openMissions(false);
        QVERIFY(detail::spinUntil([&] { return m_fx.service().backend().heldCount() == 1; }, 10000));
        state->_changed();
        QVERIFY(m_fx.texts().contains("Checking your missions… You can keep exploring."));
        m_fx.service().backend().reset();
        // Now the read ends in a 503 where before it had no answer at all. Both leave the hub
        // unconfirmed, but the wording changes from checking to asking for a connection.
        m_fx.service().failRoute("/families/f1/players/p1/zori", FakeReply::empty(503));
        awaitTask(state->c->refresh(true));
        QVERIFY(m_fx.texts().contains("Connect to see your confirmed missions."));
    }

    void moreMissionsLoadsOncePerPressAndKeepsRowsOnFailure()
    {
        m_fx.zori().child("p1").missions = {zmpMission("m1", "ACTIVE", "Read")};
        ZoriHubState *state = openMissions();
        QVariantMap presentation = *state->c->presentation;
        // The items are carried over unchanged and only a cursor is added, which makes the button
        // appear. The cursor has a space and a slash in it, so the later comparison of "after"
        // also proves that it is encoded into the query and arrives whole.
        presentation.insert("missions", QVariantMap{{"items", presentation.value("missions").toMap().value("items")},
                                                    {"nextCursor", "c 1/2"}});
        state->c->presentation = presentation;
        state->_changed();
        // The answer is held so that the loading state can be examined before the page arrives. It
        // carries no nextCursor, which is why the button is gone once m7 has been added.
        m_fx.service().backend().overrideRoute(
            "GET", kPage,
            FakeReply::json(QJsonObject{{"items", QJsonArray{zmpMission("m7", "ACTIVE", "Paged")}}}).heldUntilReleased());
        auto *more = m_fx.shown<QPushButton>("more-missions");
        QVERIFY(more && more->isEnabled());
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.service().backend().heldCount() == 1; }, 10000));
        // A second press while the page loads does nothing.
        awaitTask(state->_more("missions", "zoriMissions"));
        // The button is looked up again because a redraw may have replaced the one that was
        // clicked.
        QVERIFY(!m_fx.shown<QPushButton>("more-missions")->isEnabled());
        QCOMPARE(m_fx.service().backend().requestCount("GET", kPage), 1);
        QCOMPARE(m_fx.service().backend().lastRequest().queryValue("after"), QStringLiteral("c 1/2"));
        m_fx.service().backend().releaseHeld();
        QVERIFY(detail::spinUntil([&] { return cards().size() == 2; }, 10000));
        QCOMPARE(cards(), (QStringList{"mission-m1-0", "mission-m7-0"}));
        QVERIFY(!m_fx.shown("more-missions"));

        // A page whose items are not a list: the error, and the rows stay.
        QVariantMap again = *state->c->presentation;
        // The last page removed the cursor, so a new one is put in to have another page to ask
        // for. The rows m1 and m7 stay in the copied map.
        QVariantMap missions = again.value("missions").toMap();
        missions.insert("nextCursor", "c2");
        again.insert("missions", missions);
        state->c->presentation = again;
        m_fx.service().backend().overrideRoute("GET", kPage, FakeReply::json(QJsonObject{{"items", "none"}}));
        awaitTask(state->_more("missions", "zoriMissions"));
        QCOMPARE(state->c->error, ZoriHubState::kMoreFailed);
        QCOMPARE(cards(), (QStringList{"mission-m1-0", "mission-m7-0"}));
        // A failed load must also leave this flag cleared.
        QVERIFY(!state->confirming);
    }

    void aPendingCommandDisablesTheButtons()
    {
        ZoriHubState *state = openMissions();
        QVariantMap presentation = *state->c->presentation;
        QVariantMap missions = presentation.value("missions").toMap();
        // The cursor is there only to bring up the button for more missions. All three buttons are
        // first seen enabled, so that their later state can be put down to the waiting command.
        missions.insert("nextCursor", "c1");
        presentation.insert("missions", missions);
        state->c->presentation = presentation;
        state->_changed();
        QVERIFY(m_fx.shown<QPushButton>("create-mission")->isEnabled());
        QVERIFY(m_fx.shown<QPushButton>("mission-ideas")->isEnabled());
        QVERIFY(m_fx.shown<QPushButton>("more-missions")->isEnabled());
        // The fake applies the command but loses the answer, so the controller cannot know the
        // outcome and keeps the command pending.
        m_fx.zori().afterApply = FakeZori::AfterApply::drop;
        awaitTask(state->c->send({{"kind", "mission_review"}, {"missionId", "m2"}, {"decision", "not_yet"}}));
        QVERIFY(state->c->pendingCommand);
        // The edited presentation is put back after the send, so the cursor and its button are
        // present whatever the send did to the presentation.
        state->c->presentation = presentation;
        state->_changed();
        QVERIFY(!m_fx.shown<QPushButton>("create-mission")->isEnabled());
        QVERIFY(!m_fx.shown<QPushButton>("mission-ideas")->isEnabled());
        QVERIFY(!m_fx.shown<QPushButton>("more-missions")->isEnabled());
    }

    void historyRows()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        m_fx.open(inputs);
        QVERIFY(m_fx.confirmed());
        ZoriHubState *state = m_fx.state();
        QVariantMap presentation = *state->c->presentation;
        // The amount comes from the "earned" entry, even when another stands first: the first row
        // has an allowance debit of 9 and an earned credit of 5 and shows +5. A debit of 3 shows
        // as −3, with a real minus sign and not a hyphen. The row with an empty list and the one
        // with no entries show no amount, and a missing reason becomes "Family moment".
        presentation.insert("history",
                            QVariantList{QVariantMap{{"source", "mission"}, {"reason", "Read a story"},
                                                     {"entries", QVariantList{QVariantMap{{"kind", "allowance"}, {"direction", "debit"}, {"amount", 9}},
                                                                              QVariantMap{{"kind", "earned"}, {"direction", "credit"}, {"amount", 5}}}}},
                                         QVariantMap{{"source", "reward"}, {"reason", "Ice cream"},
                                                     {"entries", QVariantList{QVariantMap{{"kind", "earned"}, {"direction", "debit"}, {"amount", 3}}}}},
                                         QVariantMap{{"source", "reward"}, {"reason", "A hug"}, {"entries", QVariantList()}},
                                         QVariantMap{{"source", "mission"}}});
        state->c->presentation = presentation;
        state->_changed();
        QVERIFY(m_fx.shown<ZoriExpandableCard>("recent"));
        m_fx.hub->history();
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("zori-detail") != nullptr; }, 5000));
        QStringList amounts;
        QStringList reasons;
        for (QWidget *row : m_fx.inSheet("zori-detail")->findChildren<QWidget *>("history-row")) {
            if (!row->isVisible())
                continue;
            // fullText() gives the whole reason even where the label has to shorten what it
            // displays.
            reasons.append(row->findChild<ClampedLabel *>("history-reason")->fullText());
            // A row without an amount label is recorded as an empty string, which keeps amounts
            // and reasons the same length and in step.
            auto *amount = row->findChild<QLabel *>("history-amount");
            amounts.append(amount ? amount->text() : QString());
        }
        QCOMPARE(reasons, (QStringList{"Read a story", "Ice cream", "A hug", "Family moment"}));
        QCOMPARE(amounts, (QStringList{"+5 Reduz", "−3 Reduz", "", ""}));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriMissionsPageTest)
#include "zori_missions_page_test.moc"
