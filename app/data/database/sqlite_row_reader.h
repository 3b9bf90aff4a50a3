#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

// Reads the result rows of a statement Qt's driver has run straight from SQLite, without the
// driver's own copy of every row (its text turned to UTF-16 by SQLite, then each value copied out
// again). The calls are taken from the library the driver itself runs on, so both work on one copy
// of SQLite; where they cannot be had, forDriver() answers none and rows are read through Qt.
struct SqliteRowReader
{
    static std::shared_ptr<const SqliteRowReader> forDriver(const QSqlDatabase &db);

    // The rows of `query`, just run by Qt and not stepped on since, as maps whose keys are
    // `columns` (name, column index; in name order, a repeated name keeping its last column's
    // value); SQL NULL as an invalid QVariant. Values as Qt's driver gives them: integers as
    // qlonglong, reals as double, text as QString, blobs as QByteArray. Throws SqliteException.
    QList<QVariantMap> rows(QSqlQuery &query, const std::vector<std::pair<QString, int>> &columns, const QString &sql) const;

    struct Calls;
    std::shared_ptr<const Calls> calls;
};
