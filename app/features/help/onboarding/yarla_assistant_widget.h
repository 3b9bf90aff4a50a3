#pragma once

#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"
#include "features/help/support/yarla_help_popup.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class DashboardTourController;
class QAbstractButton;
class ZidaHelpLauncher;

// Where the help button sits. With a `slot` (a widget the screen keeps free for it in one of its own
// bars) the pill sits on that slot, sized to it, and so covers nothing of the screen; else it floats
// from the top when `top` is given, or from the bottom.
struct YarlaButtonOffsets
{
    std::optional<int> top;
    int right = 20;
    int bottom = 20;
    QPointer<QWidget> slot;
};

// Wraps a staff screen and lays the assistant's "Ask Zode" button over it. The button opens the
// help popup with the area summary and the screen's help actions; a chosen action runs a moment
// after the popup closed, and only while the screen is still shown. On the centre dashboard it
// also lists the dashboard's tours, those recommended for the current tab first.
class YarlaAssistantWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kActionDelay{200};
    static const QString kDefaultDescription;

    YarlaAssistantWidget(QWidget *screen, YarlaAreaSummary summary, QString helpIntroduction,
                         QList<YarlaScreenHelpAction> actions, YarlaButtonOffsets offsets = {},
                         QWidget *parent = nullptr, std::chrono::milliseconds actionDelay = kActionDelay);

    // The centre dashboard's tours, and the tab the dashboard shows now.
    void setTourController(DashboardTourController *controller, int tabIndex);
    void setTabIndex(int tabIndex) { m_tabIndex = tabIndex; }
    int tabIndex() const { return m_tabIndex; }
    // The button is also reachable through `key` (a guide may point at it).
    void setLauncherKey(const CoachmarkTarget &key);
    // What the popup lists: the tours (with a controller), then the screen's own actions.
    QList<YarlaScreenHelpAction> popupActions() const;
    // The popup is open, or a chosen action is waiting for its delay or running.
    bool guideRunning() const;

    QWidget *screen() const { return m_screen; }
    ZidaHelpLauncher *launcher() const { return m_launcher; }
    // The launcher's pill.
    QAbstractButton *helpButton() const;
    const YarlaAreaSummary &summary() const { return m_summary; }
    const QList<YarlaScreenHelpAction> &actions() const { return m_actions; }
    // The open help popup, if any.
    YarlaHelpPopup *popup() const { return m_popup; }

    // Presses the launcher.
    void openHelp();
    // Opens the popup; ends when it has closed and the chosen guide, if any, has finished.
    QCoro::Task<> showHelp();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeButton();
    // Sizes the screen's slot to the pill and places the pill on it.
    void placeOnSlot();
    void watchSlot();
    // Places the button once the screen's layout has settled.
    void placeButtonLater();
    bool screenShown() const;

    QPointer<QWidget> m_screen;
    YarlaAreaSummary m_summary;
    QString m_introduction;
    QList<YarlaScreenHelpAction> m_actions;
    YarlaButtonOffsets m_offsets;
    std::chrono::milliseconds m_actionDelay;
    ZidaHelpLauncher *m_launcher = nullptr;
    QPointer<YarlaHelpPopup> m_popup;
    bool m_placementQueued = false;
    DashboardTourController *m_tours = nullptr;
    int m_tabIndex = 0;
};

// The name the staff screens have used for it.
using YarlaAssistantOverlay = YarlaAssistantWidget;
