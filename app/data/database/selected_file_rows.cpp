// Learners' file choices, with the hangman game's copy of its choice and the outbox row.

#include "data/database/selected_file_rows.h"

#include "data/database/arcade_rows.h"
#include "data/database/database_hooks.h"
#include "data/database/database_schema.h"
#include "data/database/db_values.h"
#include "data/database/local_database.h"

namespace {
const QString kSelectedFiles = QStringLiteral("selected_files");
} // namespace

// Row, payload and scope are all built before the transaction opens, so the transaction itself
// holds only the writes. An error from any step reaches the caller, and progressChanged is then
// not called.
QCoro::Task<> SelectedFileRows::upsertSelectedFile(QString feature, QString fileName, QString language, QString studentSlug,
                                                   std::optional<int> speedMs)
{
    const bool hangman = feature == QLatin1String("hangman_settings");
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureSelectedFilesTable(db);
    if (hangman) {
        co_await DatabaseSchema::ensureGameProgressTable(db);
        co_await DatabaseHooks::instance().ensureRewardAccountTables(db);
    }
    const std::optional<QString> scope = co_await DatabaseHooks::instance().currentSyncScope();
    // One timestamp serves both the stored row and the queued payload, so the two copies of a
    // choice carry the same time.
    const QString now = LocalDatabase::localTimestamp();
    QVariantMap row;
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("feature"), feature);
    row.insert(QStringLiteral("file_name"), fileName);
    // Without a speed the column is written as NULL. Because the insert replaces a conflicting row
    // whole, an earlier speed does not survive a later call that gives none.
    row.insert(QStringLiteral("speed_ms"), speedMs ? QVariant(*speedMs) : QVariant());
    row.insert(QStringLiteral("language"), dbvalues::storedText(language));
    row.insert(QStringLiteral("updated_at"), now);

    QVariantMap payload;
    payload.insert(QStringLiteral("studentSlug"), studentSlug);
    payload.insert(QStringLiteral("feature"), feature);
    payload.insert(QStringLiteral("fileName"), fileName);
    // The payload leaves out an empty language or a missing speed altogether, while the table row
    // still names both columns.
    if (!language.isEmpty())
        payload.insert(QStringLiteral("language"), language);
    if (speedMs)
        payload.insert(QStringLiteral("speedMs"), *speedMs);
    payload.insert(QStringLiteral("updatedAt"), now);

    const QVariantMap hangmanSettings{{QStringLiteral("file_name"), fileName}, {QStringLiteral("language"), language}};
    // The choice, the game's copy of it and the outbox row commit together or not at all.
    auto writes = db.transaction([row, payload, hangman, hangmanSettings, studentSlug, feature,
                                  scope](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.insert(kSelectedFiles, row, ConflictAlgorithm::Replace);
        if (hangman) {
            // Starts from the current progress and sets only "settings", so the other keys of the
            // game's progress carry over. The settings map itself is replaced whole.
            ArcadeRows::GameProgressChange change = [hangmanSettings](const QVariantMap &current) {
                QVariantMap next = current;
                next.insert(QStringLiteral("settings"), hangmanSettings);
                return next;
            };
            co_await ArcadeRows::writeGameProgressChange(txn, studentSlug, QStringLiteral("hangman"), std::move(change));
        }
        // The key joins learner and feature: slug "anna" with "hangman_settings" gives
        // "anna:hangman_settings", so repeated choices for the same feature share one key.
        co_await LocalDatabase::queueSync(txn, studentSlug + QLatin1Char(':') + feature, QStringLiteral("selected_file"),
                           QStringLiteral("SAVE_SELECTED_FILE"), payload, scope);
    });
    co_await std::move(writes);
    // Reached only once the awaited transaction has finished without throwing, so a change that
    // was rolled back is not announced.
    if (hangman)
        DatabaseHooks::instance().progressChanged(studentSlug);
}

QCoro::Task<std::optional<QVariantMap>> SelectedFileRows::getSelectedFile(QString feature, QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureSelectedFilesTable(db);
    // No stored choice gives nullopt; a failed read throws to the caller instead.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM selected_files WHERE student_slug = ? AND feature = ? LIMIT 1"), {studentSlug, feature});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}
