#pragma once

#include "features/services/game_kit/rules/arcade_mission_trial.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The random source of one generation: a 32-bit linear congruential generator. draw(n) moves the
// state to state × 1664525 + 1013904223 (mod 2^32) and gives (state div 65536) mod n.
class CognitiveChallengeRandom
{
public:
    explicit CognitiveChallengeRandom(quint32 seed) : m_state(seed) {}

    int draw(int bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 16) % quint32(bound));
    }
    quint32 state() const { return m_state; }

private:
    quint32 m_state;
};

// The difficulty of the cognitive mission games, one step per track and level, and the trials of
// those games at a step: the same inputs always give the same eight trials, so the rewards service
// can check issued trials against them.
class CognitiveChallenge
{
public:
    // track × 5 + level − 5 (1 to 25) for a track and a level each 1 to 5. Throws ArgumentError
    // "Invalid cognitive track" for anything else.
    static int stepFor(int track, int level);

    // The eight trial maps of "space_scan", "space_radar", "cargo_recall" or "colour_clash" in
    // "en" or "af" (exactly) at a stage 1..3 and a step 1..25, as ExactJson gives maps (integers
    // as qint64, an absent radar answer as null). Only the low 32 bits of `seed` count. Throws
    // ArgumentError("Invalid cognitive selection") for any other input.
    static QList<QVariantMap> maps(const QString &game, const QString &language, int stage, qint64 seed, int step);
    // The same eight trials, each read with ArcadeMissionTrial::fromJson.
    static QList<ArcadeMissionTrial> generate(const QString &game, const QString &language, int stage, qint64 seed,
                                              int step);
};
