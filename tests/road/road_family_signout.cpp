// The family signs out from the account sheet or the hub's "More"; the next start opens the
// sign-in screen.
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

// The hub's "More" → "Sign out": the sign-in form alone, the family home and its children gone.
void walkFamilySignsOutFromTheHub()
{
    if (!openFamilyHub())
        return;
    ROAD_CLICK(QStringLiteral("More"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Sign out"), signOut);
    QCOMPARE(signOut->accessibleDescription(), QStringLiteral("Sign out of this device only"));
    QTest::mouseClick(signOut, Qt::LeftButton);
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(kLinkedLearner) && !textShown(QStringLiteral("Your Team’s reward budget")),
                              qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration familySignsOutFromTheHubWalk("familySignsOutFromTheHub", &walkFamilySignsOutFromTheHub);

} // namespace
} // namespace FamilyRoad
