#pragma once

#include "backend/session/tenant_config.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// The parent's home: the page of the parent dashboard routes. It reads the tenant configuration the
// session manager keeps and holds the dashboard itself, which the app's start-up registers, since
// the dashboard is built above this layer.
class ParentDashboardScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant parentId READ parentIdValue CONSTANT)
    Q_PROPERTY(QVariant franchiseId READ franchiseIdValue CONSTANT)
    Q_PROPERTY(bool showAffiliationCard READ showAffiliationCard CONSTANT)
    Q_PROPERTY(bool lessonsEnabled READ lessonsEnabled CONSTANT)
    Q_PROPERTY(bool rosterEnabled READ rosterEnabled CONSTANT)
    Q_PROPERTY(bool evaluationsEnabled READ evaluationsEnabled CONSTANT)
public:
    using BodyBuilder = std::function<QWidget *(std::optional<qint64> parentId, std::optional<QString> franchiseId)>;

    ParentDashboardScreen(std::optional<qint64> parentId, std::optional<QString> franchiseId, bool showAffiliationCard,
                          QWidget *parent = nullptr);

    const std::optional<qint64> &parentId() const { return m_parentId; }
    const std::optional<QString> &franchiseId() const { return m_franchiseId; }
    bool showAffiliationCard() const { return m_showAffiliationCard; }
    // The kept tenant configuration when the screen opened; none when no config was kept.
    const std::optional<TenantConfig> &tenantConfig() const { return m_tenantConfig; }

    // Each module counts as on when no config is kept.
    bool lessonsEnabled() const { return !m_tenantConfig || m_tenantConfig->modules.lessons; }
    bool rosterEnabled() const { return !m_tenantConfig || m_tenantConfig->modules.roster; }
    bool evaluationsEnabled() const { return !m_tenantConfig || m_tenantConfig->modules.evaluations; }

    // What the page holds; null while no dashboard is registered.
    QWidget *body() const { return m_body; }
    // Every page made from now on holds what `builder` makes from its parent and centre ids.
    static void setBodyBuilder(BodyBuilder builder);

private:
    QVariant parentIdValue() const { return m_parentId ? QVariant(*m_parentId) : QVariant(); }
    QVariant franchiseIdValue() const { return m_franchiseId ? QVariant(*m_franchiseId) : QVariant(); }

    std::optional<qint64> m_parentId;
    std::optional<QString> m_franchiseId;
    bool m_showAffiliationCard;
    std::optional<TenantConfig> m_tenantConfig;
    QWidget *m_body = nullptr;
};
