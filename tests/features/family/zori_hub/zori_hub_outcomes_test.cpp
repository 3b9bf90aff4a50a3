/*
 * Drives the hub widget against the fake Zori service and checks two pieces of its interface: the
 * mission result panel and the card for an attempt saved on the device. Each test seeds the
 * missions or progress of child "p1" or writes the state's fields directly, then finds labels and
 * buttons by object name. The panel follows outcomeItem and the card follows savedAttempts, and an
 * open outcome hides the card. Plain field writes notify nobody, so a test that makes them emits
 * rebuild before it looks at the widgets.
 */
#include "zori_hub_fixture.h"

#include "features/players/revez/revez_wallet.h"
#include "features/family/zori_hub/zori_controller.h"

#include <QPushButton>

namespace {

// Builds on the fake's own mission with 6 as its amount, the figure that later appears in "6 Reduz
// awarded". The title is derived from the id, so "m8" gives the "Mission m8" that panelLines
// compares with.
QJsonObject zhoMission(const QString &id, const QString &status, const QString &verification, qint64 occurrence = 0)
{
    QJsonObject mission = FakeZori::mission(id, 6, status, occurrence);
    mission.insert(QStringLiteral("title"), QStringLiteral("Mission ") + id);
    mission.insert(QStringLiteral("verification"), verification);
    return mission;
}

// Takes the object by value, so a data row can add a key without changing the base mission that
// later rows reuse.
QJsonObject zhoWith(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

} // namespace

class ZoriHubOutcomesTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;


    // A missing label gives a null QString, which compares equal to an empty one. An expected
    // QString() therefore passes both when the label is absent and when it is blank.
    QString shownText(const QString &name) const
    {
        QLabel *label = m_fx.shown<QLabel>(name);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void init() { m_fx.start(); }
    void cleanup()
    {
        m_fx.stop();
        // Runs after the hub has stopped: the running count gets up to 15 seconds to reach zero,
        // so work left from one test does not reach into the next.
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
    }

    // An approved row shows at once, without a call to the service; "Done" hides the panel.
    void anApprovedRowShowsWithoutTheService()
    {
        m_fx.zori().child("p1").missions.append(zhoMission("m5", "APPROVED", "server_completion"));
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        QVariantMap mission = m_fx.missionRow("m5");
        // The row handed in is made out of date on purpose: it says ACTIVE while the loaded list
        // says APPROVED. The panel must follow the list, which is why no command is expected.
        mission.insert("status", "ACTIVE");
        awaitTask(state->_verifyOutcome(mission));
        QCOMPARE(m_fx.commands(), 0);
        QVERIFY(detail::spinUntil([&] { return m_fx.shown("hub-outcome") != nullptr; }, 5000));
        QCOMPARE(shownText("outcome-zori"), QStringLiteral("6 Reduz awarded · saved"));
        QVERIFY(!m_fx.shown("outcome-check"));
        m_fx.shown<QPushButton>("outcome-done")->click();
        // The click clears outcomeItem at once, but the widget may leave the screen later, so only
        // the widget is polled for.
        QVERIFY(!state->outcomeItem);
        QVERIFY(detail::spinUntil([&] { return m_fx.shown("hub-outcome") == nullptr; }, 5000));
    }

    // A verification of another occurrence of the mission opens no panel; the one on the list
    // for does, after one verify command.
    void aVerifyOfAnotherOccurrenceOpensNothing()
    {
        m_fx.zori().child("p1").missions = {zhoMission("m7", "ACTIVE", "server_completion", 2)};
        m_fx.zori().markEvidence("m7");
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        QVariantMap other = m_fx.missionRow("m7");
        // The list holds m7 with occurrence 2 and this row asks for 1. The id alone matches, which
        // must not be enough to open the panel.
        other.insert("occurrence", 1);
        awaitTask(state->_verifyOutcome(other));
        QVERIFY(!state->outcomeItem);
        awaitTask(state->_verifyOutcome(m_fx.missionRow("m7")));
        QVERIFY(state->outcomeItem);
        QCOMPARE(state->outcomeItem->value("status").toString(), QStringLiteral("APPROVED"));
        // After both calls the ledger has a single entry, so the mission was rewarded once.
        QCOMPARE(m_fx.zori().ledger().size(), 1);
    }

    void panelLines_data()
    {
        QTest::addColumn<QJsonObject>("mission");
        QTest::addColumn<QJsonObject>("progress");
        QTest::addColumn<bool>("savedComplete");
        QTest::addColumn<QString>("revez");
        QTest::addColumn<QString>("zori");
        QTest::addColumn<QString>("accuracy");
        const QJsonObject check = zhoMission("m8", "ACTIVE", "server_completion");
        const QJsonObject review = zhoMission("m8", "ACTIVE", "parent_review");
        const QJsonObject plain{{"accountRevision", 1}};
        const QJsonObject account{{"accountRevision", 1}, {"source", "rewards_account"}, {"balanceRevezUnits", 12500}};
        const QJsonObject cloud{{"accountRevision", 1}, {"source", "cloud"}, {"balanceRevezUnits", 12500}};
        const QString connect = QStringLiteral("Revez: connect to confirm your Zoralune balance.");
        const QString notYet = QStringLiteral("Reduz: not confirmed yet. Reconnect and check the mission target.");
        QTest::newRow("accuracy 87") << zhoWith(check, "accuracyPercent", 87) << plain << false << connect << notYet
                                     << "Confirmed result: 87% accuracy";
        // A fraction is not rounded: 87 gives "87% accuracy", while 87.5 gives no accuracy text at
        // all.
        QTest::newRow("accuracy 87.5") << zhoWith(check, "accuracyPercent", 87.5) << plain << false << connect << notYet
                                       << QString();
        QTest::newRow("rewards account") << check << account << false
                                         << "Zoralune balance: " + RevezWallet::formatUnits(12500) + " Revez · confirmed"
                                         << notYet << QString();
        // Carries the same 12500 units as the row above, but from the source "cloud", so the
        // balance is not presented as confirmed.
        QTest::newRow("another source") << check << cloud << false << connect << notYet << QString();
        QTest::newRow("saved on the device") << check << plain << true << connect
                                             << "Reduz: result saved on this device. Waiting to connect." << QString();
        // Differs from the row above only in its verification. With parent_review the saved
        // complete attempt does not change the text, because the parent's check is still to come.
        QTest::newRow("parent review with a saved attempt")
            << review << plain << true << connect << "Reduz: tap I finished when done, then your parent checks it." << QString();
    }
    void panelLines()
    {
        QFETCH(QJsonObject, mission);
        QFETCH(QJsonObject, progress);
        QFETCH(bool, savedComplete);
        QFETCH(QString, revez);
        QFETCH(QString, zori);
        QFETCH(QString, accuracy);
        m_fx.zori().child("p1").missions = {mission};
        m_fx.zori().child("p1").progress = progress;
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        // The attempt names m8 with occurrence 0, the same pair as the mission on the list, so it
        // belongs to the mission whose panel is opened next.
        state->savedAttempts = {ZoriRecoveredAttempt{"m8", 0, "session-1", "s-1", savedComplete, 0}};
        state->outcomeItem = m_fx.missionRow("m8");
        Q_EMIT state->rebuild();
        QVERIFY(m_fx.shown("hub-outcome"));
        QCOMPARE(shownText("outcome-heading"), QStringLiteral("Mission result"));
        QCOMPARE(shownText("outcome-title"), QStringLiteral("Mission m8"));
        QCOMPARE(shownText("outcome-revez"), revez);
        QCOMPARE(shownText("outcome-zori"), zori);
        QCOMPARE(shownText("outcome-accuracy"), accuracy);
        QVERIFY(m_fx.shown("outcome-check"));
        QVERIFY(!m_fx.shown("outcome-store"));
    }

    void savedProgress_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("settled");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("openLearning");
        QTest::newRow("not complete") << false << 0 << "Saved mission progress"
                                      << "Your mission attempt is saved. Open Zoralune to continue your saved game." << true;
        QTest::newRow("complete") << true << 0 << "Saved mission result"
                                  << "Your game result is saved on this device. Connect to confirm Revez and Reduz." << false;
        // Also complete, and differs from the row above only in the settled count: 1 instead of 0
        // changes the text from "saved on this device" to "reward is confirmed", under the same
        // heading.
        QTest::newRow("settled") << true << 1 << "Saved mission result"
                                 << "Your game reward is confirmed. Connect to check your Reduz." << false;
    }
    void savedProgress()
    {
        QFETCH(bool, complete);
        QFETCH(int, settled);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        QFETCH(bool, openLearning);
        ZoriHubInputs inputs = ZoriHubFixture::kidInputs();
        // The callback is set for all rows, so a missing "open learning" button comes from the
        // state of the attempt and not from a missing handler.
        inputs.onOpenLearning = []() -> QCoro::Task<> { co_return; };
        ZoriHubState *state = m_fx.openReady(inputs);
        state->savedAttempts = {ZoriRecoveredAttempt{"m1", 0, "session-1", "s-1", complete, settled}};
        Q_EMIT state->rebuild();
        QCOMPARE(shownText("saved-heading"), heading);
        QCOMPARE(shownText("saved-text"), text);
        QCOMPARE(m_fx.shown("saved-open-learning") != nullptr, openLearning);
        // Opening the outcome of the same mission and occurrence must take the saved card away, so
        // that the two are not shown together.
        state->outcomeItem = QVariantMap{{"id", "m1"}, {"occurrence", 0}};
        Q_EMIT state->rebuild();
        QVERIFY(!m_fx.shown("hub-saved-progress"));
    }

    // Without an arcade learner the saved result skips the sync and still refreshes.
    void checkSavedResultWithoutALearnerRefreshes()
    {
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::kidInputs());
        state->savedAttempts = {ZoriRecoveredAttempt{"m1", 0, "session-1", "s-1", true, 0}};
        state->watchedLearnerId.reset();
        Q_EMIT state->rebuild();
        // Counted just before the click, so the reads made while opening the hub do not blur the
        // expected increase of one.
        const int reads = m_fx.service().requestCount("/player/zori", "GET");
        m_fx.shown<QPushButton>("saved-check")->click();
        // The flag is already set when click() returns. It has to be checked before the event loop
        // spins, since the wait below ends when it is cleared.
        QVERIFY(state->syncingSavedResult);
        QVERIFY(detail::spinUntil([&] { return !state->syncingSavedResult; }, 10000));
        QCOMPARE(m_fx.service().requestCount("/player/zori", "GET"), reads + 1);
        QVERIFY(!state->c->notice);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubOutcomesTest)
#include "zori_hub_outcomes_test.moc"
