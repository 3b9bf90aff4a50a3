#pragma once

#include "kit/family/family_home_records.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "features/family/public/parent_dashboard/parent_tenant_context.h"
#include "backend/session/tenant_config.h"
#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KestrovaCopy;

// The parent dashboard's learning provider as the family side shows it: the provider's identity,
// key, name and modules, the provider's world on the home and each linked learner's world. The
// dashboard keeps one, hands it its data as it changes and asks it for worlds when it builds. The
// worlds' actions run only while the context page lives, and the dashboard keeps this object as long
// as that page.
class DashboardWorlds
{
public:
    // What the dashboard opens from a world; each may be left empty.
    struct Hooks
    {
        // The learner's home lesson card (shown when the tenant offers lessons); null for none.
        std::function<QWidget *(const QVariantMap &learner, QWidget *parent)> lessonCard;
        // The invoices page of one learner (slug, name), or null when it cannot be made.
        std::function<QWidget *(const QString &slug, const QString &name)> studentInvoicesPage;
        // Refreshes the visible invoice counts with force once an invoices page closed.
        FamilyAction refreshInvoiceCounts;
        // The provider's invoices page, and "Provider details & connections".
        FamilyAction openCentreInvoices;
        FamilyAction showCentreOptions;
        // The centre schedule of every linked learner, or of the one whose slug is given.
        std::function<void(const QString &studentSlug)> openSchedule;
    };

    DashboardWorlds() = default;

    // The page the worlds open their pages from; the dashboard's own.
    void setContext(QWidget *context) { m_context = context; }
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    void setTenantContext(std::optional<ParentTenantContext> context) { m_tenantContext = std::move(context); }
    void setTenantConfig(std::optional<TenantConfig> config) { m_tenantConfig = std::move(config); }
    // The centre record of the dashboard.
    void setCentreRecord(QVariantMap record) { m_centreRecord = std::move(record); }
    // Each replacement of a list moves its revision, so the attention cache is built again.
    void setStudents(QList<QVariantMap> students);
    void setInboxItems(QList<QVariantMap> items);
    // The invoice notices per learner slug and the sync scope they were read under.
    void setInvoiceNotices(QHash<QString, bool> notices, std::optional<QString> scope);
    // The number of active home lessons of a learner's slug.
    void setActiveLessonCount(std::function<int(const QString &slug)> count) { m_activeLessonCount = std::move(count); }

    const QList<QVariantMap> &students() const { return m_students; }

    LearningProviderIdentity learningProvider() const;
    // "<tenant>:<centre>", or "current:linked" without a tenant context.
    QString learningWorldKey() const;
    QString learningWorldName() const;
    // The tenant's lessons, evaluations and roster modules; on without a configuration.
    bool worldLessons() const;
    bool worldReports() const;
    bool worldSchedule() const;
    // The branding's primary colour at 35 % over the family home's light blue.
    QColor worldAccent() const;

    // A learner's slug has an unread provider notice, a current invoice notice or an active lesson.
    bool providerNeedsAttention(const QString &slug);

    // The learner's world: reports (when the tenant shows them) and invoices.
    LearningWorld childWorld(const QVariantMap &learner, const KestrovaCopy &copy);
    // The provider's world on the home, only with a connected tenant context.
    std::optional<LearningWorld> providerWorld(const KestrovaCopy &copy);

    // Pushes the learner's invoices page; once it closes, while the context lives, refreshes the counts.
    QCoro::Task<> openStudentInvoices(QVariantMap learner) const;

    static constexpr QRgb kLightBlue = ZoriColour::learning;

private:
    void rebuildAttention();
    static QWidget *learnerAvatar(const QVariantMap &learner, QWidget *parent);
    void openChildWorld(const QVariantMap &learner);

    QPointer<QWidget> m_context;
    Hooks m_hooks;
    std::optional<ParentTenantContext> m_tenantContext;
    std::optional<TenantConfig> m_tenantConfig;
    QVariantMap m_centreRecord;
    QList<QVariantMap> m_students;
    QList<QVariantMap> m_inboxItems;
    int m_studentsRevision = 0;
    int m_inboxRevision = 0;
    QHash<QString, bool> m_invoiceNotices;
    std::optional<QString> m_invoiceScope;
    std::function<int(const QString &slug)> m_activeLessonCount;
    // The attention cache and the list revisions it was built from.
    QSet<QString> m_attentionSlugs;
    int m_attentionStudentsRevision = -1;
    int m_attentionInboxRevision = -1;
};
