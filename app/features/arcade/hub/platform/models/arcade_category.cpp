/*
 * Backs the category enum with one static text table and a fixed list. The name, label and
 * subtitle functions share one lookup that uses the enum value as a table index, so the enum, the
 * table and the list must change together.
 */
#include "features/arcade/hub/platform/models/arcade_category.h"

namespace {

struct ArcadeCategoryText
{
    const char *name;
    const char *label;
    const char *subtitle;
};

// In declaration order of ArcadeCategory.
constexpr ArcadeCategoryText kArcadeCategoryTexts[] = {
    {"reading", "Reading", "Read, understand and explore words"},
    {"words", "Words", "Build spelling and vocabulary"},
    {"memory", "Memory", "Remember, recognise and recall"},
    {"focus", "Focus", "Notice the right signals"},
    {"maths", "Maths", "Explore numbers and arithmetic"},
    {"wordProblems", "Word Problems", "Solve everyday mission problems"},
    {"logic", "Logic", "Find patterns and solve puzzles"},
    {"brain", "Brain Skills", "Practise switching and quick decisions"},
    {"visual", "Visual Skills", "Spot shapes and details"},
    {"auditory", "Auditory Skills", "Listen, remember and follow clues"},
};

// The index is not range-checked, so `category` must be a declared enumerator that has a row;
// `words` is 1 and gives the second row.
const ArcadeCategoryText &arcadeCategoryText(ArcadeCategory category)
{
    return kArcadeCategoryTexts[static_cast<int>(category)];
}

} // namespace

const QList<ArcadeCategory> &arcadeCategories()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QList<ArcadeCategory> all = {
        ArcadeCategory::reading, ArcadeCategory::words,        ArcadeCategory::memory, ArcadeCategory::focus,
        ArcadeCategory::maths,   ArcadeCategory::wordProblems, ArcadeCategory::logic,  ArcadeCategory::brain,
        ArcadeCategory::visual,  ArcadeCategory::auditory,
    };
    return all;
}

QString arcadeCategoryName(ArcadeCategory category)
{
    // The table texts must stay Latin-1, or this conversion garbles them.
    return QString::fromLatin1(arcadeCategoryText(category).name);
}

QString arcadeCategoryLabel(ArcadeCategory category)
{
    return QString::fromLatin1(arcadeCategoryText(category).label);
}

QString arcadeCategorySubtitle(ArcadeCategory category)
{
    return QString::fromLatin1(arcadeCategoryText(category).subtitle);
}
