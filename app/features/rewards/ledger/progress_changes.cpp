/*
 * Announces learner progress changes through one shared object that is never deleted, by queuing
 * the signals on that object's thread.
 */
#include "features/rewards/ledger/progress_changes.h"

#include <QMetaObject>

ProgressChanges &ProgressChanges::instance()
{
    static auto *s_instance = new ProgressChanges();
    return *s_instance;
}

void ProgressChanges::notify(const QString &studentId, bool fromCloud)
{
    ProgressChanges *changes = &instance();
    // changed() goes out before localChanged(), and the captured copies outlive the caller's
    // string.
    QMetaObject::invokeMethod(
        changes,
        [changes, studentId, fromCloud] {
            Q_EMIT changes->changed(studentId);
            if (!fromCloud)
                Q_EMIT changes->localChanged(studentId);
        },
        Qt::QueuedConnection);
}

#include "moc_progress_changes.cpp"
