#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// A learner's completed home lessons as result rows of the common shape, so screens can merge
// them with the results saved on this device and in the cloud.

// The rows of one completed catch-up assignment: its report rows, or one "lesson_done" row.
QList<QVariantMap> buildHomeTaskResultRows(const QJsonObject &assignment);

// The rows of every completed assignment of the learner, in the node API's order. A failure gives
// an empty list, or with `throwOnError` reaches the caller.
QCoro::Task<QList<QVariantMap>> loadCompletedHomeResults(QString studentSlug, bool throwOnError = false);
