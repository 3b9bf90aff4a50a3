#pragma once

// Shared by the outbox service's parts (node_sync_service*.cpp). In their coroutines a task built
// from a lambda with captures is made in its own statement and awaited in the next, never inside
// one co_await expression.

#include "backend/sync/outbox_payload.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace {
const QString kLessonCompleted = QStringLiteral("LESSON_COMPLETED");
const QString kSaveStudentSettings = QStringLiteral("SAVE_STUDENT_SETTINGS");
const QString kSaveSelectedFile = QStringLiteral("SAVE_SELECTED_FILE");
const QString kScheduleSyncDay = QStringLiteral("SCHEDULE_SYNC_DAY");
const QString kCatchupComplete = QStringLiteral("CATCHUP_COMPLETE");
const QString kXpAdd = QStringLiteral("XP_ADD");

const QString kSettingsUpdatedAtKey = QStringLiteral("_settingsUpdatedAtMs");
const QString kUpgradeRequired = QStringLiteral("REWARDS_UPGRADE_REQUIRED");
const QString kTable = QStringLiteral("sync_queue");

// Whether a failed row may be sent again now.
inline bool isDue(const QVariant &nextAttemptAt, qint64 now)
{
    return !nextAttemptAt.isValid() || nextAttemptAt.isNull() || nextAttemptAt.toLongLong() <= now;
}

inline QString column(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

inline QJsonValue stampFor(const std::optional<QString> &scope)
{
    return scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null);
}

// The learner of an "XP_ADD" row.
inline QString rewardStudent(const QJsonObject &payload, const QString &entityId)
{
    return outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(entityId.trimmed());
}

// The learner of a "SAVE_SELECTED_FILE" row.
inline QString fileChoiceLearner(const QJsonObject &payload, const QString &entityId)
{
    return outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(entityId);
}
} // namespace
