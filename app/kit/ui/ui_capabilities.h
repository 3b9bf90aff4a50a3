#pragma once

#include <QString>

#include <optional>

// The low-power UI switch: fixed for the run. In low-power mode frosted panels lose their blur,
// cards get a small shadow and decorative animations change at once.
class UiCapabilities
{
public:
    static bool lowPowerUiEnabled();
    static bool allowBlur() { return !lowPowerUiEnabled(); }

    // The build-time setting, trimmed and lower-cased: true/1/yes/on and false/0/no/off decide,
    // anything else leaves the platform default.
    static std::optional<bool> parseSetting(const QString &setting);
    static bool resolve(const QString &setting, bool platformDefault);
    static bool isLinuxArm64();

    // Low-power mode on the application as a whole: no hover looks, no widget or effect
    // animations. Does nothing otherwise, so the style's defaults stay.
    static void applyToApplication();

    // Tests force the flag; std::nullopt computes it afresh from the build setting.
    static void setLowPowerForTesting(std::optional<bool> enabled);
};
