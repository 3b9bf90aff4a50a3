#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class HttpClient;
class OrderedJsonObject;

// The nearest franchise centre of a family that wants to register, found from the device's
// position and the parent's phone number through the registration service (no account, no token).

struct RegistrationCoordinates
{
    double latitude = 0;
    double longitude = 0;
};

struct FranchiseLookupResult
{
    QString franchiseName;
    QUrl registrationUrl;
    double latitude = 0;
    double longitude = 0;
    QString requestedPhoneNumber;

    // {"franchiseName", "registrationUrl" (text), "latitude", "longitude", "requestedPhoneNumber"}.
    OrderedJsonObject toJson() const;
};

enum class ChatBotRegistrationFailureType { invalidResponse, apiFailure, locationUnavailable, permissionDenied, permissionPermanentlyDenied };

// Every failure of the lookup, with a message ready for the parent.
class ChatBotRegistrationFailure : public AppException
{
public:
    ChatBotRegistrationFailure(ChatBotRegistrationFailureType type, QString message, std::exception_ptr cause = {})
        : AppException(std::move(message)), m_type(type), m_cause(std::move(cause))
    {
    }
    ChatBotRegistrationFailureType type() const { return m_type; }
    std::exception_ptr cause() const { return m_cause; }

private:
    ChatBotRegistrationFailureType m_type;
    std::exception_ptr m_cause;
};

// The registration service's chat-bot endpoint under the tenant API's base address: one HTTP
// client for the service's lifetime, 15 s connect, send and receive limits, JSON in and out, no
// token and no session handling.
class ChatBotRegistrationApiService
{
public:
    explicit ChatBotRegistrationApiService(QString baseUrl = QString());
    ~ChatBotRegistrationApiService();

    // POST "/chat-bot" {"latitude", "longitude", "action": "register", "phone"}; the answer object.
    QCoro::Task<QJsonObject> requestRegistrationLink(QString phone, double latitude, double longitude);

private:
    std::shared_ptr<HttpClient> m_client;
};

// What the location service needs of the platform.
class RegistrationLocationPlatform
{
public:
    enum class Permission { granted, denied, restricted, permanentlyDenied, limited, provisional };

    virtual ~RegistrationLocationPlatform() = default;
    virtual QCoro::Task<bool> servicesEnabled() = 0;
    // The permission to use the location while the app is in use.
    virtual QCoro::Task<Permission> permission() = 0;
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // The current position with high accuracy; TimeoutException when `limit` passes.
    virtual QCoro::Task<RegistrationCoordinates> currentPosition(std::chrono::milliseconds limit) = 0;
};

// The platform's positioning through Qt Positioning. Qt has no permission API here: a missing
// default source or one without a positioning method counts as services off, an access error as
// a denied permission.
std::shared_ptr<RegistrationLocationPlatform> qtRegistrationLocationPlatform();

class RegistrationLocationService
{
public:
    explicit RegistrationLocationService(std::shared_ptr<RegistrationLocationPlatform> platform = nullptr,
                                         std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

    QCoro::Task<RegistrationCoordinates> getCurrentCoordinates();

private:
    std::shared_ptr<RegistrationLocationPlatform> m_platform;
    std::chrono::milliseconds m_limit;
};

class ZentaroRegistrationRepository
{
public:
    virtual ~ZentaroRegistrationRepository() = default;
    virtual QCoro::Task<FranchiseLookupResult> lookupNearestFranchise(QString phone) = 0;
    // The same lookup from a place the person chose (a centre of the directory) instead of the
    // device's position: the way on where the device has no location.
    virtual QCoro::Task<FranchiseLookupResult> lookupFranchiseNear(QString phone, RegistrationCoordinates place) = 0;
};

class ZentaroRegistrationRepositoryImpl : public ZentaroRegistrationRepository
{
public:
    ZentaroRegistrationRepositoryImpl(std::shared_ptr<RegistrationLocationService> location,
                                      std::shared_ptr<ChatBotRegistrationApiService> api);

    QCoro::Task<FranchiseLookupResult> lookupNearestFranchise(QString phone) override;
    QCoro::Task<FranchiseLookupResult> lookupFranchiseNear(QString phone, RegistrationCoordinates place) override;

    // The franchise name and registration URL text of an answer ("" when none is found).
    static QString franchiseNameOf(const QJsonObject &answer);
    static QString registrationUrlOf(const QJsonObject &answer);

private:
    // Without `place`, the device's position.
    static QCoro::Task<FranchiseLookupResult> lookup(std::shared_ptr<RegistrationLocationService> location,
                                                     std::shared_ptr<ChatBotRegistrationApiService> api, QString phone,
                                                     std::optional<RegistrationCoordinates> place);

    std::shared_ptr<RegistrationLocationService> m_location;
    std::shared_ptr<ChatBotRegistrationApiService> m_api;
};

// The process-wide services and repository, made once on first use.
std::shared_ptr<ChatBotRegistrationApiService> zentaroRegistrationApiService();
std::shared_ptr<RegistrationLocationService> zentaroRegistrationLocationService();
std::shared_ptr<ZentaroRegistrationRepository> zentaroRegistrationRepository();
