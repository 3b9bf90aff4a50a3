#pragma once

#include "features/family/zori/hub/zori_hub_state.h"
#include "features/family/zori/zori_shell.h"

#include <QPointer>
#include <QWidget>

class Navigator;
class QScrollArea;
class QVBoxLayout;
class SharedPhoneReturnScope;

// The family hub screen: one child's Zori missions, rewards and Reduz, for a parent or for the child
// in kid mode. It renders its ZoriHubState in a ZoriShell (title, navigation, player switcher,
// notices above the page, the session-changed state) and rebuilds whenever the state changes. Closing
// the page (its navigator no longer holds it) tears the state down.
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

    // The title the frame shows (in English; shown through the family copy table).
    static QString titleFor(bool kidMode, bool focused, const QString &page);
    // The parent's bottom bar, in order.
    static const QStringList &parentPages();

protected:
    void showEvent(QShowEvent *event) override;
    // The content of the current page; empty until its page is built.
    virtual QWidget *pageContent(QWidget *parent);

private:
    void build();
    QList<QWidget *> actions();
    QWidget *header();
    QWidget *switcher();
    QWidget *parentBar();
    QWidget *kidNavigation(bool rail);
    QWidget *body();
    // The parent's pages.
    QWidget *parentHome(QWidget *parent);
    QWidget *rewardsPage(QWidget *parent);
    QWidget *createPage(QWidget *parent);
    QWidget *moreScreen(QWidget *parent);
    void chooseKid(const QString &label);
    void watchNavigator();

    ZoriHubState *m_state;
    QVBoxLayout *m_layout;
    QPointer<ZoriShell> m_shell;
    QPointer<QScrollArea> m_scroll;
    QPointer<Navigator> m_navigator;
    QPointer<SharedPhoneReturnScope> m_scope;
    bool m_restoring = false;
};
