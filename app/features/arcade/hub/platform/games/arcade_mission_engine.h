#pragma once

#include "features/arcade/hub/platform/data/arcade_story_content.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/services/game_kit/rules/arcade_mission_trial.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// One judged answer of a mission.
struct ArcadeMissionResponse
{
    bool correct = false;
    // space_radar only: a target trial was let pass.
    bool omission = false;
    // space_radar only: a wait trial was tapped.
    bool commission = false;
    // Kept only for a correct tap in space_radar or colour_clash.
    std::optional<qint64> reactionMs;

    bool operator==(const ArcadeMissionResponse &) const = default;
};

// One space mission of eight trials: the trial to show, the judging of each answer and, once the
// eighth is in, the finished round. Trials come from a given list of eight or from the game's own
// maker. Used from the screen's event loop only.
class ArcadeMissionEngine
{
public:
    static constexpr int total = 8;

    // One of the nine mission games this engine plays.
    static bool isMissionGame(const QString &gameId);

    // The level is clamped to 1..5. Throws ArgumentError("Unsupported Arcade mission.") for a game
    // outside the nine or a given list that is not eight trials long. `random` makes the engine's
    // own trials and shuffles their options; it must outlive the engine.
    ArcadeMissionEngine(int level, QString gameId, std::optional<QList<ArcadeMissionTrial>> trials,
                        QString language, QRandomGenerator &random = *QRandomGenerator::global());

    const QString &gameId() const { return m_gameId; }
    const QString &language() const { return m_language; }
    int level() const { return m_level; }
    const std::optional<QList<ArcadeMissionTrial>> &trials() const { return m_trials; }
    const QList<ArcadeMissionResponse> &responses() const { return m_responses; }
    // The trial to show now; after the eighth answer it stays on the eighth trial.
    const ArcadeMissionTrial &current() const { return m_current; }
    bool complete() const { return m_responses.size() >= total; }
    int correct() const;
    // The response window of a radar trial: the trial's own, else 2200 − 180 × level ms.
    qint64 focusWindow() const;

    // The language code, lower-cased, starts with "af".
    bool afrikaans() const;
    QString tr(const QString &english, const QString &afrikaans) const;

    // Judges `value` (the chosen option, or none when nothing was tapped) against `current`,
    // records it and moves on. Throws StateError("This mission has already finished.") after the
    // eighth answer, ArgumentError for a negative `elapsedMs` and ArgumentError("Choose a shown
    // option.") for a value that is not an option; a failed answer changes nothing.
    ArcadeMissionResponse answer(const std::optional<QString> &value, qint64 elapsedMs);

    // The finished round; `skills` are the game's skill ids, each scored correct / 8. Throws
    // StateError("Complete the mission before recording it.") before the eighth answer.
    ArcadeGameSession session(const QString &sessionId, const QString &playerId, ArcadeTime startedAt,
                              ArcadeTime completedAt, qint64 durationMs, const QString &deviceType,
                              const QStringList &skills) const;

private:
    ArcadeMissionTrial nextTrial();
    ArcadeMissionTrial wordTrial();
    ArcadeMissionTrial storyTrial();
    ArcadeMissionTrial focusTrial() const;
    ArcadeMissionTrial mathsTrial();
    ArcadeMissionTrial suppliesTrial();
    ArcadeMissionTrial logicTrial();
    ArcadeMissionTrial brainTrial();
    ArcadeMissionTrial memoryTrial();
    ArcadeMissionTrial visualTrial();

    ArcadeMissionTrial numberTrial(const QString &prompt, qint64 answer, const QString &clue);
    // The answer and then the others, duplicates dropped, cut to four and shuffled.
    QStringList options(const QString &answer, const QStringList &others);
    int draw(int bound);
    template<typename T>
    void shuffle(QList<T> &list);
    QStringList colourNames() const;
    QString deckKey() const;
    int recorded() const { return int(m_responses.size()); }

    QString m_gameId;
    QString m_language;
    int m_level;
    std::optional<QList<ArcadeMissionTrial>> m_trials;
    QRandomGenerator *m_random;
    QList<ArcadeMissionResponse> m_responses;
    std::array<bool, total> m_focusTargets{};
    int m_streak = 0;
    int m_bestStreak = 0;
    // Per "<language>:<level>", the engine's shuffled copy of the content, made on first use.
    QHash<QString, QList<ArcadeStoryItem>> m_storyDecks;
    QHash<QString, QList<QStringList>> m_wordDecks;
    ArcadeMissionTrial m_current;
};
