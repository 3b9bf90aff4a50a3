#pragma once

#include "data/database/db_write_lock.h"
#include "data/database/learner_rows.h"
#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

// A learner's lesson settings: the settings columns of the learner row, the snapshot this device
// keeps of them in `student_settings`, and the outbox row that carries a change to the backend.
class LearnerSettingsRows
{
public:
    // A copy of a learner row every lesson screen can use: canonical language ("English" when
    // unknown; `online_language` filled when blank), level 1..14 ("1" when unknown), a story slug
    // (a placeholder replaced by an older key's story), percept files as file codes, and blanks
    // filled from the built-in defaults of the learner's language and level. Reads no table and
    // never fails.
    static QCoro::Task<QVariantMap> normalizeStudentLessonDefaults(QVariantMap row);

    // Writes those of `fields` that are updatable columns (the rest is dropped; 0 when none is
    // left). With `mirrorSettings`, the settings snapshot and its outbox row are written in the
    // same transaction; when a row changed, the roster sync follows once this call has returned.
    static QCoro::Task<int> updateStudentBySlug(QString slug, QVariantMap fields, bool mirrorSettings = true,
                                                DbWriteScope scope = {});
    // What a caller writes inside the transaction of a learner change, given the settings snapshot
    // built from the changed row (empty without a row).
    using StudentChangeStep = std::function<QCoro::Task<>(SqliteTransaction txn, QVariantMap snapshot)>;
    // The same update and the snapshot rewritten in place, in one transaction with `alsoInTransaction`
    // (where a caller queues the outbox row that carries the change); no outbox row of its own.
    static QCoro::Task<int> saveStudentDashboardSettings(QVariantMap settings, QString slug, DbWriteScope scope = {},
                                                         StudentChangeStep alsoInTransaction = {});
    // Grade and language edits (ArgumentError for any other key), written to the learner row and
    // its snapshot in one transaction. `requireCurrent` throws when the edit no longer belongs to
    // the current session; it runs before the transaction and again inside it, so it must not
    // wait for the database.
    static QCoro::Task<> cacheStudentProfilePatch(QString slug, QVariantMap patch, std::function<void()> requireCurrent,
                                                  DbWriteScope scope = {});
    // A finished lesson moved the learner on: the level, and the story also as its label, with the
    // settings snapshot and its outbox row in the same transaction. Takes no lock.
    static QCoro::Task<> updateStudentOnlineStoryLevel(QString level, QString slug, QString story);

    // Writes an online patch (with `updated_at`); with `fillEmptyOnly` only into the row's empty
    // columns. The caller holds the write lock.
    static QCoro::Task<> patchStudentOnlineSettingsUnlocked(bool fillEmptyOnly, QVariantMap patch, QString slug);
    // The learner's settings as this device keeps them in `student_settings`: the row's values as
    // stored, the sections as a list, no `online_language` and no eye-exercise columns. Empty
    // without a row.
    static QCoro::Task<QVariantMap> buildStudentSettingsSnapshot(QString slug);
    // The outbox payload of a settings change under the backend's names: the snapshot, then the
    // changed fields over it.
    static QVariantMap mapSnapshotToIdentity(const QVariantMap &snapshot, const QVariantMap &changed);
    static const QStringList &updatableStudentColumns();
    // Those of `fields` that are updatable columns; the whitelist keeps a caller's map from naming
    // any other column.
    static QVariantMap updatableStudentFields(const QVariantMap &fields);

private:
    friend class LearnerRows;

    static QCoro::Task<int> updateStudentBySlugUnlocked(QString slug, QVariantMap fields, bool mirrorSettings);
    static QCoro::Task<QVariantMap> buildStudentSettingsSnapshotIn(SqliteExecutor db, QString slug);
    // Inside the transaction of a learner change: rewrites the snapshot and queues it for the
    // backend, stamped with `scope`. Nothing without a row.
    static QCoro::Task<> mirrorStudentSettingsIn(SqliteTransaction txn, QString slug, QVariantMap changed,
                                                        std::optional<QString> scope);
    // The centre roster sync of the learner, started without waiting.
    static void startRosterSync(QString slug);
    static QCoro::Task<> writeStudentSettingsRow(SqliteExecutor db, QString slug, QVariantMap snapshot);
};
