#pragma once

#include "data/database/sqlite_database.h"
#include "features/rewards/ledger/rewards/lesson_recovery_gate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The device's durable record of lesson rewards, per owner scope and learner: each lesson reward
// session as first saved, the original answers of every issued assessment, the sections claimed
// and the whole-lesson completion, and how each claim was settled (0 pending, 1 settled with a
// verified receipt, -1 declined). Evidence, once stored, never changes: repeating the same value
// succeeds without writing, a different one fails with a StateError and writes nothing.
// Nothing is ever deleted.
class LessonRewardJournal
{
public:
    static LessonRewardJournal &instance();

    // The four tables, created when missing; every operation runs it first.
    static QCoro::Task<> ensureTables(SqliteExecutor db);

    QCoro::Task<> save(QString owner, QString slug, QString sessionId, QVariantMap session);
    // The stored session document; none without a row. FormatException for an unreadable text.
    QCoro::Task<std::optional<QVariantMap>> read(QString owner, QString slug, QString sessionId);
    // One original answer of `module` ("spelling" or another assessed section).
    QCoro::Task<> answer(QString owner, QString slug, QString sessionId, qint64 questionId, QString answer, QString module);
    // The reading choices of the whole round: "A" to "D", or "" for an unanswered question.
    QCoro::Task<> readingRound(QString owner, QString slug, QString sessionId, QStringList choices);
    // The stored answers of a section in question order.
    QCoro::Task<QStringList> answers(QString owner, QString slug, QString sessionId, QString module);
    // Records the section's claim row (pending) once; sends the progress notice.
    QCoro::Task<> completeSection(QString owner, QString slug, QString sessionId, QString module);
    // Settles the section's claim: a receipt (not declined) always settles it, as the service paid;
    // a decline changes only a claim still pending. Sends the progress notice, even without a row.
    QCoro::Task<> settleSection(QString owner, QString slug, QString sessionId, QString module, bool declined = false,
                                std::optional<QVariantMap> receipt = std::nullopt);
    // The section rows (owner, slug, session_id, module, receipt text or null, settled) in the
    // order they were claimed, of one session when `id` is given.
    QCoro::Task<QList<QVariantMap>> sectionRows(QString owner, QString slug, std::optional<QString> id = std::nullopt);
    // Records the whole-lesson completion: the sorted section ids.
    QCoro::Task<> complete(QString owner, QString slug, QString sessionId, QStringList sections);
    // Settles the whole-lesson completion where one is recorded; a decline changes only a pending one.
    QCoro::Task<> settle(QString owner, QString slug, QString sessionId, bool declined = false);
    // The journal rows (all six columns) with a completion still pending, in the order saved.
    QCoro::Task<QList<QVariantMap>> pending(QString owner, QString slug);
    // The learners with anything pending under `owner`: journal learners first, each once.
    QCoro::Task<QStringList> pendingStudents(QString owner);

    // The one claim gate of the journal: single flight and back-off of its claims.
    LessonRecoveryGate &gate() { return *m_gate; }

    // Tests: forgets this run's in-memory state (a fresh gate).
    void resetForTesting();

private:
    LessonRewardJournal() : m_gate(std::make_unique<LessonRecoveryGate>()) {}

    std::unique_ptr<LessonRecoveryGate> m_gate;
};
