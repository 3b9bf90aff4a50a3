#pragma once

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "core/utils/ordered_json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// One player's device journal as held in memory between reading and writing it.
struct StoredArcadeState
{
    static constexpr qsizetype maxSessions = 2000;
    static constexpr qsizetype maxChecks = 1000;
    static constexpr qsizetype maxDigests = 10000;
    static constexpr qsizetype maxPendingLearning = 10000;

    // Learning observations not yet accepted by the family service, oldest queued first. The
    // order is the queue's and survives a restart.
    QList<std::pair<QString, OrderedJsonObject>> learningPending;
    QSet<QString> learningPendingKeys;
    QMap<QString, QString> learningDigests;
    ArcadeProfile profile;
    // Oldest completion first.
    QList<ArcadeGameSession> sessions;
    QHash<QString, QString> sessionDigests;
    qint64 practiceXp = 0;
    QSet<QString> achievements;
    QSet<QString> claimedChallenges;
    qint64 currentStreak = 0;
    qint64 bestStreak = 0;
    std::optional<QString> lastPlayDay;
    std::optional<QString> practiceDay;
    qint64 practiceDayXp = 0;
    QMap<QString, qint64> practiceGameDayXp;
    QList<QuickReadingCheckResult> assessmentResults;
    QHash<QString, QString> assessmentDigests;
    QList<ArcadeAssessmentResult> batteryResults;
    QHash<QString, QString> batteryDigests;
    // An observation was queued since the document was read; never stored.
    bool learningChanged = false;

    // The compact texts of the rounds and queued observations last written, each beside the value
    // it was written from, so the next write of a copy of this document writes only what is new. A
    // text is used only for a value equal to its own; never stored.
    struct WrittenParts;
    mutable std::shared_ptr<WrittenParts> written;

    // Reads a stored document of `playerKey` strictly. Throws FormatException with the journal's
    // sentences, TypeError for a missing part or a value of the wrong kind, or the round, check and
    // profile readers' own errors.
    static StoredArcadeState read(const QByteArray &text, const QString &playerKey);
    // The whole document as compact JSON in its key order.
    QByteArray write() const;

    bool hasPendingLearning(const QString &key) const { return learningPendingKeys.contains(key); }
    void queueLearning(const QString &key, const OrderedJsonObject &observation);
};
