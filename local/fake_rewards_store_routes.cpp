/*
 * Routes each request by the segments of its raw path, then answers it from state the service
 * holds in memory: accounts, receipts, cloud players and a separate record of prices, sold-out
 * items and lesson receipts. Tests fill that record through the setters, and the request path
 * reads it. A store command passes the route match, the check, the set failures and the account
 * lookup before it reaches the purchase or equip logic. That logic works on a copy of the
 * learner's document and writes it back only when something changed. The receipt is kept under the
 * event id before the reply is edited or withheld, so a retry finds it.
 */
#include "local/fake_rewards_service.h"

#include "core/utils/exact_json.h"

#include <QUrl>

// Defined here while the header only declares it; the shared_ptr member allows this because it
// takes its deleter where the object is made, with the type complete.
struct FakeRewardsService::StoreRoutes
{
    // Cloud player id and lesson session id, joined by a line feed.
    QHash<QString, QVariantMap> lessonReceipts;
    // In units. A missing entry means the item is not for sale, while 0 is a real price: with a
    // balance of 0 the item can still be bought.
    QHash<QString, qint64> prices;
    QSet<QString> soldOut;
};

// Creates the record on first use and returns the same object until m_storeRoutes is replaced or
// cleared.
FakeRewardsService::StoreRoutes &FakeRewardsService::storeRoutes()
{
    if (!m_storeRoutes)
        m_storeRoutes = std::make_shared<StoreRoutes>();
    return *m_storeRoutes;
}

void FakeRewardsService::setLessonReceipt(const QString &cloudId, const QString &lessonSessionId, const QVariantMap &receipt)
{
    // Normalised to wire types on the way in, so a kept receipt has the same integer types as one
    // that was parsed.
    storeRoutes().lessonReceipts.insert(cloudId + QLatin1Char('\n') + lessonSessionId, wireMap(receipt));
}

void FakeRewardsService::setItemPrice(const QString &itemId, qint64 units)
{
    storeRoutes().prices.insert(itemId, units);
}

std::optional<qint64> FakeRewardsService::itemPriceUnits(const QString &itemId) const
{
    // Reads the pointer directly because this method is const and must not create the record.
    if (!m_storeRoutes || !m_storeRoutes->prices.contains(itemId))
        return std::nullopt;
    return m_storeRoutes->prices.value(itemId);
}

void FakeRewardsService::setSoldOut(const QString &itemId)
{
    storeRoutes().soldOut.insert(itemId);
}

std::optional<FakeReply> FakeRewardsService::storeRoute(const FakeRequest &request)
{
    // The query is cut off first, otherwise it would stick to the last segment and the route
    // comparisons would fail.
    const qsizetype query = request.rawPath.indexOf('?');
    const QString raw = QString::fromUtf8(query < 0 ? request.rawPath : request.rawPath.left(query));
    if (!raw.startsWith(kArcadePrefix + QLatin1Char('/')))
        return std::nullopt;
    // Segments of the raw path, so that an encoded "/" stays inside its segment.
    const QStringList parts = raw.mid(kArcadePrefix.size() + 1).split(QLatin1Char('/'));
    // The method is part of the match, so the same path with another method yields none and stays
    // open to other handlers.
    const bool receiptRoute = parts.size() == 4 && parts.at(0) == QLatin1String("players")
                              && parts.at(2) == QLatin1String("lesson-rewards") && request.method == "GET";
    const bool cosmeticsRoute = parts.size() == 3 && parts.at(0) == QLatin1String("players")
                                && parts.at(2) == QLatin1String("cosmetics") && request.method == "POST";
    const bool commandRoute = parts.size() == 4 && parts.at(2) == QLatin1String("rewards")
                              && parts.at(3) == QLatin1String("commands") && request.method == "POST";
    if (!receiptRoute && !cosmeticsRoute && !commandRoute)
        return std::nullopt;
    // Runs before the failures and modes below, so the check also sees requests that are then
    // refused or left hanging.
    if (m_check)
        m_check(request);
    // QHash has no defined order: if two set suffixes match one request, either reply may be
    // given.
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        if (raw.endsWith(it.key()) || request.path.endsWith(it.key()))
            return it.value();
    }
    // A dropped store command: nothing applied, no answer.
    if (commandRoute && m_mode == Mode::drop)
        return FakeReply::hang();
    // Decoded only after the split: "players/a%2Fb/cosmetics" has three segments and gives the id
    // "a/b".
    const QString id = QUrl::fromPercentEncoding(parts.at(1).toUtf8());
    if (receiptRoute) {
        const QString key = id + QLatin1Char('\n') + QUrl::fromPercentEncoding(parts.at(3).toUtf8());
        const auto found = storeRoutes().lessonReceipts.constFind(key);
        if (found == storeRoutes().lessonReceipts.cend())
            return answer(QVariantMap{{QStringLiteral("receipt"), QVariant::fromValue(nullptr)}});
        return answer(QVariantMap{{QStringLiteral("receipt"), *found}});
    }
    // Parsed after the receipt route has returned, since that GET needs no body. Valid JSON that
    // is not an object is refused too.
    const std::optional<QVariant> parsed = ExactJson::parse(request.body);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return refusal(400, QStringLiteral("BAD_REQUEST"));
    if (cosmeticsRoute) {
        // A new player starts at revision 1, so without wallets its first request here answers
        // revision 2. A refused look returns before the increment.
        if (!m_cloudPlayers.contains(id))
            m_cloudPlayers.insert(id, CloudPlayer());
        if (m_cloudWallets) {
            if (const std::optional<FakeReply> refused = selectCloudLook(id, parsed->toMap()))
                return *refused;
        }
        ++m_cloudPlayers[id].revision;
        return answer(QVariantMap{{QStringLiteral("player"), playerRecord(id)}});
    }
    if (!m_accounts.contains(id))
        return refusal(404, QStringLiteral("REWARDS_ACCOUNT_NOT_FOUND"));
    return storeCommand(id, parsed->toMap());
}

FakeReply FakeRewardsService::storeCommand(const QString &learner, const QVariantMap &body)
{
    const QString eventId = body.value(QStringLiteral("eventId")).toString();
    // Comes before every other test, so a replay ignores later changes of price, stock or balance.
    if (m_receipts.contains(eventId)) {
        return answer(QVariantMap{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                                  {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                                  {QStringLiteral("replayed"), true}});
    }
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QString itemId = body.value(QStringLiteral("itemId")).toString();
    const StoreRoutes &routes = storeRoutes();
    // This refusal keeps no receipt, so the same event id can be sent again with the right price.
    // It precedes the ownership test, and a missing expected price reads as 0.
    if (kind == QLatin1String("purchase") && routes.prices.contains(itemId)
        && routes.prices.value(itemId) != wireInteger(body, QStringLiteral("expectedPriceUnits")))
        return refusal(409, QStringLiteral("REWARDS_PRICE_CHANGED"));

    QVariantMap document = m_accounts.value(learner);
    QVariantMap account = document.value(QStringLiteral("account")).toMap();
    // Ownership joins two lists: carried ids and the ids of purchases made under the scheme.
    QStringList owned = account.value(QStringLiteral("carriedCosmeticIds")).toStringList();
    QVariantList purchases = account.value(QStringLiteral("schemePurchases")).toList();
    for (const QVariant &purchase : purchases)
        owned << purchase.toMap().value(QStringLiteral("id")).toString();

    QString reason;
    qint64 spent = 0;
    bool changed = false;
    if (kind == QLatin1String("purchase")) {
        // -1 stands for no price, which the chain below reports as unavailable.
        const qint64 price = routes.prices.value(itemId, -1);
        if (owned.contains(itemId)) {
            reason = QStringLiteral("already_owned");
        } else if (routes.soldOut.contains(itemId)) {
            reason = QStringLiteral("sold_out");
        } else if (price < 0) {
            reason = QStringLiteral("item_unavailable");
        } else if (wireInteger(account, QStringLiteral("balanceRevezUnits")) < price) {
            reason = QStringLiteral("insufficient_revez");
        } else {
            reason = QStringLiteral("purchased");
            // With a balance of 2000 and a price of 1500, the balance becomes 500, the spent total
            // grows by 1500 and the receipt shows 1500 spent.
            spent = price;
            purchases.append(QVariantMap{{QStringLiteral("id"), itemId}, {QStringLiteral("priceUnits"), price}});
            account.insert(QStringLiteral("schemePurchases"), purchases);
            account.insert(QStringLiteral("spentRevezUnits"), wireInteger(account, QStringLiteral("spentRevezUnits")) + price);
            account.insert(QStringLiteral("balanceRevezUnits"), wireInteger(account, QStringLiteral("balanceRevezUnits")) - price);
            changed = true;
        }
    } else if (!owned.contains(itemId)) {
        reason = QStringLiteral("not_owned");
    } else {
        reason = QStringLiteral("equipped");
        // "equipped" sits in the document beside "account", not inside it.
        QVariantMap equipped = document.value(QStringLiteral("equipped")).toMap();
        equipped.insert(QStringLiteral("badge"), itemId);
        document.insert(QStringLiteral("equipped"), equipped);
        changed = true;
    }
    // Declined commands leave the account and its revision untouched.
    if (changed) {
        document.insert(QStringLiteral("account"), account);
        document.insert(QStringLiteral("revision"), wireInteger(document, QStringLiteral("revision")) + 1);
        document = wireMap(document);
        m_accounts.insert(learner, document);
    }

    // Read from the updated local copies, so the receipt shows the balance and revision after the
    // command.
    const QVariantMap xpMap = account.value(QStringLiteral("xp")).toMap();
    QVariantMap receipt{
        {QStringLiteral("schemaVersion"), qint64(1)},
        {QStringLiteral("eventId"), eventId},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("source"), QStringLiteral("cosmetic")},
        {QStringLiteral("referenceId"), itemId},
        {QStringLiteral("accountId"), document.value(QStringLiteral("accountId"))},
        {QStringLiteral("schemeId"), account.value(QStringLiteral("schemeId"))},
        {QStringLiteral("migrationId"), account.value(QStringLiteral("migrationId"))},
        {QStringLiteral("policyId"), document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("id"))},
        {QStringLiteral("policyFingerprint"), body.value(QStringLiteral("policyFingerprint"))},
        {QStringLiteral("xpAwarded"), qint64(0)},
        {QStringLiteral("revezProposedUnits"), qint64(0)},
        {QStringLiteral("revezAwardedUnits"), qint64(0)},
        {QStringLiteral("revezSpentUnits"), spent},
        {QStringLiteral("balanceRevezUnits"), wireInteger(account, QStringLiteral("balanceRevezUnits"))},
        {QStringLiteral("totalXp"), wireInteger(xpMap, QStringLiteral("total"))},
        {QStringLiteral("lessonXp"), wireInteger(xpMap, QStringLiteral("lesson"))},
        {QStringLiteral("arcadeXp"), wireInteger(xpMap, QStringLiteral("arcade"))},
        {QStringLiteral("accountRevision"), wireInteger(document, QStringLiteral("revision"))},
        {QStringLiteral("dayStreak"), qint64(0)},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("day"), QStringLiteral("2026-03-04")},
        {QStringLiteral("month"), QStringLiteral("2026-03")},
        {QStringLiteral("earnedAchievements"), QVariantList()},
    };
    // Declined outcomes are kept and counted as well: an event id answered "insufficient_revez"
    // gives that receipt again even after the balance has grown.
    m_receipts.insert(eventId, wireMap(receipt));
    ++m_awardCounts[eventId];
    QVariantMap reply{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                      {QStringLiteral("rewardAccount"), document},
                      {QStringLiteral("replayed"), false}};
    // Changes this reply only; the kept receipt and account stay as they were, and a replay
    // returns them unedited.
    if (m_edit)
        m_edit(reply);
    // Everything is stored by now, so a retry with the same event id gets the receipt as a replay,
    // even in this mode.
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    return answer(reply);
}
