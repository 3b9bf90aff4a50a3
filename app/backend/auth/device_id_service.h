#pragma once

#include <QString>

class Preferences;

// The installation's device id and the default device label that sign-in and the backend
// clients send.
class DeviceIdService
{
public:
    static const QString kDeviceIdKey;
    static const QString kCreatedAtKey;

    // The stored id when it is a UUID (trimmed); otherwise a new UUID v4 is stored and returned.
    // A preference write failure reaches the caller.
    static QString getDeviceId(Preferences *preferences = nullptr);
    static QString defaultDeviceLabel();

private:
    static bool looksLikeUuid(const QString &text);
};
