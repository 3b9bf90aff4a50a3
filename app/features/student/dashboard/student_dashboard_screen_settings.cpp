/*
 * Turns the dashboard state into the wording of the saved-settings block and works out which slug
 * the arcade may open for. The label and the status text follow settingsSource, while availability
 * comes from separate flags, so settings with a local source can still be reported as backed up
 * online.
 */
#include "features/student/dashboard/student_dashboard_screen_controller.h"

#include "core/utils/json_read.h"

bool StudentDashboardScreenController::remoteSettingsAvailable(const StudentDashboardState &state)
{
    return state.firestoreSettingsAvailable || state.gatewaySettingsAvailable;
}

QString StudentDashboardScreenController::settingsSourceLabel(const StudentDashboardState &state)
{
    if (state.settingsSource == QLatin1String("firestore") || state.settingsSource == QLatin1String("gateway"))
        return QStringLiteral("Saved Online");
    if (state.settingsSource == QLatin1String("local"))
        return QStringLiteral("This Device");
    // Any other source value ends up here, as it does in settingsStatusSummary.
    return QStringLiteral("Not Ready");
}

QString StudentDashboardScreenController::settingsStatusSummary(const StudentDashboardState &state)
{
    if (state.settingsSource == QLatin1String("firestore") || state.settingsSource == QLatin1String("gateway"))
        return QStringLiteral("The latest saved settings were found online and loaded onto this device.");
    if (state.settingsSource == QLatin1String("local")) {
        return remoteSettingsAvailable(state)
                   ? QStringLiteral("This device is using the latest saved settings and they are also available online.")
                   : QStringLiteral("The settings are saved on this device. They will appear online when sync is available.");
    }
    return QStringLiteral("No saved lesson settings were found yet for this student.");
}

QString StudentDashboardScreenController::settingsAvailabilitySummary(const StudentDashboardState &state)
{
    return QStringLiteral("This device: %1  •  Online backup: %2")
        .arg(state.localSettingsAvailable ? QStringLiteral("ready") : QStringLiteral("not ready yet"),
             remoteSettingsAvailable(state) ? QStringLiteral("ready") : QStringLiteral("not available yet"));
}

QString StudentDashboardScreenController::settingsCloudFailureReason(const StudentDashboardState &state)
{
    // A missing reason and one made only of spaces both come out empty, so one isEmpty test covers
    // them.
    return state.settingsCloudFailureReason.value_or(QString()).trimmed();
}

std::optional<QString> StudentDashboardScreenController::arcadeSlug() const
{
    // state() is the model as last drawn, so the slug belongs to the learner on screen.
    const QVariantMap row = state().student;
    QString slug = textOf(row.value(QStringLiteral("slug")));
    if (slug.isEmpty())
        slug = m_args.slug;
    slug = slug.trimmed();
    // slugFor puts the "__new_" prefix on the placeholder it makes for a record without a slug:
    // "__new_3_1700" gives none, while " fox-12 " gives "fox-12".
    if (slug.isEmpty() || slug.startsWith(QLatin1String("__new_")))
        return std::nullopt;
    return slug;
}
