/*
 * Tests the Ticket Train lesson widgets: the stage that lays content over a bottom-anchored
 * picture, the steam animated on it, the header, the ride-complete panel and the app bar.
 * Functions ending in _data fill a table, and Qt Test runs the function of the same name once per
 * row. init and cleanup bracket each of those runs, because the reduced-motion setting and the
 * asset bundle root are static state that tests override. Widgets are judged mainly by accessors,
 * accessible names and label texts; the steam and the missing picture are also judged by grabbed
 * pixels.
 */
#include "await_task.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"
#include "features/lessons/player/presentation/ticket_train_steam.h"
#include "features/lessons/player/presentation/ticket_train_views.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>

namespace {

// Uses isHidden() rather than isVisible(), so it also works on a panel that was never shown: its
// child labels are not visible yet, but they are not explicitly hidden either. Labels without text
// are skipped.
QStringList ticketLabelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Spins until done() holds or the limit runs out and returns whether it held, so callers wrap it
// in QVERIFY.
bool settleTicket(const std::function<bool()> &done) { return detail::spinUntil(done, 3000); }

} // namespace

class TicketTrainViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Motion is forced on, so the burst tests do not depend on the reduced-motion setting of the
    // machine that runs them.
    void init() { ReducedMotion::setForTesting(false); }
    // Qt Test calls this after a failed test too, so an override set halfway through a test cannot
    // leak into the next one.
    void cleanup()
    {
        ReducedMotion::setForTesting(std::nullopt);
        AssetManifestCache::setBundleRootForTesting(QString());
    }

    // The rows sit on both sides of two thresholds. From width 600 the picture covers the stage
    // and the content starts at 28 instead of 16. From width 900 a completed ride moves the
    // content to the left edge, while an unfinished ride stays centred even at 1400.
    void stageLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("left");

        QTest::newRow("599 fits the width") << 599 << false << false << 16 << false;
        QTest::newRow("600 covers") << 600 << false << true << 28 << false;
        QTest::newRow("ride complete at 900 sits left") << 900 << true << true << 28 << true;
        QTest::newRow("ride complete at 899 is centred") << 899 << true << true << 28 << false;
        QTest::newRow("ride view centred when wide") << 1400 << false << true << 28 << false;
        QTest::newRow("narrow") << 360 << true << false << 16 << false;
    }

    void stageLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, complete);
        QFETCH(bool, covers);
        QFETCH(int, top);
        QFETCH(bool, left);

        auto *content = new QWidget;
        content->setFixedHeight(200);
        std::unique_ptr<TicketTrainStage> stage(ticketStage(content, complete));
        stage->resize(width, 800);
        stage->show();
        // Geometry is read only after the window is exposed, when the layout has run for the
        // requested size.
        QVERIFY(QTest::qWaitForWindowExposed(stage.get()));

        QVERIFY(stage->hasPicture());
        QCOMPARE(stage->pictureFit(), covers ? TicketPictureFit::cover : TicketPictureFit::fitWidth);
        // The steam has to share the picture's fit and the full stage rectangle, otherwise its
        // puffs would drift away from the chimney when the stage is resized.
        QCOMPARE(stage->steam()->fit(), stage->pictureFit());
        QCOMPARE(stage->steam()->geometry(), stage->rect());
        const QRect placed = stage->contentGeometry();
        QCOMPARE(placed.top(), top);
        // The content keeps 16 pixels free on each side and stops growing at 480: width 360 gives
        // 328, while 599 would give 567 and is capped.
        QCOMPARE(placed.width(), qMin(480, width - 32));
        // Centring tolerates one pixel because QRect::center() and the halved width both round to
        // integers. With width 599, a 480 wide rectangle starting at 59 has its centre at 298,
        // against 299 for the stage.
        if (left)
            QCOMPARE(placed.left(), 16);
        else
            QVERIFY(qAbs(placed.center().x() - stage->width() / 2) <= 1);
        // The picture stands on the bottom edge in both fits. With fitWidth it may be shorter than
        // the stage, which leaves the upper part to the sky.
        const QRectF picture = ticketPictureRect(QSizeF(stage->size()), stage->pictureFit());
        QCOMPARE(picture.bottom(), 800.0);
        if (!covers)
            QCOMPARE(picture.width(), double(width));
    }

    // The scale comes from the 1536 by 1024 design size. A 768 by 1024 canvas fitted by width
    // scales by 0.5, so the picture is 512 high and starts at y 512. Covering the same canvas
    // needs scale 1, and the 768 surplus pixels are split into 384 on each side. At 3072 wide the
    // cover scale is 2, and the surplus height is cut from the top only, hence y -1024.
    void pictureRect_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<QRectF>("picture");

        QTest::newRow("design size") << QSizeF(1536, 1024) << true << QRectF(0, 0, 1536, 1024);
        QTest::newRow("fit width of a tall canvas") << QSizeF(768, 1024) << false << QRectF(0, 512, 768, 512);
        QTest::newRow("cover of a tall canvas") << QSizeF(768, 1024) << true << QRectF(-384, 0, 1536, 1024);
        QTest::newRow("cover of a wide canvas") << QSizeF(3072, 1024) << true << QRectF(0, -1024, 3072, 2048);
    }

    void pictureRect()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(bool, covers);
        QFETCH(QRectF, picture);
        QCOMPARE(ticketPictureRect(canvas, covers ? TicketPictureFit::cover : TicketPictureFit::fitWidth), picture);
    }

    // With a bundle root that does not exist the picture cannot load. The pixel sampled ten rows
    // above the bottom, where the picture would stand, must then show the plain sky colour.
    void missingPictureLeavesTheSky()
    {
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/no-such-bundle"));
        std::unique_ptr<TicketTrainStage> stage(ticketStage(new QWidget));
        stage->resize(640, 480);
        QVERIFY(!stage->hasPicture());
        const QImage look = stage->grab().toImage();
        QCOMPARE(look.pixelColor(320, 470), QColor(0x7C, 0xC6, 0xF2));
    }

    // Pins the puff geometry to numbers for one moment. Down the table from puff 0 to 6 the centre
    // moves lower and the radius shrinks by about 3.93 per puff, while the opacity peaks at puff
    // 1.
    void steamPuffs()
    {
        const std::vector<SteamPuff> puffs = ticketSteamPuffs(0.3, QSizeF(1536, 1024), TicketPictureFit::cover);
        QCOMPARE(int(puffs.size()), 7);
        // Centre x, centre y, radius and opacity of puffs 0 to 6 at t = 0.3 on the design size.
        const double expected[7][4] = {
            {978.3632, 321.6364, 38.1818, 0.7721}, {978.8588, 342.0909, 34.2545, 0.7749},
            {980.1884, 362.5455, 30.3273, 0.7269}, {984.8146, 383.0, 26.4, 0.631},
            {994.0819, 403.4545, 22.4727, 0.4937}, {1007.761, 423.9091, 18.5455, 0.324},
            {1024.1263, 444.3636, 14.6182, 0.133},
        };
        for (int i = 0; i < 7; ++i) {
            const SteamPuff &puff = puffs[i];
            QCOMPARE(puff.index, i);
            QVERIFY(qAbs(puff.circles[0].centre.x() - expected[i][0]) < 1e-3);
            QVERIFY(qAbs(puff.circles[0].centre.y() - expected[i][1]) < 1e-3);
            QVERIFY(qAbs(puff.circles[0].radius - expected[i][2]) < 1e-3);
            QVERIFY(qAbs(puff.opacity - expected[i][3]) < 1e-3);
            // The blur is the same for the seven puffs and depends on the picture scale: 3.0 at
            // design size, 1.5 at half size.
            QCOMPARE(puff.blurSigma, 3.0);
            const double r = puff.circles[0].radius;
            // The other two circles are placed relative to circle 0 and its radius r: one lies
            // 0.65 r to the left, the other 0.1 r lower. For puff 0 with r 38.18, the left circle
            // has radius 24.82.
            QVERIFY(qAbs(puff.circles[1].centre.x() - (expected[i][0] - 0.65 * r)) < 1e-3);
            QVERIFY(qAbs(puff.circles[1].radius - 0.65 * r) < 1e-3);
            QVERIFY(qAbs(puff.circles[2].centre.y() - (expected[i][1] + 0.1 * r)) < 1e-3);
            QVERIFY(qAbs(puff.circles[2].radius - 0.72 * r) < 1e-3);
        }
        // No puffs exist at either end of the burst, so the picture before and after it is free of
        // steam.
        QVERIFY(ticketSteamPuffs(0.0, QSizeF(1536, 1024), TicketPictureFit::cover).empty());
        QVERIFY(ticketSteamPuffs(1.0, QSizeF(1536, 1024), TicketPictureFit::cover).empty());

        // Half the design width fitted: everything scales by one half from the moved chimney.
        const std::vector<SteamPuff> half = ticketSteamPuffs(0.3, QSizeF(768, 1024), TicketPictureFit::fitWidth);
        QCOMPARE(int(half.size()), 7);
        // x halves from 978.36 to 489.18. y also gains the 512 pixels above the fitted picture:
        // 512 + 160.82 = 672.82.
        QVERIFY(qAbs(half[0].circles[0].centre.x() - expected[0][0] / 2) < 1e-3);
        QVERIFY(qAbs(half[0].circles[0].centre.y() - (512 + expected[0][1] / 2)) < 1e-3);
        QVERIFY(qAbs(half[0].circles[0].radius - expected[0][2] / 2) < 1e-3);
        QCOMPARE(half[0].blurSigma, 1.5);
    }

    // Follows one steam layer through a burst, a repeated count and reduced motion. The image
    // grabbed before the first burst is the reference for "no steam" in the later comparisons.
    void steamBursts()
    {
        TicketTrainSteam steam(0, TicketPictureFit::cover);
        steam.resize(1536 / 4, 1024 / 4);
        steam.show();
        QVERIFY(QTest::qWaitForWindowExposed(&steam));
        // The layer spans the stage, so mouse events have to pass through it to reach the content.
        QVERIFY(steam.testAttribute(Qt::WA_TransparentForMouseEvents));
        // The animation is created with the first burst, so until then there is none to ask for.
        QVERIFY(steam.animation() == nullptr);
        const QImage still = steam.grab().toImage();

        steam.setCompletedRides(1);
        QCOMPARE(steam.burstCount(), 1);
        QVERIFY(steam.isRunning());
        QCOMPARE(steam.animation()->duration(), 3200);
        // Pausing first stops real time from moving the value. 960 of 3200 ms is then exactly 0.3
        // of the burst.
        steam.animation()->pause();
        steam.animation()->setCurrentTime(960);
        QVERIFY(qAbs(steam.value() - 0.3) < 1e-9);
        QVERIFY(steam.grab().toImage() != still);

        // Setting the same count again, as any refresh of the page may do, must not start another
        // burst.
        steam.setCompletedRides(1);
        QCOMPARE(steam.burstCount(), 1);
        steam.animation()->setCurrentTime(3200);
        QCOMPARE(steam.value(), 1.0);
        QCOMPARE(steam.grab().toImage(), still);

        // Under reduced motion a higher count is accepted without a burst, and the value goes back
        // from 1.0 to 0.0.
        ReducedMotion::setForTesting(true);
        steam.setCompletedRides(2);
        QCOMPARE(steam.burstCount(), 1);
        QVERIFY(!steam.isRunning());
        QCOMPARE(steam.value(), 0.0);
        QCOMPARE(steam.grab().toImage(), still);
    }

    // A stage built with 3 rides starts quietly. Going to 4 plays one burst, not one for each ride
    // finished so far.
    void stagePassesRidesToTheSteam()
    {
        std::unique_ptr<TicketTrainStage> stage(ticketStage(new QWidget, false, 3));
        QCOMPARE(stage->steam()->completedRides(), 3);
        stage->setCompletedRides(4);
        QCOMPARE(stage->steam()->burstCount(), 1);
    }

    // The pattern has one letter per ticket: d for those before the current one, c for the current
    // one and a dot for those to come. Ticket 3 of 5 therefore reads ddc.. once the space in the
    // literal is removed.
    void header_data()
    {
        QTest::addColumn<int>("ticket");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stars");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");

        QTest::newRow("first ticket") << 1 << 5 << 0 << QStringLiteral("c....") << QStringLiteral("Ticket 1 of 5. 0 stars earned.");
        QTest::newRow("third of five") << 3 << 5 << 2 << QStringLiteral("dd c..").remove(QLatin1Char(' '))
                                       << QStringLiteral("Ticket 3 of 5. 2 stars earned.");
        QTest::newRow("last") << 4 << 4 << 3 << QStringLiteral("dddc") << QStringLiteral("Ticket 4 of 4. 3 stars earned.");
    }

    void header()
    {
        QFETCH(int, ticket);
        QFETCH(int, count);
        QFETCH(int, stars);
        QFETCH(QString, pattern);
        QFETCH(QString, name);

        // The last argument selects the subtitle: true asks the child to remember the ticket,
        // false, checked at the end, to watch it.
        TicketAdventureHeader answering(ticket, count, stars, true);
        QString shown;
        for (TicketAdventureHeader::Segment segment : answering.segments())
            shown += segment == TicketAdventureHeader::Segment::done      ? QLatin1Char('d')
                     : segment == TicketAdventureHeader::Segment::current ? QLatin1Char('c')
                                                                          : QLatin1Char('.');
        QCOMPARE(shown, pattern);
        QCOMPARE(answering.strip()->accessibleName(), name);
        const QStringList texts = ticketLabelTexts(&answering);
        QVERIFY(texts.contains(QStringLiteral("All aboard!")));
        QVERIFY(texts.contains(QStringLiteral("Remember your ticket!")));
        QVERIFY(texts.contains(QStringLiteral("Ticket %1 / %2").arg(ticket).arg(count)));
        QVERIFY(texts.contains(QString::number(stars)));
        QCOMPARE(TicketAdventureHeader(ticket, count, stars, false).subtitle(), QStringLiteral("Watch the magic ticket!"));
    }

    // Percentages round to the nearest whole number with halves going up: 4 of 6 is 66.7 and shows
    // 67, 1 of 8 is 12.5 and shows 13. An empty ride shows 0% instead of dividing by zero, and
    // still counts as stamped because nothing is left to collect.
    void rideScore_data()
    {
        QTest::addColumn<int>("collected");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("stamped");

        QTest::newRow("4 of 6") << 4 << 6 << QStringLiteral("4 / 6 tickets collected · 67%") << false;
        QTest::newRow("0 of 0") << 0 << 0 << QStringLiteral("0 / 0 tickets collected · 0%") << true;
        QTest::newRow("5 of 5") << 5 << 5 << QStringLiteral("5 / 5 tickets collected · 100%") << true;
        QTest::newRow("half rounds up") << 1 << 8 << QStringLiteral("1 / 8 tickets collected · 13%") << false;
        QTest::newRow("one third") << 1 << 3 << QStringLiteral("1 / 3 tickets collected · 33%") << false;
    }

    void rideScore()
    {
        QFETCH(int, collected);
        QFETCH(int, total);
        QFETCH(QString, line);
        QFETCH(bool, stamped);

        // Without a reward message, feedback or actions the panel still has to show its score and
        // closing line.
        TicketRideComplete panel(std::nullopt, std::nullopt, false, collected, total, {}, {}, {});
        QCOMPARE(panel.scoreLine(), line);
        const QStringList texts = ticketLabelTexts(&panel);
        QVERIFY(texts.contains(line));
        QVERIFY(texts.contains(stamped ? QStringLiteral("Ticket stamped! Ready for another ride?")
                                       : QStringLiteral("Good ride! Let’s collect those tricky tickets together.")));
        QVERIFY(!texts.contains(QStringLiteral("Practice round · Original result unchanged")));
        QCOMPARE(panel.starRow()->accessibleName(), QStringLiteral("%1 of %2 tickets collected").arg(collected).arg(total));
        // With no tickets there are no stars to draw, so the row must collapse. A fixed height of
        // zero and a maximum height of zero are both accepted.
        QCOMPARE(panel.starRow()->height() == 0 || panel.starRow()->maximumHeight() == 0, total == 0);
        QCOMPARE(panel.announcedHeader()->accessibleName(), QStringLiteral("Ride complete. Choo choo!"));
    }

    // The message and the feedback are independent inputs. Kind 1 has a message without feedback,
    // so no reward builder is made but the text must still appear.
    void rideRewardArea_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("practice");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<bool>("pendingList");

        // kind: 0 pending estimate, 1 a line without feedback, 2 awarded, 3 nothing.
        QTest::newRow("pending estimate") << 0 << false << false << true;
        QTest::newRow("message alone in practice") << 1 << true << false << false;
        QTest::newRow("awarded bursts") << 2 << false << true << false;
        QTest::newRow("nothing") << 3 << false << false << false;
    }

    void rideRewardArea()
    {
        QFETCH(int, kind);
        QFETCH(bool, practice);
        QFETCH(bool, burst);
        QFETCH(bool, pendingList);

        // The markup is deliberate: a label left on automatic format would render it as bold, so
        // the loop at the end requires plain text.
        const QString message = QStringLiteral("<b>Saved</b> for sync");
        std::optional<SectionRewardFeedback> feedback;
        if (kind == 0)
            feedback = SectionRewardFeedback::pending(message, 4, 250, false);
        else if (kind == 2)
            feedback = SectionRewardFeedback::earned(message, 6, 0, false);
        TicketRideComplete panel(kind == 3 ? std::nullopt : std::optional<QString>(message), feedback, practice, 2, 3, {}, {}, {});
        panel.resize(420, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QCOMPARE(panel.rewardBuilder() != nullptr, feedback.has_value());
        const auto bursts = panel.findChildren<SectionRewardBurst *>();
        // A burst widget that exists but does not show its burst passes as well, so the check
        // looks at showsBurst() and not just at presence.
        QCOMPARE(!bursts.isEmpty() && bursts.first()->showsBurst(), burst);
        const auto lists = panel.findChildren<SectionPendingRewards *>();
        QCOMPARE(lists.size(), pendingList ? 1 : 0);
        // The second amount passed to pending() is shown in thousandths: 250 reads as 0.25 Revez.
        if (pendingList)
            QCOMPARE(lists.first()->revezChipText(), QStringLiteral("0.25 Revez pending"));
        const QStringList texts = ticketLabelTexts(&panel);
        QCOMPARE(texts.contains(message), kind != 3);
        QCOMPARE(texts.contains(QStringLiteral("Practice round · Original result unchanged")), practice);
        for (const QLabel *label : panel.findChildren<QLabel *>())
            if (label->text() == message)
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Checks order, labels and emphasis of the three buttons, then that each one runs its own
    // callback. Only the first button is primary.
    void rideActions()
    {
        QStringList ran;
        // The returned lambda outlives this call, so it holds its own copy of the name. It refers
        // to the outer list, which is declared before the panel and so is destroyed after it.
        auto record = [&ran](QString name) -> LessonResultAction::Action {
            return [&ran, name]() -> QCoro::Task<> {
                ran << name;
                co_return;
            };
        };
        TicketRideComplete panel(std::nullopt, std::nullopt, false, 1, 2, record(QStringLiteral("keep")),
                                 record(QStringLiteral("adjust")), record(QStringLiteral("back")));
        panel.resize(420, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<LessonResultAction *> actions = panel.actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("Keep riding"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Adjust method"));
        QCOMPARE(actions[2]->text(), QStringLiteral("Back to lesson"));
        QVERIFY(!actions[0]->isSecondary());
        QVERIFY(actions[1]->isSecondary() && actions[2]->isSecondary());
        for (LessonResultAction *action : actions)
            QTest::mouseClick(action, Qt::LeftButton);
        // The actions are coroutines and need not have finished when the click returns, hence the
        // wait before the order is compared.
        QVERIFY(settleTicket([&] { return ran.size() == 3; }));
        QCOMPARE(ran, QStringList({QStringLiteral("keep"), QStringLiteral("adjust"), QStringLiteral("back")}));
    }

    // An empty settings callback disables the Settings button instead of hiding it. Both bars
    // share the back counter, but only the second one is clicked, so one back click must give 1.
    void appBar()
    {
        int backs = 0;
        int settings = 0;
        std::unique_ptr<QWidget> without(ticketAppBar([&] { ++backs; }, {}));
        QToolButton *disabled = without->findChild<QToolButton *>(QStringLiteral("ticketSettings"));
        QCOMPARE(disabled->text(), QStringLiteral("Settings"));
        QVERIFY(!disabled->isEnabled());
        QVERIFY(ticketLabelTexts(without.get()).contains(QStringLiteral("Ticket Train")));

        std::unique_ptr<QWidget> with(ticketAppBar([&] { ++backs; }, [&] { ++settings; }));
        with->show();
        QVERIFY(QTest::qWaitForWindowExposed(with.get()));
        QToolButton *open = with->findChild<QToolButton *>(QStringLiteral("ticketSettings"));
        QVERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(settings, 1);
        // The back button is found by its tooltip.
        for (QToolButton *button : with->findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("Back to lesson"))
                QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(backs, 1);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
KESTROVA_WIDGET_TEST_MAIN(TicketTrainViewsTest)

#include "ticket_train_views_test.moc"
