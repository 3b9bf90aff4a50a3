#pragma once

#include "features/rewards/ledger/zoralune_progress.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DiscoveryArt;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

// One discovery of the map: its art, title, description, progress bar and status.
class ZoraluneJourneyTile : public QWidget
{
    Q_OBJECT
public:
    ZoraluneJourneyTile(const ZoraluneRule &rule, qint64 progressXp, bool unlocked,
                        std::function<void(const QString &)> onExplore, QWidget *parent = nullptr);
    ~ZoraluneJourneyTile() override;

    // The same rule at other XP or with another unlock state; the bar moves to its new value.
    void setState(const ZoraluneRule &rule, qint64 progressXp, bool unlocked);

    QString ruleId() const { return m_rule.id(); }
    bool isDiscovered() const { return m_discovered; }
    QString titleText() const;
    QString statusText() const;
    // The value the bar shows now and the one it moves to.
    qreal barValue() const { return m_barValue; }
    qreal barTarget() const { return m_barTarget; }
    DiscoveryArt *art() const { return m_art; }

    static constexpr int kWidth = 180;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildArt();

    ZoraluneRule m_rule;
    qint64 m_progressXp = 0;
    bool m_discovered = false;
    std::function<void(const QString &)> m_onExplore;
    QWidget *m_artBox = nullptr;
    DiscoveryArt *m_art = nullptr;
    QLabel *m_lock = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_status = nullptr;
    qreal m_barValue = 0;
    qreal m_barTarget = 0;
    QVariantAnimation *m_barAnimation = nullptr;
};

// The journey card: the learner's XP, the next discovery and a scrolling row of discoveries.
class ZoraluneJourneyMap : public QWidget
{
    Q_OBJECT
public:
    ZoraluneJourneyMap(const ZoraluneProgress &progress, std::function<void(const QString &)> onExplore,
                       QWidget *parent = nullptr);

    // Tiles of rules still on the map keep their place and move their bars.
    void setProgress(const ZoraluneProgress &progress);

    QString xpText() const;
    QString nextText() const;
    const QList<ZoraluneJourneyTile *> &tiles() const { return m_tiles; }
    QScrollArea *row() const { return m_row; }

    // The row's height at a text scale factor.
    static int rowHeight(double textScale);
    // "<d> XP until <title>!" for the next discovery, or the keep-exploring line.
    static QString nextDiscoveryText(const ZoraluneProgress &progress);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ZoraluneProgress m_progress;
    std::function<void(const QString &)> m_onExplore;
    QLabel *m_xp = nullptr;
    QLabel *m_next = nullptr;
    QScrollArea *m_row = nullptr;
    QHBoxLayout *m_tileRow = nullptr;
    QList<ZoraluneJourneyTile *> m_tiles;
};
