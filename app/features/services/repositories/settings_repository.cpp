/*
 * Keeps each learner's lesson settings as one JSON record in student_settings, copies them to the
 * learner row and exchanges them with the gateway and cloud. Reads go through readStored and
 * normalizeSettingsData, so callers see current key names whatever the record was saved under.
 * saveLocal merges and writes under the database write lock; saveAndSyncDetailed sends afterwards,
 * while saveStudentChange writes record, row and outbox entry in one transaction. A millisecond
 * revision travels with each save, and refreshFromIdentityDetailed compares it to decide whether
 * the local or the remote copy stands. A timer drains the outbox and reconciles learners in the
 * background.
 */
#include "features/services/repositories/settings_repository.h"

#include "backend/api/learner_list_reads.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "core/values/lesson_sections.h"
#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/learner_rows.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/db_values.h"
#include "data/database/sqlite_database.h"
#include "data/database/sqlite_worker.h"
#include "data/database/story_slugs.h"
#include "data/models/lesson_settings.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/json_read.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>

#include <cmath>

namespace {

const QString kSettingsTable = QStringLiteral("student_settings");

// Stricter than the presence check alone: text made only of spaces fails too, so it cannot fill a
// current key from an older one.
bool isNonBlankSetting(const QVariant &value)
{
    return isLessonSettingPresent(value) && !textOf(value).trimmed().isEmpty();
}

// Gives absent values as an empty string, so the loops that look for a story or label can treat
// absent and blank alike.
QString settingText(const QVariant &value)
{
    return isLessonSettingPresent(value) ? textOf(value) : QString();
}

// A JSON null decoded from the record becomes the SQL null.
QVariant columnValue(const QVariant &value)
{
    return isLessonSettingPresent(value) ? value : QVariant();
}

// An integer as is, a floating number rounded, else trimmed text as an integer or a rounded
// decimal; none when nothing parses.
std::optional<qint64> settingInteger(const QVariant &value)
{
    if (!isLessonSettingPresent(value))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // std::llround has no defined result outside the qint64 range, which ends near 9.22e18, or
        // for NaN and infinity; such values count as no number.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return std::llround(d);
    }
    default:
        break;
    }
    const QString text = textOf(value).trimmed();
    bool ok = false;
    // Whole numbers are tried first, because going through double would lose digits above 2^53. "
    // 12 " gives 12, and "119.6" fails here and is rounded to 120 below.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d) && std::abs(d) <= 9.2e18)
        return std::llround(d);
    return std::nullopt;
}

// How studentRowPatch turns a setting into a column: asIs keeps the value's type, text writes it
// as a string, flag writes a bool and sections writes a JSON array as text. For asIs and text an
// absent value becomes SQL null.
enum class PatchRule { asIs, text, flag, sections };

// One settings key with the columns that take its value.
struct RowPatchField
{
    const char *settingsKey;
    QStringList columns;
    PatchRule rule;
};

// Built once, on the first call. It also covers tested speeds, narration and lesson sections,
// which the gateway list overlay leaves alone, so a new lesson key may need an entry in both
// tables.
const QList<RowPatchField> &rowPatchFields()
{
    static const QList<RowPatchField> fields = {
        {"avatar", {"avatar"}, PatchRule::asIs},
        {"school_grade", {"school_grade"}, PatchRule::asIs},
        {"birth_date", {"birth_date"}, PatchRule::asIs},
        {"narrationEnabled", {"narration_enabled"}, PatchRule::flag},
        {"narrationLanguage", {"narration_language"}, PatchRule::asIs},
        {"preferredWpm", {"preferred_wpm"}, PatchRule::text},
        {"online_access", {"online_access"}, PatchRule::asIs},
        {"language", {"learning_language", "online_language"}, PatchRule::asIs},
        {"level", {"online_level"}, PatchRule::asIs},
        {"story", {"online_story"}, PatchRule::asIs},
        {"storyLabel", {"online_story_label"}, PatchRule::asIs},
        {"readingWpm", {"online_reading_speed"}, PatchRule::text},
        {"testedReadingSpeed", {"tested_reading_speed"}, PatchRule::text},
        {"readingMethod", {"online_reading_method"}, PatchRule::asIs},
        {"spellingMs", {"online_spelling_speed"}, PatchRule::text},
        {"percepReadingFile", {"online_percep_reading"}, PatchRule::asIs},
        {"percepReadingSpeed", {"online_percep_reading_speed"}, PatchRule::text},
        {"testedPercepReadingWpm", {"tested_percep_reading_wpm"}, PatchRule::text},
        {"percepReadingMethod", {"online_percep_reading_method"}, PatchRule::asIs},
        {"percepSpellingFile", {"online_percep_spelling"}, PatchRule::asIs},
        {"percepSpellingSpeedMs", {"online_percep_spelling_speed"}, PatchRule::text},
        {"percepSpellingAdvFile", {"online_percep_spelling_adv"}, PatchRule::asIs},
        {"percepSpellingAdvSpeedMs", {"online_percep_spelling_adv_speed"}, PatchRule::text},
        {"ticketGroup", {"online_ticket_group"}, PatchRule::asIs},
        {"ticketSpeedMs", {"online_ticket_speed"}, PatchRule::text},
        {"ticketType", {"online_ticket_type"}, PatchRule::asIs},
        {"ticketSelected", {"online_ticket_selected"}, PatchRule::text},
        {"lessonSections", {"online_lesson_sections"}, PatchRule::sections},
        {"onlineColumns", {"online_columns"}, PatchRule::text},
        {"onlinePercepColumns", {"online_percep_columns"}, PatchRule::text},
    };
    return fields;
}

// Names an older key whose value may fill a current one.
struct LegacyKeyCopy
{
    const char *target;
    const char *source;
};

// Copied only when the target is absent and the source is non-blank.
const QList<LegacyKeyCopy> &legacyKeyCopies()
{
    // Order matters where a target appears twice: ticketMode fills ticketType first, and
    // online_ticket_type is then skipped because the target is present.
    static const QList<LegacyKeyCopy> copies = {
        {"language", "learning_language"},
        {"level", "online_level"},
        {"story", "online_story"},
        {"storyLabel", "online_story_label"},
        {"ticketType", "ticketMode"},
        {"ticketType", "online_ticket_type"},
        {"ticketGroup", "online_ticket_group"},
        {"ticketSpeedMs", "online_ticket_speed"},
        {"percepSpellingAdvFile", "online_percep_spelling_adv"},
        {"percepSpellingAdvSpeedMs", "online_percep_spelling_adv_speed"},
        {"onlineColumns", "online_columns"},
        {"onlinePercepColumns", "online_percep_columns"},
    };
    return copies;
}

// Rethrows to learn the exception's type. Only a missing student_settings table gives true;
// another missing table or any other error gives false, and the callers then pass the error on.
bool isMissingSettingsTable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteException &e) {
        return e.isMissingTable(QStringLiteral("student_settings"));
    } catch (...) {
        return false;
    }
}

// A background send of a queued row: a failure leaves it to later drains.
QCoro::Task<> sendQueuedQuietly(QString id, std::optional<QString> scope)
{
    try {
        co_await NodeSyncService::instance().sendQueuedRow(std::move(id), std::move(scope));
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[sync] background settings send failed: ")
                                         + describeError(std::current_exception());
    }
}

QString encodeSettingsJson(const QVariantMap &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(data)).toJson(QJsonDocument::Compact));
}

// The column may come back as an integer or as text. Anything unreadable counts as revision 0,
// which never beats a remote copy with a positive time.
qint64 storedRevision(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return value.toLongLong();
    default:
        break;
    }
    bool ok = false;
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

QJsonObject StudentSettings::toJson() const
{
    return QJsonObject{{QStringLiteral("studentSlug"), studentSlug},
                       {QStringLiteral("data"), QJsonObject::fromVariantMap(data)},
                       {QStringLiteral("updatedAt"), updatedAt}};
}

StudentSettings StudentSettings::fromJson(const QJsonObject &json)
{
    // Missing or mistyped fields do not fail: they leave an empty slug, empty data or revision 0.
    StudentSettings settings;
    settings.studentSlug = json.value(QStringLiteral("studentSlug")).toString();
    settings.data = json.value(QStringLiteral("data")).toObject().toVariantMap();
    settings.updatedAt = json::toInteger(json.value(QStringLiteral("updatedAt"))).value_or(0);
    return settings;
}

SettingsRepository &SettingsRepository::instance()
{
    static SettingsRepository s_instance;
    return s_instance;
}

void SettingsRepository::resetForTesting(BackgroundOptions options)
{
    SettingsRepository &repository = instance();
    // Deleting a null pointer does nothing, so this works whether or not the timer was ever
    // started. No ticks follow until startBackgroundSync is called again.
    delete repository.m_timer.data();
    repository.m_timer = nullptr;
    repository.m_background = std::move(options);
}

// Older keys are copied to their current names and stay in the map beside them. The steps build on
// each other: the copies supply the story, and the chosen story can supply the label. Saves run it
// after merging, because either side may still use older keys.
QVariantMap SettingsRepository::normalizeSettingsData(const QVariantMap &data)
{
    QVariantMap map = data;
    for (const LegacyKeyCopy &copy : legacyKeyCopies()) {
        const QString target = QLatin1String(copy.target);
        const QVariant source = map.value(QLatin1String(copy.source));
        // contains() is true even for a null value, so a target that is present but null keeps the
        // older key from filling it in this loop.
        if (!map.contains(target) && isNonBlankSetting(source))
            map.insert(target, source);
    }
    // Unlike the table's copies, this one is made even when the older value is null or blank.
    if (!map.contains(QStringLiteral("ticketSelected")) && map.contains(QStringLiteral("online_ticket_selected")))
        map.insert(QStringLiteral("ticketSelected"), map.value(QStringLiteral("online_ticket_selected")));
    if (!map.contains(QStringLiteral("lessonSections"))
        && isLessonSettingPresent(map.value(QStringLiteral("online_lesson_sections")))) {
        const std::optional<QStringList> sections = parseLessonSections(map.value(QStringLiteral("online_lesson_sections")));
        // A value that cannot be parsed leaves a null lessonSections. The key is then present, so
        // the next pass does not parse the old value again.
        map.insert(QStringLiteral("lessonSections"), sections ? QVariant(*sections) : QVariant());
    }

    // A numbered placeholder ("STORY12") gives way to a real story from an older key.
    for (const char *key : {"story", "storySlug", "online_story"}) {
        const QString slug = normalizeStorySlug(settingText(map.value(QLatin1String(key))));
        // The first real slug wins and is stored in its normalized form. With "STORY12" under
        // story and a real slug under online_story, the latter becomes the story; when no key
        // holds a real one, the map keeps what it had.
        if (!slug.isEmpty() && !isGenericStorySlug(slug)) {
            map.insert(QStringLiteral("story"), slug);
            break;
        }
    }
    // "story" comes last, so the slug settled above serves as the label only when no label or name
    // is given. This loop therefore has to follow the story loop.
    for (const char *key : {"storyLabel", "storyName", "online_story_label", "story"}) {
        const QString label = settingText(map.value(QLatin1String(key))).trimmed();
        if (!label.isEmpty()) {
            map.insert(QStringLiteral("storyLabel"), label);
            break;
        }
    }

    for (const char *key : {"percepReadingFile", "percepSpellingFile", "percepSpellingAdvFile"}) {
        const QString name = QLatin1String(key);
        // Only keys already there are rewritten; adding an empty one would later clear the
        // matching column in the learner row.
        if (!map.contains(name))
            continue;
        const QString code = normalizeLessonFileCode(settingText(map.value(name)), name == QLatin1String("percepReadingFile"));
        // A code that normalizes to nothing leaves the original text in place.
        if (!code.isEmpty())
            map.insert(name, code);
    }
    return map;
}

// Only keys present in the settings reach the patch. An absent key leaves the learner's column as
// it is, while a present null clears it: {"readingWpm": 120, "level": null} writes
// online_reading_speed as text and sets online_level to SQL null.
QVariantMap SettingsRepository::studentRowPatch(const QVariantMap &settings)
{
    QVariantMap patch;
    for (const RowPatchField &field : rowPatchFields()) {
        const QString key = QLatin1String(field.settingsKey);
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        QVariant column;
        switch (field.rule) {
        case PatchRule::asIs:
            column = columnValue(value);
            break;
        case PatchRule::text:
            column = isLessonSettingPresent(value) ? QVariant(textOf(value)) : QVariant();
            break;
        case PatchRule::flag:
            // True only for a real boolean true; a number 1 or the text "true" gives false.
            column = value.typeId() == QMetaType::Bool && value.toBool();
            break;
        case PatchRule::sections: {
            // Sections that cannot be parsed leave the column out of the patch, so the row keeps
            // its former list.
            const std::optional<QStringList> sections = parseLessonSections(value);
            if (!sections)
                continue;
            column = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*sections)).toJson(QJsonDocument::Compact));
            break;
        }
        }
        for (const QString &name : field.columns)
            patch.insert(name, column);
    }
    return patch;
}

// Has three outcomes: no record leaves both fields unset, a damaged one sets decodeError, and a
// readable one sets settings. The error is returned and not thrown, so that a save can replace the
// damaged record while loadLocal still reports it.
QCoro::Task<SettingsRepository::StoredRead> SettingsRepository::readStored(QString studentSlug)
{
    StoredRead read;
    if (studentSlug.isEmpty())
        co_return read;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT json, updated_at FROM student_settings WHERE student_slug = ? LIMIT 1"), {studentSlug});
    if (rows.isEmpty())
        co_return read;
    const QVariantMap row = rows.first();
    const QVariant stored = row.value(QStringLiteral("json"));
    const QByteArray text = stored.isNull() ? QByteArrayLiteral("{}") : stored.toString().toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        read.decodeError = error.errorString();
        co_return read;
    }
    StudentSettings settings;
    settings.studentSlug = studentSlug;
    // Valid JSON that is not an object counts as a stored record with empty data.
    if (document.isObject())
        settings.data = normalizeSettingsData(document.object().toVariantMap());
    settings.updatedAt = storedRevision(row.value(QStringLiteral("updated_at")));
    read.settings = std::move(settings);
    co_return read;
}

QCoro::Task<std::optional<StudentSettings>> SettingsRepository::loadLocal(QString studentSlug)
{
    const StoredRead read = co_await readStored(studentSlug);
    // FormatException marks a damaged record, which lets a caller such as applySavedSettings tell
    // it from a database failure.
    if (read.decodeError)
        throw FormatException(*read.decodeError);
    co_return read.settings;
}

// Any stored record stops the seeding, even one with empty data. A damaged one throws from
// loadLocal, so it is not replaced by a seed.
QCoro::Task<std::optional<StudentSettings>> SettingsRepository::loadOrSeed(QString studentSlug, QVariantMap student)
{
    if (studentSlug.isEmpty())
        co_return std::nullopt;
    if (std::optional<StudentSettings> stored = co_await loadLocal(studentSlug))
        co_return stored;
    co_return co_await seedFromStudent(studentSlug, std::move(student));
}

// Builds a first record from the learner row and saves it. The row's own revision is kept, or 0
// when it has none, so a dated remote copy can still replace the seed.
QCoro::Task<StudentSettings> SettingsRepository::seedFromStudent(QString studentSlug, QVariantMap student)
{
    std::optional<qint64> revision = settingInteger(student.value(QStringLiteral("settings_updated_at_ms")));
    if (!revision)
        revision = settingInteger(student.value(QStringLiteral("settingsUpdatedAtMs")));

    QVariantMap seed;
    for (const char *key : {"name", "avatar", "school_grade", "birth_date", "online_access"}) {
        const QVariant value = student.value(QLatin1String(key));
        if (isLessonSettingPresent(value))
            seed.insert(QLatin1String(key), value);
    }
    // A speed that does not parse as a number is left out, so it is not stored as text or zero.
    if (const std::optional<qint64> speed = settingInteger(student.value(QStringLiteral("tested_reading_speed"))))
        seed.insert(QStringLiteral("testedReadingSpeed"), *speed);
    if (const std::optional<qint64> speed = settingInteger(student.value(QStringLiteral("tested_percep_reading_wpm"))))
        seed.insert(QStringLiteral("testedPercepReadingWpm"), *speed);
    const QVariantMap lesson = lessonSettingsFromStudent(student);
    // Inserted last, so a lesson value wins over a seed value with the same key.
    for (auto it = lesson.cbegin(); it != lesson.cend(); ++it)
        seed.insert(it.key(), it.value());

    StudentSettings settings;
    settings.studentSlug = studentSlug;
    settings.data = normalizeSettingsData(seed);
    settings.updatedAt = revision.value_or(0);
    // The row is not updated, since the values have just come from it. Merging keeps keys of a
    // record written between the earlier read and this save.
    co_await saveLocal(studentSlug, settings.data, settings.updatedAt, true, false);
    co_return settings;
}

// An empty slug is ignored without an error. The whole read, merge and write runs under the write
// lock, so two saves that take it cannot both start from the same old record and lose one edit.
QCoro::Task<> SettingsRepository::saveLocal(QString studentSlug, QVariantMap settings, qint64 revisionMs,
                                            bool mergeWithExisting, bool updateStudent)
{
    if (studentSlug.isEmpty())
        co_return;
    co_await withDbWriteLock([this, studentSlug, settings, revisionMs, mergeWithExisting, updateStudent](DbWriteScope scope) {
        return saveLocalLocked(studentSlug, settings, revisionMs, mergeWithExisting, updateStudent, scope);
    });
}

// Expects the write lock to be held already; `scope` is handed on to the learner row update, which
// belongs to the same locked section.
QCoro::Task<> SettingsRepository::saveLocalLocked(QString studentSlug, QVariantMap settings, qint64 revisionMs,
                                                  bool mergeWithExisting, bool updateStudent, DbWriteScope scope)
{
    // A learner list read before this save must not be given again as current.
    LearnerListReads::clear();
    QVariantMap merged = settings;
    if (mergeWithExisting) {
        StoredRead stored;
        try {
            stored = co_await readStored(studentSlug);
        } catch (...) {
            // A missing table holds nothing to merge; the insert below recreates it.
            if (!isMissingSettingsTable(std::current_exception()))
                throw;
        }
        // An unreadable record would otherwise reject every later edit of this learner.
        if (stored.decodeError) {
            // `merged` still holds just the incoming settings, so they alone become the new
            // record.
            qCWarning(lcSync).noquote()
                << QStringLiteral("[sync] unreadable stored settings for %1 replaced: %2").arg(studentSlug, *stored.decodeError);
        } else if (stored.settings && !stored.settings->data.isEmpty()) {
            merged = stored.settings->data;
            // Incoming values win key by key and other stored keys survive: a stored {"level":
            // "3", "ticketGroup": "a"} with an incoming {"level": "4"} merges to level "4" and
            // ticketGroup "a".
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                merged.insert(it.key(), it.value());
        }
    }
    const QVariantMap normalized = normalizeSettingsData(merged);
    const QVariantMap values{{QStringLiteral("student_slug"), studentSlug},
                             {QStringLiteral("json"), encodeSettingsJson(normalized)},
                             {QStringLiteral("updated_at"), revisionMs}};

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // The repair needs co_await, which C++ does not allow inside a catch block, so the handler
    // only sets this flag.
    bool missingTable = false;
    try {
        co_await db.insert(kSettingsTable, values, ConflictAlgorithm::Replace);
    } catch (...) {
        if (!isMissingSettingsTable(std::current_exception()))
            throw;
        missingTable = true;
    }
    if (missingTable) {
        qCWarning(lcSync).noquote() << "[sync] missing table detected, auto-healed";
        co_await DatabaseSchema::ensureTablesExist(db);
        // Tried once more after the repair; a second failure reaches the caller.
        co_await db.insert(kSettingsTable, values, ConflictAlgorithm::Replace);
    }

    if (updateStudent) {
        // Made from the whole merged record and not just the incoming keys, so the row follows the
        // record for every mapped key it holds.
        const QVariantMap patch = studentRowPatch(normalized);
        if (!patch.isEmpty())
            co_await LearnerSettingsRows::updateStudentBySlug(studentSlug, patch, false, scope);
    }
}

QCoro::Task<std::optional<QString>> SettingsRepository::settingsDocumentPath(QString studentSlug,
                                                                          std::optional<QVariantMap> studentRow)
{
    std::optional<QVariantMap> row = studentRow;
    // The database is asked only when the caller has no row at hand.
    if (!row)
        row = co_await LearnerRows::getStudentByNumber(studentSlug);
    co_return StudentSettingsCloudRepository::instance().resolveSettingsDocumentPath(studentSlug, row);
}

// Saves on the device first and sends second, so a failed local save throws before anything is
// sent. A send that does not get through is no exception: the result has synced false and carries
// the retry message.
QCoro::Task<SettingsSaveResult> SettingsRepository::saveAndSyncDetailed(QString studentSlug, QVariantMap settings,
                                                                        std::optional<QVariantMap> studentRow,
                                                                        bool waitForSync)
{
    SettingsSaveResult result;
    if (studentSlug.isEmpty()) {
        result.failureReason = QStringLiteral("Missing student slug");
        co_return result;
    }
    // One timestamp serves both the stored record and the payload, so the two copies can later be
    // compared by revision.
    const qint64 revisionMs = Clock::nowMs();
    co_await saveLocal(studentSlug, settings, revisionMs, true, true);
    // Read back because the merge may have kept keys the caller did not pass; the payload carries
    // the whole record, not just the change.
    const std::optional<StudentSettings> stored = co_await loadLocal(studentSlug);
    const QVariantMap data = normalizeSettingsData(stored ? stored->data : settings);

    result.firestorePath = co_await settingsDocumentPath(studentSlug, studentRow);

    QJsonObject payload = QJsonObject::fromVariantMap(data);
    payload.insert(QStringLiteral("_settingsUpdatedAtMs"), revisionMs);
    result.synced = co_await NodeSyncService::instance().sendOrQueue(studentSlug, QStringLiteral("student"),
                                                                      QStringLiteral("SAVE_STUDENT_SETTINGS"), payload,
                                                                      waitForSync);
    if (!result.synced) {
        qCInfo(lcSync).noquote() << QStringLiteral("[sync] node settings queued for %1").arg(studentSlug);
        result.failureReason = QString::fromLatin1(kRetryMessage);
    }
    co_return result;
}

// Differs from saveAndSyncDetailed in that the settings record, the row patch and the outbox entry
// are written through one transaction. If a write in the step throws, the change and its queued
// send should not be parted, so the step lets the exception out.
QCoro::Task<SettingsSaveResult> SettingsRepository::saveStudentChange(QString studentSlug, QVariantMap studentFields,
                                                                      QVariantMap settings,
                                                                      std::optional<QVariantMap> studentRow,
                                                                      bool waitForSync)
{
    SettingsSaveResult result;
    if (studentSlug.isEmpty()) {
        result.failureReason = QStringLiteral("Missing student slug");
        co_return result;
    }
    const qint64 revisionMs = Clock::nowMs();
    // Resolved once, before the transaction, so the entry is queued and sent under the same scope.
    const std::optional<QString> stamp = co_await resolveCurrentSyncScope();
    // Brings the queued row's id out of the step. It is shared because the step is moved away and
    // runs as its own coroutine.
    auto queued = std::make_shared<QString>();
    LearnerSettingsRows::StudentChangeStep step = [studentSlug, settings, revisionMs, stamp,
                                        queued](SqliteTransaction txn, QVariantMap snapshot) -> QCoro::Task<> {
        QVariantMap merged = snapshot.isEmpty() ? QVariantMap() : normalizeSettingsData(snapshot);
        // The snapshot is normalized before the new values go over it, and the result again
        // afterwards, since the incoming settings may use older keys too.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            merged.insert(it.key(), it.value());
        const QVariantMap normalized = normalizeSettingsData(merged);
        co_await txn.insert(kSettingsTable,
                            {{QStringLiteral("student_slug"), studentSlug},
                             {QStringLiteral("json"), encodeSettingsJson(normalized)},
                             {QStringLiteral("updated_at"), revisionMs}},
                            ConflictAlgorithm::Replace);
        // The patch is cut down to the fields that LearnerSettingsRows lets be updated, and
        // nothing is written when none remain.
        const QVariantMap patch = LearnerSettingsRows::updatableStudentFields(studentRowPatch(normalized));
        if (!patch.isEmpty())
            co_await txn.update(dbvalues::kStudentsTable, patch, QStringLiteral("slug = ?"), {studentSlug});
        QVariantMap payload = normalized;
        payload.insert(QStringLiteral("_settingsUpdatedAtMs"), revisionMs);
        *queued = co_await NodeSyncService::instance().queueInTransaction(
            txn, OutboxRowRequest{studentSlug, QStringLiteral("student"), QStringLiteral("SAVE_STUDENT_SETTINGS"), payload,
                                  stamp});
    };
    // The queued id is set only while this call runs the step, so the sending below has to come
    // after it.
    co_await LearnerSettingsRows::saveStudentDashboardSettings(studentFields, studentSlug, {}, std::move(step));

    result.firestorePath = co_await settingsDocumentPath(studentSlug, studentRow);
    if (waitForSync) {
        try {
            result.synced = co_await NodeSyncService::instance().sendQueuedRow(*queued, stamp);
        } catch (...) {
            // The change is stored with its row; the outbox sends it later.
            qCInfo(lcSync).noquote() << QStringLiteral("[sync] node settings send failed for %1: %2")
                                            .arg(studentSlug, describeError(std::current_exception()));
        }
    } else {
        // The send is not awaited and result.synced stays false, so the caller is told the change
        // is queued even if the send soon succeeds.
        ErrorZone::launch(sendQueuedQuietly(*queued, stamp));
    }
    if (!result.synced) {
        qCInfo(lcSync).noquote() << QStringLiteral("[sync] node settings queued for %1").arg(studentSlug);
        result.failureReason = QString::fromLatin1(kRetryMessage);
    }
    co_return result;
}

QCoro::Task<bool> SettingsRepository::saveAndSync(QString studentSlug, QVariantMap settings)
{
    const SettingsSaveResult result = co_await saveAndSyncDetailed(std::move(studentSlug), std::move(settings));
    co_return result.synced;
}

// Picks the newer of two remote copies, then sets it against the local record. The local record
// stays when nothing remote exists or the remote copy is older; otherwise the remote one replaces
// it and the learner row is updated.
QCoro::Task<SettingsRefreshResult> SettingsRepository::refreshFromIdentityDetailed(QString studentSlug,
                                                                                   std::optional<QVariantMap> studentRow)
{
    SettingsRefreshResult result;
    if (studentSlug.isEmpty())
        co_return result;

    const std::optional<StudentSettings> local = co_await loadLocal(studentSlug);
    const bool localHasData = local && !local->data.isEmpty();
    std::optional<QVariantMap> row = studentRow;
    if (!row)
        row = co_await LearnerRows::getStudentByNumber(studentSlug);
    StudentSettingsCloudRepository &cloud = StudentSettingsCloudRepository::instance();
    result.firestorePath = cloud.resolveSettingsDocumentPath(studentSlug, row);

    // The gateway's copy and the cloud document are read side by side.
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> gatewayRead = cloud.loadGatewaySnapshot(studentSlug);
    // A QCoro task starts when it is called, so both reads are under way before the first one is
    // awaited.
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> firestoreRead = cloud.loadFirestoreSnapshot(studentSlug, row);
    const std::optional<StudentSettingsCloudSnapshot> gateway = co_await std::move(gatewayRead);
    const std::optional<StudentSettingsCloudSnapshot> firestore = co_await std::move(firestoreRead);
    // A snapshot without settings counts as unavailable, so an empty remote record cannot wipe the
    // local one.
    result.gatewayAvailable = gateway && !gateway->settings.isEmpty();
    result.firestoreAvailable = firestore && !firestore->settings.isEmpty();

    std::optional<StudentSettingsCloudSnapshot> chosen;
    QString source;
    if (result.firestoreAvailable) {
        chosen = firestore;
        source = QStringLiteral("firestore");
    }
    // The gateway wins a tie but needs a time of its own when both copies exist. Gateway 200
    // against cloud 200 picks the gateway; gateway 0 against cloud 0 picks the cloud document.
    if (result.gatewayAvailable
        && (!result.firestoreAvailable || (gateway->updatedAtMs > 0 && gateway->updatedAtMs >= firestore->updatedAtMs))) {
        chosen = gateway;
        source = QStringLiteral("gateway");
    }

    if (!chosen) {
        qCInfo(lcSync).noquote() << QStringLiteral("[sync] no remote Firestore settings found for %1").arg(studentSlug);
        result.settings = local;
        result.source = localHasData ? QStringLiteral("local") : QStringLiteral("none");
        result.localAvailable = localHasData;
        co_return result;
    }

    const QVariantMap remote = normalizeSettingsData(chosen->settings);
    // Only a remote copy with a known, strictly older time loses. With local revision 500, remote
    // 400 keeps the local record, while remote 500 or an undated remote replaces it.
    if (local && chosen->updatedAtMs != 0 && chosen->updatedAtMs < local->updatedAt) {
        StudentSettings kept = *local;
        kept.data = normalizeSettingsData(kept.data);
        result.settings = kept;
        result.source = QStringLiteral("local");
        result.localAvailable = true;
        co_return result;
    }

    // An undated copy gets the current time, so it does not sit in the database as revision 0 and
    // lose to any later dated copy.
    const qint64 revisionMs = chosen->updatedAtMs < 1 ? Clock::nowMs() : chosen->updatedAtMs;
    // Saved without merging: the remote copy replaces the whole record, and keys found only
    // locally are gone from it.
    co_await saveLocal(studentSlug, remote, revisionMs, false, true);
    result.settings = StudentSettings{studentSlug, remote, revisionMs};
    result.source = source;
    // Tells whether there was local data before this refresh, not whether there is some now.
    result.localAvailable = localHasData;
    co_return result;
}

// A second call does nothing while the timer exists. The timer belongs to the application object,
// so that has to exist first, and the first tick comes one full period after the start.
void SettingsRepository::startBackgroundSync()
{
    if (m_timer)
        return;
    m_timer = new QTimer(QCoreApplication::instance());
    m_timer->setInterval(m_background.period);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [] {
        // The handlers are looked up at each tick, whereas the period was fixed when the timer was
        // made.
        const BackgroundOptions &options = instance().m_background;
        ErrorZone::launch(backgroundTick(options.drain, options.reconcile));
    });
    m_timer->start();
}

// The handlers come in by value, so the coroutine keeps its own copies while it is suspended.
// Queued local changes go out before learners are reconciled, and a drain that throws skips the
// reconcile for this tick.
QCoro::Task<> SettingsRepository::backgroundTick(std::function<QCoro::Task<>()> drain,
                                                 std::function<QCoro::Task<>()> reconcile)
{
    if (drain)
        co_await drain();
    else
        co_await instance().drainSyncQueue();
    if (reconcile)
        co_await reconcile();
    else
        co_await StudentCloudMigrationService::instance().reconcileSessionStudents();
}

QCoro::Task<> SettingsRepository::drainSyncQueue()
{
    co_await NodeSyncService::instance().drainPending(20);
}
