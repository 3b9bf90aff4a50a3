// The parent's Team shop from the hub's Rewards page: a ready-made reward stocked with the parent
// budget, a child's pending order approved, and back to the hub.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QDialog>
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

// The shown button named `name` in an open dialog.
QAbstractButton *dialogButton(const QString &name)
{
    for (QAbstractButton *button : allShown<QAbstractButton>(name))
        if (qobject_cast<QDialog *>(button->window()))
            return button;
    return nullptr;
}

// Kid Mode: the hub's Rewards page → "My Team’s shop" → the child's shop with her three wallets and
// its filters; a reward bought as a request to the parent, then that request cancelled; back on
// the Rewards page.
void walkKidTeamShop()
{
    enterKidMode();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Rewards"));
    ROAD_CLICK(QStringLiteral("My Team’s shop"));
    ROAD_TEXT_SHOWN(QStringLiteral("Zoralune candyshop"));
    for (const QString &filter : {QStringLiteral("All goodies"), QStringLiteral("Zori treats"), QStringLiteral("Revez looks"),
                                  QStringLiteral("XP discoveries")})
        QVERIFY2(shown<QAbstractButton>(filter), qPrintable(filter));
    ROAD_TEXT_SHOWN(QStringLiteral("XP power"));
    ROAD_CLICK(QStringLiteral("Buy for 8 Reduz"));
    ROAD_TEXT_SHOWN(QStringLiteral("Buy Park trip?"));
    QAbstractButton *confirm = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((confirm = dialogButton(QStringLiteral("Buy for 8 Reduz"))) && confirm->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Request sent to your parent."));
    ROAD_TEXT_SHOWN(QStringLiteral("Waiting for approval"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Request sent"), requested);
    QVERIFY(!requested->isEnabled());
    QAbstractButton *cancel = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((cancel = shown<QAbstractButton>(QStringLiteral("Cancel request"))) && cancel->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Cancelled · Reduz released"));
    // The request's notice went with the request.
    QVERIFY2(!textShown(QStringLiteral("Request sent to your parent.")), qPrintable(screenText()));
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Zoralune candyshop"), candyshop);
    Q_UNUSED(candyshop);
    closeTheWindow();
}

const WalkRegistration kidTeamShopWalk("kidTeamShop", &walkKidTeamShop);

} // namespace
} // namespace FamilyRoad
