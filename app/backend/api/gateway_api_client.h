#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class HttpClient;

// The gateway's JSON client for callers that want maps and lists: made per use, device identity
// stamped and the node bearer read for each request. Nothing is mapped or retried: failures reach
// the caller as HttpException, after the session authority took the report.
class GatewayApiClient
{
public:
    static constexpr std::chrono::milliseconds kLimit{20000};

    explicit GatewayApiClient(std::chrono::milliseconds limit = kLimit);

    // GET; a body that is not an object gives an empty object.
    QCoro::Task<QJsonObject> getMap(QString path) const;
    // POST of `body` (device headers and query keys only, never body keys). With `skipAuth` the
    // request carries no bearer and its answer is not reported.
    QCoro::Task<QJsonObject> postMap(QString path, QJsonObject body, bool skipAuth = false) const;
    // GET with the query; the objects of a bare array, else of "items", else (when "items" is
    // absent or null) of "data", when that is an array.
    QCoro::Task<QList<QJsonObject>> getList(QString path, QVariantMap queryParameters = {}) const;
    QCoro::Task<QList<QJsonObject>> getStudents(QString centreId) const;

    std::shared_ptr<HttpClient> httpClient() const { return m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};
