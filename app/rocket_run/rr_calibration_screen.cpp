#include "rocket_run/rr_calibration_screen.h"

RRCalibrationScreen::RRCalibrationScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRCalibrationScreen"));
}

#include "moc_rr_calibration_screen.cpp"
