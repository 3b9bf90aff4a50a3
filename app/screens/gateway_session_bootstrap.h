#pragma once

#include "backend/api/gateway_api_client.h"
#include "backend/session/app_session.h"
#include "backend/session/tenant_config.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>

class GatewayClient;
class QWidget;
class SessionManager;

// Turns the stored token into the app's session after any sign-in: loads the gateway's bootstrap
// payload and the profile, hands the mapped session and tenant configuration to the one
// SessionManager and opens the home of the user's role. Made per use; the call may outlive it.
class GatewaySessionBootstrap
{
public:
    static constexpr std::chrono::milliseconds kBootstrapLimit{12000};
    static constexpr std::chrono::milliseconds kProfileLimit{8000};

    GatewaySessionBootstrap(std::shared_ptr<GatewayClient> client, GatewayApiClient apiClient,
                            std::chrono::milliseconds bootstrapLimit = kBootstrapLimit,
                            std::chrono::milliseconds profileLimit = kProfileLimit);

    // The signed-in session, or none when the bootstrap stopped or failed. Failures after the
    // starting token was read are handled here (offline home or the error page); only getting
    // the session manager or reading that token can fail for the caller.
    QCoro::Task<std::optional<AppSession>> bootstrapAndRoute(QWidget *context) const;
    // bootstrapAndRoute over the app's own gateway clients, once `page` (may be gone by then).
    static QCoro::Task<> bootstrapAndRouteFrom(QPointer<QWidget> page);

    // Saves the quick-start record of a Firebase session; StateError when the account changed.
    static QCoro::Task<> persistFirebaseProfile(QJsonObject profile, QString token);

private:
    friend class GatewayBootstrapTest;

    struct Setup
    {
        std::shared_ptr<GatewayClient> client;
        GatewayApiClient apiClient;
        std::chrono::milliseconds bootstrapLimit;
        std::chrono::milliseconds profileLimit;
    };

    static QCoro::Task<std::optional<AppSession>> run(Setup setup, QPointer<QWidget> context);
    static QCoro::Task<std::optional<AppSession>> handleFailure(Setup setup, QPointer<QWidget> context,
                                                                std::optional<QString> startingToken,
                                                                std::exception_ptr error);
    static QCoro::Task<bool> accountUnchanged(std::optional<QString> startingToken);
    static QCoro::Task<QJsonObject> safeGetProfile(Setup setup, std::optional<QString> token);
    static QCoro::Task<> safeRefreshActiveTenant(Setup setup, QJsonObject profile);
    static QCoro::Task<> routeOfflineFallback(QPointer<QWidget> context, AppSession session);
    static QCoro::Task<> retry(Setup setup);

    static AppSession mapMeToSession(const QJsonObject &profile, const AppBootstrap &bootstrap);
    static UserRole mapRole(const QJsonObject &profile, const AppBootstrap &bootstrap);
    static std::optional<TenantConfig> mapTenantConfig(const QJsonObject &profile);
    static QStringList readStringList(const QJsonValue &value);
    static bool boolValue(const QJsonValue &value);
    static std::optional<QRgb> tryColor(const QJsonValue &value);
    static QString readDisplayName(const QJsonObject &profile);
    static QString bootstrapDisplayName(const AppBootstrap &bootstrap);
    static QString bootstrapCentreId(const AppBootstrap &bootstrap);
    static QString firstNonEmpty(std::initializer_list<std::optional<QString>> values);
    static QString offlineFranchiseName(const AppSession &session);

    Setup m_setup;
};
