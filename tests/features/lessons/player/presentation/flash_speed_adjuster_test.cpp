/*
 * Drives the flash speed control through its buttons, text field and slider and checks that these
 * stay in step with the reported duration. Table rows replay short action texts and then compare
 * the field, the duration, the values passed to the callback and the error message. The duration
 * is the last accepted speed from 10 to 2500 ms: text outside that range stays in the field and
 * shows the message, but changes neither the duration nor the callback list. A separate test walks
 * the slider, whose steps are coarser than the values that can be typed.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// One user action on the control: "click:<button text>", "paste:<text>" (one edit replacing the
// field) or "keys:<text>" (typed key by key).
void runAdjusterAction(FlashSpeedAdjuster &adjuster, const QString &action)
{
    // Everything after the first colon is the argument, so "paste:" alone gives an empty text and
    // empties the field.
    const QString argument = action.section(u':', 1);
    if (action.startsWith(QLatin1String("click:"))) {
        for (QPushButton *button : adjuster.findChildren<QPushButton *>()) {
            // Buttons are found by their full text. A text that fits none clicks nothing, and the
            // row then fails on its expected values.
            if (button->text() == argument)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    } else if (action.startsWith(QLatin1String("paste:"))) {
        // Inserting over the selection replaces the text in one edit, so the control sees the
        // final text without the single digits in between.
        adjuster.field()->selectAll();
        adjuster.field()->insert(argument);
    } else if (action.startsWith(QLatin1String("keys:"))) {
        adjuster.field()->selectAll();
        QTest::keyClicks(adjuster.field(), argument);
    }
}

} // namespace

class FlashSpeedAdjusterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void speedChanges_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<bool>("message");

        const QString thirtyDigits = QString(30, u'1');
        // A start value outside the range is clamped, 5 to 10 and 4000 to 2500, without a call to
        // the callback.
        QTest::newRow("5 shows 10") << 5 << QStringList() << "10" << 10 << QList<int>() << false;
        QTest::newRow("4000 shows 2500") << 4000 << QStringList() << "2500" << 2500 << QList<int>() << false;
        QTest::newRow("-10 at 15 clamps") << 15 << QStringList{"click:-10 ms"} << "10" << 10 << QList<int>{10} << false;
        // Already at the lower limit, each click still reports 10, so the callback cannot be read
        // as "the value has changed".
        QTest::newRow("-3 at 10 reports again") << 10 << QStringList{"click:-3 ms", "click:-3 ms"} << "10" << 10
                                                << QList<int>{10, 10} << false;
        QTest::newRow("-5 from 200") << 200 << QStringList{"click:-5 ms"} << "195" << 195 << QList<int>{195} << false;
        QTest::newRow("typed 9") << 100 << QStringList{"paste:9"} << "9" << 100 << QList<int>() << true;
        QTest::newRow("typed 2501") << 100 << QStringList{"paste:2501"} << "2501" << 100 << QList<int>() << true;
        QTest::newRow("emptied") << 100 << QStringList{"paste:"} << "" << 100 << QList<int>() << true;
        QTest::newRow("typed 2500") << 100 << QStringList{"paste:2500"} << "2500" << 2500 << QList<int>{2500} << false;
        QTest::newRow("typed 250 then -5") << 100 << QStringList{"paste:250", "click:-5 ms"} << "245" << 245
                                           << QList<int>{250, 245} << false;
        // The step starts from the typed 9, although it was not accepted: 9 - 10 = -1, clamped to
        // 10. Starting from the last duration would give 90.
        QTest::newRow("-10 from typed 9") << 100 << QStringList{"paste:9", "click:-10 ms"} << "10" << 10
                                          << QList<int>{10} << false;
        // The lone 3 is below the range and is not reported, x never enters the field, and the 0
        // completes 30, which is reported once.
        QTest::newRow("key by key, letters refused") << 100 << QStringList{"keys:3x0"} << "30" << 30
                                                     << QList<int>{30} << false;
        QTest::newRow("30 digits") << 100 << QStringList{"paste:" + thirtyDigits} << thirtyDigits << 100
                                   << QList<int>() << true;
        // Thirty digits are too large for an int, so the step falls back to the last accepted
        // duration: 100 - 3 = 97.
        QTest::newRow("30 digits then -3") << 100 << QStringList{"paste:" + thirtyDigits, "click:-3 ms"} << "97"
                                           << 97 << QList<int>{97} << false;
    }

    void speedChanges()
    {
        QFETCH(int, initial);
        QFETCH(QStringList, actions);
        QFETCH(QString, shown);
        QFETCH(int, duration);
        QFETCH(QList<int>, reported);
        QFETCH(bool, message);

        // The list is declared before the control because the callback holds a reference to it and
        // must not outlive it.
        QList<int> calls;
        FlashSpeedAdjuster adjuster(initial, [&](int ms) { calls << ms; });
        adjuster.show();
        for (const QString &action : actions)
            runAdjusterAction(adjuster, action);

        QCOMPARE(adjuster.field()->text(), shown);
        QCOMPARE(adjuster.duration(), duration);
        QCOMPARE(calls, reported);
        QCOMPARE(!adjuster.message()->isHidden(), message);
        QCOMPARE(adjuster.isValid(), !message);
        QCOMPARE(adjuster.field()->cursorPosition(), int(shown.size()));
        // The label beside the slider follows the duration, not the field: after typing 9 it still
        // shows 100 ms.
        QCOMPARE(adjuster.sliderValueLabel()->text(), QStringLiteral("%1 ms").arg(duration));
        for (const int ms : calls)
            QVERIFY(ms >= 10 && ms <= 2500);
    }

    void layoutTexts()
    {
        // An empty callback is allowed; the control can be built without anyone listening.
        FlashSpeedAdjuster adjuster(500, {});
        QStringList labels;
        for (const QLabel *label : adjuster.findChildren<QLabel *>())
            labels << label->text();
        // The error text is found although it is not being shown, since findChildren also returns
        // hidden labels.
        for (const char *text : {"Flash speed", "ms", "10\u20132500 ms. Lower is quicker.", "Enter a speed from 10 to 2500 ms.",
                                 "500 ms"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QStringList buttons;
        for (const QPushButton *button : adjuster.findChildren<QPushButton *>())
            buttons << button->text();
        QCOMPARE(buttons, (QStringList{"-3 ms", "-5 ms", "-10 ms"}));
        QVERIFY(adjuster.field()->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
    }

    void sliderMovesInFiveMillisecondSteps()
    {
        QList<int> calls;
        FlashSpeedAdjuster adjuster(12, [&](int ms) { calls << ms; });
        adjuster.show();
        QSlider *slider = adjuster.slider();
        // From 10 to 2500 in steps of 5 makes 2490 / 5 = 498 steps.
        QCOMPARE(slider->maximum() - slider->minimum(), 498);
        // 12 stands nearest the first step and is not rounded away by showing it.
        QCOMPARE(slider->value(), slider->minimum());
        QCOMPARE(adjuster.duration(), 12);
        QVERIFY(calls.isEmpty());

        QList<int> expected;
        // Starts one above the minimum, because setting a slider to the value it already has sends
        // no signal. Position 1 stands for 15 ms and position 498 for 2500 ms.
        for (int position = slider->minimum() + 1; position <= slider->maximum(); ++position) {
            slider->setValue(position);
            expected << 10 + 5 * (position - slider->minimum());
        }
        slider->setValue(slider->minimum());
        expected << 10;
        QCOMPARE(calls, expected);
        QCOMPARE(adjuster.field()->text(), QStringLiteral("10"));

        calls.clear();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(calls, QList<int>{15});

        // Typing moves the slider without the slider reporting a rounded value of its own.
        calls.clear();
        adjuster.field()->selectAll();
        adjuster.field()->insert(QStringLiteral("1234"));
        QCOMPARE(calls, QList<int>{1234});
        // (1234 - 10) / 5 = 244.8, so the slider goes to step 245. That step alone stands for 1235
        // ms, which must not be reported or replace the typed 1234.
        QCOMPARE(slider->value() - slider->minimum(), 245);
    }
};

KESTROVA_WIDGET_TEST_MAIN(FlashSpeedAdjusterTest)
#include "flash_speed_adjuster_test.moc"
