#pragma once

#include "features/players/revez/revez_wallet.h"
#include "kit/family/family_home_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class FamilyCopy;
class QVBoxLayout;

// What the child's home shows and the ways on it offers. The home loads nothing: it draws these
// values and calls these actions.
struct KidHomeInputs
{
    QString name;
    // The avatar id the portrait draws; may be empty.
    QString avatar;
    // One status line chosen by the owner.
    QString status;
    // 0 is grade R.
    std::optional<int> grade;
    // Only draws the portrait's look.
    std::optional<RevezWallet> wallet;
    std::optional<qint64> xp;
    // Already formatted with RevezWallet::formatUnits.
    std::optional<QString> revez;
    // The figures are the last confirmed ones held here.
    bool saved = false;
    FamilyAction onMissions;
    FamilyAction onRewards;
    FamilyAction onHero;
    // Absent: the play way shows locked.
    FamilyAction onPlay;
    FamilyAction onWorlds;
    // Present: the schedule way replaces the learning worlds way.
    FamilyAction onCalendar;
};

// The child's start page: the space hero, the school grade, the wallet card and four ways on (play,
// missions, rewards, and the learning worlds or the schedule). On the desktop workspace the hero,
// grade and wallet stand left of "Choose your adventure" and four action cards (1 : 2); otherwise
// one column with four bubbles, the wallet moving below them on a window under 720 high. The
// arrangement follows the window's size and text scale.
class KidHome : public QWidget
{
    Q_OBJECT
public:
    explicit KidHome(KidHomeInputs inputs, QWidget *parent = nullptr);

    bool desktopLayout() const { return m_desktop; }
    bool compactHeight() const { return m_compact; }
    // The missions bubble's subtitle: the status, or on a compact height "Things to do" unless the
    // status ends with " ready".
    static QString missionsSubtitle(const QString &status, bool compact, const FamilyCopy &copy);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void arrange(bool force);
    QWidget *desktop(QWidget *parent);
    QWidget *oneColumn(QWidget *parent);
    QWidget *hero(QWidget *parent) const;
    QWidget *gradeLine(QWidget *parent) const;
    QWidget *wallet(QWidget *parent) const;

    KidHomeInputs m_inputs;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    bool m_desktop = false;
    bool m_compact = false;
    QString m_language;
    bool m_watching = false;
};
