#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The device's push-messaging service as the push token service sees it. This desktop build has
// none: its implementation is inert and reports itself unsupported.
class PushMessaging
{
public:
    struct Listeners
    {
        std::function<void(QVariantMap)> foregroundMessage;
        std::function<void(QVariantMap)> openedMessage;
        std::function<void()> tokenRefreshed;
        std::function<void()> tokenError;
    };

    virtual ~PushMessaging() = default;

    virtual bool supported() const = 0;
    virtual bool hasApp() const = 0;
    virtual void listen(Listeners listeners) = 0;
    // The data of the notification that launched the app, if any.
    virtual QCoro::Task<std::optional<QVariantMap>> initialMessage() = 0;
    // "authorized", "provisional", "denied" or "notDetermined"; asks the user when `request`.
    virtual QCoro::Task<QString> permission(bool request) = 0;
    virtual QCoro::Task<> presentForegroundNotifications() = 0;
    virtual QCoro::Task<std::optional<QString>> token() = 0;
    virtual QCoro::Task<> deleteToken() = 0;
};

class DesktopPushMessaging final : public PushMessaging
{
public:
    bool supported() const override { return false; }
    bool hasApp() const override { return false; }
    void listen(Listeners) override {}
    QCoro::Task<std::optional<QVariantMap>> initialMessage() override { co_return std::nullopt; }
    QCoro::Task<QString> permission(bool) override { co_return QStringLiteral("notDetermined"); }
    QCoro::Task<> presentForegroundNotifications() override { co_return; }
    QCoro::Task<std::optional<QString>> token() override { co_return std::nullopt; }
    QCoro::Task<> deleteToken() override { co_return; }
};
