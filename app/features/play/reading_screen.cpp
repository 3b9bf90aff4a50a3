#include "features/play/reading_screen.h"

ReadingScreen::ReadingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReadingScreen"));
}
