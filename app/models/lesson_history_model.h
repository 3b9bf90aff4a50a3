#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The value's text form, trimmed; empty for an absent or null value.
QString historyText(const QVariant &value);

// The four lesson keys every result row of a finished lesson carries: "lesson_context",
// "lesson_completed_at", "lesson_status" and "lesson_sections_json". What the session's saved
// rows already hold (an earlier finish of the same session) is kept, not overwritten.
QVariantMap lessonHistoryMetadata(bool home, bool allDone, const QDateTime &now, const QList<QVariantMap> &rows,
                                  const QVariantList &sections, bool inClass);
