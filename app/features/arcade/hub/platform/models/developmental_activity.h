#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"

#include <QList>
#include <QString>

#include <optional>

// The skill sections the arcade's activities are grouped into, in the order they are shown.
enum class DevelopmentalSection {
    language,
    maths,
    visual,
    auditory,
    memory,
    attention,
    reasoning,
};

enum class ActivityAvailability {
    playable,
    limited,
    planned,
};

// A progress row's status; stored by name.
enum class DevelopmentalStatus {
    exploring,
    practising,
    consistent,
    ready,
};

const QList<DevelopmentalSection> &developmentalSections();
// The value's name ("attention"): text-table keys are "section." + name.
QString developmentalSectionName(DevelopmentalSection section);
QString developmentalSectionLabel(DevelopmentalSection section);
// "PLAYABLE", "LIMITED CONTENT", "COMING SOON / PLANNED".
QString activityAvailabilityLabel(ActivityAvailability availability);
QString developmentalStatusName(DevelopmentalStatus status);
// "EXPLORING", "PRACTISING", "CONSISTENT", "READY TO TRY NEXT".
QString developmentalStatusLabel(DevelopmentalStatus status);

// A catalogue game presented as a developmental activity: what it measures, how, and the practice
// steps it offers.
struct DevelopmentalActivity
{
    ArcadeGameDefinition game;
    DevelopmentalSection section = DevelopmentalSection::language;
    QList<DevelopmentalSection> secondarySections;
    QString facet;
    QString taskFamily;
    QString contentVersion;
    QString protocolVersion;
    // Ascending, never empty.
    QList<int> steps;
    bool limited = false;
    std::optional<QString> titleOverride;
    std::optional<QString> summaryOverride;

    bool operator==(const DevelopmentalActivity &) const = default;

    bool inSection(DevelopmentalSection other) const;
    // The largest step not above `difficulty`; the first step when all are above it.
    int compatibleStep(int difficulty) const;
    // "Practice step 3", or for the tiered story game "Content tier 2".
    QString stepLabel(int step) const;
    ActivityAvailability availability() const;
    bool offersStep(int step) const { return steps.contains(step); }
};
