// The signed-in persona and the purge of the centres' cached rows.

#include "data/database/sign_in_rows.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/database/database_hooks.h"
#include "data/database/database_schema.h"
#include "data/database/db_values.h"
#include "data/database/local_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {
// Five attempts mean at most four waits, of 120, 240, 360 and 480 ms: 1.2 seconds of back-off in
// total before giving up.
constexpr int kIdentitySaveAttempts = 5;
constexpr std::chrono::milliseconds kIdentityRetryStep = 120ms;

// Compact JSON text for a single column; an empty list becomes [] rather than blank text.
QString jsonTextArray(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}
} // namespace

// A failed write is logged and not thrown, so the caller cannot tell from the result whether the
// state was stored. A persona that is blank after trimming returns before any lock or table is
// touched.
QCoro::Task<> SignInRows::saveIdentityAuthState(IdentityAuthState state, DbWriteScope scope)
{
    const QString persona = state.persona.trimmed();
    if (persona.isEmpty())
        co_return;

    // Built once, outside the retry loop, so each attempt writes the same values, including the
    // same updated_at however long the retries take.
    QVariantMap row;
    row.insert(QStringLiteral("persona"), persona);
    row.insert(QStringLiteral("user_id"), dbvalues::storedText(state.userId.trimmed()));
    row.insert(QStringLiteral("roles_json"), jsonTextArray(state.roles));
    row.insert(QStringLiteral("franchise_slug"), dbvalues::storedText(state.franchiseSlug.trimmed()));
    row.insert(QStringLiteral("guardian_slug"), dbvalues::storedText(state.guardianSlug.trimmed()));
    row.insert(QStringLiteral("student_slugs_json"), jsonTextArray(state.studentSlugs));
    row.insert(QStringLiteral("cloud_connected"), state.cloudConnected ? 1 : 0);
    row.insert(QStringLiteral("updated_at"), Clock::nowMs());

    for (int attempt = 1;; ++attempt) {
        // Declared outside the try because C++ does not allow co_await in a catch handler: the
        // handler only records the text, and the wait happens after it.
        QString error;
        try {
            // The lock is taken anew for each attempt and never held during the back-off.
            auto attemptTask = withDbWriteLock(
                [row](DbWriteScope) -> QCoro::Task<> {
                    SqliteDatabase db = co_await LocalDatabase::instance().database();
                    co_await DatabaseSchema::ensureIdentityAuthStateTable(db);
                    co_await db.insert(QStringLiteral("identity_auth_state"), row, ConflictAlgorithm::Replace);
                },
                scope);
            co_await std::move(attemptTask);
            co_return;
        } catch (...) {
            error = describeError(std::current_exception());
        }
        const QString lower = error.toLower();
        // The decision rests on the lower-cased error text, so a change in how describeError words
        // a lock error would switch the retries off.
        const bool locked = lower.contains(QStringLiteral("database is locked")) || lower.contains(QStringLiteral("sqlite_error: 5"));
        // Only a lock error is retried; any other error falls through to the warning on its first
        // attempt. The wait grows with the attempt number.
        if (locked && attempt < kIdentitySaveAttempts) {
            co_await QCoro::sleepFor(kIdentityRetryStep * attempt);
            continue;
        }
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] identity_auth_state save failed after %1 attempts: %2")
                                               .arg(attempt)
                                               .arg(error);
        co_return;
    }
}

// Unlike the identity save, this makes one attempt and lets an error reach the caller.
QCoro::Task<> SignInRows::purgeFranchiseScopedCache(QStringList franchiseIds, DbWriteScope scope)
{
    QStringList ids;
    QSet<QString> seen;
    // Trims, drops blanks and removes repeats while keeping first-seen order: " 7 ", "7" and ""
    // leave just "7".
    for (const QString &raw : franchiseIds) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    // With no usable id, nothing is locked or deleted, and no empty IN list is built.
    if (ids.isEmpty())
        co_return;

    auto purgeTask = withDbWriteLock(
        [ids](DbWriteScope) -> QCoro::Task<> {
            SqliteDatabase db = co_await LocalDatabase::instance().database();
            // The ids are bound as arguments, not spliced into the SQL. The same clause and
            // argument list serve all four deletes, so placeholders and args must stay equal in
            // number.
            const QString placeholders = sqlPlaceholders(ids.size());
            QVariantList args;
            for (const QString &id : ids)
                args.append(id);
            auto deletes = db.transaction([placeholders, args](SqliteTransaction txn) -> QCoro::Task<> {
                const QString where = QStringLiteral(" WHERE franchise_id IN (") + placeholders + QLatin1Char(')');
                co_await txn.execute(QStringLiteral("DELETE FROM schedule") + where, args);
                // Runs on the transaction itself, ahead of the deletes below it; a delete on a
                // missing table would fail and undo the schedule delete too.
                co_await DatabaseHooks::instance().ensureRosterTables(txn);
                co_await txn.execute(QStringLiteral("DELETE FROM schedule_weekly_days") + where, args);
                co_await txn.execute(QStringLiteral("DELETE FROM catchup_requests") + where, args);
                co_await txn.execute(QStringLiteral("DELETE FROM students") + where, args);
            });
            co_await std::move(deletes);
        },
        scope);
    co_await std::move(purgeTask);
    qCInfo(lcDatabase).noquote() << QStringLiteral("🧹 Purged local franchise cache for ids=[") + ids.join(QStringLiteral(", "))
            + QLatin1Char(']');
}
