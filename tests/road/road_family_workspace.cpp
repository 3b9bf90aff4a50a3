// The parent sends Thandi a mission from the practice workspace: the hub's "New mission" → the
// workspace in mission mode → Meteor Maths picked, a Zori reward of 2 Reduz → "Send mission",
// confirmed → "Mission sent" → back to the hub.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QComboBox>
#include <QDialog>
#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkMissionFromTheWorkspace()
{
    if (!openFamilyHub())
        return;
    ROAD_CLICK(QStringLiteral("New mission"));
    ROAD_TEXT_SHOWN(QStringLiteral("Send mission to ") + kPlayer);
    ROAD_TEXT_SHOWN(QStringLiteral("Choose a game mission"));
    // The workspace's Zori options arrive with its document: the game says so before it is picked.
    ROAD_TEXT_SHOWN(QStringLiteral("Optional Zori reward available"));
    ROAD_CLICK(QStringLiteral("Meteor Maths"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Add a Zori reward"), zori);
    QTRY_VERIFY2_WITH_TIMEOUT((zori = shown<QAbstractButton>(QStringLiteral("Add a Zori reward"))) && zori->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(zori, Qt::LeftButton);
    ROAD_SHOWN(QComboBox, QStringLiteral("1 Reduz"), stars);
    chooseByKeys(stars, QStringLiteral("2 Reduz"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 games selected · 2 possible Reduz"));
    ROAD_CLICK(QStringLiteral("Send mission"));
    ROAD_TEXT_SHOWN(QStringLiteral("Send to ") + kPlayer + QStringLiteral("?"));
    ROAD_TEXT_SHOWN(QStringLiteral("1 practice picks · 2 possible Reduz."));
    // The dialog's own "Send mission", not the page's below it.
    QAbstractButton *confirm = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT(([&confirm] {
                                  for (QAbstractButton *button : allShown<QAbstractButton>(QStringLiteral("Send mission")))
                                      if (qobject_cast<QDialog *>(button->window()))
                                          confirm = button;
                                  return confirm != nullptr;
                              }()),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Mission sent"));
    ROAD_TEXT_SHOWN(QStringLiteral("✓ Zori mission confirmed"));
    pressBack();
    ROAD_SHOWN(QAbstractButton, QStringLiteral("New mission"), hubAgain);
    Q_UNUSED(hubAgain);
    QVERIFY2(!textShown(QStringLiteral("Send mission to ")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration missionFromTheWorkspaceWalk("missionFromTheWorkspace", &walkMissionFromTheWorkspace);

} // namespace
} // namespace FamilyRoad
