/*
 * Turns the collected fields of a finished game into a session, and reads integers out of loosely
 * typed values.
 */
#include "features/arcade/hub/platform/launch/arcade_game_captures.h"

#include <chrono>

ArcadeGameSession ArcadeGameCapture::build() const
{
    // The arguments are matched by position, so their order must follow the session's constructor;
    // the start is derived as `now` less the duration.
    return ArcadeGameSession(sessionId, playerId, gameId, std::nullopt, now - std::chrono::milliseconds(durationMs), now,
                             durationMs, difficulty, correct, incorrect, attempts, level, score, std::nullopt,
                             std::nullopt, std::nullopt, accuracy, std::nullopt, std::nullopt, std::nullopt, 0,
                             xpEarned, revezUnits, skills, metrics, QString(), QString(), kMeasurement, language,
                             contentVersion);
}

std::optional<qint64> ArcadeGameCapture::integerValue(const QVariant &value)
{
    // Judged by the stored type, not by convertibility: 3.0 and "3" both give none.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}
