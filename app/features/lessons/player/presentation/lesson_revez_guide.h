#pragma once

#include <QWidget>

class QLabel;

// The fixed card that tells a learner how a lesson earns Revez.
class LessonRevezGuide : public QWidget
{
    Q_OBJECT

public:
    explicit LessonRevezGuide(QWidget *parent = nullptr);

    QLabel *coinLabel() const { return m_coin; }
    QLabel *headingLabel() const { return m_heading; }
    QLabel *rulesLabel() const { return m_rules; }
    QLabel *levelLabel() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_coin;
    QLabel *m_heading;
    QLabel *m_rules;
    QLabel *m_level;
};
