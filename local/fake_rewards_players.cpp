/*
 * Serves the cloud players of the arcade: listing, resolving, reading and syncing them, and buying
 * or equipping looks with their XP. playerRoute returns nullopt for a path that is not its own, so
 * handle can try its other routes. A player's progress lives in m_cloudPlayers, and the identity
 * of those resolved by local id in m_personalPlayers; the cloud id joins the two. Sync applies an
 * operation id once per player, and its reply shows the player through the same playerRecord as a
 * read. selectCloudLook spends from the gameXp that sync builds up.
 */
#include "local/fake_rewards_service.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/store/arcade_cosmetic.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>

// The arcade cloud player routes: POST /players/resolve, GET /players/<id> and
// POST /players/<id>/sync. Segments are read from the raw path, so an encoded "/" stays inside
// its segment.
std::optional<FakeReply> FakeRewardsService::playerRoute(const FakeRequest &request)
{
    // The raw path may carry a query, which is cut at the first "?". Otherwise the last segment
    // could read "sync?x=1" and match no route.
    const QString raw = QString::fromUtf8(request.rawPath.left(request.rawPath.indexOf('?') < 0 ? request.rawPath.size()
                                                                                              : request.rawPath.indexOf('?')));
    if (raw == kArcadePrefix + QStringLiteral("/players") && request.method == "GET") {
        if (m_check)
            m_check(request);
        // The list fails only on the exact key "/players"; the other player routes match by suffix
        // further down.
        if (m_failures.contains(QStringLiteral("/players")))
            return m_failures.value(QStringLiteral("/players"));
        QVariantList players;
        // Deleted players stay in the list with their flag set, so a client can learn of the
        // deletion.
        for (const PersonalPlayer &player : std::as_const(m_personalPlayers))
            players << QVariantMap{{QStringLiteral("id"), player.id},
                                   {QStringLiteral("kind"), player.kind},
                                   {QStringLiteral("localId"), player.localId},
                                   {QStringLiteral("deleted"), player.deleted},
                                   {QStringLiteral("profile"), player.profile}};
        return answer(QVariantMap{{QStringLiteral("players"), players}});
    }
    // The prefix ends in a slash, so a request to the bare "/players" with a method other than GET
    // leaves here as nullopt.
    const QString prefix = kArcadePrefix + QStringLiteral("/players/");
    if (!raw.startsWith(prefix))
        return std::nullopt;
    const QStringList parts = raw.mid(prefix.size()).split(QLatin1Char('/'));
    if (m_check)
        m_check(request);
    // Only keys meant for players are tried, so a failure planned for some other route cannot hit
    // a player whose id happens to end the same way. "/players/resolve" fails resolving alone,
    // while "/sync" fails the sync of every player.
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("/players")) || it.key() == QLatin1String("/sync")) {
            if (request.path.endsWith(it.key()))
                return it.value();
        }
    }
    // A body that is empty, unreadable or not an object becomes an empty map instead of a 400. A
    // sync with such a body applies nothing and still answers with the player.
    const std::optional<QVariant> parsed = ExactJson::parse(request.body.isEmpty() ? QByteArray("{}") : request.body);
    const QVariantMap body = parsed && parsed->typeId() == QMetaType::QVariantMap ? parsed->toMap() : QVariantMap();

    if (parts.size() == 1 && parts.first() == QLatin1String("resolve") && request.method == "POST") {
        // The key looks up both m_unknownPlayers and m_cloudIds. A student goes by the slug, a
        // personal player by its prefixed local id: localId "7" gives "local-7".
        const QString key = body.contains(QStringLiteral("studentSlug"))
                                ? body.value(QStringLiteral("studentSlug")).toString()
                                : QStringLiteral("local-") + body.value(QStringLiteral("localId")).toString();
        if (m_unknownPlayers.contains(key))
            return refusal(404, QStringLiteral("PLAYER_NOT_FOUND"), QStringLiteral("Player not found."));
        // Without a localId only the id is answered and no personal player is recorded. Slug "ana"
        // gives "cloud-ana" unless m_cloudIds names another id.
        if (!body.contains(QStringLiteral("localId"))) {
            const QString id = m_cloudIds.value(key, QStringLiteral("cloud-") + key);
            if (!m_cloudPlayers.contains(id))
                m_cloudPlayers.insert(id, CloudPlayer());
            return answer(QVariantMap{{QStringLiteral("id"), id}});
        }
        const QString localId = body.value(QStringLiteral("localId")).toString();
        const QString id = m_cloudIds.value(key, personalCloudId(localId));
        // Inserts only when absent, because resolving a known player again must not wipe its XP
        // and applied operations.
        if (!m_cloudPlayers.contains(id))
            m_cloudPlayers.insert(id, CloudPlayer());
        // Looks up by cloud id. A player already known keeps its first profile and local id; those
        // in the new request are ignored.
        auto known = std::find_if(m_personalPlayers.begin(), m_personalPlayers.end(),
                                  [&id](const PersonalPlayer &player) { return player.id == id; });
        if (known == m_personalPlayers.end()) {
            m_personalPlayers.append(PersonalPlayer{id, localId, body.value(QStringLiteral("profile")).toMap()});
            // The append may move the list's storage, so the iterator is taken anew instead of
            // reusing the old end.
            known = m_personalPlayers.end() - 1;
        }
        QVariantMap reply{{QStringLiteral("id"), id},
                          {QStringLiteral("player"), QVariantMap{{QStringLiteral("kind"), known->kind},
                                                                 {QStringLiteral("ownerUid"), personalOwnerUid},
                                                                 {QStringLiteral("tenantId"), personalTenantId},
                                                                 {QStringLiteral("localId"), known->localId},
                                                                 {QStringLiteral("deleted"), known->deleted},
                                                                 {QStringLiteral("profile"), known->profile}}}};
        if (editResolve)
            editResolve(reply);
        // The player exists by now, so a retry after the hang resolves to the same id.
        if (m_mode == Mode::applyThenHang)
            return FakeReply::hang();
        return answer(reply);
    }
    // Any id names a cloud player, one looked up on another device included.
    const QString id = QUrl::fromPercentEncoding(parts.first().toUtf8());
    if (!m_cloudPlayers.contains(id))
        m_cloudPlayers.insert(id, CloudPlayer());
    if (parts.size() == 1 && request.method == "GET")
        return answer(QVariantMap{{QStringLiteral("player"), playerRecord(id)}});
    if (parts.size() != 2 || parts.at(1) != QLatin1String("sync") || request.method != "POST")
        return FakeReply::empty(404);

    // A reference, so the loop changes the stored player, which playerRecord then reads back by
    // id.
    CloudPlayer &player = m_cloudPlayers[id];
    QVariantList acknowledged;
    bool changed = false;
    for (const QVariant &operation : body.value(QStringLiteral("operations")).toList()) {
        const QString operationId = operation.toMap().value(QStringLiteral("id")).toString();
        // Runs before the check for repeats, which does no harm as the flag only ever goes from
        // false to true. Only the personal entry is marked; the cloud player keeps its progress.
        if (operation.toMap().value(QStringLiteral("type")) == QLatin1String("delete")) {
            for (PersonalPlayer &personal : m_personalPlayers)
                personal.deleted = personal.deleted || personal.id == id;
        }
        // Repeats are acknowledged too, so a client whose first reply was lost can drop the
        // operation from its queue. With m_acknowledgeNothing the operations are applied all the
        // same.
        if (!m_acknowledgeNothing)
            acknowledged << operationId;
        if (player.applied.contains(operationId))
            continue;
        player.applied.insert(operationId);
        // Counted across players, whereas the set of applied ids belongs to one player. A count of
        // 2 means that two players applied the same id.
        ++m_appliedOperations[operationId];
        if (operation.toMap().value(QStringLiteral("type")) == QLatin1String("round"))
            player.gameXp += operation.toMap().value(QStringLiteral("xp")).toLongLong();
        // What a player earned before it was bound comes in its import snapshot.
        if (operation.toMap().value(QStringLiteral("type")) == QLatin1String("import")) {
            const QVariantMap summary =
                operation.toMap().value(QStringLiteral("snapshot")).toMap().value(QStringLiteral("summary")).toMap();
            // Takes the higher value instead of adding, since the snapshot is a total. With 50
            // gameXp, an import of 120 gives 120 and an import of 30 leaves 50.
            player.gameXp = std::max(player.gameXp, summary.value(QStringLiteral("gameXp")).toLongLong());
        }
        changed = true;
    }
    // The revision rises by one per request, however many operations were new, and not at all when
    // all were repeats.
    if (changed)
        ++player.revision;
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    QVariantMap reply{{QStringLiteral("player"), playerRecord(id)}};
    if (!acknowledged.isEmpty())
        reply.insert(QStringLiteral("acknowledged"), acknowledged);
    return answer(reply);
}

// Derives the id from the local id alone, as 64 hex digits, so the same local id leads to the same
// cloud player on every call without a stored mapping.
QString FakeRewardsService::personalCloudId(const QString &localId)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((QStringLiteral("local-") + localId).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Renders a copy of the player; an unknown id gives a default one. Summary and cosmetics are
// filled only when m_cloudWallets is set; otherwise the summary stays empty and cosmetics is left
// out.
QVariantMap FakeRewardsService::playerRecord(const QString &cloudId) const
{
    const CloudPlayer player = m_cloudPlayers.value(cloudId);
    QVariantMap record{{QStringLiteral("revision"), qint64(player.revision)},
                       {QStringLiteral("summary"), QVariantMap()},
                       {QStringLiteral("games"), QVariantMap()},
                       {QStringLiteral("achievements"), QVariantList()}};
    if (m_cloudWallets) {
        QVariantMap purchases;
        // Prices are kept in thousandths and shown as whole numbers, so 20000 units become 20. An
        // item without a price shows 0.
        for (const QString &id : player.bought)
            purchases.insert(id, QVariantMap{{QStringLiteral("price"), itemPriceUnits(id).value_or(0) / 1000},
                                             {QStringLiteral("purchased_at"), QStringLiteral("2026-03-04T10:00:00")}});
        record.insert(QStringLiteral("summary"), QVariantMap{{QStringLiteral("gameXp"), player.gameXp}});
        record.insert(QStringLiteral("cosmetics"), QVariantMap{{QStringLiteral("purchases"), purchases},
                                                               {QStringLiteral("equipped"), player.equipped}});
    }
    return record;
}

// Buys the item if needed and equips it. Returns a refusal, or nullopt on success, which leaves
// the reply to the caller. A refusal comes before any purchase or change of look.
std::optional<FakeReply> FakeRewardsService::selectCloudLook(const QString &cloudId, const QVariantMap &body)
{
    CloudPlayer &player = m_cloudPlayers[cloudId];
    const QString itemId = body.value(QStringLiteral("itemId")).toString();
    QString kind;
    // An unknown item id makes the lookup throw, which becomes a refusal here.
    try {
        kind = cosmeticKindName(cosmeticById(itemId).kind);
    } catch (const ArgumentError &) {
        return refusal(409, QStringLiteral("ITEM_UNAVAILABLE"));
    }
    if (!player.bought.contains(itemId)) {
        if (body.value(QStringLiteral("equipOnly")).toBool())
            return refusal(409, QStringLiteral("NOT_OWNED"));
        const std::optional<qint64> price = itemPriceUnits(itemId);
        if (!price)
            return refusal(409, QStringLiteral("ITEM_UNAVAILABLE"));
        // No balance is stored: what is left is gameXp minus the prices of all bought items. With
        // 100 gameXp and items of 20 and 40 bought, 40 remain, so an item of 40 can still be
        // bought and one of 41 is refused.
        qint64 spent = 0;
        for (const QString &id : std::as_const(player.bought))
            spent += itemPriceUnits(id).value_or(0) / 1000;
        if (player.gameXp - spent < *price / 1000)
            return refusal(409, QStringLiteral("INSUFFICIENT_REVEZ"));
        player.bought.append(itemId);
    }
    // One look per kind: a new one takes the place of the old, which stays bought and can be
    // equipped again at no cost.
    player.equipped.insert(kind, itemId);
    return std::nullopt;
}

// Repeated sends add nothing here, because sync counts an operation only when it applies it.
int FakeRewardsService::totalAppliedOperations() const
{
    int total = 0;
    for (const int count : m_appliedOperations)
        total += count;
    return total;
}
