/*
 * Names the results widget and passes it to PlaceholderPage::frame, which receives its title.
 */
#include "rocket_run/rr_results_screen.h"

#include "ui/placeholder_page.h"

RRResultsScreen::RRResultsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRResultsScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket run results"));
}

#include "moc_rr_results_screen.cpp"
