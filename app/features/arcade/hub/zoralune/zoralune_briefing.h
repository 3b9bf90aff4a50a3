#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"

#include <QWidget>

class QLabel;
class ZoraluneCrewPortrait;

// The expedition shown before a game starts: the crew member's portrait beside the world's name
// and the objective of the level's band.
class ZoraluneBriefing : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kPortraitSize = 104;

    ZoraluneBriefing(const ZoraluneExpedition &expedition, int level, const QString &language,
                     QWidget *parent = nullptr);

    ZoraluneCrewPortrait *portrait() const { return m_portrait; }
    QLabel *worldLabel() const { return m_world; }
    QLabel *objectiveLabel() const { return m_objective; }

private:
    ZoraluneCrewPortrait *m_portrait;
    QLabel *m_world;
    QLabel *m_objective;
};
