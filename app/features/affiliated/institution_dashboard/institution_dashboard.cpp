/*
 * Stores the franchise's id, name and avatar and sets the object name; the constructor adds no
 * child widgets or layout.
 */
#include "features/affiliated/institution_dashboard/institution_dashboard.h"

InstitutionDashboard::InstitutionDashboard(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                                           QWidget *parent)
    : QWidget(parent)
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
    , m_franchiseAvatar(std::move(franchiseAvatar))
{
    setObjectName(QStringLiteral("InstitutionDashboard"));
}

#include "moc_institution_dashboard.cpp"
