/*
 * Builds reading check results, Reading Booster rounds and a whole platform snapshot in memory, so
 * a test can state scores and times instead of playing. Its readingCheck drives the real check
 * engine through every question, while boosterRun lays four rounds end to end. Both give plain
 * values that snapshot puts into one stored state, read at a fixed moment. A test that compares
 * local dates has to call fixTimeZone first, since the times passed in are UTC.
 */
#pragma once

// Journal snapshots built from values: reading checks answered to a chosen score, Reading
// Booster runs and rounds, in a time zone the tests fix.

#include "../arcade_practice_rounds.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/stored_arcade_state.h"

#include <QByteArray>

#include <cmath>
#include <ctime>

namespace insight_snapshots {

// Default player of readingCheck. As an inline variable it is one object shared by the sources
// that include this header.
inline const QString kPlayer = QStringLiteral("arcade_player:7");

// Johannesburg is two hours ahead of UTC all year, so 23:30 UTC on 4 March falls on 5 March there.
// That makes day changes predictable on any machine.
inline void fixTimeZone()
{
    qputenv("TZ", "Africa/Johannesburg");
    // Makes the C library read TZ again; without it a zone that was already loaded could stay in
    // use.
    tzset();
}

// A check on `passageId` answered so that each skill reaches the given share of its questions.
inline QuickReadingCheckResult readingCheck(const QString &sessionId, const char *completedAt, double comprehension,
                                            double wordRecognition,
                                            const QString &passageId = QStringLiteral("check-v2-en-1-bus"),
                                            const QString &language = QStringLiteral("en"), int level = 1,
                                            const QString &playerId = kPlayer)
{
    QuickReadingCheckEngine engine(ArcadeReadingPassage::restore(passageId, language, level));
    QHash<QString, int> given;
    QHash<QString, int> total;
    // Totals per skill are needed before the first answer, because a share turns into a number of
    // right answers only when the skill's question count is known.
    for (const ArcadeReadingQuestion &question : engine.passage().questions)
        ++total[question.skill];
    while (const std::optional<ArcadeReadingQuestion> question = engine.current()) {
        // Skills other than these two get a share of 1.0 and are therefore answered right
        // throughout.
        const double share = question->skill == QLatin1String("comprehension")      ? comprehension
                             : question->skill == QLatin1String("word_recognition") ? wordRecognition
                                                                                     : 1.0;
        // Right answers come first within a skill. With a share of 0.5 and two questions,
        // lround(1.0) is 1, so the first is right and the second wrong; with three, lround(1.5) is
        // 2.
        const bool right = given[question->skill] < std::lround(share * total.value(question->skill));
        ++given[question->skill];
        // Takes the first option that differs from the answer, so the wrong choice is the same on
        // each run. It stays empty if no option differs.
        QString wrong;
        for (const QString &option : question->options) {
            if (option != question->answer) {
                wrong = option;
                break;
            }
        }
        engine.answer(right ? question->answer : wrong, 1000);
    }
    const ArcadeTime done = practice_rounds::moment(completedAt);
    // The start lies three minutes before completion, which matches the 180000 milliseconds passed
    // along; change both together.
    return engine.result(done - std::chrono::minutes(3), done, 180000, playerId, sessionId, QStringLiteral("macOS"),
                         std::chrono::seconds(60));
}

// One complete Reading Booster run of four rounds, `minutes` long in all, starting at `start`.
inline QList<ArcadeGameSession> boosterRun(const QString &runId, const char *start, int minutes,
                                           const QString &language = QStringLiteral("en"))
{
    const QStringList games{QStringLiteral("word_rocket"), QStringLiteral("spelling_bee"), QStringLiteral("hangman"),
                            QStringLiteral("story_detective")};
    QList<ArcadeGameSession> rounds;
    ArcadeTime at = practice_rounds::moment(start);
    // Widened to qint64 before multiplying, so long runs don't overflow an int. The division
    // leaves no remainder, as 60000 is a multiple of 4: ten minutes give 150000 ms a round.
    const qint64 each = qint64(minutes) * 60000 / 4;
    for (qsizetype i = 0; i < games.size(); ++i) {
        // Advances before the round is built, so a ten-minute run has its rounds at 2.5, 5, 7.5
        // and 10 minutes after the start.
        at += std::chrono::milliseconds(each);
        rounds.append(practice_rounds::Round()
                          .id(runId + QLatin1Char('-') + QString::number(i))
                          .game(games.at(i))
                          .inPack(QStringLiteral("reading_booster"), runId, i)
                          .at(at)
                          .lasting(each)
                          .in(language));
    }
    return rounds;
}

inline ArcadePlatformSnapshot snapshot(const QList<QuickReadingCheckResult> &checks,
                                       const QList<ArcadeGameSession> &rounds,
                                       const QString &language = QStringLiteral("en"),
                                       std::optional<ArcadeAgeBand> band = std::nullopt,
                                       const QList<ArcadeAssessmentResult> &battery = {})
{
    StoredArcadeState state;
    state.profile = ArcadeProfile(band, std::nullopt, language, 1);
    state.sessions = rounds;
    state.assessmentResults = checks;
    state.batteryResults = battery;
    // The snapshot's moment is fixed, so results don't depend on the day the tests run. Checks and
    // rounds meant as past ones need earlier times.
    return ArcadePlatformSnapshot(state, practice_rounds::moment("2025-06-01T12:00:00Z"));
}

} // namespace insight_snapshots
