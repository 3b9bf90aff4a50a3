#pragma once

#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Synced learning result rows of one learner seen the way the arcade sees rounds saved on a
// device: each practice row is rebuilt as a round and the arcade's own skill insights decide what
// the rounds show. Pure: no I/O, no state.
class LearningObservationInsights
{
public:
    LearningObservationInsights() = delete;

    // The evidence per game id. Rows of another kind, or with a missing or wrongly typed key, are
    // passed over; without a single round the report is not asked and the result is empty.
    // Throws the report's errors: ArgumentError("A scoped Arcade player is required.") for a blank
    // `learnerId`, StateError("An Arcade evidence identity changed.") for two differing rows with
    // one id.
    static QHash<QString, ArcadeActivityEvidence> project(const QList<QJsonObject> &rows, const QString &learnerId);

    // The value when it is a JSON integer (a number with a fraction, a bool or a text is not).
    static std::optional<qint64> integerOf(const QJsonValue &value);
};
