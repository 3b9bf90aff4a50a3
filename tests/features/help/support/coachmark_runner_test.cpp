/*
 * Checks the coachmark code in three parts: the geometry of card and target, the running of a step
 * sequence, and the scrolling that makes a lazily built target appear. Before each test, init
 * shows an 800 by 600 window holding one screen widget, and overlays are looked up as children of
 * that window. Placement tests need no overlay at all, because they compare pure numbers.
 * Sequences and reveals are asynchronous tasks, so awaitTask drives them to their end before the
 * results are compared. LazyRows stands in for a list whose target has no widget until it is
 * scrolled near.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/coachmark_runner.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A list that creates its rows only when they come near the viewport; the key is set when the
// row `targetRow` is created.
class LazyRows : public QWidget
{
public:
    LazyRows(QScrollArea *area, int rows, int targetRow, CoachmarkTarget key)
        : m_area(area), m_rows(rows), m_targetRow(targetRow), m_key(std::move(key))
    {
        setFixedHeight(rows * kRowHeight);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { build(value); });
    }

    static constexpr int kRowHeight = 50;

    // Creates the rows from m_built onward until one starts at or below the visible bottom edge.
    // Rows are built in order, without gaps, and are kept, so scrolling back creates nothing and
    // the key is attached at most once. At value 320 with a viewport of 400 the reach is 720, so
    // rows 0 to 14 exist, the last one starting at 700.
    void build(int value)
    {
        const int reach = value + m_area->viewport()->height();
        while (m_built < m_rows && m_built * kRowHeight < reach) {
            auto *row = new QLabel(QStringLiteral("row %1").arg(m_built), this);
            row->setGeometry(0, m_built * kRowHeight, 200, kRowHeight);
            row->show();
            if (m_built == m_targetRow)
                m_key->attach(row);
            ++m_built;
        }
    }

private:
    QScrollArea *m_area;
    int m_rows;
    int m_targetRow;
    CoachmarkTarget m_key;
    int m_built = 0;
};

} // namespace

class CoachmarkRunnerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by the window through its layout. The QPointer turns null when a test deletes the
    // screen itself.
    QPointer<QWidget> m_screen;

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        auto *layout = new QVBoxLayout(m_window.get());
        m_screen = new QWidget;
        layout->addWidget(m_screen);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        // Objects handed to deleteLater are destroyed here, before the next test starts, instead
        // of whenever an event loop next runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReducedMotion::setForTesting(std::nullopt);
    }

    void placement_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("found"); // a null rectangle for no target
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<QRectF>("target");
        // The card is 440 wide, stands 16 beside the target and keeps 12 from the window edges:
        // 300 + 16 = 316 across, and 900 - 24 = 876 high.
        QTest::newRow("right of a target at the left edge")
            << QSizeF(1400, 900) << QRectF(0, 300, 300, 60) << QRectF(316, 12, 440, 876) << QRectF(0, 300, 300, 60);
        QTest::newRow("left of a target on the right")
            << QSizeF(1400, 900) << QRectF(900, 300, 300, 60) << QRectF(444, 12, 440, 876) << QRectF(900, 300, 300, 60);
        // No room for 440 on either side, so the card is centred at (1000 - 440) / 2 = 280. It
        // starts 12 below the target at 112 and ends at 788.
        QTest::newRow("below a wide target near the top")
            << QSizeF(1000, 800) << QRectF(20, 40, 960, 60) << QRectF(280, 112, 440, 676) << QRectF(20, 40, 960, 60);
        QTest::newRow("above a wide target near the bottom")
            << QSizeF(1000, 800) << QRectF(20, 600, 960, 60) << QRectF(280, 12, 440, 576) << QRectF(20, 600, 960, 60);
        // Neither side, top nor bottom has enough space, so the card overlaps the target. Its
        // height is 0.6 of the 776 between the margins, 465.6, and it rests on the bottom margin
        // at 788.
        QTest::newRow("bottom beside a large target")
            << QSizeF(1000, 800) << QRectF(20, 150, 960, 500) << QRectF(280, 788 - 465.6, 440, 465.6)
            << QRectF(20, 150, 960, 500);
        // Here 0.6 of 306 would be only 183.6, so the minimum of 240 applies and the top lands at
        // 330 - 12 - 240 = 78.
        QTest::newRow("at least 240 high at the bottom")
            << QSizeF(1000, 330) << QRectF(20, 30, 960, 270) << QRectF(280, 78, 440, 240) << QRectF(20, 30, 960, 270);
        QTest::newRow("missing target centred") << QSizeF(1000, 800) << QRectF() << QRectF(280, 120, 440, 560) << QRectF();
        QTest::newRow("target outside the window") << QSizeF(1000, 800) << QRectF(1200, 10, 100, 100)
                                                   << QRectF(280, 120, 440, 560) << QRectF();
        // The part left of the window is cut off first, leaving 0 to 200, and the card is placed
        // from that visible part: 200 + 16 = 216.
        QTest::newRow("target clipped to the window") << QSizeF(1000, 800) << QRectF(-100, 300, 300, 60)
                                                      << QRectF(216, 12, 440, 776) << QRectF(0, 300, 200, 60);
        QTest::newRow("narrow window") << QSizeF(300, 500) << QRectF() << QRectF(12, 12, 276, 476) << QRectF();
    }

    void placement()
    {
        QFETCH(QSizeF, size);
        QFETCH(QRectF, found);
        QFETCH(QRectF, card);
        QFETCH(QRectF, target);
        const CoachmarkPlacement placement =
            CoachmarkOverlay::place(size, found.isNull() ? std::nullopt : std::optional<QRectF>(found));
        QCOMPARE(placement.card, card);
        QCOMPARE(placement.target.value_or(QRectF()), target);
    }

    void emptyListCompletesAtOnce()
    {
        QCOMPARE(awaitTask(CoachmarkRunner::runSequence(m_screen, {})), true);
        QVERIFY(m_window->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    void beforeShowFailurePassesOn()
    {
        CoachmarkStep step;
        step.body = QStringLiteral("Body.");
        // The co_return makes the lambda a coroutine, so the exception travels inside the task and
        // appears when the task is awaited, not at the call.
        step.beforeShow = []() -> QCoro::Task<> { throw StateError(QStringLiteral("panel gone")); co_return; };
        try {
            awaitTask(CoachmarkRunner::runSequence(m_screen, {step}));
            QFAIL("the failure did not pass on");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("panel gone"));
        }
        QVERIFY(m_window->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    // The first step deletes the screen before its card can be shown. The sequence must then end
    // with false and leave no overlay behind, even though a second step is waiting.
    void screenClosedWhilePreparing()
    {
        CoachmarkStep step;
        step.body = QStringLiteral("Body.");
        QPointer<QWidget> screen = m_screen;
        step.beforeShow = [screen]() -> QCoro::Task<> {
            delete screen.data();
            return yieldToEventLoop();
        };
        QCOMPARE(awaitTask(CoachmarkRunner::runSequence(m_screen, {step, step})), false);
        QVERIFY(m_window->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    void findRect()
    {
        auto *button = new QPushButton(QStringLiteral("target"), m_screen);
        button->setGeometry(30, 40, 120, 30);
        button->show();
        // The expected rectangle is in window coordinates, so the offset that the layout gives the
        // screen has to be included.
        const QPoint origin = m_screen->mapTo(m_window.get(), QPoint(30, 40));
        QCOMPARE(CoachmarkRunner::findRect(CoachmarkTargetKey::of(button)), std::optional(QRectF(origin, QSizeF(120, 30))));
        // A null key, a key without a widget, a widget of zero height and a hidden widget must all
        // count as no target.
        QCOMPARE(CoachmarkRunner::findRect(nullptr), std::nullopt);
        QCOMPARE(CoachmarkRunner::findRect(CoachmarkTargetKey::create()), std::nullopt);
        button->resize(120, 0);
        QCOMPARE(CoachmarkRunner::findRect(CoachmarkTargetKey::of(button)), std::nullopt);
        button->resize(120, 30);
        button->hide();
        QCOMPARE(CoachmarkRunner::findRect(CoachmarkTargetKey::of(button)), std::nullopt);
    }

    void revealLazyTarget_data()
    {
        // Row 50 starts at 2500, so it needs a position above 2100: six jumps reach 1920, the
        // seventh 2240. With 100 rows the bar ends at 5000 - 400 = 4600, which takes 15 jumps, the
        // last one shortened.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("targetRow");
        QTest::addColumn<int>("jumps");
        QTest::addColumn<bool>("found");
        // Viewport 400: each jump moves 320, and rows are built to 400 past the position.
        QTest::newRow("target built at the 7th jump") << 100 << 50 << 7 << true;
        QTest::newRow("list ends first") << 100 << 1000 << 15 << false;
        QTest::newRow("at most 40 jumps") << 400 << 1000 << 40 << false;
        QTest::newRow("already built") << 100 << 2 << 0 << true;
    }

    void revealLazyTarget()
    {
        QFETCH(int, rows);
        QFETCH(int, targetRow);
        QFETCH(int, jumps);
        QFETCH(bool, found);

        auto *area = new QScrollArea(m_screen);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setGeometry(0, 0, 300, 400);
        const CoachmarkTarget key = CoachmarkTargetKey::create(QStringLiteral("row"));
        auto *list = new LazyRows(area, rows, targetRow, key);
        area->setWidget(list);
        area->show();
        QTest::qWait(10);
        // The bar already stands at 0 and sends no valueChanged for it, so the first rows have to
        // be built by hand.
        list->build(0);
        QCOMPARE(area->viewport()->height(), 400);

        // The bar signals only real changes of value, so the count equals the number of jumps that
        // moved the list. Connecting after the setup keeps earlier changes out of it.
        QSignalSpy moves(area->verticalScrollBar(), &QScrollBar::valueChanged);
        awaitTask(CoachmarkRunner::revealLazyTarget(key, area));
        QCOMPARE(int(moves.size()), jumps);
        QCOMPARE(key->widget() != nullptr, found);
        QScrollBar *bar = area->verticalScrollBar();
        if (QByteArray(QTest::currentDataTag()) == "list ends first")
            QCOMPARE(bar->value(), bar->maximum());
        else
            QCOMPARE(bar->value(), std::min(bar->maximum(), jumps * 320));
    }

    // With no list to scroll, the task must still finish and leave the key unattached.
    void revealLazyTargetWithoutScrollArea()
    {
        const CoachmarkTarget key = CoachmarkTargetKey::create();
        awaitTask(CoachmarkRunner::revealLazyTarget(key, nullptr));
        QVERIFY(!key->widget());
    }
};

KESTROVA_WIDGET_TEST_MAIN(CoachmarkRunnerTest)
#include "coachmark_runner_test.moc"
