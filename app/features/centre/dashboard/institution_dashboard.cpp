/*
 * Fills a page with content from one shared builder function: setBodyBuilder() stores it and each
 * constructor calls it once, so a builder registered later does not reach pages that already
 * exist.
 */
#include "features/centre/dashboard/institution_dashboard.h"

#include <QVBoxLayout>

namespace {
InstitutionDashboard::BodyBuilder &institutionDashboardBodyBuilder()
{
    // Created on first use, so it exists however early the registration runs.
    static InstitutionDashboard::BodyBuilder s_builder;
    return s_builder;
}
} // namespace

InstitutionDashboard::InstitutionDashboard(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                                           QWidget *parent)
    : QWidget(parent)
    , m_franchiseId(std::move(franchiseId))
    , m_franchiseName(std::move(franchiseName))
    , m_franchiseAvatar(std::move(franchiseAvatar))
{
    setObjectName(QStringLiteral("InstitutionDashboard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (const BodyBuilder &builder = institutionDashboardBodyBuilder()) {
        m_body = builder(m_franchiseId, m_franchiseName, m_franchiseAvatar);
        // Adding the body to the layout makes this page its parent and owner.
        if (m_body)
            layout->addWidget(m_body);
    }
}

void InstitutionDashboard::setBodyBuilder(BodyBuilder builder)
{
    institutionDashboardBodyBuilder() = std::move(builder);
}

#include "moc_institution_dashboard.cpp"
