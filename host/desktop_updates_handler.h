#pragma once

#include "platform/method_channel.h"

#include <functional>

class DesktopUpdater;

// Serves the update channel. "check" opens the updater's user-initiated check and answers with
// no result, or fails with "updater_unavailable" when no updater runs; any other method is not
// implemented. The updater is looked up on every call, so the handler holds no window.
MethodChannelBus::Handler desktopUpdatesHandler(QString channel, std::function<DesktopUpdater *()> runningUpdater);
