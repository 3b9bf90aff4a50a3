// A learner's lesson settings: the row normalisation every read goes through, the settings
// snapshot in `student_settings` and the operations that change the row and keep the snapshot and
// the backend in step.

#include "data/database/learner_settings_rows.h"

#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/db_values.h"

#include "core/app_exception.h"
#include "platform/assets/student_asset_utils.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/values/dropdown_safe.h"
#include "core/values/lesson_sections.h"
#include "data/database/database_hooks.h"
#include "data/database/story_slugs.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace {

// After the table name, these are columns of `students` that double as map keys. The ones listed
// in buildStudentSettingsSnapshotIn are also keys of the JSON stored in `student_settings`, so
// changing such a text changes the stored format along with the SQL.
const QString kStudentSettings = QStringLiteral("student_settings");
const QString kLearningLanguage = QStringLiteral("learning_language");
const QString kOnlineLanguage = QStringLiteral("online_language");
const QString kOnlineLevel = QStringLiteral("online_level");
const QString kOnlineStory = QStringLiteral("online_story");
const QString kOnlineStoryLabel = QStringLiteral("online_story_label");
const QString kPercepReading = QStringLiteral("online_percep_reading");
const QString kPercepSpelling = QStringLiteral("online_percep_spelling");
const QString kPercepSpellingAdv = QStringLiteral("online_percep_spelling_adv");
const QString kSchoolGrade = QStringLiteral("school_grade");

QString rawTextAt(const QVariantMap &row, const QString &key)
{
    return textOf(row.value(key));
}

// Whitespace alone counts as blank, so a column holding two spaces is filled by the defaults and
// by a fill-only patch just as an empty one is. A stored "0" is not blank and stays.
bool isBlankAt(const QVariantMap &row, const QString &key)
{
    return rawTextAt(row, key).trimmed().isEmpty();
}

// The stored section list as the snapshot and the payload carry it: a list, or null when the
// stored text is no section list.
QVariant sectionsValue(const QVariant &stored)
{
    if (const std::optional<QStringList> sections = parseLessonSections(stored))
        return QVariant(*sections);
    return QVariant::fromValue(nullptr);
}

// Log form of the saved keys: "a" and "b" give "[a, b]", and no items give "[]".
QString listText(const QStringList &items)
{
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A QCoro task runs at once until its first suspension, so without the yield the hook's work would
// begin inside the save that launched it. `slug` is taken by value because this coroutine goes on
// after that caller has returned.
QCoro::Task<> syncRosterAfterReturn(QString slug)
{
    co_await yieldToEventLoop();
    co_await DatabaseHooks::instance().syncRosterStudent(slug, QString());
}

} // namespace

// The allow-list behind updatableStudentFields: a key missing here is dropped from an update
// before it can become a column name in the SQL. `slug` is not in it, so these updates cannot
// rename a learner. A new setting that must also reach the snapshot and the backend needs an entry
// in buildStudentSettingsSnapshotIn and in mapSnapshotToIdentity; `franchise_id`, for one, is in
// neither.
const QStringList &LearnerSettingsRows::updatableStudentColumns()
{
    static const QStringList s_columns{
        dbvalues::kLessonSectionsColumn,
        QStringLiteral("name"),
        kSchoolGrade,
        kLearningLanguage,
        QStringLiteral("birth_date"),
        QStringLiteral("franchise_id"),
        QStringLiteral("online_access"),
        kOnlineLanguage,
        kOnlineLevel,
        kOnlineStory,
        kOnlineStoryLabel,
        QStringLiteral("online_reading_speed"),
        QStringLiteral("online_reading_method"),
        QStringLiteral("online_spelling_speed"),
        QStringLiteral("online_ticket_group"),
        QStringLiteral("online_ticket_speed"),
        QStringLiteral("online_ticket_type"),
        QStringLiteral("online_ticket_selected"),
        QStringLiteral("online_columns"),
        QStringLiteral("online_percep_columns"),
        kPercepReading,
        QStringLiteral("online_percep_reading_speed"),
        QStringLiteral("online_percep_reading_method"),
        kPercepSpelling,
        QStringLiteral("online_percep_spelling_speed"),
        kPercepSpellingAdv,
        QStringLiteral("online_percep_spelling_adv_speed"),
        QStringLiteral("online_eye_kinetics"),
        QStringLiteral("online_eye_kinetics_program"),
        QStringLiteral("narration_enabled"),
        QStringLiteral("narration_language"),
        QStringLiteral("preferred_wpm"),
        QStringLiteral("tested_reading_speed"),
        QStringLiteral("tested_percep_reading_wpm"),
        QStringLiteral("avatar"),
        QStringLiteral("guardian_slug"),
        QStringLiteral("parent_slug"),
    };
    return s_columns;
}

// Works on its own copy of the row and stores nothing. The steps build on each other: language and
// level come first because the defaults are resolved from them, then the story is settled, then
// the lesson file codes, and blanks are filled last so that a value found in the row goes before a
// default.
QCoro::Task<QVariantMap> LearnerSettingsRows::normalizeStudentLessonDefaults(QVariantMap row)
{
    const QString language = DropdownSafe::canonicalLanguage(rawTextAt(row, kLearningLanguage)).value_or(QStringLiteral("English"));
    row.insert(kLearningLanguage, language);
    // Filled when blank and otherwise left, so a learner can have online lessons in another
    // language than `learning_language`.
    if (isBlankAt(row, kOnlineLanguage))
        row.insert(kOnlineLanguage, language);
    // The level becomes canonical text within the bounds 1 and 14; a blank or unreadable level
    // becomes "1", so resolve() below has a level to work with.
    const QString level = DropdownSafe::parseLevelToCanonical(rawTextAt(row, kOnlineLevel), 1, 14).value_or(QStringLiteral("1"));
    row.insert(kOnlineLevel, level);

    const StudentLessonDefaults defaults = co_await StudentLessonDefaults::resolve(language, level);

    // The first key that yields a slug wins: with `story_slug` blank and both other keys set,
    // `online_story_slug` is taken and `last_story_slug` is not looked at.
    QString fallbackSlug;
    for (const QString &key : {QStringLiteral("story_slug"), QStringLiteral("online_story_slug"), QStringLiteral("last_story_slug")}) {
        fallbackSlug = normalizeStorySlug(rawTextAt(row, key));
        if (!fallbackSlug.isEmpty())
            break;
    }

    // A placeholder story ("STORY4") gives way to the story an older key names.
    const QString story = rawTextAt(row, kOnlineStory);
    // `story` and `storySlug` keep what the row held on entry. The inserts below change the row
    // but not these two, which is how the full name is still at hand for the label after
    // `online_story` has been cut down to its slug.
    const QString storySlug = normalizeStorySlug(story);
    if ((storySlug.isEmpty() || isGenericStorySlug(storySlug)) && !fallbackSlug.isEmpty())
        row.insert(kOnlineStory, fallbackSlug);
    // "The Bear (Afrikaans)": the slug is what content is found by, the full name what is shown.
    if (story.contains(QLatin1Char('('))) {
        if (!storySlug.isEmpty())
            row.insert(kOnlineStory, storySlug);
        // A label equal to the slug tells no more than the slug does, so the full name replaces
        // it. With "The Bear (Afrikaans)" as story and no label, the label becomes that whole
        // text; a different label already in the row is kept.
        const QString label = rawTextAt(row, kOnlineStoryLabel).trimmed();
        if (label.isEmpty() || label == storySlug)
            row.insert(kOnlineStoryLabel, story.trimmed());
    }

    // The flag is passed on to normalizeLessonFileCode and is set for the reading file alone; the
    // two spelling files are normalised without it.
    for (const auto &[column, rejectGeneric] : {std::pair{kPercepReading, true}, std::pair{kPercepSpelling, false},
                                                std::pair{kPercepSpellingAdv, false}}) {
        const QString value = rawTextAt(row, column);
        if (value.trimmed().isEmpty())
            continue;
        // An empty code means the value could not be normalised; the stored text then stays as it
        // is at this step instead of being wiped.
        const QString code = normalizeLessonFileCode(value, rejectGeneric);
        if (!code.isEmpty())
            row.insert(column, code);
    }
    // The reading file has to be one of these three sets. Any other value, blank or not, gives way
    // to the default for the language and level, so a new set must be added here or each read will
    // replace it. The comparison ignores case and outer spaces: " ml52 " counts as ML52.
    static const QSet<QString> s_builtInReadingSets{QStringLiteral("ML51"), QStringLiteral("ML52"), QStringLiteral("ML53")};
    if (!s_builtInReadingSets.contains(rawTextAt(row, kPercepReading).trimmed().toUpper()))
        row.insert(kPercepReading, defaults.perceptReading);

    // Tests the row at the moment of the call, so the order of the calls below matters. A default
    // that is missing or empty leaves the column alone.
    const auto fillBlank = [&row](const QString &column, const std::optional<QString> &value) {
        if (value && !value->isEmpty() && isBlankAt(row, column))
            row.insert(column, *value);
    };
    // The story goes before its label, because the next line copies the label from whatever
    // `online_story` holds by then.
    fillBlank(kOnlineStory, defaults.story);
    fillBlank(kOnlineStoryLabel, rawTextAt(row, kOnlineStory));
    fillBlank(kPercepReading, defaults.perceptReading);
    fillBlank(kPercepSpelling, defaults.perceptSpelling);
    fillBlank(kPercepSpellingAdv, defaults.perceptSpellingAdv);
    // The label is still blank here when the story is blank too. It then takes the story's own
    // value, null included, so the two columns agree.
    if (isBlankAt(row, kOnlineStoryLabel))
        row.insert(kOnlineStoryLabel, row.value(kOnlineStory));
    co_return row;
}

// Opens the database for callers outside a transaction. Inside one, use
// buildStudentSettingsSnapshotIn with the transaction, so that the snapshot is read through it.
QCoro::Task<QVariantMap> LearnerSettingsRows::buildStudentSettingsSnapshot(QString slug)
{
    if (slug.trimmed().isEmpty())
        co_return QVariantMap();
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_return co_await buildStudentSettingsSnapshotIn(db, slug);
}

// Reads through the executor it is given: with a transaction it sees that transaction's own
// uncommitted update, so call it after the row has been changed. An empty map means a blank slug
// or no such learner, and callers take it as the sign to write nothing. A learner who exists gives
// a filled map even if all the columns are NULL, since the keys go in regardless.
QCoro::Task<QVariantMap> LearnerSettingsRows::buildStudentSettingsSnapshotIn(SqliteExecutor db, QString slug)
{
    // QVariantMap sorts its keys, so neither the order within these lists nor the split into two
    // affects the stored JSON.
    static const QStringList s_leadingKeys{
        QStringLiteral("name"), QStringLiteral("avatar"), kSchoolGrade, QStringLiteral("birth_date"),
        QStringLiteral("online_access"), kLearningLanguage, QStringLiteral("narration_enabled"),
        QStringLiteral("narration_language"), QStringLiteral("preferred_wpm"), kOnlineLevel, kOnlineStory,
        kOnlineStoryLabel, QStringLiteral("online_reading_speed"), QStringLiteral("online_reading_method"),
        QStringLiteral("online_spelling_speed"), kPercepReading, QStringLiteral("online_percep_reading_speed"),
        QStringLiteral("online_percep_reading_method"), kPercepSpelling, QStringLiteral("online_percep_spelling_speed"),
        kPercepSpellingAdv, QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("online_ticket_group"),
        QStringLiteral("online_ticket_speed"), QStringLiteral("online_ticket_type"), QStringLiteral("online_ticket_selected")};
    static const QStringList s_trailingKeys{QStringLiteral("tested_reading_speed"), QStringLiteral("tested_percep_reading_wpm"),
                                            QStringLiteral("online_columns"), QStringLiteral("online_percep_columns")};

    QVariantMap snapshot;
    if (slug.trimmed().isEmpty())
        co_return snapshot;
    // The slug is compared as given: outer spaces are ignored in the blank test above but not
    // here. mirrorStudentSettingsIn trims before it calls.
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE slug = ? LIMIT 1"), {slug});
    if (rows.isEmpty())
        co_return snapshot;
    const QVariantMap &row = rows.first();
    // An absent or NULL value stays in the snapshot as null.
    for (const QString &key : s_leadingKeys)
        snapshot.insert(key, row.value(key));
    // Unlike the other keys, this one is left out when the column is NULL. A null under
    // `lessonSections` therefore means that text is stored but does not parse as a section list.
    if (const QVariant sections = row.value(dbvalues::kLessonSectionsColumn); sections.isValid() && !sections.isNull())
        snapshot.insert(QStringLiteral("lessonSections"), sectionsValue(sections));
    for (const QString &key : s_trailingKeys)
        snapshot.insert(key, row.value(key));
    co_return snapshot;
}

// Translates column names into the names of the sync payload, for example `online_reading_speed`
// into `readingWpm`. A column without an entry in the table is not carried over. A key that is
// present with a null value is passed on as null, while an absent key adds nothing.
QVariantMap LearnerSettingsRows::mapSnapshotToIdentity(const QVariantMap &snapshot, const QVariantMap &changed)
{
    static const QList<std::pair<QString, QString>> s_names{
        {QStringLiteral("name"), QStringLiteral("name")},
        {QStringLiteral("avatar"), QStringLiteral("avatar")},
        {kSchoolGrade, kSchoolGrade},
        {QStringLiteral("birth_date"), QStringLiteral("birth_date")},
        {QStringLiteral("online_access"), QStringLiteral("online_access")},
        {QStringLiteral("narration_enabled"), QStringLiteral("narrationEnabled")},
        {QStringLiteral("narration_language"), QStringLiteral("narrationLanguage")},
        {QStringLiteral("preferred_wpm"), QStringLiteral("preferredWpm")},
        {kLearningLanguage, QStringLiteral("language")},
        {kOnlineLevel, QStringLiteral("level")},
        {kOnlineStory, QStringLiteral("story")},
        {kOnlineStoryLabel, QStringLiteral("storyLabel")},
        {QStringLiteral("online_reading_speed"), QStringLiteral("readingWpm")},
        {QStringLiteral("online_reading_method"), QStringLiteral("readingMethod")},
        {QStringLiteral("online_spelling_speed"), QStringLiteral("spellingMs")},
        {kPercepReading, QStringLiteral("percepReadingFile")},
        {QStringLiteral("online_percep_reading_speed"), QStringLiteral("percepReadingSpeed")},
        {QStringLiteral("online_percep_reading_method"), QStringLiteral("percepReadingMethod")},
        {kPercepSpelling, QStringLiteral("percepSpellingFile")},
        {QStringLiteral("online_percep_spelling_speed"), QStringLiteral("percepSpellingSpeedMs")},
        {kPercepSpellingAdv, QStringLiteral("percepSpellingAdvFile")},
        {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("percepSpellingAdvSpeedMs")},
        {QStringLiteral("online_ticket_group"), QStringLiteral("ticketGroup")},
        {QStringLiteral("online_ticket_speed"), QStringLiteral("ticketSpeedMs")},
        {QStringLiteral("online_ticket_type"), QStringLiteral("ticketType")},
        {QStringLiteral("online_ticket_selected"), QStringLiteral("ticketSelected")},
        {dbvalues::kLessonSectionsColumn, QStringLiteral("lessonSections")},
        {QStringLiteral("tested_reading_speed"), QStringLiteral("testedReadingSpeed")},
        {QStringLiteral("tested_percep_reading_wpm"), QStringLiteral("testedPercepReadingWpm")},
        {QStringLiteral("online_columns"), QStringLiteral("onlineColumns")},
        {QStringLiteral("online_percep_columns"), QStringLiteral("onlinePercepColumns")},
    };

    QVariantMap identity;
    // `changed` comes second so that its values overwrite those of the snapshot: `online_level`
    // "3" in the snapshot and "4" in the change give `level` "4".
    for (const QVariantMap *source : {&snapshot, &changed}) {
        for (const auto &[rowKey, identityKey] : s_names) {
            const auto it = source->constFind(rowKey);
            if (it == source->constEnd())
                continue;
            // Section text is turned into a list before it goes out. A null is skipped here, so a
            // null in `changed` does not overwrite a list already in the result, as it would for
            // the other columns.
            if (rowKey == dbvalues::kLessonSectionsColumn) {
                if (it->isValid() && !it->isNull())
                    identity.insert(identityKey, sectionsValue(*it));
                continue;
            }
            identity.insert(identityKey, *it);
        }
    }
    return identity;
}

// SQLite's REPLACE deletes the conflicting row before it inserts, so a column left out here would
// fall back to its default instead of keeping its value. `updated_at` is the clock's number in
// this table, whereas patchStudentOnlineSettingsUnlocked writes a local timestamp into `students`.
QCoro::Task<> LearnerSettingsRows::writeStudentSettingsRow(SqliteExecutor db, QString slug, QVariantMap snapshot)
{
    QVariantMap row;
    row.insert(QStringLiteral("student_slug"), slug);
    row.insert(QStringLiteral("json"), dbvalues::jsonText(snapshot));
    row.insert(QStringLiteral("updated_at"), Clock::nowMs());
    co_await db.insert(kStudentSettings, row, ConflictAlgorithm::Replace);
}

// Run this in the transaction that changed the learner and after that change; earlier, the
// snapshot would hold the old values. With a blank slug or no matching row, neither the snapshot
// nor the outbox row is written. `scope` is passed in so that the sync hook need not be awaited
// while the transaction is open.
QCoro::Task<> LearnerSettingsRows::mirrorStudentSettingsIn(SqliteTransaction txn, QString slug, QVariantMap changed,
                                                           std::optional<QString> scope)
{
    const QString trimmed = slug.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const QVariantMap snapshot = co_await buildStudentSettingsSnapshotIn(txn, trimmed);
    if (snapshot.isEmpty())
        co_return;
    co_await writeStudentSettingsRow(txn, trimmed, snapshot);
    // The outbox row carries the learner's settings as a whole with the change laid on top, not
    // just the changed fields.
    co_await LocalDatabase::queueSync(txn, trimmed, QStringLiteral("student"), QStringLiteral("SAVE_STUDENT_SETTINGS"),
                       mapSnapshotToIdentity(snapshot, changed), scope);
}

// Returns without waiting for the sync, so its outcome does not reach the caller. Callers here
// start it after their transaction has been awaited, so the roster is not told of a change that
// was rolled back.
void LearnerSettingsRows::startRosterSync(QString slug)
{
    ErrorZone::launch(syncRosterAfterReturn(std::move(slug)));
}

// Values pass through untouched, nulls included, so a null clears its column. The result can be
// empty, which callers must handle before building an UPDATE.
QVariantMap LearnerSettingsRows::updatableStudentFields(const QVariantMap &fields)
{
    QVariantMap kept;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (updatableStudentColumns().contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// The caller must hold the write lock, as updateStudentBySlug does. The result is the number of
// rows changed: 0 when no field is updatable or no learner has the slug, and in both cases no
// snapshot is written and no roster sync starts.
QCoro::Task<int> LearnerSettingsRows::updateStudentBySlugUnlocked(QString slug, QVariantMap fields, bool mirrorSettings)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // An UPDATE that names a missing column fails in SQLite, so both columns are made sure of
    // before the transaction begins.
    co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, kOnlineStoryLabel, QStringLiteral("TEXT"));
    co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, dbvalues::kLessonSectionsColumn, QStringLiteral("TEXT"));

    const QVariantMap kept = updatableStudentFields(fields);
    if (kept.isEmpty()) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("⚠️ No valid fields to update for slug: ") + slug;
        co_return 0;
    }

    // The scope is fetched before the transaction opens and captured by it, and not fetched at all
    // when no outbox row will be queued.
    const std::optional<QString> scope = mirrorSettings ? co_await DatabaseHooks::instance().currentSyncScope() : std::nullopt;
    // The change, its settings snapshot and the snapshot's outbox row commit together.
    auto update = db.transaction<int>([slug, kept, mirrorSettings, scope](SqliteTransaction txn) -> QCoro::Task<int> {
        const int count = co_await txn.update(dbvalues::kStudentsTable, kept, QStringLiteral("slug = ?"), {slug});
        if (count > 0 && mirrorSettings)
            co_await mirrorStudentSettingsIn(txn, slug, kept, scope);
        co_return count;
    });
    const int count = co_await std::move(update);
    qCInfo(lcDatabase).noquote() << QStringLiteral("✅ updateStudentBySlug: Updated %1 row(s) for slug: %2").arg(count).arg(slug);
    if (count > 0)
        startRosterSync(slug);
    co_return count;
}

// Runs updateStudentBySlugUnlocked under the write lock. With `mirrorSettings` false the row
// changes and the roster sync starts, but the stored snapshot stays as it was and nothing is
// queued.
QCoro::Task<int> LearnerSettingsRows::updateStudentBySlug(QString slug, QVariantMap fields, bool mirrorSettings, DbWriteScope scope)
{
    auto updateTask = withDbWriteLock(
        [slug, fields, mirrorSettings](DbWriteScope) -> QCoro::Task<int> {
            co_return co_await updateStudentBySlugUnlocked(slug, fields, mirrorSettings);
        },
        scope);
    co_return co_await std::move(updateTask);
}

// Differs from updateStudentBySlug in two ways: the snapshot is rewritten even if no field is
// updatable, and no outbox row is queued here. A caller that needs further writes makes them in
// `alsoInTransaction`, which receives the open transaction and the fresh snapshot. For settings
// with no updatable key the result is 0, yet the snapshot is stored and the step runs.
QCoro::Task<int> LearnerSettingsRows::saveStudentDashboardSettings(QVariantMap settings, QString slug, DbWriteScope scope,
                                                                   StudentChangeStep alsoInTransaction)
{
    auto saveTask = withDbWriteLock(
        [settings, slug, alsoInTransaction](DbWriteScope) -> QCoro::Task<int> {
            // A blank slug ends the save before the transaction, so the caller's step does not run
            // either.
            if (slug.trimmed().isEmpty())
                co_return 0;
            SqliteDatabase db = co_await LocalDatabase::instance().database();
            co_await DatabaseSchema::ensureCoreTables(db);
            co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, kOnlineStoryLabel, QStringLiteral("TEXT"));
            co_await DatabaseSchema::ensureColumn(db, dbvalues::kStudentsTable, dbvalues::kLessonSectionsColumn, QStringLiteral("TEXT"));
            const QVariantMap kept = updatableStudentFields(settings);
            // The fields, the snapshot and the caller's writes commit together or not at all.
            auto update = db.transaction<int>([slug, kept, alsoInTransaction](SqliteTransaction txn) -> QCoro::Task<int> {
                const int count =
                    kept.isEmpty() ? 0 : co_await txn.update(dbvalues::kStudentsTable, kept, QStringLiteral("slug = ?"), {slug});
                const QVariantMap snapshot = co_await buildStudentSettingsSnapshotIn(txn, slug);
                // With no such learner the snapshot is empty and no settings row is made for the
                // unknown slug. The caller's step still runs, with that empty snapshot, and has to
                // allow for it.
                if (!snapshot.isEmpty())
                    co_await writeStudentSettingsRow(txn, slug, snapshot);
                // Writes made in this step must go through `txn` to share its commit. An exception
                // from it leaves the transaction and takes the learner's update and the snapshot
                // back too.
                if (alsoInTransaction)
                    co_await alsoInTransaction(txn, snapshot);
                co_return count;
            });
            const int count = co_await std::move(update);
            if (count > 0)
                startRosterSync(slug);
            qCInfo(lcDatabase).noquote() << QStringLiteral("💾 [saveStudentDashboardSettings] slug=%1 keys=%2 updated=%3")
                                                .arg(slug, listText(settings.keys()))
                                                .arg(count);

            // This read serves the log alone. The save has already been committed, so a failure
            // here is logged and swallowed; letting it out would report a stored change as failed.
            try {
                const QList<QVariantMap> rows = co_await db.rawQuery(
                    QStringLiteral("SELECT online_ticket_group, online_ticket_speed, online_ticket_type, online_ticket_selected "
                                   "FROM students WHERE slug = ? LIMIT 1"),
                    {slug});
                if (!rows.isEmpty())
                    qCInfo(lcDatabase).noquote() << QStringLiteral("🎟️ saved ticket row=") + dbvalues::jsonText(rows.first());
            } catch (...) {
                qCWarning(lcDatabase).noquote() << QStringLiteral("🎟️ verify ticket save failed: ")
                                                       + describeError(std::current_exception());
            }
            co_return count;
        },
        scope);
    co_return co_await std::move(saveTask);
}

// Stores grade and language locally, in the learner's row and in the settings JSON, without
// queueing an outbox row or starting a roster sync. `requireCurrent` returns nothing, so throwing
// is its way to stop the write; it may be empty.
QCoro::Task<> LearnerSettingsRows::cacheStudentProfilePatch(QString slug, QVariantMap patch, std::function<void()> requireCurrent,
                                                            DbWriteScope scope)
{
    auto cacheTask = withDbWriteLock(
        [slug, patch, requireCurrent](DbWriteScope) -> QCoro::Task<> {
            // The patch goes into the UPDATE without passing updatableStudentFields, so this check
            // stands in for it. It runs before the database is opened: one foreign key rejects the
            // whole patch with nothing written.
            for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
                if (it.key() != kSchoolGrade && it.key() != kLearningLanguage)
                    throw ArgumentError(QStringLiteral("Only grade and language can be edited."));
            }
            SqliteDatabase db = co_await LocalDatabase::instance().database();
            // The wait for the lock and the database may have been long, so this stops an outdated
            // request before it opens a transaction.
            if (requireCurrent)
                requireCurrent();
            auto writes = db.transaction([slug, patch, requireCurrent](SqliteTransaction txn) -> QCoro::Task<> {
                const QList<QVariantMap> settingsRows = co_await txn.rawQuery(
                    QStringLiteral("SELECT json FROM student_settings WHERE student_slug = ? LIMIT 1"), {slug});
                // The session may have changed while the transaction waited for its turn.
                if (requireCurrent)
                    requireCurrent();
                if (!patch.isEmpty())
                    co_await txn.update(dbvalues::kStudentsTable, patch, QStringLiteral("slug = ?"), {slug});
                // Without a settings row the change to `students` is still committed, and no
                // settings row is created.
                if (settingsRows.isEmpty())
                    co_return;

                const QVariant stored = settingsRows.first().value(QStringLiteral("json"));
                // A NULL is read as an empty object, so the patched keys can still be added. An
                // empty text is not NULL: it fails to parse and ends in the exception below.
                const QByteArray json = stored.isValid() && !stored.isNull() ? stored.toString().toUtf8() : QByteArrayLiteral("{}");
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(json, &error);
                // Throwing undoes the update of `students` made above, so row and settings do not
                // drift apart. Valid JSON that is no object, such as a list, is treated
                // differently: the settings stay as they are and the learner's update is
                // committed.
                if (error.error != QJsonParseError::NoError)
                    throw AppException(QStringLiteral("The stored settings of %1 are not valid JSON: %2").arg(slug, error.errorString()));
                if (!document.isObject())
                    co_return;
                QJsonObject settings = document.object();
                if (patch.contains(kSchoolGrade))
                    settings.insert(kSchoolGrade, QJsonValue::fromVariant(patch.value(kSchoolGrade)));
                // Two forms of the JSON are served. With the language patched to "Afrikaans",
                // {"language":"English"} becomes {"language":"Afrikaans"}, while a snapshot
                // holding `learning_language` gets the new value under both keys. The grade has
                // the same key in both forms and needs no such care.
                if (patch.contains(kLearningLanguage)) {
                    const QJsonValue language = QJsonValue::fromVariant(patch.value(kLearningLanguage));
                    settings.insert(QStringLiteral("language"), language);
                    // The settings store's own form has no `learning_language`; do not add one.
                    if (settings.contains(kLearningLanguage))
                        settings.insert(kLearningLanguage, language);
                }
                // An UPDATE of this one column, not a REPLACE, so the row's `updated_at` keeps its
                // value. Keys of the settings object that the patch does not name are written back
                // with it.
                QVariantMap values;
                values.insert(QStringLiteral("json"),
                              QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
                co_await txn.update(kStudentSettings, values, QStringLiteral("student_slug = ?"), {slug});
            });
            co_await std::move(writes);
        },
        scope);
    co_await std::move(cacheTask);
}

// All three parameters are QString, so a swapped call still compiles: the level comes first, then
// the slug, then the story. The label is set to the story as well, or the name of the previous
// story would go on being shown.
QCoro::Task<> LearnerSettingsRows::updateStudentOnlineStoryLevel(QString level, QString slug, QString story)
{
    QVariantMap fields;
    fields.insert(kOnlineLevel, level);
    fields.insert(kOnlineStory, story);
    fields.insert(kOnlineStoryLabel, story);
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const std::optional<QString> scope = co_await DatabaseHooks::instance().currentSyncScope();
    auto update = db.transaction([slug, fields, scope](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.update(dbvalues::kStudentsTable, fields, QStringLiteral("slug = ?"), {slug});
        // Builds the snapshot after the update above, so it holds the new level and story. If no
        // learner has the slug, the update matches nothing and this call writes nothing.
        co_await mirrorStudentSettingsIn(txn, slug, fields, scope);
    });
    co_await std::move(update);
    startRosterSync(slug);
}

// The caller must hold the write lock. The patch keys become column names without a filter, so
// each must be a column of `students`. Just the row is changed: no snapshot, no outbox row and no
// roster sync follow from here.
QCoro::Task<> LearnerSettingsRows::patchStudentOnlineSettingsUnlocked(bool fillEmptyOnly, QVariantMap patch, QString slug)
{
    if (slug.trimmed().isEmpty() || patch.isEmpty())
        co_return;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    QVariantMap values = patch;
    if (fillEmptyOnly) {
        const QList<QVariantMap> rows =
            co_await db.rawQuery(QStringLiteral("SELECT * FROM students WHERE slug = ? LIMIT 1"), {slug});
        if (!rows.isEmpty()) {
            // Keeps the patch entries whose column is blank. With level "3" and an empty story
            // stored, a patch of level "5" and story "bear" writes the story alone. If there is no
            // row, the patch stays whole and the UPDATE below matches nothing.
            values.clear();
            for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
                if (isBlankAt(rows.first(), it.key()))
                    values.insert(it.key(), it.value());
            }
        }
    }
    if (values.isEmpty())
        co_return;
    // Stamped after the filter, which would drop it since the column usually has a value, and
    // after the empty check, so a patch that fills nothing leaves the time of the last change
    // alone.
    values.insert(QStringLiteral("updated_at"), LocalDatabase::localTimestamp());
    co_await db.update(dbvalues::kStudentsTable, values, QStringLiteral("slug = ?"), {slug});
}
