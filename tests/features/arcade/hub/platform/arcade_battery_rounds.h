/*
 * Builds finished sessions and battery results in memory for tests. battery() picks the modules of
 * an assessment, has moduleRound() make a session for each and starts each session where the one
 * before ended; moment() turns a text into a time to start from.
 */
#pragma once

// Module rounds of battery checks, built as the battery screen's rounds are: eight fixed trials
// at one difficulty, every catalogue skill of the game at the round's accuracy.

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"

#include <chrono>

namespace battery_rounds {

// `text` must be a time that ArcadeTimeText::parse accepts, since the result is dereferenced
// directly.
inline ArcadeTime moment(const char *text)
{
    return *ArcadeTimeText::parse(QString::fromLatin1(text));
}

inline ArcadeGameSession moduleRound(const QString &resultId, const QString &game, ArcadeTime startedAt,
                                     qint64 durationMs, int correct = 5, int difficulty = 2,
                                     const QString &language = QStringLiteral("en"),
                                     const QString &playerId = QStringLiteral("learner-1"),
                                     ArcadeSkillResults skills = {})
{
    // `correct` counts out of 8 and belongs between 0 and 8. The default 5 gives an accuracy of
    // 0.625, 3 wrong answers and 500 for correct * 100.
    const double accuracy = correct / 8.0;
    if (skills.isEmpty()) {
        // Skills passed in are used as they are. Without them the game must be in the catalogue,
        // because its definition is read here.
        const std::optional<ArcadeGameDefinition> definition = ArcadeGameRepository::byId(game);
        for (const QString &skill : definition->skills)
            skills.append({skill, accuracy});
    }
    // The session id joins result and game, so two modules of one result get different ids.
    return ArcadeGameSession(
        resultId + QLatin1Char(':') + game, playerId, game, std::nullopt, startedAt,
        startedAt + std::chrono::milliseconds(durationMs), durationMs, difficulty, correct, 8 - correct, 8,
        difficulty, correct * 100, std::nullopt, std::nullopt, correct, accuracy, 900.0, 850.0, 120.0, 0, 0, 0,
        skills,
        {{QStringLiteral("assessmentModule"), QVariant(qlonglong(1))},
         {QStringLiteral("adaptiveDifficulty"), QVariant(qlonglong(0))},
         {QStringLiteral("finalDifficulty"), QVariant(qlonglong(difficulty))}},
        QStringLiteral("1.0.0"), QStringLiteral("desktop"), QStringLiteral("arcade-assessment-fixed-v1"), language,
        game + QStringLiteral("-v1"));
}

// A result of `assessmentId` whose modules run back to back from `startedAt`, each `durationMs`
// long, completed when the last one ends.
inline ArcadeAssessmentResult battery(const QString &assessmentId, const QString &resultId, ArcadeTime startedAt,
                                      const QList<qint64> &durationsMs, int correct = 5, int difficulty = 2,
                                      const QString &language = QStringLiteral("en"),
                                      const QList<ArcadeSkillResults> &skills = {})
{
    // An id other than the two named here gets the last pair of modules.
    const QStringList modules = [&] {
        if (assessmentId == QLatin1String("memory_check"))
            return QStringList{QStringLiteral("cargo_recall")};
        if (assessmentId == QLatin1String("maths_profile"))
            return QStringList{QStringLiteral("meteor_maths"), QStringLiteral("mission_supplies")};
        return QStringList{QStringLiteral("space_radar"), QStringLiteral("colour_clash")};
    }();
    QList<ArcadeGameSession> rounds;
    ArcadeTime at = startedAt;
    for (qsizetype i = 0; i < modules.size(); ++i) {
        // value() covers short lists: a missing duration becomes 60000 ms, and missing skills are
        // empty, which makes moduleRound() fill them in. For maths_profile with {30000}, the
        // second module starts after 30 s and the battery ends after 90 s.
        rounds.append(moduleRound(resultId, modules.at(i), at, durationsMs.value(i, 60000), correct, difficulty,
                                  language, QStringLiteral("learner-1"), skills.value(i)));
        at = rounds.constLast().completedAt();
    }
    return ArcadeAssessmentResult(resultId, QStringLiteral("learner-1"), assessmentId,
                                  QStringLiteral("arcade-assessment-v1"), at, rounds);
}

} // namespace battery_rounds
