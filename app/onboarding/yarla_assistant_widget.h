#pragma once

#include "features/support/coachmark_runner.h"
#include "features/support/yarla_help_actions.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class DashboardTourController;
class OverlaySheet;
class QToolButton;

// Where the floating help button sits: from the top when `top` is given, else from the bottom.
struct YarlaButtonOffsets
{
    std::optional<int> top;
    int right = 20;
    int bottom = 20;
};

// Wraps a staff screen and lays the assistant's floating help button over it. The button opens a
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
    // A chosen action is waiting for its delay or running.
    bool guideRunning() const { return m_guideRunning; }

    QWidget *screen() const { return m_screen; }
    QToolButton *helpButton() const { return m_button; }
    const YarlaAreaSummary &summary() const { return m_summary; }
    const QList<YarlaScreenHelpAction> &actions() const { return m_actions; }
    // The open help popup, if any.
    OverlaySheet *popup() const;

    void openHelp();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeButton();
    // Places the button once the screen's layout has settled.
    void placeButtonLater();
    void choose(int index);

    QPointer<QWidget> m_screen;
    YarlaAreaSummary m_summary;
    QString m_introduction;
    QList<YarlaScreenHelpAction> m_actions;
    YarlaButtonOffsets m_offsets;
    std::chrono::milliseconds m_actionDelay;
    QToolButton *m_button = nullptr;
    QPointer<OverlaySheet> m_popup;
    bool m_placementQueued = false;
    DashboardTourController *m_tours = nullptr;
    int m_tabIndex = 0;
    bool m_guideRunning = false;
    QList<YarlaScreenHelpAction> m_shown;
};

// The name the staff screens have used for it.
using YarlaAssistantOverlay = YarlaAssistantWidget;
