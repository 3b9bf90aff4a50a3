/*
 * Seeds the fake service, opens the hub as parent or child, and checks both what is drawn and
 * which commands reach the service. Seeding comes before the hub is opened, because the first read
 * brings the data in; later changes go straight into the controller's state, followed by
 * _changed() or a page switch to draw them. Sheets are filled asynchronously, so the tests wait
 * for a named widget before they look at the others. Commands are checked twice: by the body that
 * was sent and by the ledger of the fake.
 */
#include "zori_hub_fixture.h"

#include "features/family/insights/learning_hub_screen.h"
#include "kit/family/family_wallet_cards.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_cards.h"

#include <QJsonDocument>
#include <QPushButton>

namespace {

// The requests share one reward and a price of 3, and the id is part of the title so that the
// cards can be told apart.
QJsonObject zrpRequest(const QString &id, const QString &status)
{
    return QJsonObject{{"id", id}, {"rewardId", "w1"}, {"title", "Movie night " + id}, {"stars", 3}, {"status", status}};
}

} // namespace

// The parent's "Zori" page, the progress sheet, and the family rewards page with its cards.
class ZoriRewardsPageTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

    // Collects the text of hidden labels as well, so finding a line here proves that the card has
    // it, not that it can be seen.
    QStringList labelsIn(QWidget *root) const
    {
        QStringList list;
        for (QLabel *label : root->findChildren<QLabel *>())
            list.append(label->text());
        return list;
    }


    // Opens the family rewards page and the card named `id` on it.
    QWidget *openCard(const QString &id)
    {
        // The page is opened anew for each card, so a test can call this again after a command has
        // redrawn the hub.
        m_fx.hub->galaxy();
        if (!detail::spinUntil([&] { return m_fx.inSheet(id) != nullptr; }, 5000))
            return nullptr;
        // Looked up again after the wait: what it delivers after the card appears may draw the page
        // anew, and the card the predicate saw is then an old frame's.
        QWidget *card = m_fx.inSheet(id);
        if (!card)
            return nullptr;
        // Opening the card may draw it again too, so the widget is looked up once more and the
        // pointer passed in here is not the one returned. The result can be null, and callers have
        // to check it.
        m_fx.state()->cardGroup->toggle(id, card);
        return m_fx.inSheet(id);
    }

private Q_SLOTS:
    void init() { m_fx.start(); }
    void cleanup()
    {
        // The fixture is stopped first, then up to 15 seconds are allowed for started tasks to
        // end, so that none runs on into the next test.
        m_fx.stop();
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
    }

    // The budget note counts the stars of active and pending missions only.
    void budgetNoteCountsOpenMissions_data()
    {
        QTest::addColumn<QList<QJsonObject>>("missions");
        QTest::addColumn<QString>("note");
        QTest::newRow("none") << QList<QJsonObject>{} << "0 Reduz per completion across open missions";
        // The open missions give 5 + 4 = 9. Each closed one is worth 100, so counting even one of
        // them by mistake would show at once.
        QTest::newRow("open and closed")
            << QList<QJsonObject>{FakeZori::mission("a", 5, "ACTIVE"), FakeZori::mission("b", 4, "PENDING"),
                                  FakeZori::mission("c", 100, "APPROVED"), FakeZori::mission("d", 100, "EXPIRED"),
                                  FakeZori::mission("e", 100, "CANCELLED")}
            << "9 Reduz per completion across open missions";
    }
    void budgetNoteCountsOpenMissions()
    {
        QFETCH(QList<QJsonObject>, missions);
        QFETCH(QString, note);
        m_fx.zori().child("p1").missions = missions;
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // A mission only waiting for review does not count.
        QVariantMap presentation = *state->c->presentation;
        // If this review were counted, the notes would read 50 and 59 in place of 0 and 9.
        presentation.insert("pendingReviews", QVariantList{QVariantMap{{"id", "r"}, {"stars", 50}, {"status", "PENDING"}}});
        state->c->presentation = presentation;
        state->_go("Zori");
        QVERIFY(m_fx.shown("zori-page-budget"));
        QVERIFY(labelsIn(m_fx.shown("zori-page-budget")).contains(note));
        // The child has neither of these by default here: topping up is off, and the starter offer
        // is not drawn until the capability is set, as the next test does.
        QVERIFY(!m_fx.shown<QPushButton>("zori-top-up")->isEnabled());
        QVERIFY(!m_fx.shown("zori-starter"));
    }

    // "Receive Reduz" sends one bare claim; its answer lost and retried still adds the starter
    // Reduz once, and the budget shows it after the refresh.
    void theStarterClaimCountsOnce()
    {
        FakeZori::Child &child = m_fx.zori().child("p1");
        // Both settings are needed for this scenario: the capability offers the claim, and the
        // allowance of 40 is what it pays.
        child.capabilities.insert("initialAllowance", true);
        child.starterAllowance = 40;
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        state->_go("Zori");
        // The claim is applied but its answer is lost, which is the case where a careless retry
        // would pay twice.
        m_fx.zori().afterApply = FakeZori::AfterApply::drop;
        m_fx.shown<QPushButton>("zori-receive")->click();
        // Waiting for both conditions matters: a pending command alone could still be on its way,
        // while this means that the attempt is over and the command was kept.
        QVERIFY(detail::spinUntil([&] { return state->c->pendingCommand && !state->c->sending; }, 10000));
        QVERIFY(!m_fx.shown<QPushButton>("zori-receive")->isEnabled());
        // The fake must answer again before the retry, or the second attempt would be lost like
        // the first.
        m_fx.zori().afterApply = FakeZori::AfterApply::answer;
        awaitTask(state->retryPending());
        QVERIFY(m_fx.confirmed());
        const QList<QJsonObject> bodies = m_fx.commandBodies();
        // QJsonObject returns its keys sorted, so the list can be compared directly. It shows that
        // the claim carries no amount.
        QCOMPARE(bodies.first().keys(), (QStringList{"kind", "requestId"}));
        QCOMPARE(bodies.first().value("kind").toString(), QStringLiteral("allowance_claim"));
        int starter = 0;
        // Counts the payments in the ledger of the service, since the screen alone could hide a
        // second one.
        for (const FakeZori::Transfer &move : m_fx.zori().ledger())
            starter += move.from == QLatin1String("starter") ? 1 : 0;
        QCOMPARE(starter, 1);
        // 140 is the 40 of the claim on top of 100; a claim paid twice would give 180.
        QCOMPARE(state->_allowance(), std::optional<qint64>(140));
    }

    // Without a "rewards_account" source the progress sheet keeps to the empty panel, balance or not.
    void progressSheetNeedsTheRewardsAccount_data()
    {
        QTest::addColumn<QJsonObject>("progress");
        QTest::addColumn<QStringList>("lines");
        // A balance is present, but without the source it must not be shown as the child's.
        QTest::newRow("no source") << QJsonObject{{"accountRevision", 1}, {"balanceRevezUnits", 5000}}
                                   << QStringList{"Their learning stays with them"};
        QTest::newRow("rewards account")
            << QJsonObject{{"accountRevision", 1}, {"source", "rewards_account"}, {"balanceRevezUnits", 5000},
                           {"xp", QJsonObject{{"total", 120}}}, {"streak", 4}}
            << QStringList{RevezWallet::formatUnits(5000) + " Revez", "120 learning XP · 4 day streak"};
        // The xp map exists but lacks its total, and the streak is missing altogether. Both become
        // a dash, not a 0 that would look like a real value.
        QTest::newRow("xp map without total")
            << QJsonObject{{"accountRevision", 1}, {"source", "rewards_account"}, {"balanceRevezUnits", 5000},
                           {"xp", QJsonObject{{"today", 3}}}}
            << QStringList{"— learning XP · — day streak"};
    }
    void progressSheetNeedsTheRewardsAccount()
    {
        QFETCH(QJsonObject, progress);
        QFETCH(QStringList, lines);
        m_fx.zori().child("p1").progress = progress;
        m_fx.openReady(ZoriHubFixture::kidInputs());
        m_fx.hub->legacyProgressDetail();
        // Which of the two panels appears depends on the row, so either one ends the wait.
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("progress-empty") || m_fx.inSheet("progress-revez"); }, 5000));
        QStringList shown;
        // Searches the whole window, because the sheet lies outside the hub's page, and keeps only
        // visible labels, so that text of covered or hidden parts does not count.
        for (QLabel *label : m_fx.navigator->window()->findChildren<QLabel *>())
            if (label->isVisible())
                shown.append(label->text());
        for (const QString &line : lines)
            QVERIFY2(shown.contains(line), qPrintable(line));
    }

    // The child's insights open only while the controller shows the hub's own child.
    void kidProgressWaitsForTheSameChild()
    {
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::kidInputs());
        // The controller is pointed at another child while the hub still belongs to p1. The call
        // can be awaited here because it ends without opening a page.
        state->c->playerId = QStringLiteral("p2");
        awaitTask(state->_kidProgress());
        QVERIFY(!state->lastOpenedPage());
        state->c->playerId = QStringLiteral("p1");
        // This time a page opens, so the task is started without waiting for its end, and the test
        // polls for the page.
        ErrorZone::launch(state->_kidProgress());
        QVERIFY(detail::spinUntil([&] { return qobject_cast<LearningHubScreen *>(state->lastOpenedPage()); }, 5000));
        auto *learning = qobject_cast<LearningHubScreen *>(state->lastOpenedPage());
        QCOMPARE(learning->learnerPath(), QStringLiteral("/learning"));
        QCOMPARE(learning->view(), QStringLiteral("insights"));
        QCOMPARE(learning->options().kidPlayerId, QStringLiteral("p1"));
        QVERIFY(!learning->options().onReplayRound);
    }

    // No rewards: the unconfirmed line until the first confirmed read, then the empty panel.
    void emptyRewardsByConfirmation()
    {
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // The hub was confirmed by openReady(), so the flag is turned back by hand to get the
        // state before the first confirmed read.
        state->c->confirmed = false;
        m_fx.hub->galaxy();
        // This button is there in both states. Waiting for it shows that the sheet has been drawn,
        // without which the two absence checks below would prove nothing.
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("create-family-reward") != nullptr; }, 5000));
        QVERIFY(!m_fx.inSheet("galaxy-empty"));
        QVERIFY(!m_fx.inSheet("galaxy-caught-up"));
        state->c->confirmed = true;
        state->_changed();
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("galaxy-empty") && m_fx.inSheet("galaxy-caught-up"); }, 5000));
        // Neither list has a cursor, so there is no further page to offer.
        QVERIFY(!m_fx.inSheet("more-rewards"));
        QVERIFY(!m_fx.inSheet("more-requests"));
    }

    // A reward without a picture copies to the shop with "reward_ice_cream" and an empty
    // description; an archived one offers no "Archive reward".
    void rewardCards()
    {
        QJsonObject archived = FakeZori::reward("w2", 7);
        archived.insert("status", "ARCHIVED");
        m_fx.zori().child("p1").rewards = {FakeZori::reward("w1", 4), archived};
        // Recording has to be on before the copy button is pressed, as the test reads the route
        // and its arguments from the recorded list.
        m_fx.recordPages();
        m_fx.openReady(ZoriHubFixture::parentInputs());
        QWidget *card = openCard("reward-w1");
        QVERIFY(card);
        QVERIFY(labelsIn(card).contains("4 Reduz · Family reward"));
        QTest::mouseClick(card->findChild<QPushButton *>("reward-copy"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
        QCOMPARE(m_fx.opened.first().first, QStringLiteral("/family/team-shop"));
        const QVariantMap copy = m_fx.opened.first().second.value("copy").toMap();
        QCOMPARE(copy.value("visualId").toString(), QStringLiteral("reward_ice_cream"));
        QCOMPARE(copy.value("description").toString(), QString());
        QCOMPARE(copy.value("price").toInt(), 4);
        // value() also gives a null for a key that does not exist, so contains() is needed to show
        // that the stock was sent as an explicit null.
        QVERIFY(copy.contains("stock") && copy.value("stock").isNull());
        // Leaves the shop page again, so that the hub is in front for the second card.
        m_fx.navigator->pop();

        QWidget *old = openCard("reward-w2");
        QVERIFY(old);
        QVERIFY(labelsIn(old).contains("7 Reduz · Archived"));
        // Index 1 is w2, since the rows keep the order in which the rewards were seeded.
        m_fx.hub->rewardDetail(m_fx.state()->_rows("rewards").at(1));
        // The button for the picture is offered for an archived reward too, so its arrival tells
        // that the sheet is complete and the missing archive button is meant.
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("reward-change-picture") != nullptr; }, 5000));
        QVERIFY(!m_fx.inSheet("reward-archive"));
    }

    void requestStatusWords_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("pending") << "PENDING" << "Waiting for parent approval";
        QTest::newRow("approved") << "APPROVED" << "Reward approved · Reduz spent";
        QTest::newRow("declined") << "DECLINED" << "Not approved";
        QTest::newRow("cancelled") << "CANCELLED" << "Request cancelled";
        // A status that the hub does not know gets a neutral text instead of being shown raw or
        // taken for one of the others.
        QTest::newRow("unknown") << "LOST" << "Refresh to check status";
    }
    void requestStatusWords()
    {
        QFETCH(QString, status);
        QFETCH(QString, words);
        QCOMPARE(ZoriHub::redemptionStatus(status), words);
    }

    // "Not yet" sends at once; "Approve reward" only once the parent confirms. Before a confirmed
    // read every command button is off.
    void requestAnswers()
    {
        FakeZori::Child &child = m_fx.zori().child("p1");
        // 10 earned stars cover the one approval of 3 made below.
        child.earned = 10;
        child.redemptions = {zrpRequest("q1", "PENDING"), zrpRequest("q2", "PENDING"), zrpRequest("q3", "LOST")};
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // q3 has a status the hub does not know. It still gets a card, with the history line.
        QWidget *other = openCard("redemption-q3");
        QVERIFY(other);
        QVERIFY(labelsIn(other).contains("This family moment stays in your history."));
        QVERIFY(labelsIn(other).contains("3 Reduz · Refresh to check status"));

        QWidget *first = openCard("redemption-q1");
        QVERIFY(first);
        first->findChild<QPushButton *>("redemption-not-yet")->click();
        // The command must have arrived and its sending must be over before the next one is tried,
        // because a command in progress would block it.
        QVERIFY(detail::spinUntil([&] { return m_fx.commands() == 1 && !state->c->sending; }, 10000));
        QCOMPARE(m_fx.commandBodies().last().value("decision").toString(), QStringLiteral("not_yet"));
        QVERIFY(m_fx.confirmed());

        QWidget *second = openCard("redemption-q2");
        QVERIFY(second);
        second->findChild<QPushButton *>("redemption-approve")->click();
        // Approving spends stars, so nothing is sent until this dialog is accepted.
        QVERIFY(m_fx.answerDialog("zori-confirm-ok"));
        QVERIFY(detail::spinUntil([&] { return m_fx.commands() == 2 && !state->c->sending; }, 10000));
        QCOMPARE(m_fx.commandBodies().last().value("redemptionId").toString(), QStringLiteral("q2"));
        // Two commands were sent but the ledger has one entry: the approval moved stars, while
        // "not yet" moved none.
        QCOMPARE(m_fx.zori().ledger().size(), 1);

        state->c->confirmed = false;
        // The added reward supplies a copy button and the cursor a button for more rewards, so
        // there are two command buttons to find disabled. The presentation is changed in place
        // here, which is enough because _changed() follows.
        state->c->presentation->insert("rewards", QVariantMap{{"items", QVariantList{QVariantMap{{"id", "w9"}, {"title", "w9"}, {"stars", 2}, {"status", "AVAILABLE"}}}}, {"nextCursor", "c2"}});
        state->_changed();
        QVERIFY(!state->c->canAct());
        QWidget *reward = openCard("reward-w9");
        QVERIFY(reward);
        QVERIFY(!reward->findChild<QPushButton *>("reward-copy")->isEnabled());
        QVERIFY(m_fx.inSheet("more-rewards"));
        QVERIFY(!m_fx.inSheet<QPushButton>("more-rewards")->isEnabled());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriRewardsPageTest)
#include "zori_rewards_page_test.moc"
