#include "features/play/activities/percept_spelling_advanced_screen.h"

PerceptSpellingAdvancedScreen::PerceptSpellingAdvancedScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PerceptSpellingAdvancedScreen"));
}
