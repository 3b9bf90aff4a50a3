// The child's own device: the parent makes a login code on the child's devices page, and a program
// on another computer (its own HOME and keychain) pairs with that code and opens the child's home.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

// The digits the family service issues (its pairing secret).
const QString kPairingCode = QStringLiteral("0123456789");

// The parent: "My Team" → "Player connections & devices" → Thandi → "Create a new login code": the
// code and its QR panel.
void walkParentCreatesALoginCode()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("My Team"));
    ROAD_CLICK(QStringLiteral("Player connections & devices"));
    ROAD_TEXT_SHOWN(QStringLiteral("Your children’s devices"));
    ROAD_CLICK(kPlayer);
    ROAD_TEXT_SHOWN(QStringLiteral("Child login & devices"));
    ROAD_TEXT_SHOWN(kPlayer + QStringLiteral("’s own space."));
    ROAD_CLICK(QStringLiteral("Create a new login code"));
    ROAD_TEXT_SHOWN(QStringLiteral("Scan or enter the code"));
    ROAD_TEXT_SHOWN(kPairingCode);
    ROAD_TEXT_SHOWN(QStringLiteral("One use · expires in 10 minutes"));
    closeTheWindow();
}

void walkChildDevicePairs()
{
    // A fresh computer starts on the sign-in screen; the child chooses "Login as student".
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_CLICK(QStringLiteral("Login as student"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("10-digit pairing code"), code);
    // Only digits are taken, ten at most: the letters and the eleventh digit are dropped.
    QTest::keyClicks(code, QStringLiteral("01ab234567899"));
    QCOMPARE(code->text(), kPairingCode);
    ROAD_CLICK(QStringLiteral("Enter code"));
    // The child's home under the child's name; the sign-in and pairing pages are gone.
    ROAD_TEXT_SHOWN(kPlayer);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QLineEdit>(QStringLiteral("10-digit pairing code")), qPrintable(screenText()),
                              kScreenLimitMs);
    QVERIFY2(!shown<QLineEdit>(QStringLiteral("Email")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration parentCreatesALoginCodeWalk("parentCreatesALoginCode", &walkParentCreatesALoginCode);
const WalkRegistration childDevicePairsWalk("childDevicePairs", &walkChildDevicePairs);

} // namespace
} // namespace FamilyRoad
