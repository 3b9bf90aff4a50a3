// Learner rows from the backends, and the plain learner, parent and centre rows of the staff
// screens.

#include "data/database/learner_rows.h"

#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/result_rows.h"
#include "data/database/db_values.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/dropdown_safe.h"
#include "data/database/database_hooks.h"
#include "data/database/online_patch.h"
#include "data/database/sqlite_worker.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QSet>

#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const QString kParents = QStringLiteral("parents");
// Kept as text because centres are compared through textOf: the integer -1 that createStudent
// stores matches it as well.
const QString kNoCentre = QStringLiteral("-1");
const QString kAvatarPlaceholder = QStringLiteral("assets/png/student_avatar.png");

// Absent and null read as the empty text; everything is trimmed.
QString trimmedTextAt(const QVariantMap &map, const QString &key)
{
    return textOf(map.value(key)).trimmed();
}

// The order of the keys is their priority, and a blank value counts as missing. With student_slug
// "  " and slug "a1" the result is "a1"; the fallback comes back untrimmed when no key holds text.
QString firstText(const QVariantMap &map, std::initializer_list<QString> keys, const QString &fallback = {})
{
    for (const QString &key : keys) {
        const QString text = trimmedTextAt(map, key);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// A bare file name is one of the built-in avatars; the placeholder means none was chosen.
QString normalizeAvatar(const QString &avatar)
{
    // Normalizing twice changes nothing: "cat.png" becomes "assets/avatar/cat.png", which has a
    // slash and then passes through as it is. The batch store relies on this when it compares a
    // stored avatar with an incoming one.
    if (avatar.isEmpty() || avatar == kAvatarPlaceholder)
        return {};
    if (!avatar.contains(QLatin1Char('/')))
        return QStringLiteral("assets/avatar/") + avatar;
    return avatar;
}

// Gives the 0 or 1 that online_access is stored as. Beyond a real bool, just "1", "true" and "yes"
// in any case count as on; a missing value, an empty text or a 2 gives 0.
int normalizeBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    const QString text = textOf(value).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes") ? 1 : 0;
}

// Gives a 64-bit id, or an invalid QVariant when there is none. Text must be a whole decimal
// number once trimmed: " 42 " gives 42, while "4a" and the empty text give none. The batch store
// later turns none into -1.
QVariant parseParentId(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QVariant::fromValue<qint64>(value.toLongLong());
    default:
        break;
    }
    bool ok = false;
    const qint64 id = textOf(value).trimmed().toLongLong(&ok, 10);
    return ok ? QVariant::fromValue(id) : QVariant();
}

// A stored value read as an integer; -1 when it is none or no number.
qint64 storedIdOf(const QVariant &value)
{
    bool ok = false;
    const qint64 id = textOf(value).trimmed().toLongLong(&ok, 10);
    return ok ? id : -1;
}

// The slug and the centre are taken by value because the task is launched without being awaited:
// its frame needs copies that live on after the caller has returned.
QCoro::Task<> syncRoster(QString slug, QString franchiseId)
{
    co_await DatabaseHooks::instance().syncRosterStudent(slug, franchiseId);
}

QCoro::Task<> deactivateInRoster(QString slug)
{
    co_await DatabaseHooks::instance().deactivateRosterStudent(slug);
}

} // namespace

// Gives dates one spelling, so that equal times compare equal as text. "2024-05-01T10:00:00+02:00"
// becomes "2024-05-01T08:00:00.000Z", and the same text without an offset stays local time as
// "2024-05-01T10:00:00.000". Blank text gives nullopt; text that does not parse comes back exactly
// as it was given.
std::optional<QString> LearnerRows::normalizeDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return text;
    // Taken before the conversion, since it also decides the "Z" at the end: a local time must not
    // carry one, or it would name another instant.
    const bool utc = parsed.timeSpec() != Qt::LocalTime;
    // A time given with an offset names one instant: written as that instant in UTC.
    if (utc)
        parsed = parsed.toUTC();
    return parsed.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
        + parsed.time().toString(QStringLiteral("HH:mm:ss.zzz")) + (utc ? QStringLiteral("Z") : QString());
}

// Turns one backend payload, in either spelling of its keys, into the columns of a students row.
// An empty map means that no key gave a slug, and the batch store skips such a payload. Defaults
// such as "Student", "English" and "active" are meant for a new row, so code that updates a stored
// row has to tell them from values the payload really held.
QVariantMap LearnerRows::mapApiStudentToLocal(const QVariantMap &payload)
{
    const QString slug = firstText(payload, {QStringLiteral("student_slug"), QStringLiteral("slug"),
                                             QStringLiteral("student_number"), QStringLiteral("studentNumber")});
    if (slug.isEmpty())
        return {};
    const QString guardianSlug = firstText(payload, {QStringLiteral("guardian_slug"), QStringLiteral("guardianSlug"),
                                                     QStringLiteral("parent_slug"), QStringLiteral("parentSlug")});

    QVariantMap mapped;
    mapped.insert(QStringLiteral("slug"), slug);
    // Without a number of its own a learner is numbered by its slug, so a lookup by either column
    // finds the row.
    mapped.insert(QStringLiteral("studentNumber"),
                  firstText(payload, {QStringLiteral("student_number"), QStringLiteral("studentNumber")}, slug));
    mapped.insert(QStringLiteral("name"), firstText(payload, {QStringLiteral("name")}, QStringLiteral("Student")));
    mapped.insert(QStringLiteral("school_grade"),
                  DropdownSafe::parseGradeToCanonical(trimmedTextAt(payload, QStringLiteral("school_grade"))).value_or(QString()));
    mapped.insert(QStringLiteral("learning_language"),
                  DropdownSafe::canonicalLanguage(trimmedTextAt(payload, QStringLiteral("learning_language")))
                      .value_or(QStringLiteral("English")));
    mapped.insert(QStringLiteral("avatar"),
                  normalizeAvatar(firstText(payload, {QStringLiteral("avatar"), QStringLiteral("student_avatar")})));
    for (const QString &key : {QStringLiteral("birth_date"), QStringLiteral("unenrolled_at")})
        mapped.insert(key, normalizeDate(trimmedTextAt(payload, key)).value_or(QString()));
    mapped.insert(QStringLiteral("current_school"), trimmedTextAt(payload, QStringLiteral("current_school")));
    mapped.insert(QStringLiteral("franchise_id"),
                  firstText(payload, {QStringLiteral("franchise_id"), QStringLiteral("franchiseId")}, kNoCentre));
    mapped.insert(QStringLiteral("status"), firstText(payload, {QStringLiteral("status")}, QStringLiteral("active")));
    // The one column that can stay an invalid QVariant here. The loop below changes null texts and
    // leaves this one alone, so readers must test it with isNone before using it as a number.
    mapped.insert(QStringLiteral("parent_id"), parseParentId(payload.value(QStringLiteral("parent_id"))));
    mapped.insert(QStringLiteral("guardian_slug"), guardianSlug);
    mapped.insert(QStringLiteral("parent_slug"),
                  firstText(payload, {QStringLiteral("parent_slug"), QStringLiteral("parentSlug")}, guardianSlug));
    mapped.insert(QStringLiteral("online_access"), normalizeBool(payload.value(QStringLiteral("online_access"))));
    // A null QString binds as SQL NULL; these columns hold the empty text instead.
    for (auto it = mapped.begin(); it != mapped.end(); ++it) {
        if (it->typeId() == QMetaType::QString && it->toString().isNull())
            *it = QStringLiteral("");
    }
    return mapped;
}

// Runs a batch of one. True means that the payload named a learner, not that a row was written: a
// learner whose row already matches also counts as stored.
QCoro::Task<bool> LearnerRows::upsertStudentFromApi(QVariantMap payload, QString centreId, DbWriteScope scope)
{
    QList<QVariantMap> payloads{std::move(payload)};
    const StoredLearnerRows stored = co_await upsertStudentsFromApi(std::move(payloads), std::move(centreId), scope);
    co_return stored.stored > 0;
}

// A caller already inside a locked action must pass its scope on, and the store then runs at once.
// Without one the call takes its place in the lock queue.
QCoro::Task<LearnerRows::StoredLearnerRows> LearnerRows::upsertStudentsFromApi(QList<QVariantMap> payloads, QString centreId,
                                                                               DbWriteScope scope)
{
    auto upsertTask = withDbWriteLock(
        [payloads, centreId](DbWriteScope) -> QCoro::Task<StoredLearnerRows> {
            co_return co_await storeOnWorker(payloads, {}, centreId);
        },
        scope);
    co_return co_await std::move(upsertTask);
}

// Takes no scope and so queues for the lock on every call. Awaited from inside a locked action it
// would wait for that action's own release, which cannot come before the action ends.
QCoro::Task<LearnerRows::StoredLearnerRows> LearnerRows::storeStudentList(QList<QJsonObject> payloads, QString centreId)
{
    auto storeTask = withDbWriteLock([payloads, centreId](DbWriteScope) -> QCoro::Task<StoredLearnerRows> {
        co_return co_await storeOnWorker({}, payloads, centreId);
    });
    co_return co_await std::move(storeTask);
}

QCoro::Task<qint64> LearnerRows::learnerChangeCount()
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await changeCountIn(db);
}

// Works on the database or on an open transaction. Inside a transaction the count includes that
// transaction's own writes, which the batch store needs. Gives -1 when the counter row is missing.
QCoro::Task<qint64> LearnerRows::changeCountIn(SqliteExecutor db)
{
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("SELECT count FROM learner_changes WHERE id = 1"));
    co_return rows.isEmpty() ? -1 : LocalDatabase::asInt(rows.first().value(QStringLiteral("count")));
}

namespace {
// The learners' change count (-1 when the file has none) and the schema's version, in one read: a
// column added since changes what a row read or written holds.
struct ChangeMarks
{
    qint64 count = -1;
    qint64 layout = 0;
    bool operator==(const ChangeMarks &) const = default;
};

// The two inner SELECTs make the outer one give a single row in every case. A missing counter row
// therefore shows up as a NULL count, not as an empty result, and has to be tested with isNone to
// become -1.
QCoro::Task<ChangeMarks> changeMarksIn(SqliteExecutor db)
{
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral(
        "SELECT (SELECT count FROM learner_changes WHERE id = 1) AS count, (SELECT schema_version FROM pragma_schema_version) AS layout"));
    const QVariant counted = rows.value(0).value(QStringLiteral("count"));
    co_return ChangeMarks{dbvalues::isNone(counted) ? -1 : LocalDatabase::asInt(counted),
                          LocalDatabase::asInt(rows.value(0).value(QStringLiteral("layout")))};
}
} // namespace

// Reads the counter row's `settings` column, which is kept apart from `count`. A missing row gives
// -1 here too.
QCoro::Task<qint64> LearnerRows::settingsChangeCountIn(SqliteExecutor db)
{
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("SELECT settings FROM learner_changes WHERE id = 1"));
    co_return rows.isEmpty() ? -1 : LocalDatabase::asInt(rows.first().value(QStringLiteral("settings")));
}

namespace {

// Keys per statement: far below SQLite's limit on bound values.
constexpr qsizetype kKeysPerRead = 400;

// Splits in order: 900 keys give lists of 400, 400 and 100. No keys give no list, so the loops
// over the chunks never build an empty IN (). A statement that looks in two columns binds each key
// twice, up to 800 values.
QList<QStringList> chunksOf(const QStringList &keys)
{
    QList<QStringList> chunks;
    for (qsizetype start = 0; start < keys.size(); start += kKeysPerRead)
        chunks.append(keys.mid(start, kKeysPerRead));
    return chunks;
}

// A missing value and an empty text differ, so an empty text is still written over NULL. Otherwise
// the text decides: a stored 1 and an incoming "1" are the same and cause no write.
bool sameStoredValue(const QVariant &stored, const QVariant &incoming)
{
    if (dbvalues::isNone(stored) != dbvalues::isNone(incoming))
        return false;
    return textOf(stored) == textOf(incoming);
}

// One learner's write of a batch: a new row, or the changed columns of a stored one.
struct LearnerWrite
{
    // Decides how `values` is read: the full identity row when set, otherwise just the columns
    // that changed.
    bool insert = false;
    QVariantMap values;
    // A new row's settings, written after it into the columns it left empty (defaults included):
    // a refused patch leaves the identity row in place.
    QVariantMap patch;
    // What later entries of the same list changed in a new row.
    QVariantMap later;
};

// UPDATEs of the same columns share one statement: the column names, and per row the values then the slug.
using GroupedUpdates = QMap<QStringList, QList<QVariantList>>;

// QVariantMap keeps its keys sorted, so two rows that change the same columns land in the same
// group whatever the order of their inserts. The arguments follow the column order and end with
// the slug for the WHERE: changes to name and updated_at of "a1" give [name, updated_at, "a1"].
void addUpdate(GroupedUpdates &updates, const QString &slug, const QVariantMap &values)
{
    const QStringList columns = values.keys();
    QVariantList args;
    for (const QString &column : columns)
        args.append(values.value(column));
    args.append(slug);
    updates[columns].append(args);
}

// Values are bound, while column names go quoted into the statement text. Callers must not add a
// row without columns, as that would leave the SET empty; both callers put updated_at into each
// change set first. The transaction is the caller's, so an error here does not by itself undo the
// groups that already ran.
QCoro::Task<> runUpdates(SqliteTransaction txn, GroupedUpdates updates)
{
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        QStringList sets;
        for (const QString &column : it.key())
            sets.append(quoteSqlIdentifier(column) + QStringLiteral(" = ?"));
        co_await txn.executeAll(QStringLiteral("UPDATE students SET %1 WHERE slug = ?").arg(sets.join(QStringLiteral(", "))),
                                it.value());
    }
}

} // namespace

namespace {

// The last list storeStudentList stored in full: the rows it left stay so while the file's change
// count keeps the value read in its transaction. Touched on the database worker only.
struct StoredList
{
    // Part of the match because a count and a schema version could be equal in another database.
    quint64 connection = 0;
    QString centreId;
    QList<QJsonObject> payloads;
    ChangeMarks marks;
    // Handed out again with the shortcut answer, so a caller gets the same count as from the full
    // store.
    int stored = 0;
};
// Guards the remembered list, which the testing reset can clear from another thread. Each lock is
// released before the next co_await: a std::mutex must be unlocked by the thread that locked it,
// and a resumed coroutine need not be on the same one.
std::mutex s_storedListMutex;
std::optional<StoredList> s_storedList;

} // namespace

void LearnerRows::forgetStoredListForTesting()
{
    const std::lock_guard<std::mutex> lock(s_storedListMutex);
    s_storedList.reset();
}

// Both public stores meet here, each filling one of the two lists. The worker's task carries no
// value, so the outcome travels through a shared optional that each path fills before it ends;
// that is why it can be dereferenced after the await. `now` is read once, which gives every row of
// the batch the same timestamp.
QCoro::Task<LearnerRows::StoredLearnerRows> LearnerRows::storeOnWorker(QList<QVariantMap> payloads, QList<QJsonObject> list,
                                                                       QString centreId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QString now = LocalDatabase::localTimestamp();
    auto result = std::make_shared<std::optional<StoredLearnerRows>>();
    // The mapping and the comparison of every row run beside the statements, off the GUI thread.
    co_await SqliteWorker::instance()->runOnWorker([db, payloads, list, centreId, now, result] {
        // An empty list from storeStudentList also takes the first path. With no payloads either,
        // that path returns an empty result before it opens a transaction, and the remembered list
        // stays as it was.
        return list.isEmpty() ? keepStored(upsertStudentsFromApiUnlocked(db, payloads, centreId, now, nullptr), result)
                              : storeListUnlocked(db, list, centreId, now, result);
    });
    co_return std::move(**result);
}

// Turns a task with a value into one without, as the worker takes it. The task is a by-value
// parameter, so this frame owns it until it has finished.
QCoro::Task<> LearnerRows::keepStored(QCoro::Task<StoredLearnerRows> storing, std::shared_ptr<std::optional<StoredLearnerRows>> into)
{
    into->emplace(co_await std::move(storing));
}

// Answers a list equal to the last one without opening a transaction, provided nothing has changed
// the learners since. Otherwise it stores the list in full and remembers it with the count the
// store ended on. "Unlocked" in the name means that the caller already holds the write lock.
QCoro::Task<> LearnerRows::storeListUnlocked(SqliteDatabase db, QList<QJsonObject> list, QString centreId, QString now,
                                             std::shared_ptr<std::optional<StoredLearnerRows>> into)
{
    const ChangeMarks marks = co_await changeMarksIn(db);
    {
        const std::lock_guard<std::mutex> lock(s_storedListMutex);
        // A negative count means there is no counter, so changes could go unnoticed and the
        // shortcut stays off. The cheap comparisons come first and the payloads last, since
        // comparing a whole list is the costly part.
        if (marks.count >= 0 && s_storedList && s_storedList->connection == db.connectionId() && s_storedList->marks == marks
            && s_storedList->centreId == centreId && s_storedList->payloads == list) {
            StoredLearnerRows same;
            same.stored = s_storedList->stored;
            same.unchanged = true;
            into->emplace(std::move(same));
            co_return;
        }
        // A store that fails part way leaves rows nobody compared with this list.
        s_storedList.reset();
    }
    QList<QVariantMap> payloads;
    payloads.reserve(list.size());
    for (const QJsonObject &payload : std::as_const(list))
        payloads.append(payload.toVariantMap());
    // Stays -1 when no payload named a learner, and such a list is then not remembered. A refused
    // settings write leaves this function by exception, which also leaves nothing remembered, so
    // the next call stores in full.
    auto countAfter = std::make_shared<qint64>(-1);
    StoredLearnerRows stored = co_await upsertStudentsFromApiUnlocked(db, std::move(payloads), centreId, now, countAfter);
    if (*countAfter >= 0) {
        const std::lock_guard<std::mutex> lock(s_storedListMutex);
        // The count comes from inside the transaction, so a write landing after the commit makes
        // the marks differ. The layout is the one read before the store: if the schema changed in
        // between, the next comparison fails and the list is stored again.
        s_storedList = StoredList{db.connectionId(), centreId, list, ChangeMarks{*countAfter, marks.layout}, stored.stored};
    }
    into->emplace(std::move(stored));
}

// Stores a batch in one transaction: it reads every row the batch can touch, works out the changes
// in memory, then writes new rows and grouped updates. Rows that already match are not written.
// `countAfter` may be null when the caller has no use for the change count. The caller must hold
// the write lock.
QCoro::Task<LearnerRows::StoredLearnerRows> LearnerRows::upsertStudentsFromApiUnlocked(SqliteDatabase db, QList<QVariantMap> payloads,
                                                                                       QString centreId, QString now,
                                                                                       std::shared_ptr<qint64> countAfter)
{
    struct Incoming
    {
        QVariantMap payload;
        QVariantMap mapped;
    };
    QList<Incoming> incoming;
    QStringList keys;
    for (QVariantMap &payload : payloads) {
        QVariantMap mapped = mapApiStudentToLocal(payload);
        if (mapped.isEmpty()) {
            QString named = QStringLiteral("null");
            for (const QString &key : {QStringLiteral("student_slug"), QStringLiteral("slug"), QStringLiteral("studentNumber")}) {
                if (!dbvalues::isNone(payload.value(key))) {
                    named = textOf(payload.value(key));
                    break;
                }
            }
            qCWarning(lcDatabase).noquote() << QStringLiteral("⚠️ upsertStudentFromApi skipped empty payload (slug=%1)").arg(named);
            continue;
        }
        // Both keys are looked up, because a learner may already be stored under another slug with
        // the same number. They are often equal, the number falling back to the slug, and the
        // duplicates are dropped before the read.
        keys.append(mapped.value(QStringLiteral("slug")).toString());
        keys.append(mapped.value(QStringLiteral("studentNumber")).toString());
        incoming.append({std::move(payload), std::move(mapped)});
    }
    StoredLearnerRows none;
    if (incoming.isEmpty())
        co_return none;
    keys.removeDuplicates();

    const QString requestedCentre = centreId.trimmed();

    // A new row's refused settings write, rethrown once the rows are committed.
    auto settingsFailure = std::make_shared<std::exception_ptr>();
    // The transaction body keeps copies of its inputs, while `settingsFailure` and `countAfter`
    // are shared pointers: through them the body reports outside its return value and without
    // rolling back.
    auto body = [incoming, keys, now, requestedCentre, settingsFailure, countAfter](SqliteTransaction txn) -> QCoro::Task<StoredLearnerRows> {
        // Every row the batch can touch, read once: by slug, and the slug of each learner number.
        QHash<QString, QVariantMap> rows;
        QHash<QString, QString> slugOfNumber;
        for (const QStringList &chunk : chunksOf(keys)) {
            QVariantList args;
            // Both IN lists use the same placeholders, so the keys are bound twice in a row: a, b,
            // c, a, b, c for a chunk of three.
            for (int pass = 0; pass < 2; ++pass)
                for (const QString &key : chunk)
                    args.append(key);
            const QString marks = sqlPlaceholders(chunk.size());
            const QList<QVariantMap> found = co_await txn.rawQuery(
                QStringLiteral("SELECT * FROM students WHERE slug IN (%1) OR studentNumber IN (%1) ORDER BY id").arg(marks), args);
            for (const QVariantMap &row : found) {
                const QString slug = textOf(row.value(QStringLiteral("slug")));
                // One row can come back from two chunks, by slug in one and by number in another,
                // and the first copy stays. Within a chunk the order by id lets the oldest row win
                // when several share a number.
                if (!rows.contains(slug))
                    rows.insert(slug, row);
                const QString number = textOf(row.value(QStringLiteral("studentNumber")));
                if (!slugOfNumber.contains(number))
                    slugOfNumber.insert(number, slug);
            }
        }

        // Settings changed on this device and not yet sent make the backend's copy the older one.
        QSet<QString> pending;
        // Failed uploads count as well as pending ones: in both cases the device still holds a
        // change the backend has not taken, and the incoming copy must not overwrite it.
        const QList<QVariantMap> queued = co_await txn.rawQuery(
            QStringLiteral("SELECT DISTINCT entity_id FROM sync_queue WHERE entity_type = 'student' "
                           "AND op = 'SAVE_STUDENT_SETTINGS' AND status IN ('pending', 'failed')"));
        for (const QVariantMap &row : queued)
            pending.insert(textOf(row.value(QStringLiteral("entity_id"))));

        // Snapshots are read just for learners whose own slug has a row. For a new learner the
        // payload's settings are the only source.
        QStringList storedSlugs;
        for (const Incoming &learner : incoming) {
            const QString slug = learner.mapped.value(QStringLiteral("slug")).toString();
            if (rows.contains(slug))
                storedSlugs.append(slug);
        }
        storedSlugs.removeDuplicates();
        QHash<QString, QVariantMap> snapshots;
        for (const QStringList &chunk : chunksOf(storedSlugs)) {
            QVariantList args;
            for (const QString &slug : chunk)
                args.append(slug);
            QList<QVariantMap> found;
            try {
                found = co_await txn.rawQuery(
                    QStringLiteral("SELECT student_slug, json FROM student_settings WHERE student_slug IN (%1)")
                        .arg(sqlPlaceholders(chunk.size())),
                    args);
            } catch (...) {
                // Without the snapshots the payloads' settings are all there is.
                break;
            }
            for (const QVariantMap &row : found) {
                const QString slug = textOf(row.value(QStringLiteral("student_slug")));
                if (snapshots.contains(slug))
                    continue;
                const QVariant json = row.value(QStringLiteral("json"));
                // A NULL snapshot is read as an empty object and adds nothing. Text that is not a
                // JSON object leaves the learner without a snapshot, so the payload's settings are
                // used alone.
                const QJsonDocument document =
                    QJsonDocument::fromJson(dbvalues::isNone(json) ? QByteArrayLiteral("{}") : textOf(json).toUtf8());
                if (document.isObject())
                    snapshots.insert(slug, extractOnlinePatchFromSettingsSnapshot(document.object().toVariantMap()));
            }
        }

        // Each learner is compared with the row as the learners before it in the list left it.
        QStringList order;
        QHash<QString, LearnerWrite> writes;
        StoredLearnerRows stored;
        for (const Incoming &learner : incoming) {
            const QVariantMap &payload = learner.payload;
            const QVariantMap &mapped = learner.mapped;
            const QString slug = mapped.value(QStringLiteral("slug")).toString();
            const QString studentNumber = mapped.value(QStringLiteral("studentNumber")).toString();
            // Counted before anything is compared, so learners that turn out unchanged, or that
            // are stored under another slug, are in `stored` but not in `changed`.
            ++stored.stored;

            // The slug goes first and the number second. If "a1" has a row of its own, that row is
            // used even when the number belongs to another learner.
            QString storedSlug;
            if (rows.contains(slug))
                storedSlug = slug;
            else if (slugOfNumber.contains(studentNumber))
                storedSlug = slugOfNumber.value(studentNumber);

            const bool isPending = pending.contains(slug);
            QVariantMap patch = extractOnlinePatch(payload);
            // Inserting a map overwrites equal keys, so the local snapshot wins over the payload
            // column by column. If the payload says "3" and the snapshot "5" for one setting, the
            // patch holds "5"; settings missing from the snapshot keep the payload's value.
            if (!storedSlug.isEmpty())
                patch.insert(snapshots.value(slug));

            // A centre named by the caller overrides the one in the payload. Without either this
            // is "-1", the fallback of the mapping.
            const QString chosenCentre =
                requestedCentre.isEmpty() ? mapped.value(QStringLiteral("franchise_id")).toString() : requestedCentre;
            const QVariant mappedParent = mapped.value(QStringLiteral("parent_id"));
            const qint64 incomingParent = dbvalues::isNone(mappedParent) ? -1 : mappedParent.toLongLong();

            if (storedSlug.isEmpty()) {
                QVariantMap row;
                for (const QString &key : {QStringLiteral("slug"), QStringLiteral("studentNumber"), QStringLiteral("name"),
                                           QStringLiteral("school_grade"), QStringLiteral("learning_language"),
                                           QStringLiteral("birth_date"), QStringLiteral("current_school"), QStringLiteral("avatar"),
                                           QStringLiteral("status"), QStringLiteral("online_access"), QStringLiteral("guardian_slug"),
                                           QStringLiteral("parent_slug"), QStringLiteral("unenrolled_at")})
                    row.insert(key, mapped.value(key));
                row.insert(QStringLiteral("franchise_id"), chosenCentre);
                row.insert(QStringLiteral("parent_id"), incomingParent);
                row.insert(QStringLiteral("created_at"), now);
                row.insert(QStringLiteral("updated_at"), now);
                // Stands for the row as it will be once its settings are written, so that a second
                // entry for the same learner is compared with that and not treated as new again.
                // It is an estimate: defaults set by the table are not in it, which is why the
                // real rows are read back after the insert.
                QVariantMap known = row;
                for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
                    if (textOf(row.value(it.key())).trimmed().isEmpty())
                        known.insert(it.key(), it.value());
                }
                rows.insert(slug, known);
                if (!slugOfNumber.contains(studentNumber))
                    slugOfNumber.insert(studentNumber, slug);
                if (!writes.contains(slug))
                    order.append(slug);
                // The settings stay out of the insert and travel as the patch, so that a refused
                // settings write cannot take the identity row with it.
                writes.insert(slug, LearnerWrite{true, row, patch, {}});
                continue;
            }
            // A learner found by number under another slug keeps its row as it is.
            if (storedSlug != slug)
                continue;

            // A reference into the hash, so the changes merged below are what a later entry for
            // this slug is compared with. Nothing may be inserted into `rows` while it is in use,
            // as that could move the entry.
            QVariantMap &current = rows[slug];
            QVariantMap changes;
            // Read from the payload and not from the mapping: the mapped name falls back to
            // "Student", which would rename a stored learner whenever the payload has no name. The
            // name is also taken while settings are pending.
            const QString name = trimmedTextAt(payload, QStringLiteral("name"));
            if (!name.isEmpty() && name != trimmedTextAt(current, QStringLiteral("name")))
                changes.insert(QStringLiteral("name"), name);
            if (!isPending) {
                // "No centre" and "no parent" never undo a link: a learner in centre 7 stays there
                // when the payload names none. While settings are pending neither link is touched,
                // not even an empty one.
                if (chosenCentre != kNoCentre && chosenCentre != trimmedTextAt(current, QStringLiteral("franchise_id")))
                    changes.insert(QStringLiteral("franchise_id"), chosenCentre);
                if (incomingParent != -1 && incomingParent != storedIdOf(current.value(QStringLiteral("parent_id"))))
                    changes.insert(QStringLiteral("parent_id"), incomingParent);
            }
            // Blank incoming values never clear a column, and while settings are pending only
            // columns that are still blank are filled. The learning language and the status are
            // not in this list: their mapped values fall back to "English" and "active", which
            // would overwrite what is stored when the payload says nothing.
            for (const QString &key : {QStringLiteral("guardian_slug"), QStringLiteral("parent_slug"), QStringLiteral("school_grade"),
                                       QStringLiteral("birth_date"), QStringLiteral("current_school"), QStringLiteral("studentNumber")}) {
                const QString value = mapped.value(key).toString();
                const QString was = trimmedTextAt(current, key);
                if (!value.isEmpty() && value != was && (!isPending || was.isEmpty()))
                    changes.insert(key, value);
            }
            if (!isPending) {
                const QString avatar = mapped.value(QStringLiteral("avatar")).toString();
                // Both sides are compared in normalized form, so a stored "cat.png" equals an
                // incoming "assets/avatar/cat.png" and causes no write.
                if (!avatar.isEmpty() && avatar != normalizeAvatar(trimmedTextAt(current, QStringLiteral("avatar"))))
                    changes.insert(QStringLiteral("avatar"), avatar);
                // The mapping gives 0 for a missing key. Without this test a payload that leaves
                // online_access out would switch it off.
                if (payload.contains(QStringLiteral("online_access"))) {
                    const QVariant access = mapped.value(QStringLiteral("online_access"));
                    const QVariant was = current.value(QStringLiteral("online_access"));
                    if (dbvalues::isNone(was) || textOf(was) != textOf(access))
                        changes.insert(QStringLiteral("online_access"), access);
                }
            }
            // While a settings sync is pending only empty columns take the backend's settings.
            for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
                if (isPending && !textOf(current.value(it.key())).trimmed().isEmpty())
                    continue;
                if (!sameStoredValue(current.value(it.key()), it.value()))
                    changes.insert(it.key(), it.value());
            }
            // An unchanged learner gets no write at all: updated_at is added after this test,
            // since on its own it would make every learner look changed.
            if (changes.isEmpty())
                continue;
            changes.insert(QStringLiteral("updated_at"), now);
            current.insert(changes);
            // A learner can appear more than once in a list. For a stored row the changes merge
            // into a single update in which the later entry wins. For a row still to be inserted
            // they go into `later`, because `values` is the identity row that must be in place
            // before they are applied.
            if (!writes.contains(slug)) {
                order.append(slug);
                writes.insert(slug, LearnerWrite{false, changes, {}, {}});
            } else if (writes[slug].insert) {
                writes[slug].later.insert(changes);
            } else {
                writes[slug].values.insert(changes);
            }
        }

        QList<QVariantMap> inserts;
        QStringList inserted;
        GroupedUpdates updates;
        // Follows the order in which the learners were first written, which the hash does not
        // keep; `changed` reports new and updated slugs in that same order.
        for (const QString &slug : std::as_const(order)) {
            const LearnerWrite &write = writes.value(slug);
            if (write.insert) {
                inserts.append(write.values);
                inserted.append(slug);
            } else {
                addUpdate(updates, slug, write.values);
            }
            stored.changed.append(slug);
        }
        if (!inserts.isEmpty())
            co_await txn.insertAll(dbvalues::kStudentsTable, inserts, ConflictAlgorithm::Replace);
        co_await runUpdates(txn, updates);

        // The new rows as the table made them: their settings fill only the columns still empty.
        GroupedUpdates newRowSettings;
        for (const QStringList &chunk : chunksOf(inserted)) {
            QVariantList args;
            for (const QString &slug : chunk)
                args.append(slug);
            const QList<QVariantMap> made = co_await txn.rawQuery(
                QStringLiteral("SELECT * FROM students WHERE slug IN (%1)").arg(sqlPlaceholders(chunk.size())), args);
            for (const QVariantMap &row : made) {
                const QString slug = textOf(row.value(QStringLiteral("slug")));
                const LearnerWrite &write = writes.value(slug);
                QVariantMap settings;
                for (auto it = write.patch.cbegin(); it != write.patch.cend(); ++it) {
                    // Tested against the row as read back, so a default the table filled in is
                    // kept. If a setting's column came back as "1" and the patch says "2", it
                    // stays "1"; a blank column takes "2".
                    if (textOf(row.value(it.key())).trimmed().isEmpty())
                        settings.insert(it.key(), it.value());
                }
                // Goes in after the patch and without the test for a blank column: these are
                // changes from a later entry of the list, and they must win over both the patch
                // and the default.
                settings.insert(write.later);
                if (settings.isEmpty())
                    continue;
                settings.insert(QStringLiteral("updated_at"), now);
                addUpdate(newRowSettings, slug, settings);
            }
        }
        try {
            co_await runUpdates(txn, newRowSettings);
        } catch (...) {
            // The new rows stay; the error still reaches the caller once they are committed.
            *settingsFailure = std::current_exception();
        }
        // Read after the last write, so the count covers the whole batch. After a refused settings
        // write it stays unset, because the rows do not hold everything the list asked for.
        if (countAfter && !*settingsFailure)
            *countAfter = co_await LearnerRows::changeCountIn(txn);
        co_return stored;
    };
    StoredLearnerRows result = co_await db.transaction<StoredLearnerRows>(std::move(body));
    // By now the transaction has committed: the caller gets the exception although the learners
    // are stored, and a repeated call finds them as known rows.
    if (*settingsFailure)
        std::rethrow_exception(*settingsFailure);
    co_return result;
}

// Creates a learner, or updates the one already stored under the same slug or number, and gives
// the row's id in both cases. `fields` carries the defaults for a new row, while `given` holds
// just what the caller said and is all that a known row receives.
QCoro::Task<qint64> LearnerRows::createStudent(QVariantMap fields)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // Runs before the transaction, so an insert or update that names these two columns finds them
    // in the table.
    co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, QStringLiteral("online_percep_spelling_adv"), QStringLiteral("TEXT"));
    co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("TEXT"));

    // What the caller said, before the defaults of a new row are added.
    QVariantMap given;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // An empty slug or number counts as not given, while empty text in other columns is a real
        // value. From slug "", name "Ann" and avatar "" the name and the avatar are kept, so
        // updating a known learner clears its avatar but not its slug.
        const bool key = it.key() == QLatin1String("slug") || it.key() == QLatin1String("studentNumber");
        if (!dbvalues::isNone(it.value()) && !(key && textOf(it.value()).isEmpty()))
            given.insert(it.key(), it.value());
    }

    const QString now = LocalDatabase::localTimestamp();
    // The generated slug is built from the clock, as in "student_1700000000000". It must exist
    // before the number is filled in, because the number falls back to it.
    if (!given.contains(QStringLiteral("slug")))
        fields.insert(QStringLiteral("slug"), QStringLiteral("student_%1").arg(Clock::nowMs()));
    const QString slug = textOf(fields.value(QStringLiteral("slug")));
    if (!given.contains(QStringLiteral("studentNumber")))
        fields.insert(QStringLiteral("studentNumber"), slug);
    for (const auto &[key, fallback] : {std::pair{QStringLiteral("franchise_id"), QVariant(-1)},
                                        std::pair{QStringLiteral("parent_id"), QVariant(-1)},
                                        std::pair{QStringLiteral("created_at"), QVariant(now)},
                                        std::pair{QStringLiteral("updated_at"), QVariant(now)}}) {
        // A key that is present but NULL takes the default too, so these four columns do not get
        // NULL from the caller.
        if (dbvalues::isNone(fields.value(key)))
            fields.insert(key, fallback);
    }
    const QString franchiseText = textOf(fields.value(QStringLiteral("franchise_id"))).trimmed();
    // The roster gets an empty text for no centre, while the table keeps the -1.
    const QString rosterCentre = franchiseText == kNoCentre ? QString() : franchiseText;
    // Asked for before the transaction opens, so that no hook is awaited while it is open; the
    // scope then stamps the outbox row queued with the settings.
    const std::optional<QString> scope = co_await DatabaseHooks::instance().currentSyncScope();

    // The learner row, its settings snapshot and the snapshot's outbox row commit together.
    struct Written
    {
        qint64 id = 0;
        QString slug;
    };
    auto write = db.transaction<Written>([fields, given, slug, now, scope](SqliteTransaction txn) -> QCoro::Task<Written> {
        const QList<QVariantMap> found = co_await txn.rawQuery(
            QStringLiteral("SELECT * FROM students WHERE slug = ? OR studentNumber = ? LIMIT 1"),
            {slug, textOf(fields.value(QStringLiteral("studentNumber")))});
        if (found.isEmpty()) {
            const qint64 id = co_await txn.insert(dbvalues::kStudentsTable, fields, ConflictAlgorithm::Replace);
            if (!slug.trimmed().isEmpty())
                co_await LearnerSettingsRows::mirrorStudentSettingsIn(txn, slug, fields, scope);
            co_return Written{id, slug};
        }

        // A known learner takes only what the caller gave: the new-row defaults (a generated
        // slug, the slug as number, no centre, no parent, created now) would overwrite its
        // identity, its centre and parent links and its creation time.
        const QVariantMap &existing = found.first();
        const QString existingSlug = textOf(existing.value(QStringLiteral("slug")));
        QVariantMap update = given;
        if (!update.contains(QStringLiteral("updated_at")))
            update.insert(QStringLiteral("updated_at"), now);
        // Addressed by the slug found in the table, because `update` may itself change the slug.
        co_await txn.update(dbvalues::kStudentsTable, update, QStringLiteral("slug = ?"), {existingSlug});
        qCInfo(lcDatabase).noquote() << QStringLiteral("♻️ Deduped createStudent onto existing row slug=%1 studentNumber=%2")
                                            .arg(existingSlug, textOf(existing.value(QStringLiteral("studentNumber"))));
        // A slug the caller gave now names the row.
        const QString learner = given.contains(QStringLiteral("slug")) ? slug : existingSlug;
        if (!learner.trimmed().isEmpty())
            co_await LearnerSettingsRows::mirrorStudentSettingsIn(txn, learner, update, scope);
        co_return Written{LocalDatabase::asInt(existing.value(QStringLiteral("id"))), learner};
    });
    const Written written = co_await std::move(write);
    // Launched after the commit, so a failed write never reaches the roster. The task is not
    // awaited, and the id is returned without waiting for it.
    if (!written.slug.trimmed().isEmpty())
        ErrorZone::launch(syncRoster(written.slug, rosterCentre));
    co_return written.id;
}

// Gives a list of one row or none. A failed read is logged and answered with an empty list, just
// like an unknown slug, so the caller sees no exception.
QCoro::Task<QList<QVariantMap>> LearnerRows::getStudentBySlug(QString slug)
{
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        co_return co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE slug = ? LIMIT 1"), {slug});
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("getStudentBySlug failed: ") + describeError(std::current_exception());
    }
    co_return QList<QVariantMap>{};
}

// Accepts a slug or a learner number. The row goes through the lesson defaults and gains a "stats"
// entry, so the result holds more than the table's columns. Database errors reach the caller,
// unlike in getStudentBySlug.
QCoro::Task<std::optional<QVariantMap>> LearnerRows::getStudentByNumber(QString key)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE slug = ? OR studentNumber = ?"), {key, key});
    if (rows.isEmpty())
        co_return std::nullopt;
    QVariantMap student = co_await LearnerSettingsRows::normalizeStudentLessonDefaults(rows.first());
    // Results are kept by slug, whichever key found the learner.
    student.insert(QStringLiteral("stats"), co_await ResultRows::getStudentStats(textOf(rows.first().value(QStringLiteral("slug")))));
    co_return student;
}

namespace {
// The rows of the last read by keys, answered again while the learners' change count stays.
struct KeyedRead
{
    quint64 connection = 0;
    // Compared as a list, so the same keys in another order count as a different read.
    QStringList keys;
    ChangeMarks marks;
    QList<QVariantMap> rows;
};
std::mutex s_keyedReadMutex;
std::optional<KeyedRead> s_keyedRead;
} // namespace

// Each key may be a slug or a learner number. Being the result of a single SELECT, a learner
// matched by two keys appears once; unknown keys give no row, and the order of the rows need not
// follow the keys. The read runs on the database worker and hands its rows back through the shared
// list.
QCoro::Task<QList<QVariantMap>> LearnerRows::getStudentsBySlugs(QStringList keys)
{
    keys.removeDuplicates();
    if (keys.isEmpty())
        co_return QList<QVariantMap>{};
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    auto rows = std::make_shared<QList<QVariantMap>>();
    co_await SqliteWorker::instance()->runOnWorker([db, keys, rows] { return readStudentsBySlugs(db, keys, rows); });
    co_return std::move(*rows);
}

QCoro::Task<> LearnerRows::readStudentsBySlugs(SqliteDatabase db, QStringList keys, std::shared_ptr<QList<QVariantMap>> into)
{
    // Read first: a change landing between the two reads only makes the next read read again.
    const ChangeMarks marks = co_await changeMarksIn(db);
    {
        const std::lock_guard<std::mutex> lock(s_keyedReadMutex);
        // Works like the shortcut for stored lists: same connection, same marks and same keys give
        // the kept rows without a SELECT on students. A count of -1 switches it off, since changes
        // could not be noticed.
        if (marks.count >= 0 && s_keyedRead && s_keyedRead->connection == db.connectionId() && s_keyedRead->marks == marks
            && s_keyedRead->keys == keys) {
            *into = s_keyedRead->rows;
            co_return;
        }
    }
    QVariantList args;
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &key : std::as_const(keys))
            args.append(key);
    }
    *into = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM students WHERE slug IN (%1) OR studentNumber IN (%1)").arg(sqlPlaceholders(keys.size())), args);
    // Without a counter nothing is remembered. The marks kept are those read before the rows: if
    // they are already out of date, the next call sees a difference and reads again.
    if (marks.count >= 0) {
        const std::lock_guard<std::mutex> lock(s_keyedReadMutex);
        s_keyedRead = KeyedRead{db.connectionId(), keys, marks, *into};
    }
}

QCoro::Task<QList<QVariantMap>> LearnerRows::getStudentsForFranchise(QString franchiseId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE franchise_id = ? ORDER BY name ASC"),
                                   {franchiseId});
}

// New rows are stored with -1 when they have no parent, so asking for -1 lists the learners
// without one.
QCoro::Task<QList<QVariantMap>> LearnerRows::getStudentsByParent(qint64 parentId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE parent_id = ? ORDER BY name ASC"),
                                   {parentId});
}

// The roster is told only after the delete went through. An unknown slug deletes nothing and is no
// error, and the roster call is launched for it all the same. The task has its own copy of the
// slug and is not awaited.
QCoro::Task<> LearnerRows::deleteStudentBySlug(QString slug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await db.remove(dbvalues::kStudentsTable, QStringLiteral("slug = ?"), {slug});
    ErrorZone::launch(deactivateInRoster(slug));
}

// Inserts a parent without any password the caller may have passed. `fields` is a copy, so
// dropping the key and filling the defaults leaves the caller's map alone.
QCoro::Task<qint64> LearnerRows::insertParent(QVariantMap fields)
{
    // SQLite matches column names without regard to case, so every spelling of the key goes.
    for (const QString &key : fields.keys()) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            fields.remove(key);
    }
    const QString now = LocalDatabase::localTimestamp();
    // A missing or NULL value takes the default: no centre, a lead, and both timestamps set to
    // now.
    for (const auto &[key, fallback] : {std::pair{QStringLiteral("franchise_id"), QVariant(-1)},
                                        std::pair{QStringLiteral("is_lead"), QVariant(1)},
                                        std::pair{QStringLiteral("created_at"), QVariant(now)},
                                        std::pair{QStringLiteral("updated_at"), QVariant(now)}}) {
        if (dbvalues::isNone(fields.value(key)))
            fields.insert(key, fallback);
    }
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.insert(kParents, fields, ConflictAlgorithm::Replace);
}

QCoro::Task<std::optional<QVariantMap>> LearnerRows::getParentById(qint64 id)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("SELECT * FROM parents WHERE id = ? LIMIT 1"), {id});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Moves the parent and every learner with that parent_id to the centre. The learners also go back
// to the status "pending", whatever it was before; the parent's own status is not touched.
QCoro::Task<> LearnerRows::linkParentToFranchise(qint64 parentId, QString franchiseId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QString now = LocalDatabase::localTimestamp();
    co_await db.update(kParents, {{QStringLiteral("franchise_id"), franchiseId}, {QStringLiteral("updated_at"), now}},
                       QStringLiteral("id = ?"), {parentId});
    co_await db.update(dbvalues::kStudentsTable,
                       {{QStringLiteral("franchise_id"), franchiseId},
                        {QStringLiteral("status"), QStringLiteral("pending")},
                        {QStringLiteral("updated_at"), now}},
                       QStringLiteral("parent_id = ?"), {parentId});
    qCInfo(lcDatabase).noquote()
        << QStringLiteral("🔗 Linked parent %1 and their students to franchise %2 (pending).").arg(parentId).arg(franchiseId);
}

QCoro::Task<QList<QVariantMap>> LearnerRows::getAllFranchises()
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await db.rawQuery(QStringLiteral("SELECT * FROM franchises ORDER BY name ASC"));
}

// The key may be the slug, the franchise_id or the row id. A failed read is logged and answered
// with nullopt, so a caller cannot tell it from an unknown centre.
QCoro::Task<std::optional<QVariantMap>> LearnerRows::getFranchiseById(QString key)
{
    try {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT * FROM franchises WHERE slug = ? OR franchise_id = ? OR id = ? LIMIT 1"), {key, key, key});
        if (rows.isEmpty())
            co_return std::nullopt;
        co_return rows.first();
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("❌ getFranchiseById failed: ") + describeError(std::current_exception());
    }
    co_return std::nullopt;
}

// The inner join gives nothing when the slug is unknown or when no centre row has the learner's
// franchise_id as its id; both end as nullopt.
QCoro::Task<std::optional<QVariantMap>> LearnerRows::getFranchiseForStudent(QString slug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT f.* FROM franchises f JOIN students s ON f.id = s.franchise_id WHERE s.slug = ? LIMIT 1"),
        {slug});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Writes just to the log and changes no row. The key may be a slug or a learner number, and an
// empty or unknown one ends in a warning instead of an error.
QCoro::Task<> LearnerRows::debugDumpStudent(QString key)
{
    if (key.isEmpty()) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("⚠️ debugDumpStudent called with empty slug");
        co_return;
    }
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM students WHERE slug = ? OR studentNumber = ? LIMIT 1"), {key, key});
    if (rows.isEmpty()) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("⚠️ Student %1 missing locally.").arg(key);
        co_return;
    }
    const QVariantMap &row = rows.first();
    qCInfo(lcDatabase).noquote() << QStringLiteral("🔍 Student %1 => franchise=%2 status=%3 online_access=%4 updated_at=%5")
                                        .arg(key, textOf(row.value(QStringLiteral("franchise_id"))),
                                             textOf(row.value(QStringLiteral("status"))),
                                             textOf(row.value(QStringLiteral("online_access"))),
                                             textOf(row.value(QStringLiteral("updated_at"))));
}
