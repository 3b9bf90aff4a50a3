/*
 * Constructs a widget without content and assigns its object name.
 */
#include "features/play/activities/ticket_screen.h"

TicketScreen::TicketScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TicketScreen"));
}

#include "moc_ticket_screen.cpp"
