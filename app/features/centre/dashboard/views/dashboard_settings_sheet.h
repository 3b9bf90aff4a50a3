#pragma once

#include <QWidget>

#include <functional>

class DashboardViewModeController;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
enum class DashboardViewMode;

// The centre dashboard's settings: the about and legal pages, the dashboard view switch and
// "Log out". It follows the view mode's changes at once, also while it is open.
class DashboardSettingsSheet : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> aboutAndUpdates;
        std::function<void()> legalAndPolicies;
        std::function<void()> logOut;
    };

    DashboardSettingsSheet(DashboardViewModeController &viewMode, Actions actions, QWidget *parent = nullptr);

    // The entries scroll when the sheet is lower than they are.
    QScrollArea *scrollArea() const { return m_scroll; }
    QPushButton *aboutButton() const { return m_about; }
    QPushButton *legalButton() const { return m_legal; }
    QPushButton *logOutButton() const { return m_logOut; }
    QToolButton *colourfulSegment() const { return m_colourful; }
    QToolButton *classicSegment() const { return m_classic; }
    // The mode the sheet is drawn in.
    DashboardViewMode drawnMode() const { return m_drawnMode; }

protected:
    bool event(QEvent *event) override;

private:
    void applyMode(DashboardViewMode mode);
    void choose(DashboardViewMode mode);

    DashboardViewModeController &m_viewMode;
    Actions m_actions;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QWidget *m_viewBox;
    QLabel *m_viewHeading;
    QLabel *m_viewText;
    QPushButton *m_about;
    QPushButton *m_legal;
    QPushButton *m_logOut;
    QToolButton *m_colourful;
    QToolButton *m_classic;
    DashboardViewMode m_drawnMode;
};
