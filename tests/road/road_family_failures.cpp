// The family hub when the family service fails: the starter claim refused while the service is
// busy and confirmed on the retry; the approval of a reward request whose answer is lost with the
// connection and confirmed on the retry. Each runs on a family of its own (its own fakes, HOME and
// keychain), so the road's balances stay as they are.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QLabel>
#include <QTest>

namespace FamilyRoad {
namespace {

using namespace Road;

// The unconfirmed command's panel, and its retry pressed.
void retryTheWaitingCommand()
{
    ROAD_TEXT_SHOWN(QStringLiteral("Waiting for confirmation"));
    ROAD_CLICK(QStringLiteral("Retry confirmation"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Waiting for confirmation")), qPrintable(screenText()),
                              kScreenLimitMs);
}

// A fresh computer: the sign-in form → the hub → the banner → "Receive Reduz", refused while the
// service is busy → "Retry confirmation" → the parent wallet holds the 50 starter Reduz.
void walkStarterClaimRetried()
{
    fundFamilyHub(&retryTheWaitingCommand);
}

// A fresh computer: the sign-in form → the hub → Thandi's waiting "Ice cream" request → "Approve
// reward" → "Confirm"; the answer is lost → "Retry confirmation" → the request approved, once, with
// one confirmation and no celebration.
void walkApprovalRetried()
{
    signInTheFamily();
    if (QTest::currentTestFailed() || !openFamilyHub())
        return;
    ROAD_CLICK(QStringLiteral("Reward requests"));
    ROAD_CLICK(QStringLiteral("Earlier player rewards"));
    QTRY_COMPARE_WITH_TIMEOUT(allShown<QAbstractButton>(QStringLiteral("Ice cream, expand")).size(), 2, kScreenLimitMs);
    QTest::mouseClick(allShown<QAbstractButton>(QStringLiteral("Ice cream, expand")).last(), Qt::LeftButton);
    ROAD_CLICK(QStringLiteral("Approve reward"));
    ROAD_TEXT_SHOWN(QStringLiteral("Spend 3 earned Reduz? You provide the reward."));
    ROAD_CLICK(QStringLiteral("Confirm"));
    // Nothing is confirmed while the answer is lost: the request still waits on its card.
    ROAD_TEXT_SHOWN(QStringLiteral("We haven’t confirmed this request. Retry safely when connected."));
    QVERIFY2(!textShown(QStringLiteral("This family moment stays in your history.")), qPrintable(screenText()));
    retryTheWaitingCommand();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("This family moment stays in your history."));
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Approve reward")), qPrintable(screenText()),
                              kScreenLimitMs);
    const QString approved = QStringLiteral("3 Reduz · Reward approved · Reduz spent");
    QTRY_VERIFY2_WITH_TIMEOUT(cardShowsLine(QStringLiteral("Ice cream, collapse"), approved)
                                  || cardShowsLine(QStringLiteral("Ice cream, expand"), approved),
                              qPrintable(screenText()), kScreenLimitMs);
    // One confirmation; the replayed answer brings no celebration.
    ROAD_TEXT_SHOWN(QStringLiteral("Confirmed. Your family is up to date."));
    QCOMPARE(allShown<QLabel>(QStringLiteral("Confirmed. Your family is up to date.")).size(), 1);
    QVERIFY2(!textShown(QStringLiteral("Challenge done!")) && !textShown(QStringLiteral("+3 Reduz")),
             qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration starterClaimRetriedWalk("starterClaimRetried", &walkStarterClaimRetried);
const WalkRegistration approvalRetriedWalk("approvalRetried", &walkApprovalRetried);

} // namespace
} // namespace FamilyRoad
