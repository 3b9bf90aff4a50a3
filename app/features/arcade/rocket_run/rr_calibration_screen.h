#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The rocket reading game's quick calibration: each press of its button records one pace.
class RRCalibrationScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRCalibrationScreen(QWidget *parent = nullptr);

private:
    void showState();

    QLabel *m_steps = nullptr;
    QLabel *m_average = nullptr;
    QPushButton *m_press = nullptr;
};
