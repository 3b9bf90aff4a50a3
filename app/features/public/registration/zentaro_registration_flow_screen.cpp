#include "features/public/registration/zentaro_registration_flow_screen.h"

ZentaroRegistrationFlowScreen::ZentaroRegistrationFlowScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZentaroRegistrationFlowScreen"));
}

#include "moc_zentaro_registration_flow_screen.cpp"
