#pragma once

#include "backend/app_contract/dashboard_dtos.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ApiClient;

// The dashboard contract's reads of the app API. Every failure of a request leaves as a
// KestrovaApiError. The roster day and the catch-up list also fail so (with the answer's status)
// when a 2xx answer cannot be read, so the caller keeps what it has instead of taking an empty
// list; the dashboard snapshot reads an unexpected shape as defaults.
class KestrovaApiClient
{
public:
    // Without a client: a new ApiClient on the cloud API origin.
    explicit KestrovaApiClient(std::shared_ptr<ApiClient> apiClient = {});

    // "day" is sent only when not empty.
    QCoro::Task<DashboardSnapshotDto> getInstitutionDashboard(QString day, QString franchiseId) const;
    QCoro::Task<RosterDayDto> getRosterDay(QString day, QString franchiseId) const;
    QCoro::Task<QList<CatchupDto>> getCatchups(QString franchiseId) const;

    // A bare array's objects; else the first of "items", "data", "results", "rows" that is
    // present and not null, and only when that is an array, its objects.
    static QList<QJsonObject> extractList(const QJsonValue &body);
    // The same list's objects, when the body holds such a list at all; else none (unreadable).
    static std::optional<QList<QJsonObject>> readList(const QJsonValue &body);
    static const QString kUnreadableRosterDay;
    static const QString kUnreadableCatchups;
    static QJsonObject asMap(const QJsonValue &body);

private:
    // One GET; an HttpException becomes a KestrovaApiError, anything else passes unchanged.
    // With `tooLargeText`, an answer past the size limit is read as one that arrived unreadable.
    static QCoro::Task<QJsonValue> getBody(std::shared_ptr<ApiClient> client, QString path, QVariantMap query,
                                           QString tooLargeText = {});

    std::shared_ptr<ApiClient> m_apiClient;
};
