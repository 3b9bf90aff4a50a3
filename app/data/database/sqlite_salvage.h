#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One table to read from a damaged file: the rows for which `keep` (an SQL condition over the
// table's own columns, written by the program) holds.
struct SalvageRequest
{
    QString table;
    QString keep;
};

// What could be read of one requested table.
struct SalvagedTable
{
    QString table;
    QList<QVariantMap> rows;
    bool found = false;   // the table's pages were reached
    int skippedRanges = 0; // stretches of rows lost to unreadable pages
};

// Reads what is still readable of a damaged SQLite file without changing it. Rows are walked in
// rowid order; a stretch that SQLite refuses is stepped over and the walk goes on behind it, so
// a damaged page costs only its own rows. A file whose header is damaged is read through a
// temporary copy with a rebuilt header. Runs on the database worker thread.
class SqliteSalvage
{
public:
    static QList<SalvagedTable> read(const QString &path, const QList<SalvageRequest> &requests);
};
