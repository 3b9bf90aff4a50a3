#pragma once

#include "features/rewards/ledger/source_achievements.h"

#include <QList>
#include <QWidget>

class QLabel;

// One achievement card of the source collection.
class ZoraluneSourceAchievementCard : public QWidget
{
    Q_OBJECT
public:
    explicit ZoraluneSourceAchievementCard(const SourceAchievement &achievement, QWidget *parent = nullptr);

    QString achievementId() const { return m_id; }
    qreal barValue() const { return m_barValue; }
    QString statusText() const;
    // The store picture's resolved address, or empty for the gold icon.
    QString pictureAddress() const { return m_pictureAddress; }

    static constexpr int kWidth = 210;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    qreal m_barValue = 0;
    QString m_pictureAddress;
    QWidget *m_bar = nullptr;
    QLabel *m_status = nullptr;
};

// The learner's verified XP by source and the store-reward achievements those sources earn.
class ZoraluneSourceCollection : public QWidget
{
    Q_OBJECT
public:
    ZoraluneSourceCollection(const SourceAchievements &source, bool stale, QWidget *parent = nullptr);

    bool isStale() const { return m_stale; }
    // Every text the card shows, top to bottom (chips and cards included).
    QStringList texts() const;
    QStringList chipTexts() const { return m_chips; }
    const QList<ZoraluneSourceAchievementCard *> &cards() const { return m_cards; }

    static const QString kStaleLine;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_stale = false;
    QStringList m_chips;
    QList<ZoraluneSourceAchievementCard *> m_cards;
};
