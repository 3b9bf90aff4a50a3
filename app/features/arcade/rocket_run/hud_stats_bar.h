#pragma once

#include <QFrame>

class QLabel;

// The game's figures in a dark translucent bar: the right and wrong counts and the pace as chips,
// the rocket's altitude at the right end.
class HudStatsBar : public QFrame
{
    Q_OBJECT
public:
    explicit HudStatsBar(QWidget *parent = nullptr);

    void setFigures(int correct, int wrong, double wpm, double rocketHeight);

    // What the bar reads, for tests: "Correct 2", "Wrong 1", "WPM 96", "Altitude 42%".
    QString correctText() const;
    QString wrongText() const;
    QString wpmText() const;
    QString altitudeText() const;


private:
    QLabel *m_correct = nullptr;
    QLabel *m_wrong = nullptr;
    QLabel *m_wpm = nullptr;
    QLabel *m_altitude = nullptr;
};
