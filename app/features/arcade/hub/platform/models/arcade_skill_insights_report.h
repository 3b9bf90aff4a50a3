#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_time.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Whose saved play a skill insights report describes.
class ArcadeInsightScope
{
public:
    // Throws ArgumentError("A scoped Arcade player is required.") when either text is blank.
    ArcadeInsightScope(QString accountScope, QString playerId);

    const QString &accountScope() const { return m_accountScope; }
    const QString &playerId() const { return m_playerId; }

private:
    QString m_accountScope;
    QString m_playerId;
};

// How much a section's saved play says; the name is its key in the arcade text table.
enum class ArcadeInsightStatus { insufficientEvidence, buildingEvidence, needsAttention };

QString arcadeInsightStatusName(ArcadeInsightStatus status);

// What one game's accepted rounds show.
struct ArcadeActivityEvidence
{
    ArcadeGameDefinition game;
    // Rounds comparable to the newest, the newest included; at least 1.
    int matchingRounds = 1;
    // The newest round's difficulty.
    int step = 1;
    // The comparable rounds' session ids, newest first.
    QStringList sessionIds;
    ArcadeTime lastPlayed;
    QString language;
    double accuracy = 0;
    // The newest round was not played adaptively.
    bool fixedDifficulty = true;
    // The newest three comparable rounds against the three before them; only with six fixed ones.
    std::optional<double> change;

    bool operator==(const ArcadeActivityEvidence &) const = default;
};

struct ArcadeSectionInsight
{
    DevelopmentalSection section = DevelopmentalSection::language;
    ArcadeInsightStatus status = ArcadeInsightStatus::insufficientEvidence;
    QList<ArcadeActivityEvidence> evidence;
    // Practice games of the section, the one with the least evidence first.
    QList<ArcadeGameDefinition> games;
    QList<ArcadeGameDefinition> checks;
    QList<SkillPackDefinition> skillPacks;

    bool operator==(const ArcadeSectionInsight &) const = default;
};

// The seven sections in their fixed order and the number of saved checks in the profile language.
// A value: its lists are implicitly shared copies nobody else can change.
class ArcadeSkillInsightsReport
{
public:
    ArcadeSkillInsightsReport(QList<ArcadeSectionInsight> sections, int savedChecks)
        : m_sections(std::move(sections)), m_savedChecks(savedChecks)
    {
    }

    const QList<ArcadeSectionInsight> &sections() const { return m_sections; }
    int savedChecks() const { return m_savedChecks; }

    bool operator==(const ArcadeSkillInsightsReport &) const = default;

private:
    QList<ArcadeSectionInsight> m_sections;
    int m_savedChecks = 0;
};
