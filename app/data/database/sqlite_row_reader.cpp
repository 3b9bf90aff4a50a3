#include "data/database/sqlite_row_reader.h"

#include "data/database/sqlite_worker.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QUtf8StringView>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

struct SqliteRowReader::Calls
{
    decltype(&sqlite3_stmt_busy) stmtBusy = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_db_handle) dbHandle = nullptr;
    decltype(&sqlite3_errmsg) errorMessage = nullptr;
};

namespace {
#ifdef Q_OS_UNIX
// The library of Qt's SQLite driver (the object the driver's code is in) and what it runs on.
template<typename F>
bool resolveSqliteCall(void *library, const char *name, F &call)
{
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}
#endif

sqlite3_stmt *sqliteStatementOf(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

QVariant sqliteColumnValue(const SqliteRowReader::Calls &sqlite, sqlite3_stmt *statement, int column)
{
    switch (sqlite.columnType(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite.columnInt64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite.columnDouble(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite.columnBlob(statement, column));
        return QVariant(QByteArray(bytes, sqlite.columnBytes(statement, column)));
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite.columnText(statement, column));
        const int size = sqlite.columnBytes(statement, column);
        // Empty text is an empty string, never a null one.
        return QVariant(size > 0 ? QString::fromUtf8(text, size) : QString(QLatin1String("")));
    }
    }
}
} // namespace

std::shared_ptr<const SqliteRowReader> SqliteRowReader::forDriver(const QSqlDatabase &db)
{
#ifdef Q_OS_UNIX
    const QSqlDriver *driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The driver's virtual table lies in the plugin (or program) that holds its code; the calls are
    // looked up there and in what it was linked with, so they are the very SQLite it uses.
    Dl_info info{};
    if (dladdr(*reinterpret_cast<void *const *>(driver), &info) == 0 || !info.dli_fname)
        return nullptr;
    void *library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    auto calls = std::make_shared<Calls>();
    const bool complete = resolveSqliteCall(library, "sqlite3_stmt_busy", calls->stmtBusy) && resolveSqliteCall(library, "sqlite3_step", calls->step)
        && resolveSqliteCall(library, "sqlite3_column_count", calls->columnCount)
        && resolveSqliteCall(library, "sqlite3_column_type", calls->columnType)
        && resolveSqliteCall(library, "sqlite3_column_int64", calls->columnInt64)
        && resolveSqliteCall(library, "sqlite3_column_double", calls->columnDouble)
        && resolveSqliteCall(library, "sqlite3_column_text", calls->columnText)
        && resolveSqliteCall(library, "sqlite3_column_blob", calls->columnBlob)
        && resolveSqliteCall(library, "sqlite3_column_bytes", calls->columnBytes)
        && resolveSqliteCall(library, "sqlite3_db_handle", calls->dbHandle)
        && resolveSqliteCall(library, "sqlite3_errmsg", calls->errorMessage);
    // The plugin stays loaded while the driver lives: this only drops the reference taken above.
    dlclose(library);
    if (!complete)
        return nullptr;
    auto reader = std::make_shared<SqliteRowReader>();
    reader->calls = std::move(calls);
    return reader;
#else
    Q_UNUSED(db);
    return nullptr;
#endif
}

QList<QVariantMap> SqliteRowReader::rows(QSqlQuery &query, const std::vector<std::pair<QString, int>> &columns,
                                         const QString &sql) const
{
    QList<QVariantMap> rows;
    sqlite3_stmt *statement = sqliteStatementOf(query);
    if (!statement)
        throw SqliteException(QStringLiteral("The statement's handle cannot be read"), SQLITE_MISUSE, sql);
    const Calls &sqlite = *calls;
    // Qt's driver steps to the first row as it runs the statement; when it has found none, or
    // has not stepped, its own next() tells (and steps when it must).
    if (!sqlite.stmtBusy(statement) && !query.next())
        return rows;

    // Every row has the same keys: the row before is copied for each row (the copy takes the tree
    // as it is, without comparing keys) and its values set in key order. A text equal to the one
    // above it (a learner's slug, a type) keeps that row's string instead of making another.
    std::vector<std::pair<int, bool>> places;
    places.reserve(columns.size());
    bool repeatedName = false;
    for (qsizetype i = 0; i < qsizetype(columns.size()); ++i) {
        const bool newKey = i == 0 || columns[size_t(i - 1)].first != columns[size_t(i)].first;
        repeatedName = repeatedName || !newKey;
        places.emplace_back(columns[size_t(i)].second, newKey);
    }
    const int columnCount = sqlite.columnCount(statement);
    QVariantMap row;
    for (const auto &[name, index] : columns)
        row.insert(row.cend(), name, index < columnCount ? sqliteColumnValue(sqlite, statement, index) : QVariant());
    rows.append(row);
    int status = sqlite.step(statement);
    while (status == SQLITE_ROW) {
        auto slot = row.begin();
        bool first = true;
        for (const auto &[index, newKey] : places) {
            if (newKey && !first)
                ++slot;
            first = false;
            if (index >= columnCount) {
                *slot = QVariant();
                continue;
            }
            if (!repeatedName && sqlite.columnType(statement, index) == SQLITE_TEXT
                && slot->metaType() == QMetaType::fromType<QString>()) {
                const char *text = reinterpret_cast<const char *>(sqlite.columnText(statement, index));
                const int size = sqlite.columnBytes(statement, index);
                if (QAnyStringView::equal(QUtf8StringView(text, size), *static_cast<const QString *>(slot->constData())))
                    continue;
            }
            *slot = sqliteColumnValue(sqlite, statement, index);
        }
        rows.append(row);
        status = sqlite.step(statement);
    }
    if (status != SQLITE_DONE)
        throw SqliteException(QString::fromUtf8(sqlite.errorMessage(sqlite.dbHandle(statement))), status, sql);
    return rows;
}
