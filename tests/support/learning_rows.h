#pragma once

// Rows of a learning-results answer as the family service sends them: a valid practice round of
// "word_rocket" and a valid check of "quick_reading_check", each with per-case overrides.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

namespace learning_rows {

inline const QString kLearner = QStringLiteral("learner-1");

inline QJsonObject with(QJsonObject row, const QJsonObject &overrides)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The row without `keys` (a QJsonObject cannot hold an undefined value to say so).
inline QJsonObject without(QJsonObject row, const QStringList &keys)
{
    for (const QString &key : keys)
        row.remove(key);
    return row;
}

inline QString isoText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A fixed-level round of 10 attempts completed at `completedAt`, started a minute earlier.
inline QJsonObject practice(const QString &id, const QDateTime &completedAt, double accuracy = 0.8,
                            const QJsonObject &overrides = {})
{
    const int correct = int(accuracy * 10 + 0.5);
    QJsonObject row{{"kind", "practice"},
                    {"id", id},
                    {"learnerId", kLearner},
                    {"gameId", "word_rocket"},
                    {"startedAt", isoText(completedAt.addSecs(-60))},
                    {"completedAt", isoText(completedAt)},
                    {"durationMs", 55000},
                    {"difficulty", 2},
                    {"correct", correct},
                    {"incorrect", 10 - correct},
                    {"attempts", 10},
                    {"accuracy", accuracy},
                    {"language", "en"},
                    {"contentVersion", "word-rocket-v2"},
                    {"protocol", "arcade-assessment-fixed-v1"},
                    {"adaptive", false},
                    {"reactionTimeMedian", 1200}};
    return with(row, overrides);
}

inline QJsonObject check(const QString &id, const QDateTime &completedAt, const QJsonObject &overrides = {})
{
    QJsonObject row{{"kind", "check"},
                    {"id", id},
                    {"learnerId", kLearner},
                    {"gameId", "quick_reading_check"},
                    {"startedAt", isoText(completedAt.addSecs(-120))},
                    {"completedAt", isoText(completedAt)},
                    {"durationMs", 110000},
                    {"difficulty", 1},
                    {"correct", 4},
                    {"incorrect", 1},
                    {"attempts", 5},
                    {"language", "en"},
                    {"contentVersion", "check-v2-en-1-bus"},
                    {"protocol", "check-v2-en-1-bus:arcade-reading-v1"}};
    return with(row, overrides);
}

inline QJsonObject answer(const QJsonArray &items, const QJsonValue &hasMore = false)
{
    return QJsonObject{{"items", items}, {"hasMore", hasMore}};
}

} // namespace learning_rows
