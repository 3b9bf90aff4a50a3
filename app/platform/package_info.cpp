/*
 * Fills a PackageInfo from compile-time macros alone, so every call gives the same values; the
 * platform branch falls back to "Linux", and the build mode follows Qt's own QT_NO_DEBUG switch.
 */
#include "platform/package_info.h"

#include "core/app_config_defaults.h"

PackageInfo PackageInfo::fromBuild()
{
    PackageInfo info;
    info.appName = QStringLiteral("Kestrova");
    info.version = QStringLiteral(KESTROVA_APP_VERSION);
    info.buildNumber = QStringLiteral(KESTROVA_BUILD_NUMBER);
#if defined(Q_OS_MACOS)
    info.platformName = QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    info.platformName = QStringLiteral("Windows");
#else
    info.platformName = QStringLiteral("Linux");
#endif
#if defined(QT_NO_DEBUG)
    info.buildMode = QStringLiteral("release");
#else
    info.buildMode = QStringLiteral("debug");
#endif
    return info;
}
