#pragma once

#include <QList>
#include <QString>

// The arcade's game categories. The order is the order every category list shows.
enum class ArcadeCategory {
    reading,
    words,
    memory,
    focus,
    maths,
    wordProblems,
    logic,
    brain,
    visual,
    auditory,
};

// Every category in declaration order.
const QList<ArcadeCategory> &arcadeCategories();
// The value's name ("wordProblems"): text-table keys are "category." + name.
QString arcadeCategoryName(ArcadeCategory category);
// English label and subtitle.
QString arcadeCategoryLabel(ArcadeCategory category);
QString arcadeCategorySubtitle(ArcadeCategory category);
