#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QString>
#include <QVariant>

#include <optional>

// The fields every own-reward game fills when its result becomes a finished game for the hub's
// save. The game ends at `now` and started its duration earlier ("estimatedStart" 1); it has no
// practice XP yet and leaves the app version and device type to the save's stamp.
struct ArcadeGameCapture
{
    static inline const QString kMeasurement = QStringLiteral("arcade-indicators-v1");

    ArcadeGameCapture(QString sessionId, QString playerId, QString gameId, ArcadeTime now)
        : sessionId(std::move(sessionId)), playerId(std::move(playerId)), gameId(std::move(gameId)), now(now)
    {
    }

    QString sessionId;
    QString playerId;
    QString gameId;
    ArcadeTime now;
    qint64 durationMs = 0;
    int difficulty = 1;
    qint64 correct = 0;
    qint64 incorrect = 0;
    qint64 attempts = 0;
    std::optional<qint64> level;
    std::optional<qint64> score;
    std::optional<double> accuracy;
    qint64 xpEarned = 0;
    qint64 revezUnits = 0;
    ArcadeSkillResults skills;
    ArcadeExtraMetrics metrics{{QStringLiteral("estimatedStart"), qint64(1)}};
    QString language;
    QString contentVersion;

    ArcadeGameSession build() const;

    // The value when it is held as an integer; none for a real, a text or nothing.
    static std::optional<qint64> integerValue(const QVariant &value);
};
