#pragma once

#include "platform/http_types.h"

#include <QString>
#include <QStringList>

// How the backend clients tell the backends which install a request comes from.
struct DeviceIdentityStamp
{
    static const QStringList kHeaderNames;
    static const QStringList kQueryKeys;
    static const QStringList kBodyKeys;

    bool headers = true;
    bool query = true;
    // Only map bodies not yet encoded receive the keys.
    bool body = true;

    // With an empty (after trimming) `deviceId` nothing changes. Headers are replaced; query and body
    // keys are added only where absent.
    void apply(HttpRequestOptions &request, const QString &deviceId) const;
};
