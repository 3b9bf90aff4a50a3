/*
 * Keeps lesson reward evidence in four SQLite tables and refuses to let stored evidence change. A
 * lesson enters through save; answer and readingRound then add answers, checked against the
 * question counts in that saved session. completeSection and complete open claims, settleSection
 * and settle close them, and pending and pendingStudents find the ones still open. The methods
 * that compare stored evidence with new evidence do so in one immediate transaction with the
 * write. Sessions and completions are compared as written JSON text, so the result rests on
 * ExactJson writing equal values alike.
 */
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/progress_changes.h"
#include "core/utils/exact_json.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"

#include <algorithm>

namespace {
// The exception type tells failures apart: FormatException carries the two unreadable-text
// messages, RewardJournalError adds a Rule value to its message, and the rest travel in
// StateError.
const QString kLrjSessionChanged = QStringLiteral("The saved lesson session changed.");
const QString kLrjMissingSession = QStringLiteral("Missing reward session.");
const QString kLrjInvalidAnswer = QStringLiteral("Invalid original spelling answer.");
const QString kLrjAnswerChanged = QStringLiteral("Original answers cannot be changed.");
const QString kLrjAnswerOrder = QStringLiteral("Original answers must be recorded in order.");
const QString kLrjMissingLesson = QStringLiteral("Missing reward lesson.");
const QString kLrjInvalidChoices = QStringLiteral("Invalid original choices.");
const QString kLrjChoicesChanged = QStringLiteral("Original choices cannot be changed.");
const QString kLrjAlreadyCompleted = QStringLiteral("Lesson already completed.");
const QString kLrjIncompleteJournal = QStringLiteral("Incomplete original answer journal.");
const QString kLrjMissingSection = QStringLiteral("Missing assigned section.");
const QString kLrjAnswersFirst = QStringLiteral("Complete every original assessment before claiming rewards.");
const QString kLrjNotSaved = QStringLiteral("The reward lesson has not been saved.");
const QString kLrjCompletionChanged = QStringLiteral("The completed activities changed.");
const QString kLrjUnreadable = QStringLiteral("The saved lesson session could not be read.");
const QString kLrjUnreadableCompletion = QStringLiteral("The saved lesson completion could not be read.");

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// uses two. An answer of 4096 units passes and one of 4097 is refused.
constexpr qsizetype kLrjMaxAnswerLength = 4096;

const QString kLrjSpelling = QStringLiteral("spelling");
const QString kLrjReading = QStringLiteral("reading");

// A null QString binds as SQL NULL; answers are never NULL.
QString lrjText(const QString &text)
{
    // The answer columns are NOT NULL, so binding a null QString would make the insert fail. Qt
    // compares null and empty strings as equal, so repeating a null answer still matches the
    // stored empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

// Parses the session column and insists on a JSON object. Damaged text throws here, so it cannot
// pass for a session that merely has no assessments.
QVariantMap lrjDecodeSession(const QVariant &stored)
{
    const std::optional<QVariant> value = ExactJson::parse(stored.toString().toUtf8());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        throw FormatException(kLrjUnreadable);
    return value->toMap();
}

// The issued question count of `module`, or none when it is not an integer.
std::optional<qint64> lrjQuestionCount(const QVariantMap &session, const QString &module)
{
    // A missing key at any level yields an invalid QVariant and then an empty map, so an absent
    // assessment ends as an invalid count without separate checks on the way.
    const QVariant count = session.value(QStringLiteral("assessments")).toMap().value(module).toMap().value(QStringLiteral("questionCount"));
    if (!ExactJson::isInteger(count))
        return std::nullopt;
    return count.toLongLong();
}

// Looks only for the key, not at its content. An entry with an unusable question count therefore
// still counts as assessed, and completeSection refuses it instead of skipping the answer check.
bool lrjHasAssessment(const QVariantMap &session, const QString &module)
{
    const QVariant assessments = session.value(QStringLiteral("assessments"));
    return assessments.typeId() == QMetaType::QVariantMap && assessments.toMap().contains(module);
}

// "spelling" keeps its answers in a table of its own; every other section shares one by module.
QString lrjAnswersSql(const QString &module)
{
    // Both statements sort by question_id because callers compare each row's position with its
    // question id. Only the second has a module placeholder, so the arguments must come from
    // lrjAnswersArgs with the same module.
    return module == kLrjSpelling
        ? QStringLiteral("SELECT question_id, answer FROM rewards_lesson_answers "
                         "WHERE owner = ? AND slug = ? AND session_id = ? ORDER BY question_id")
        : QStringLiteral("SELECT question_id, answer FROM rewards_lesson_module_answers "
                         "WHERE owner = ? AND slug = ? AND session_id = ? AND module = ? ORDER BY question_id");
}

// Builds the bindings for lrjAnswersSql in placeholder order: three values for spelling, four for
// any other module. Change the two functions together.
QVariantList lrjAnswersArgs(const QString &owner, const QString &slug, const QString &sessionId, const QString &module)
{
    QVariantList args{owner, slug, sessionId};
    if (module != kLrjSpelling)
        args.append(module);
    return args;
}

// Takes its parameters by value because a coroutine frame keeps its own copies, which stay alive
// while the insert is suspended. The statement is a plain INSERT, so a second row for the same
// question breaks the primary key and fails instead of being ignored.
QCoro::Task<> lrjInsertAnswer(SqliteTransaction txn, QString owner, QString slug, QString sessionId, QString module,
                              qint64 questionId, QString answer)
{
    if (module == kLrjSpelling) {
        co_await txn.execute(QStringLiteral("INSERT INTO rewards_lesson_answers (owner, slug, session_id, question_id, answer) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {owner, slug, sessionId, questionId, lrjText(answer)});
    } else {
        co_await txn.execute(QStringLiteral("INSERT INTO rewards_lesson_module_answers "
                                            "(owner, slug, session_id, module, question_id, answer) VALUES (?, ?, ?, ?, ?, ?)"),
                             {owner, slug, sessionId, module, questionId, lrjText(answer)});
    }
}

// Returns at most one row, since the three filter columns are the table's primary key; callers
// test for empty and then use first(). Running on the transaction makes the read part of the same
// unit as the write that follows it.
QCoro::Task<QList<QVariantMap>> lrjJournalRow(SqliteTransaction txn, QString owner, QString slug, QString sessionId)
{
    co_return co_await txn.rawQuery(QStringLiteral("SELECT session, completion FROM rewards_lesson_journal "
                                                   "WHERE owner = ? AND slug = ? AND session_id = ?"),
                                    {owner, slug, sessionId});
}

// Appends slugs not yet in the list, keeping the order in which they first appear. With a and b in
// the list, rows for b, c and c give a, b, c.
QStringList lrjSlugs(const QList<QVariantMap> &rows, QStringList into)
{
    for (const QVariantMap &row : rows) {
        const QString slug = row.value(QStringLiteral("slug")).toString();
        if (!into.contains(slug))
            into.append(slug);
    }
    return into;
}
} // namespace

// The function-local static is built on the first call, and C++ guarantees that this happens once
// even with several threads. One instance means one claim gate for all callers.
LessonRewardJournal &LessonRewardJournal::instance()
{
    static LessonRewardJournal journal;
    return journal;
}

// Replaces only the in-memory gate; rows in the database stay. The old gate is destroyed here, so
// a reference obtained earlier from gate() must no longer be used.
void LessonRewardJournal::resetForTesting()
{
    m_gate = std::make_unique<LessonRecoveryGate>();
}

// IF NOT EXISTS makes repeated calls harmless, but it also means that an existing table is never
// altered. A column changed here reaches only databases that do not have the table yet.
QCoro::Task<> LessonRewardJournal::ensureTables(SqliteExecutor db)
{
    // A NULL completion means that no whole-lesson claim was made. Since settled starts at 0 for
    // each row, a lesson counts as pending only when it has a completion as well.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_lesson_journal ("
                                       "owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                       "session TEXT NOT NULL, completion TEXT, settled INTEGER NOT NULL DEFAULT 0, "
                                       "PRIMARY KEY (owner, slug, session_id))"));
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_lesson_answers ("
                                       "owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                       "question_id INTEGER NOT NULL, answer TEXT NOT NULL, "
                                       "PRIMARY KEY (owner, slug, session_id, question_id))"));
    // The module is part of the key, so question 0 can be stored once for each section of the same
    // session.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_lesson_module_answers ("
                                       "owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                       "module TEXT NOT NULL, question_id INTEGER NOT NULL, answer TEXT NOT NULL, "
                                       "PRIMARY KEY (owner, slug, session_id, module, question_id))"));
    // The key allows a single claim row per section. The receipt stays NULL until a settlement
    // writes one.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_lesson_sections ("
                                       "owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                       "module TEXT NOT NULL, receipt TEXT, settled INTEGER NOT NULL DEFAULT 0, "
                                       "PRIMARY KEY (owner, slug, session_id, module))"));
}

QCoro::Task<> LessonRewardJournal::save(QString owner, QString slug, QString sessionId, QVariantMap session)
{
    // The written text is both what is stored and what a later save is compared with, so any
    // difference in the document that shows in the JSON counts as a change.
    const QString text = QString::fromUtf8(ExactJson::write(session));
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    // An immediate transaction takes SQLite's write lock at its start, so no other connection can
    // insert or change the row between the read and the insert.
    co_await db.transaction([owner, slug, sessionId, text](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await lrjJournalRow(txn, owner, slug, sessionId);
        if (!rows.isEmpty()) {
            // The first saved session wins. The same text returns without writing, while a single
            // differing field throws and leaves the stored row as it was.
            if (rows.first().value(QStringLiteral("session")).toString() != text)
                throw StateError(kLrjSessionChanged);
            co_return;
        }
        co_await txn.execute(QStringLiteral("INSERT INTO rewards_lesson_journal (owner, slug, session_id, session) "
                                            "VALUES (?, ?, ?, ?)"),
                             {owner, slug, sessionId, text});
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<std::optional<QVariantMap>> LessonRewardJournal::read(QString owner, QString slug, QString sessionId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT session FROM rewards_lesson_journal WHERE owner = ? AND slug = ? AND session_id = ?"),
        {owner, slug, sessionId});
    // A lesson without a row is a normal result and gives none; only a row whose text cannot be
    // decoded throws.
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return lrjDecodeSession(rows.first().value(QStringLiteral("session")));
}

// Decides by the answer's position among those already stored. With questions 0 and 1 stored, 0 or
// 1 must repeat the same text, 2 is inserted if the issued count allows it, and 3 is refused as
// out of order.
QCoro::Task<> LessonRewardJournal::answer(QString owner, QString slug, QString sessionId, qint64 questionId, QString answer,
                                          QString module)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    co_await db.transaction([owner, slug, sessionId, questionId, answer, module](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await lrjJournalRow(txn, owner, slug, sessionId);
        if (rows.isEmpty())
            throw RewardJournalError(RewardJournalError::Rule::sessionMissing, kLrjMissingSession);
        const std::optional<qint64> count = lrjQuestionCount(lrjDecodeSession(rows.first().value(QStringLiteral("session"))), module);
        // An issued count of 5 allows ids 0 to 4. A module without a count was issued no
        // assessment, so no answer for it is accepted. This check also keeps the id non-negative
        // for the index used below.
        if (!count || questionId < 0 || questionId >= *count || answer.size() > kLrjMaxAnswerLength)
            throw StateError(kLrjInvalidAnswer);
        const QList<QVariantMap> stored = co_await txn.rawQuery(lrjAnswersSql(module), lrjAnswersArgs(owner, slug, sessionId, module));
        // Answers are added without gaps, so a question's row stands at the index equal to its id.
        // The id in the row is compared too, so that a gap cannot make another question's answer
        // pass as this one.
        if (questionId < stored.size()) {
            const QVariantMap &row = stored.at(questionId);
            if (row.value(QStringLiteral("question_id")).toLongLong() == questionId
                && row.value(QStringLiteral("answer")).toString() == answer)
                co_return;
            throw StateError(kLrjAnswerChanged);
        }
        // A recorded completion closes the journal to new answers. Repeats of stored answers have
        // already returned above, so a retry after completion still succeeds.
        if (questionId != stored.size() || rows.first().value(QStringLiteral("completion")).isValid())
            throw StateError(kLrjAnswerOrder);
        co_await lrjInsertAnswer(txn, owner, slug, sessionId, module, questionId, answer);
    }, SqliteTransactionMode::Immediate);
}

// Stores the choices of the whole reading round in one transaction, so a failure part way leaves
// no partial round to be compared with later attempts.
QCoro::Task<> LessonRewardJournal::readingRound(QString owner, QString slug, QString sessionId, QStringList choices)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    co_await db.transaction([owner, slug, sessionId, choices](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await lrjJournalRow(txn, owner, slug, sessionId);
        if (rows.isEmpty())
            throw StateError(kLrjMissingLesson);
        const std::optional<qint64> count =
            lrjQuestionCount(lrjDecodeSession(rows.first().value(QStringLiteral("session"))), kLrjReading);
        // The list is static so that the inner lambda can use it without a capture. The empty
        // entry also matches a null QString, which lrjText later stores as empty text.
        static const QStringList allowed{QStringLiteral(""), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                         QStringLiteral("D")};
        // One choice is required for each issued question, so skipped questions must be sent as
        // empty entries; with 10 questions, a list of 9 is refused.
        if (!count || choices.size() != *count
            || !std::all_of(choices.cbegin(), choices.cend(), [](const QString &choice) { return allowed.contains(choice); }))
            throw StateError(kLrjInvalidChoices);
        const QList<QVariantMap> stored =
            co_await txn.rawQuery(lrjAnswersSql(kLrjReading), lrjAnswersArgs(owner, slug, sessionId, kLrjReading));
        if (!stored.isEmpty()) {
            // The sizes must agree before the loop, which uses the same index in both lists.
            if (stored.size() != choices.size())
                throw StateError(kLrjChoicesChanged);
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i).value(QStringLiteral("question_id")).toLongLong() != i
                    || stored.at(i).value(QStringLiteral("answer")).toString() != choices.at(i))
                    throw StateError(kLrjChoicesChanged);
            }
            co_return;
        }
        // Reached only when no choices are stored. Repeating a stored round therefore succeeds
        // even after the lesson was completed, while a first round is then refused.
        if (rows.first().value(QStringLiteral("completion")).isValid())
            throw StateError(kLrjAlreadyCompleted);
        // The position in the list becomes the question id, which gives the gapless ids from 0
        // that answers() expects.
        for (qsizetype i = 0; i < choices.size(); ++i)
            co_await lrjInsertAnswer(txn, owner, slug, sessionId, kLrjReading, i, choices.at(i));
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<QStringList> LessonRewardJournal::answers(QString owner, QString slug, QString sessionId, QString module)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    const QList<QVariantMap> rows = co_await db.rawQuery(lrjAnswersSql(module), lrjAnswersArgs(owner, slug, sessionId, module));
    QStringList texts;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Refuses a gap instead of shifting later answers. Rows with ids 0, 1 and 3 fail at index
        // 2. No rows at all is no error and gives an empty list, so callers that need a full set
        // must compare the size.
        if (rows.at(i).value(QStringLiteral("question_id")).toLongLong() != i)
            throw StateError(kLrjIncompleteJournal);
        texts.append(rows.at(i).value(QStringLiteral("answer")).toString());
    }
    co_return texts;
}

// Opens a section's claim after checking that the lesson contains the section and that its answers
// are complete. The row starts as pending and settleSection closes it later.
QCoro::Task<> LessonRewardJournal::completeSection(QString owner, QString slug, QString sessionId, QString module)
{
    // This read also creates the tables, which is why the insert below runs without its own
    // ensureTables call.
    const std::optional<QVariantMap> session = co_await read(owner, slug, sessionId);
    // A missing session becomes an empty section list and fails the next check, so the session is
    // known to exist when it is dereferenced further down.
    const QVariantList sections = session ? session->value(QStringLiteral("manifest")).toMap().value(QStringLiteral("sections")).toList()
                                          : QVariantList();
    if (!sections.contains(QVariant(module)))
        throw StateError(kLrjMissingSection);
    // A section with no issued assessment has no answers to wait for and goes straight to the
    // insert.
    if (lrjHasAssessment(*session, module)) {
        const std::optional<qint64> count = lrjQuestionCount(*session, module);
        const QStringList stored = co_await answers(owner, slug, sessionId, module);
        // With 10 issued questions, 9 stored answers are refused. The Rule value marks this as
        // missing evidence, unlike the plain StateError for an unknown section.
        if (!count || stored.size() != *count)
            throw RewardJournalError(RewardJournalError::Rule::evidenceMissing, kLrjAnswersFirst);
    }
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // OR IGNORE keeps an existing row with its settled state and receipt, so completing a section
    // twice cannot reopen a claim that was already closed.
    co_await db.execute(QStringLiteral("INSERT OR IGNORE INTO rewards_lesson_sections (owner, slug, session_id, module) "
                                       "VALUES (?, ?, ?, ?)"),
                        {owner, slug, sessionId, module});
    // Sent also when the row already existed, so a notice does not prove that anything changed.
    ProgressChanges::notify(slug);
}

QCoro::Task<> LessonRewardJournal::settleSection(QString owner, QString slug, QString sessionId, QString module, bool declined,
                                                 std::optional<QVariantMap> receipt)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    // An invalid QVariant binds as SQL NULL, so settling without a receipt clears the column
    // instead of storing empty text.
    const QVariant receiptText = receipt ? QVariant(QString::fromUtf8(ExactJson::write(*receipt))) : QVariant();
    // A late decline (a recovery pass racing the screen's claim) must never erase a receipt the
    // service paid; a receipt settles whatever state the row is in.
    const QString sql = declined
        ? QStringLiteral("UPDATE rewards_lesson_sections SET settled = -1, receipt = ? "
                         "WHERE owner = ? AND slug = ? AND session_id = ? AND module = ? AND settled = 0")
        : QStringLiteral("UPDATE rewards_lesson_sections SET settled = 1, receipt = ? "
                         "WHERE owner = ? AND slug = ? AND session_id = ? AND module = ?");
    // Both statements take the same five values in the same order, receipt first. A new
    // placeholder has to go into both.
    co_await db.execute(sql, {receiptText, owner, slug, sessionId, module});
    ProgressChanges::notify(slug);
}

// Returns pending, settled and declined rows alike, so callers must look at the settled column.
// Without an id it covers all sessions of the learner.
QCoro::Task<QList<QVariantMap>> LessonRewardJournal::sectionRows(QString owner, QString slug, std::optional<QString> id)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    const QString columns = QStringLiteral("SELECT owner, slug, session_id, module, receipt, settled FROM rewards_lesson_sections ");
    if (id) {
        co_return co_await db.rawQuery(columns + QStringLiteral("WHERE owner = ? AND slug = ? AND session_id = ? ORDER BY rowid"),
                                       {owner, slug, *id});
    }
    co_return co_await db.rawQuery(columns + QStringLiteral("WHERE owner = ? AND slug = ? ORDER BY rowid"), {owner, slug});
}

// Records which sections the whole-lesson claim covers. The first completion stands: the same set
// succeeds again without writing, and another set is refused.
QCoro::Task<> LessonRewardJournal::complete(QString owner, QString slug, QString sessionId, QStringList sections)
{
    // Sorting the coroutine's own copy makes the text independent of the caller's order: writing,
    // reading and reading, writing are stored alike.
    std::sort(sections.begin(), sections.end());
    const QString text = QString::fromUtf8(ExactJson::write(QVariantList(sections.cbegin(), sections.cend())));
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    co_await db.transaction([owner, slug, sessionId, text](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await lrjJournalRow(txn, owner, slug, sessionId);
        if (rows.isEmpty())
            throw RewardJournalError(RewardJournalError::Rule::lessonNotSaved, kLrjNotSaved);
        const QVariant stored = rows.first().value(QStringLiteral("completion"));
        if (stored.isValid()) {
            // Parsed only to tell damage from disagreement. Text that is no JSON list throws
            // FormatException, while a readable list with other sections gives the
            // completionChanged rule.
            const std::optional<QVariant> list = ExactJson::parse(stored.toString().toUtf8());
            if (!list || list->typeId() != QMetaType::QVariantList)
                throw FormatException(kLrjUnreadableCompletion);
            if (stored.toString() != text)
                throw RewardJournalError(RewardJournalError::Rule::completionChanged, kLrjCompletionChanged);
            co_return;
        }
        // The settled column keeps its default of 0, so writing the completion is what makes the
        // lesson show up in pending().
        co_await txn.execute(QStringLiteral("UPDATE rewards_lesson_journal SET completion = ? "
                                            "WHERE owner = ? AND slug = ? AND session_id = ?"),
                             {text, owner, slug, sessionId});
    }, SqliteTransactionMode::Immediate);
}

// Both updates require a completion, so settling a lesson that never claimed changes nothing. A
// success also replaces an earlier decline, but a decline cannot replace a success. Unlike
// settleSection, this sends no progress notice.
QCoro::Task<> LessonRewardJournal::settle(QString owner, QString slug, QString sessionId, bool declined)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    const QString sql = declined
        ? QStringLiteral("UPDATE rewards_lesson_journal SET settled = -1 "
                         "WHERE owner = ? AND slug = ? AND session_id = ? AND completion IS NOT NULL AND settled = 0")
        : QStringLiteral("UPDATE rewards_lesson_journal SET settled = 1 "
                         "WHERE owner = ? AND slug = ? AND session_id = ? AND completion IS NOT NULL");
    co_await db.execute(sql, {owner, slug, sessionId});
}

// Session and completion come back as stored JSON text, not decoded, so one unreadable row does
// not stop the others from being listed.
QCoro::Task<QList<QVariantMap>> LessonRewardJournal::pending(QString owner, QString slug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    co_return co_await db.rawQuery(QStringLiteral("SELECT owner, slug, session_id, session, completion, settled "
                                                  "FROM rewards_lesson_journal WHERE owner = ? AND slug = ? "
                                                  "AND completion IS NOT NULL AND settled = 0 ORDER BY rowid"),
                                   {owner, slug});
}

QCoro::Task<QStringList> LessonRewardJournal::pendingStudents(QString owner)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ensureTables(db);
    // The journal query needs the completion test because a saved lesson also has settled = 0
    // before any claim. A section row exists only once claimed, so the second query can do without
    // it.
    const QList<QVariantMap> journal = co_await db.rawQuery(
        QStringLiteral("SELECT slug FROM rewards_lesson_journal WHERE owner = ? AND completion IS NOT NULL AND settled = 0 "
                       "ORDER BY rowid"),
        {owner});
    const QList<QVariantMap> sections = co_await db.rawQuery(
        QStringLiteral("SELECT slug FROM rewards_lesson_sections WHERE owner = ? AND settled = 0 ORDER BY rowid"), {owner});
    // The inner call collects the journal slugs first and the outer one appends section slugs not
    // yet present. Journal a, b and sections b, c give a, b, c.
    co_return lrjSlugs(sections, lrjSlugs(journal, {}));
}
