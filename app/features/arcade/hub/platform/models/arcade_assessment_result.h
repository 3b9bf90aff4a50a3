#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class OrderedJsonObject;

// A finished battery check: one round per module of its definition, in module order.
class ArcadeAssessmentResult
{
public:
    // Four hours: the longest a check may take from its first round's start to its completion.
    static constexpr qint64 maxSpanMicroseconds = 14400000000;

    ArcadeAssessmentResult(QString resultId, QString playerId, QString assessmentId, QString protocolVersion,
                           ArcadeTime completedAt, QList<ArcadeGameSession> modules);

    const QString &resultId() const { return m_resultId; }
    const QString &playerId() const { return m_playerId; }
    const QString &assessmentId() const { return m_assessmentId; }
    const QString &protocolVersion() const { return m_protocolVersion; }
    ArcadeTime completedAt() const { return m_completedAt; }
    const QList<ArcadeGameSession> &modules() const { return m_modules; }

    // The sum of the rounds' durations.
    qint64 durationMs() const;
    // The first round's start and language (the completion time and "" for a result without rounds,
    // which no reader accepts).
    ArcadeTime startedAt() const;
    QString language() const;

    // The same player, check and protocol, and round by round the same game, difficulty,
    // language, attempts, content and measurement versions.
    bool isComparableTo(const ArcadeAssessmentResult &other) const;

    // The rules one module round keeps inside a result: round `index` of `module` in result
    // `resultId` of `playerId`, completed by `completedAt`, after the rounds `earlier` (the ones
    // before it, in module order).
    static bool moduleFollowsProtocol(const ArcadeGameSession &round, qsizetype index, const QString &module,
                                      const QString &resultId, const QString &playerId, ArcadeTime completedAt,
                                      const QList<ArcadeGameSession> &earlier);

    // "version" 1, "resultId", "playerId", "assessmentId", "protocolVersion", "completedAt",
    // "modules".
    OrderedJsonObject toJson() const;
    // Reads a stored result (a map as ExactJson::parse gives it) under its check's full protocol.
    // Throws FormatException with the rule's sentence or the round reader's own; nothing is repaired.
    static ArcadeAssessmentResult fromJson(const QVariantMap &map);

    bool operator==(const ArcadeAssessmentResult &) const = default;

private:
    QString m_resultId;
    QString m_playerId;
    QString m_assessmentId;
    QString m_protocolVersion;
    ArcadeTime m_completedAt;
    QList<ArcadeGameSession> m_modules;
};
