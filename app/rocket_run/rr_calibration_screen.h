#pragma once

#include <QWidget>

// The rocket reading game's calibration.
class RRCalibrationScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRCalibrationScreen(QWidget *parent = nullptr);
};
