#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The four mini-missions, in their fixed order: the order picks the screen a mission opens and
// the type of its result row.
enum class MissionType {
    readingBoost,
    spellingBurn,
    perceptMeteor,
    oxygenLeak,
};

// "MissionType.readingBoost" and so on.
QString missionTypeText(MissionType type);
// The `type` column of a mission's result row: "reading", "spelling", "percept_reading",
// "comprehension".
QString missionResultsType(MissionType type);
// The type of a stored index or text form; none for anything else.
std::optional<MissionType> missionTypeFrom(const QJsonValue &value);

struct RocketMission
{
    QString id;
    QString title;
    MissionType type = MissionType::readingBoost;
    QString level;
    QString language;
    QString storyId;

    QJsonObject toJson() const;
    // None when the value is not a mission.
    static std::optional<RocketMission> fromJson(const QJsonValue &value);
    bool operator==(const RocketMission &) const = default;
};

struct RocketSector
{
    QString name;
    QString description;
    QList<RocketMission> missions;
    double targetWpm = 0;
    double minAccuracy = 0;
};

// What a mini-mission hands back, or what the run screen makes from the run when asked early.
struct RocketMissionResult
{
    MissionType type = MissionType::readingBoost;
    double wpm = 0;
    double accuracy = 0;
    int correctCount = 0;
    int wrongCount = 0;
    std::chrono::milliseconds duration{0};

    QJsonObject toJson() const;
    static std::optional<RocketMissionResult> fromJson(const QJsonValue &value);
};

// One run of the rocket. Immutable: every change goes through copyWith.
struct RocketRunState
{
    double rocketHeight = 0.2;
    double fuel = 1.0;
    double oxygen = 1.0;
    double currentWpm = 0;
    double avgAccuracy = 0;
    int correctCount = 0;
    int wrongCount = 0;
    bool isGameOver = false;
    bool isMissionComplete = false;
    std::chrono::milliseconds elapsed{0};

    // The values a run starts from (the defaults above are those of a new controller).
    static RocketRunState runStart();

    struct Changes
    {
        std::optional<double> rocketHeight;
        std::optional<double> fuel;
        std::optional<double> oxygen;
        std::optional<double> currentWpm;
        std::optional<double> avgAccuracy;
        std::optional<int> correctCount;
        std::optional<int> wrongCount;
        std::optional<bool> isGameOver;
        std::optional<bool> isMissionComplete;
        std::optional<std::chrono::milliseconds> elapsed;
    };
    RocketRunState copyWith(const Changes &changes) const;
};

// The built-in sectors over four missions of the learner's level, language and story.
QList<RocketSector> buildDefaultSectors(const QString &language, const QString &level, const QString &storyId);
