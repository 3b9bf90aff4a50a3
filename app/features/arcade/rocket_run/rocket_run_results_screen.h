#pragma once

#include <QWidget>

class QLabel;

// The rocket reading game's results: the session's pace, accuracy, estimated level and one
// insight, and the ways on.
class RocketRunResultsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RocketRunResultsScreen(QWidget *parent = nullptr);

    // The advice for a pace and an accuracy: the first rule that applies.
    static QString insightFor(double wpm, double accuracy, int answers);

private:
    void showState();
    void playAgain();

    QLabel *m_headline = nullptr;
    QLabel *m_wpm = nullptr;
    QLabel *m_accuracy = nullptr;
    QLabel *m_level = nullptr;
    QLabel *m_insight = nullptr;
};
