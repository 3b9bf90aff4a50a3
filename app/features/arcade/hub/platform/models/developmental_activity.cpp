/*
 * Supplies the section order, the names and labels of the activity enums, and the rules that pick
 * an activity's practice step and availability. The enum functions are plain switches that give an
 * empty string for a value outside the enumerators. The step functions rely on `steps` being
 * ascending and not empty.
 */
#include "features/arcade/hub/platform/models/developmental_activity.h"

const QList<DevelopmentalSection> &developmentalSections()
{
    static const QList<DevelopmentalSection> sections = {
        DevelopmentalSection::language, DevelopmentalSection::maths,  DevelopmentalSection::visual,
        DevelopmentalSection::auditory, DevelopmentalSection::memory, DevelopmentalSection::attention,
        DevelopmentalSection::reasoning,
    };
    return sections;
}

QString developmentalSectionName(DevelopmentalSection section)
{
    // There is no default case, so compilers that check enum switches can warn when a new section
    // has no name here.
    switch (section) {
    case DevelopmentalSection::language:
        return QStringLiteral("language");
    case DevelopmentalSection::maths:
        return QStringLiteral("maths");
    case DevelopmentalSection::visual:
        return QStringLiteral("visual");
    case DevelopmentalSection::auditory:
        return QStringLiteral("auditory");
    case DevelopmentalSection::memory:
        return QStringLiteral("memory");
    case DevelopmentalSection::attention:
        return QStringLiteral("attention");
    case DevelopmentalSection::reasoning:
        return QStringLiteral("reasoning");
    }
    return QString();
}

QString developmentalSectionLabel(DevelopmentalSection section)
{
    switch (section) {
    case DevelopmentalSection::language:
        return QStringLiteral("Reading & Language");
    case DevelopmentalSection::maths:
        return QStringLiteral("Numbers & Maths");
    case DevelopmentalSection::visual:
        return QStringLiteral("Visual Skills");
    case DevelopmentalSection::auditory:
        return QStringLiteral("Listening & Auditory");
    case DevelopmentalSection::memory:
        return QStringLiteral("Memory & Sequencing");
    case DevelopmentalSection::attention:
        return QStringLiteral("Attention & Self-Regulation");
    case DevelopmentalSection::reasoning:
        return QStringLiteral("Patterns & Reasoning");
    }
    return QString();
}

QString activityAvailabilityLabel(ActivityAvailability availability)
{
    switch (availability) {
    case ActivityAvailability::playable:
        return QStringLiteral("PLAYABLE");
    case ActivityAvailability::limited:
        return QStringLiteral("LIMITED CONTENT");
    case ActivityAvailability::planned:
        return QStringLiteral("COMING SOON / PLANNED");
    }
    return QString();
}

// These names identify a status in stored rows, so changing one would stop it matching rows
// already saved; the wording to change freely is in `developmentalStatusLabel`.
QString developmentalStatusName(DevelopmentalStatus status)
{
    switch (status) {
    case DevelopmentalStatus::exploring:
        return QStringLiteral("exploring");
    case DevelopmentalStatus::practising:
        return QStringLiteral("practising");
    case DevelopmentalStatus::consistent:
        return QStringLiteral("consistent");
    case DevelopmentalStatus::ready:
        return QStringLiteral("ready");
    }
    return QString();
}

QString developmentalStatusLabel(DevelopmentalStatus status)
{
    switch (status) {
    case DevelopmentalStatus::exploring:
        return QStringLiteral("EXPLORING");
    case DevelopmentalStatus::practising:
        return QStringLiteral("PRACTISING");
    case DevelopmentalStatus::consistent:
        return QStringLiteral("CONSISTENT");
    case DevelopmentalStatus::ready:
        return QStringLiteral("READY TO TRY NEXT");
    }
    return QString();
}

bool DevelopmentalActivity::inSection(DevelopmentalSection other) const
{
    // The main section counts even when it is not repeated among the secondary ones.
    return section == other || secondarySections.contains(other);
}

int DevelopmentalActivity::compatibleStep(int difficulty) const
{
    // Starts from the lowest step as the fallback; `constFirst` requires a list that is not empty.
    int chosen = steps.constFirst();
    for (int step : steps) {
        // Each later match overwrites the earlier one, so the ascending order makes the last match
        // the largest. With steps 1, 3, 5, difficulty 4 gives 3 and difficulty 0 gives 1.
        if (step <= difficulty)
            chosen = step;
    }
    return chosen;
}

QString DevelopmentalActivity::stepLabel(int step) const
{
    // The tier is the step's position counted from 1. With steps 2, 5, 8, step 6 maps to 5 at
    // index 1, so "Content tier 2". `compatibleStep` returns a member of the list, so `indexOf`
    // finds it.
    if (game.id == QLatin1String("story_detective"))
        return QStringLiteral("Content tier %1").arg(steps.indexOf(compatibleStep(step)) + 1);
    // Shows the number as passed in, without matching it to an offered step.
    return QStringLiteral("Practice step %1").arg(step);
}

ActivityAvailability DevelopmentalActivity::availability() const
{
    // Tested before `limited`, so a game that cannot be launched shows as planned even when it is
    // also marked limited.
    if (!game.isLaunchable())
        return ActivityAvailability::planned;
    return limited ? ActivityAvailability::limited : ActivityAvailability::playable;
}
