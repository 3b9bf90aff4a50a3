#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class HttpClient;

// The gateway's JSON client: made per use, bearer read for each request.
class GatewayApiClient
{
public:
    static constexpr std::chrono::milliseconds kLimit{20000};

    explicit GatewayApiClient(std::chrono::milliseconds limit = kLimit);

    // GETs `path` on the gateway; a body that is not an object gives an empty object. HTTP
    // failures reach the caller as HttpException.
    QCoro::Task<QJsonObject> getMap(QString path) const;

    std::shared_ptr<HttpClient> httpClient() const { return m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};
