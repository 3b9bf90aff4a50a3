#pragma once

#include "kit/family/family_home_records.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FamilyActionCard;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class FamilyPullRefresh;

// What the parent dashboard hands to its family home; on every setInputs() the home redraws the
// parts whose inputs changed.
struct ParentFamilyHomeInputs
{
    QString key;
    QString greetingName;
    QList<FamilyChildSummary> children;
    QList<FamilyAttention> attention;
    bool inboxLoaded = false;
    bool inboxFailed = false;
    FamilyAction openNotifications;
    FamilyAction openSettings;
    FamilyAction addChild;
    // Views of the "My Team" and "You" tabs.
    QList<FamilyViewFactory> actionCards;
    QList<FamilyViewFactory> accountCards;
    QList<LearningWorld> learningWorlds;
    FamilyAction connectWorlds;
    std::optional<QString> refreshMessage;
    bool loading = false;
    bool failedWithoutData = false;
    FamilyAction refresh;
    FamilyAction retry;
    // None when the family has no shared schedule.
    FamilyAction openSchedule;
    bool scheduleLoaded = false;
    bool scheduleFailed = false;
    int unreadCount = 0;
    // Takes the name of the tab the parent is on.
    std::function<void(const QString &tab)> bugReport;
};

// The parent's home: a header, four tabs (home, players or calendar, the team, the account) and
// what needs the parent's attention. It belongs to the session it was made in: after a change
// of account it shows only a line asking to reopen it.
class ParentFamilyHome : public QWidget
{
    Q_OBJECT
public:
    static const QString kAccountChanged;

    explicit ParentFamilyHome(ParentFamilyHomeInputs inputs, QWidget *parent = nullptr);

    const ParentFamilyHomeInputs &inputs() const { return m_inputs; }
    void setInputs(ParentFamilyHomeInputs inputs);

    QString selectedTab() const { return m_selected; }
    // The navigation's tabs in order.
    QStringList tabs() const;
    // What choosing a tab in the navigation does.
    void chooseTab(const QString &label);

    // The header's controls, null after an account change.
    QToolButton *notificationsButton() const { return m_notifications; }
    QLabel *unreadBadge() const { return m_badge; }
    QMenu *moreMenu() const { return m_menu; }
    FamilyPullRefresh *scrollArea() const { return m_scroll; }

    // How many times the home has been drawn in full.
    int builds() const { return m_builds; }

    // "99+" above 99; empty (hidden) at 0.
    static QString badgeText(int unread);
    // "School grade: Grade R" for 0, "… Grade <n>" up to 12; empty otherwise.
    static QString gradeLine(std::optional<int> grade);

private:
    // A part of the page drawn again only when what it shows changed.
    struct Part
    {
        QPointer<QWidget> holder;
        QString drawn;
    };
    // A child's card, kept across redraws: its words are set again in place, its picture drawn
    // again only when the portrait or the provider's mark changed.
    struct KeptCard
    {
        QPointer<FamilyActionCard> card;
        QString look;
    };

    void rebuild();
    void redraw();
    QString frame() const;
    QWidget *part(Part &part, QWidget *column);
    void fill(Part &part);
    QString drawnOf(const Part &part) const;
    QWidget *build(const Part &part);
    const FamilyChildSummary *child(const QString &key) const;
    FamilyAction current(FamilyAction ParentFamilyHomeInputs::*action) const;
    FamilyAction currentOfChild(const QString &key, FamilyAction FamilyChildSummary::*action) const;
    bool sessionCurrent() const;
    bool calendarShown() const;
    QWidget *content();
    QWidget *header();
    QWidget *children(bool preview);
    QWidget *learningTeam();
    QWidget *homeColumn();
    QWidget *attention(const FamilyAttention &item);
    QWidget *childCard(const FamilyChildSummary &child);
    void toggleSounds();

    ParentFamilyHomeInputs m_inputs;
    QString m_selected;
    const int m_revision;
    QVBoxLayout *m_root;
    QString m_frame;
    Part m_header;
    Part m_body;
    Part m_side;
    Part m_notice;
    QHash<QString, KeptCard> m_cards;
    QToolButton *m_notifications = nullptr;
    QLabel *m_badge = nullptr;
    QMenu *m_menu = nullptr;
    FamilyPullRefresh *m_scroll = nullptr;
    int m_builds = 0;
};
