#include "rocket_run/rr_results_screen.h"

RRResultsScreen::RRResultsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRResultsScreen"));
}

#include "moc_rr_results_screen.cpp"
