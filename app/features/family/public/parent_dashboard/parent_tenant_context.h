#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

// The learning provider a parent's account is connected to: the tenant, its centre and the parent's
// name as the provider knows it.
class ParentTenantContext
{
public:
    ParentTenantContext() = default;
    ParentTenantContext(QString tenantId, QString tenantName, QString centreId, QString centreName,
                        std::optional<QString> parentDisplayName = std::nullopt);

    // The bootstrap answer or the saved copy. The centre's name falls back to the display name of the
    // matching entry of "centres"; a parent name that is no person's name is dropped.
    static ParentTenantContext fromJson(const QJsonObject &map);
    // "parentDisplayName" only when there is one.
    QJsonObject toJson() const;

    // A real tenant (not the public one) and a centre.
    bool connected() const;

    const QString &tenantId() const { return m_tenantId; }
    const QString &tenantName() const { return m_tenantName; }
    // The provider's name to show: the tenant's name, empty when there is none (a context read
    // without one keeps the tenant id in its place, which means nothing to a parent).
    QString providerName() const;
    const QString &centreId() const { return m_centreId; }
    const QString &centreName() const { return m_centreName; }
    const std::optional<QString> &parentDisplayName() const { return m_parentDisplayName; }

    bool operator==(const ParentTenantContext &) const = default;

private:
    QString m_tenantId;
    QString m_tenantName;
    QString m_centreId;
    QString m_centreName;
    std::optional<QString> m_parentDisplayName;
};

// The trimmed text when `value` is a text naming a person: not blank and not one of the role words
// "parent", "guardian", "user" or "unknown".
std::optional<QString> parentPersonName(const QVariant &value);

// The name the parent is greeted with: the provider's name for the parent, else the profile's, else
// "Parent".
QString parentGreetingName(const QVariant &profileName, const QVariant &tenantName);
