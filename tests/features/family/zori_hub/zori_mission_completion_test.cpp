/*
 * Drives the mission completion panel, and in one test its state object alone, with a real
 * controller, a fake family service and a hand-moved clock. A test first puts a mission into the
 * fake's child p1 and lets the controller read it through readWith(), then builds the panel from
 * its own copy of that mission. The panel's first check is queued, so tests that depend on it call
 * settle() before they assert. Outcomes are read from widgets found by object name, from the
 * number of POSTs on the command path, and from the counters that the panel's callbacks raise.
 */
#include "zori_hub_session.h"
#include "await_task.h"
#include "database_fixture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "data/database/local_database.h"
#include "features/family/zori_hub/zori_award_burst.h"
#include "features/family/zori_hub/zori_mission_completion.h"
#include "features/rewards/ledger/progress_changes.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kZmpCommands = QStringLiteral("/zori/commands");
const QString kZmpLearner = QStringLiteral("learner-1");

// A Reduz practice the service confirms from game results: mission "pm", occurrence 3, 7 Reduz.
QJsonObject zmpMission(const QString &status = QStringLiteral("ACTIVE"), qint64 stars = 7)
{
    QJsonObject mission = FakeZori::mission(QStringLiteral("pm"), stars, status, 3);
    mission.insert("verification", "server_completion");
    mission.insert("activity", QJsonObject{{"kind", "arcade_practice"}, {"game", "word_rocket"}, {"language", "en"}});
    return mission;
}

// A missing label yields an empty string, so a comparison with the expected text fails cleanly
// instead of dereferencing null.
QString zmpText(const QWidget &panel, const QString &name)
{
    const auto *label = panel.findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

class ZoriMissionCompletionTest : public QObject
{
    Q_OBJECT

    ZoriHubSession m_hub;
    // Bound to a member of m_hub, so m_hub has to stay declared before it.
    FakeFamilyService &m_service = m_hub.service;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<ZoriController> m_controller;
    ManualClock m_clock;
    int m_awards = 0;
    int m_retries = 0;
    bool m_retryHangs = false;
    SharedResult<> m_retryGate;

    FakeZori &zori() { return m_service.zori(); }

    // Counts POSTs on the command path whatever their content, so a resend of the same command
    // counts as well.
    int verifies() const { return m_service.requestCount(kZmpCommands, "POST"); }

    // The controller has read the presentation with `mission` in it.
    void readWith(const QJsonObject &mission)
    {
        // The mission has to be in the fake before refresh(), because the controller learns of it
        // from that read.
        zori().child(QStringLiteral("p1")).missions = {mission};
        m_controller = m_hub.parent();
        awaitTask(m_controller->refresh());
        // A failing check here leaves just this helper; the calling test carries on after the
        // failure is recorded.
        QVERIFY(m_controller->canAct());
    }

    // The panel gets its mission separately from the one the service holds, so a test can hand it
    // an outdated copy. It holds a plain pointer to m_controller, which therefore has to outlive
    // it; the tests keep the panel local for that reason.
    std::unique_ptr<ZoriMissionCompletion> panel(const QJsonObject &mission, const QString &language = QStringLiteral("en"))
    {
        auto made = std::make_unique<ZoriMissionCompletion>(
            m_controller.get(), mission.toVariantMap(), kZmpLearner, language,
            [this]() -> QCoro::Task<> {
                // Counted before the wait, so a retry that hangs is counted too.
                ++m_retries;
                if (m_retryHangs) {
                    // The copy lives in the coroutine's own frame, so the wait does not refer to
                    // the member, which init() replaces for the next test.
                    const SharedResult<> gate = m_retryGate;
                    co_await gate;
                }
            },
            [this] { ++m_awards; }, nullptr, m_clock);
        made->resize(420, 320);
        made->show();
        return made;
    }

    // Runs the queued first check and waits until it has ended.
    void settle(ZoriMissionCompletion &completion)
    {
        // The manual clock releases the queued work, but the answer from the fake service still
        // needs the real event loop, which the QTRY line turns. The controller's two flags are
        // waited for as well, because the test may go on to use the controller directly.
        m_clock.settle();
        QTRY_VERIFY(!completion.state().checking() && !m_controller->sending && !m_controller->loading);
    }

private Q_SLOTS:
    void init()
    {
        m_hub.start();
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        // Pins the motion setting so the outcome does not depend on the machine; cleanup() lifts
        // the override again.
        ReducedMotion::setForTesting(false);
        // Qt Test runs all test functions on one object, so counters and the gate would otherwise
        // carry over from the test before.
        m_awards = 0;
        m_retries = 0;
        m_retryHangs = false;
        m_retryGate = SharedResult<>();
    }

    void cleanup()
    {
        // The controller goes first, while the service and the database it works with are still
        // up.
        m_controller.reset();
        ReducedMotion::setForTesting(std::nullopt);
        m_hub.stop();
        m_database.reset();
    }

    void anApprovedMissionIsAcceptedAtOnce()
    {
        // The service already says APPROVED while the panel still holds an ACTIVE copy. The award
        // must come from what the controller has read, which is why no verify is sent and the text
        // says the reward was already saved.
        readWith(zmpMission(QStringLiteral("APPROVED")));
        auto completion = panel(zmpMission());
        settle(*completion);
        QVERIFY(completion->burst());
        QCOMPARE(zmpText(*completion->burst(), "zori-award-number"), QStringLiteral("+7 Reduz"));
        QCOMPARE(zmpText(*completion->burst(), "zori-award-line"), QStringLiteral("Mission reward already saved"));
        QVERIFY(!completion->pendingCard());
        QCOMPARE(m_awards, 1);
        QCOMPARE(verifies(), 0);
    }

    void aConfirmedCheckCelebrates()
    {
        readWith(zmpMission());
        // Marked before the panel exists, so its very first check finds the evidence.
        zori().markEvidence(QStringLiteral("pm"));
        auto completion = panel(zmpMission());
        settle(*completion);
        QVERIFY(completion->burst());
        QCOMPARE(zmpText(*completion->burst(), "zori-award-line"), QStringLiteral("Earned · safely saved"));
        // A burst from a fresh confirmation starts its animation at zero.
        QCOMPARE(completion->burst()->progress(), 0.0);
        QCOMPARE(m_awards, 1);
        QCOMPARE(verifies(), 1);
        const QJsonObject sent = m_service.requests(kZmpCommands, "POST").first().json().toObject();
        // The occurrence comes from the mission itself, and no sessionId is sent because no saved
        // attempt is involved.
        QCOMPARE(sent.value("occurrence").toInteger(), 3);
        QVERIFY(!sent.contains("sessionId"));
        QCOMPARE(zori().ledger().size(), 1);
    }

    void aLostVerifyIsResentByCheckReduz()
    {
        readWith(zmpMission());
        zori().markEvidence(QStringLiteral("pm"));
        // The service books the award but its answer is lost. The client cannot tell that from a
        // failure, so it keeps the command pending and shows the pending card instead of a burst.
        zori().afterApply = FakeZori::AfterApply::drop;
        auto completion = panel(zmpMission());
        settle(*completion);
        QVERIFY(m_controller->pendingCommand);
        QVERIFY(completion->pendingCard());
        QVERIFY(!completion->burst());
        // Kept to compare with the resend: the body must stay identical for the service to see a
        // replay and not a new command.
        const QByteArray lost = m_service.requests(kZmpCommands, "POST").first().body;

        zori().afterApply = FakeZori::AfterApply::answer;
        auto *check = completion->findChild<QPushButton *>(QStringLiteral("zori-completion-check"));
        QVERIFY(check && check->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton);
        QTRY_VERIFY(completion->burst());
        QCOMPARE(m_retries, 1);
        // The very same bytes went out again; the replay is celebrated without the flight.
        for (const FakeRequest &request : m_service.requests(kZmpCommands, "POST"))
            QCOMPARE(request.body, lost);
        QCOMPARE(zmpText(*completion->burst(), "zori-award-line"), QStringLiteral("Mission reward already saved"));
        // Two POSTs, one ledger entry: the resend did not pay the seven Reduz twice.
        QCOMPARE(zori().ledger().size(), 1);
        QCOMPARE(m_awards, 1);
    }

    void aConfirmationFromAnotherScreenIsAcceptedQuietly()
    {
        readWith(zmpMission());
        auto completion = panel(zmpMission());
        settle(*completion);
        QVERIFY(completion->pendingCard());
        // The first check has already ended without evidence, so the panel itself will not ask
        // again at this point.
        zori().markEvidence(QStringLiteral("pm"));
        // Another screen confirms the same mission through the shared controller while the panel is idle.
        QVERIFY(awaitTask(m_controller->verifyMission(zmpMission().toVariantMap(), true)));
        // Checked without waiting: the panel has reacted by the time verifyMission() returns.
        QVERIFY(completion->burst());
        QCOMPARE(zmpText(*completion->burst(), "zori-award-line"), QStringLiteral("Mission reward already saved"));
        QCOMPARE(m_awards, 1);
        QCOMPARE(zori().ledger().size(), 1);
    }

    void progressBurstsFoldIntoOneCheck()
    {
        readWith(zmpMission());
        auto completion = panel(zmpMission());
        settle(*completion);
        QCOMPARE(verifies(), 1);
        QVERIFY(completion->pendingCard());
        // Each change restarts a 250 ms wait. Notices fall at 0, 100 and 200 ms, and the loop ends
        // at 300 ms. Advancing 149 ms reaches 449, still one short of 200 + 250; the next
        // millisecond sends the single check.
        for (int i = 0; i < 3; ++i) {
            ProgressChanges::notify(kZmpLearner);
            ProgressChanges::notify(QStringLiteral("someone-else"));
            QCoreApplication::processEvents();
            m_clock.advance(100ms);
        }
        // 100 ms have passed since the last change.
        m_clock.advance(149ms);
        QCOMPARE(verifies(), 1);
        m_clock.advance(1ms);
        QTRY_COMPARE(verifies(), 2);
        QTRY_VERIFY(!completion->state().checking());
        // A further second shows that the earlier notices left no check of their own behind.
        m_clock.advance(1s);
        QCOMPARE(verifies(), 2);
        // Automatic checks that find no evidence leave no error on the shared controller.
        QVERIFY(!m_controller->error);
    }

    void theRetryActionHasATimeLimit()
    {
        readWith(zmpMission());
        auto completion = panel(zmpMission());
        settle(*completion);
        const int sent = verifies();
        m_retryHangs = true;
        QTest::mouseClick(completion->findChild<QPushButton *>(QStringLiteral("zori-completion-check")), Qt::LeftButton);
        QVERIFY(completion->state().checking());
        QCOMPARE(zmpText(*completion, "zori-completion-line"), QStringLiteral("Checking your game reward…"));
        // The limit is 15 seconds: still checking at 14999 ms, given up at 15000.
        m_clock.advance(14999ms);
        QVERIFY(completion->state().checking());
        m_clock.advance(1ms);
        QTRY_VERIFY(!completion->state().checking());
        // The verify follows the retry action, so a retry that never finishes means nothing is
        // sent.
        QCOMPARE(verifies(), sent);
        QVERIFY(completion->pendingCard());
        QVERIFY(zmpText(*completion, "zori-completion-line").startsWith(QStringLiteral("Reduz not confirmed yet.")));
        QVERIFY(!m_controller->error);
        // Lets the hanging coroutine run to its end instead of leaving it suspended.
        m_retryGate.complete();
    }

    void pendingCardTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("button");
        QTest::newRow("en") << "en" << "Your Team planet · Reduz"
                            << "Reduz not confirmed yet. Your game result stays saved. Connect and check your mission target."
                            << "Check Reduz";
        QTest::newRow("af") << "af" << "Jou Spanplaneet · Reduz"
                            << "Reduz is nog nie bevestig nie. Jou speluitslag bly gestoor. Koppel en gaan jou missiedoel na."
                            << "Gaan Reduz na";
        // Language codes are matched with their case, so "AF" falls back to English.
        QTest::newRow("AF is English") << "AF" << "Your Team planet · Reduz"
                                       << "Reduz not confirmed yet. Your game result stays saved. Connect and check your mission target."
                                       << "Check Reduz";
    }

    void pendingCardTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, button);
        readWith(zmpMission());
        auto completion = panel(zmpMission(), language);
        settle(*completion);
        QVERIFY(completion->pendingCard());
        QCOMPARE(completion->pendingCard()->objectName(), QStringLiteral("zori-completion-pending"));
        QCOMPARE(zmpText(*completion, "zori-completion-title"), title);
        QCOMPARE(zmpText(*completion, "zori-completion-line"), line);
        QCOMPARE(completion->findChild<QPushButton *>(QStringLiteral("zori-completion-check"))->text(), button);
        QVERIFY(!m_controller->error);
    }

    void acceptsOnlyThisApprovedMission_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<bool>("accepted");
        // The one item that passes for occurrence 3 of "pm". The rows below start from it and
        // spoil a single field, so a refusal points at that field.
        const QVariantMap approved{{"id", "pm"}, {"occurrence", 3}, {"status", "APPROVED"}, {"stars", 7}};
        QVariantMap other = approved;
        QTest::newRow("this mission") << approved << true;
        other["id"] = "pm2";
        QTest::newRow("another mission") << other << false;
        other = approved;
        other["occurrence"] = 2;
        QTest::newRow("another occurrence") << other << false;
        other = approved;
        other["status"] = "PENDING";
        QTest::newRow("not approved") << other << false;
        other = approved;
        other["stars"] = 0;
        QTest::newRow("no Reduz") << other << false;
        // From here just the stars value changes. It must be a positive whole number held as a
        // number: 2.5 and the text "7" are refused, while 7.0 counts as 7.
        other["stars"] = 2.5;
        QTest::newRow("fractional Reduz") << other << false;
        other["stars"] = "7";
        QTest::newRow("Reduz as text") << other << false;
        other["stars"] = 7.0;
        QTest::newRow("whole Reduz as a double") << other << true;
    }

    void acceptsOnlyThisApprovedMission()
    {
        QFETCH(QVariantMap, item);
        QFETCH(bool, accepted);
        readWith(zmpMission());
        // Built without a panel and with an empty retry action; the clock is not moved, so
        // _accept() is tested on its own.
        ZoriMissionCompletionState state(m_controller.get(), zmpMission().toVariantMap(), kZmpLearner, "en", {},
                                         [this] { ++m_awards; }, m_clock);
        QCOMPARE(state._accept(item, false), accepted);
        QCOMPARE(m_awards, accepted ? 1 : 0);
        // An award is accepted once.
        QVERIFY(!state._accept(item, false));
    }

    void nothingShowsForAnotherPlayerOrWithoutReduz()
    {
        readWith(zmpMission());
        // A mission worth zero Reduz has nothing to confirm, so the panel stays empty and
        // collapses to height 0, taking no room in a layout.
        auto practice = panel(zmpMission(QStringLiteral("ACTIVE"), 0));
        QVERIFY(!practice->pendingCard() && !practice->burst());
        QCOMPARE(practice->maximumHeight(), 0);

        auto completion = panel(zmpMission());
        settle(*completion);
        QVERIFY(completion->pendingCard());
        // Switching to p2 must clear the card already on screen, since the award belongs to the
        // player before.
        awaitTask(m_controller->select(FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p2")))));
        QVERIFY(!completion->pendingCard() && !completion->burst());
        QCOMPARE(completion->maximumHeight(), 0);
        // The same item that the table above accepts; here it is refused, and no award is counted,
        // because another player is selected.
        const QVariantMap approved{{"id", "pm"}, {"occurrence", 3}, {"status", "APPROVED"}, {"stars", 7}};
        QVERIFY(!completion->state()._accept(approved, false));
        QCOMPARE(m_awards, 0);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
KESTROVA_WIDGET_TEST_MAIN(ZoriMissionCompletionTest)
#include "zori_mission_completion_test.moc"
