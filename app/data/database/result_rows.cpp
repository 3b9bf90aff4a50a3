// Result rows: the writers, the cloud copy of each written row, and the reads built on them.

#include "data/database/result_rows.h"

#include "data/database/local_database.h"
#include "data/database/db_values.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/database_hooks.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString kResults = QStringLiteral("results");
const QString kLessonDone = QStringLiteral("lesson_done");

// The columns a result row may carry; every other key of a caller's map stays out of the table.
const QStringList kStorableKeys = {
    QStringLiteral("student_slug"),   QStringLiteral("level"),         QStringLiteral("story"),
    QStringLiteral("total_questions"), QStringLiteral("correct_answers"), QStringLiteral("score"),
    QStringLiteral("date_taken"),     QStringLiteral("type"),          QStringLiteral("session_id"),
    QStringLiteral("reading_wpm"),    QStringLiteral("wpm"),           QStringLiteral("lpm"),
    QStringLiteral("xp_awarded"),     QStringLiteral("lesson_context"), QStringLiteral("lesson_completed_at"),
    QStringLiteral("lesson_status"),  QStringLiteral("lesson_sections_json"), QStringLiteral("story_label"),
};

// The only columns updateLessonHistoryMetadata may change. Scores, XP and the keys that identify a
// row cannot be altered through it.
const QStringList kLessonHistoryKeys = {QStringLiteral("lesson_context"), QStringLiteral("lesson_completed_at"),
                                        QStringLiteral("lesson_status"), QStringLiteral("lesson_sections_json")};

// Rows of a session that count for its accuracy: question rows other than the completion marker.
const QString kQuestionRowsOfSession = QStringLiteral(
    "student_slug = ? AND session_id = ? AND COALESCE(LOWER(type), '') <> 'lesson_done' AND total_questions > 0");

// The caller's whole map with the prepared values laid over it: keys without a column still
// reach the cloud copy.
QVariantMap cloudRow(QVariantMap original, const QVariantMap &prepared)
{
    // Prepared values win over the caller's: an empty type in the original becomes "unknown" in
    // the copy as well.
    for (auto it = prepared.cbegin(); it != prepared.cend(); ++it)
        original.insert(it.key(), it.value());
    return original;
}

// Brings the types into the form deleteSessionTypes compares with, in the order given: " Quiz",
// "quiz" and "" become the single entry "quiz".
QStringList distinctLowerTypes(const QStringList &types)
{
    QStringList out;
    for (const QString &type : types) {
        const QString normalized = type.trimmed().toLower();
        if (!normalized.isEmpty() && !out.contains(normalized))
            out.append(normalized);
    }
    return out;
}

// Takes an executor, so it can run alone or as a step of a transaction. LOWER is applied to the
// column only, so the types must come in lower case to match. The list must not be empty.
QCoro::Task<int> deleteSessionTypes(SqliteExecutor db, QString sessionId, QString studentSlug, QStringList types)
{
    // Values bind by position: learner, session, then one per placeholder in the IN list.
    QVariantList args{studentSlug, sessionId};
    for (const QString &type : types)
        args.append(type);
    co_return co_await db.remove(kResults,
                                 QStringLiteral("student_slug = ? AND session_id = ? AND LOWER(type) IN (")
                                     + sqlPlaceholders(types.size()) + QLatin1Char(')'),
                                 args);
}

// No value for a total of 0 or less, so "nothing was asked" stays distinct from 0 percent.
// Dividing as double keeps fractions: 7 of 8 gives 87.5. The result is not limited to 100.
std::optional<double> percentOf(qint64 correct, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    return double(correct) / double(total) * 100.0;
}

// A stored score as a number; none for SQL NULL and for text that is not a number.
std::optional<double> scoreOf(const QVariant &value)
{
    if (dbvalues::isNone(value))
        return std::nullopt;
    bool ok = false;
    const double score = value.toDouble(&ok);
    return ok ? std::optional<double>(score) : std::nullopt;
}

// Runs detached from the writer that caused it, so no caller could handle an exception. It is
// logged here and goes no further.
QCoro::Task<> refreshReportCard(QString studentSlug)
{
    try {
        co_await DatabaseHooks::instance().refreshReportCardSnapshot(studentSlug);
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] report card refresh failed slug=%1: %2")
                                               .arg(studentSlug, describeError(std::current_exception()));
    }
}

// Both parameters are held by value because this outlives the call that launched it.
QCoro::Task<> copyResultToCloud(QVariantMap row, QString studentSlug)
{
    try {
        co_await DatabaseHooks::instance().copyResultToCloud(row);
    } catch (...) {
        // The repository reports failure as false; one that throws still never reaches the writer.
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] result cloud copy failed slug=%1: %2")
                                               .arg(studentSlug, describeError(std::current_exception()));
    }
    // Stands after the try block, so the report card is refreshed once the copy attempt is over,
    // whether that worked or threw.
    ErrorZone::launch(refreshReportCard(studentSlug));
}
} // namespace

QString LocalDatabase::localTimestamp()
{
    return Clock::localTimestamp();
}

// Reads any stored value as an integer without ever failing: what cannot be read is 0. Numbers are
// rounded, so 2.5 gives 3 and -2.5 gives -3, while text has to be a whole number already.
qint64 LocalDatabase::asInt(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return 0;
        constexpr double kLimit = 9.2e18;   // inside qint64, so llround cannot overflow
        // Numbers beyond the limit settle at the end of the range instead of overflowing.
        if (number >= kLimit)
            return std::numeric_limits<qint64>::max();
        if (number <= -kLimit)
            return std::numeric_limits<qint64>::min();
        return std::llround(number);    // halves away from zero
    }
    // Compiled once and reused. "42" and "-7" match, while "12.5", "4e2" and an empty text do not
    // and give 0.
    static const QRegularExpression wholeInteger(QStringLiteral("^[+-]?[0-9]+$"));
    QString text = textOf(value).trimmed();
    if (!wholeInteger.match(text).hasMatch())
        return 0;
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    bool ok = false;
    // Digits alone do not guarantee a fit: a number too long for qint64 fails here and gives 0,
    // unlike an oversized double, which takes the limit.
    const qint64 parsed = text.toLongLong(&ok);
    return ok ? parsed : 0;
}

// Builds the map that goes into the table: known columns only, with type and date filled in. It
// throws ArgumentError without a student_slug and touches no database, so callers run it before
// they delete or write anything.
QVariantMap ResultRows::prepareResult(const QVariantMap &row)
{
    QVariantMap prepared;
    // A key without a column would make the insert fail. The row id is not among the storable keys
    // either, so an id in the caller's map is dropped.
    for (const QString &key : kStorableKeys) {
        if (row.contains(key))
            prepared.insert(key, row.value(key));
    }
    if (textOf(prepared.value(QStringLiteral("student_slug"))).isEmpty())
        throw ArgumentError(QStringLiteral("insertResult: missing student_slug"));
    // A label of blanks is no label.
    if (prepared.contains(QStringLiteral("story_label")) && textOf(prepared.value(QStringLiteral("story_label"))).trimmed().isEmpty())
        prepared.remove(QStringLiteral("story_label"));
    // Gives every prepared row a type, which the deletes by type and the grouping in the
    // statistics rely on.
    if (textOf(prepared.value(QStringLiteral("type"))).isEmpty())
        prepared.insert(QStringLiteral("type"), QStringLiteral("unknown"));
    // Covers a missing date as well as one passed as null. The history reads sort by this column.
    if (dbvalues::isNone(prepared.value(QStringLiteral("date_taken"))))
        prepared.insert(QStringLiteral("date_taken"), LocalDatabase::localTimestamp());
    const QVariant score = prepared.value(QStringLiteral("score"));
    // A score that arrives as text is stored as a number, so " 87.5 " becomes 87.5. Text that is
    // not a finite number is left as it came.
    if (score.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = score.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            prepared.insert(QStringLiteral("score"), number);
    }
    return prepared;
}

// Starts the cloud copy in the background and returns at once, so the writer neither waits for it
// nor fails with it. Call it only after the local write has succeeded.
void ResultRows::syncInsertedResult(QVariantMap row)
{
    const QString studentSlug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    if (studentSlug.isEmpty())
        return;
    ErrorZone::launch(copyResultToCloud(std::move(row), studentSlug));
}

// Stores one row and then starts its cloud copy. If the local write fails, the error is logged and
// passed on, and the copy is never started.
QCoro::Task<> ResultRows::insertResult(QVariantMap row)
{
    const QVariantMap prepared = prepareResult(row);
    qCDebug(lcDatabase).noquote() << QStringLiteral("📥 insertResult(filtered): ") + dbvalues::jsonText(prepared);
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        co_await db.insert(kResults, prepared, ConflictAlgorithm::Replace);
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("❌ insertResult failed: ") + describeError(std::current_exception());
        throw;
    }
    qCInfo(lcDatabase).noquote() << QStringLiteral("✅ insertResult: row inserted for %1 (%2)")
                                        .arg(textOf(prepared.value(QStringLiteral("student_slug"))),
                                             textOf(prepared.value(QStringLiteral("type"))));
    // The row is not needed after this point, so it is moved into the merged copy.
    syncInsertedResult(cloudRow(std::move(row), prepared));
}

// Deletes the session's rows of the given types and inserts the new one. The types are the
// caller's choice and need not include the type of the new row.
QCoro::Task<> ResultRows::replaceResultForSession(QStringList types, QVariantMap row)
{
    const QString studentSlug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    if (studentSlug.isEmpty())
        throw ArgumentError(QStringLiteral("replaceResultForSession: missing student_slug"));
    const QString sessionId = textOf(row.value(QStringLiteral("session_id"))).trimmed();
    const QStringList replaced = distinctLowerTypes(types);

    // Prepared before anything is deleted, and replaced in one transaction: a row that cannot be
    // stored leaves the session's earlier result in place.
    const QVariantMap prepared = prepareResult(row);
    qCDebug(lcDatabase).noquote() << QStringLiteral("📥 insertResult(filtered): ") + dbvalues::jsonText(prepared);
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        auto writes = db.transaction([prepared, sessionId, studentSlug, replaced](SqliteTransaction txn) -> QCoro::Task<> {
            // Without a session id or any usable type there is nothing to replace, and the call
            // becomes a plain insert.
            if (!sessionId.isEmpty() && !replaced.isEmpty())
                co_await deleteSessionTypes(txn, sessionId, studentSlug, replaced);
            co_await txn.insert(kResults, prepared, ConflictAlgorithm::Replace);
        });
        co_await std::move(writes);
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("❌ insertResult failed: ") + describeError(std::current_exception());
        throw;
    }
    qCInfo(lcDatabase).noquote() << QStringLiteral("✅ insertResult: row inserted for %1 (%2)")
                                        .arg(textOf(prepared.value(QStringLiteral("student_slug"))),
                                             textOf(prepared.value(QStringLiteral("type"))));
    // Outside the try block and after the transaction, so the cloud hears only of a row that is
    // really stored.
    syncInsertedResult(cloudRow(std::move(row), prepared));
}

// An empty argument deletes nothing and returns 0, which also keeps an empty IN list from being
// built. Only the local table is changed, and no cloud copy is started.
QCoro::Task<int> ResultRows::deleteResultsForSessionTypes(QString sessionId, QString studentSlug, QStringList types)
{
    if (studentSlug.isEmpty() || sessionId.isEmpty() || types.isEmpty())
        co_return 0;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await deleteSessionTypes(db, sessionId, studentSlug, types);
}

// Replaces a finished lesson's rows in one transaction, together with the optional outbox entry.
// It returns the text queueSync gave for that entry, or an empty string when none was asked for or
// an argument was blank.
QCoro::Task<QString> ResultRows::replaceLessonCompletionResults(QList<QVariantMap> rows, QString sessionId, QString studentSlug,
                                                                std::optional<OutboxRowRequest> queue)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    if (slug.isEmpty() || session.isEmpty() || rows.isEmpty())
        co_return QString();

    // Two lists that run in step: the caller's rows for the cloud and the filtered rows for the
    // table. The loop at the end pairs them by index.
    QList<QVariantMap> copies;
    QList<QVariantMap> prepared;
    QStringList types;
    // Works on a copy of each row and stamps it with the trimmed learner and session, so the
    // delete and the inserts agree on the key. A row that prepareResult refuses throws here,
    // before anything has been deleted.
    for (QVariantMap row : rows) {
        row.insert(QStringLiteral("student_slug"), slug);
        row.insert(QStringLiteral("session_id"), session);
        const QVariantMap ready = prepareResult(row);
        // Taken from the prepared row, so an empty type is already "unknown". Only the types being
        // written are cleared, and the session's rows of other types stay.
        const QString type = textOf(ready.value(QStringLiteral("type"))).trimmed().toLower();
        if (!types.contains(type))
            types.append(type);
        copies.append(row);
        prepared.append(ready);
    }

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // Shared between this coroutine and the lambda: the lambda captures the pointer by value, and
    // both still see the same string once the transaction is over.
    auto queued = std::make_shared<QString>();
    auto writes = db.transaction([prepared, session, slug, types, queue, queued](SqliteTransaction txn) -> QCoro::Task<> {
        // The delete must come first. After the insert it would match the new rows too, since they
        // carry the same session and types.
        co_await deleteSessionTypes(txn, session, slug, types);
        co_await txn.insertAll(kResults, prepared);
        // Queued in the same transaction, so the rows are not stored without their outbox entry,
        // nor the entry without its rows.
        if (queue)
            *queued = co_await LocalDatabase::queueSync(txn, queue->entityId, queue->entityType, queue->op, queue->payload, queue->scope);
    });
    co_await std::move(writes);

    // One background copy per row, started only after the transaction has succeeded.
    for (qsizetype i = 0; i < copies.size(); ++i)
        syncInsertedResult(cloudRow(copies.at(i), prepared.at(i)));
    co_return *queued;
}

// Fills in details on a session's completion row. It creates no row: if the session has none, the
// update matches nothing and no copy is started.
QCoro::Task<> ResultRows::updateLessonHistoryMetadata(QVariantMap metadata, QString sessionId, QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    if (slug.isEmpty() || session.isEmpty())
        co_return;
    QVariantMap values;
    for (const QString &key : kLessonHistoryKeys) {
        // Null values are skipped, so a column can be set or changed here but not cleared.
        if (!dbvalues::isNone(metadata.value(key)))
            values.insert(key, metadata.value(key));
    }
    // An update needs at least one column to set.
    if (values.isEmpty())
        co_return;

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    auto writes = db.transaction<QList<QVariantMap>>(
        [values, session, slug](SqliteTransaction txn) -> QCoro::Task<QList<QVariantMap>> {
            // Update and read-back share this condition. None of the changed columns occur in it,
            // so the same rows match again and come back complete, as the cloud copy needs them.
            const QString where = QStringLiteral("student_slug = ? AND session_id = ? AND LOWER(type) = 'lesson_done'");
            co_await txn.update(kResults, values, where, {slug, session});
            co_return co_await txn.rawQuery(QStringLiteral("SELECT * FROM results WHERE ") + where, {slug, session});
        });
    const QList<QVariantMap> updated = co_await std::move(writes);
    // The cloud copy of a completion row is keyed by learner, session and type: this replaces it.
    for (const QVariantMap &row : updated)
        syncInsertedResult(row);
}

// Builds the row from fixed arguments, so it needs no key filter. It goes straight into the table:
// prepareResult is not run, no cloud copy is started, and a database error reaches the caller.
QCoro::Task<qint64> ResultRows::insertResultSafe(int correctAnswers, QString story, QString studentSlug, int totalQuestions,
                                                 QString type, double score)
{
    QVariantMap row;
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("story"), story);
    row.insert(QStringLiteral("total_questions"), totalQuestions);
    row.insert(QStringLiteral("correct_answers"), correctAnswers);
    row.insert(QStringLiteral("score"), score);
    row.insert(QStringLiteral("date_taken"), LocalDatabase::localTimestamp());
    row.insert(QStringLiteral("type"), type);
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.insert(kResults, row, ConflictAlgorithm::Replace);
}

// Works on the local table only. An unknown id matches no row.
QCoro::Task<int> ResultRows::deleteResult(qint64 id)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.remove(kResults, QStringLiteral("id = ?"), {id});
}

// Never throws for a database error: it logs the error and returns an empty list, which looks to
// the caller like a learner without results.
QCoro::Task<QList<QVariantMap>> ResultRows::getAllResultsBySlug(QString studentSlug)
{
    QString error;
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        // Rows whose date_taken is not a readable date give NULL and sort last.
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT * FROM results WHERE student_slug = ? ORDER BY datetime(date_taken) DESC"), {studentSlug});
        qCDebug(lcDatabase).noquote() << QStringLiteral("🧾 getAllResultsBySlug(\"%1\") -> %2 rows").arg(studentSlug).arg(rows.size());
        co_return rows;
    } catch (...) {
        // The text has to be made inside the handler, because std::current_exception is empty once
        // the handler has ended.
        error = describeError(std::current_exception());
    }
    qCWarning(lcDatabase).noquote() << QStringLiteral("❌ getAllResultsBySlug failed: ") + error;
    co_return QList<QVariantMap>();
}

// Adds up the questions before dividing, so larger exercises weigh more: 9 of 10 and 1 of 2 make
// 10 of 12, about 83.3 percent, and not the 70 that averaging 90 and 50 would give.
QCoro::Task<std::optional<double>> ResultRows::getSessionAccuracyPercent(QString sessionId, QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    if (slug.isEmpty() || session.isEmpty())
        co_return std::nullopt;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT SUM(total_questions) AS total, SUM(correct_answers) AS correct FROM results WHERE ")
            + kQuestionRowsOfSession,
        {slug, session});
    // SUM over no matching rows still returns one row, holding NULLs. The total then reads as 0
    // and percentOf gives no value.
    const QVariantMap sums = rows.value(0);
    co_return percentOf(LocalDatabase::asInt(sums.value(QStringLiteral("correct"))), LocalDatabase::asInt(sums.value(QStringLiteral("total"))));
}

// One entry per type with its summed questions. Sorting by the lowest row id lists the sections in
// the order in which they were first stored.
QCoro::Task<QList<LessonSectionScore>> ResultRows::getSessionSectionScores(QString sessionId, QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    if (slug.isEmpty() || session.isEmpty())
        co_return QList<LessonSectionScore>();
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> groups = co_await db.rawQuery(
        QStringLiteral("SELECT type, SUM(total_questions) AS total, SUM(correct_answers) AS correct, MIN(id) AS first_id "
                       "FROM results WHERE ")
            + kQuestionRowsOfSession + QStringLiteral(" GROUP BY type ORDER BY first_id ASC"),
        {slug, session});
    QList<LessonSectionScore> scores;
    for (const QVariantMap &group : groups) {
        LessonSectionScore score;
        const QVariant type = group.value(QStringLiteral("type"));
        // Rows with a NULL type get this far because the shared condition turns NULL into an empty
        // text before comparing. They are shown under a general name.
        score.type = dbvalues::isNone(type) ? QStringLiteral("lesson") : textOf(type);
        score.totalQuestions = LocalDatabase::asInt(group.value(QStringLiteral("total")));
        score.correctAnswers = LocalDatabase::asInt(group.value(QStringLiteral("correct")));
        // Held within 0 to 100 for display, so 12 correct of 10 shows as 100.
        score.percent = std::clamp(percentOf(score.correctAnswers, score.totalQuestions).value_or(0.0), 0.0, 100.0);
        scores.append(score);
    }
    co_return scores;
}

// Finds the newest session with answered questions, leaving out the current one if it is given,
// and returns its summed accuracy. Without a current session id this is simply the newest session.
QCoro::Task<std::optional<double>> ResultRows::getPreviousLessonAccuracyPercent(std::optional<QString> currentSessionId,
                                                                                QString studentSlug)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return std::nullopt;
    // A blank session id is no session, as for the writers.
    QString where = QStringLiteral("student_slug = ? AND session_id IS NOT NULL AND TRIM(session_id) <> '' "
                                   "AND COALESCE(LOWER(type), '') <> 'lesson_done' AND total_questions > 0");
    // The arguments must follow the order of the placeholders, so the optional session is appended
    // to both the condition and this list.
    QVariantList args{slug};
    if (currentSessionId) {
        where += QStringLiteral(" AND session_id <> ?");
        args.append(*currentSessionId);
    }
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // datetime() brings the stored dates into one form before they are compared. Sessions without
    // a readable date give NULL, which sorts last in descending order, so they are chosen only
    // when no other is left.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT session_id, SUM(total_questions) AS total, SUM(correct_answers) AS correct, "
                       "MAX(datetime(date_taken)) AS latest FROM results WHERE ")
            + where
            + QStringLiteral(" GROUP BY session_id HAVING SUM(total_questions) > 0 ORDER BY latest DESC LIMIT 1"),
        args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return percentOf(LocalDatabase::asInt(rows.first().value(QStringLiteral("correct"))), LocalDatabase::asInt(rows.first().value(QStringLiteral("total"))));
}

// Collects a learner's figures in one nested map. The count and averages cover every row,
// completion rows included, because no type is filtered out here.
QCoro::Task<QVariantMap> ResultRows::getStudentStats(QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // Newest first, which the slot filling and the two story entries below depend on.
    const QList<QVariantMap> all = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM results WHERE student_slug = ? ORDER BY date_taken DESC"), {studentSlug});
    const QList<QVariantMap> counted = co_await db.rawQuery(
        QStringLiteral("SELECT COUNT(*) AS cnt FROM results WHERE student_slug = ?"), {studentSlug});
    const QList<QVariantMap> averaged = co_await db.rawQuery(
        QStringLiteral("SELECT AVG(score) AS avg_score FROM results WHERE student_slug = ?"), {studentSlug});
    const QList<QVariantMap> byType = co_await db.rawQuery(
        QStringLiteral("SELECT type, COUNT(*) AS sessions, AVG(score) AS avg_score, MAX(date_taken) AS last_date "
                       "FROM results WHERE student_slug = ? GROUP BY type ORDER BY type"),
        {studentSlug});

    // All five keys exist from the start with an invalid value, which is how fill recognises a
    // slot that is still open.
    QVariantMap latest{{QStringLiteral("comp"), QVariant()},
                       {QStringLiteral("spell"), QVariant()},
                       {QStringLiteral("percepSpell"), QVariant()},
                       {QStringLiteral("currentStory"), QVariant()},
                       {QStringLiteral("previousStory"), QVariant()}};
    // A slot takes the newest row of its kind that has a numeric score.
    const auto fill = [&latest](const QString &slot, const QVariant &score) {
        // The first numeric score wins. If the newest row has no score, the next has 80 and an
        // older one 60, the slot gets 80 and keeps it.
        const std::optional<double> number = scoreOf(score);
        if (number && !latest.value(slot).isValid())
            latest.insert(slot, *number);
    };
    for (const QVariantMap &row : all) {
        const QString type = textOf(row.value(QStringLiteral("type"))).toLower();
        const QVariant score = row.value(QStringLiteral("score"));
        if (type.contains(QLatin1String("comp")))
            fill(QStringLiteral("comp"), score);
        // Types are matched by parts of their name: "spelling" fills spell, "percep_spelling"
        // fills percepSpell, and "percep_reading" fills neither.
        const bool spell = type.contains(QLatin1String("spell"));
        const bool percep = type.contains(QLatin1String("percep"));
        if (spell && !percep)
            fill(QStringLiteral("spell"), score);
        if (spell && percep)
            fill(QStringLiteral("percepSpell"), score);
    }
    // These two come from the newest and second newest rows whatever their type, so both can name
    // the same story.
    if (!all.isEmpty())
        latest.insert(QStringLiteral("currentStory"), textOf(all.at(0).value(QStringLiteral("story"))));
    if (all.size() > 1)
        latest.insert(QStringLiteral("previousStory"), textOf(all.at(1).value(QStringLiteral("story"))));

    // Each row is wrapped in a QVariant so that the lists can be nested in the returned map.
    QVariantList byTypeList;
    for (const QVariantMap &row : byType)
        byTypeList.append(row);
    QVariantList allList;
    for (const QVariantMap &row : all)
        allList.append(row);
    // AVG gives NULL when there is no score to average, and that is reported as 0.
    const QVariant average = averaged.value(0).value(QStringLiteral("avg_score"));
    const QVariantMap overall{{QStringLiteral("sessions"), LocalDatabase::asInt(counted.value(0).value(QStringLiteral("cnt")))},
                              {QStringLiteral("avgScore"), dbvalues::isNone(average) ? 0.0 : average.toDouble()}};
    co_return QVariantMap{{QStringLiteral("overall"), overall},
                          {QStringLiteral("byType"), byTypeList},
                          {QStringLiteral("allResults"), allList},
                          {QStringLiteral("latest"), latest}};
}
