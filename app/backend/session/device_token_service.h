#pragma once

#include "backend/session/push_messaging.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

// Registers this device's push token with the gateway for the signed-in account, withdraws it at
// sign-out and keeps the device's notification topics on the server. Inert where push is not
// supported (this desktop build), apart from the topic preferences.
class DeviceTokenService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRetryDelay{30000};
    static constexpr std::chrono::milliseconds kRequestLimit{8000};
    static constexpr std::chrono::milliseconds kStopLimit{3000};

    explicit DeviceTokenService(std::shared_ptr<PushMessaging> messaging = std::make_shared<DesktopPushMessaging>(),
                                std::chrono::milliseconds retryDelay = kRetryDelay,
                                std::chrono::milliseconds requestLimit = kRequestLimit,
                                std::chrono::milliseconds stopLimit = kStopLimit);
    ~DeviceTokenService() override;

    static DeviceTokenService &instance();
    // Tests: a fresh instance over `messaging` (the desktop one when null).
    static void resetForTesting(std::shared_ptr<PushMessaging> messaging = nullptr,
                                std::chrono::milliseconds retryDelay = kRetryDelay);

    bool supported() const;
    int pushEvents() const { return m_pushEvents; }
    const std::optional<QVariantMap> &pendingTap() const { return m_pendingTap; }
    void clearPendingTap() { m_pendingTap.reset(); }
    bool isStopped() const { return m_stopped; }
    int generation() const { return m_generation; }
    bool retryScheduled() const;

    void start();
    QCoro::Task<> registerAfterLogin();
    QCoro::Task<> stopForLogout();
    // Reads, or changes and reads, the device's notification topics on the server.
    QCoro::Task<QVariantMap> preferences(std::optional<QVariantMap> changes = std::nullopt);
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    static bool tapMatchesScope(const QVariantMap &data, const std::optional<QString> &scope);

Q_SIGNALS:
    void pushEventsChanged(int count);

private:
    QCoro::Task<> registerToken(bool requestPermission);
    QCoro::Task<> revoke(std::optional<QString> credential);
    void scheduleRetry();
    void opened(const QVariantMap &data);
    void advancePushEvents();
    static QCoro::Task<QJsonObject> post(QString credential, QString path, QJsonObject body, std::chrono::milliseconds limit);
    static QCoro::Task<> startLaunchMessage(QPointer<DeviceTokenService> self, std::shared_ptr<PushMessaging> messaging);

    std::shared_ptr<PushMessaging> m_messaging;
    std::chrono::milliseconds m_retryDelay;
    std::chrono::milliseconds m_requestLimit;
    std::chrono::milliseconds m_stopLimit;
    int m_pushEvents = 0;
    std::optional<QVariantMap> m_pendingTap;
    bool m_started = false;
    bool m_registering = false;
    bool m_stopped = false;
    int m_generation = 0;
    QTimer *m_retryTimer = nullptr;
    std::optional<QString> m_registeredToken;
};

// Removes read notifications from the system's list; nothing to remove on this platform.
class DeliveredNotificationCleanup
{
public:
    static QCoro::Task<> clearRead(QVariantList items, std::optional<QString> scope, std::function<bool(QVariantMap)> isRead);
};
