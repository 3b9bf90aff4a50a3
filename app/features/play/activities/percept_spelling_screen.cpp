#include "features/play/activities/percept_spelling_screen.h"

PerceptSpellingScreen::PerceptSpellingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PerceptSpellingScreen"));
}
