#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "sql_values.h"

#include "data/database/local_database.h"

// The database of one test case: starts the database factory, points the databases folder at a
// fresh temporary folder and, when the case ends, closes the handle and resets the shared open
// and the write lock. Create one per case (in init(), destroy it in cleanup()).
class DatabaseFixture
{
public:
    DatabaseFixture();
    ~DatabaseFixture();
    DatabaseFixture(const DatabaseFixture &) = delete;
    DatabaseFixture &operator=(const DatabaseFixture &) = delete;

    QString directory() const;
    QString databasePath() const;

private:
    QTemporaryDir m_directory;
};

// A second connection on the test thread, beside the app's worker: writes fixture files of old
// layouts, reads what the app wrote and holds locks.
class SideConnection
{
public:
    explicit SideConnection(const QString &path, int busyTimeoutMs = 2000);
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // False (with the error as a warning) when the statement fails.
    bool exec(const QString &sql, const QVariantList &args = {});
    QList<QVariantMap> rows(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or an invalid QVariant.
    QVariant value(const QString &sql, const QVariantList &args = {});
    QStringList columns(const QString &table);
    QString columnType(const QString &table, const QString &column);
    QVariant columnDefault(const QString &table, const QString &column);
    int userVersion();

private:
    QVariantMap columnInfo(const QString &table, const QString &column);

    QString m_name;
};

// The app's database helper and its shared handle.
inline LocalDatabase &db()
{
    return LocalDatabase::instance();
}

QCoro::Task<SqliteDatabase> dbHandle();

// The instant the database tests set the clock to.
inline const QString kFixedNow = QStringLiteral("2025-03-07T14:05:09.123");
