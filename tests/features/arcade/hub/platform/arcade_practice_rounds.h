/*
 * Builds ArcadeGameSession values from a struct whose defaults describe a complete round, with
 * chained setters for the fields a test cares about. build() derives the start time, skill values,
 * errors and score, then passes everything on by position. The conversion operator calls it
 * wherever a session is expected. Setters change the object they are called on, so copy a shared
 * base before varying it.
 */
#pragma once

// Practice rounds as a finished game writes them: one field changed at a time from a valid round.

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <chrono>
#include <optional>

namespace practice_rounds {

inline ArcadeTime moment(const char *text)
{
    // Dereferences the parsed time unchecked, so the text must be a valid time with its zone.
    return *ArcadeTimeText::parse(QString::fromLatin1(text));
}

// Unchanged, a round has 6 of 8 correct and lasts one minute, from 09:59 to 10:00 UTC.
struct Round
{
    // Each new Round starts with this same id; a test that needs to tell several rounds apart sets
    // its own.
    QString sessionId = QStringLiteral("round-1");
    QString playerId = QStringLiteral("arcade_player:7");
    QString gameId = QStringLiteral("meteor_maths");
    std::optional<ArcadePackActivity> pack;
    ArcadeTime completedAt = moment("2024-03-01T10:00:00Z");
    qint64 durationMs = 60000;
    int difficulty = 2;
    qint64 correct = 6;
    qint64 attempts = 8;
    // None: the game recorded no accuracy of its own.
    std::optional<double> accuracy;
    ArcadeExtraMetrics extraMetrics;
    QString language = QStringLiteral("en");
    QString contentVersion = QStringLiteral("content-v1");
    QString measurementVersion = QStringLiteral("arcade-practice-v1");
    qint64 practiceXp = 0;
    qint64 xpEarned = 0;
    qint64 revezEarnedUnits = 0;
    std::optional<double> reactionTimeMedian;
    std::optional<qint64> omissionErrors;
    std::optional<qint64> commissionErrors;
    // From start to completion; none: exactly durationMs.
    std::optional<qint64> spanMs;

    // Setters return a reference to the object itself. A chain on a temporary must therefore be
    // copied or converted to a session within the same statement.
    Round &id(const QString &value) { sessionId = value; return *this; }
    Round &game(const QString &value) { gameId = value; return *this; }
    Round &player(const QString &value) { playerId = value; return *this; }
    Round &at(const char *text) { completedAt = moment(text); return *this; }
    Round &at(ArcadeTime value) { completedAt = value; return *this; }
    Round &lasting(qint64 ms) { durationMs = ms; return *this; }
    // Moves the start and leaves durationMs alone: spanning(90000) on the default round starts it
    // at 09:58:30 but still reports 60000 ms.
    Round &spanning(qint64 ms) { spanMs = ms; return *this; }
    Round &level(int value) { difficulty = value; return *this; }
    Round &score(qint64 right, qint64 tries) { correct = right; attempts = tries; return *this; }
    Round &accurate(double value) { accuracy = value; return *this; }
    Round &metric(const QString &name, const QVariant &value) { extraMetrics.append({name, value}); return *this; }
    Round &in(const QString &value) { language = value; return *this; }
    Round &earning(qint64 practice, qint64 xp, qint64 revezUnits)
    {
        practiceXp = practice;
        xpEarned = xp;
        revezEarnedUnits = revezUnits;
        return *this;
    }
    Round &responses(double medianMs, qint64 missed, qint64 distractors)
    {
        reactionTimeMedian = medianMs;
        omissionErrors = missed;
        commissionErrors = distractors;
        return *this;
    }
    Round &content(const QString &value) { contentVersion = value; return *this; }
    Round &inPack(const QString &packId, const QString &run, qint64 index)
    {
        pack = ArcadePackActivity{packId, run, index};
        return *this;
    }

    ArcadeGameSession build() const
    {
        // A recorded accuracy wins over the counts. Without one the default gives 6 / 8 = 0.75,
        // and a round without attempts gives 0.0 instead of dividing by zero.
        const double skillValue = accuracy.value_or(attempts > 0 ? double(correct) / double(attempts) : 0.0);
        ArcadeSkillResults skills;
        // A game outside the catalogue gets no skills instead of an error, so tests can build
        // rounds of unknown games.
        if (const std::optional<ArcadeGameDefinition> definition = ArcadeGameRepository::byId(gameId)) {
            for (const QString &skill : definition->skills)
                skills.append({skill, skillValue});
        }
        // The arguments are positional, and neighbours of the same type would swap silently. The
        // default round passes 2 errors and a score of 600. `accuracy` goes in as recorded, so it
        // stays empty even though the skills received a computed value.
        return ArcadeGameSession(sessionId, playerId, gameId, pack,
                                 completedAt - std::chrono::milliseconds(spanMs.value_or(durationMs)), completedAt,
                                 durationMs,
                                 difficulty, correct, attempts - correct, attempts, difficulty, correct * 100,
                                 omissionErrors, commissionErrors, std::nullopt, accuracy, std::nullopt,
                                 reactionTimeMedian, std::nullopt, practiceXp, xpEarned, revezEarnedUnits, skills,
                                 extraMetrics, QStringLiteral("1.0.0"),
                                 QStringLiteral("desktop"), measurementVersion, language, contentVersion);
    }

    // Implicit by design: it lets a braced list of Rounds become a list of sessions.
    operator ArcadeGameSession() const { return build(); }
};

} // namespace practice_rounds
