// The parent's Team shop from the hub's Rewards page: a ready-made reward stocked with the parent
// budget, a child's pending order approved, and back to the hub.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkTeamShopStockAndApprove()
{
    if (!openFamilyHub())
        return;
    ROAD_CLICK(QStringLiteral("Rewards"));
    ROAD_CLICK(QStringLiteral("My Team’s shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("Parent Zori budget"));
    ROAD_TEXT_SHOWN(QStringLiteral("100 Reduz to reward with"));
    // The shop has no rewards of its own yet: it opens on the ready-made collection.
    ROAD_CLICK(QStringLiteral("Stock this reward"));
    ROAD_TEXT_SHOWN(QStringLiteral("Stock your Team shop"));
    ROAD_CLICK(QStringLiteral("Buy stock · 30 Reduz"));
    ROAD_TEXT_SHOWN(QStringLiteral("Stock added · 30 parent Reduz used"));
    ROAD_TEXT_SHOWN(QStringLiteral("70 Reduz to reward with"));
    ROAD_TEXT_SHOWN(QStringLiteral("Waiting for approval"));
    ROAD_CLICK(QStringLiteral("Approve"));
    ROAD_TEXT_SHOWN(QStringLiteral("Purchased · enjoy your reward"));
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("My Team’s shop"), shopCard);
    Q_UNUSED(shopCard);
    QVERIFY2(!textShown(QStringLiteral("Parent Zori budget")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration teamShopStockAndApproveWalk("teamShopStockAndApprove", &walkTeamShopStockAndApprove);

} // namespace
} // namespace FamilyRoad
