#pragma once

#include <QList>
#include <QString>

#include <optional>

// One achievement of the arcade's fixed catalogue.
struct ArcadeAchievementDefinition
{
    QString id;
    QString title;
    QString description;

    bool operator==(const ArcadeAchievementDefinition &) const = default;

    // The fourteen achievements in the order every list shows them.
    static const QList<ArcadeAchievementDefinition> &all();
    static std::optional<ArcadeAchievementDefinition> byId(const QString &id);
};

namespace arcade_achievement {
inline const QString firstBoosterSession = QStringLiteral("FIRST_BOOSTER_SESSION");
inline const QString firstMission = QStringLiteral("FIRST_MISSION");
inline const QString readingRookie = QStringLiteral("READING_ROOKIE");
inline const QString wordWizard = QStringLiteral("WORD_WIZARD");
inline const QString memoryMaster = QStringLiteral("MEMORY_MASTER");
inline const QString mathsExplorer = QStringLiteral("MATHS_EXPLORER");
inline const QString focusPilot = QStringLiteral("FOCUS_PILOT");
inline const QString logicLegend = QStringLiteral("LOGIC_LEGEND");
inline const QString perfectRound = QStringLiteral("PERFECT_ROUND");
inline const QString beatYourBest = QStringLiteral("BEAT_YOUR_BEST");
inline const QString explorer7 = QStringLiteral("EXPLORER_7");
inline const QString games100 = QStringLiteral("GAMES_100");
inline const QString yarlaExplorer = QStringLiteral("YARLA_EXPLORER");
inline const QString revez1000 = QStringLiteral("REVEZ_1000");
} // namespace arcade_achievement

// One achievement as shown: how far it has come.
struct ArcadeAchievementProgress
{
    ArcadeAchievementDefinition achievement;
    // None when unknown.
    std::optional<qint64> count;
    qint64 target = 1;
    bool achieved = false;

    // 1 when achieved; none when the count is unknown; else count / target within 0..1.
    std::optional<double> fraction() const;

    bool operator==(const ArcadeAchievementProgress &) const = default;
};
