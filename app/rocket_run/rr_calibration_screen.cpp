/*
 * Names the calibration widget and passes it to PlaceholderPage::frame, which receives its title.
 */
#include "rocket_run/rr_calibration_screen.h"

#include "ui/placeholder_page.h"

RRCalibrationScreen::RRCalibrationScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRCalibrationScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket run calibration"));
}

#include "moc_rr_calibration_screen.cpp"
