#include "features/family/public/parent_dashboard/parent_tenant_context.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// Only texts count; a key that is missing or holds another type reads as empty.
QString textOf(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

ParentTenantContext::ParentTenantContext(QString tenantId, QString tenantName, QString centreId, QString centreName,
                                         std::optional<QString> parentDisplayName)
    : m_tenantId(std::move(tenantId)),
      m_tenantName(std::move(tenantName)),
      m_centreId(std::move(centreId)),
      m_centreName(std::move(centreName)),
      m_parentDisplayName(std::move(parentDisplayName))
{
}

ParentTenantContext ParentTenantContext::fromJson(const QJsonObject &map)
{
    const QString tenantId = textOf(map, QStringLiteral("tenantId"));
    const QString centreId = textOf(map, QStringLiteral("centreId"));

    // Stays empty when no entry matches, which makes the centre name fall back to an empty text.
    QJsonObject centre;
    const QJsonValue centres = map.value(QStringLiteral("centres"));
    if (centres.isArray()) {
        for (const QJsonValue &entry : centres.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject candidate = entry.toObject();
            // An entry may identify its centre by either key; the first matching entry is used.
            if (textOf(candidate, QStringLiteral("centreId")) == centreId
                || textOf(candidate, QStringLiteral("franchiseSlug")) == centreId) {
                centre = candidate;
                break;
            }
        }
    }

    const QJsonValue tenantNameValue = map.value(QStringLiteral("tenantName"));
    // The id steps in when the name is missing or no text; a name that is present but empty stays
    // empty.
    const QString tenantName = tenantNameValue.isString() ? tenantNameValue.toString() : tenantId;
    const QJsonValue centreNameValue = map.value(QStringLiteral("centreName"));
    const QString centreName =
        centreNameValue.isString() ? centreNameValue.toString() : textOf(centre, QStringLiteral("displayName"));

    // A missing key becomes an invalid variant, which the filter turns into no name.
    return ParentTenantContext(tenantId, tenantName, centreId, centreName,
                               parentPersonName(map.value(QStringLiteral("parentDisplayName")).toVariant()));
}

QString ParentTenantContext::providerName() const
{
    const QString name = m_tenantName.trimmed();
    // With the id "north-star" and no name given, both texts are "north-star" and the result is
    // empty; with the name "North Star" they differ and the name is returned.
    return name == m_tenantId.trimmed() ? QString() : name;
}

QJsonObject ParentTenantContext::toJson() const
{
    QJsonObject json{
        {QStringLiteral("tenantId"), m_tenantId},
        {QStringLiteral("tenantName"), m_tenantName},
        {QStringLiteral("centreId"), m_centreId},
        {QStringLiteral("centreName"), m_centreName},
    };
    // Leaving the key out lets `fromJson` read the absence back as no name, so a context survives
    // being saved.
    if (m_parentDisplayName)
        json.insert(QStringLiteral("parentDisplayName"), *m_parentDisplayName);
    return json;
}

bool ParentTenantContext::connected() const
{
    const QString tenant = m_tenantId.trimmed();
    return !tenant.isEmpty() && tenant != QLatin1String("public") && !m_centreId.trimmed().isEmpty();
}

std::optional<QString> parentPersonName(const QVariant &value)
{
    // The type is checked first because `toString()` would turn a number such as 12 into the text
    // "12".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString name = value.toString().trimmed();
    static const QStringList roleWords{QStringLiteral("parent"), QStringLiteral("guardian"), QStringLiteral("user"),
                                       QStringLiteral("unknown")};
    // The whole name is compared, ignoring case: "Guardian" is dropped, "Guardian Lee" is kept.
    if (name.isEmpty() || roleWords.contains(name.toLower()))
        return std::nullopt;
    return name;
}

QString parentGreetingName(const QVariant &profileName, const QVariant &tenantName)
{
    // Each candidate is filtered before it is chosen, so a provider name of "User" gives way to a
    // usable profile name.
    if (const auto name = parentPersonName(tenantName))
        return *name;
    if (const auto name = parentPersonName(profileName))
        return *name;
    return QStringLiteral("Parent");
}
