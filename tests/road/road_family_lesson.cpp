// A child's centre lesson in Kid Mode: "Play lesson" on the child's home → the lesson player → its
// Back → the home again; then the lesson played: the story read and its quiz answered, the lesson
// submitted, and the player closes by itself onto the child's home.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include "core/timer_factory.h"

#include <QTest>
#include <QToolButton>

namespace FamilyRoad {
namespace {

using namespace Road;

// Thandi's programme as her centre set it: the English story at her pace, the reading its only
// activity.
const LessonProgramme kThandisLesson{kArcadeLearner, QStringLiteral("English • Level 2"), QStringLiteral("BEANPOT"), 85,
                                     {QStringLiteral("On the window sill"), QStringLiteral("The fourth day"),
                                      QStringLiteral("Long green pods")},
                                     false, 1};

// The start button of the lesson card titled `title`.
QAbstractButton *lessonCardStart(const QString &title)
{
    for (QLabel *label : allShown<QLabel>(title)) {
        for (QWidget *card = label->parentWidget(); card; card = card->parentWidget()) {
            for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
                const QString text = button->text();
                if (button->isVisible() && (text == QStringLiteral("Let’s go") || text == QStringLiteral("Play again")))
                    return button;
            }
        }
    }
    return nullptr;
}

// The lesson player's own back arrow.
QToolButton *lessonBack()
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName() == QLatin1String("frameBack"))
            return qobject_cast<QToolButton *>(widget);
    }
    return nullptr;
}

// On the child's home: "Play lesson" and the lesson's overview with the programme's story.
void openTheLesson()
{
    // The card's button answers once the home has settled: a tap while the home reads again after
    // a lesson does nothing, and the child taps again.
    bool opened = false;
    for (int tap = 0; tap < 5 && !opened; ++tap) {
        QAbstractButton *play = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((play = shown<QAbstractButton>(QStringLiteral("Play lesson"))) && play->isEnabled(),
                                  qPrintable(screenText()), kScreenLimitMs);
        QTest::mouseClick(play, Qt::LeftButton);
        opened = QTest::qWaitFor([] { return textShown(QStringLiteral("My lesson")); }, 4000);
    }
    QVERIFY2(opened, qPrintable(screenText()));
    ROAD_TEXT_SHOWN(kThandisLesson.story);
}

// The lesson is gone and the child's home shows again, with the Kid Mode bar.
void backOnTheHome()
{
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("My lesson")) && shown<QAbstractButton>(QStringLiteral("Play lesson")),
                              qPrintable(screenText()), kScreenLimitMs);
    QVERIFY(shown<QAbstractButton>(QStringLiteral("Parent Mode")));
}

void walkKidCentreLesson()
{
    TimerFactory::setLessonPacingSpeedForTesting(30);
    enterKidMode();
    if (QTest::currentTestFailed())
        return;

    // Opened and left with Back before anything was done.
    openTheLesson();
    if (QTest::currentTestFailed())
        return;
    QToolButton *back = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((back = lessonBack()) != nullptr, qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(back, Qt::LeftButton);
    backOnTheHome();
    if (QTest::currentTestFailed())
        return;

    // Opened again and played to its end.
    openTheLesson();
    if (QTest::currentTestFailed())
        return;
    QAbstractButton *reading = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (reading = lessonCardStart(QStringLiteral("Reading & Comprehension"))); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    QTest::mouseClick(reading, Qt::LeftButton);
    readTheStoryAndAnswerItsQuiz(kThandisLesson);
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Back to lesson"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 of 1 activities complete"));
    QAbstractButton *submit = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((submit = shown<QAbstractButton>(QStringLiteral("Complete and submit my lesson"))) && submit->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(submit, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("100% accuracy"));
    ROAD_CLICK(QStringLiteral("Awesome!"));
    // The finished lesson closes by itself.
    backOnTheHome();
    closeTheWindow();
}

const WalkRegistration kidCentreLessonWalk("kidCentreLesson", &walkKidCentreLesson);

} // namespace
} // namespace FamilyRoad
