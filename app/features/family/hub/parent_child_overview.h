#pragma once

#include "kit/family/family_home_records.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_shell.h"

#include <QList>
#include <QLabel>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// Everything the dashboard hands to a child's overview. The views become the overview's.
struct ParentChildOverviewInputs
{
    QString name;
    QString avatar;
    QString subtitle;
    // The child's portrait (76 points).
    FamilyViewFactory portrait;
    // The child's wallet.
    QWidget *wallet = nullptr;
    FamilyAction onPlayAsKid;
    // Timely items (the centre lesson card); a heading shows whenever there is one.
    QList<QWidget *> rightNow;
    QList<QWidget *> practiceCards;
    QList<QWidget *> teamActions;
    QList<QWidget *> optionCards;
    QList<LearningWorld> worlds;
};

// One child's page on the parent's side: identity, wallet, "Play as kid", what is on right now and
// the child's Vuvivovo Dereds on the left; practice, the family tools and the options on the right.
// After a change of account only a line to reopen the card remains.
class ParentChildOverview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideWidth = 1440;
    static constexpr int kInset = 18;

    explicit ParentChildOverview(ParentChildOverviewInputs inputs, QWidget *parent = nullptr);

    static const QString kAccountChanged;

    ZoriShell *shell() const;
    bool accountChanged() const { return m_changed; }

private:
    void showAccountChanged();
    // The overview's own texts in the language of the window it sits in now.
    void retranslate();

    const int m_revision;
    QVBoxLayout *m_root;
    QPointer<ZoriShell> m_shell;
    QPointer<FamilyActionCard> m_playAsKid;
    // Section headings and their English keys.
    QList<QPair<QPointer<QLabel>, QString>> m_headings;
    bool m_changed = false;
};
