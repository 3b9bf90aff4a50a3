/*
 * Builds the lesson result panel and its parts as real widgets and checks what a learner would
 * see: texts, score cards, reward area and mascot. Most tests fill a LessonResultPanel::Inputs,
 * construct a panel from it and read the child widgets back, with a data function supplying the
 * rows where several inputs share one check. Rewards arrive in two steps: a pending feedback shows
 * an estimate at once, and its confirmation, held back by a SharedResult, later makes the panel's
 * builder build again. The order of show, wait and complete therefore matters, and results that
 * need the event loop are awaited with settlePanel. Reduced motion and the asset bundle root are
 * process-wide settings, so init and cleanup set them around every test.
 */
#include "await_task.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A confirmation the test delivers or fails by hand.
QCoro::Task<SectionRewardFeedback> panelConfirmation(SharedResult<SectionRewardFeedback> gate)
{
    // The gate is taken by value, so the coroutine frame keeps its own copy. Copies share one
    // result, which is why completing the test's gate later resumes this wait.
    co_return co_await gate;
}

// Keeps the event loop turning until the condition holds, up to a limit of 3000. Every caller
// wraps it in QVERIFY or QVERIFY2, so a wait that runs out fails the test instead of passing
// unnoticed.
bool settlePanel(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

// isHidden() is used rather than isVisible() because children of a panel that was never shown are
// not visible yet also not hidden, and texts() reads such a panel. Only a label's own state
// counts: one inside a hidden container is still listed.
QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->isHidden())
            texts << label->text();
    return texts;
}

// Gives null when no burst is showing. The pointer belongs to the widget tree, so tests look it up
// again after a build instead of keeping one from before it.
SectionRewardBurst *shownBurst(const QWidget *root)
{
    for (SectionRewardBurst *burst : root->findChildren<SectionRewardBurst *>())
        if (burst->showsBurst())
            return burst;
    return nullptr;
}

} // namespace

// Qt Test runs init and cleanup around each data row as well as around each plain test, so no row
// inherits the settings of the one before it.
class LessonResultPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // With motion reduced, widgets stand in their final state and can be measured at once. The two
    // tests about animation switch it back on before they construct the widget they watch.
    void init() { ReducedMotion::setForTesting(true); }
    void cleanup()
    {
        // Both overrides are dropped here and not at the end of the tests that set them, because a
        // failing QVERIFY returns early from the test while cleanup still runs.
        ReducedMotion::setForTesting(std::nullopt);
        AssetManifestCache::setBundleRootForTesting(QString());
    }

    // Values are streamed in the order the columns are added, and QFETCH finds them by name and
    // type, so a new column needs a value at the same place in every row.
    void texts_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("metrics");
        QTest::addColumn<QStringList>("captions");

        const QString keep = QStringLiteral("A little practice. A little progress. You’ve got this!");
        const QStringList english{QStringLiteral("Correct"), QStringLiteral("Accuracy")};
        // The perfect headline needs a total of at least 1 and a count equal to it. The other
        // English rows each miss one of these conditions and share the message held in keep.
        QTest::newRow("perfect") << 5 << 5 << false << QStringLiteral("Zaz-velous!")
                                 << QStringLiteral("Every answer correct. Great focus!")
                                 << QStringList{QStringLiteral("5 / 5"), QStringLiteral("100.0%")} << english;
        // 7 / 9 is 0.7777..., so this row also pins rounding to one decimal: 77.8%, not 77.7%.
        QTest::newRow("seven of nine") << 7 << 9 << false << QStringLiteral("Keep growing!") << keep
                                       << QStringList{QStringLiteral("7 / 9"), QStringLiteral("77.8%")} << english;
        // With a total of 0 there is no accuracy to divide out. Both score cards go and the single
        // metricValue and metricLabel pair takes their place.
        QTest::newRow("none asked shows the metric") << 0 << 0 << false << QStringLiteral("Keep growing!") << keep
                                                     << QStringList{QStringLiteral("120 WPM")}
                                                     << QStringList{QStringLiteral("Reading speed")};
        // 6 / 5 would be 120%, so the accuracy stops at 100.0% while the count card still shows
        // the numbers as given. The headline must not be chosen from the clamped accuracy, or this
        // row would count as perfect.
        QTest::newRow("more right than asked is clamped, not perfect")
            << 6 << 5 << false << QStringLiteral("Keep growing!") << keep
            << QStringList{QStringLiteral("6 / 5"), QStringLiteral("100.0%")} << english;
        const QStringList afrikaans{QStringLiteral("Korrek"), QStringLiteral("Akkuraatheid")};
        QTest::newRow("afrikaans perfect") << 3 << 3 << true << QStringLiteral("Koei-tasties!")
                                           << QStringLiteral("Elke antwoord reg. Mooi gekonsentreer!")
                                           << QStringList{QStringLiteral("3 / 3"), QStringLiteral("100.0%")} << afrikaans;
        // 1 / 3 gives 33.3%: the decimal point stays a point in Afrikaans, only the words change.
        QTest::newRow("afrikaans partly") << 1 << 3 << true << QStringLiteral("Hou aan groei!")
                                          << QStringLiteral("Oefen ’n bietjie. Groei ’n bietjie. Jy kan dit doen!")
                                          << QStringList{QStringLiteral("1 / 3"), QStringLiteral("33.3%")} << afrikaans;
    }

    void texts()
    {
        QFETCH(int, correct);
        QFETCH(int, total);
        QFETCH(bool, afrikaans);
        QFETCH(QString, headline);
        QFETCH(QString, message);
        QFETCH(QStringList, metrics);
        QFETCH(QStringList, captions);

        // Every row passes the metric, so the rows with a score also prove that a score pushes it
        // out.
        LessonResultPanel::Inputs inputs;
        inputs.eyebrow = QStringLiteral("Spelling");
        inputs.correct = correct;
        inputs.total = total;
        inputs.metricValue = QStringLiteral("120 WPM");
        inputs.metricLabel = QStringLiteral("Reading speed");
        inputs.afrikaans = afrikaans;
        LessonResultPanel panel(inputs);

        QCOMPARE(panel.hasScore(), total >= 1);
        QCOMPARE(panel.headlineText(), headline);
        QCOMPARE(panel.messageText(), message);
        // The panel is never shown in this test, so the texts have to be in place once the
        // constructor returns.
        const QStringList shown = labelTexts(&panel);
        QVERIFY(shown.contains(QStringLiteral("Spelling")));
        QVERIFY(shown.contains(headline));
        QVERIFY(shown.contains(message));
        QStringList values;
        QStringList labels;
        // The cards are compared in order: the count first, the accuracy second.
        for (const ResultMetric *metric : panel.metrics()) {
            values << metric->value();
            labels << metric->caption();
        }
        QCOMPARE(values, metrics);
        QCOMPARE(labels, captions);
        // The bar comes and goes with the score. Its accessible name is the last caption, the
        // translated word for accuracy, so a screen reader hears the same name as on the card.
        QCOMPARE(panel.accuracyBar() != nullptr, panel.hasScore());
        if (panel.accuracyBar())
            QCOMPARE(panel.accuracyBar()->accessibleName(), captions.last());
        QCOMPARE(panel.mascot()->accessibleName(),
                 afrikaans ? QStringLiteral("Jou koei-leermaatjie") : QStringLiteral("Your cow learning buddy"));
    }

    // The score of 5 out of 5 would earn the perfect headline and message, so any trace of those
    // would show that the given texts were overruled.
    void givenTextsWin()
    {
        LessonResultPanel::Inputs inputs;
        inputs.headline = QStringLiteral("Week done");
        // Assigning a null string still counts as giving a message. The panel then shows none,
        // unlike in texts(), where the field is left untouched and a line is chosen from the
        // score.
        inputs.message = QString();
        inputs.correct = 5;
        inputs.total = 5;
        inputs.statusText = QStringLiteral("Saved on this device");
        // The buttons are created without a parent. The panel adopts them, as the parentWidget
        // check below shows, and deletes them with itself, so the test must not delete them.
        auto *back = new QPushButton(QStringLiteral("Back to lesson"));
        auto *again = new QPushButton(QStringLiteral("Again"));
        inputs.actions = {back, again};
        LessonResultPanel panel(inputs);
        panel.resize(400, 900);
        panel.show();
        QCOMPARE(panel.headlineText(), QStringLiteral("Week done"));
        QCOMPARE(panel.messageText(), QString());
        // Without reward feedback no builder is made, so callers have to expect null here.
        QVERIFY(panel.rewardBuilder() == nullptr);
        QCOMPARE(panel.statusLabel()->text(), QStringLiteral("Saved on this device"));
        QCOMPARE(back->parentWidget(), &panel);
        // QRect::bottom() is the last pixel row inside the rectangle, one less than top plus
        // height, hence the extra 1. With back ending at 99 and again starting at 110, the gap is
        // 10.
        QCOMPARE(again->geometry().top() - back->geometry().bottom() - 1, 10);
    }

    // The first two rows close in on the width limit, which lies above 250 and at most at 260. The
    // last two do the same for the text scale, between 1.4 and 1.5, at a width of 600 that is
    // ample, so the scale alone decides.
    void metricLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("sideBySide");

        QTest::newRow("250 wide stacks") << 250 << 1.0 << false;
        QTest::newRow("260 wide side by side") << 260 << 1.0 << true;
        QTest::newRow("scale 1.4 side by side") << 600 << 1.4 << true;
        QTest::newRow("scale 1.5 stacks") << 600 << 1.5 << false;
    }

    void metricLayout()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, sideBySide);

        // 7 out of 9 gives a score and therefore two cards, which the at(0) and at(1) below rely
        // on.
        LessonResultPanel::Inputs inputs;
        inputs.correct = 7;
        inputs.total = 9;
        LessonResultPanel panel(inputs);
        setTextScaleFactor(&panel, scale);
        panel.resize(width, 1200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.metricsSideBySide(), sideBySide);
        const QRect first = panel.metrics().at(0)->geometry();
        const QRect second = panel.metrics().at(1)->geometry();
        if (sideBySide) {
            QCOMPARE(first.top(), second.top());
            // An odd number of pixels cannot be halved, so one card may be a pixel wider than the
            // other.
            QVERIFY(qAbs(first.width() - second.width()) <= 1);
            // right() is the last pixel column inside the card, so 1 is taken off to get the true
            // gap of 10.
            QCOMPARE(second.left() - first.right() - 1, 10);
        } else {
            QCOMPARE(first.left(), second.left());
            QCOMPARE(first.width(), second.width());
            QVERIFY(second.top() > first.bottom());
        }

        // Growing or shrinking across the threshold lays the cards out again.
        panel.resize(sideBySide ? 250 : 700, 1200);
        // In the 1.5 row the cards were already wide enough at 600, and only this return to 1.0
        // lets them sit side by side; in the 250 row the resize does it. No wait follows, so the
        // new arrangement has to be chosen within these calls.
        setTextScaleFactor(&panel, 1.0);
        QCOMPARE(panel.metricsSideBySide(), !sideBySide);
    }

    // An empty chips value means that no list of pending rewards may exist at all. The line is the
    // text that must end up in a visible label.
    void rewardArea_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("line");

        // kind: 0 earned 10 XP, 1 pending 0 XP + 500 units, 2 a plain line, 3 no feedback.
        QTest::newRow("awarded XP bursts") << 0 << false << true << QStringList() << QStringLiteral("Well done");
        // 500 units read as 0.5 Revez, so 1000 units make one. An XP estimate of 0 still gets its
        // chip and is not left out.
        QTest::newRow("quiet estimate lists both chips")
            << 1 << false << false << QStringList{QStringLiteral("0 XP pending"), QStringLiteral("0.5 Revez pending")}
            << QStringLiteral("Saved for sync");
        QTest::newRow("afrikaans estimate")
            << 1 << true << false << QStringList{QStringLiteral("0 XP hangend"), QStringLiteral("0.5 Revez hangend")}
            << QStringLiteral("Saved for sync");
        QTest::newRow("a line alone") << 2 << false << false << QStringList() << QStringLiteral("Practice round");
        // The status text is set for every kind but expected only here, since any feedback takes
        // its place.
        QTest::newRow("status without feedback") << 3 << false << false << QStringList() << QStringLiteral("Offline");
    }

    void rewardArea()
    {
        QFETCH(int, kind);
        QFETCH(bool, afrikaans);
        QFETCH(bool, burst);
        QFETCH(QStringList, chips);
        QFETCH(QString, line);

        // Kind 3 matches none of the branches below and leaves rewardFeedback unset.
        LessonResultPanel::Inputs inputs;
        inputs.afrikaans = afrikaans;
        inputs.statusText = QStringLiteral("Offline");
        if (kind == 0)
            inputs.rewardFeedback = SectionRewardFeedback::earned(line, 10, 0, false);
        else if (kind == 1)
            inputs.rewardFeedback = SectionRewardFeedback::pending(line, 0, 500, false);
        else if (kind == 2)
            inputs.rewardFeedback = SectionRewardFeedback::plain(line);
        LessonResultPanel panel(inputs);
        panel.resize(420, 1200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        SectionRewardBurst *shown = shownBurst(&panel);
        QCOMPARE(shown != nullptr, burst);
        // 10 XP and 0 Revez: an amount of zero gets no badge, but the announcement still names it,
        // so the spoken text stays complete.
        if (shown) {
            QVERIFY(!shown->xpBadgeRect().isEmpty());
            QVERIFY(shown->revezBadgeRect().isEmpty());
            QVERIFY(shown->announcement().contains(QStringLiteral("+0 Revez")));
        }
        // Counts the widgets themselves, not whether they show: without an estimate the list must
        // not even be created.
        const QList<SectionPendingRewards *> lists = panel.findChildren<SectionPendingRewards *>();
        QCOMPARE(lists.size(), chips.isEmpty() ? 0 : 1);
        if (!chips.isEmpty()) {
            SectionPendingRewards *pending = lists.first();
            QVERIFY(pending->showsRewards());
            QCOMPARE(QStringList({pending->xpChipText(), pending->revezChipText()}), chips);
            QVERIFY(pending->accessibleName().contains(chips.last()));
            // The list may take a few turns of the event loop to get its height, so being visible
            // is not enough.
            QVERIFY(settlePanel([&] { return pending->isVisible() && pending->height() > 0; }));
        }
        QVERIFY(settlePanel([&] { return labelTexts(&panel).contains(line); }));
        // The status label is the fallback for a panel without feedback and must be absent
        // otherwise, or two lines would compete.
        QCOMPARE(panel.statusLabel() != nullptr, kind == 3);
    }

    // The section's reward line, made in English where the reward is claimed, reads in the
    // learner's language on the result panel; amounts and unknown lines pass unchanged.
    void rewardLineInLearnerLanguage_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("line");
        // A reason makes a confirmed receipt's line; a message a plain (or, for the pending
        // text, an estimated) feedback.
        QTest::newRow("confirmed, Afrikaans")
            << "none" << "" << true << QStringLiteral("Afdeling voltooi · Oorspronklike uitslag gestoor · +10 XP · +1.5 Revez");
        // The receipt's reason becomes the last part of the line. The row above passes \"none\",
        // which adds nothing, and 1500 units read as +1.5 Revez in both.
        QTest::newRow("confirmed once today, Afrikaans")
            << "content_already_rewarded_today" << "" << true
            << QStringLiteral("Afdeling voltooi · Oorspronklike uitslag gestoor · +10 XP · +1.5 Revez · Vandag reeds beloon");
        QTest::newRow("confirmed, English")
            << "capped" << "" << false
            << QStringLiteral("Section completed · Original result saved · +10 XP · +1.5 Revez · Revez limit reached");
        QTest::newRow("practice only, Afrikaans")
            << "" << "Section saved · Practice only; rewards unavailable." << true
            << QStringLiteral("Afdeling gestoor · Slegs oefening; geen belonings nie.");
        // Uses the constant itself, as the branch in the test does, so that the row follows the
        // text if its wording changes.
        QTest::newRow("estimate, Afrikaans") << "" << LessonSectionStart::kPendingText << true
                                             << QStringLiteral("Op hierdie toestel gestoor · Sinkroniseer outomaties");
        // A line the panel has no translation for must come through as it is, not blank.
        QTest::newRow("another line stays") << "" << "Ticket bonus earned" << true << QStringLiteral("Ticket bonus earned");
    }

    void rewardLineInLearnerLanguage()
    {
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(bool, afrikaans);
        QFETCH(QString, line);
        LessonResultPanel::Inputs inputs;
        inputs.afrikaans = afrikaans;
        // Receipts are built in English by the same function that makes the real line, so the
        // translation is tested against its actual wording and not against a copy kept here.
        if (!reason.isEmpty())
            inputs.rewardFeedback = LessonSectionStart::sectionReceiptStatus(
                {{"xpAwarded", 10}, {"revezAwardedUnits", 1500}, {"reason", reason}}, false);
        else if (message == LessonSectionStart::kPendingText)
            inputs.rewardFeedback = SectionRewardFeedback::pending(message, 3, 0);
        else
            inputs.rewardFeedback = SectionRewardFeedback::plain(message);
        LessonResultPanel panel(inputs);
        panel.resize(420, 1200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // On failure the message lists the labels that did show, parted by bars, which tells a
        // wrong translation from a missing one.
        QVERIFY2(settlePanel([&] { return labelTexts(&panel).contains(line); }), qPrintable(labelTexts(&panel).join(u'|')));
    }

    // Earned amounts, even above zero, are not estimates, so the list folds to height 0 and drops
    // its name for screen readers. The same list is then given an estimate, which shows that the
    // folding can be undone without a new widget.
    void pendingListHidesWithoutEstimate()
    {
        SectionPendingRewards list;
        list.setFeedback(SectionRewardFeedback::earned(QString(), 10, 500, false));
        QVERIFY(!list.showsRewards());
        QCOMPARE(list.maximumHeight(), 0);
        QCOMPARE(list.accessibleName(), QString());
        list.setFeedback(SectionRewardFeedback::pending(QString(), 3, 0, false));
        QVERIFY(list.showsRewards());
        QCOMPARE(list.accessibleName(), QStringLiteral("Estimated rewards: 3 XP pending, 0 Revez pending"));
    }

    void flightOnceThroughBuilder()
    {
        // Must come before the panel is built, since the flight under test does not run with
        // reduced motion.
        ReducedMotion::setForTesting(false);
        SharedResult<SectionRewardFeedback> gate;
        // The fourth argument is true here, and the estimate itself shows a burst. With false, as
        // in rewardArea(), an estimate shows only chips.
        const SectionRewardFeedback pending = SectionRewardFeedback::pending(
            QStringLiteral("Section saved"), 20, 1500, true, panelConfirmation(gate));

        LessonResultPanel::Inputs inputs;
        inputs.rewardFeedback = pending;
        LessonResultPanel panel(inputs);
        panel.resize(420, 1200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(settlePanel([&] { return shownBurst(&panel) && shownBurst(&panel)->isVisible(); }));
        QVERIFY(shownBurst(&panel)->isFlying());
        QCOMPARE(shownBurst(&panel)->title(), QStringLiteral("Section complete!"));

        // The same feedback again is the same builder state: no rebuild, the flight runs on.
        const int builds = panel.rewardBuilder()->buildCount();
        panel.rewardBuilder()->setFeedback(pending);
        QCOMPARE(panel.rewardBuilder()->buildCount(), builds);
        QVERIFY(shownBurst(&panel)->isFlying());

        // The amounts equal the estimate, so the new title below can only come from the change of
        // state from pending to earned.
        gate.complete(SectionRewardFeedback::earned(QStringLiteral("Section saved"), 20, 1500, true));
        QVERIFY(settlePanel([&] { return panel.rewardBuilder()->buildCount() == builds + 1; }));
        QVERIFY(settlePanel([&] { return shownBurst(&panel) && shownBurst(&panel)->isVisible(); }));
        SectionRewardBurst *confirmed = shownBurst(&panel);
        QCOMPARE(confirmed->title(), QStringLiteral("Rewards unlocked!"));
        // Motion is still allowed at this point, so the stillness comes from the flight having
        // been shown once already. The confirmed burst starts at its end, progress 1.0.
        QVERIFY(!confirmed->isFlying());
        QCOMPARE(confirmed->flightProgress(), 1.0);

        // A second panel over the same feedback (a rebuild) starts from the confirmed one, still.
        LessonResultPanel again(inputs);
        // The inputs still hold the pending feedback. The second panel can open as confirmed
        // because copies of a feedback share the outcome of their confirmation.
        again.resize(420, 1200);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(settlePanel([&] { return shownBurst(&again) && shownBurst(&again)->isVisible(); }));
        QCOMPARE(shownBurst(&again)->title(), QStringLiteral("Rewards unlocked!"));
        QVERIFY(!shownBurst(&again)->isFlying());
    }

    // The confirmed amounts, 12 and 2000, differ from the estimated 9 and 750, so each row shows
    // which feedback the final burst was drawn from. The qint64 casts are needed because Qt Test
    // checks each value against its column's type.
    void confirmationOutcome_data()
    {
        QTest::addColumn<bool>("delivers");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("revez");

        QTest::newRow("delivered") << true << QStringLiteral("Rewards unlocked!") << qint64(12) << qint64(2000);
        QTest::newRow("failed keeps the estimate") << false << QStringLiteral("Section complete!") << qint64(9) << qint64(750);
    }

    void confirmationOutcome()
    {
        QFETCH(bool, delivers);
        QFETCH(QString, title);
        QFETCH(qint64, xp);
        QFETCH(qint64, revez);

        SharedResult<SectionRewardFeedback> gate;
        LessonResultPanel::Inputs inputs;
        inputs.rewardFeedback =
            SectionRewardFeedback::pending(QStringLiteral("Waiting"), 9, 750, true, panelConfirmation(gate));
        LessonResultPanel panel(inputs);
        panel.resize(420, 1200);
        panel.show();
        QCOMPARE(shownBurst(&panel)->title(), QStringLiteral("Section complete!"));
        const int builds = panel.rewardBuilder()->buildCount();

        if (delivers)
            gate.complete(SectionRewardFeedback::earned(QStringLiteral("Confirmed"), 12, 2000, false));
        else
            gate.fail(std::make_exception_ptr(std::runtime_error("rewards service unreachable")));
        // A failed confirmation rebuilds once too, from the estimate. Waiting for the count keeps
        // the checks below from reading the burst of the first build, which in the failed row
        // looks the same.
        QVERIFY(settlePanel([&] { return panel.rewardBuilder()->buildCount() == builds + 1; }));
        SectionRewardBurst *burst = shownBurst(&panel);
        QVERIFY(burst);
        QCOMPARE(burst->title(), title);
        QCOMPARE(burst->xpAmount(), xp);
        QCOMPARE(burst->revezAmount(), revez);
        QVERIFY(settlePanel([&] {
            return labelTexts(&panel).contains(delivers ? QStringLiteral("Confirmed") : QStringLiteral("Waiting"));
        }));
    }

    // Checks that a confirmation reaches the builder only while its feedback is the current one
    // and the builder is alive. The list built records each build in order, so an unwanted one
    // shows up as an extra entry.
    void builderLetsGoOfOldWaits()
    {
        SharedResult<SectionRewardFeedback> first;
        SharedResult<SectionRewardFeedback> second;
        const auto pendingFirst = SectionRewardFeedback::pending(QStringLiteral("one"), 5, 0, false, panelConfirmation(first));
        const auto pendingSecond = SectionRewardFeedback::pending(QStringLiteral("two"), 5, 0, false, panelConfirmation(second));

        QStringList built;
        // The callback writes to built by reference, so built is declared first and outlives the
        // builder.
        auto builder = std::make_unique<SectionRewardFeedbackBuilder>([&](const SectionRewardFeedback &feedback) {
            built << feedback.message();
            return new QLabel(feedback.message());
        });
        builder->setFeedback(pendingFirst);
        // Replaces the first feedback while its confirmation is still open, which makes that wait
        // out of date.
        builder->setFeedback(SectionRewardFeedback::plain(QStringLiteral("plain")));
        first.complete(SectionRewardFeedback::earned(QStringLiteral("late"), 5, 0, false));
        // Waits until the feedback itself holds the late result. Checking sooner would prove
        // nothing, as the confirmation might not have run yet; the extra round of events then lets
        // a queued redraw happen if there is one.
        QVERIFY(settlePanel([&] { return pendingFirst.latest().has_value(); }));
        QCoreApplication::processEvents();
        QCOMPARE(built, QStringList({QStringLiteral("one"), QStringLiteral("plain")}));

        // A builder that closed while its claim ran is never redrawn.
        builder->setFeedback(pendingSecond);
        // The second confirmation is still open when the builder is destroyed, so its completion
        // must not call back into it.
        builder.reset();
        second.complete(SectionRewardFeedback::earned(QStringLiteral("after close"), 5, 0, false));
        QVERIFY(settlePanel([&] { return pendingSecond.latest().has_value(); }));
        QCoreApplication::processEvents();
        QCOMPARE(built, QStringList({QStringLiteral("one"), QStringLiteral("plain"), QStringLiteral("two")}));
    }

    void mascotGrowsIntoPlace()
    {
        LessonResultMascot still(nullptr, false);
        still.show();
        QVERIFY(QTest::qWaitForWindowExposed(&still));
        QCOMPARE(still.frameScale(), 1.0);
        QVERIFY(!still.isGrowing());
        // Serves as the reference picture: the growing mascot is built with the same arguments and
        // must end up equal to it pixel by pixel.
        const QImage finished = still.grab().toImage();

        ReducedMotion::setForTesting(false);
        LessonResultMascot growing(nullptr, false);
        growing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&growing));
        QVERIFY(growing.isGrowing());
        QVERIFY(growing.frameScale() < 1.0);
        // Comparing pictures as well as the scale shows that the growth is really drawn and not
        // just counted.
        QVERIFY(growing.grab().toImage() != finished);
        QVERIFY(settlePanel([&] { return !growing.isGrowing(); }));
        QCOMPARE(growing.frameScale(), 1.0);
        QCOMPARE(growing.grab().toImage(), finished);

        // Without the picture the frame still draws a face, not an empty circle.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/no-such-bundle"));
        // Growth is switched off again so that the grab below catches the finished frame.
        ReducedMotion::setForTesting(true);
        LessonResultMascot bare(nullptr, false);
        QVERIFY(!bare.hasBuddyPicture());
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        const QImage face = bare.grab().toImage();
        const QPoint centre = face.rect().center();
        // Samples the middle pixel: white there would mean that the circle was left empty.
        QVERIFY(face.pixelColor(centre) != QColor(Qt::white));

        // A given visual sits inside the ring instead of the picture.
        auto *video = new QWidget;
        LessonResultMascot framed(video, false);
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framed));
        // The mascot adopts the given widget and so deletes it with itself. The widget is 6
        // narrower than the frame, which leaves room for the ring, and the mascot gives up its own
        // accessible name.
        QCOMPARE(video->parentWidget(), &framed);
        QCOMPARE(video->width(), LessonResultMascot::kFrame - 6);
        QVERIFY(framed.accessibleName().isEmpty());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so moc's output has to be included below, after
// the class is complete.
KESTROVA_WIDGET_TEST_MAIN(LessonResultPanelTest)

#include "lesson_result_panel_test.moc"
