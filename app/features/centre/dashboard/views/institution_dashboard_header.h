#pragma once

#include "features/help/support/coachmark_runner.h"
#include "kit/ui/kestrova_copy.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DashboardActionIcon;
class DashboardViewScope;
class QLabel;
class QPushButton;

// The top of the centre dashboard: the centre badge beside the greeting and the roster day, the
// rewards guide and centre leaderboard buttons, and the five tab buttons. It scrolls away with the
// page; the dashboard hands it new values when they change.
class InstitutionDashboardHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;

    struct Fields
    {
        QString centreName;
        QString dayLabel;
        int selectedTab = 0;
        // Runs with the index of the pressed tab button.
        std::function<void(int)> onTabSelected;
        // One per tab button, in tab order.
        QList<CoachmarkTarget> tabAnchors;
        // The centre badge beside the greeting; the header takes it over. None: no badge.
        QWidget *badge = nullptr;
        std::function<void()> onRewardsGuide;
        std::function<void()> onLeaderboard;
    };

    explicit InstitutionDashboardHeader(Fields fields, QWidget *parent = nullptr);

    // The greeting over the centre's name, in the language of `copy`.
    static QString titleFor(const QString &centreName, const KestrovaCopy &copy = KestrovaCopy());

    void setCentreName(const QString &centreName);
    void setDayLabel(const QString &dayLabel);
    void setSelectedTab(int index);

    QLabel *titleLabel() const { return m_title; }
    QLabel *dayLabel() const { return m_day; }
    QWidget *badge() const { return m_badge; }
    QPushButton *rewardsGuideButton() const { return m_rewardsGuide; }
    QPushButton *leaderboardButton() const { return m_leaderboard; }
    const QList<DashboardActionIcon *> &tabButtons() const { return m_tabButtons; }
    // The place kept free for the help button at the end of the guide and leaderboard row.
    QWidget *helpSlot() const { return m_helpSlot; }

protected:
    bool event(QEvent *event) override;

private:
    void followScope();
    void applyLook();

    QPointer<DashboardViewScope> m_scope;
    QString m_centreName;
    QLabel *m_title;
    QLabel *m_day;
    QWidget *m_badge;
    QPushButton *m_rewardsGuide;
    QPushButton *m_leaderboard;
    QWidget *m_helpSlot;
    QList<DashboardActionIcon *> m_tabButtons;
};
