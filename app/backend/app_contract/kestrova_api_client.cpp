/*
 * Fetches the dashboard, a roster day and the catch-ups over HTTP and turns the JSON bodies into
 * DTOs. Each read builds its query, awaits getBody(), which does the GET and translates HTTP
 * failures, and then picks out the part of the body it needs. The roster day and the catch-ups are
 * checked before a DTO is returned, while the dashboard is read from whatever came. The reads
 * share only the client and change no state of their own.
 */
#include "backend/app_contract/kestrova_api_client.h"

#include "backend/api/api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "backend/app_contract/kestrova_endpoints.h"
#include "core/app_config.h"
#include "core/utils/json_read.h"

#include <QJsonArray>

namespace {
// Items that are not objects are dropped without an error: an array of one object, a number and a
// null gives a list of one.
QList<QJsonObject> kestrovaObjectsOf(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : array) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

} // namespace

KestrovaApiClient::KestrovaApiClient(std::shared_ptr<ApiClient> apiClient)
    : m_apiClient(apiClient ? std::move(apiClient) : std::make_shared<ApiClient>(AppConfig::cloudApiOrigin()))
{
}

// The texts are taken by value because a coroutine keeps its own copy of them; a reference could
// dangle once the caller's text is gone. The franchiseId is sent even when it is empty.
QCoro::Task<DashboardSnapshotDto> KestrovaApiClient::getInstitutionDashboard(QString day, QString franchiseId) const
{
    QVariantMap query{{QStringLiteral("franchiseId"), franchiseId}};
    if (!day.isEmpty())
        query.insert(QStringLiteral("day"), day);
    const QJsonValue body = co_await getBody(m_apiClient, KestrovaEndpoints::institutionDashboard(), std::move(query));
    co_return DashboardSnapshotDto::fromJson(asMap(body));
}

const QString KestrovaApiClient::kUnreadableRosterDay = QStringLiteral("The roster day could not be read.");
const QString KestrovaApiClient::kUnreadableCatchups = QStringLiteral("The catch-ups could not be read.");

QCoro::Task<RosterDayDto> KestrovaApiClient::getRosterDay(QString day, QString franchiseId) const
{
    QVariantMap query{{QStringLiteral("franchiseId"), franchiseId}, {QStringLiteral("day"), day}};
    const QJsonValue body =
        co_await getBody(m_apiClient, KestrovaEndpoints::rosterDay(), std::move(query), kUnreadableRosterDay);
    // An empty read replaces the stored day: only the asked day that holds a list of rows counts,
    // never an error that happens to carry an empty list, nor another day.
    const QJsonObject object = body.toObject();
    // The first key that is present decides: with a text under "rows" and an array under "items"
    // the answer is unreadable, as "items" is not tried.
    const QJsonValue rows = body.isObject() ? json::firstPresent(object, {"rows", "entries", "slots", "items"}) : QJsonValue();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // An error that is missing, null, false or blank text does not count. Anything else does, even
    // 0 or an empty object, and even when rows came with it.
    const bool failed = !error.isUndefined() && !error.isNull() && error != QJsonValue(false)
                        && !(error.isString() && error.toString().trimmed().isEmpty());
    if (!rows.isArray() || failed)
        throw KestrovaApiError(kUnreadableRosterDay, 200);
    RosterDayDto dto = RosterDayDto::fromJson(object);
    // The days are compared as exact text, and only when both are given: an answer that names no
    // day is accepted and returned with its day empty.
    if (!dto.day.isEmpty() && !day.isEmpty() && dto.day != day)
        throw KestrovaApiError(kUnreadableRosterDay, 200);
    co_return dto;
}

QCoro::Task<QList<CatchupDto>> KestrovaApiClient::getCatchups(QString franchiseId) const
{
    QVariantMap query{{QStringLiteral("franchiseId"), franchiseId}};
    const QJsonValue body = co_await getBody(m_apiClient, KestrovaEndpoints::catchups(), std::move(query));
    // A present but empty list is a valid answer and returns no catch-ups; only none, a body
    // without a list, throws.
    const std::optional<QList<QJsonObject>> items = readList(body);
    if (!items)
        throw KestrovaApiError(kUnreadableCatchups, 200);
    QList<CatchupDto> dtos;
    for (const QJsonObject &object : *items)
        dtos.append(CatchupDto::fromJson(object));
    co_return dtos;
}

std::optional<QList<QJsonObject>> KestrovaApiClient::readList(const QJsonValue &body)
{
    const QJsonValue listed = body.isArray()    ? body
                              : body.isObject() ? json::firstPresent(body.toObject(), {"items", "data", "results", "rows"})
                                                : QJsonValue();
    if (!listed.isArray())
        return std::nullopt;
    return kestrovaObjectsOf(listed.toArray());
}

// Unlike readList(), it gives an empty list for an unreadable body too, so a caller cannot tell
// the two cases apart.
QList<QJsonObject> KestrovaApiClient::extractList(const QJsonValue &body)
{
    if (body.isArray())
        return kestrovaObjectsOf(body.toArray());
    const QJsonValue listed = json::firstPresent(asMap(body), {"items", "data", "results", "rows"});
    return listed.isArray() ? kestrovaObjectsOf(listed.toArray()) : QList<QJsonObject>();
}

QJsonObject KestrovaApiClient::asMap(const QJsonValue &body)
{
    return contract_json::asMap(body);
}

// Static, with the client as a shared_ptr by value: the coroutine holds its own share, so the
// client outlives the wait even if the KestrovaApiClient is destroyed meanwhile.
QCoro::Task<QJsonValue> KestrovaApiClient::getBody(std::shared_ptr<ApiClient> client, QString path, QVariantMap query,
                                                   QString tooLargeText)
{
    HttpRequestOptions options;
    options.query = std::move(query);
    try {
        const HttpResponse response = co_await client->httpClient().get(std::move(path), std::move(options));
        co_return response.json();
    } catch (const HttpException &error) {
        // Without a tooLargeText, an oversized answer is translated by fromError() like other HTTP
        // failures.
        if (error.kind() == HttpErrorKind::tooLarge && !tooLargeText.isEmpty())
            throw KestrovaApiError(tooLargeText, 200);
        throw KestrovaApiError::fromError(error);
    }
}
