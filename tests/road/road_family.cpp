// The family's seed on the fake, and the family sign-in the walks share.
#include "road_family.h"

#include "local/reward_docs.h"
#include "road_screen.h"
#include "local/unsigned_jwt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace FamilyRoad {

using namespace Road;

void seedFamily(FamilyBackends &backends)
{
    backends.family.reset();
    // The parent's Firebase account; the gateway names the same user.
    backends.firebase.addAccount(kParentEmail, kParentPassword);
    const QString uid = backends.firebase.account(kParentEmail).uid;
    // The return to Parent Mode signs that account in again with a custom token.
    backends.firebase.customTokens.insert(backends.family.customToken, uid);
    backends.family.setCapabilities(QJsonObject{{QStringLiteral("familyHub"), true},
                                                {QStringLiteral("playerPairing"), true}});
    // The family and its player Thandi on the family service. Linking the player made on this
    // computer answers the family service's id for it, "linked": Thandi has that id throughout.
    backends.family.setFamilies(
        {QJsonObject{{"id", "f1"}, {"name", "Dube family"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
    backends.family.setPlayers(QStringLiteral("f1"), {FakeFamilyService::player(kPlayerId, kPlayer)});
    // What the child's home answers for Thandi, and the credential a pairing issues.
    QJsonObject home = FakeFamilyService::player(kPlayerId, kPlayer);
    home.insert("progress", QJsonObject{{"source", "rewards_account"}});
    backends.family.home = home;
    backends.family.pairToken = FakeFamilyService::childToken(kPlayerId);
    // Thandi's Reduz: nothing to give yet, 50 starter Reduz waiting to be received, nothing earned.
    FakeZori::Child &zori = backends.family.zori().child(kPlayerId);
    zori.allowance = 0;
    zori.earned = 0;
    zori.starterAllowance = 50;
    zori.capabilities.insert(QStringLiteral("initialAllowance"), true);
    // The family reward "Ice cream" and Thandi's waiting request for it: both stand for what the
    // team shop of a later wave lets the parent offer and the child ask for.
    QJsonObject iceCream = FakeZori::reward(QStringLiteral("ice-cream"), 3);
    iceCream.insert(QStringLiteral("title"), QStringLiteral("Ice cream"));
    zori.rewards = {iceCream};
    // One reward idea, and the running mission "Rocket words" (standing for what the practice
    // workspace of a later wave lets the parent set): 5 Reduz for an arcade practice in English.
    zori.catalogue = {QJsonObject{{"id", "movie-night"},
                                  {"kind", "reward"},
                                  {"name", "Movie night"},
                                  {"version", 1},
                                  {"suggestedStars", 4},
                                  {"minimumStars", 2},
                                  {"maximumStars", 10}}};
    QJsonObject rocketWords = FakeZori::mission(QStringLiteral("rocket-words"), 5);
    rocketWords.insert(QStringLiteral("title"), QStringLiteral("Rocket words"));
    rocketWords.insert(QStringLiteral("verification"), QStringLiteral("server_completion"));
    rocketWords.insert(QStringLiteral("activity"), QJsonObject{{"kind", "arcade_practice"},
                                                               {"studentId", kArcadeLearner},
                                                               {"game", "word_rocket"},
                                                               {"band", 1},
                                                               {"language", "en"},
                                                               {"minimumAccuracyPercent", 50},
                                                               {"arcadeRewards", true}});
    zori.missions = {rocketWords};
    zori.redemptions = {QJsonObject{{"id", "ice-cream-request"},
                                    {"rewardId", "ice-cream"},
                                    {"title", "Ice cream"},
                                    {"stars", 3},
                                    {"status", "PENDING"}}};
    // Kid Mode's family hub and Thandi's rewarded arcade: her home turns the hub and the arcade's
    // rewards on and names her arcade learner, whose reward account the rewards service keeps (earning
    // allowed, nothing earned yet). Her Reduz follow that account, and "Rocket words" counts only a
    // round settled after the account's revision at seeding.
    {
        QJsonObject kidHome = backends.family.home;
        kidHome.insert("arcadeId", kArcadeLearner);
        kidHome.insert("capabilities", QJsonObject{{"zori", true}, {"arcade", true}, {"arcadeRewards", true}});
        backends.family.home = kidHome;
        backends.family.zori().kidPlayerId = kPlayerId;
        RewardDocs account = RewardDocs::centreLearner(kArcadeLearner);
        account.withPolicy()
            .withPurchases({}, 0)
            .withCarried({})
            .set(QStringLiteral("account.xp"), QVariantMap{{"total", 0}, {"lesson", 0}, {"arcade", 0}})
            .set(QStringLiteral("account.earnedRevezUnits"), 0)
            .set(QStringLiteral("account.balanceRevezUnits"), 0);
        backends.rewards.setAccount(kArcadeLearner, account.map());
        zori.learner = kArcadeLearner;
        QJsonObject &mission = zori.missions.first();
        mission.insert(QStringLiteral("proofBaselineRevision"), *backends.family.zori().accountRevision(kArcadeLearner));
    }
    // The players this account makes are its own on the rewards service.
    backends.rewards.personalOwnerUid = uid;
    backends.rewards.personalTenantId = QStringLiteral("t1");
    // The gateway's own session for the Firebase account: a guardian of centre "c1" in tenant "t1".
    const QString session = mintJwt(QJsonObject{{"uid", uid},
                                                {"tenantId", "t1"},
                                                {"centreId", "c1"},
                                                {"role", "guardian"},
                                                {"sessionId", "parent-s1"},
                                                {"displayName", "Nandi Dube"},
                                                {"loginMode", "firebase"}});
    backends.backend.route("POST", QStringLiteral("/v1/app/session"),
                           FakeReply::json(QJsonObject{{"kestrovaJwt", session}}));
    backends.backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                           FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                       {"uid", uid},
                                                       {"role", "guardian"},
                                                       {"centreId", "c1"},
                                                       {"displayName", "Nandi Dube"}}));
    backends.backend.route("GET", QStringLiteral("/v1/app/students"),
                           FakeReply::json(QJsonArray{QJsonObject{{"slug", kLinkedSlug},
                                                                  {"name", kLinkedLearner},
                                                                  {"parent_name", "Nandi"},
                                                                  {"parent_surname", "Dube"}}}));
}

void signInTheFamily()
{
    fillTheSignInForm(kFamilyAccount, kParentEmail, kParentPassword);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(kLinkedLearner);
}

void ensureFamilySignedIn()
{
    QVERIFY2(QTest::qWaitFor([] { return textShown(kLinkedLearner) || shown<QLineEdit>(QStringLiteral("Email")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    if (!textShown(kLinkedLearner))
        signInTheFamily();
}

void showTheFamilysPlayers()
{
    QVERIFY2(QTest::qWaitFor([] { return shown<QAbstractButton>(QStringLiteral("Players")) || shown<QAbstractButton>(QStringLiteral("Calendar")); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    if (shown<QAbstractButton>(QStringLiteral("Players"))) {
        ROAD_CLICK(QStringLiteral("Players"));
        return;
    }
    ROAD_CLICK(QStringLiteral("Home"));
    ROAD_TEXT_SHOWN(QStringLiteral("Your players"));
}

void openThePlayersOverview()
{
    ensureFamilySignedIn();
    if (QTest::currentTestFailed())
        return;
    showTheFamilysPlayers();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(kPlayer);
}

void enterKidMode()
{
    openThePlayersOverview();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Play as kid"));
    ROAD_CLICK(QStringLiteral("Enter without a PIN"));
    ROAD_TEXT_SHOWN(QStringLiteral("My Kestrova"));
}

// ---- the hub's cards ----
bool cardShowsLine(const QString &header, const QString &line)
{
    for (QAbstractButton *card : allShown<QAbstractButton>(header)) {
        for (const QLabel *label : card->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(line))
                return true;
    }
    return false;
}

QStringList keysInOrder(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i + 1;
            for (++i; i < json.size() && json.at(i) != '"'; ++i)
                if (json.at(i) == '\\')
                    ++i;
            qsizetype next = i + 1;
            while (next < json.size() && QChar::isSpace(uchar(json.at(next))))
                ++next;
            if (depth == 1 && next < json.size() && json.at(next) == ':')
                keys.append(QString::fromUtf8(json.mid(start, i - start)));
        }
    }
    return keys;
}

} // namespace FamilyRoad
