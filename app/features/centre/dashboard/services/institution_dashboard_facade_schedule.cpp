/*
 * Fetches the guardians' schedule replies and sends a roster day both to the service and to the
 * Firestore mirror. syncScheduleDay builds a request with scheduleDayRow and gives it to
 * NodeSyncService, while sendQueuedScheduleDay sends a row that is already queued, found by its
 * id. Both then mirror the day through syncScheduleDayToFirestore. The returned bool comes from
 * NodeSyncService alone, and if that call throws, the mirror is not reached.
 */
#include "features/centre/dashboard/services/institution_dashboard_facade.h"

#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "backend/tenant/active_tenant_store.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QJsonObject>

#include <initializer_list>

// The facade's roster-day operations: the guardians' replies and sending a stored day.

QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getScheduleRequests(QString day)
{
    // The client lives in this frame until the call ends, also when the facade goes first.
    NodeApiClient::Options options;
    options.tokenStore = m_tokenStore;
    NodeBackendApi api(std::make_shared<NodeApiClient>(std::move(options)));
    const QList<QJsonObject> items = co_await api.getScheduleRequests(std::move(day));
    QList<QVariantMap> rows;
    rows.reserve(items.size());
    for (const QJsonObject &item : items)
        rows.append(item.toVariantMap());
    co_return rows;
}

// Builds the request without sending or storing it. The entity id joins canonical franchise, day
// and trimmed space, so "f1", "d1" and a blank space give "f1|d1|", and a space typed with stray
// blanks gets the same id as one without.
OutboxRowRequest InstitutionDashboardFacade::scheduleDayRow(const QString &day, const QString &centreId,
                                                            const QList<QVariantMap> &rows, const QString &teachingSpaceSlug,
                                                            const QString &weekDay, std::optional<QString> scope)
{
    const QString id = resolveCanonicalFranchiseId(centreId);
    const QString space = teachingSpaceSlug.trimmed();
    QVariantList payloadRows;
    for (const QVariantMap &row : rows) {
        const QString slot = firstNonBlankText(row, {"slot", "time"});
        const QString student = firstNonBlankText(row, {"studentSlug", "student_slug"});
        // The mirror drops rows by the same rule, so both targets get the same lessons. A day
        // whose rows all drop out still gives a request, with an empty list.
        if (slot.isEmpty() || student.isEmpty())
            continue;
        QVariantMap item{{QStringLiteral("slot"), slot}, {QStringLiteral("studentSlug"), student}};
        // Either spelling is read, but the camel-case one is sent. Empty values are left out of
        // the item, including the teaching space.
        const QString optional[][2] = {
            {QStringLiteral("teachingSpaceSlug"), firstNonBlankText(row, {"teachingSpaceSlug", "teaching_space_slug"})},
            {QStringLiteral("classSessionSlug"), firstNonBlankText(row, {"classSessionSlug", "class_session_slug"})},
            {QStringLiteral("displayName"), firstNonBlankText(row, {"displayName", "display_name"})},
            {QStringLiteral("status"), firstNonBlankText(row, {"status"})},
            {QStringLiteral("target"), firstNonBlankText(row, {"target"})},
        };
        for (const auto &[key, value] : optional) {
            if (!value.isEmpty())
                item.insert(key, value);
        }
        payloadRows.append(item);
    }
    const QVariantMap payload{
        {QStringLiteral("day"), day},
        {QStringLiteral("weekDay"), weekDay},
        {QStringLiteral("franchiseId"), id},
        {QStringLiteral("teachingSpaceSlug"), space},
        {QStringLiteral("rows"), payloadRows},
    };
    return OutboxRowRequest{id + QLatin1Char('|') + day + QLatin1Char('|') + space, QStringLiteral("schedule_day"),
                            QStringLiteral("SCHEDULE_SYNC_DAY"), payload, std::move(scope)};
}

QCoro::Task<bool> InstitutionDashboardFacade::syncScheduleDay(QString day, QString centreId, QList<QVariantMap> rows,
                                                              QString teachingSpaceSlug, QString weekDay)
{
    // Must come before rows is moved into the mirror call below; the request holds its own copies
    // of the values.
    const OutboxRowRequest row = scheduleDayRow(day, centreId, rows, teachingSpaceSlug, weekDay, std::nullopt);
    const bool online = co_await NodeSyncService::instance().sendOrQueue(row.entityId, row.entityType, row.op,
                                                                         QJsonObject::fromVariantMap(row.payload));
    // Runs whichever bool came back. The space is trimmed because the mirror compares it with
    // trimmed values from the stored documents.
    co_await syncScheduleDayToFirestore(day, resolveCanonicalFranchiseId(centreId), std::move(rows),
                                        teachingSpaceSlug.trimmed(), weekDay);
    co_return online;
}

QCoro::Task<bool> InstitutionDashboardFacade::sendQueuedScheduleDay(QString rowId, std::optional<QString> scope, QString day,
                                                                    QString centreId, QList<QVariantMap> rows,
                                                                    QString teachingSpaceSlug, QString weekDay)
{
    // The send goes by row id and scope alone. The day and rows passed in serve just the mirror,
    // so they need to describe the same day as the queued row.
    const bool online = co_await NodeSyncService::instance().sendQueuedRow(rowId, scope);
    co_await syncScheduleDayToFirestore(day, resolveCanonicalFranchiseId(centreId), std::move(rows),
                                        teachingSpaceSlug.trimmed(), weekDay);
    co_return online;
}
