/*
 * Answers calls on the updates channel in a coroutine, so a failure raised there is kept in the
 * returned task and reaches the caller when it awaits.
 */
#include "desktop_updates_handler.h"

#include "desktop_updater.h"

namespace {

QCoro::Task<QVariant> answerUpdatesCall(QString channel, MethodCall call, DesktopUpdater *updater)
{
    if (call.method != QLatin1String("check"))
        MethodChannel::notImplemented(channel, call.method);
    if (!updater)
        throw PlatformException(QStringLiteral("updater_unavailable"), QStringLiteral("Updater unavailable"));
    updater->checkForUpdates();
    co_return QVariant();
}

} // namespace

MethodChannelBus::Handler desktopUpdatesHandler(QString channel, std::function<DesktopUpdater *()> runningUpdater)
{
    // An empty runningUpdater counts as no updater, so check then fails with updater_unavailable.
    return [channel = std::move(channel), runningUpdater = std::move(runningUpdater)](MethodCall call) {
        return answerUpdatesCall(channel, std::move(call), runningUpdater ? runningUpdater() : nullptr);
    };
}
