/*
 * Stores assessments in SQLite, one row per session, and rebuilds them from those rows. Each
 * awaited operation starts in database(), which opens the connection, lets ensureTable() create or
 * widen the tables, and notes the connection id in a process-wide atomic. Writes pass through
 * rowOf() and replace the whole row, while reads pass through fromRow(), which assembles JSON for
 * EvaluationSession::fromJson(). Lists drop a row that fromRow() rejects, but single loads throw
 * for it. postSavesBeforeStop() awaits nothing and relies on the noted id, so it works only after
 * database() has succeeded once.
 */
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_database.h"
#include "data/database/sqlite_worker.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cmath>

namespace {
// The SQL texts in this file spell both table names out again, so a rename has to change them
// together with these constants.
const QString kEvaluations = QStringLiteral("evaluations");
const QString kJourneyProgress = QStringLiteral("evaluation_journey_progress");

// One column of `evaluations`. A new column needs an entry in the table below, a value in rowOf()
// and a place in one of the reading lists or in fromRow() itself.
struct EvaluationColumn
{
    const char *name;
    // Type and constraints, pasted into both CREATE TABLE and ALTER TABLE. SQLite refuses to add a
    // NOT NULL column without a non-null default, so a later column that is NOT NULL has to carry
    // a DEFAULT.
    const char *definition;
    // True makes ensureTable() add the column to an existing table that lacks it. False columns
    // are created only with the table itself.
    bool later;
};

// The table in column order; "later" columns are added to tables of older builds that lack them.
constexpr EvaluationColumn kEvaluationColumns[] = {
    {"id", "TEXT PRIMARY KEY", false},
    {"studentId", "TEXT NOT NULL", false},
    {"zentaroStudentSlug", "TEXT", true},
    {"remoteEvaluationSlug", "TEXT", true},
    {"studentName", "TEXT NOT NULL DEFAULT ''", true},
    {"language", "TEXT NOT NULL DEFAULT 'english'", true},
    {"grade", "INTEGER NOT NULL", false},
    {"path", "TEXT NOT NULL DEFAULT 'scientific'", true},
    {"oneMinuteReadingScore", "INTEGER", true},
    {"gradedReadingSpeed", "REAL", true},
    {"comprehensionScore", "REAL", true},
    {"readingLevelUsed", "INTEGER", true},
    {"formPerceptionInputs", "TEXT", true},
    {"formPerceptionTotal", "INTEGER", true},
    {"formPerceptionBand", "INTEGER", true},
    {"sequenceInputs", "TEXT", true},
    {"sequenceTotal", "INTEGER", true},
    {"sequenceBand", "INTEGER", true},
    {"auditoryInputs", "TEXT", true},
    {"auditoryTotal", "INTEGER", true},
    {"auditoryBand", "INTEGER", true},
    {"dominantEye", "TEXT", true},
    {"dominantEar", "TEXT", true},
    {"dominantHand", "TEXT", true},
    {"crossDominance", "INTEGER", true},
    {"eyeMovementNote", "TEXT NOT NULL DEFAULT ''", true},
    {"spellingGrade", "TEXT NOT NULL DEFAULT ''", true},
    {"spellingTerm", "TEXT NOT NULL DEFAULT ''", true},
    {"wilkinsTest", "INTEGER", true},
    {"spacialRelationsInputs", "TEXT", true},
    {"spacialRelationsTotal", "INTEGER", true},
    {"spacialRelationsBand", "INTEGER", true},
    {"syncStatus", "TEXT NOT NULL DEFAULT 'pending'", true},
    {"infoCurrentReadingSpeed", "INTEGER", true},
    {"infoProgressReadingSpeed", "INTEGER", true},
    {"infoCurrentComprehension", "REAL", true},
    {"infoTestLevel", "INTEGER", true},
    {"infoCurrentLevel", "INTEGER", true},
    {"infoNoClasses", "INTEGER", true},
    {"infoFeedback", "TEXT NOT NULL DEFAULT ''", true},
    {"infoExtrasJson", "TEXT NOT NULL DEFAULT '{}'", true},
    {"sections_json", "TEXT NOT NULL", false},
    {"report_json", "TEXT", false},
    {"reportGenerated", "INTEGER NOT NULL DEFAULT 0", false},
    {"lastUpdated", "TEXT NOT NULL", false},
};

// Read through textOf() even when the column is NULL, so these keys are present in the JSON in
// every case.
const char *const kTextColumns[] = {"id", "studentId", "studentName", "eyeMovementNote", "spellingGrade", "spellingTerm",
                                    "infoFeedback"};
// A NULL here leaves the key out of the JSON, which keeps "not set" apart from an empty text.
const char *const kOptionalTextColumns[] = {"zentaroStudentSlug", "remoteEvaluationSlug", "dominantEye", "dominantEar",
                                            "dominantHand", "lastUpdated"};
// Read as whole numbers, with NULL passed on as JSON null. The two flags at the end are stored as
// 1 or 0 by storedFlag() and so are read as numbers too.
const char *const kIntegerColumns[] = {"oneMinuteReadingScore", "readingLevelUsed", "formPerceptionTotal",
                                       "formPerceptionBand", "sequenceTotal", "sequenceBand", "auditoryTotal",
                                       "auditoryBand", "spacialRelationsTotal", "spacialRelationsBand",
                                       "infoCurrentReadingSpeed", "infoProgressReadingSpeed", "infoTestLevel",
                                       "infoCurrentLevel", "infoNoClasses", "crossDominance", "wilkinsTest"};
const char *const kRealColumns[] = {"gradedReadingSpeed", "comprehensionScore", "infoCurrentComprehension"};
// Lists of whole numbers kept as JSON text, written by storedIntList() and read by
// decodeIntList().
const char *const kInputColumns[] = {"formPerceptionInputs", "sequenceInputs", "auditoryInputs", "spacialRelationsInputs"};

// Joins the column table into one statement, beginning "id TEXT PRIMARY KEY, studentId TEXT NOT
// NULL". IF NOT EXISTS leaves an existing table as it is, which is why ensureTable() also has to
// add columns one by one.
QString createEvaluationsSql()
{
    QStringList columns;
    for (const EvaluationColumn &column : kEvaluationColumns)
        columns.append(QLatin1String(column.name) + QLatin1Char(' ') + QLatin1String(column.definition));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS evaluations (%1)").arg(columns.join(QStringLiteral(", ")));
}

// True for a column missing from the row, where QVariantMap::value() returns an invalid QVariant,
// as well as for a stored NULL.
bool storedNone(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// An empty optional becomes an invalid QVariant, which storedNone() recognises on reading. A score
// of 0 therefore stays distinct from a score that was never entered.
QVariant storedOptional(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant storedOptional(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant storedOptional(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Keeps three states apart: yes is 1, no is 0 and unanswered is an invalid QVariant.
QVariant storedFlag(const std::optional<bool> &value)
{
    return value ? QVariant(*value ? 1 : 0) : QVariant();
}

QString storedJson(const QJsonValue &value)
{
    return QString::fromUtf8(json::compact(value));
}

// The list 3, 0, 5 becomes the text [3,0,5]. An empty list becomes [] and not NULL.
QString storedIntList(const QList<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return storedJson(array);
}

// A number column: a whole number, a real or NULL; text in it makes the row unreadable.
QJsonValue storedNumber(const QVariantMap &row, const char *column, bool integer)
{
    const QVariant value = row.value(QLatin1String(column));
    // NULL is an allowed state and must be tested before the type check, which would otherwise
    // reject it.
    if (storedNone(value))
        return QJsonValue(QJsonValue::Null);
    // fromRow() catches this exception and reports the whole row as unreadable.
    if (!isNumberVariant(value))
        throw FormatException(QStringLiteral("The column %1 holds no number.").arg(QLatin1String(column)));
    // SQLite can hold a real in an INTEGER column, so the fraction is cut toward zero: 7.9 gives 7
    // and -7.9 gives -7.
    if (integer)
        return QJsonValue(qint64(std::trunc(value.toDouble())));
    return QJsonValue(value.toDouble());
}

// Parses JSON text of any kind. NULL, blank text and malformed JSON all give nullopt, whereas the
// JSON word null gives a present value that is null.
std::optional<QJsonValue> decodedJson(const QVariant &text)
{
    if (storedNone(text))
        return std::nullopt;
    const QByteArray bytes = text.toString().toUtf8();
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    // Wrapped in an array so scalars decode as well as objects and lists.
    QJsonParseError error;
    // The text 7 is parsed as [7] and yields 7. The text 1,2 becomes [1,2], which is valid JSON
    // but has two elements, so the size check below rejects it.
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// Keeps the order of the query, so a sorted result stays sorted. One damaged row costs only itself
// and not the whole list.
QList<EvaluationSession> readableSessions(const QList<QVariantMap> &rows)
{
    QList<EvaluationSession> sessions;
    for (const QVariantMap &row : rows) {
        if (std::optional<EvaluationSession> session = EvaluationLocalDb::fromRow(row))
            sessions.append(std::move(*session));
    }
    return sessions;
}

// Keeps two outcomes apart for single loads: no row gives nullopt, while a row that exists but
// cannot be decoded throws. Only the first row is looked at.
std::optional<EvaluationSession> readOrThrow(const QList<QVariantMap> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    std::optional<EvaluationSession> session = EvaluationLocalDb::fromRow(rows.first());
    if (!session)
        throw StateError(EvaluationLocalDb::kUnreadable);
    return session;
}
} // namespace

const QString EvaluationLocalDb::kUnreadable = QStringLiteral("The saved evaluation could not be read.");

// Keeps a reference, so the helper has to outlive this object and its running operations.
EvaluationLocalDb::EvaluationLocalDb(LocalDatabase &helper) : m_helper(helper) {}

namespace {
// The connection the table was last checked on.
std::atomic<quint64> s_tableConnection{0};
} // namespace

// The common entry of the awaited operations. The tables are checked on each call, so no caller
// needs a separate setup step.
QCoro::Task<SqliteDatabase> EvaluationLocalDb::database()
{
    SqliteDatabase db = co_await m_helper.database();
    co_await ensureTable(db);
    // Set only after ensureTable() has finished without throwing. A non-zero id therefore tells
    // postSavesBeforeStop() that the tables were prepared on that connection.
    s_tableConnection = db.connectionId();
    co_return db;
}

// Builds the same rows as saveSession() but hands them straight to the worker, because a coroutine
// might not be resumed once the app is quitting. Nothing is reported back to the caller.
void EvaluationLocalDb::postSavesBeforeStop(const QList<EvaluationSession> &sessions)
{
    SqliteWorker *worker = SqliteWorker::instance();
    const quint64 connection = s_tableConnection;
    // Zero is the initial id and means that database() has not completed in this run. Without
    // that, the tables may not exist, so the sessions are left unposted.
    if (sessions.isEmpty() || !worker || connection == 0)
        return;
    // IMMEDIATE takes SQLite's write lock at the start of the transaction instead of at the first
    // insert.
    QList<SqliteBatchStatement> batch{{QStringLiteral("BEGIN IMMEDIATE"), {}}};
    for (const EvaluationSession &session : sessions) {
        const QVariantMap row = rowOf(session);
        // The statement and its values come from the same map. row.values() follows the key order
        // of the map, so the placeholders of insertSql() have to follow that order as well.
        batch.append({insertSql(kEvaluations, row, ConflictAlgorithm::Replace), row.values()});
    }
    // The batch has to end with this statement, since the inserts before it take effect only on
    // commit.
    batch.append({QStringLiteral("COMMIT"), {}});
    worker->statements(connection, 0, batch);
}

// Safe to repeat on a table that is already complete. The two indexed columns, studentId and
// lastUpdated, are not `later` columns, so the indexes can be created before missing columns are
// added.
QCoro::Task<> EvaluationLocalDb::ensureTable(SqliteDatabase db)
{
    // Every save runs this check: the creation steps go in one trip to the database worker, and only
    // the columns an older table lacks are added (adding one that exists fails and is ignored anyway).
    co_await db.executeEach({
        QStringLiteral("CREATE TABLE IF NOT EXISTS evaluation_journey_progress "
                       "(sessionId TEXT PRIMARY KEY, page INTEGER NOT NULL)"),
        createEvaluationsSql(),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_evaluations_studentId ON evaluations(studentId)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_evaluations_lastUpdated ON evaluations(lastUpdated DESC)"),
    });
    QStringList present;
    try {
        present = co_await db.tableColumns(kEvaluations);
    } catch (const std::exception &) {
        // Unknown: try every later column, as a fresh check would.
    }
    for (const EvaluationColumn &column : kEvaluationColumns) {
        // Columns without the `later` mark are skipped even when they are absent, as some of them
        // could not be added: lastUpdated, for one, is NOT NULL without a default.
        if (!column.later || present.contains(QLatin1String(column.name)))
            continue;
        // Each column has its own try block, so one failed ALTER TABLE does not keep the remaining
        // columns from being added.
        try {
            co_await db.execute(QStringLiteral("ALTER TABLE evaluations ADD COLUMN %1 %2")
                                    .arg(QLatin1String(column.name), QLatin1String(column.definition)));
        } catch (const std::exception &) {
            // Usually the column exists already.
        }
    }
}

// The session is taken by value because the coroutine suspends before it is used, and a reference
// to the caller's object could dangle by then.
QCoro::Task<> EvaluationLocalDb::saveSession(EvaluationSession session)
{
    SqliteDatabase db = co_await database();
    // Replace removes an existing row with the same id and inserts the new one. Nothing of the old
    // row is merged in, so rowOf() has to supply each column whose value should survive a save.
    co_await db.insert(kEvaluations, rowOf(session), ConflictAlgorithm::Replace);
}

QCoro::Task<> EvaluationLocalDb::saveSessions(QList<EvaluationSession> sessions)
{
    SqliteDatabase db = co_await database();
    // The rows are built before the transaction opens, which keeps the conversion work out of it.
    QList<QVariantMap> rows;
    rows.reserve(sessions.size());
    for (const EvaluationSession &session : std::as_const(sessions))
        rows.append(rowOf(session));
    co_await db.transaction([rows = std::move(rows)](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.insertAll(kEvaluations, rows, ConflictAlgorithm::Replace);
    });
}

// The counterpart of fromRow(). Both have to agree on the column names and on how each value is
// written.
QVariantMap EvaluationLocalDb::rowOf(const EvaluationSession &session)
{
    // Sections are keyed by the name of their type, so the stored text does not depend on the
    // numeric order of the enum.
    QJsonObject sections;
    for (auto it = session.sections.cbegin(); it != session.sections.cend(); ++it)
        sections.insert(evaluationSectionTypeName(it.key()), it.value().toJson());
    QJsonObject extras;
    for (auto it = session.infoExtras.cbegin(); it != session.infoExtras.cend(); ++it)
        extras.insert(it.key(), it.value());

    // A null QString is turned into an empty one, so that it cannot end up as NULL in a column
    // declared NOT NULL.
    const auto text = [](const QString &value) { return QVariant(value.isNull() ? QStringLiteral("") : value); };
    // The keys must match names in kEvaluationColumns, or the insert fails on an unknown column.
    // lastUpdated is written as local time with milliseconds and no zone offset, for example
    // 2024-03-05T14:07:09.250, a form that SQLite's datetime() can parse for sorting.
    const QVariantMap row{
        {QStringLiteral("id"), text(session.id)},
        {QStringLiteral("studentId"), text(session.studentId)},
        {QStringLiteral("zentaroStudentSlug"), storedOptional(session.zentaroStudentSlug)},
        {QStringLiteral("remoteEvaluationSlug"), storedOptional(session.remoteEvaluationSlug)},
        {QStringLiteral("studentName"), text(session.studentName)},
        {QStringLiteral("language"), AppLanguageX::name(session.language)},
        {QStringLiteral("grade"), session.grade},
        {QStringLiteral("path"), evaluationPathName(session.path)},
        {QStringLiteral("oneMinuteReadingScore"), storedOptional(session.oneMinuteReadingScore)},
        {QStringLiteral("gradedReadingSpeed"), storedOptional(session.gradedReadingSpeed)},
        {QStringLiteral("comprehensionScore"), storedOptional(session.comprehensionScore)},
        {QStringLiteral("readingLevelUsed"), storedOptional(session.readingLevelUsed)},
        {QStringLiteral("formPerceptionInputs"), storedIntList(session.formPerceptionInputs)},
        {QStringLiteral("formPerceptionTotal"), storedOptional(session.formPerceptionTotal)},
        {QStringLiteral("formPerceptionBand"), storedOptional(session.formPerceptionBand)},
        {QStringLiteral("sequenceInputs"), storedIntList(session.sequenceInputs)},
        {QStringLiteral("sequenceTotal"), storedOptional(session.sequenceTotal)},
        {QStringLiteral("sequenceBand"), storedOptional(session.sequenceBand)},
        {QStringLiteral("auditoryInputs"), storedIntList(session.auditoryInputs)},
        {QStringLiteral("auditoryTotal"), storedOptional(session.auditoryTotal)},
        {QStringLiteral("auditoryBand"), storedOptional(session.auditoryBand)},
        {QStringLiteral("dominantEye"), storedOptional(session.dominantEye)},
        {QStringLiteral("dominantEar"), storedOptional(session.dominantEar)},
        {QStringLiteral("dominantHand"), storedOptional(session.dominantHand)},
        {QStringLiteral("crossDominance"), storedFlag(session.crossDominance)},
        {QStringLiteral("eyeMovementNote"), text(session.eyeMovementNote)},
        {QStringLiteral("spellingGrade"), text(session.spellingGrade)},
        {QStringLiteral("spellingTerm"), text(session.spellingTerm)},
        {QStringLiteral("wilkinsTest"), storedFlag(session.wilkinsTest)},
        {QStringLiteral("spacialRelationsInputs"), storedIntList(session.spacialRelationsInputs)},
        {QStringLiteral("spacialRelationsTotal"), storedOptional(session.spacialRelationsTotal)},
        {QStringLiteral("spacialRelationsBand"), storedOptional(session.spacialRelationsBand)},
        {QStringLiteral("syncStatus"), text(session.syncStatus)},
        {QStringLiteral("infoCurrentReadingSpeed"), storedOptional(session.infoCurrentReadingSpeed)},
        {QStringLiteral("infoProgressReadingSpeed"), storedOptional(session.infoProgressReadingSpeed)},
        {QStringLiteral("infoCurrentComprehension"), storedOptional(session.infoCurrentComprehension)},
        {QStringLiteral("infoTestLevel"), storedOptional(session.infoTestLevel)},
        {QStringLiteral("infoCurrentLevel"), storedOptional(session.infoCurrentLevel)},
        {QStringLiteral("infoNoClasses"), storedOptional(session.infoNoClasses)},
        {QStringLiteral("infoFeedback"), text(session.infoFeedback)},
        {QStringLiteral("infoExtrasJson"), storedJson(extras)},
        {QStringLiteral("sections_json"), storedJson(sections)},
        {QStringLiteral("report_json"), session.report ? QVariant(storedJson(session.report->toJson())) : QVariant()},
        {QStringLiteral("reportGenerated"), session.reportGenerated ? 1 : 0},
        {QStringLiteral("lastUpdated"), session.lastUpdated.toLocalTime().toString(Qt::ISODateWithMs)},
    };
    return row;
}

QCoro::Task<std::optional<EvaluationSession>> EvaluationLocalDb::loadSession(QString id)
{
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT * FROM evaluations WHERE id = ? LIMIT 1"), {id});
    co_return readOrThrow(rows);
}

// Shared query behind the two lookups by learner. Rows are returned undecoded, so each caller can
// choose between throwing on and skipping an unreadable one.
QCoro::Task<QList<QVariantMap>> EvaluationLocalDb::studentRows(QString studentId, bool latestOnly)
{
    SqliteDatabase db = co_await database();
    // The result holds at least the trimmed id itself, so the IN list below is never empty.
    const QStringList aliases = co_await resolveStudentAliases(db, studentId);
    QVariantList args;
    for (const QString &alias : aliases)
        args.append(alias);
    // The number of placeholders follows the number of aliases, so two aliases need two. A
    // lastUpdated that datetime() cannot parse becomes NULL, which SQLite sorts last in descending
    // order.
    QString sql = QStringLiteral("SELECT * FROM evaluations WHERE studentId IN (%1) ORDER BY datetime(lastUpdated) DESC")
                      .arg(sqlPlaceholders(args.size()));
    // The limit applies after the sorting, so the single row left is the newest one across all
    // aliases.
    if (latestOnly)
        sql += QStringLiteral(" LIMIT 1");
    co_return co_await db.rawQuery(sql, args);
}

// Throws when the newest row cannot be read. It does not fall back to an older readable one, which
// would pass off outdated results as the latest.
QCoro::Task<std::optional<EvaluationSession>> EvaluationLocalDb::loadLatestForStudent(QString studentId)
{
    const QList<QVariantMap> rows = co_await studentRows(studentId, true);
    co_return readOrThrow(rows);
}

// Reads the same rows as loadLatestForStudent() without the limit, but skips unreadable ones, so
// its first entry can be older than the newest stored row.
QCoro::Task<QList<EvaluationSession>> EvaluationLocalDb::listForStudent(QString studentId)
{
    const QList<QVariantMap> rows = co_await studentRows(studentId, false);
    co_return readableSessions(rows);
}

QCoro::Task<QList<EvaluationSession>> EvaluationLocalDb::listAll()
{
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT * FROM evaluations ORDER BY datetime(lastUpdated) DESC"));
    co_return readableSessions(rows);
}

// Matches the exact id and does not resolve aliases. Deleting an id that is not stored gives 0 and
// is no error.
QCoro::Task<int> EvaluationLocalDb::deleteSession(QString id)
{
    SqliteDatabase db = co_await database();
    co_return co_await db.remove(kEvaluations, QStringLiteral("id = ?"), {id});
}

// The page is kept in a table of its own, so moving through the journey does not rewrite the
// assessment row. No check is made that the session has been saved.
QCoro::Task<> EvaluationLocalDb::saveJourneyPage(QString sessionId, int page)
{
    SqliteDatabase db = co_await database();
    co_await db.insert(kJourneyProgress, QVariantMap{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("page"), page}},
                       ConflictAlgorithm::Replace);
}

QCoro::Task<int> EvaluationLocalDb::loadJourneyPage(QString sessionId)
{
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT page FROM evaluation_journey_progress WHERE sessionId = ? LIMIT 1"), {sessionId});
    // A stored page 0 and a session without a stored page look the same to the caller.
    if (rows.isEmpty())
        co_return 0;
    co_return int(std::trunc(rows.first().value(QStringLiteral("page")).toDouble()));
}

// Collects the ids under which a learner's assessments may have been stored: the given one first,
// then the slug and student number of the matching learner. For the id 1042 that matches a student
// number whose slug is s-7, the result is 1042, s-7.
QCoro::Task<QStringList> EvaluationLocalDb::resolveStudentAliases(SqliteDatabase db, QString studentId)
{
    const QString id = studentId.trimmed();
    QStringList aliases{id};
    // A blank id skips the lookup but still gives one entry, the empty text, so the caller gets a
    // valid IN list.
    if (id.isEmpty())
        co_return aliases;
    try {
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT slug, studentNumber FROM students WHERE slug = ? OR studentNumber = ? LIMIT 1"), {id, id});
        if (!rows.isEmpty()) {
            for (const char *column : {"slug", "studentNumber"}) {
                const QString alias = textOf(rows.first().value(QLatin1String(column))).trimmed();
                // One of the two columns normally equals the id that was searched for, and this
                // test keeps it from being listed twice.
                if (!alias.isEmpty() && !aliases.contains(alias))
                    aliases.append(alias);
            }
        }
    } catch (const std::exception &) {
        // Without the learner table the assessments are found under the given id alone.
    }
    co_return aliases;
}

// Translates the columns into the JSON form that EvaluationSession::fromJson() reads. Broken
// sections, a broken report or text in a number column reject the row, while broken input lists
// and extras only come back empty.
std::optional<EvaluationSession> EvaluationLocalDb::fromRow(const QVariantMap &row)
{
    try {
        QJsonObject json;
        const QVariant sectionsText = row.value(QStringLiteral("sections_json"));
        // NULL counts as no sections and is read as {}. Blank or malformed text makes
        // decodedJson() return nullopt, and the row is rejected.
        const std::optional<QJsonValue> sections = decodedJson(storedNone(sectionsText) ? QStringLiteral("{}") : sectionsText);
        if (!sections)
            return std::nullopt;
        // Valid JSON of another kind, such as [], is replaced by an empty object and does not
        // reject the row.
        json.insert(QStringLiteral("sections"), sections && sections->isObject() ? *sections : QJsonValue(QJsonObject()));

        const QVariant reportText = row.value(QStringLiteral("report_json"));
        // NULL and empty text both mean that no report exists. Anything else has to parse, so text
        // made only of spaces makes the row unreadable.
        if (!storedNone(reportText) && !reportText.toString().isEmpty()) {
            const std::optional<QJsonValue> report = decodedJson(reportText);
            if (!report)
                return std::nullopt;
            // Valid JSON that is not an object is treated like a missing report.
            if (report->isObject())
                json.insert(QStringLiteral("report"), *report);
        }

        for (const char *column : kTextColumns)
            json.insert(QLatin1String(column), textOf(row.value(QLatin1String(column))));
        for (const char *column : kOptionalTextColumns) {
            const QVariant value = row.value(QLatin1String(column));
            if (!storedNone(value))
                json.insert(QLatin1String(column), textOf(value));
        }
        // The fallback applies only to NULL or a missing column. A stored empty text is passed on
        // as it is.
        const auto textOr = [&row](const char *column, const char *fallback) {
            const QVariant value = row.value(QLatin1String(column));
            return storedNone(value) ? QString::fromLatin1(fallback) : textOf(value);
        };
        json.insert(QStringLiteral("language"), textOr("language", "english"));
        json.insert(QStringLiteral("path"), textOr("path", "scientific"));
        json.insert(QStringLiteral("syncStatus"), textOr("syncStatus", "pending"));

        const QJsonValue grade = storedNumber(row, "grade", true);
        // A missing grade is read as 1, whereas text in the column makes storedNumber() throw and
        // so rejects the row.
        json.insert(QStringLiteral("grade"), grade.isNull() ? QJsonValue(1) : grade);
        for (const char *column : kIntegerColumns)
            json.insert(QLatin1String(column), storedNumber(row, column, true));
        for (const char *column : kRealColumns)
            json.insert(QLatin1String(column), storedNumber(row, column, false));

        // decodeIntList() answers bad text with an empty list, so the key is inserted as an array
        // in each case.
        for (const char *column : kInputColumns) {
            QJsonArray list;
            for (int value : decodeIntList(row.value(QLatin1String(column))))
                list.append(value);
            json.insert(QLatin1String(column), list);
        }
        QJsonObject extras;
        const QMap<QString, QString> extrasMap = decodeStringMap(row.value(QStringLiteral("infoExtrasJson")));
        for (auto it = extrasMap.cbegin(); it != extrasMap.cend(); ++it)
            extras.insert(it.key(), it.value());
        json.insert(QStringLiteral("infoExtras"), extras);

        const QVariant generated = row.value(QStringLiteral("reportGenerated"));
        // Only a number equal to 1 counts as generated. NULL, text and other numbers are read as
        // false.
        json.insert(QStringLiteral("reportGenerated"), isNumberVariant(generated) && generated.toDouble() == 1);

        return EvaluationSession::fromJson(json);
    } catch (const std::exception &) {
        // Catches the FormatException of storedNumber() and any standard exception out of
        // fromJson(), so callers have a single sign of an unreadable row.
        return std::nullopt;
    }
}

// The text [3,null,4.8] gives 3, 0, 4. The text [3,"4"] gives an empty list, because one foreign
// element discards all the values.
QList<int> EvaluationLocalDb::decodeIntList(const QVariant &text)
{
    const std::optional<QJsonValue> decoded = decodedJson(text);
    if (!decoded || !decoded->isArray())
        return {};
    QList<int> values;
    for (const QJsonValue &element : decoded->toArray()) {
        // A null entry becomes 0 and is not dropped, so the later values keep their positions.
        if (element.isNull())
            values.append(0);
        else if (element.isDouble())
            values.append(int(std::trunc(element.toDouble())));
        else
            return {};
    }
    return values;
}

// Values that are not text go through textOf() and do not discard the map, unlike foreign elements
// in decodeIntList().
QMap<QString, QString> EvaluationLocalDb::decodeStringMap(const QVariant &text)
{
    const std::optional<QJsonValue> decoded = decodedJson(text);
    if (!decoded || !decoded->isObject())
        return {};
    QMap<QString, QString> map;
    const QJsonObject object = decoded->toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), textOf(it.value()));
    return map;
}
