#pragma once

#include <QString>

// What the application knows about its own build: version, build number, platform and mode.
struct PackageInfo
{
    QString appName;
    QString version;
    QString buildNumber;
    // "macOS", "Windows" or "Linux".
    QString platformName;
    // "release" or "debug".
    QString buildMode;

    // The values this build was made with.
    static PackageInfo fromBuild();
};
