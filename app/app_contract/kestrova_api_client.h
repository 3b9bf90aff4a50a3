#pragma once

#include "app_contract/dashboard_dtos.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

class ApiClient;

// The dashboard contract's reads of the app API. Every failure of a request leaves as a
// KestrovaApiError; an answer of an unexpected shape is no failure (defaults, or an empty list).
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
    static QJsonObject asMap(const QJsonValue &body);

private:
    // One GET; an HttpException becomes a KestrovaApiError, anything else passes unchanged.
    static QCoro::Task<QJsonValue> getBody(std::shared_ptr<ApiClient> client, QString path, QVariantMap query);

    std::shared_ptr<ApiClient> m_apiClient;
};
