#pragma once

#include "features/family/zori_hub/zori_hub_state.h"
#include "kit/zori/zori_shell.h"

#include <QPointer>
#include <QWidget>

class FamilyCopy;
class Navigator;
class QLabel;
class ZoriSheet;
class QScrollArea;
class QVBoxLayout;
class SharedPhoneReturnScope;

// The family hub screen: one child's Zori missions, rewards and Reduz, for a parent or for the child
// in kid mode. It renders its ZoriHubState in a ZoriShell (title, navigation, player switcher,
// notices above the page, the session-changed state) and rebuilds when the state changes: the changes
// of one turn of the event loop are drawn together on the next turn, and a long missions list draws
// its first screen at once and the rest in batches on the turns after. Closing the page (its
// navigator no longer holds it) tears the state down.
class ZoriHub : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 980;
    static constexpr int kOrbCellWidth = 80;
    static constexpr int kOrbSpacing = 16;

    explicit ZoriHub(ZoriHubInputs inputs, QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system());
    ~ZoriHub() override;

    ZoriHubState *state() const { return m_state; }
    ZoriShell *shell() const { return m_shell; }
    // The host's new inputs.
    void setInputs(ZoriHubInputs inputs);
    // True once the last change is drawn in full: no frame waits to be drawn and no cards to be added.
    bool settled() const;

    // The title the frame shows (in English; shown through the family copy table).
    static QString titleFor(bool kidMode, bool focused, const QString &page);
    // The parent's bottom bar, in order.
    static const QStringList &parentPages();

    // The short status of a mission for the hub's audience (through the family copy table).
    static QString missionStatus(const QVariantMap &mission, bool kidMode, const FamilyCopy &copy);
    // "<stars or —> <label>" in a peach pill.
    static QLabel *starPill(std::optional<qint64> stars, const QString &label, QWidget *parent);
    // The hub's detail sheet: `content` is drawn again on every change of the controller and shows
    // "Session changed" once the session or the child changed.
    ZoriSheet *detail(const QString &title, std::function<QList<QWidget *>(QWidget *parent)> content);
    void missionDetail(const QVariantMap &mission);
    // A mission's buttons for the hub's audience and the mission's status, in order (disabled, never
    // hidden, while the controller cannot act).
    QList<QWidget *> missionActions(const QVariantMap &mission, bool detail, QWidget *parent);
    void history();
    // Reduz views: the progress entry, the explainer, the family rewards page and a reward's details.
    void progressDetail();
    void legacyProgressDetail();
    void worldsHelp();
    void galaxy();
    void rewardDetail(const QVariantMap &reward);
    // The status words of a reward request ("Refresh to check status" for an unknown status).
    static QString redemptionStatus(const QString &status);

Q_SIGNALS:
    // A frame was drawn, or the last cards of its list were added.
    void built();

protected:
    void showEvent(QShowEvent *event) override;
    // The content of the current page; empty until its page is built.
    virtual QWidget *pageContent(QWidget *parent);

private:
    // Draws the frame on the next turn of the event loop, once for all the changes until then.
    void requestBuild();
    void build();
    QList<QWidget *> actions();
    QWidget *header();
    QWidget *switcher();
    QWidget *parentBar();
    QWidget *kidNavigation(bool rail);
    QWidget *body();
    // Missions: the page, one card, the unconfirmed line, a mission's buttons, the completion summary,
    // the "Recent little wins" card, one history row.
    QWidget *missionsPage(QWidget *parent);
    QWidget *missionCard(const QVariantMap &mission, QWidget *parent);
    // The mission cards of `missions` in `list`: as many as the first screen needs now, the rest in
    // batches on the following turns of the event loop while the list is still shown.
    void addMissionCards(QWidget *list, QList<QVariantMap> missions);
    void fillMissionCards();
    QWidget *unconfirmed(const QString &word, QWidget *parent);
    QWidget *completionSummary(const QVariantMap &mission, QWidget *parent);
    QWidget *recentCard(QWidget *parent);
    QWidget *historyRow(const QVariantMap &entry, QWidget *parent);
    // The parent's pages.
    QWidget *parentHome(QWidget *parent);
    QWidget *rewardsPage(QWidget *parent);
    QWidget *createPage(QWidget *parent);
    QWidget *moreScreen(QWidget *parent);
    // The child's pages: home, "Do", "Me" and "Rewards".
    QWidget *kidPageContent(QWidget *parent);
    void chooseKid(const QString &label);
    // The result panel of the outcome item and the kid's saved-progress panel.
    QWidget *outcomePanel(QWidget *parent);
    QWidget *savedProgressPanel(QWidget *parent);
    // The parent's "Zori" page and the family rewards page's parts.
    QWidget *zoriPage(QWidget *parent);
    QList<QWidget *> galaxyViews(QWidget *parent);
    QWidget *rewardCard(const QVariantMap &reward, QWidget *parent);
    QWidget *redemptionCard(const QVariantMap &request, QWidget *parent);
    void watchNavigator();

    ZoriHubState *m_state;
    QVBoxLayout *m_layout;
    QPointer<ZoriShell> m_shell;
    QPointer<QScrollArea> m_scroll;
    QPointer<Navigator> m_navigator;
    QPointer<SharedPhoneReturnScope> m_scope;
    // The missions list still being filled, and the missions it still lacks.
    QPointer<QWidget> m_filling;
    QList<QVariantMap> m_unfilled;
    bool m_buildQueued = false;
    bool m_restoring = false;
};
