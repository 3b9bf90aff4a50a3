#include "features/play/comprehension_screen.h"

ComprehensionScreen::ComprehensionScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComprehensionScreen"));
}
