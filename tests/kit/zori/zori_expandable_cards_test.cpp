/*
 * Checks how a ZoriCardGroup and its cards share one open card, and how the scroll bar is
 * corrected so that a tapped header keeps its place on the screen. Some tests call toggle() on the
 * group with a null card to see its state and signals alone; others click real cards and read back
 * heights, names and positions. Where scrolling counts, the group takes its timers from a
 * ManualClock that the test moves by hand, while card heights change in real time, so advance() is
 * mixed with waiting QTRY checks.
 */
#include "test_environment.h"
#include "core/kestrova_application.h"
#include "kit/zori/zori_cards.h"
#include "manual_clock.h"
#include "kit/ui/reduced_motion.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {
// The fixed height gives the tests a known number to hold an open region against, such as 120 or
// 1500.
QWidget *body(int height)
{
    auto *widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

// The result includes the scroll offset, so equal values before and after a toggle mean that the
// widget did not move within the window.
int windowY(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0)).y();
}

// A scrolling page of cards: "a" with a body taller than the window, then "b" and "c".
struct CardPage
{
    explicit CardPage(ZoriCardGroup *group)
    {
        window.resize(420, 600);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        outer->addWidget(area);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setSpacing(10);
        a = new ZoriExpandableCard(QStringLiteral("a"), QStringLiteral("Tidy room"), body(1500), group, {});
        b = new ZoriExpandableCard(QStringLiteral("b"), QStringLiteral("Read"), body(300), group, {});
        c = new ZoriExpandableCard(QStringLiteral("c"), QStringLiteral("Walk dog"), body(200), group, {});
        for (QWidget *card : {a, b, c})
            column->addWidget(card);
        // Filler below the cards lengthens the page, since a header can be held in place no
        // further than the scroll range allows.
        column->addWidget(body(400));
        // The list is resized to fill the viewport when it is shorter; the stretch takes that
        // spare height, so closed cards are not pulled taller.
        column->addStretch(1);
        area->setWidget(list);
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }

    // Owns the area, the list and the cards, which become its descendants through the layouts and
    // setWidget(). The raw pointers below are valid as long as the page is and must not be deleted
    // by hand.
    QWidget window;
    QScrollArea *area;
    ZoriExpandableCard *a;
    ZoriExpandableCard *b;
    ZoriExpandableCard *c;
};
} // namespace

// Expandable cards open one at a time and the tapped card stays where it was tapped.
class ZoriExpandableCardsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs even when a check has failed and left its test early, so a forced setting does not leak
    // into the next test or data row.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void oneCardOpenAtATime()
    {
        ZoriCardGroup group;
        QSignalSpy changed(&group, &ZoriCardGroup::changed);
        group.toggle(QStringLiteral("a"), nullptr);
        // Opening b closes a within the same change: two toggles give two signals, not three.
        group.toggle(QStringLiteral("b"), nullptr);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(group.openId(), std::optional<QString>(QStringLiteral("b")));
        group.toggle(QStringLiteral("b"), nullptr);
        QCOMPARE(group.openId(), std::nullopt);
        const int generation = group.generation();
        // Nothing is open here, so collapse() sends no signal, yet the generation still goes up by
        // one.
        group.collapse();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(group.generation(), generation + 1);
        group.toggle(QStringLiteral("c"), nullptr);
        group.collapse();
        QCOMPARE(changed.count(), 5);
        // With nothing open, dispose() sends no signal either. The later toggle of a closed group
        // is ignored, so the count stays at 5.
        group.dispose();
        QVERIFY(group.closed());
        group.toggle(QStringLiteral("a"), nullptr);
        QCOMPARE(changed.count(), 5);
    }

    void cardReadsAndActsAsOneHeader()
    {
        ReducedMotion::setForTesting(true);
        ZoriCardGroup group;
        ZoriExpandableCard::Options options;
        options.status = QStringLiteral("Due Friday");
        options.primaryAction = new QPushButton(QStringLiteral("Start"));
        // The title holds markup characters, and the accessible name and tool tips below must
        // carry them unchanged.
        ZoriExpandableCard card(QStringLiteral("m1"), QStringLiteral("<b>Homework</b>"), body(120), &group, options);
        card.resize(400, 400);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The interface is fetched once and asked again after the click, so its name and state
        // have to follow the card.
        QAccessibleInterface *header = QAccessible::queryAccessibleInterface(card.header());
        QCOMPARE(header->role(), QAccessible::Button);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("<b>Homework</b>, expand"));
        QVERIFY(!header->state().expanded);
        QCOMPARE(card.toggleButton()->toolTip(), QStringLiteral("Expand <b>Homework</b>"));
        auto *primary = card.findChild<QWidget *>(QStringLiteral("zori-card-primary"));
        QVERIFY(primary->isVisible());
        QCOMPARE(card.regionHeight(), 0);
        QVERIFY(card.iconBadge());

        QTest::mouseClick(card.header(), Qt::LeftButton);
        QVERIFY(card.isOpen());
        QVERIFY(header->state().expanded);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("<b>Homework</b>, collapse"));
        QCOMPARE(card.toggleButton()->toolTip(), QStringLiteral("Collapse <b>Homework</b>"));
        QVERIFY(!primary->isVisible());
        QTRY_VERIFY(card.regionHeight() >= 120);
        QTest::mouseClick(card.toggleButton(), Qt::LeftButton);
        QVERIFY(!card.isOpen());
        QTRY_COMPARE(card.regionHeight(), 0);

        ZoriExpandableCard::Options kid;
        kid.kidMode = true;
        kid.icon = QIcon(QStringLiteral(":/assets/images/icons/star.svg"));
        ZoriExpandableCard kidCard(QStringLiteral("k"), QStringLiteral("Stars"), body(50), &group, kid);
        // The kid card has no badge although it was given an icon, while the first card has one
        // without an icon in its options.
        QVERIFY(!kidCard.iconBadge());
    }

    void bodyHeightAnimates()
    {
        ZoriCardGroup group;
        ZoriExpandableCard card(QStringLiteral("m"), QStringLiteral("Read"), body(200), &group, {});
        card.resize(400, 500);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mouseClick(card.header(), Qt::LeftButton);
        // Read straight after the click, before the animation can finish. A body that jumped to
        // its full height would fail here.
        QVERIFY(card.regionHeight() < 200);
        QTRY_VERIFY(card.regionHeight() >= 200);
    }

    void toggleOutsideAScrollAreaSchedulesNothing()
    {
        ManualClock clock;
        ZoriCardGroup group;
        group.setTimerFactory(&clock);
        ZoriExpandableCard card(QStringLiteral("x"), QStringLiteral("Loose"), body(100), &group, {});
        card.show();
        QTest::mouseClick(card.header(), Qt::LeftButton);
        QCOMPARE(group.openId(), std::optional<QString>(QStringLiteral("x")));
        QVERIFY(!group.keeping());
        // With no scroll area around the card there is no position to keep: the card opens, but
        // the group asks the clock for no timer.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void keepsTheTappedHeaderInPlaceWhileTheCardAboveCloses_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("animated") << false;
        QTest::newRow("reduced motion") << true;
    }

    void keepsTheTappedHeaderInPlaceWhileTheCardAboveCloses()
    {
        QFETCH(bool, reduced);
        // The clock, the group and the page are declared in this order because each is used
        // through a pointer by the next; destruction runs the other way round.
        ManualClock clock;
        ZoriCardGroup group;
        group.setTimerFactory(&clock);
        CardPage page(&group);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));

        // Both rows open card a with reduced motion, to reach the starting position quickly. The
        // row's own setting comes into force just before the click under test.
        ReducedMotion::setForTesting(true);
        group.toggle(QStringLiteral("a"), page.a);
        clock.advance(300ms);
        QTRY_VERIFY(page.a->regionHeight() >= 1500);
        // Scroll down to where card b's header shows near the top.
        QTRY_VERIFY(page.bar()->maximum() > 1500);
        // Card b's offset from the viewport plus the current scroll value is its place in the
        // page; taking off 60 leaves it 60 pixels below the viewport's top. At scroll value 0 with
        // b 1600 down, the bar goes to 1540.
        page.bar()->setValue(windowY(page.b) - windowY(page.area->viewport()) + page.bar()->value() - 60);
        // Delivers pending layout and move events, so that the offset and position recorded next
        // are final.
        QCoreApplication::sendPostedEvents();
        const int offset = page.bar()->value();
        const int top = windowY(page.b);
        QVERIFY(top > 0 && top < 200);

        ReducedMotion::setForTesting(reduced);
        QTest::mouseClick(page.b->header(), Qt::LeftButton);
        QVERIFY(page.b->isOpen() && !page.a->isOpen());
        QVERIFY(group.keeping());
        clock.settle();
        if (reduced) {
            // The card above closes at once and one frame puts the header back.
            QCOMPARE(group.keepingFrames(), 1);
            QVERIFY(!group.keeping());
        } else {
            // Eight frames make 128 ms on the manual clock, and the group must still be keeping
            // the header in place.
            for (int frame = 0; frame < 8; ++frame)
                clock.advance(16ms);
            QVERIFY(group.keeping());
            // The height reaches 0 in real time while the manual clock stands still. One more
            // frame is then needed to correct the scroll value for the final layout.
            QTRY_COMPARE(page.a->regionHeight(), 0);
            clock.advance(16ms);
        }
        QCOMPARE(windowY(page.b), top);
        // At least 1500 pixels vanished above b, so an unmoved header means that the bar has gone
        // down.
        QVERIFY(page.bar()->value() < offset);
        QVERIFY(page.bar()->value() >= page.bar()->minimum());
        clock.advance(400ms);
        QVERIFY(!group.keeping());
        // The division is between integers, so 220 / 16 is 13 and the animated row expects 1 + 13
        // + 1 = 15 frames in all.
        if (!reduced)
            QCOMPARE(group.keepingFrames(), 1 + 220 / 16 + 1);
    }

    void keepingStops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dragging") << QStringLiteral("drag");
        QTest::newRow("collapse") << QStringLiteral("collapse");
        QTest::newRow("disposed") << QStringLiteral("dispose");
        QTest::newRow("card hidden") << QStringLiteral("hide");
    }

    void keepingStops()
    {
        QFETCH(QString, how);
        ManualClock clock;
        ZoriCardGroup group;
        group.setTimerFactory(&clock);
        CardPage page(&group);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QTest::mouseClick(page.c->header(), Qt::LeftButton);
        clock.settle();
        QVERIFY(group.keeping());
        const int frames = group.keepingFrames();
        // Any value without a branch of its own ends in the last one and hides the card, so a new
        // data row needs a new branch here.
        if (how == QLatin1String("drag"))
            page.bar()->setSliderDown(true);
        else if (how == QLatin1String("collapse"))
            group.collapse();
        else if (how == QLatin1String("dispose"))
            group.dispose();
        else
            page.c->hide();
        // Taken after the interruption, so a scroll change caused by the interruption itself is
        // not counted; from here on the bar must stay still.
        const int offset = page.bar()->value();
        clock.advance(16ms);
        clock.advance(300ms);
        QVERIFY(!group.keeping());
        // One further frame is allowed, because the group may notice the interruption when its
        // next frame runs.
        QVERIFY(group.keepingFrames() <= frames + 1);
        QCOMPARE(page.bar()->value(), offset);
        page.bar()->setSliderDown(false);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriExpandableCardsTest)
#include "zori_expandable_cards_test.moc"
