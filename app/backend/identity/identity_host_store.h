#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The saved identity base-address override, read once per process. A value planted in the plain
// preferences could send credentials elsewhere, so only https to an allowed host, or a loopback
// address, is honoured; anything else is ignored (logged once, never deleted).
class IdentityHostStore
{
public:
    static const QString kOverrideKey;

    // Reads the override the first time; later calls do nothing.
    static QCoro::Task<> load();
    static bool isLoaded();
    // The loaded override when it is honoured.
    static std::optional<QString> honouredOverride();

    // An https address of a retired identity host with an empty, "/", "/v1" or "/v1/" path.
    static bool isPreviousProductionHost(const QString &url);
    // https to an allowed host, or http(s) to a loopback address.
    static bool isAllowedOverride(const QString &url);

    static void resetForTesting();
};

// Base address of the identity calls of the cloud API: the saved override when it is honoured,
// else the cloud API origin.
QString kIdentityBaseUrl();

// kIdentityBaseUrl() trimmed, without a trailing "/v1".
QString kIdentityOrigin();
