/*
 * Rebuilds synced practice rows as arcade rounds and asks the arcade's skill report what they
 * show. Rows pass through project, which hands each practice row to roundOf; that reads the keys
 * with textAt, timeAt and integerOf and gives nothing when a required one does not fit. The
 * accepted rounds go into a snapshot made for this one call, and the report's sections are
 * flattened into a hash by game id. The result depends on the arguments alone.
 */
#include "features/family/insights/learning_observation_insights.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/models/arcade_daily_challenge_state.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/arcade_time.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"
#include "core/utils/json_read.h"

#include <limits>

namespace {

// A missing key reads as an undefined value, so absent and wrongly typed come out alike as none.
// An empty text is still a text and passes.
std::optional<QString> textAt(const QJsonObject &row, QLatin1StringView key)
{
    const QJsonValue value = row.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// No text under the key and a text that does not parse both end as none, so roundOf needs one
// check for either.
std::optional<ArcadeTime> timeAt(const QJsonObject &row, QLatin1StringView key)
{
    const std::optional<QString> text = textAt(row, key);
    return text ? ArcadeTimeText::parse(*text) : std::nullopt;
}

// The learner comes from the caller and not from the row, so the rounds of one call share a single
// owner.
std::optional<ArcadeGameSession> roundOf(const QJsonObject &row, const QString &learnerId)
{
    const std::optional<QString> id = textAt(row, QLatin1StringView("id"));
    const std::optional<QString> gameId = textAt(row, QLatin1StringView("gameId"));
    const std::optional<ArcadeTime> startedAt = timeAt(row, QLatin1StringView("startedAt"));
    const std::optional<ArcadeTime> completedAt = timeAt(row, QLatin1StringView("completedAt"));
    const std::optional<qint64> durationMs = LearningObservationInsights::integerOf(row.value(QLatin1StringView("durationMs")));
    const std::optional<qint64> difficulty = LearningObservationInsights::integerOf(row.value(QLatin1StringView("difficulty")));
    const std::optional<qint64> correct = LearningObservationInsights::integerOf(row.value(QLatin1StringView("correct")));
    const std::optional<qint64> incorrect = LearningObservationInsights::integerOf(row.value(QLatin1StringView("incorrect")));
    const std::optional<qint64> attempts = LearningObservationInsights::integerOf(row.value(QLatin1StringView("attempts")));
    const std::optional<QString> language = textAt(row, QLatin1StringView("language"));
    const std::optional<QString> contentVersion = textAt(row, QLatin1StringView("contentVersion"));
    const std::optional<QString> protocol = textAt(row, QLatin1StringView("protocol"));
    if (!id || !gameId || !startedAt || !completedAt || !durationMs || !difficulty || !correct || !incorrect
        || !attempts || !language || !contentVersion || !protocol)
        return std::nullopt;
    // Checked before the cast to int below, which would otherwise wrap: 4294967297 would reach the
    // round as difficulty 1.
    if (*difficulty < std::numeric_limits<int>::min() || *difficulty > std::numeric_limits<int>::max())
        return std::nullopt;
    // A null accuracy is read as none, as the summary's checks allow it.
    const QJsonValue accuracyValue = row.value(QLatin1StringView("accuracy"));
    std::optional<double> accuracy;
    if (accuracyValue.isDouble())
        accuracy = accuracyValue.toDouble();
    else if (!accuracyValue.isUndefined() && !accuracyValue.isNull())
        return std::nullopt;
    // Only an explicit false counts as fixed. A missing, null or wrongly typed flag is passed on
    // as adaptive (1), so a row of unknown mode is not presented as a fixed one.
    const QJsonValue adaptive = row.value(QLatin1StringView("adaptive"));
    const bool fixed = adaptive.isBool() && !adaptive.toBool();
    const ArcadeExtraMetrics metrics{{QStringLiteral("adaptiveDifficulty"), QVariant(qint64(fixed ? 0 : 1))}};
    // The arguments are positional and several neighbours share a type, so a swap would still
    // compile. The zeros and empty values fill places for which nothing is read from the row.
    return ArcadeGameSession(*id, learnerId, *gameId, std::nullopt, *startedAt, *completedAt, *durationMs,
                             int(*difficulty), *correct, *incorrect, *attempts, 0, 0, 0, 0, 0, accuracy,
                             std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, {}, metrics, QString(), QString(),
                             *protocol, *language, *contentVersion);
}

} // namespace

std::optional<qint64> LearningObservationInsights::integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // isDouble is true for whole and fractional JSON numbers alike; the variant's type is what
    // tells them apart.
    const QVariant variant = value.toVariant();
    if (!isIntegerVariant(variant))
        return std::nullopt;
    return variant.toLongLong();
}

QHash<QString, ArcadeActivityEvidence> LearningObservationInsights::project(const QList<QJsonObject> &rows,
                                                                           const QString &learnerId)
{
    QList<ArcadeGameSession> rounds;
    for (const QJsonObject &row : rows) {
        if (row.value(QLatin1StringView("kind")) != QLatin1StringView("practice"))
            continue;
        if (std::optional<ArcadeGameSession> round = roundOf(row, learnerId))
            rounds.append(std::move(*round));
    }
    QHash<QString, ArcadeActivityEvidence> evidence;
    // Must come before constFirst below, which needs a non-empty list.
    if (rounds.isEmpty())
        return evidence;

    // Takes its language from the first accepted round, so it has to be built before the list is
    // moved into the snapshot.
    const ArcadeProfile profile(std::nullopt, std::nullopt, rounds.constFirst().language(), 1);
    // The rows carry no daily challenge, so the snapshot gets a fixed one, with no progress and
    // unclaimed.
    ArcadeDailyChallengeState challenge;
    challenge.id = QStringLiteral("learning-report");
    challenge.day = QStringLiteral("2000-01-01");
    challenge.title = QStringLiteral("Practice");
    challenge.target = 1;
    challenge.progress = 0;
    challenge.reward = 20;
    challenge.claimed = false;
    const ArcadePlatformSnapshot snapshot(profile, std::move(rounds), challenge);
    const ArcadeInsightScope scope(QStringLiteral("synced-learning"), learnerId);
    const ArcadeSkillInsightsReport report = ArcadeSkillInsightsService::report(scope, snapshot);
    for (const ArcadeSectionInsight &section : report.sections()) {
        for (const ArcadeActivityEvidence &entry : section.evidence)
            evidence.insert(entry.game.id, entry);
    }
    return evidence;
}
