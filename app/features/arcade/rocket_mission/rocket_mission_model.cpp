/*
 * Defines the mission types' stored forms, the JSON round trip of missions and results, the run
 * state's updates and the built-in sectors. One table indexed by the MissionType value supplies
 * the texts for writing a type, reading it back and building a mission, so these stay in
 * agreement. Reading is strict about the type and lenient about the rest: an unknown type rejects
 * the whole value, while other missing members fall back to empty text or zero.
 */
#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QJsonValue>

#include <array>

namespace {
// `name` ends up in the JSON text form and `resultsType` in result rows, so changing either
// affects how stored data is matched. `title` is the English name; the shown one comes from
// missionTitleShown.
struct MissionTypeInfo
{
    const char *name;
    const char *resultsType;
    const char *idPrefix;
    const char *title;
};

// The rows must stand in the order of the enum, since the enumerator's value is the index. A new
// type needs its row at the same position and a larger array size.
constexpr std::array<MissionTypeInfo, 4> kMissionTypes{{
    {"readingBoost", "reading", "reading-", "Reading Boost"},
    {"spellingBurn", "spelling", "spelling-", "Engine Calibration"},
    {"perceptMeteor", "percept_reading", "percept-", "Percept Meteor Strike"},
    {"oxygenLeak", "comprehension", "oxygen-", "Oxygen Leak"},
}};

const MissionTypeInfo &infoOf(MissionType type)
{
    // at() checks the index, so a value outside the table throws std::out_of_range instead of
    // reading past the end.
    return kMissionTypes.at(std::size_t(type));
}

// readingBoost at level "1" with story "BOB" gets the id "reading-1-BOB". The language is kept in
// its own field and is not part of the id.
RocketMission missionOf(MissionType type, const QString &language, const QString &level, const QString &storyId)
{
    const MissionTypeInfo &info = infoOf(type);
    return RocketMission{QLatin1String(info.idPrefix) + level + QLatin1Char('-') + storyId, QString::fromLatin1(info.title), type,
                         level, language, storyId};
}
} // namespace

QString missionTypeText(MissionType type)
{
    return QStringLiteral("MissionType.") + QLatin1String(infoOf(type).name);
}

QString missionResultsType(MissionType type)
{
    return QString::fromLatin1(infoOf(type).resultsType);
}

std::optional<MissionType> missionTypeFrom(const QJsonValue &value)
{
    // Comparing as doubles avoids casting an arbitrary number to the enum: 2 gives perceptMeteor,
    // while -1, 1.5 and 4 equal no index and give none.
    if (value.isDouble()) {
        const double index = value.toDouble();
        for (std::size_t i = 0; i < kMissionTypes.size(); ++i) {
            if (index == double(i))
                return MissionType(i);
        }
        return std::nullopt;
    }
    // A value that is not a string reads as empty text, which matches no row. The comparison is
    // case-sensitive and needs the "MissionType." prefix.
    const QString text = value.toString();
    for (std::size_t i = 0; i < kMissionTypes.size(); ++i) {
        if (text == missionTypeText(MissionType(i)))
            return MissionType(i);
    }
    return std::nullopt;
}

QJsonObject RocketMission::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},       {QStringLiteral("title"), title},       {QStringLiteral("type"), missionTypeText(type)},
                       {QStringLiteral("level"), level}, {QStringLiteral("language"), language}, {QStringLiteral("storyId"), storyId}};
}

std::optional<RocketMission> RocketMission::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<MissionType> type = missionTypeFrom(object.value(QLatin1String("type")));
    if (!type)
        return std::nullopt;
    const auto text = [&object](const char *key) { return object.value(QLatin1String(key)).toString(); };
    return RocketMission{text("id"), text("title"), *type, text("level"), text("language"), text("storyId")};
}

QJsonObject RocketMissionResult::toJson() const
{
    // The duration is stored as a JSON number of milliseconds, so 90 seconds become 90000;
    // fromJson turns it back into a whole count.
    return QJsonObject{{QStringLiteral("type"), missionTypeText(type)},     {QStringLiteral("wpm"), wpm},
                       {QStringLiteral("accuracy"), accuracy},              {QStringLiteral("correctCount"), correctCount},
                       {QStringLiteral("wrongCount"), wrongCount},          {QStringLiteral("durationMs"), double(duration.count())}};
}

std::optional<RocketMissionResult> RocketMissionResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<MissionType> type = missionTypeFrom(object.value(QLatin1String("type")));
    if (!type)
        return std::nullopt;
    RocketMissionResult result;
    result.type = *type;
    result.wpm = object.value(QLatin1String("wpm")).toDouble();
    result.accuracy = object.value(QLatin1String("accuracy")).toDouble();
    // toInt gives 0 for a missing member and also for a number with a fraction, such as 2.5.
    result.correctCount = object.value(QLatin1String("correctCount")).toInt();
    result.wrongCount = object.value(QLatin1String("wrongCount")).toInt();
    result.duration = std::chrono::milliseconds(qint64(object.value(QLatin1String("durationMs")).toDouble()));
    return result;
}

RocketRunState RocketRunState::runStart()
{
    // Only the height differs from a default state: 0.25 instead of 0.2, with fuel and oxygen full
    // at 1.0.
    RocketRunState state;
    state.rocketHeight = 0.25;
    return state;
}

RocketRunState RocketRunState::copyWith(const Changes &changes) const
{
    // An unset member keeps the current value, while a set one wins even when it is 0 or false.
    // Setting only fuel to 0.5 changes nothing else. A field added to Changes needs its line here,
    // or its changes are silently dropped.
    RocketRunState next = *this;
    next.rocketHeight = changes.rocketHeight.value_or(rocketHeight);
    next.fuel = changes.fuel.value_or(fuel);
    next.oxygen = changes.oxygen.value_or(oxygen);
    next.currentWpm = changes.currentWpm.value_or(currentWpm);
    next.avgAccuracy = changes.avgAccuracy.value_or(avgAccuracy);
    next.correctCount = changes.correctCount.value_or(correctCount);
    next.wrongCount = changes.wrongCount.value_or(wrongCount);
    next.isGameOver = changes.isGameOver.value_or(isGameOver);
    next.isMissionComplete = changes.isMissionComplete.value_or(isMissionComplete);
    next.elapsed = changes.elapsed.value_or(elapsed);
    return next;
}

QList<RocketSector> buildDefaultSectors(const QString &language, const QString &level, const QString &storyId)
{
    // Each mission is made once and copied into the sectors that use it, so the reading mission of
    // the first sector equals that of the last.
    const RocketMission reading = missionOf(MissionType::readingBoost, language, level, storyId);
    const RocketMission spelling = missionOf(MissionType::spellingBurn, language, level, storyId);
    const RocketMission percept = missionOf(MissionType::perceptMeteor, language, level, storyId);
    const RocketMission oxygen = missionOf(MissionType::oxygenLeak, language, level, storyId);
    // The two closing numbers of a sector are targetWpm and minAccuracy; both rise from sector to
    // sector, from 80 and 0.75 to 95 and 0.8.
    return {
        RocketSector{QStringLiteral("Earth Orbit"), QStringLiteral("Stabilize in orbit using your current level + story data."),
                     {reading, spelling}, 80, 0.75},
        RocketSector{QStringLiteral("Meteor Field"), QStringLiteral("Dodge perceptual meteors and seal oxygen leaks."), {percept, oxygen}, 90,
                     0.78},
        RocketSector{QStringLiteral("Zedevudav Approach"), QStringLiteral("Mixed run: reading + spelling + perceptual."),
                     {reading, spelling, percept, oxygen}, 95, 0.8},
    };
}
