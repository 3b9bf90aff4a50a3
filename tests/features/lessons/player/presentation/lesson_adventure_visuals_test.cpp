/*
 * Checks the widgets of the lesson screen: earnings counter, journey header, step cards, reward
 * guide and backdrop. Most counter tests give it a totals source whose answers the test completes
 * or fails by hand, so replies can arrive late, out of order or not at all before a check. The
 * counter asks when it is shown, refreshed, told of a change for its learner or given new inputs,
 * and the newest request decides what is displayed. One test uses the real coordinator and journal
 * rows in a fixture database instead. Pending work is run to its end after each test, so no late
 * answer reaches the next one.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"
#include "features/lessons/player/presentation/lesson_earnings_counter.h"
#include "features/lessons/player/presentation/lesson_journey_header.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_revez_guide.h"
#include "features/lessons/player/presentation/lesson_step_card.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

// Has to stand at global scope, outside the unnamed namespace below, so that the type can be used
// as a table column and fetched again.
Q_DECLARE_METATYPE(LessonRewardTotals)

namespace {

const QString kVisualsLearner = QStringLiteral("amy");

// Totals answers the test releases by hand, in any order.
struct HeldTotals
{
    // Both lists grow by one entry per request, so an index names the same request in each: 0 is
    // the read started by showing the counter, 1 the next one.
    QList<SharedResult<LessonRewardTotals>> answers;
    QStringList asked;

    // The reference is good only until the next request, since appending to the list may move its
    // entries.
    SharedResult<LessonRewardTotals> &at(int index) { return answers[index]; }
    // The stored exception is thrown again in the task that awaits this answer, which is how the
    // counter meets a failed read.
    void fail(int index) { answers[index].fail(std::make_exception_ptr(std::runtime_error("totals down"))); }
};

// The answer is taken by value so that the suspended coroutine keeps its own handle. A reference
// into the list could dangle once another request is appended. Copies share one result, so
// completing the list entry wakes this task.
QCoro::Task<LessonRewardTotals> heldTotalsAnswer(SharedResult<LessonRewardTotals> answer)
{
    co_return co_await answer;
}

// The returned source keeps a plain pointer, so the HeldTotals must outlive the counter that uses
// it. The answer is in the list before the task is returned, so a test can complete it right after
// the request.
LessonEarningsCounter::TotalsSource heldSource(HeldTotals *held)
{
    return [held](QString slug, QString sessionId) {
        held->asked << slug + QLatin1Char('/') + sessionId;
        held->answers << SharedResult<LessonRewardTotals>();
        return heldTotalsAnswer(held->answers.last());
    };
}

// Revez are counted in thousandths: 1500 units are shown as 1.5 Revez, and 5 units as 0.005.
LessonRewardTotals totalsOf(qint64 xp, qint64 units, qint64 open = 0, qint64 pendingXp = 0, qint64 pendingUnits = 0)
{
    LessonRewardTotals totals;
    totals.xp = xp;
    totals.revezUnits = units;
    totals.pendingSections = open;
    totals.pendingXp = pendingXp;
    totals.pendingRevezUnits = pendingUnits;
    return totals;
}

// Builds the JSON text for the receipt column that realCoordinatorReadsTheJournal fills by hand.
QString visualsReceipt(qint64 xp, qint64 units)
{
    return QString::fromUtf8(ExactJson::write(
        QVariantMap{{QStringLiteral("xpAwarded"), xp}, {QStringLiteral("revezAwardedUnits"), units}}));
}

// Runs until the condition holds or the limit is reached. Callers put the result into QVERIFY, so
// a wait that runs out fails at the line that waited.
bool settleVisuals(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

} // namespace

class LessonAdventureVisualsTest : public QObject
{
    Q_OBJECT

    SecureStorage m_secure;
    HeldTotals m_held;

    // Showing the counter starts its first read, so a test that takes a counter from here already
    // has one request waiting at index 0.
    std::unique_ptr<LessonEarningsCounter> heldCounter(const QString &session = QStringLiteral("lesson-1"))
    {
        auto counter = std::make_unique<LessonEarningsCounter>(kVisualsLearner, session, nullptr, heldSource(&m_held));
        counter->show();
        return counter;
    }

private Q_SLOTS:
    // Emptying the lists makes request indices start at 0 again in each test and row.
    void init() { m_held = HeldTotals(); }

    // A request left unanswered would keep its task waiting, which is why tests also answer
    // requests whose result they do not check.
    void cleanup() { QVERIFY(settleVisuals([] { return ErrorZone::running() == 0; })); }

    void counterTexts_data()
    {
        QTest::addColumn<LessonRewardTotals>("totals");
        QTest::addColumn<QString>("xp");
        QTest::addColumn<QString>("revez");
        QTest::addColumn<QString>("pending");

        // With no estimate, the number of open sections is shown instead of amounts.
        QTest::newRow("open sections, no estimate") << totalsOf(0, 0, 2) << "0 XP" << "0 Revez" << "2 pending";
        QTest::newRow("estimate") << totalsOf(0, 0, 1, 20, 10000) << "0 XP" << "0 Revez"
                                  << "Estimated pending: +20 XP · +10 Revez";
        // Once either amount is known, both are written, so the XP part reads +0 here.
        QTest::newRow("estimate of units only") << totalsOf(4, 2000, 1, 0, 5) << "4 XP" << "2 Revez"
                                                << "Estimated pending: +0 XP · +0.005 Revez";
        QTest::newRow("all settled") << totalsOf(12, 1500) << "12 XP" << "1.5 Revez" << QString();
    }

    void counterTexts()
    {
        QFETCH(LessonRewardTotals, totals);
        QFETCH(QString, xp);
        QFETCH(QString, revez);
        QFETCH(QString, pending);

        auto counter = heldCounter();
        QCOMPARE(m_held.answers.size(), 1);
        m_held.at(0).complete(totals);
        // Completing an answer does not update the labels on the spot; the waiting task has to run
        // first. The labels are read after the new totals have arrived.
        QVERIFY(settleVisuals([&] { return counter->totals() == totals; }));
        QCOMPARE(counter->titleLabel()->text(), QStringLiteral("Earned this lesson"));
        QCOMPARE(counter->xpLabel()->text(), xp);
        QCOMPARE(counter->revezLabel()->text(), revez);
        QCOMPARE(counter->pendingLabel()->isVisible(), !pending.isEmpty());
        if (!pending.isEmpty())
            QCOMPARE(counter->pendingLabel()->text(), pending);
        QVERIFY(counter->unavailableLabel()->isHidden());
        QCOMPARE(counter->accessibleName(), counter->shownText());
        QVERIFY(counter->accessibleName().startsWith(QStringLiteral("Earned this lesson ") + xp));
    }

    // A failed read hides the amounts but does not wipe them: totals() keeps the last good values,
    // and the next good answer brings the labels back.
    void failingReadKeepsEarlierTotals()
    {
        auto counter = heldCounter();
        m_held.at(0).complete(totalsOf(12, 1500, 1));
        QVERIFY(settleVisuals([&] { return counter->totals().xp == 12; }));

        counter->refresh();
        m_held.fail(1);
        QVERIFY(settleVisuals([&] { return counter->isUnavailable(); }));
        QVERIFY(counter->unavailableLabel()->isVisible());
        QCOMPARE(counter->unavailableLabel()->text(), QStringLiteral("Totals temporarily unavailable"));
        QVERIFY(counter->xpLabel()->isHidden());
        QVERIFY(counter->pendingLabel()->isHidden());
        QCOMPARE(counter->shownText(), QStringLiteral("Earned this lesson Totals temporarily unavailable"));
        QCOMPARE(counter->totals(), totalsOf(12, 1500, 1));

        counter->refresh();
        m_held.at(2).complete(totalsOf(14, 1500));
        QVERIFY(settleVisuals([&] { return !counter->isUnavailable(); }));
        QCOMPARE(counter->xpLabel()->text(), QStringLiteral("14 XP"));
    }

    void onlyTheNewestReadIsShown_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older answer") << false;
        QTest::newRow("older failure") << true;
    }

    void onlyTheNewestReadIsShown()
    {
        QFETCH(bool, olderFails);
        auto counter = heldCounter();
        // The second request starts while the first is unanswered. The newer one is then answered
        // first, so the older reply arrives last, where it could overwrite the right totals.
        counter->refresh();
        QCOMPARE(m_held.answers.size(), 2);
        m_held.at(1).complete(totalsOf(20, 3000));
        QVERIFY(settleVisuals([&] { return counter->totals().xp == 20; }));
        if (olderFails)
            m_held.fail(0);
        else
            m_held.at(0).complete(totalsOf(5, 1000));
        // A dropped answer leaves no change to wait for, so the test waits until no task is
        // running and then checks that nothing moved.
        QVERIFY(settleVisuals([] { return ErrorZone::running() == 0; }));
        QCOMPARE(counter->totals(), totalsOf(20, 3000));
        QVERIFY(!counter->isUnavailable());
        QCOMPARE(counter->xpLabel()->text(), QStringLiteral("20 XP"));
    }

    void destroyedCounterDropsLateAnswers()
    {
        auto counter = heldCounter();
        // The counter is destroyed while its read is still waiting. The answer given afterwards
        // must not touch the deleted widget.
        counter.reset();
        m_held.at(0).complete(totalsOf(1, 1));
        QVERIFY(settleVisuals([] { return ErrorZone::running() == 0; }));
    }

    void progressChangesOfItsLearnerRefresh()
    {
        auto counter = heldCounter();
        QVERIFY(counter->isListening());
        m_held.at(0).complete(totalsOf(1, 0));

        ProgressChanges::notify(QStringLiteral("someone-else"));
        ProgressChanges::notify(QStringLiteral("someone-else"), true);
        // Lets queued events run before counting, so a refresh wrongly started by the notices
        // above would show up as a second request.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(counter->requestCount(), 1);

        ProgressChanges::notify(kVisualsLearner, true);
        QVERIFY(settleVisuals([&] { return counter->requestCount() == 2; }));
        QCOMPARE(m_held.asked.last(), QStringLiteral("amy/lesson-1"));

        // A hidden counter stops listening, so the next notice for its own learner starts no read
        // and the count stays at 2.
        counter->hide();
        QVERIFY(!counter->isListening());
        ProgressChanges::notify(kVisualsLearner);
        QCoreApplication::processEvents();
        QCOMPARE(counter->requestCount(), 2);
        m_held.at(1).complete(totalsOf(2, 0));
    }

    void newInputsResetBeforeTheNewAnswer()
    {
        auto counter = heldCounter();
        m_held.at(0).complete(totalsOf(12, 1500, 2));
        QVERIFY(settleVisuals([&] { return counter->totals().xp == 12; }));

        // Giving the same inputs again is no change: the totals stay and no new request is made.
        counter->setInputs(kVisualsLearner, QStringLiteral("lesson-1"), nullptr);
        QCOMPARE(counter->requestCount(), 1);

        // The amounts return to zero at once, before the new answer, so the 12 XP of lesson-1
        // never appear under lesson-2.
        counter->setInputs(kVisualsLearner, QStringLiteral("lesson-2"), nullptr);
        QCOMPARE(counter->totals(), LessonRewardTotals());
        QCOMPARE(counter->xpLabel()->text(), QStringLiteral("0 XP"));
        QCOMPARE(counter->revezLabel()->text(), QStringLiteral("0 Revez"));
        QVERIFY(counter->pendingLabel()->isHidden());
        QCOMPARE(m_held.asked.last(), QStringLiteral("amy/lesson-2"));
        m_held.at(1).complete(totalsOf(3, 500));
        QVERIFY(settleVisuals([&] { return counter->totals().xp == 3; }));
        QCOMPARE(counter->revezLabel()->text(), QStringLiteral("0.5 Revez"));

        LessonRewardCoordinator other;
        // A different coordinator counts as new input even with learner and session unchanged, so
        // the 3 XP are dropped and a third request goes out.
        counter->setInputs(kVisualsLearner, QStringLiteral("lesson-2"), &other);
        QCOMPARE(counter->totals(), LessonRewardTotals());
        QCOMPARE(m_held.answers.size(), 3);
        m_held.at(2).complete(totalsOf(0, 0));
    }

    void realCoordinatorReadsTheJournal()
    {
        DatabaseFixture fixture;
        startRewardTestSession(m_secure);
        LessonRewardJournal &journal = LessonRewardJournal::instance();
        journal.resetForTesting();
        const QString scope = RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
        // Makes sure that the journal holds no rows for this learner before any are inserted.
        QVERIFY(awaitTask(journal.sectionRows(scope, kVisualsLearner)).isEmpty());
        // The rows are written through a second connection, past the journal object, so the
        // counter can learn of them only by reading the database.
        SideConnection side(fixture.databasePath());
        const QString insert = QStringLiteral("INSERT INTO rewards_lesson_sections (owner, slug, session_id, module, receipt, "
                                              "settled) VALUES (?, ?, 'lesson-1', ?, ?, ?)");
        QVERIFY(side.exec(insert, {scope, kVisualsLearner, QStringLiteral("writing"),
                                   visualsReceipt(12, 1500), 1}));
        QVERIFY(side.exec(insert, {scope, kVisualsLearner, QStringLiteral("spelling"), QVariant(), 0}));
        QVERIFY(side.exec(insert, {scope, kVisualsLearner, QStringLiteral("ticket"), QVariant(), 0}));
        // Of the four rows, the settled one adds 12 XP and 1500 units and the two with settled = 0
        // count as pending. This one, at -1, counts as neither, hence "2 pending".
        QVERIFY(side.exec(insert, {scope, kVisualsLearner, QStringLiteral("eye_kinetics"), QVariant(), -1}));

        LessonRewardCoordinator coordinator(true);
        LessonEarningsCounter counter(kVisualsLearner, QStringLiteral("lesson-1"), &coordinator);
        counter.show();
        QVERIFY(settleVisuals([&] { return counter.totals().xp == 12; }));
        QCOMPARE(counter.shownText(), QStringLiteral("Earned this lesson 12 XP 1.5 Revez 2 pending"));

        QVERIFY(side.exec(QStringLiteral("UPDATE rewards_lesson_sections SET settled = 1, receipt = ? WHERE module = 'ticket'"),
                          {visualsReceipt(3, 250)}));
        // The direct update sends no notice of its own, so the test sends one to make the counter
        // read again. The sums are then 12 + 3 = 15 XP and 1500 + 250 = 1750 units, shown as 1.75,
        // with one section still open.
        ProgressChanges::notify(kVisualsLearner);
        QVERIFY(settleVisuals([&] { return counter.totals().xp == 15; }));
        QCOMPARE(counter.shownText(), QStringLiteral("Earned this lesson 15 XP 1.75 Revez 1 pending"));

        // Without a session id the counter still makes its request but shows zeros, although the
        // journal holds rows for this learner.
        LessonEarningsCounter noSession(kVisualsLearner, QString(), &coordinator);
        noSession.show();
        QVERIFY(settleVisuals([&] { return noSession.requestCount() == 1 && ErrorZone::running() == 0; }));
        QCOMPARE(noSession.shownText(), QStringLiteral("Earned this lesson 0 XP 0 Revez"));
    }

    void journeyHeader_data()
    {
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("fraction");
        // A lesson without activities must give a fraction of 0 and not divide by zero.
        QTest::newRow("no activities") << 0 << 0 << 0.0;
        QTest::newRow("half") << 2 << 4 << 0.5;
        QTest::newRow("all") << 3 << 3 << 1.0;
    }

    void journeyHeader()
    {
        QFETCH(int, completed);
        QFETCH(int, total);
        QFETCH(double, fraction);
        // The header becomes the label's parent, as checked below, and so deletes it; the test
        // must not.
        auto *avatar = new QLabel(QStringLiteral("avatar"));
        LessonJourneyHeader header(avatar, QStringLiteral("Amy"), QStringLiteral("The Lost Kite"),
                                   QStringLiteral("English • Level 3"), completed, total);
        header.resize(480, 320);
        header.show();
        QCOMPARE(avatar->parentWidget(), &header);
        QCOMPARE(header.greetingLabel()->text(), QStringLiteral("Let’s go, Amy!"));
        QCOMPARE(header.storyLabel()->text(), QStringLiteral("The Lost Kite"));
        QCOMPARE(header.countLabel()->text(), QStringLiteral("%1 of %2 activities complete").arg(completed).arg(total));
        QCOMPARE(header.bar()->accessibleName(),
                 QStringLiteral("Lesson progress: %1 of %2 activities complete").arg(completed).arg(total));
        QCOMPARE(header.bar()->height(), 9);
        QCOMPARE(header.bar()->fraction(), fraction);

        // Counts the filled pixels along y = 4, the middle row of the 9-pixel bar. Pixels must
        // have exactly the fill colour, so a blended edge would not be counted.
        const QImage bar = header.bar()->grab().toImage();
        int filled = 0;
        for (int x = 0; x < bar.width(); ++x)
            filled += bar.pixelColor(x, 4).rgb() == LessonJourneyBar::fillColour().rgb() ? 1 : 0;
        // The filled width is rounded to the nearest pixel: a bar 451 wide at one half gives
        // 225.5, so 226 pixels.
        QCOMPARE(filled, int(bar.width() * fraction + 0.5));
    }

    // The four accents repeat: 5 starts again at the first, and 8 is the fourth, not a step back
    // to the first.
    void stepCardAccents_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("sameAs");
        QTest::newRow("5 takes the first") << 5 << 1;
        QTest::newRow("6 takes the second") << 6 << 2;
        QTest::newRow("8 takes the fourth") << 8 << 4;
    }

    void stepCardAccents()
    {
        QFETCH(int, number);
        QFETCH(int, sameAs);
        QCOMPARE(LessonStepCard::accentFor(number), LessonStepCard::accentFor(sameAs));
        QCOMPARE(LessonStepCard::accentFor(3), LessonLook::success());
        QSet<QRgb> firstFour;
        for (int n = 1; n <= 4; ++n)
            firstFour.insert(LessonStepCard::accentFor(n).rgb());
        QCOMPARE(firstFour.size(), 4);
    }

    // Locking changes neither badge nor button text, only whether the start button can be used.
    // For a completed card, "Play again" replaces the start text passed in.
    void stepCardStates_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("button");
        QTest::newRow("open") << false << false << "ACTIVITY 3" << "Let’s go";
        QTest::newRow("open, locked") << false << true << "ACTIVITY 3" << "Let’s go";
        QTest::newRow("completed") << true << false << "✓ COMPLETED" << "Play again";
        QTest::newRow("completed, locked") << true << true << "✓ COMPLETED" << "Play again";
    }

    void stepCardStates()
    {
        QFETCH(bool, completed);
        QFETCH(bool, locked);
        QFETCH(QString, badge);
        QFETCH(QString, button);
        int starts = 0;
        int details = 0;
        LessonStepCard card(QStringLiteral("Spelling"), QStringLiteral("Spell the words you see."),
                            QStringLiteral("Let’s go"), QIcon(), 3, completed, locked, [&] { ++starts; },
                            [&] { ++details; });
        card.resize(420, card.sizeHint().height());
        card.show();
        QCOMPARE(card.badgeLabel()->text(), badge);
        QCOMPARE(card.titleLabel()->text(), QStringLiteral("Spelling"));
        QCOMPARE(card.startButton()->text(), button);
        QVERIFY(card.startButton()->height() >= 50);
        QCOMPARE(card.startButton()->isEnabled(), !locked);
        // Card 3 is used on purpose with care in reading: its accent is the success colour too, as
        // stepCardAccents checks, so an open card's border must not simply take the accent.
        QCOMPARE(card.borderColour() == LessonLook::success(), completed);
        QCOMPARE(card.detailsButton()->toolTip(), QStringLiteral("Spelling details"));

        // A disabled button ignores the click, so a locked card starts nothing. The details button
        // keeps working in both cases.
        QTest::mouseClick(card.startButton(), Qt::LeftButton);
        QCOMPARE(starts, locked ? 0 : 1);
        QTest::mouseClick(card.detailsButton(), Qt::LeftButton);
        QCOMPARE(details, 1);
    }

    void revezGuideTexts()
    {
        LessonRevezGuide guide;
        // The coin is accepted when either side measures 42, so an image that is not square may be
        // smaller on the other side.
        QVERIFY(guide.coinLabel()->pixmap().width() == 42 || guide.coinLabel()->pixmap().height() == 42);
        QCOMPARE(guide.headingLabel()->text(), QStringLiteral("Learn. Grow. Earn Revez!"));
        QCOMPARE(guide.rulesLabel()->text(),
                 QStringLiteral("Finish every activity: +10\nAccuracy 70% / 80% / 90%: +10 / +20 / +30"));
        QVERIFY(guide.levelLabel()->text().endsWith(QStringLiteral("Up to 100 lesson Revez a day.")));
    }

    void backdropPaintsOncePerSize()
    {
        auto *child = new QLabel(QStringLiteral("over the sky"));
        LessonAdventureBackdrop backdrop(child);
        // 404 is 4 × 101 and 388 is 4 × 97, the two divisors used for star positions, so the star
        // centres fall on whole pixels and can be read exactly.
        backdrop.resize(404, 388);
        backdrop.show();
        QCOMPARE(child->parentWidget(), &backdrop);
        const QImage first = backdrop.grab(QRect(0, 0, 404, 30)).toImage();
        backdrop.repaint();
        const QImage second = backdrop.grab(QRect(0, 0, 404, 30)).toImage();
        QCOMPARE(first, second);
        // Two grabs and a repaint at one size have needed the sky only once; later paints reuse
        // the finished picture.
        QCOMPARE(backdrop.skyRenderCount(), 1);

        // Star 3: (238 mod 101) ÷ 101 of 404 and (100 mod 97) ÷ 97 of 388, white at 25 %.
        QCOMPARE(LessonAdventureBackdrop::starCentre(3, QSizeF(404, 388)), QPointF(144, 12));
        const QImage sky = LessonAdventureBackdrop::renderSky(QSize(404, 388)).toImage();
        const QColor star = sky.pixelColor(144, 12);
        const QColor around = sky.pixelColor(150, 12);
        // White at a quarter over the sky: a channel of 100 gives 75 + 63.75, cut to 138. The
        // tolerance of 3 allows for rounding and for small differences between the two places.
        auto blended = [](int under) { return int(under * 0.75 + 255 * 0.25); };
        QVERIFY2(qAbs(star.red() - blended(around.red())) <= 3, qPrintable(star.name() + QLatin1Char(' ') + around.name()));
        QVERIFY(qAbs(star.green() - blended(around.green())) <= 3);
        QVERIFY(qAbs(star.blue() - blended(around.blue())) <= 3);

        // A new size needs a new sky, so the count rises to 2. The update afterwards keeps the
        // size and must leave it there.
        backdrop.resize(300, 200);
        backdrop.grab();
        QCOMPARE(backdrop.skyRenderCount(), 2);
        backdrop.update();
        QCoreApplication::processEvents();
        QCOMPARE(backdrop.skyRenderCount(), 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonAdventureVisualsTest)

#include "lesson_adventure_visuals_test.moc"
