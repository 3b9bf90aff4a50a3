// Kid Mode on the parent's computer: a child's card → the overview (its wallet and tiles) → "Play as
// kid" → into Kid Mode without a PIN → the child's home; the bar's "Parent Mode" → back on the
// family home.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkKidModeStartsAndReturns()
{
    openThePlayersOverview();
    if (QTest::currentTestFailed())
        return;
    // Thandi's overview: Kid Mode, her wallet, her Kestrova and her team's tools.
    ROAD_TEXT_SHOWN(QStringLiteral("Your Kestrova player"));
    ROAD_TEXT_SHOWN(QStringLiteral("Revez"));
    ROAD_TEXT_SHOWN(QStringLiteral("My Team"));
    for (const QString &tile : {QStringLiteral("Thandi’s Kestrova"), QStringLiteral("Kestrova Shop"),
                                QStringLiteral("School / preschool progress"), QStringLiteral("Explore progress"),
                                QStringLiteral("Connect device"), QStringLiteral("Devices")})
        QVERIFY2(shown<QAbstractButton>(tile), qPrintable(tile));
    ROAD_CLICK(QStringLiteral("Play as kid"));
    ROAD_CLICK(QStringLiteral("Enter without a PIN"));
    // The child's home under the child's name, with the Kid Mode bar.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Parent Mode"), parentMode);
    ROAD_TEXT_SHOWN(kPlayer);
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLinkedLearner), qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(parentMode, Qt::LeftButton);
    // Back on the family home with both children.
    ROAD_TEXT_SHOWN(kLinkedLearner);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Parent Mode")), qPrintable(screenText()),
                              kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration kidModeStartsAndReturnsWalk("kidModeStartsAndReturns", &walkKidModeStartsAndReturns);

} // namespace
} // namespace FamilyRoad
