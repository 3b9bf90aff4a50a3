/*
 * Sends hand-made drag events to a RoundDropTarget and wheel events to a DesktopHorizontalScroll,
 * then checks what they accept, how they move and what they hand on. Drag payloads come from
 * mimeFor and reach the target through a Bin, whose callback records the maps it is given. Events
 * are delivered directly, so each helper returns after the widget has reacted, while size changes
 * may still be animating and are awaited with QTRY_COMPARE. The low power override is shared by
 * the tests, so init sets it again before each one.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/ui/desktop_horizontal_scroll.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/round_drop_target.h"
#include "kit/ui/ui_capabilities.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

enum class Payload { map, text, jsonList, brokenJson };

// Uses `map` for Payload::map alone; the other cases carry fixed content. The caller owns the
// result and keeps it alive while events are sent, since a drag event holds a bare pointer to it.
std::unique_ptr<QMimeData> mimeFor(Payload payload, const QVariantMap &map)
{
    const QString type = QString::fromLatin1(MapDragPayload::kMimeType);
    switch (payload) {
    case Payload::map:
        return std::unique_ptr<QMimeData>(MapDragPayload::toMimeData(map));
    case Payload::text: {
        auto mime = std::make_unique<QMimeData>();
        // The text is a well-formed JSON object, so a refusal here has to come from the missing
        // map type and not from the content.
        mime->setText(QStringLiteral("{\"slug\":\"amy\"}"));
        return mime;
    }
    case Payload::jsonList: {
        auto mime = std::make_unique<QMimeData>();
        // Right type and valid JSON, but the outermost value is a list, so there is no map to hand
        // over. Checking the type alone would let this through.
        mime->setData(type, "[{\"slug\":\"amy\"}]");
        return mime;
    }
    case Payload::brokenJson: {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(type, "{\"slug\":");
        return mime;
    }
    }
    return nullptr;
}

// A bin in a window of its own, recording what it hands over.
struct Bin
{
    // The callback captures `this`, so a Bin has to stay where it was built; the tests use it as a
    // local variable.
    Bin()
        : target(QStringLiteral("Remove"), QStringLiteral("assets/images/none.png"), QColor(Qt::red),
                 [this](const QVariantMap &map) { accepted << map; })
    {
        target.show();
    }

    bool enter(const QMimeData &mime)
    {
        QDragEnterEvent event(center().toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    }
    bool drop(const QMimeData &mime)
    {
        QDropEvent event(center(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&target, &event);
    }
    QPointF center() const { return QPointF(target.width() / 2.0, 60); }

    // Declared before `target` so that it is built first and destroyed last: the target's callback
    // writes into it.
    QList<QVariantMap> accepted;
    RoundDropTarget target;
};

} // namespace

// Lets a test table column hold a Payload. The macro has to stand in the global namespace, hence
// its place after the unnamed one.
Q_DECLARE_METATYPE(Payload)

class StaffInputControlsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, which also undoes the value that the low power row
    // sets for itself.
    void init() { UiCapabilities::setLowPowerForTesting(false); }
    void cleanupTestCase() { UiCapabilities::setLowPowerForTesting(std::nullopt); }

    void dropTargetTakesOnlyMapPayloads_data()
    {
        QTest::addColumn<Payload>("payload");
        QTest::addColumn<bool>("taken");
        QTest::newRow("map") << Payload::map << true;
        QTest::newRow("plain text") << Payload::text << false;
        QTest::newRow("json list") << Payload::jsonList << false;
        QTest::newRow("broken json") << Payload::brokenJson << false;
    }
    // A map grows the circle from 120 to 140 on enter, is recorded once on drop, and the circle
    // shrinks back to 120. A refused payload leaves it at 120, without hover, and the list empty.
    void dropTargetTakesOnlyMapPayloads()
    {
        QFETCH(Payload, payload);
        QFETCH(bool, taken);
        // `slot` is a number so that a value other than text makes the trip too. QVariant compares
        // numbers by value, so 3 still matches if it returns as another numeric type.
        const QVariantMap card{{QStringLiteral("slug"), QStringLiteral("amy-k")}, {QStringLiteral("slot"), 3}};
        const auto mime = mimeFor(payload, card);
        Bin bin;
        QCOMPARE(bin.target.circleDiameter(), 120.0);

        QCOMPARE(bin.enter(*mime), taken);
        QCOMPARE(bin.target.hovering(), taken);
        QTRY_COMPARE(bin.target.circleDiameter(), taken ? 140.0 : 120.0);

        QCOMPARE(bin.drop(*mime), taken);
        QCOMPARE(bin.accepted, taken ? QList<QVariantMap>{card} : QList<QVariantMap>{});
        QVERIFY(!bin.target.hovering());
        QTRY_COMPARE(bin.target.circleDiameter(), 120.0);
    }

    void dropTargetReturnsToIdleWhenTheDragLeaves()
    {
        Bin bin;
        const auto mime = mimeFor(Payload::map, {{QStringLiteral("slug"), QStringLiteral("amy-k")}});
        QVERIFY(bin.enter(*mime));
        QTRY_COMPARE(bin.target.circleDiameter(), 140.0);
        bin.leave();
        QVERIFY(!bin.target.hovering());
        QTRY_COMPARE(bin.target.circleDiameter(), 120.0);
        QVERIFY(bin.accepted.isEmpty());
    }

    void dropTargetAnimatesOnlyWhenBlurIsAllowed_data()
    {
        QTest::addColumn<bool>("lowPower");
        QTest::newRow("blur allowed") << false;
        QTest::newRow("low power") << true;
    }
    void dropTargetAnimatesOnlyWhenBlurIsAllowed()
    {
        QFETCH(bool, lowPower);
        UiCapabilities::setLowPowerForTesting(lowPower);
        Bin bin;
        const auto mime = mimeFor(Payload::map, {{QStringLiteral("slug"), QStringLiteral("amy-k")}});
        QVERIFY(bin.enter(*mime));
        QCOMPARE(bin.target.animating(), !lowPower);
        // This must come before the waiting comparison below, which runs the event loop. Without
        // it an animated circle has had no time to reach 140, while in low power it jumps there
        // during enter.
        if (lowPower)
            QCOMPARE(bin.target.circleDiameter(), 140.0);
        else
            QCOMPARE_LT(bin.target.circleDiameter(), 140.0);
        QTRY_COMPARE(bin.target.circleDiameter(), 140.0);
        QCOMPARE_GE(bin.target.sizeHint().height(), 140);
        bin.leave();
        QCOMPARE(bin.target.animating(), !lowPower);
        QTRY_COMPARE(bin.target.circleDiameter(), 120.0);
    }

    void wheelScrollsTheStripSideways_data()
    {
        QTest::addColumn<int>("contentWidth"); // 0: no content yet
        QTest::addColumn<int>("start");
        QTest::addColumn<QPoint>("pixelDelta");
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("handled"); // a signal that moves nothing is left to the widgets around
        // The strip's viewport is 300 wide, so 1000 of content scrolls up to 700.
        const QPoint none;
        // A notch is 120 angle units and moves the strip 40 pixels; turning down raises the
        // offset. So -60 gives 20, and 690 + 40 = 730 is cut to 700.
        QTest::newRow("wheel down one notch") << 1000 << 0 << none << QPoint(0, -120) << 40 << true;
        QTest::newRow("wheel up at the start") << 1000 << 0 << none << QPoint(0, 120) << 0 << false;
        QTest::newRow("wheel up part way") << 1000 << 100 << none << QPoint(0, 120) << 60 << true;
        QTest::newRow("half notch") << 1000 << 0 << none << QPoint(0, -60) << 20 << true;
        QTest::newRow("clamped at the end") << 1000 << 690 << none << QPoint(0, -120) << 700 << true;
        // Both deltas describe the same sideways step: 25 pixels, or 75 / 120 * 40 = 25, so 100
        // becomes 125. The vertical 60 would have pulled the other way.
        QTest::newRow("trackpad sideways, vertical part ignored")
            << 1000 << 100 << QPoint(-25, 60) << QPoint(-75, 180) << 125 << true;
        QTest::newRow("trackpad vertical only") << 1000 << 100 << QPoint(0, -30) << QPoint(0, -90) << 130 << true;
        QTest::newRow("tilt wheel sideways") << 1000 << 0 << none << QPoint(-120, 0) << 40 << true;
        QTest::newRow("zero step") << 1000 << 100 << none << QPoint(0, 0) << 100 << false;
        QTest::newRow("content fits") << 200 << 0 << none << QPoint(0, -120) << 0 << false;
        QTest::newRow("no content yet") << 0 << 0 << none << QPoint(0, -120) << 0 << false;
    }
    void wheelScrollsTheStripSideways()
    {
        QFETCH(int, contentWidth);
        QFETCH(int, start);
        QFETCH(QPoint, pixelDelta);
        QFETCH(QPoint, angleDelta);
        QFETCH(int, offset);
        QFETCH(bool, handled);
        QWidget *content = nullptr;
        if (contentWidth > 0) {
            content = new QWidget();
            content->setMinimumSize(contentWidth, 40);
        }
        DesktopHorizontalScroll strip(content);
        strip.resize(300, 80);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QScrollBar *bar = strip.horizontalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), qMax(0, contentWidth - 300));
        // A scroll bar clamps to its current range, so the start value is set after the strip is
        // exposed and its maximum is checked.
        bar->setValue(start);

        // Real wheel signals over the content reach the viewport; sent events are not passed up.
        QWidget *over = strip.viewport();
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent wheel(at, over->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(over, &wheel);
        QCOMPARE(bar->value(), offset);
        QCOMPARE(wheel.isAccepted(), handled);
    }
};

KESTROVA_WIDGET_TEST_MAIN(StaffInputControlsTest)
#include "staff_input_controls_test.moc"
