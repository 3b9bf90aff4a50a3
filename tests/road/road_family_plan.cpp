// The learning plan from a child's overview: "Explore progress" → the plan on "Progress" → "School
// / preschool progress" opens the school records and back returns to the plan → "Practice next" →
// "Explore games" starts Kid Mode on this computer → the bar's "Parent Mode" → back on the family
// home.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkLearningPlanStartsKidMode()
{
    openThePlayersOverview();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Explore progress"));
    // The plan opens on "Progress".
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Practice next"), practiceNext);
    ROAD_TEXT_SHOWN(QStringLiteral("Learning plan"));
    ROAD_CLICK(QStringLiteral("School / preschool progress"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Add marks, symbols or report"), addMarks);
    QVERIFY(!shown<QAbstractButton>(QStringLiteral("Practice next")));
    pressBack();
    ROAD_CLICK(QStringLiteral("Practice next"));
    ROAD_TEXT_SHOWN(QStringLiteral("A little practice, a new discovery."));
    ROAD_CLICK(QStringLiteral("Explore games"));
    ROAD_CLICK(QStringLiteral("Enter without a PIN"));
    // Kid Mode on this computer, with its bar.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Parent Mode"), parentMode);
    QTest::mouseClick(parentMode, Qt::LeftButton);
    ROAD_TEXT_SHOWN(kLinkedLearner);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Parent Mode")), qPrintable(screenText()),
                              kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration learningPlanStartsKidModeWalk("learningPlanStartsKidMode", &walkLearningPlanStartsKidMode);

} // namespace
} // namespace FamilyRoad
