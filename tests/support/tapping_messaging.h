/*
 * Answers each push query at once with a fixed value and keeps the listeners it is given, so a
 * test can call them directly.
 */
#pragma once

#include "backend/session/push_messaging.h"

// A push platform that delivers taps, scripted: a test calls listeners.openedMessage(data).
class TappingMessaging final : public PushMessaging
{
public:
    Listeners listeners;

    bool supported() const override { return true; }
    bool hasApp() const override { return true; }
    // A later call replaces the earlier listeners, so deliver taps after the tested code has
    // called this.
    void listen(Listeners given) override { listeners = std::move(given); }
    QCoro::Task<std::optional<QVariantMap>> initialMessage() override { co_return std::nullopt; }
    QCoro::Task<QString> permission(bool) override { co_return QStringLiteral("authorized"); }
    QCoro::Task<> presentForegroundNotifications() override { co_return; }
    QCoro::Task<std::optional<QString>> token() override { co_return QStringLiteral("fcm-1"); }
    QCoro::Task<> deleteToken() override { co_return; }
};
