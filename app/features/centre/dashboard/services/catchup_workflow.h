#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one row format of a catch-up lesson in every merged list, and the merge of the device's
// rows, the saved workflow and the node API's assignments into one list in which each lesson
// stands once. Pure: inputs are never changed.
//
// A normalised row carries `student_slug`, `day`, `slot` (trimmed text), `target` ("home" or
// "center"), `status` (lower case), `assigned_at`, `completed_at`, `remote_id` (text, "" when
// unknown), `payload` (a map), `local_id` on device rows, and after a merge `workflow_key`;
// every other key of the source row stays beside them.

// A source row in the catch-up row format; `local` marks a row of the device's table.
QVariantMap normalizeCatchup(const QVariantMap &row, bool local = false);

// A map copied; a text parsed as JSON and read again; anything else (broken JSON too) {}.
QVariantMap catchupPayload(const QVariant &value);

// Cached rows as they are, then device rows, then remote rows, merged lesson by lesson; every
// row of the answer has its `workflow_key`. Rows without a learner slug are dropped.
QList<QVariantMap> reconcileCatchupWorkflow(const QList<QVariantMap> &device, const QList<QVariantMap> &cached,
                                            const QList<QVariantMap> &remote = {});

bool catchupIsDone(const QVariantMap &row);
bool catchupIsActive(const QVariantMap &row);
// The compact JSON array of the row's raw learner slug, target, day and slot.
QString catchupLessonKey(const QVariantMap &row);
