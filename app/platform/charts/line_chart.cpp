/*
 * Loads the charts backend once into a function-local static; a failed load therefore stays null
 * for the run, without another try.
 */
#include "platform/charts/line_chart.h"

#include "platform/libraries/app_library.h"

ChartsBackend *ChartsBackend::instance()
{
    static ChartsBackend *const backend = static_cast<ChartsBackend *>(
        app_library::loadOrWarn(QLatin1StringView(kChartsLibraryName), kChartsLibraryEntry, "charts cannot be shown"));
    return backend;
}

QString ChartsBackend::unavailableText()
{
    return QStringLiteral("Charts are not available: a part of the program is missing. Please reinstall Kestrova.");
}
