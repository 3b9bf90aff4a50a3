#pragma once

#include "features/family/practice/player_practice_workspace_state.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class QToolButton;
class ZoriShell;

// The parent's practice workspace for one child: five tabs (overview, practice plan, insights,
// skill packs, checks) in the family look, or only the practice plan in mission mode, drawn from
// PlayerPracticeWorkspaceState. Tab contents are built on their first visit and kept.
class PlayerPracticeWorkspace : public QWidget
{
    Q_OBJECT
public:
    // In English; tabLabels() in the workspace's language.
    static const QStringList kTabLabels;

    explicit PlayerPracticeWorkspace(PracticeWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~PlayerPracticeWorkspace() override;

    PlayerPracticeWorkspaceState *state() const { return m_state; }
    // The frame on screen: the workspace's, or the account-changed page's once the session changed.
    ZoriShell *shell() const;
    QToolButton *refreshButton() const { return m_refresh; }
    // The content of `tab`, null until the tab was first shown.
    QWidget *tabContent(int tab) const;
    // The send confirmation while it is open.
    QDialog *openDialog() const { return m_dialog; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class Selector { none, chips, dropDown };

    void scheduleRebuild();
    void rebuild();
    void showAccountChanged();
    QStringList tabLabels() const;
    void rebuildRail();
    void rebuildSelector();
    Selector wantedSelector() const;
    void rebuildStatus();
    void rebuildSendBar();
    void ensureTab(int tab);
    void rebuildList(int tab);
    QWidget *overviewPage(QWidget *parent);
    QWidget *practicePage(QWidget *parent);
    QWidget *gamePanel(const QString &game, QWidget *parent);
    QWidget *comingSoon(QWidget *parent);
    QWidget *accessLostPage(QWidget *parent);
    QString reduzLine() const;
    void choose(int tab);
    QCoro::Task<bool> confirmSend();
    static QLabel *line(const QString &text, QWidget *parent, const QString &name, bool muted = false, int pixelSize = 0,
                        bool bold = false);
    // A drop-down of `choices` (shown as `label` of each), on `current`; `chosen` hears a new choice.
    static QComboBox *choice(const QList<int> &choices, int current, const std::function<QString(int)> &label,
                             const QString &name, QWidget *parent, std::function<void(int)> chosen);
    // Runs a state action after the control that asked has returned.
    void later(std::function<QCoro::Task<>()> action);

    // The state's client, handed to the embedded views (which never close it).
    FamilyRepository m_client;
    PlayerPracticeWorkspaceState *m_state;
    QStackedLayout *m_frames = nullptr;
    ZoriShell *m_shell = nullptr;
    ZoriShell *m_changedShell = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_railHolder = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_workspaceBody = nullptr;
    QWidget *m_lostBody = nullptr;
    QWidget *m_selectorHolder = nullptr;
    QWidget *m_statusHolder = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QWidget *m_sendBar = nullptr;
    std::array<QWidget *, 5> m_tabContent{};
    // The scrolling lists of the overview and the practice plan, redrawn on every change.
    std::array<QScrollArea *, 2> m_lists{};
    Selector m_selector = Selector::none;
    QPointer<QDialog> m_dialog;
    bool m_rebuildPending = false;
};
