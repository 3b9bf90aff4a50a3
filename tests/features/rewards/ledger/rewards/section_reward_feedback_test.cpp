/*
 * Drives SectionRewardFeedback through plain, earned and pending values and checks when a burst
 * shows, who gets the single flight, and what takes a pending feedback's place once its
 * confirmation settles. Where a confirmation matters, the test keeps a SharedResult, gives
 * pending() a coroutine that awaits it, and then completes or fails it by hand, so the moment of
 * settlement is fixed. Errors that reach ErrorZone are counted during each test, and cleanup fails
 * the test if there were any.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QTest>

namespace {
// Takes the SharedResult by value so that the suspended coroutine keeps its own handle to the
// state the test later completes or fails; a reference could dangle.
QCoro::Task<SectionRewardFeedback> feedbackConfirmationOf(SharedResult<SectionRewardFeedback> claim)
{
    co_return co_await claim;
}

QCoro::Task<SectionRewardFeedback> feedbackViewOf(SharedResult<SectionRewardFeedback> replacement)
{
    co_return co_await replacement;
}
} // namespace

class SectionRewardFeedbackTest : public QObject
{
    Q_OBJECT
private:
    int m_unhandled = 0;

    // The replacement of `feedback`, awaited as a view would.
    SectionRewardFeedback replacementOf(const SectionRewardFeedback &feedback)
    {
        const std::optional<SharedResult<SectionRewardFeedback>> replacement = feedback.replacement();
        // QVERIFY returns without a value when it fails, so it cannot be used in a function that
        // returns a feedback; throwing stops the test instead.
        if (!replacement)
            throw std::runtime_error("no replacement");
        return awaitTask(feedbackViewOf(*replacement));
    }

private Q_SLOTS:
    void init()
    {
        m_unhandled = 0;
        ErrorZone::setHandler([this](std::exception_ptr) { ++m_unhandled; });
    }

    void cleanup()
    {
        // Lets events already queued run first, so that an error raised by a late coroutine is
        // counted before the comparison.
        QTest::qWait(0);
        QCOMPARE(m_unhandled, 0);
        ErrorZone::resetHandler();
    }

    // A flight needs both a nonzero amount and celebrate. A burst needs only the amount when
    // earned, but also celebrate when pending: 5 XP earned quietly bursts without flying, while
    // the same amount pending quietly does neither.
    void burstAndFlight_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("xp");
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("celebrate");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<bool>("flies");

        QTest::newRow("plain") << "plain" << 0 << 0 << false << false << false;
        QTest::newRow("earned nothing, celebrating") << "earned" << 0 << 0 << true << false << false;
        QTest::newRow("earned XP, celebrating") << "earned" << 5 << 0 << true << true << true;
        QTest::newRow("earned XP, quiet") << "earned" << 5 << 0 << false << true << false;
        QTest::newRow("earned Revez, celebrating") << "earned" << 0 << 5000 << true << true << true;
        QTest::newRow("pending, celebrating") << "pending" << 5 << 5000 << true << true << true;
        QTest::newRow("pending, quiet") << "pending" << 5 << 5000 << false << false << false;
        QTest::newRow("pending nothing, celebrating") << "pending" << 0 << 0 << true << false << false;
    }

    void burstAndFlight()
    {
        QFETCH(QString, kind);
        QFETCH(int, xp);
        QFETCH(int, units);
        QFETCH(bool, celebrate);
        QFETCH(bool, burst);
        QFETCH(bool, flies);
        const SectionRewardFeedback feedback =
            kind == QLatin1String("plain")    ? SectionRewardFeedback::plain(QStringLiteral("Practice saved."))
            : kind == QLatin1String("earned") ? SectionRewardFeedback::earned(QStringLiteral("Well done"), xp, units, celebrate)
                                              : SectionRewardFeedback::pending(QStringLiteral("Saving"), xp, units, celebrate);
        QCOMPARE(feedback.isPending(), kind == QLatin1String("pending"));
        // An earned feedback standing alone reports celebrate() as false even when built with
        // true; the flag shows up only in whether its flight can be taken.
        QCOMPARE(feedback.celebrate(), kind == QLatin1String("pending") && celebrate);
        QVERIFY(!feedback.replacement());
        QVERIFY(!feedback.latest());

        // Copies share one flight: once the copy has asked for it, the original gets false. Taking
        // it leaves the burst as it was.
        const SectionRewardFeedback copy = feedback;
        QCOMPARE(feedback.showsBurst(), burst);
        QCOMPARE(copy.takeFlight(), flies);
        QVERIFY(!feedback.takeFlight());
        QCOMPARE(feedback.showsBurst(), burst);
    }

    void aReplacementSharesThePendingFlight_data()
    {
        QTest::addColumn<bool>("celebrate");
        QTest::addColumn<bool>("flownBefore");
        QTest::addColumn<bool>("flies");
        QTest::newRow("celebrated while pending") << true << true << false;
        QTest::newRow("celebration not yet shown") << true << false << true;
        QTest::newRow("no celebration") << false << false << false;
    }

    // The confirmed feedback takes over the flight of the pending one it replaces, so a
    // celebration already shown is not repeated. In the first row the pending feedback flies early
    // and the confirmed one gets false; in the second nobody has flown, so the confirmed one gets
    // true and every later call false.
    void aReplacementSharesThePendingFlight()
    {
        QFETCH(bool, celebrate);
        QFETCH(bool, flownBefore);
        QFETCH(bool, flies);
        SharedResult<SectionRewardFeedback> claim;
        const SectionRewardFeedback pending =
            SectionRewardFeedback::pending(QStringLiteral("Saving"), 5, 5000, celebrate, feedbackConfirmationOf(claim));
        if (flownBefore)
            QVERIFY(pending.takeFlight());
        QVERIFY(pending.replacement());
        // Nothing has settled the claim yet, so the replacement exists but is still open.
        QVERIFY(!pending.replacement()->isDone());

        // Its own celebration counts for nothing: the pending feedback's does.
        const SectionRewardFeedback confirmed = SectionRewardFeedback::earned(QStringLiteral("You earned 5 XP"), 5, 5000, true);
        claim.complete(confirmed);
        const SectionRewardFeedback replacement = replacementOf(pending);
        QVERIFY(replacement.isSameAs(confirmed));
        QVERIFY(pending.latest() && pending.latest()->isSameAs(confirmed));
        QCOMPARE(confirmed.flight(), pending.flight());
        // The confirmed feedback was built with celebrate true, yet in the "no celebration" row it
        // now reports false, taken from the pending one.
        QCOMPARE(confirmed.celebrate(), celebrate);
        QVERIFY(confirmed.showsBurst());
        QCOMPARE(confirmed.takeFlight(), flies);
        QVERIFY(!confirmed.takeFlight());
        QVERIFY(!pending.takeFlight());
    }

    // A failed confirmation does not reach the view as an exception. The replacement is a new
    // feedback, still pending, with the same message and estimated amounts.
    void aFailedConfirmationKeepsTheEstimate()
    {
        SharedResult<SectionRewardFeedback> claim;
        const SectionRewardFeedback pending =
            SectionRewardFeedback::pending(QStringLiteral("Saving"), 7, 2500, true, feedbackConfirmationOf(claim));
        claim.fail(std::make_exception_ptr(StateError(QStringLiteral("Your account changed."))));
        const SectionRewardFeedback replacement = replacementOf(pending);
        QVERIFY(!replacement.isSameAs(pending));
        QVERIFY(pending.latest() && pending.latest()->isSameAs(replacement));
        QVERIFY(replacement.isPending());
        QCOMPARE(replacement.message(), QStringLiteral("Saving"));
        QCOMPARE(replacement.pendingXp(), 7);
        QCOMPARE(replacement.pendingRevezUnits(), 2500);
        // The 7 XP stay an estimate and are not counted as awarded.
        QCOMPARE(replacement.xpAwarded(), 0);
        // With no further replacement to await, a view that follows replacements stops here.
        QVERIFY(!replacement.replacement());
        QCOMPARE(replacement.flight(), pending.flight());
        QVERIFY(replacement.celebrate());
        // The flight was not used before the failure, so the replacement can still take it, and
        // the pending feedback then cannot.
        QVERIFY(replacement.takeFlight());
        QVERIFY(!pending.takeFlight());
    }

    void everyViewGetsTheSameReplacement()
    {
        SharedResult<SectionRewardFeedback> claim;
        const SectionRewardFeedback pending =
            SectionRewardFeedback::pending(QStringLiteral("Saving"), 5, 0, true, feedbackConfirmationOf(claim));
        SharedResult<SectionRewardFeedback> first;
        SharedResult<SectionRewardFeedback> second;
        // Both views are started before the claim completes, so each has to be served by the one
        // settlement.
        ErrorZone::launch(feedSharedResult(feedbackViewOf(*pending.replacement()), first));
        ErrorZone::launch(feedSharedResult(feedbackViewOf(*pending.replacement()), second));
        // Celebrate is false here, but the pending feedback's true is what counts, so one flight
        // is still available below.
        claim.complete(SectionRewardFeedback::earned(QStringLiteral("You earned 5 XP"), 5, 0, false));
        QVERIFY(QTest::qWaitFor([&] { return first.isDone() && second.isDone(); }, 2000));
        QVERIFY(first.get().isSameAs(second.get()));
        QCOMPARE(first.get().flight(), pending.flight());
        // Whichever view asks first gets the flight; asking through the second leaves none for the
        // first.
        QVERIFY(second.get().takeFlight());
        QVERIFY(!first.get().takeFlight());
    }
};

KESTROVA_GUILESS_TEST_MAIN(SectionRewardFeedbackTest)
#include "section_reward_feedback_test.moc"
