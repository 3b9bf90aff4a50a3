/*
 * Keeps the dashboard data in the preferences as compact JSON text, one copy per id of the centre.
 * Saves encode once, set the same text under every alias and then wait for the store to finish
 * writing. Loads walk the aliases in the same order and pass over missing, empty or undecodable
 * texts: catch-ups are merged, while for a dashboard the first usable object answers. Nothing is
 * caught here, so errors reach whoever awaits the call.
 */
#include "backend/app_contract/kestrova_local_cache.h"

#include "backend/tenant/active_tenant_store.h"
#include "platform/preferences.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {
QString dashboardKeyOf(const QString &kind, const QString &alias)
{
    return kind == QLatin1String("parent") ? KestrovaLocalCache::parentKey(alias) : KestrovaLocalCache::institutionKey(alias);
}

// The text under `key`; none when it is missing or empty. Another kind of value is an error.
std::optional<QString> cachedText(const Preferences &preferences, const QString &key)
{
    std::optional<QString> text = preferences.getString(key);
    // getString gives nothing both for a missing key and for a value of another type; contains
    // tells them apart, so only the second case throws.
    if (!text && preferences.contains(key))
        throw TypeError(QStringLiteral("The cached value \"%1\" is not text.").arg(key));
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QJsonDocument> decodedCache(const QString &text)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}
} // namespace

QCoro::Task<> KestrovaLocalCache::saveCatchups(QList<CatchupDto> catchups) const
{
    QJsonArray array;
    for (const CatchupDto &catchup : std::as_const(catchups))
        array.append(catchup.toJson());
    // Encoded before the loop so that every alias holds the identical text.
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    Preferences &preferences = Preferences::instance();
    for (const QString &alias : aliases(QString()))
        preferences.setString(catchupsKey(alias), text);
    // Awaited once after all keys are set, so the call finishes only when the whole batch has been
    // dealt with.
    co_await preferences.written();
}

QCoro::Task<QList<CatchupDto>> KestrovaLocalCache::loadCatchups() const
{
    const Preferences &preferences = Preferences::instance();
    QList<CatchupDto> merged;
    // Maps a slug to its index in `merged`, which stays right because entries are only appended or
    // replaced, never removed.
    QHash<QString, qsizetype> placeOf;
    for (const QString &alias : aliases(QString())) {
        const std::optional<QString> text = cachedText(preferences, catchupsKey(alias));
        if (!text)
            continue;
        const std::optional<QJsonDocument> document = decodedCache(*text);
        // Valid JSON of another shape is passed over like broken text, so one bad copy doesn't
        // hide those of other aliases.
        if (!document || !document->isArray())
            continue;
        for (const QJsonValue &item : document->array()) {
            if (!item.isObject())
                continue;
            CatchupDto catchup = CatchupDto::fromJson(item.toObject());
            const QString slug = catchup.slug.trimmed();
            if (slug.isEmpty())
                continue;
            if (const auto place = placeOf.constFind(slug); place != placeOf.cend()) {
                // Replaced in place: with a and b under the first alias and b and c under the
                // second, the result is a, b, c with b from the second.
                merged[*place] = std::move(catchup);
            } else {
                // The size is read before the append, when it equals the index the new entry is
                // about to get. Swapping the two lines would make every index one too high.
                placeOf.insert(slug, merged.size());
                merged.append(std::move(catchup));
            }
        }
    }
    co_return merged;
}

QCoro::Task<> KestrovaLocalCache::saveDashboardSnapshot(QString franchiseId, QString kind, DashboardSnapshotDto snapshot) const
{
    const QString text = QString::fromUtf8(snapshot.toCompactJson());
    Preferences &preferences = Preferences::instance();
    for (const QString &alias : aliases(franchiseId))
        preferences.setString(dashboardKeyOf(kind, alias), text);
    co_await preferences.written();
}

QCoro::Task<std::optional<DashboardSnapshotDto>> KestrovaLocalCache::loadDashboardSnapshot(QString franchiseId, QString kind) const
{
    const Preferences &preferences = Preferences::instance();
    for (const QString &alias : aliases(franchiseId)) {
        // The kind is part of the key, so a parent's and a centre's dashboard under one alias
        // never overwrite each other.
        const std::optional<QString> text = cachedText(preferences, dashboardKeyOf(kind, alias));
        if (!text)
            continue;
        const std::optional<QJsonDocument> document = decodedCache(*text);
        // An unreadable text or one that is not an object lets the loop go on to the next alias
        // instead of ending the search.
        if (document && document->isObject())
            co_return DashboardSnapshotDto::fromJson(document->object());
    }
    co_return std::nullopt;
}

QStringList KestrovaLocalCache::aliases(const QString &franchiseId)
{
    return resolveFranchiseAliasIds(franchiseId);
}

QString KestrovaLocalCache::catchupsKey(const QString &alias)
{
    return QStringLiteral("kestrova_catchups_") + alias;
}

QString KestrovaLocalCache::institutionKey(const QString &alias)
{
    return QStringLiteral("kestrova_institution_dashboard_") + alias;
}

QString KestrovaLocalCache::parentKey(const QString &alias)
{
    return QStringLiteral("kestrova_parent_dashboard_") + alias;
}
