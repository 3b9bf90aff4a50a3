/*
 * Checks how a finished arcade round's reward is worded, celebrated and drawn, at three levels:
 * the controller that turns amounts, reason and notice into status text, icon and feedback, the
 * burst that paints the badges and coin flight, and the widget that stacks the burst over the
 * status row. The feedback object links them: the controller makes it, the burst claims its single
 * flight, and copies share that claim, so tests can ask a copy whether the flight is spent.
 * Reduced motion, the asset bundle root and the recorded accessibility events are process-wide
 * state, which cleanup puts back after each test row.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using SummaryArgs = ArcadeRewardSummaryController::Arguments;
using SummaryIcon = ArcadeRewardSummaryController::StatusIcon;

// Lets the enum travel through QTest as a column type; statusRows_data stores it in the icon
// column and statusRows fetches it back.
Q_DECLARE_METATYPE(ArcadeRewardSummaryController::StatusIcon)

namespace {

// Function-local static, so the list exists by the time the first event arrives. The handler
// appends to it, and both cleanup and summaryWidget empty it.
QList<std::pair<QObject *, QAccessible::Event>> &summaryAccessEvents()
{
    // The object pointers stored here are only compared, never dereferenced, so an entry may
    // outlive its widget.
    static QList<std::pair<QObject *, QAccessible::Event>> s_events;
    return s_events;
}

// Qt takes a plain function pointer here, so there is no room for captured state and the shared
// list has to carry the result.
void summaryAccessHandler(QAccessibleEvent *event)
{
    // Copies out the two fields the tests need, because the event itself belongs to the code that
    // raised it and may be gone after this call.
    summaryAccessEvents().append({event->object(), event->type()});
}

// Filters by object as well as type, since showing or changing a widget can raise events for its
// children too.
int summaryNameEventsFor(QObject *object)
{
    int count = 0;
    // In the sum below, the conditional binds looser than && but is evaluated before +=, so an
    // entry adds 1 only when both object and type match.
    for (const auto &[target, type] : summaryAccessEvents())
        count += target == object && type == QAccessible::NameChanged ? 1 : 0;
    return count;
}

// Builds controller arguments with the rarely used fields defaulted. A missing amount (nullopt)
// means not confirmed, whereas 0 is a confirmed award of nothing; the two lead to different texts
// and must not be swapped.
SummaryArgs summaryArgs(QString key, std::optional<qint64> xp, std::optional<qint64> revez, std::optional<QString> reason = {},
                 std::optional<QString> notice = {}, bool pending = false, bool afrikaans = false)
{
    return SummaryArgs{std::move(key), xp, revez, std::move(reason), std::move(notice), pending, afrikaans};
}

// A bundle root under which the burst finds no coin picture; coinFallback switches to it.
const QString kNoCoinBundle = QStringLiteral(":/bundle_without_coin");

} // namespace

class ArcadeRewardSummaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Asking for activation is no guarantee that accessibility becomes active, which is why
    // summaryWidget checks isActive() before counting recorded events.
    void initTestCase()
    {
        QAccessible::installUpdateHandler(summaryAccessHandler);
        QAccessible::setActive(true);
    }

    // Runs after each data row and also after a failed one, so a test may return early from a
    // QVERIFY without leaking its overrides into the next.
    void cleanup()
    {
        // Nullopt removes the override. Passing false would not do, as that forces motion on, the
        // way flightFrames uses it.
        ReducedMotion::setForTesting(std::nullopt);
        AssetManifestCache::setBundleRootForTesting(QString());
        summaryAccessEvents().clear();
    }

    // The rows pin down an order of precedence. With an amount missing, pending wins over the
    // notice, and the notice over the default text. With both amounts present, pending and notice
    // lose their say and the reason picks the text. The burst appears when at least one confirmed
    // amount is above zero, and the Verified icon goes with it.
    void statusRows_data()
    {
        QTest::addColumn<QVariant>("xpValue");
        QTest::addColumn<QVariant>("revezValue");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<std::optional<QString>>("notice");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<SummaryIcon>("icon");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");

        // An invalid QVariant marks a missing amount; statusRows turns it into nullopt, while
        // QVariant(0) stays a real zero.
        const QVariant none;
        const std::optional<QString> noText;
        const auto text = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
        const QString confirmedEn = QStringLiteral("Reward confirmed and saved.");
        const QString confirmedAf = QStringLiteral("Beloning bevestig en gestoor.");
        const QString unqualifiedEn = QStringLiteral("Practice saved. This round did not qualify for Revez or XP.");
        const QString unqualifiedAf =
            QStringLiteral("Oefening gestoor. Hierdie rondte het nie vir Revez of XP gekwalifiseer nie.");

        // Zero and zero still counts as confirmed, so the text is the confirmed one, but there is
        // nothing to celebrate: no burst and the plain Information icon.
        QTest::newRow("confirmed nothing") << QVariant(qint64(0)) << QVariant(qint64(0)) << noText << noText
                                           << false << false << SummaryIcon::Information << confirmedEn << confirmedAf;
        // One known amount is not enough. With 5 XP but no Revez value the round is unconfirmed,
        // so even the known XP brings no burst.
        QTest::newRow("xp only, pending")
            << QVariant(qint64(5)) << none << noText << noText << true << false << SummaryIcon::CloudUpload
            << QStringLiteral("Reward confirmation pending. Your saved round will retry when connected.")
            << QStringLiteral("Beloning wag op bevestiging. Jou gestoorde rondte probeer weer wanneer jy verbind is.");
        QTest::newRow("revez only, pending beats notice")
            << none << QVariant(qint64(500)) << noText << text("Saved offline") << true << false
            << SummaryIcon::CloudUpload
            << QStringLiteral("Reward confirmation pending. Your saved round will retry when connected.")
            << QStringLiteral("Beloning wag op bevestiging. Jou gestoorde rondte probeer weer wanneer jy verbind is.");
        // The notice beats the reason here because the amounts are missing. It is passed through
        // untranslated, and its tags must come out as literal characters.
        QTest::newRow("unconfirmed notice") << none << none << text("capped") << text("Sign in to earn <b>Revez</b>")
                                            << false << false << SummaryIcon::Information
                                            << QStringLiteral("Sign in to earn <b>Revez</b>")
                                            << QStringLiteral("Sign in to earn <b>Revez</b>");
        // The escapes are UTF-8 bytes, hence fromUtf8 in these expectations rather than
        // QStringLiteral.
        QTest::newRow("unconfirmed, no notice")
            << none << none << noText << noText << false << false << SummaryIcon::Information
            << QString::fromUtf8("Practice saved \xC2\xB7 no Revez or XP awarded for this round.")
            << QString::fromUtf8("Oefening gestoor \xC2\xB7 geen Revez of XP vir hierdie rondte toegeken nie.");
        // The cap concerns Revez only: 3 XP were still awarded, so the burst and the Verified icon
        // stay while the text explains the zero.
        QTest::newRow("capped") << QVariant(qint64(3)) << QVariant(qint64(0)) << text("capped") << noText
                                << false << true << SummaryIcon::Verified
                                << QStringLiteral("Revez allowance reached. Any XP shown above still counts.")
                                << QStringLiteral("Revez-limiet bereik. Enige XP hier bo tel steeds.");
        QTest::newRow("stage already rewarded")
            << QVariant(qint64(0)) << QVariant(qint64(0)) << text("stage_already_rewarded") << noText << false
            << false << SummaryIcon::Information << QStringLiteral("This stage already earned its reward. Keep practising!")
            << QStringLiteral("Hierdie fase het reeds sy beloning verdien. Hou aan oefen!");
        // Pending is set on purpose: both amounts are present, so the flag must not replace the
        // reason text or bring up the upload icon.
        QTest::newRow("content already rewarded today")
            << QVariant(qint64(0)) << QVariant(qint64(0)) << text("content_already_rewarded_today") << noText
            << true << false << SummaryIcon::Information
            << QStringLiteral("This activity already earned its reward today. Keep practising!")
            << QStringLiteral("Hierdie aktiwiteit het vandag reeds sy beloning verdien. Hou aan oefen!");
        QTest::newRow("completion already processed")
            << QVariant(qint64(0)) << QVariant(qint64(0)) << text("completion_already_processed") << noText
            << false << false << SummaryIcon::Information
            << QStringLiteral("This result was already counted. No extra reward was added.")
            << QStringLiteral("Hierdie uitslag is reeds getel. Geen ekstra beloning is bygevoeg nie.");
        // This reason and the next share one text; they get separate rows so that losing either
        // mapping shows up.
        QTest::newRow("unreviewed loss") << QVariant(qint64(0)) << QVariant(qint64(0))
                                         << text("unreviewed_loss") << noText << false << false << SummaryIcon::Information
                                         << unqualifiedEn << unqualifiedAf;
        QTest::newRow("incomplete or abandoned")
            << QVariant(qint64(0)) << QVariant(qint64(0)) << text("incomplete_or_abandoned") << noText << false
            << false << SummaryIcon::Information << unqualifiedEn << unqualifiedAf;
        // The notice must not surface once both amounts are known, and the reason adds no wording
        // beyond the normal confirmation.
        QTest::newRow("eligible with award") << QVariant(qint64(12)) << QVariant(qint64(1500))
                                             << text("eligible") << text("ignored") << false << true << SummaryIcon::Verified
                                             << confirmedEn << confirmedAf;
        // A reason the controller has no text for falls back to the confirmation. Revez alone, 250
        // with 0 XP, is enough for the burst.
        QTest::newRow("unknown reason") << QVariant(qint64(0)) << QVariant(qint64(250))
                                        << text("mystery_reason") << noText << false << true << SummaryIcon::Verified
                                        << confirmedEn << confirmedAf;
    }

    // Checks the row in English, then switches the same controller to Afrikaans, so the second
    // half also proves that a language change leaves icon and feedback alone.
    void statusRows()
    {
        QFETCH(QVariant, xpValue);
        QFETCH(QVariant, revezValue);
        // Validity is tested, not the number, or a confirmed 0 would turn into a missing amount.
        const std::optional<qint64> xp = xpValue.isValid() ? std::optional<qint64>(xpValue.toLongLong()) : std::nullopt;
        const std::optional<qint64> revez =
            revezValue.isValid() ? std::optional<qint64>(revezValue.toLongLong()) : std::nullopt;
        QFETCH(std::optional<QString>, reason);
        QFETCH(std::optional<QString>, notice);
        QFETCH(bool, pending);
        QFETCH(bool, burst);
        QFETCH(SummaryIcon, icon);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);

        ArcadeRewardSummaryController controller(summaryArgs(QStringLiteral("round"), xp, revez, reason, notice, pending));
        QCOMPARE(controller.confirmed(), xp.has_value() && revez.has_value());
        // Feedback exists exactly when the round is confirmed, including a 0 and 0 award that
        // shows no burst.
        QCOMPARE(controller.feedback().has_value(), controller.confirmed());
        QCOMPARE(controller.showsBurst(), burst);
        QCOMPARE(controller.icon(), icon);
        QCOMPARE(controller.statusText(), english);

        // A copy taken before the change; reading it from the controller afterwards would compare
        // the feedback with itself.
        const auto feedback = controller.feedback();
        controller.setArguments(summaryArgs(QStringLiteral("round"), xp, revez, reason, notice, pending, true));
        QCOMPARE(controller.statusText(), afrikaans);
        QCOMPARE(controller.icon(), icon);
        // Only the language changed: the feedback object stays.
        QCOMPARE(controller.feedback().has_value(), feedback.has_value());
        // Unconfirmed rows have no feedback on either side, so there is nothing to dereference.
        if (feedback)
            QVERIFY(controller.feedback()->isSameAs(*feedback));
    }

    // The controller remembers the round keys it has celebrated for as long as it lives. A flight
    // is granted for a key's first real award and refused from then on, even when the amounts
    // change or another round came in between.
    void celebratesEachRoundOnce()
    {
        ArcadeRewardSummaryController controller(summaryArgs(QStringLiteral("a"), 10, 0));
        // takeFlight both asks and claims: the first call gets the flight, and the second finds it
        // spent.
        QVERIFY(controller.feedback()->takeFlight());
        QVERIFY(!controller.feedback()->takeFlight());

        // Changing only the reason keeps the feedback object.
        const SectionRewardFeedback first = *controller.feedback();
        // Key and amounts stay 10 and 0; the reason affects only the wording, so replacing the
        // feedback here would restart the picture for nothing.
        controller.setArguments(summaryArgs(QStringLiteral("a"), 10, 0, QStringLiteral("capped")));
        QVERIFY(controller.feedback()->isSameAs(first));

        // New amounts for a key seen before: a new feedback that never celebrates.
        controller.setArguments(summaryArgs(QStringLiteral("a"), 20, 1000));
        // Other amounts need a new feedback object, as the badges show different numbers, yet key
        // "a" has already had its flight.
        QVERIFY(!controller.feedback()->isSameAs(first));
        QVERIFY(!controller.feedback()->takeFlight());

        // A new key with Revez only, 0 XP and 500, still counts as a real award and may fly.
        controller.setArguments(summaryArgs(QStringLiteral("b"), 0, 500));
        QVERIFY(controller.feedback()->takeFlight());

        // Back to an earlier key after another one: still no second celebration.
        controller.setArguments(summaryArgs(QStringLiteral("a"), 10, 0));
        QVERIFY(!controller.feedback()->takeFlight());

        // A nothing-award does not use up its key.
        controller.setArguments(summaryArgs(QStringLiteral("c"), 0, 0));
        // No flight is granted for 0 and 0, and key "c" must stay unspent for the real award that
        // follows.
        QVERIFY(!controller.feedback()->takeFlight());
        controller.setArguments(summaryArgs(QStringLiteral("c"), 4, 0));
        QVERIFY(controller.feedback()->takeFlight());
    }

    void burstTexts_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("announcement");

        QTest::newRow("awarded") << false << false
                                 << QStringLiteral("Rewards unlocked! +10 XP, +0 Revez. You earned this!");
        QTest::newRow("awarded af") << false << true
                                    << QStringLiteral("Belonings ontsluit! +10 XP, +0 Revez. Jy het dit verdien!");
        QTest::newRow("pending") << true << false
                                 << QString::fromUtf8("Section complete! +10 XP, +0 Revez. Estimated rewards \xC2\xB7 "
                                                      "Available after sync");
        // The blank behind each hex escape matters: an escape swallows every hex digit that
        // follows, so a letter such as B directly after it would become part of the number.
        QTest::newRow("pending af") << true << true
                                    << QString::fromUtf8("Afdeling voltooi! +10 XP, +0 Revez. Geskatte belonings "
                                                         "\xC2\xB7 Beskikbaar n\xC3\xA1 sinkronisering");
    }

    // Feeds the burst directly, without a controller, and checks that the spoken text carries both
    // amounts even though a zero amount gets no badge.
    void burstTexts()
    {
        QFETCH(bool, pending);
        QFETCH(bool, afrikaans);
        QFETCH(QString, announcement);

        SectionRewardBurst burst;
        burst.resize(400, 10);
        burst.setAfrikaans(afrikaans);
        // For pending feedback the last flag decides whether the burst shows: true here, false
        // further down with the same 10 XP. Earned feedback shows it even with false.
        burst.setFeedback(pending ? SectionRewardFeedback::pending(QString(), 10, 0, true)
                                  : SectionRewardFeedback::earned(QString(), 10, 0, false));
        QVERIFY(burst.showsBurst());
        QCOMPARE(burst.announcement(), announcement);
        QCOMPARE(burst.accessibleName(), announcement);
        // 10 XP gets a badge; 0 Revez leaves its rectangle empty, though the announcement still
        // says +0 Revez.
        QVERIFY(!burst.xpBadgeRect().isEmpty());
        QVERIFY(burst.revezBadgeRect().isEmpty());
        QVERIFY(burst.height() > 0);
        // The burst is decoration, so clicks have to reach whatever lies beneath it.
        QVERIFY(burst.testAttribute(Qt::WA_TransparentForMouseEvents));

        burst.setFeedback(SectionRewardFeedback::pending(QString(), 10, 0, false));
        QVERIFY(!burst.showsBurst());
        // Without a burst the widget folds to zero height by itself; the summary depends on that
        // to close the gap above its status row.
        QCOMPARE(burst.height(), 0);
    }

    // Each pair of rows straddles a limit. At scale 1.0 the badges sit side by side from 300 wide
    // and stack at 299; at 500 wide they still fit at scale 1.4 and stack at 1.5.
    void badgeLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("sideBySide");

        QTest::newRow("300 wide") << 300 << 1.0 << true;
        QTest::newRow("299 wide") << 299 << 1.0 << false;
        QTest::newRow("scale 1.4") << 500 << 1.4 << true;
        QTest::newRow("scale 1.5") << 500 << 1.5 << false;
    }

    // Recomputes the badge geometry from the width alone, so a change to margins or gap in the
    // burst must be matched here.
    void badgeLayout()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, sideBySide);

        QWidget host;
        // The scale is set on the parent before the burst is created, and the burst picks it up
        // from there. The host also owns the burst and deletes it.
        setTextScaleFactor(&host, scale);
        auto *burst = new SectionRewardBurst(&host);
        burst->setFeedback(SectionRewardFeedback::earned(QString(), 10, 2500, false));
        burst->resize(width, burst->height());
        const QRectF xp = burst->xpBadgeRect();
        const QRectF revez = burst->revezBadgeRect();
        QCOMPARE(xp.top() == revez.top(), sideBySide);
        QCOMPARE(qFuzzyCompare(xp.width(), revez.width()), true);
        // The badges leave 40 of the width free in total. At 300 that gives 260 inside, so two
        // badges with a gap of 12 are 124 wide each; at 299 a stacked badge takes the full 259.
        const double inner = width - 40.0;
        QCOMPARE(xp.width(), sideBySide ? (inner - 12) / 2 : inner);
        // When stacked, subtracting the same right edge on both sides reduces this to equal left
        // edges.
        QCOMPARE(revez.left() - xp.right(), sideBySide ? 12.0 : xp.left() - xp.right());
    }

    // Walks one flight from start to end, then compares its last frame with the picture shown
    // under reduced motion. Frames are reached by seeking, so the images do not depend on timing.
    void flightFrames()
    {
        SectionRewardBurst burst(nullptr, 60000);
        burst.resize(360, 10);
        const SectionRewardFeedback feedback = SectionRewardFeedback::earned(QString(), 10, 1500, true);
        burst.setFeedback(feedback);
        // Setting feedback on a hidden widget must not start the flight, or it could run unseen;
        // it begins once the window is shown.
        QVERIFY(!burst.isFlying());
        burst.show();
        QVERIFY(QTest::qWaitForWindowExposed(&burst));
        QVERIFY(burst.isFlying());
        QCOMPARE(burst.flightProgress(), 0.0);
        // The burst has claimed the flight through its own copy, and the local copy sees that.
        QVERIFY(!feedback.takeFlight());

        // The same feedback again (a rebuild) leaves the flight running.
        burst.setFeedback(feedback);
        QVERIFY(burst.isFlying());

        burst.seekFlightForTesting(0.5);
        const QImage middle = burst.grab().toImage();
        burst.seekFlightForTesting(1.0);
        const QImage end = burst.grab().toImage();

        // The finished picture, as reduced motion shows it at once.
        ReducedMotion::setForTesting(true);
        SectionRewardBurst still(nullptr, 60000);
        still.resize(360, 10);
        // A fresh feedback with equal amounts: the first one is spent, so reusing it could not
        // show that reduced motion claims the flight by itself.
        const SectionRewardFeedback again = SectionRewardFeedback::earned(QString(), 10, 1500, true);
        still.setFeedback(again);
        still.show();
        QVERIFY(QTest::qWaitForWindowExposed(&still));
        QVERIFY(!still.isFlying());
        QCOMPARE(still.flightProgress(), 1.0);
        // Skipping the animation still uses up the flight, so it cannot start later when motion is
        // allowed again.
        QVERIFY(!again.takeFlight());
        const QImage finished = still.grab().toImage();

        // The last frame must match the still picture pixel for pixel, or the end of a flight
        // would show a jump. The halfway frame has to differ, which proves that the flight paints
        // something.
        QCOMPARE(end, finished);
        QVERIFY(middle != finished);

        // Motion switched back on: the token was seen, so the finished picture stays.
        ReducedMotion::setForTesting(false);
        // Called by hand, as the test override changes only the setting.
        still.motionSettingsChanged();
        QVERIFY(!still.isFlying());
    }

    // Both widgets get the same size and amounts, so a difference between the images comes from
    // the coin.
    void coinFallback()
    {
        SectionRewardBurst withCoin;
        QVERIFY(withCoin.hasCoinPicture());
        withCoin.resize(360, 10);
        withCoin.setFeedback(SectionRewardFeedback::earned(QString(), 0, 2000, false));
        const QImage coinImage = withCoin.grab().toImage();

        // Switched only after the first image is taken, and before the second burst is built.
        AssetManifestCache::setBundleRootForTesting(kNoCoinBundle);
        SectionRewardBurst without;
        QVERIFY(!without.hasCoinPicture());
        without.resize(360, 10);
        without.setFeedback(SectionRewardFeedback::earned(QString(), 0, 2000, false));
        QVERIFY(without.grab().toImage() != coinImage);
    }

    // Follows one widget through a reason change, a repeat, a language change and a new empty
    // round. The counts passed to expectEvents are running totals: 1, 1, 2, 3.
    void summaryWidget()
    {
        ArcadeRewardSummary summary(summaryArgs(QStringLiteral("r1"), 8, 1000), nullptr, 60000);
        summary.resize(420, 400);
        summary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&summary));
        QVERIFY(summary.burst()->isVisible());
        QVERIFY(summary.burst()->height() > 0);
        QVERIFY(summary.burst()->isFlying());
        QCOMPARE(summary.statusLabel()->text(), QStringLiteral("Reward confirmed and saved."));
        QCOMPARE(summary.statusLabel()->textFormat(), Qt::PlainText);
        // The status row starts 12 below the burst; the end of this test shows the gap
        // disappearing together with the burst.
        QCOMPARE(summary.statusLabel()->parentWidget()->y(), summary.burst()->height() + 12);
        // Drops what construction and the first show raised, so counting starts from zero.
        summaryAccessEvents().clear();
        QSignalSpy announced(&summary, &ArcadeRewardSummary::statusAnnounced);
        // The offscreen platform has no accessibility bridge; where one is active the handler
        // must see the same single event per change as the announcement signal.
        const auto expectEvents = [&](int count) {
            // A failing check returns from the lambda only; the failure is recorded and the test
            // body goes on.
            QCOMPARE(announced.size(), count);
            if (QAccessible::isActive())
                QCOMPARE(summaryNameEventsFor(summary.statusLabel()), count);
        };

        summary.setArguments(summaryArgs(QStringLiteral("r1"), 8, 1000, QStringLiteral("capped")));
        expectEvents(1);
        // Identical arguments leave the text as it is, and a screen reader must not hear it twice.
        summary.setArguments(summaryArgs(QStringLiteral("r1"), 8, 1000, QStringLiteral("capped")));
        expectEvents(1);
        summary.setArguments(summaryArgs(QStringLiteral("r1"), 8, 1000, QStringLiteral("capped"), {}, false, true));
        expectEvents(2);
        QCOMPARE(announced.last().first().toString(), QStringLiteral("Revez-limiet bereik. Enige XP hier bo tel steeds."));
        QCOMPARE(summary.burst()->title(), QStringLiteral("Belonings ontsluit!"));
        QCOMPARE(summary.statusLabel()->accessibleName(), summary.statusLabel()->text());

        // A new round with nothing awarded. The Afrikaans flag falls back to its default, so the
        // text is English again and counts as the third change.
        summary.setArguments(summaryArgs(QStringLiteral("r2"), 0, 0));
        QVERIFY(!summary.burst()->isVisible());
        QCOMPARE(summary.statusLabel()->text(), QStringLiteral("Reward confirmed and saved."));
        expectEvents(3);

        const QImage look = summary.grab().toImage();
        QVERIFY(!look.isNull());
        // Forces a pending layout through, so the row's position is current when it is read.
        summary.layout()->activate();
        QCOMPARE(summary.statusLabel()->parentWidget()->y(), 0);
    }

    // The same widget with motion reduced from the start: the burst is shown finished, and the
    // controller's feedback is already spent because the burst holds a copy of it.
    void summaryUnderReducedMotion()
    {
        ReducedMotion::setForTesting(true);
        ArcadeRewardSummary summary(summaryArgs(QStringLiteral("r1"), 8, 1000), nullptr, 60000);
        summary.resize(420, 400);
        summary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&summary));
        QVERIFY(summary.burst()->isVisible());
        QVERIFY(!summary.burst()->isFlying());
        QCOMPARE(summary.burst()->flightProgress(), 1.0);
        QVERIFY(!summary.controller()->feedback()->takeFlight());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(ArcadeRewardSummaryTest)
#include "arcade_reward_summary_test.moc"
