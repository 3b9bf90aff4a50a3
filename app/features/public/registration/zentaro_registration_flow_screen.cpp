/*
 * Fills the registration screen with the shared placeholder frame, passing it the text
 * "Registration"; the constructor does all the work.
 */
#include "features/public/registration/zentaro_registration_flow_screen.h"

#include "ui/placeholder_page.h"

ZentaroRegistrationFlowScreen::ZentaroRegistrationFlowScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZentaroRegistrationFlowScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Registration"));
}

#include "moc_zentaro_registration_flow_screen.cpp"
