#pragma once

#include "platform/http_types.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

class NodeApiClient;

// The small client of the content factory on the node API ("/v1/app").
class FactoryCatalogueApi
{
public:
    explicit FactoryCatalogueApi(std::shared_ptr<NodeApiClient> client);

    // "/arcade/students/" + the player id as one path segment + "/factory/v1"; ArgumentError for
    // "." and "..", before anything is sent.
    static QString path(const QString &playerId);

    // A copy of the JSON object the server answered; FormatException for any other answer.
    QCoro::Task<QVariantMap> get(QString path, HttpRequestOptions options = {}) const;
    QCoro::Task<QVariantMap> post(QString path, QVariantMap body, HttpRequestOptions options = {}) const;

private:
    std::shared_ptr<NodeApiClient> m_client;
};
