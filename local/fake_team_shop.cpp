/*
 * Keeps a family's team shop in memory and serves it to two sides, the player who buys with a
 * balance and the parent who stocks items from an allowance. route() recognises the paths and
 * sends reads to document() and writes to command(). command() runs apply() once for each
 * requestId and keeps its reply, so a repeated command changes nothing. A pending order only holds
 * its price through reserved(), and the balance falls when the order is approved or bought
 * instantly. The hooks can refuse a command or alter a document or an answer before it goes out.
 */
#include "local/fake_team_shop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

FakeReply teamRefusal(int status, const QString &code)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), QStringLiteral("Refused.")}},
                           status);
}

// A missing key or a value that is not a whole number counts as 0, so the arithmetic in apply()
// needs no checks of its own.
qint64 teamNumber(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toInteger();
}

} // namespace

// Hooks, settings, orders and kept answers go back to their initial values together, so a setup
// has to come after this call.
void FakeTeamShop::reset()
{
    *this = FakeTeamShop();
}

// No `remaining` is written as null, which the buy command reads as unlimited stock, while 0 means
// sold out. The version starts at 1, and a buyer has to quote it.
QJsonObject FakeTeamShop::item(const QString &id, const QString &title, qint64 price, std::optional<qint64> remaining,
                               bool available)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("description"), title + QStringLiteral(" for the Team")},
                       {QStringLiteral("visualId"), QStringLiteral("reward_ice_cream")},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("available"), available},
                       {QStringLiteral("remaining"), remaining ? QJsonValue(*remaining) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("stock"), remaining ? QJsonValue(*remaining) : QJsonValue(QJsonValue::Null)}};
}

// `stockPrice` is what the parent's allowance pays for one piece, and `price` is what the player
// pays once it is in the shop.
QJsonObject FakeTeamShop::offer(const QString &id, const QString &title, qint64 stockPrice, qint64 price, qint64 version)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("description"), title + QStringLiteral(", ready-made")},
                       {QStringLiteral("visualId"), QStringLiteral("reward_team_") + id},
                       {QStringLiteral("stockPrice"), stockPrice},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("catalogueVersion"), version}};
}

// The sum is worked out from the orders on each call, so closing an order frees its price with no
// counter to update. Pending orders of 30 and 20 beside an approved one of 50 give 50.
qint64 FakeTeamShop::reserved() const
{
    qint64 total = 0;
    for (const QJsonObject &order : orders) {
        if (order.value(QStringLiteral("status")) == QLatin1String("PENDING"))
            total += teamNumber(order, "price");
    }
    return total;
}

QJsonObject FakeTeamShop::document(bool parent, const QString &after) const
{
    // The cursor holds the index of the next order: "orders-2" starts at the third. A cursor in
    // another form starts at the first.
    int first = 0;
    if (after.startsWith(QLatin1String("orders-")))
        first = after.mid(7).toInt();
    // With five orders and a pageSize of 2, the pages end at 2, 4 and 5. A pageSize of 0 or less
    // puts all orders on one page.
    const int end = pageSize > 0 ? std::min<int>(int(orders.size()), first + pageSize) : int(orders.size());
    QJsonArray page;
    for (int index = first; index < end; ++index)
        page.append(orders.at(index));
    QJsonArray shown;
    for (const QJsonObject &entry : items)
        shown.append(entry);
    QJsonObject document{{QStringLiteral("version"), QStringLiteral("team-shop-v1")},
                         {QStringLiteral("items"), shown},
                         {QStringLiteral("orders"), page},
                         {QStringLiteral("spent"), spent},
                         {QStringLiteral("canManage"), parent && canManage}};
    // The cursor is left out on the last page, which is how a reader knows to stop.
    if (end < orders.size())
        document.insert(QStringLiteral("nextCursor"), QStringLiteral("orders-%1").arg(end));
    if (!purchaseMode.isEmpty())
        document.insert(QStringLiteral("purchaseMode"), purchaseMode);
    // The parent sees the allowance and perhaps the catalogue, and the player sees the balance
    // figures. Neither document carries the other side's money.
    if (parent) {
        document.insert(QStringLiteral("allowance"), QJsonObject{{QStringLiteral("balance"), allowance}});
        if (withCatalogue) {
            QJsonArray offers;
            for (const QJsonObject &entry : catalogue)
                offers.append(entry);
            document.insert(QStringLiteral("stockCatalogue"),
                            QJsonObject{{QStringLiteral("version"), catalogueVersion}, {QStringLiteral("items"), offers}});
        }
    } else {
        document.insert(QStringLiteral("balance"), balance);
        document.insert(QStringLiteral("reserved"), reserved());
        // A balance of 100 with 30 pending shows 70, the same figure that the buy command compares
        // with the price.
        document.insert(QStringLiteral("available"), balance - reserved());
    }
    // The hook runs last, so it sees the finished document and its changes are not overwritten.
    if (editDocument)
        editDocument(document, parent);
    return document;
}

// The pointer leads into `items`, so writing through it changes the shop itself. It must not be
// used after an append, which may move the entries.
QJsonObject *FakeTeamShop::findItem(const QString &id)
{
    for (QJsonObject &entry : items) {
        if (entry.value(QStringLiteral("id")).toString() == id)
            return &entry;
    }
    return nullptr;
}

// As with findItem, the pointer is good only until `orders` grows, and null means that no order
// has this id.
QJsonObject *FakeTeamShop::findOrder(const QString &id)
{
    for (QJsonObject &entry : orders) {
        if (entry.value(QStringLiteral("id")).toString() == id)
            return &entry;
    }
    return nullptr;
}

std::optional<FakeReply> FakeTeamShop::route(const FakeRequest &request, const QString &path)
{
    // The player's paths are matched whole, while the parent's hold a family id in the middle and
    // are matched by their two ends. An empty result tells the caller that the path is not the
    // shop's.
    const bool child = path == QLatin1String("/player/team-shop") || path == QLatin1String("/player/team-shop/commands");
    const bool parent = path.startsWith(QLatin1String("/families/"))
                        && (path.endsWith(QLatin1String("/team-shop")) || path.endsWith(QLatin1String("/team-shop/commands")));
    if (!child && !parent)
        return std::nullopt;
    if (path.endsWith(QLatin1String("/commands"))) {
        if (request.method != "POST")
            return teamRefusal(405, QStringLiteral("METHOD"));
        return command(request.body);
    }
    if (request.method != "GET")
        return teamRefusal(405, QStringLiteral("METHOD"));
    return FakeReply::json(document(parent, request.queryValue(QStringLiteral("after"))));
}

FakeReply FakeTeamShop::command(const QByteArray &raw)
{
    // Recorded before any decision, so refused and repeated commands are in the list too.
    m_bodies.append(raw);
    const QJsonObject body = QJsonDocument::fromJson(raw).object();
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    // This refusal is not kept under the requestId, so the same command can still be applied once
    // the hook lets it through.
    if (refuseCommand) {
        if (std::optional<FakeReply> refused = refuseCommand(body))
            return *refused;
    }
    // Refusals from apply() are kept as well: a purchase refused for a low balance stays refused
    // under its id, and a new try needs a new id.
    if (!m_answers.contains(requestId)) {
        m_answers.insert(requestId, apply(body));
        m_applied[requestId] += 1;
    }
    // The command has taken effect by now. Dropping or hanging loses only the reply, and a repeat
    // gets the kept one once afterApply is back to `answer`.
    switch (afterApply) {
    case AfterApply::drop:
        return FakeReply::dropped();
    case AfterApply::hang:
        return FakeReply::hang();
    case AfterApply::answer:
        break;
    }
    return m_answers.value(requestId);
}

// Each branch makes its checks before its first change, so a refusal leaves money, items and
// orders as they were. A new branch should keep that order.
FakeReply FakeTeamShop::apply(const QJsonObject &body)
{
    const QString kind = body.value(QStringLiteral("kind")).toString();
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    QJsonObject answer{{QStringLiteral("ok"), true}};
    if (kind == QLatin1String("stock")) {
        if (teamNumber(body, "catalogueVersion") != catalogueVersion)
            return teamRefusal(409, QStringLiteral("TEAM_CATALOGUE_CHANGED"));
        const QString catalogueId = body.value(QStringLiteral("catalogueId")).toString();
        const QJsonObject *chosen = nullptr;
        // The loop runs to the end, so the last entry with this id is the one chosen.
        for (const QJsonObject &entry : catalogue)
            chosen = entry.value(QStringLiteral("id")).toString() == catalogueId ? &entry : chosen;
        if (!chosen)
            return teamRefusal(409, QStringLiteral("TEAM_CATALOGUE_CHANGED"));
        const qint64 quantity = teamNumber(body, "quantity");
        // Three pieces at a stockPrice of 20 cost 60, and an allowance of exactly 60 is enough.
        const qint64 charged = teamNumber(*chosen, "stockPrice") * quantity;
        if (charged > allowance)
            return teamRefusal(409, QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT"));
        allowance -= charged;
        QJsonObject *stocked = nullptr;
        for (QJsonObject &entry : items)
            stocked = entry.value(QStringLiteral("catalogueId")).toString() == catalogueId ? &entry : stocked;
        // The first purchase creates the item with nothing remaining, so the lines below add the
        // quantity in the same way for new and known items. Later purchases keep the item's title
        // and price.
        if (!stocked) {
            QJsonObject fresh = item(QStringLiteral("stocked-") + catalogueId, chosen->value(QStringLiteral("title")).toString(),
                                     teamNumber(*chosen, "price"), 0);
            fresh.insert(QStringLiteral("catalogueId"), catalogueId);
            fresh.insert(QStringLiteral("visualId"), chosen->value(QStringLiteral("visualId")));
            fresh.insert(QStringLiteral("description"), chosen->value(QStringLiteral("description")));
            items.append(fresh);
            // Taken after the append, because a pointer from before it could refer to moved
            // storage.
            stocked = &items.last();
        }
        stocked->insert(QStringLiteral("remaining"), teamNumber(*stocked, "remaining") + quantity);
        // `stock` follows the new remainder and not the total ever bought: 5 stocked, 2 sold and 3
        // added give 6 in both fields.
        stocked->insert(QStringLiteral("stock"), stocked->value(QStringLiteral("remaining")));
        m_ledger.append({requestId, kind, charged, stocked->value(QStringLiteral("id")).toString()});
        answer = QJsonObject{{QStringLiteral("charged"), charged}, {QStringLiteral("quantity"), quantity}, {QStringLiteral("item"), *stocked}};
    } else if (kind == QLatin1String("buy")) {
        const QString itemId = body.value(QStringLiteral("itemId")).toString();
        QJsonObject *chosen = findItem(itemId);
        // The buyer has to quote the price and version last seen, so an edit in between refuses
        // the purchase. The JSON values are compared as they are, so a price sent as text does not
        // match a number.
        if (!chosen || chosen->value(QStringLiteral("available")) != QJsonValue(true)
            || body.value(QStringLiteral("expectedPrice")) != chosen->value(QStringLiteral("price"))
            || body.value(QStringLiteral("expectedVersion")) != chosen->value(QStringLiteral("version")))
            return teamRefusal(409, QStringLiteral("TEAM_OFFER_CHANGED"));
        // An item can have one pending order at a time. Approved, declined and cancelled orders do
        // not block a new one.
        for (const QJsonObject &order : std::as_const(orders)) {
            if (order.value(QStringLiteral("itemId")).toString() == itemId
                && order.value(QStringLiteral("status")) == QLatin1String("PENDING"))
                return teamRefusal(409, QStringLiteral("TEAM_ORDER_PENDING"));
        }
        const QJsonValue remaining = chosen->value(QStringLiteral("remaining"));
        if (!remaining.isNull() && remaining.toInteger() < 1)
            return teamRefusal(409, QStringLiteral("TEAM_OUT_OF_STOCK"));
        const qint64 price = teamNumber(*chosen, "price");
        // Money held by pending orders cannot be spent again: with a balance of 100 and 70
        // reserved, a price of 30 passes and 31 is refused.
        if (balance - reserved() < price)
            return teamRefusal(409, QStringLiteral("ZORI_BALANCE_INSUFFICIENT"));
        // The piece is taken when the order is made, even if the order still waits for approval.
        // Unlimited stock stays null.
        if (!remaining.isNull())
            chosen->insert(QStringLiteral("remaining"), remaining.toInteger() - 1);
        const bool instant = body.value(QStringLiteral("purchaseMode")) == QLatin1String("instant");
        const QJsonObject order{{QStringLiteral("id"), QStringLiteral("order-%1").arg(m_nextOrder++)},
                                {QStringLiteral("itemId"), itemId},
                                {QStringLiteral("title"), chosen->value(QStringLiteral("title"))},
                                {QStringLiteral("visualId"), chosen->value(QStringLiteral("visualId"))},
                                {QStringLiteral("price"), price},
                                {QStringLiteral("playerName"), playerName},
                                {QStringLiteral("status"), instant ? QStringLiteral("APPROVED") : QStringLiteral("PENDING")}};
        // An instant order is paid here because it never passes through review. A pending one
        // leaves the balance alone and counts in reserved() instead.
        if (instant) {
            balance -= price;
            spent += price;
        }
        // New orders go to the front, so the first page holds the latest. This also shifts the
        // indexes that cursors given out earlier refer to.
        orders.prepend(order);
        m_ledger.append({requestId, kind, price, itemId});
        answer = QJsonObject{{QStringLiteral("order"), order}};
    } else if (kind == QLatin1String("review") || kind == QLatin1String("cancel")) {
        QJsonObject *order = findOrder(body.value(QStringLiteral("orderId")).toString());
        // Only a pending order can be closed, so a second review under a new requestId cannot
        // charge for it again.
        if (!order || order->value(QStringLiteral("status")) != QLatin1String("PENDING"))
            return teamRefusal(409, QStringLiteral("TEAM_ORDER_CLOSED"));
        const qint64 price = teamNumber(*order, "price");
        // Any decision other than "approve" declines the order.
        const bool approve = body.value(QStringLiteral("decision")) == QLatin1String("approve");
        if (kind == QLatin1String("cancel")) {
            order->insert(QStringLiteral("status"), QStringLiteral("CANCELLED"));
        } else {
            order->insert(QStringLiteral("status"), approve ? QStringLiteral("APPROVED") : QStringLiteral("DECLINED"));
        }
        // The status has already changed, so the price leaves reserved() as it leaves the balance.
        // With 100 and 30 pending, available is 70 before and after an approval, and 100 after a
        // refusal.
        if (kind == QLatin1String("review") && approve) {
            balance -= price;
            spent += price;
        }
        // A declined and a cancelled order both enter the ledger as "release", with the price that
        // was held.
        m_ledger.append({requestId, kind == QLatin1String("review") && approve ? QStringLiteral("approve") : QStringLiteral("release"),
                         price, order->value(QStringLiteral("itemId")).toString()});
    } else if (kind == QLatin1String("save")) {
        const QString itemId = body.value(QStringLiteral("itemId")).toString();
        QJsonObject *existing = findItem(itemId);
        // An item that came from the catalogue carries a catalogueId, and its text and price
        // cannot be edited here. It can still be archived and restored.
        if (existing && existing->contains(QStringLiteral("catalogueId")))
            return teamRefusal(409, QStringLiteral("TEAM_FIXED_REWARD"));
        // Starting from the existing item keeps the fields that the command does not set, such as
        // `available`.
        QJsonObject saved = existing ? *existing : item(itemId, QString(), 1);
        // The command has to carry all four fields: inserting an undefined value into a
        // QJsonObject removes the key, so a field left out is lost and not kept.
        for (const char *key : {"title", "description", "price", "visualId"})
            saved.insert(QLatin1String(key), body.value(QLatin1String(key)));
        saved.insert(QStringLiteral("stock"), body.value(QStringLiteral("stock")));
        // The remainder restarts at the stock sent, whatever was sold before, and a null makes it
        // unlimited.
        saved.insert(QStringLiteral("remaining"), body.value(QStringLiteral("stock")));
        // An edit raises the version, from 1 to 2 for example, so a buyer who still quotes 1 gets
        // TEAM_OFFER_CHANGED. A new item keeps the 1 from item().
        saved.insert(QStringLiteral("version"), teamNumber(saved, "version") + (existing ? 1 : 0));
        if (existing)
            *existing = saved;
        else
            items.append(saved);
    } else if (kind == QLatin1String("archive") || kind == QLatin1String("restore")) {
        QJsonObject *chosen = findItem(body.value(QStringLiteral("itemId")).toString());
        if (!chosen)
            return teamRefusal(409, QStringLiteral("TEAM_OFFER_CHANGED"));
        // An archived item stays in the list with its stock and version, and only the buy command
        // turns it away.
        chosen->insert(QStringLiteral("available"), kind == QLatin1String("restore"));
    } else {
        return teamRefusal(400, QStringLiteral("TEAM_COMMAND_INVALID"));
    }
    // Refusals have returned before this point, so the hook sees successful answers only. What it
    // changes is kept by command() and comes back on a repeat.
    if (editAnswer)
        editAnswer(answer);
    return FakeReply::json(answer);
}
