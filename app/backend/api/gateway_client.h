#pragma once

#include "platform/http_types.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class KestrovaAuthenticatedClient;
class TokenStore;

// A learner's lesson settings as the gateway holds them; `updatedAtMs` is 0 when the gateway gave
// no readable time.
struct GatewayStudentSettingsSnapshot
{
    QJsonObject settings;
    qint64 updatedAtMs = 0;
};

// The gateway client on the plain authenticating transport: the main (else node) token, the
// device identity in headers and query, one time limit over the whole call and
// GatewayHttpException for every answer outside 200-299. No retries. Made per use.
class GatewayClient
{
public:
    static constexpr std::chrono::milliseconds kLimit{15000};

    explicit GatewayClient(std::shared_ptr<KestrovaAuthenticatedClient> transport = nullptr,
                           std::shared_ptr<TokenStore> tokenStore = nullptr, std::chrono::milliseconds limit = kLimit);
    virtual ~GatewayClient();

    std::chrono::milliseconds limit() const;

    // One request. `path` is under the gateway base ("/v1/"), except "api/..." which goes to the
    // cloud origin itself; `query` is laid over the path's own. Only "GET", "POST" and "PATCH"
    // are sent; any other method throws UnsupportedError before anything goes out. Past the limit
    // the call fails with TimeoutException and the request is left to run out.
    QCoro::Task<HttpResponse> request(QString method, QString path, bool includeAuth = true, QVariantMap query = {},
                                      std::optional<QJsonValue> body = std::nullopt);

    virtual QCoro::Task<HttpResponse> get(QString path, QVariantMap query = {}, bool includeAuth = true);
    // Blank body: {}; malformed JSON: FormatException; any value but an object: {}.
    virtual QCoro::Task<QJsonObject> getJson(QString path, bool includeAuth = true, QVariantMap query = {});
    // The objects of a bare array, else of the first of "items", "data", "students", "results",
    // "rows" that holds an array. Always with the token.
    virtual QCoro::Task<QList<QJsonObject>> getJsonList(QString path, QVariantMap query = {});

    // The signed-in account's verified profile. Throws StateError when there is no token, when the
    // token changed during the call, or when a Firebase account's bootstrap names another tenant.
    virtual QCoro::Task<QJsonObject> getProfile();

    // Never fails: none for a blank slug, an error answer, the time-out or a malformed answer.
    virtual QCoro::Task<std::optional<GatewayStudentSettingsSnapshot>> getStudentSettingsSnapshot(QString slug);

private:
    struct Setup;
    static QCoro::Task<std::optional<QString>> resolveToken(std::shared_ptr<const Setup> setup);
    static QCoro::Task<HttpResponse> send(std::shared_ptr<const Setup> setup, QString method, QString path,
                                          bool includeAuth, QVariantMap query, std::optional<QJsonValue> body);
    static QCoro::Task<QJsonObject> fetchJson(std::shared_ptr<const Setup> setup, QString path);
    static QCoro::Task<QJsonObject> loadProfile(std::shared_ptr<const Setup> setup);
    static QCoro::Task<std::optional<GatewayStudentSettingsSnapshot>> loadSettingsSnapshot(std::shared_ptr<const Setup> setup,
                                                                                        QString slug);

    std::shared_ptr<const Setup> m_setup;
};
