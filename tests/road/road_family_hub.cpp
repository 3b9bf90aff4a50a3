// The family hub from the parent's side: "My Team" → "Player connections & devices" → "Family
// missions" → the hub on Thandi with its budget banner; the banner → the Reduz page → "Receive
// Reduz" (the starter allowance) → the parent wallet holds it; a waiting reward request approved.
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace FamilyRoad {
namespace {

using namespace Road;

// The dashboard → the hub on Thandi, its title and budget banner shown.
void openTheHub()
{
    ROAD_CLICK(QStringLiteral("My Team"));
    ROAD_CLICK(QStringLiteral("Player connections & devices"));
    // The entry waits while the family's members load, as a person waits for it to light up.
    // The page redraws the entry as it loads: each look finds it again.
    QAbstractButton *missions = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((missions = shown<QAbstractButton>(QStringLiteral("Family missions"))) && missions->isEnabled(),
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(missions, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Your Team’s reward budget"));
    ROAD_SHOWN(QLabel, QStringLiteral("My Team"), title);
    Q_UNUSED(title);
}

// The family home (signed in when the form shows) → the hub; false when a step failed.
bool openTheHubSignedIn()
{
    ensureFamilySignedIn();
    if (!QTest::currentTestFailed())
        openTheHub();
    return !QTest::currentTestFailed();
}

// The hub on Thandi opens on a budget of 0; funding it with the starter allowance leaves 50 in the
// parent wallet. `afterReceive` walks what the hub shows between "Receive Reduz" and the wallet.
void fundTheHub(const std::function<void()> &afterReceive)
{
    if (!openTheHubSignedIn())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("0 Reduz to reward with"));
    ROAD_TEXT_SHOWN(kPlayer + QStringLiteral(" has earned 0 Reduz to spend"));
    // The banner leads to the Reduz page, where the starter allowance waits.
    ROAD_SHOWN(QLabel, QStringLiteral("Your Team’s reward budget"), banner);
    QTest::mouseClick(banner, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Starter Reduz available"));
    ROAD_CLICK(QStringLiteral("Receive Reduz"));
    if (afterReceive)
        afterReceive();
    if (QTest::currentTestFailed())
        return;
    // The parent wallet holds the starter Reduz, confirmed by the service; the offer is gone.
    ROAD_SHOWN(QLabel, QStringLiteral("50"), balance);
    Q_UNUSED(balance);
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Starter Reduz available")), qPrintable(screenText()),
                              kScreenLimitMs);
    closeTheWindow();
}

void walkHubIsFundedWithStarterReduz()
{
    fundTheHub({});
}

// Thandi's waiting request for "Ice cream": the hub's "Reward requests" row → the request's card →
// "Earlier player rewards" → "Approve reward" → the confirmation → "Confirm": the request is approved and the Reduz spent.
void walkRewardRequestIsApproved()
{
    if (!openTheHubSignedIn())
        return;
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Reward requests"), requests);
    QCOMPARE(requests->accessibleDescription(), QStringLiteral("1 waiting for your approval"));
    QTest::mouseClick(requests, Qt::LeftButton);
    ROAD_CLICK(QStringLiteral("Earlier player rewards"));
    // The reward "Ice cream" first, then the request for it under "Reward requests".
    ROAD_TEXT_SHOWN(QStringLiteral("Reward requests"));
    QTRY_COMPARE_WITH_TIMEOUT(allShown<QAbstractButton>(QStringLiteral("Ice cream, expand")).size(), 2, kScreenLimitMs);
    QTest::mouseClick(allShown<QAbstractButton>(QStringLiteral("Ice cream, expand")).last(), Qt::LeftButton);
    ROAD_CLICK(QStringLiteral("Approve reward"));
    ROAD_TEXT_SHOWN(QStringLiteral("Approve family reward?"));
    ROAD_TEXT_SHOWN(QStringLiteral("Spend 3 earned Reduz? You provide the reward."));
    ROAD_CLICK(QStringLiteral("Confirm"));
    // The card now keeps the approved request as history; nothing is left to approve.
    ROAD_TEXT_SHOWN(QStringLiteral("This family moment stays in your history."));
    QTRY_VERIFY2_WITH_TIMEOUT(!shown<QAbstractButton>(QStringLiteral("Approve reward")), qPrintable(screenText()),
                              kScreenLimitMs);
    closeTheWindow();
}

// A later start in the same HOME: the family home without typing, and the hub on Thandi reading
// the balances the service confirms.
void walkHubReadsTheBalancesAgain()
{
    ROAD_TEXT_SHOWN(kLinkedLearner);
    QVERIFY2(!shown<QLineEdit>(QStringLiteral("Email")), qPrintable(screenText()));
    openTheHub();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("45 Reduz to reward with"));
    ROAD_TEXT_SHOWN(kPlayer + QStringLiteral(" has earned 2 Reduz to spend"));
    QVERIFY2(!textShown(QStringLiteral("Last confirmed · connect to refresh")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration hubReadsTheBalancesAgainWalk("hubReadsTheBalancesAgain", &walkHubReadsTheBalancesAgain);
const WalkRegistration rewardRequestIsApprovedWalk("rewardRequestIsApproved", &walkRewardRequestIsApproved);
// A family reward from the ideas: "Rewards" → "Earlier player rewards" → "Reward ideas" → "Movie
// night" at its suggested 4 → "Add family reward" → its card; the running mission "Rocket words"
// under "Missions".
void walkRewardFromAnIdea()
{
    if (!openTheHubSignedIn())
        return;
    ROAD_CLICK(QStringLiteral("Rewards"));
    ROAD_CLICK(QStringLiteral("Earlier player rewards"));
    ROAD_CLICK(QStringLiteral("Reward ideas"));
    ROAD_TEXT_SHOWN(QStringLiteral("Movie night"));
    ROAD_TEXT_SHOWN(QStringLiteral("4 Reduz · suggested"));
    ROAD_CLICK(QStringLiteral("Choose"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Price in Reduz"), price);
    QCOMPARE(price->text(), QStringLiteral("4"));
    ROAD_CLICK(QStringLiteral("Add family reward"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Movie night, expand"), card);
    Q_UNUSED(card);
    // The card's own status line under its name.
    QTRY_VERIFY2_WITH_TIMEOUT(cardShowsLine(QStringLiteral("Movie night, expand"), QStringLiteral("4 Reduz · Family reward")),
                              qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Missions"));
    ROAD_CLICK(QStringLiteral("Running"));
    ROAD_TEXT_SHOWN(QStringLiteral("Rocket words"));
    QTRY_VERIFY2_WITH_TIMEOUT(cardShowsLine(QStringLiteral("Rocket words, expand"), QStringLiteral(" · 5 Reduz")),
                              qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration rewardFromAnIdeaWalk("rewardFromAnIdea", &walkRewardFromAnIdea);
const WalkRegistration hubIsFundedWalk("hubIsFundedWithStarterReduz", &walkHubIsFundedWithStarterReduz);

} // namespace

// ---- the way into the hub, for the failure walks and the sign-out ----
bool openFamilyHub()
{
    return openTheHubSignedIn();
}

void fundFamilyHub(const std::function<void()> &afterReceive)
{
    fundTheHub(afterReceive);
}

} // namespace FamilyRoad
