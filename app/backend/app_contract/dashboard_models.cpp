/*
 * Gives a dashboard kind its two texts, the longer one built from the shorter so that their
 * spelling cannot drift apart.
 */
#include "backend/app_contract/dashboard_models.h"

QString dashboardKindName(DashboardKind kind)
{
    switch (kind) {
    case DashboardKind::institution:
        return QStringLiteral("institution");
    case DashboardKind::parent:
        return QStringLiteral("parent");
    }
    // Reached only by a value without a case above, which is then named like an institution.
    return QStringLiteral("institution");
}

QString dashboardKindText(DashboardKind kind)
{
    return QStringLiteral("DashboardKind.") + dashboardKindName(kind);
}
