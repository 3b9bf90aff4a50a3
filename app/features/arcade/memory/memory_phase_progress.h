#pragma once

#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QWidget>

// The three phase chips of a timed challenge whose board grows by phase: "Phase <n>" over the
// phase's card count, the challenge's own phase filled purple.
class MemoryPhaseProgress : public QWidget
{
    Q_OBJECT

public:
    // A challenge that cannot be built for one of its phases raises the challenge's ArgumentError.
    MemoryPhaseProgress(const MemoryTimedChallenge &challenge, bool afrikaans, QWidget *parent = nullptr);
};

// One chip of the phase row; its object name is "memory-phase-preview-<phase>".
class MemoryPhaseChip : public QWidget
{
    Q_OBJECT

public:
    MemoryPhaseChip(int phase, int cards, bool current, bool afrikaans, QWidget *parent = nullptr);

    bool current() const { return m_current; }
    QString title() const { return m_title; }
    QString cardsText() const { return m_cards; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_current;
    QString m_title;
    QString m_cards;
};
