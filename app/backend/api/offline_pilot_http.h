#pragma once

#include "platform/http_types.h"

// While an instance lives, every HTTP request of the process fails at once with a StateError
// "Local pilot acceptance forbids network access.". For local pilot acceptance runs; no start-up
// path installs it.
class OfflinePilotHttp
{
public:
    static const QString kMessage;

    OfflinePilotHttp();

    // What opening a connection does while the override is installed.
    [[noreturn]] static void createHttpClient();

private:
    HttpTransportOverride m_override;
};
