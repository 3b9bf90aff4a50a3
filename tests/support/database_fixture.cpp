/*
 * Gives a database test its own folder and a second way into the database file. DatabaseFixture
 * points the process-wide LocalDatabase at that folder and resets it at the end, so two fixtures
 * must not overlap. SideConnection works through a separate Qt SQL connection, which its methods
 * look up by name; the column lookups are built on rows() and the version lookup on value().
 */
#include "database_fixture.h"

#include "await_task.h"

#include "data/database/local_database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

QCoro::Task<SqliteDatabase> dbHandle()
{
    co_return co_await LocalDatabase::instance().database();
}

DatabaseFixture::DatabaseFixture()
{
    LocalDatabase::initializeFactory();
    LocalDatabase::setDatabasesDirectory(m_directory.path() + QStringLiteral("/databases"));
}

DatabaseFixture::~DatabaseFixture()
{
    // The wait matters: m_directory is destroyed after this body and removes the folder, so the
    // database has to be closed by then.
    awaitTask(LocalDatabase::resetForTesting());
    LocalDatabase::setDatabasesDirectory(QString());
}

QString DatabaseFixture::directory() const
{
    return m_directory.path() + QStringLiteral("/databases");
}

QString DatabaseFixture::databasePath() const
{
    return directory() + QStringLiteral("/kestrova.db");
}

// Qt keeps connection names per process, and adding a name twice replaces the earlier connection.
// The UUID lets several side connections exist together.
SideConnection::SideConnection(const QString &path, int busyTimeoutMs)
    : m_name(QStringLiteral("side-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    // How long a statement waits for another connection's lock before it fails as busy; a small
    // value makes a lock conflict show quickly.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(busyTimeoutMs));
    if (!db.open())
        qWarning() << "side connection failed to open" << path << db.lastError().text();
}

SideConnection::~SideConnection()
{
    {
        // The inner scope destroys this handle before removeDatabase, which warns if the
        // connection is still in use. The false argument keeps the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SideConnection::exec(const QString &sql, const QVariantList &args)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant &arg : args)
            query.addBindValue(arg);
        ok = query.exec();
    }
    if (!ok)
        qWarning().noquote() << "side connection:" << sql << "failed:" << query.lastError().text();
    return ok;
}

QList<QVariantMap> SideConnection::rows(const QString &sql, const QVariantList &args)
{
    QList<QVariantMap> out;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qWarning().noquote() << "side connection:" << sql << "failed:" << query.lastError().text();
        return out;
    }
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec()) {
        qWarning().noquote() << "side connection:" << sql << "failed:" << query.lastError().text();
        return out;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        // A NULL becomes an invalid QVariant, whatever type the driver gives it. Keys are column
        // names, so of two result columns with the same name the later one stays; use an alias to
        // keep both.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i).isNull() ? QVariant() : query.value(i));
        out.append(row);
    }
    return out;
}

// A failed statement, an empty result and a NULL all give the same invalid QVariant, and no
// warning is printed.
QVariant SideConnection::value(const QString &sql, const QVariantList &args)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.prepare(sql))
        return {};
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).isNull() ? QVariant() : query.value(0);
}

QStringList SideConnection::columns(const QString &table)
{
    QStringList names;
    for (const QVariantMap &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

QVariantMap SideConnection::columnInfo(const QString &table, const QString &column)
{
    for (const QVariantMap &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        if (row.value(QStringLiteral("name")).toString() == column)
            return row;
    }
    return {};
}

QString SideConnection::columnType(const QString &table, const QString &column)
{
    const QVariantMap info = columnInfo(table, column);
    QString type = info.value(QStringLiteral("type")).toString();
    // A column declared TEXT NOT NULL gives "TEXT NOT NULL", a nullable one "TEXT", and an unknown
    // column an empty string.
    if (info.value(QStringLiteral("notnull")).toInt() == 1)
        type += QStringLiteral(" NOT NULL");
    return type;
}

QVariant SideConnection::columnDefault(const QString &table, const QString &column)
{
    // SQLite reports the default as SQL text: DEFAULT 'en' comes back with its quotes. No default
    // gives an invalid QVariant.
    return columnInfo(table, column).value(QStringLiteral("dflt_value"));
}

int SideConnection::userVersion()
{
    return value(QStringLiteral("PRAGMA user_version")).toInt();
}
