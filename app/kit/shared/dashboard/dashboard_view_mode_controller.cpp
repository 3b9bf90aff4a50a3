/*
 * Holds the current dashboard mode, announces changes and stores them as a preference. The
 * constructor starts load, which applies the saved mode later unless setMode has already made a
 * choice. Both run on the same m_state, with m_chosen deciding between them.
 */
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/preferences.h"

#include <QPointer>

const QString DashboardViewModeController::kPreferenceKey = QStringLiteral("dashboard_view_mode_v1");

namespace {
// A function-local static, built on first use, so it does not depend on the initialisation order
// of other globals.
std::unique_ptr<DashboardViewModeController> &slot()
{
    static std::unique_ptr<DashboardViewModeController> s_instance;
    return s_instance;
}
} // namespace

QString dashboardViewModeName(DashboardViewMode mode)
{
    return mode == DashboardViewMode::classic ? QStringLiteral("classic") : QStringLiteral("colourful");
}

DashboardViewModeController::DashboardViewModeController(Preferences *preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    ErrorZone::launch(load(), this);
}

// Resolved at each call, so the shared Preferences are not fetched while the constructor runs.
Preferences &DashboardViewModeController::preferences() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

QCoro::Task<> DashboardViewModeController::load()
{
    // The controller may be destroyed while the coroutine is suspended; the pointer is checked
    // before any member is touched. The yield also keeps the signals from being emitted inside the
    // constructor, before anyone could connect.
    const QPointer<DashboardViewModeController> self(this);
    co_await yieldToEventLoop();
    if (!self)
        co_return;
    DashboardViewMode saved = DashboardViewMode::colourful;
    try {
        // A missing value or any text other than "classic" counts as colourful.
        if (preferences().getString(kPreferenceKey).value_or(QString()) == QLatin1String("classic"))
            saved = DashboardViewMode::classic;
    } catch (const std::exception &error) {
        qCWarning(lcStartup).noquote() << "[dashboard] view mode not readable:" << error.what();
    }
    if (!m_chosen && saved != m_state) {
        m_state = saved;
        Q_EMIT stateChanged(m_state);
    }
    // Reached after a failed read too, so waiting for loaded() does not hang on an unreadable
    // preference.
    m_loaded = true;
    Q_EMIT loaded();
}

QCoro::Task<> DashboardViewModeController::setMode(DashboardViewMode mode)
{
    if (mode == m_state)
        co_return;
    // Set before the signal and the write, so a load still pending leaves this choice alone.
    m_chosen = true;
    m_state = mode;
    Q_EMIT stateChanged(m_state);
    preferences().setString(kPreferenceKey, dashboardViewModeName(mode));
    co_await preferences().written();
}

QCoro::Task<> DashboardViewModeController::toggle()
{
    co_await setMode(m_state == DashboardViewMode::classic ? DashboardViewMode::colourful : DashboardViewMode::classic);
}

DashboardViewModeController &DashboardViewModeController::instance()
{
    if (!slot())
        slot() = std::make_unique<DashboardViewModeController>();
    return *slot();
}

void DashboardViewModeController::resetForTesting()
{
    slot().reset();
}

#include "moc_dashboard_view_mode_controller.cpp"
