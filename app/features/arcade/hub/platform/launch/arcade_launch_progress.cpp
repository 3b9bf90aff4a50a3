/*
 * Turns a stored stage record into a checked ladder and works out what a finished game earns on
 * it. parse() rejects a damaged or unreachable ladder, so the queries on its result can rely on
 * star counts of 1 to 3 and on cleared stages that have stars. What is open follows from the
 * cleared list, not from the stars: unlockedLevel() feeds both canPlay() and continueLevel().
 * Scoring needs no ladder; completionPassed() builds on completionStars(), which takes
 * whole-number metrics through wholeMetric().
 */
#include "features/arcade/hub/platform/launch/arcade_launch_progress.h"

#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/exact_json.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A missing or unreadable version counts as 0 and so gets the same scoring as every version other
// than 1.
int launchVersionOf(const ArcadeGameSession &game)
{
    return int(ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("launchVersion")).value_or(0));
}

// Stars for a timed memory game come from the challenge rules, not from accuracy. Metrics that are
// missing or out of range give 0 stars instead of an error, so one odd game cannot stop its
// caller.
int timedMemoryStars(const ArcadeGameSession &game)
{
    const std::optional<qint64> step = ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("memoryTimedStep"));
    const std::optional<qint64> elapsed = ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("memoryTimedElapsedMs"));
    const QVariant phaseValue = game.extraMetric(QStringLiteral("memoryTimedPhase"));
    const bool phasePresent = phaseValue.isValid() && !ExactJson::isNull(phaseValue);
    // An absent phase means phase 1, but a phase that is present and unreadable stays empty and
    // gives 0 stars below.
    const std::optional<qint64> phase = phasePresent ? ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("memoryTimedPhase")) : std::optional<qint64>(1);
    if (!step || *step < 1 || *step > 25 || !elapsed || *elapsed < 0 || !phase || *phase < 1 || *phase > 3)
        return 0;
    // Version 3 content must name its phase, so the default of 1 is not accepted for it.
    if (game.contentVersion() == MemoryTimedChallenge::kVersion3 && !phasePresent)
        return 0;
    try {
        const MemoryTimedChallenge challenge(game.contentVersion(), int(*step), int(*phase));
        const int pairs = challenge.pairs();
        // A finished board has every pair found, which takes at least one attempt per pair. The
        // upper limit keeps the narrowing to int below from changing the count.
        if (game.correct() != pairs || game.attempts() < pairs || game.attempts() > std::numeric_limits<int>::max())
            return 0;
        return challenge.stars(int(game.attempts()), *elapsed);
    } catch (const ArgumentError &) {
        return 0;
    }
}

} // namespace

std::optional<qint64> ArcadeLaunchProgress::wholeMetric(const ArcadeGameSession &game, const QString &name)
{
    const QVariant value = game.extraMetric(name);
    if (!value.isValid() || ExactJson::isNull(value))
        return std::nullopt;
    // Strings, booleans and other types are refused, not converted, so a metric stored as the text
    // "3" is no number here.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
        break;
    default:
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Whole doubles up to 9.0e15 are below 2^53 and so convert to qint64 exactly. 3.0 gives 3,
    // while 3.5, NaN and infinity give none.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

std::optional<ArcadeStage> ArcadeLaunchProgress::playedStage(const ArcadeGameSession &game)
{
    const std::optional<qint64> level = wholeMetric(game, QStringLiteral("launchLevel"));
    const std::optional<qint64> stage = wholeMetric(game, QStringLiteral("launchStage"));
    if (!level || !stage || *level < 1 || *level > ArcadeStage::levels || *stage < 1 || *stage > ArcadeStage::stagesPerLevel)
        return std::nullopt;
    return ArcadeStage(int(*level), int(*stage));
}

ArcadeLaunchProgress ArcadeLaunchProgress::parse(const QString &gameId, const std::optional<QVariantMap> &record)
{
    if (!arcade_launch_games::isLaunchGame(gameId))
        throw ArgumentError(QStringLiteral("Not a launch game: %1").arg(gameId));
    if (!record)
        return ArcadeLaunchProgress(gameId, {}, {});

    const QVariant format = record->value(QStringLiteral("format"));
    const bool version1 = format.typeId() == QMetaType::QString && format.toString() == kFormatV1;
    const bool version2 = format.typeId() == QMetaType::QString && format.toString() == kFormatV2;
    const QVariant id = record->value(QStringLiteral("gameId"));
    const QVariant starsValue = record->value(QStringLiteral("stars"));
    if ((!version1 && !version2) || id.typeId() != QMetaType::QString || id.toString() != gameId
        || starsValue.typeId() != QMetaType::QVariantMap)
        throw FormatException(kInvalidProgress);
    const QVariantMap starsMap = starsValue.toMap();
    QMap<QString, int> stars;
    // Each key must name a stage and each value be 1 to 3. A stage without stars is left out of
    // the map, so a stored 0 is an error.
    for (auto it = starsMap.cbegin(); it != starsMap.cend(); ++it) {
        if (!ArcadeStage::fromKey(it.key()) || !ExactJson::isInteger(it.value()))
            throw FormatException(kInvalidProgress);
        const qlonglong value = it.value().toLongLong();
        if (value < 1 || value > 3)
            throw FormatException(kInvalidProgress);
        stars.insert(it.key(), int(value));
    }

    QStringList passed;
    // Version 1 has no list of cleared stages: having stars meant cleared. The order of clearing
    // is unknown there, so the map's key order stands in for it.
    if (version1) {
        passed = stars.keys();
    } else {
        const QVariant passedValue = record->value(QStringLiteral("passed"));
        if (passedValue.typeId() != QMetaType::QVariantList)
            throw FormatException(kInvalidCompleted);
        QSet<QString> seen;
        for (const QVariant &entry : passedValue.toList()) {
            if (entry.typeId() != QMetaType::QString)
                throw FormatException(kInvalidCompleted);
            const QString key = entry.toString();
            // A cleared stage must have stars and appear once. The reverse is allowed: a stage may
            // have stars and not be cleared, as after a 1-star game that did not pass.
            if (!stars.contains(key) || seen.contains(key))
                throw FormatException(kInvalidCompleted);
            seen.insert(key);
            passed.append(key);
        }
    }

    ArcadeLaunchProgress progress(gameId, std::move(stars), std::move(passed));
    // This check has to wait until the cleared list is complete, because canPlay() reads it. A
    // starred stage must be open, so stars on stage 3 of a level need stage 2 cleared.
    for (auto it = progress.m_stars.cbegin(); it != progress.m_stars.cend(); ++it) {
        if (!progress.canPlay(*ArcadeStage::fromKey(it.key())))
            throw FormatException(kNonsequential);
    }
    return progress;
}

// The first level with an uncleared stage is the highest one open, so a gap hides any clears after
// it. The last level is returned without looking at its stages, since nothing lies beyond it.
int ArcadeLaunchProgress::unlockedLevel() const
{
    for (int level = 1; level < ArcadeStage::levels; ++level) {
        for (int stage = 1; stage <= ArcadeStage::stagesPerLevel; ++stage) {
            if (!isComplete(ArcadeStage(level, stage)))
                return level;
        }
    }
    return ArcadeStage::levels;
}

// Stage 1 opens with its level; a later stage needs the one before it cleared. The validity test
// comes first so that the stage before is only built from a valid one.
bool ArcadeLaunchProgress::canPlay(const ArcadeStage &stage) const
{
    if (!stage.valid() || stage.level() > unlockedLevel())
        return false;
    return stage.stage() == 1 || isComplete(ArcadeStage(stage.level(), stage.stage() - 1));
}

int ArcadeLaunchProgress::band(const ArcadeStage &stage, int challengeTier) const
{
    const int level = stage.level();
    if (m_gameId == QLatin1String("memory_match")) {
        // Each level and each tier above the first adds 2: level 3 at tier 2 gives 5 + 2 = 7. A
        // tier below 1 counts as 1.
        const int base = 2 * level - 1;
        return std::clamp(base + 2 * (std::max(challengeTier, 1) - 1), 1, 20);
    }
    if (m_gameId == QLatin1String("spelling_bee")) {
        static constexpr int bands[] = {1, 3, 5, 8, 11};
        return bands[std::clamp(level, 1, 5) - 1];
    }
    if (arcade_launch_games::isTierGame(m_gameId))
        return std::clamp(challengeTier + level - 1, 1, 5);
    return level;
}

ArcadeStage ArcadeLaunchProgress::continueLevel(int level) const
{
    if (level < 1 || level > unlockedLevel())
        throw StateError(kLevelLocked);
    for (int stage = 1; stage <= ArcadeStage::stagesPerLevel; ++stage) {
        if (!isComplete(ArcadeStage(level, stage)))
            return ArcadeStage(level, stage);
    }
    return ArcadeStage(level, 1);
}

int ArcadeLaunchProgress::totalStars() const
{
    int total = 0;
    for (const int value : m_stars)
        total += value;
    return total;
}

// Rejecting games without attempts first also keeps the division below from dividing by zero.
// Hangman needs a score of 1 whatever its accuracy, and timed memory content leaves for its own
// rules before accuracy is looked at.
int ArcadeLaunchProgress::completionStars(const ArcadeGameSession &game)
{
    if (!arcade_launch_games::isLaunchGame(game.gameId()) || game.attempts() < 1)
        return 0;
    if (game.gameId() == QLatin1String("hangman") && game.score() != std::optional<qint64>(1))
        return 0;
    if (game.gameId() == QLatin1String("memory_match") && MemoryTimedChallenge::supports(game.contentVersion()))
        return timedMemoryStars(game);

    // An accuracy the game carries wins over the ratio of correct answers to attempts.
    const double accuracy = game.accuracy().value_or(double(game.correct()) / double(game.attempts()));
    if (!std::isfinite(accuracy) || accuracy < 0.0 || accuracy > 1.0)
        return 0;
    if (launchVersionOf(game) == 1) {
        // In version 1, memory match and hangman skip the 0.7 floor and get at least 1 star at any
        // valid accuracy.
        const bool lenient = game.gameId() == QLatin1String("memory_match") || game.gameId() == QLatin1String("hangman");
        if (!lenient && accuracy < 0.7)
            return 0;
        if (accuracy == 1.0)
            return 3;
        return accuracy >= 0.85 ? 2 : 1;
    }
    // Outside version 1 the steps are 0.6, 0.8 and 1.0 for all games, so 7 correct of 10 gives 1
    // star and 8 of 10 gives 2.
    if (accuracy == 1.0)
        return 3;
    if (accuracy >= 0.8)
        return 2;
    return accuracy >= 0.6 ? 1 : 0;
}

// With 7 correct of 10, a spelling game of version 1 gets 1 star and passes; in any other version
// the same star is kept but does not clear the stage.
bool ArcadeLaunchProgress::completionPassed(const ArcadeGameSession &game)
{
    return completionStars(game) >= (launchVersionOf(game) == 1 ? 1 : 2);
}

// The format is version 2 even for a ladder read from version 1, whose derived cleared list is now
// written out, so parsing the result gives an equal ladder.
QVariantMap ArcadeLaunchProgress::toRecord() const
{
    QVariantMap stars;
    for (auto it = m_stars.cbegin(); it != m_stars.cend(); ++it)
        stars.insert(it.key(), qlonglong(it.value()));
    QVariantList passed;
    for (const QString &key : m_passed)
        passed.append(key);
    return {{QStringLiteral("format"), kFormatV2},
            {QStringLiteral("gameId"), m_gameId},
            {QStringLiteral("stars"), stars},
            {QStringLiteral("passed"), passed}};
}
