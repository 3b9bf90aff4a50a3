// The child's own device: a program on another computer (its own HOME and keychain) pairs with the
// code the family service issued for the child and opens the child's home.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

void walkChildDevicePairs()
{
    // A fresh computer starts on the sign-in screen; the child chooses "Login as student".
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_CLICK(QStringLiteral("Login as student"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("10-digit pairing code"), code);
    // Only digits are taken, ten at most: the letters and the eleventh digit are dropped.
    QTest::keyClicks(code, QStringLiteral("01ab234567899"));
    QCOMPARE(code->text(), QStringLiteral("0123456789"));
    ROAD_CLICK(QStringLiteral("Enter code"));
    // The child's home under the child's name; the sign-in and pairing pages are gone.
    ROAD_TEXT_SHOWN(kPlayer);
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QLineEdit>(QStringLiteral("10-digit pairing code")), qPrintable(screenText()),
                              kScreenLimitMs);
    QVERIFY2(!shown<QLineEdit>(QStringLiteral("Email")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration childDevicePairsWalk("childDevicePairs", &walkChildDevicePairs);

} // namespace
} // namespace FamilyRoad
