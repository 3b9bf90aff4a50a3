/*
 * Finds the nearest franchise by sending a position and a phone number to the registration service
 * and reading a name and a URL out of its loosely shaped answer. The repository takes the position
 * from the location service, or from the caller, and passes it to the API service; both services
 * turn the failures they expect into ChatBotRegistrationFailure. The awaiting methods work on
 * their own copies of the shared pointers, so a lookup under way does not depend on the object
 * that started it. The accessors at the end share one set of instances across the process.
 */
#include "features/family/public/registration/registration_lookup.h"

#include "core/app_config.h"
#include "core/async.h"
#include "core/logging.h"
#include "platform/http_client.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QGeoPositionInfoSource>
#include <QJsonDocument>
#include <QPointer>

#include <initializer_list>

namespace {
// Set separately for connecting, sending and receiving, so it does not bound the whole call. The
// wait for a position has its own limit in the location service.
constexpr std::chrono::milliseconds kServiceLimit{15000};

// Non-blank text only, trimmed; "" otherwise.
QString readString(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = map.value(QLatin1String(key));
        // A value of another type is passed over like a missing one, so an object under
        // "franchise" does not stop the search; nameIn opens it afterwards.
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return {};
}

// The answer, then its "data", "result" and "response" when they are objects.
QList<QJsonObject> candidateMaps(const QJsonObject &answer)
{
    // The order sets the precedence: a field at the top level wins over the same field in a
    // wrapper. Wrappers are opened one level deep only, so a "data" inside "result" is not
    // searched.
    QList<QJsonObject> maps{answer};
    for (const char *key : {"data", "result", "response"}) {
        const QJsonValue value = answer.value(QLatin1String(key));
        if (value.isObject())
            maps.append(value.toObject());
    }
    return maps;
}

// Text fields come first, the more specific keys ahead of plain "franchise", then the objects
// "franchise" and "nearest". {"franchise": "North"} and {"franchise": {"name": "North"}} both give
// "North". A bare "name" counts only inside one of those objects, not directly in the map.
QString nameIn(const QJsonObject &map)
{
    QString name = readString(map, {"nearest_franchise_name", "nearestFranchiseName", "nearest_franchise", "nearestFranchise",
                                    "franchise_name", "franchiseName", "franchise"});
    if (!name.isEmpty())
        return name;
    for (const char *holder : {"franchise", "nearest"}) {
        const QJsonValue value = map.value(QLatin1String(holder));
        if (value.isObject()) {
            name = readString(value.toObject(), {"name", "franchise_name", "franchiseName"});
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

// The keys that name a registration are tried before the general "url" and "link", so a map
// holding both kinds gives the registration one. The "registration" object is opened only when
// none of the direct keys has text.
QString urlIn(const QJsonObject &map)
{
    const QString url = readString(map, {"registration_url", "registrationUrl", "registration_link", "registrationLink", "url", "link"});
    if (!url.isEmpty())
        return url;
    const QJsonValue registration = map.value(QLatin1String("registration"));
    if (registration.isObject())
        return readString(registration.toObject(), {"url", "link", "registration_url", "registrationUrl"});
    return {};
}

// The answer's "message", else "error", as text; else the fallback with the status.
QString failureMessage(const HttpException &error)
{
    // Without a response, or with a body that is not a JSON object, the fallback applies: status
    // 503 gives "Failed to contact registration service (503).", and no positive status leaves the
    // brackets out.
    if (error.response()) {
        const QJsonDocument document = QJsonDocument::fromJson(error.response()->body);
        if (document.isObject()) {
            for (const char *key : {"message", "error"}) {
                const QJsonValue value = document.object().value(QLatin1String(key));
                // A null "message" lets "error" have its turn. A value that is not text, such as
                // an object of field errors, is shown as its JSON.
                if (!value.isUndefined() && !value.isNull())
                    return value.isString() ? value.toString()
                                            : QString::fromUtf8(ExactJson::write(value.toVariant()));
            }
        }
    }
    QString message = QStringLiteral("Failed to contact registration service");
    if (error.statusCode() > 0)
        message += QStringLiteral(" (%1)").arg(error.statusCode());
    return message + QLatin1Char('.');
}

class QtLocationPlatform : public RegistrationLocationPlatform
{
public:
    // Creates a source just for this question; createDefaultSource gives null when no positioning
    // plugin is available, and the unique_ptr frees the source on return.
    QCoro::Task<bool> servicesEnabled() override
    {
        const std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
        co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
    }

    // A missing source answers granted here, so servicesEnabled has to be asked first, as
    // getCurrentCoordinates does. Of the permission values, this platform reports only granted and
    // denied.
    QCoro::Task<Permission> permission() override
    {
        const std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
        co_return source && source->error() == QGeoPositionInfoSource::AccessError ? Permission::denied : Permission::granted;
    }

    // Shows no prompt: it repeats the check with a new source, so the answer changes only if the
    // access error has gone in the meantime.
    QCoro::Task<Permission> requestPermission() override { return permission(); }

    // Turns the source's signals into one awaitable result. Both handlers hold copies of the
    // SharedResult, and whichever signal arrives settles the wait. The source has no parent, so
    // this coroutine must release it on success and on failure alike.
    QCoro::Task<RegistrationCoordinates> currentPosition(std::chrono::milliseconds limit) override
    {
        auto *source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (!source)
            throw StateError(QStringLiteral("No position source."));
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        SharedResult<RegistrationCoordinates> result;
        // The source is also the context object of both connections, so they end when it is
        // deleted.
        QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [result](const QGeoPositionInfo &info) mutable {
            result.complete(RegistrationCoordinates{info.coordinate().latitude(), info.coordinate().longitude()});
        });
        QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                         [result](QGeoPositionInfoSource::Error error) mutable {
                             // Kept apart from the other errors because getCurrentCoordinates
                             // words a timeout differently.
                             if (error == QGeoPositionInfoSource::UpdateTimeoutError)
                                 result.fail(std::make_exception_ptr(TimeoutException(QStringLiteral("current position"))));
                             else
                                 result.fail(std::make_exception_ptr(StateError(QStringLiteral("Position error %1").arg(int(error)))));
                         });
        // Requested only after both handlers are connected, since a source may report an error
        // during this very call. The isDone check below then keeps an error that was already
        // delivered from being set a second time.
        source->requestUpdate(int(limit.count()));
        // Some sources report a missing permission at once, before any update is asked for.
        if (source->error() != QGeoPositionInfoSource::NoError && !result.isDone())
            result.fail(std::make_exception_ptr(StateError(QStringLiteral("Position error %1").arg(int(source->error())))));
        std::exception_ptr failure;
        RegistrationCoordinates position;
        try {
            // A coroutine lambda without captures: the pending result comes in as a parameter and
            // so lives in the coroutine frame, whereas captures would live in the lambda object
            // and could be gone when it resumes.
            const auto awaitPosition = [](SharedResult<RegistrationCoordinates> pending) -> QCoro::Task<RegistrationCoordinates> {
                co_return co_await pending;
            };
            // The source was given the same limit; this second one ends the wait even if the
            // source never signals.
            position = co_await withTimeLimit(awaitPosition(result), limit, QStringLiteral("current position"));
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached on both paths because the exception was stored rather than passed on at once.
        // Deletion is deferred, since the coroutine may be resuming from inside one of the
        // source's own signals, where deleting it directly would destroy the sender in
        // mid-emission.
        source->deleteLater();
        if (failure)
            std::rethrow_exception(failure);
        co_return position;
    }
};
} // namespace

OrderedJsonObject FranchiseLookupResult::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("franchiseName"), franchiseName);
    json.insert(QStringLiteral("registrationUrl"), registrationUrl.toString());
    json.insert(QStringLiteral("latitude"), latitude);
    json.insert(QStringLiteral("longitude"), longitude);
    json.insert(QStringLiteral("requestedPhoneNumber"), requestedPhoneNumber);
    return json;
}

// An empty base address selects the configured tenant API.
ChatBotRegistrationApiService::ChatBotRegistrationApiService(QString baseUrl)
{
    HttpBaseOptions options;
    options.baseUrl = baseUrl.isEmpty() ? AppConfig::tenantApiBase() : std::move(baseUrl);
    options.connectTimeout = kServiceLimit;
    options.sendTimeout = kServiceLimit;
    options.receiveTimeout = kServiceLimit;
    options.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // Raw bytes leave the parsing to this code, so the success path and failureMessage both read
    // the body with QJsonDocument.
    options.responseType = HttpResponseType::bytes;
    m_client = std::make_shared<HttpClient>(std::move(options));
}

ChatBotRegistrationApiService::~ChatBotRegistrationApiService() = default;

// Sends one request without a retry. An HttpException becomes an apiFailure that keeps the
// original as its cause; an answer that is not a JSON object becomes an invalidResponse.
// Exceptions of other types pass through unchanged.
QCoro::Task<QJsonObject> ChatBotRegistrationApiService::requestRegistrationLink(QString phone, double latitude,
                                                                                double longitude)
{
    const std::shared_ptr<HttpClient> client = m_client;
    OrderedJsonObject body;
    body.insert(QStringLiteral("latitude"), latitude);
    body.insert(QStringLiteral("longitude"), longitude);
    body.insert(QStringLiteral("action"), QStringLiteral("register"));
    body.insert(QStringLiteral("phone"), phone);
    HttpRequestOptions request;
    request.contentType = QStringLiteral("application/json");
    HttpResponse answer;
    std::exception_ptr clientFailure;
    QString message;
    try {
        answer = co_await client->post(QStringLiteral("/chat-bot"), ExactJson::write(QVariant::fromValue(body)), request);
    } catch (const HttpException &error) {
        message = failureMessage(error);
        clientFailure = std::current_exception();
    }
    if (clientFailure) {
        // The log line names only the event and leaves out the phone number, the position and the
        // service's message.
        qCInfo(lcFamily).noquote() << "[registration] the registration service failed";
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::apiFailure, message, clientFailure);
    }
    // Malformed JSON gives a null document, so it fails the same test as an array does.
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject())
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::invalidResponse,
                                         QStringLiteral("Registration service returned an unexpected response."));
    co_return document.object();
}

std::shared_ptr<RegistrationLocationPlatform> qtRegistrationLocationPlatform()
{
    return std::make_shared<QtLocationPlatform>();
}

RegistrationLocationService::RegistrationLocationService(std::shared_ptr<RegistrationLocationPlatform> platform,
                                                         std::chrono::milliseconds limit)
    : m_platform(platform ? std::move(platform) : qtRegistrationLocationPlatform()), m_limit(limit)
{
}

// Checks services, then permission, then position, and stops at the first obstacle with a failure
// type of its own, so the caller can tell which one it was.
QCoro::Task<RegistrationCoordinates> RegistrationLocationService::getCurrentCoordinates()
{
    using Permission = RegistrationLocationPlatform::Permission;
    const std::shared_ptr<RegistrationLocationPlatform> platform = m_platform;
    const std::chrono::milliseconds limit = m_limit;
    if (!(co_await platform->servicesEnabled()))
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::locationUnavailable,
                                         QStringLiteral("Location services are disabled on this device."));
    Permission permission = co_await platform->permission();
    // Asks once, and only for these two states; a permanent denial goes straight to its own
    // failure, which points to the app settings.
    if (permission == Permission::denied || permission == Permission::restricted)
        permission = co_await platform->requestPermission();
    if (permission == Permission::permanentlyDenied)
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::permissionPermanentlyDenied,
                                         QStringLiteral("Location permission is permanently denied. Enable it in app settings."));
    // Anything but granted stops here, so limited and provisional are refused just like denied.
    if (permission != Permission::granted)
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::permissionDenied,
                                         QStringLiteral("Location permission is required to find your nearest franchise."));
    RegistrationCoordinates position;
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        // The limit goes to the platform and around its task, so an implementation that ignores
        // its argument still cannot hold up the lookup. Either timeout ends in the "Timed out"
        // message, and other errors in the general one.
        position = co_await withTimeLimit(platform->currentPosition(limit), limit, QStringLiteral("current position"));
    } catch (const TimeoutException &) {
        timedOut = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (timedOut)
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::locationUnavailable,
                                         QStringLiteral("Timed out while fetching your location. Please try again."), failure);
    if (failure)
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::locationUnavailable,
                                         QStringLiteral("Could not fetch your current location. Please try again."), failure);
    co_return position;
}

ZentaroRegistrationRepositoryImpl::ZentaroRegistrationRepositoryImpl(std::shared_ptr<RegistrationLocationService> location,
                                                                     std::shared_ptr<ChatBotRegistrationApiService> api)
    : m_location(std::move(location)), m_api(std::move(api))
{
}

// Name and URL are searched for independently, so they may come from different levels:
// {"franchise": "North", "data": {"url": "..."}} gives the name from the top and the URL from
// "data".
QString ZentaroRegistrationRepositoryImpl::franchiseNameOf(const QJsonObject &answer)
{
    for (const QJsonObject &map : candidateMaps(answer)) {
        const QString name = nameIn(map);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

QString ZentaroRegistrationRepositoryImpl::registrationUrlOf(const QJsonObject &answer)
{
    for (const QJsonObject &map : candidateMaps(answer)) {
        const QString url = urlIn(map);
        if (!url.isEmpty())
            return url;
    }
    return {};
}

QCoro::Task<FranchiseLookupResult> ZentaroRegistrationRepositoryImpl::lookupNearestFranchise(QString phone)
{
    // Not a coroutine itself: it hands copies of both services to the static lookup, whose frame
    // owns them, so the task stays valid after the repository is gone.
    return lookup(m_location, m_api, std::move(phone), std::nullopt);
}

QCoro::Task<FranchiseLookupResult> ZentaroRegistrationRepositoryImpl::lookupFranchiseNear(QString phone, RegistrationCoordinates place)
{
    return lookup(m_location, m_api, std::move(phone), place);
}

QCoro::Task<FranchiseLookupResult> ZentaroRegistrationRepositoryImpl::lookup(std::shared_ptr<RegistrationLocationService> location,
                                                                           std::shared_ptr<ChatBotRegistrationApiService> api,
                                                                           QString phone,
                                                                           std::optional<RegistrationCoordinates> place)
{
    RegistrationCoordinates position;
    // With a chosen place the location service is not touched, so disabled services or a denied
    // permission cannot fail this path.
    if (place)
        position = *place;
    else
        position = co_await location->getCurrentCoordinates();
    const QJsonObject answer = co_await api->requestRegistrationLink(phone, position.latitude, position.longitude);
    const QString name = franchiseNameOf(answer);
    const QString urlText = registrationUrlOf(answer);
    if (name.isEmpty() || urlText.isEmpty())
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::invalidResponse,
                                         QStringLiteral("The registration response is missing the nearest franchise or URL."));
    // StrictMode rejects malformed text instead of repairing it. The scheme test then also refuses
    // a relative address such as "/register", whose scheme is empty, and schemes like "ftp".
    const QUrl url(urlText.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ChatBotRegistrationFailure(ChatBotRegistrationFailureType::invalidResponse,
                                         QStringLiteral("The registration URL returned by the server is invalid."));
    // The result carries the coordinates that were searched from, not a location of the franchise.
    co_return FranchiseLookupResult{name, url, position.latitude, position.longitude, phone.trimmed()};
}

std::shared_ptr<ChatBotRegistrationApiService> zentaroRegistrationApiService()
{
    static const auto s_service = std::make_shared<ChatBotRegistrationApiService>();
    return s_service;
}

std::shared_ptr<RegistrationLocationService> zentaroRegistrationLocationService()
{
    static const auto s_service = std::make_shared<RegistrationLocationService>();
    return s_service;
}

std::shared_ptr<ZentaroRegistrationRepository> zentaroRegistrationRepository()
{
    // Built from the shared accessors, so the repository works with the same two service instances
    // that other callers get. The local static is initialised once even when threads race for the
    // first call.
    static const std::shared_ptr<ZentaroRegistrationRepository> s_repository =
        std::make_shared<ZentaroRegistrationRepositoryImpl>(zentaroRegistrationLocationService(), zentaroRegistrationApiService());
    return s_repository;
}
