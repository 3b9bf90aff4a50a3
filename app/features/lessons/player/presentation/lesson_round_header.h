#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The round counter of an activity: the title and "<current> / <total>" on one row, and under them
// a thin bar showing the rounds finished before the one on screen.
class LessonRoundHeader : public QWidget
{
    Q_OBJECT

public:
    LessonRoundHeader(int current, int total, const QString &title, QWidget *parent = nullptr);

    // (current − 1) ÷ total clamped to 0..1; 0 when total < 1.
    static double progressFor(int current, int total);
    double progress() const { return m_progress; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *counterLabel() const { return m_counter; }
    QProgressBar *bar() const { return m_bar; }

private:
    double m_progress;
    QLabel *m_title;
    QLabel *m_counter;
    QProgressBar *m_bar;
};
