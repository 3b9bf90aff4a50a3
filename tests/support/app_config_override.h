#pragma once

#include "core/app_config.h"

#include <QString>

#include <functional>

// Changes the app's settings for a test and puts the earlier ones back when it goes.
class AppConfigOverride
{
public:
    // Points the cloud API at `cloudApiOrigin` (a fake backend).
    explicit AppConfigOverride(const QString &cloudApiOrigin)
        : AppConfigOverride([&cloudApiOrigin](AppConfig::Values &values) { values.cloudApiOrigin = cloudApiOrigin; })
    {
    }
    explicit AppConfigOverride(const std::function<void(AppConfig::Values &)> &change) : m_saved(AppConfig::values())
    {
        AppConfig::Values values = m_saved;
        change(values);
        AppConfig::setForTesting(values);
    }
    ~AppConfigOverride() { AppConfig::setForTesting(m_saved); }
    AppConfigOverride(const AppConfigOverride &) = delete;
    AppConfigOverride &operator=(const AppConfigOverride &) = delete;

private:
    AppConfig::Values m_saved;
};
