// The family signs out from the account sheet; the next start opens the sign-in screen.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkFamilySignsOut()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("You"));
    ROAD_CLICK(QStringLiteral("Account & settings"));
    ROAD_TEXT_SHOWN(QStringLiteral("Account & Settings"));
    ROAD_CLICK(QStringLiteral("Log out"));
    // The sign-in form alone: the family home and its children are gone.
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLinkedLearner) && !textShown(kPlayer), qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

// A start after the sign-out: the sign-in screen, and it stays there.
void walkFamilyStartsSignedOut()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Login as student"), student);
    QVERIFY2(!textShown(kLinkedLearner), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration familySignsOutWalk("familySignsOut", &walkFamilySignsOut);
const WalkRegistration familyStartsSignedOutWalk("familyStartsSignedOut", &walkFamilyStartsSignedOut);

} // namespace
} // namespace FamilyRoad
