#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Preferences;

enum class DashboardViewMode { classic, colourful };

QString dashboardViewModeName(DashboardViewMode mode);

// The staff dashboards' look, kept per installation. Starts colourful and loads the saved choice
// in the background; until then (and when it cannot be read) dashboards stay colourful.
class DashboardViewModeController : public QObject
{
    Q_OBJECT
public:
    static const QString kPreferenceKey;

    // `preferences` (tests) must outlive the controller; by default the app's preferences.
    explicit DashboardViewModeController(Preferences *preferences = nullptr, QObject *parent = nullptr);

    DashboardViewMode state() const { return m_state; }
    bool isLoaded() const { return m_loaded; }

    // The screen changes at once; the write follows and its failure reaches the caller.
    QCoro::Task<> setMode(DashboardViewMode mode);
    QCoro::Task<> toggle();

    // The process-wide controller, made on first use.
    static DashboardViewModeController &instance();
    static void resetForTesting();

Q_SIGNALS:
    void stateChanged(DashboardViewMode mode);
    void loaded();

private:
    QCoro::Task<> load();
    Preferences &preferences() const;

    Preferences *m_preferences;
    DashboardViewMode m_state = DashboardViewMode::colourful;
    bool m_loaded = false;
    // A choice made before the saved one arrives wins over it.
    bool m_chosen = false;
};

// The provider screens read the controller through.
inline DashboardViewModeController &dashboardViewModeProvider()
{
    return DashboardViewModeController::instance();
}
