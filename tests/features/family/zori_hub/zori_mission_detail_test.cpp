/*
 * Exercises the hub's mission buttons, status wording, confirmation dialog and detail sheet
 * against a fake Zori service. A test puts missions into the fake where it needs its own, opens
 * the hub as parent or kid, and then clicks or opens a sheet. It checks the result through object
 * names and label texts, and through the commands and ledger entries that the fake recorded.
 * Dialogs, sheets and commands may arrive later, so tests spin the event loop until a condition
 * holds before they check anything that depends on it.
 */
#include "zori_hub_fixture.h"

#include "kit/family/family_copy.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/ui/clamped_label.h"

#include <QPushButton>

namespace {

// Returns the mission as service JSON for the fake, unlike the hand-built maps used for the button
// table. Id comes first and status second here, while FakeZori::mission takes stars before status.
// The title follows the id, so "m1" becomes "Mission m1".
QJsonObject zmdMission(const QString &id, const QString &status, qint64 stars = 5,
                       const QString &verification = QStringLiteral("parent_review"))
{
    QJsonObject mission = FakeZori::mission(id, stars, status);
    mission.insert("title", "Mission " + id);
    mission.insert("verification", verification);
    return mission;
}

} // namespace

class ZoriMissionDetailTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;



    // The names of the buttons a mission offers, in order.
    QStringList actions(const QVariantMap &mission, bool detail)
    {
        // The box is destroyed on return, so only the names are handed out and no widget pointer.
        QWidget box;
        QStringList names;
        for (QWidget *view : m_fx.hub->missionActions(mission, detail, &box))
            names.append(view->objectName());
        return names;
    }


private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() and cleanup() around every test and every table row, so commands
        // and ledger entries are counted from a new start each time.
        m_fx.start();
        m_fx.recordPages();
    }
    void cleanup() { m_fx.stop(); }

    void buttonsByAudienceAndStatus_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("verification");
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QStringList>("detail");
        QTest::newRow("parent pending") << false << "PENDING" << "parent_review" << false
                                        << QStringList{"mission-approve", "mission-not-yet"};
        // A parent cannot start the mission here and gets the kid mode line where the child's rows
        // have the start button.
        QTest::newRow("parent active, parent review") << false << "ACTIVE" << "parent_review" << false
                                                      << QStringList{"mission-kid-mode-line", "mission-cancel"};
        QTest::newRow("parent active, app check") << false << "ACTIVE" << "server_completion" << false
                                                  << QStringList{"mission-kid-mode-line", "mission-check", "mission-cancel"};
        QTest::newRow("approved one-off") << false << "APPROVED" << "parent_review" << false << QStringList{};
        // An approved routine can still be cancelled because it comes round again; the approved
        // one-off above offers nothing.
        QTest::newRow("approved routine") << false << "APPROVED" << "parent_review" << true << QStringList{"mission-cancel"};
        // A server-checked mission keeps its check button after the deadline, though it can no
        // longer be cancelled.
        QTest::newRow("expired app check") << false << "EXPIRED" << "server_completion" << false << QStringList{"mission-check"};
        QTest::newRow("kid active, parent review") << true << "ACTIVE" << "parent_review" << false
                                                   << QStringList{"mission-start", "mission-done"};
        QTest::newRow("kid active, app check") << true << "ACTIVE" << "server_completion" << false
                                               << QStringList{"mission-start", "mission-check"};
        QTest::newRow("kid pending") << true << "PENDING" << "parent_review" << false << QStringList{};
    }

    void buttonsByAudienceAndStatus()
    {
        QFETCH(bool, kidMode);
        QFETCH(QString, status);
        QFETCH(QString, verification);
        QFETCH(bool, repeating);
        QFETCH(QStringList, detail);
        m_fx.open(kidMode ? ZoriHubFixture::kidInputs() : ZoriHubFixture::parentInputs());
        // This map is not stored in the fake service: the buttons are expected to follow from the
        // map passed in and from the audience the hub was opened for.
        QVariantMap mission{{"id", "m1"}, {"occurrence", qint64(0)}, {"status", status}, {"verification", verification},
                            {"stars", qint64(5)}};
        if (repeating)
            mission.insert("repeatDays", qint64(7));
        // Whole lists are compared, so an extra, missing or reordered button fails.
        QCOMPARE(actions(mission, true), detail);
        // Cards never offer the detail-only buttons.
        QStringList card = detail;
        // The card's list is derived from the detail list. For a parent's active app-checked
        // mission, the kid mode line, check and cancel shrink to the kid mode line alone.
        card.removeAll("mission-check");
        card.removeAll("mission-cancel");
        QCOMPARE(actions(mission, false), card);
    }

    void statusWordingAndThePill()
    {
        const FamilyCopy english;
        const FamilyCopy afrikaans(true);
        const QVariantMap pending{{"status", "PENDING"}};
        // The flag selects the child's wording: for the same pending mission the child waits,
        // while the parent is asked to act.
        QCOMPARE(ZoriHub::missionStatus(pending, true, english), QStringLiteral("Waiting for parent approval"));
        QCOMPARE(ZoriHub::missionStatus(pending, false, english), QStringLiteral("Ready for your approval"));
        QCOMPARE(ZoriHub::missionStatus(pending, false, afrikaans), QStringLiteral("Gereed vir jou goedkeuring"));
        // A repeating mission is named a routine while active; without repeatDays the same status
        // reads "Ready".
        QCOMPARE(ZoriHub::missionStatus({{"status", "ACTIVE"}, {"repeatDays", qint64(1)}}, false, afrikaans),
                 QStringLiteral("Roetine"));
        QCOMPARE(ZoriHub::missionStatus({{"status", "ACTIVE"}}, true, english), QStringLiteral("Ready"));
        // One day has its own word, and longer gaps are counted. The separator is part of the
        // text, so it can be added straight after another label.
        QCOMPARE(ZoriHubState::_repeat({{"repeatDays", qint64(1)}}), QStringLiteral(" · daily"));
        QCOMPARE(ZoriHubState::_repeat({{"repeatDays", qint64(3)}}), QStringLiteral(" · every 3 days"));
        QWidget box;
        // An unknown amount is shown as a dash, so it cannot be mistaken for 0 Reduz.
        QCOMPARE(ZoriHub::starPill(std::nullopt, "Reduz", &box)->text(), QStringLiteral("— Reduz"));
        QCOMPARE(ZoriHub::starPill(4, "Reduz", &box)->text(), QStringLiteral("4 Reduz"));
    }

    void approvingNamesTheReduzAndWaitsForConfirm()
    {
        // Two pending missions, because approving settles the first and "Not yet" needs one that
        // is still waiting.
        m_fx.zori().child("p1").missions = {zmdMission("m1", "PENDING", 5), zmdMission("m2", "PENDING", 2)};
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        QWidget box;
        QList<QWidget *> buttons = m_fx.hub->missionActions(m_fx.missionRow("m1"), false, &box);
        // Relies on the order fixed by the button table: approve at 0 and "Not yet" at 1.
        auto *approve = qobject_cast<QPushButton *>(buttons.at(0));
        QCOMPARE(approve->text(), QStringLiteral("Approve 5 Reduz"));
        // Later counts are relative to this one, so commands sent while the hub was opening do not
        // matter.
        const int before = m_fx.commands();
        approve->click();
        QVERIFY(m_fx.answerDialog("zori-confirm-not-now"));
        // The declined dialog must be finished before the button is clicked again. The unchanged
        // count then proves that declining sent nothing.
        QVERIFY(detail::spinUntil([&] { return !state->confirming; }, 5000));
        QCOMPARE(m_fx.commands(), before);
        approve->click();
        QCOMPARE(qobject_cast<QDialog *>(state->openDialog())->findChild<QLabel *>("zori-confirm-message")->text(),
                 QStringLiteral("Move 5 Reduz from parent allowance to Ava’s earned Reduz?"));
        QVERIFY(m_fx.answerDialog("zori-confirm-ok"));
        // Waits for canAct() as well as the command, so that the next mission is not acted on
        // while this one is still being handled.
        QVERIFY(detail::spinUntil([&] { return m_fx.commands() == before + 1 && state->c->canAct(); }, 10000));
        QCOMPARE(m_fx.zori().ledger().size(), 1);
        QCOMPARE(m_fx.zori().ledger().first().amount, 5);

        // "Not yet" goes at once and moves nothing.
        QList<QWidget *> second = m_fx.hub->missionActions(m_fx.missionRow("m2"), false, &box);
        qobject_cast<QPushButton *>(second.at(1))->click();
        QVERIFY(detail::spinUntil([&] { return m_fx.commands() == before + 2; }, 10000));
        QVERIFY(!state->openDialog());
        // Still the single entry of 5 from m1: the second decision reached the service but moved
        // no Reduz.
        QCOMPARE(m_fx.zori().ledger().size(), 1);
        // The newest POST must be the decision on m2, as nothing is sent after it.
        const QJsonObject sent = m_fx.session.service.requests("/zori/commands", "POST").last().json().toObject();
        QCOMPARE(sent.value("decision").toString(), QStringLiteral("not_yet"));
        QCOMPARE(sent.value("missionId").toString(), QStringLiteral("m2"));
    }

    void anOpenDetailFollowsTheMission()
    {
        // Server-checked, so the sheet offers a check button whose removal can be observed later.
        m_fx.zori().child("p1").missions = {zmdMission("m1", "ACTIVE", 5, "server_completion")};
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        m_fx.hub->missionDetail(m_fx.missionRow("m1"));
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("zori-detail") != nullptr; }, 5000));
        QVERIFY(!m_fx.inSheet("zori-completion-summary"));
        QVERIFY(m_fx.inSheet("mission-check"));
        QCOMPARE(m_fx.inSheet<ClampedLabel>("zori-sheet-subtitle")->fullText(), QStringLiteral("For Ava"));
        QCOMPARE(m_fx.inSheet<QLabel>("detail-footnote")->text(),
                 QStringLiteral("Assigned by your parent. Reduz are separate from Revez and XP."));

        // Approved in the background, with a confirmed accuracy.
        QJsonObject approved = zmdMission("m1", "APPROVED", 5, "server_completion");
        approved.insert("accuracyPercent", 80);
        // Only the fake's data changes and the sheet is never reopened, so the refresh alone has
        // to bring the new status into the open sheet.
        m_fx.zori().child("p1").missions = {approved};
        awaitTask(state->c->refresh(true));
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("zori-completion-summary") != nullptr; }, 5000));
        QCOMPARE(m_fx.inSheet<QLabel>("detail-accuracy")->text(), QStringLiteral("Confirmed result: 80% accuracy"));
        QCOMPARE(m_fx.inSheet<QLabel>("zori-awarded-chip")->text(), QStringLiteral("5 Reduz awarded"));
        // Waiting for the summary first matters: these buttons are checked for absence once the
        // sheet shows the approved mission. Cancel goes too, since the mission does not repeat.
        QVERIFY(!m_fx.inSheet("mission-check"));
        QVERIFY(!m_fx.inSheet("mission-cancel"));
    }

    void aDetailForOneChildTurnsToSessionChangedForAnother()
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        // The family list is needed for switching to another child. This test sets no missions of
        // its own, so m1 comes from the fixture.
        inputs.children = ZoriHubFixture::family();
        ZoriHubState *state = m_fx.openReady(inputs);
        m_fx.hub->missionDetail(m_fx.missionRow("m1"));
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("detail-footnote") != nullptr; }, 5000));
        state->selectChild(FamilyPlayer::fromJson(FakeFamilyService::player("p2", "Ben")));
        // The sheet stays open but swaps its content for a reopen control, so details of p1 are
        // not shown while p2 is selected.
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("zori-detail-reopen") != nullptr; }, 5000));
        QCOMPARE(m_fx.inSheet<ClampedLabel>("zori-sheet-title")->fullText(), QStringLiteral("Session changed"));
        QVERIFY(!m_fx.inSheet("detail-footnote"));
    }

    void theKidSeesWaitingWithoutReviewButtons()
    {
        m_fx.zori().child("p1").missions = {zmdMission("m1", "PENDING", 5)};
        m_fx.openReady(ZoriHubFixture::kidInputs());
        m_fx.hub->missionDetail(m_fx.missionRow("m1"));
        // Waits until the sheet has content, as the absence checks below would also pass on a
        // sheet that had not appeared yet.
        QVERIFY(detail::spinUntil([&] { return m_fx.inSheet("detail-status") != nullptr; }, 5000));
        QCOMPARE(m_fx.inSheet<QLabel>("detail-status")->text(), QStringLiteral("Waiting for parent approval"));
        QVERIFY(!m_fx.inSheet("mission-approve"));
        QVERIFY(!m_fx.inSheet("mission-not-yet"));
        QVERIFY(!m_fx.inSheet("detail-change-picture"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriMissionDetailTest)
#include "zori_mission_detail_test.moc"
