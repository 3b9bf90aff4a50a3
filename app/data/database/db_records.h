#pragma once

#include "core/app_exception.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// One activity type of one lesson session, summed over the session's rows of that type.
struct LessonSectionScore
{
    QString type;
    qint64 totalQuestions = 0;
    qint64 correctAnswers = 0;
    double percent = 0.0;   // 0..100
};

// What recording a finished lesson's XP did. A default value is the empty result.
struct LessonCompletionAwardResult
{
    bool recorded = false;        // true when this call wrote the lesson's XP
    qint64 xpAwarded = 0;         // written now, or found already recorded
    qint64 previousXpTotal = 0;
    qint64 xpTotal = 0;
    qint64 xpToday = 0;
    // The "XP_ADD" outbox row queued with the award; empty when none was.
    QString xpUploadRowId;
};

// The sync scope an outbox row queued by the database is stamped with.
struct OutboxStamp
{
    std::optional<QString> scope;
};

// An outbox row to queue inside the transaction of the change it reports.
struct OutboxRowRequest
{
    QString entityId;
    QString entityType;
    QString op;
    QVariantMap payload;
    std::optional<QString> scope;
};

// What recording a finished game's XP did. A default value is "not applied".
struct StudentGameXpAwardResult
{
    bool applied = false;   // true when this call recorded the award
};
