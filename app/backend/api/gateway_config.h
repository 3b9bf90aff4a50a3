#pragma once

#include <QString>

// Where the gateway of the cloud API lives.
class GatewayConfig
{
public:
    // The cloud API origin with one trailing "/" removed and "/v1" appended unless it already
    // ends with it.
    static QString baseUrl();
    // The same rule for a given origin.
    static QString baseUrlFor(QString origin);
};
