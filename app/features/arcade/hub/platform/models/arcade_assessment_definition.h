#pragma once

#include <QString>
#include <QStringList>

// The families of skill checks, in the order lists show them.
enum class ArcadeAssessmentFamily {
    reading,
    memory,
    attention,
    processing,
    maths,
    language,
    visual,
    auditory,
    schoolReadiness,
};

QString arcadeAssessmentFamilyLabel(ArcadeAssessmentFamily family);

// One built-in check: the quick reading check, a battery of mission modules, or a planned check.
struct ArcadeAssessmentDefinition
{
    static constexpr int minDifficulty = 1;
    static constexpr int maxDifficulty = 5;
    static constexpr int attemptsPerModule = 8;

    // The same id as the check's entry in the game catalogue.
    QString id;
    QString title;
    QString description;
    // Every result of this check names exactly this protocol.
    QString protocolVersion;
    ArcadeAssessmentFamily family = ArcadeAssessmentFamily::reading;
    // Game ids in play order; empty for a check not built from modules.
    QStringList modules;
    QStringList languages;
    bool available = false;
    bool planned = false;

    bool operator==(const ArcadeAssessmentDefinition &) const = default;

    bool isBattery() const { return !modules.isEmpty(); }
};
