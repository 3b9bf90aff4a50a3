#pragma once

#include <QRgb>
#include <QString>

// The tenant's look, as the gateway profile gives it.
struct TenantBranding
{
    QRgb primaryColor = 0xFF0F766E;
    QRgb secondaryColor = 0xFFF59E0B;
    QString logoUrl;

    bool operator==(const TenantBranding &) const = default;
};

// Feature switches of the tenant; every module is on unless the tenant turns it off.
struct TenantModules
{
    bool lessons = true;
    bool arcade = true;
    bool roster = true;
    bool evaluations = true;
    bool notifications = true;

    bool operator==(const TenantModules &) const = default;
};

// The tenant's settings from the gateway profile; the session manager keeps the last one.
struct TenantConfig
{
    QString activeTenantId;
    QString name = QStringLiteral("Kestrova");
    TenantBranding branding;
    TenantModules modules;

    bool operator==(const TenantConfig &) const = default;
};
