#pragma once

#include "features/players/identity/player_honours.h"
#include "features/players/identity/player_live_load.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArcadePlayerWatch;
class QLabel;

// One honour in a name card's badge row: an icon and a label in a rounded box, gold when
// highlighted (the rank), lavender otherwise; the description is its tooltip.
class HonourBadge : public QFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kHighlightColor = ArcadeColour::gold;
    static constexpr QRgb kBadgeColor = ArcadeColour::identityBadge;

    HonourBadge(const QString &label, const QString &description, const QString &icon, bool highlighted,
                QWidget *parent = nullptr);

    // Shows another honour in the same badge, touching only what differs: a new label is laid out
    // again, and the icon (a colour emoji, costly to measure) only when it changed.
    void setHonour(const QString &label, const QString &description, const QString &icon, bool highlighted);

    QString label() const { return m_label; }
    QString icon() const { return m_icon; }
    bool highlighted() const { return m_highlighted; }
    QColor badgeColor() const { return QColor::fromRgba(m_highlighted ? kHighlightColor : kBadgeColor); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColours();

    QString m_label;
    QString m_icon;
    bool m_highlighted;
    QLabel *m_iconLabel;
    QLabel *m_textLabel;
    // The colours the labels were given last, so an unchanged look restyles nothing.
    QColor m_iconColour;
    QColor m_textColour;
};

// A learner's name card: the name, and once the honours are loaded (and the learner's rewards
// account can be shown here) the equipped title and a row of badges led by the overall rank.
// Reloads when the learner's progress or the session changes; honours loaded for an earlier key or
// session are never shown.
class PlayerIdentity : public QWidget
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<PlayerHonours>(QString playerKey)>;

    PlayerIdentity(const QString &playerKey, const QString &name, bool compact, QWidget *parent = nullptr);
    ~PlayerIdentity() override;

    // A new key (compared exactly) drops the honours and loads the key's own.
    void setPlayerKey(const QString &playerKey);
    void setName(const QString &name);
    // Replaces the reading of the honours (by default PlayerHonours::load).
    void setLoaderForTesting(Loader loader);

    const std::optional<PlayerHonours> &honours() const { return m_honours; }
    QString nameText() const;
    // Empty while no title is shown.
    QString titleText() const;
    // The rank badge first, then the earned badges and the overflow badge; none while no honours show.
    QList<HonourBadge *> badgeViews() const;
    ArcadePlayerWatch *watch() const { return m_watch; }

    // Loads the honours again; the newest load wins.
    void load();

    // "Overall rank from <xp> lifetime XP. <n> XP to <next rank>."
    static QString rankDescription(qint64 totalXp);
    static QString iconFor(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> runLoad(int generation, QString key);
    void redraw();

    QString m_playerKey;
    QString m_name;
    bool m_compact;
    std::optional<PlayerHonours> m_honours;
    Loader m_loader;
    ArcadePlayerWatch *m_watch = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_badgeRow = nullptr;
    PlayerLiveLoad m_live;
    // The look it was drawn for; built before it joined a dashboard, it is drawn again once shown.
    QPointer<DashboardViewScope> m_scope;
};
