#include "database/sqlite_salvage.h"

#include "core/logging.h"
#include "database/sqlite_database.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {
const QString kSalvageConnection = QStringLiteral("kestrova-sqlite-salvage");
const QString kRowidColumn = QStringLiteral("kestrova_salvage_rowid");
const QString kKeepColumn = QStringLiteral("kestrova_salvage_keep");
constexpr qint64 kHeaderSize = 100;
// A bound on the probes of one table, so a file damaged everywhere cannot hold the worker for long.
constexpr int kProbeBudget = 20000;

// A read-only view of a file that SQLite neither locks nor changes (no journal is rolled back).
class SalvageConnection
{
public:
    explicit SalvageConnection(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSalvageConnection);
        m_db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (m_db.open()) {
            QSqlQuery query(m_db);
            // A file cut short is refused outright unless SQLite is told to read the pages it has.
            query.exec(QStringLiteral("PRAGMA writable_schema = ON"));
        }
    }
    ~SalvageConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kSalvageConnection);
    }
    SalvageConnection(const SalvageConnection &) = delete;
    SalvageConnection &operator=(const SalvageConnection &) = delete;

    const QSqlDatabase &db() const { return m_db; }

    // The tables the schema names; none when the schema cannot be read.
    std::optional<QSet<QString>> tables() const
    {
        if (!m_db.isOpen())
            return std::nullopt;
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        QSet<QString> names;
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            return std::nullopt;
        while (query.next())
            names.insert(query.value(0).toString());
        if (query.lastError().isValid())
            return std::nullopt;
        return names;
    }

private:
    QSqlDatabase m_db;
};

// Walks one table in rowid order past the stretches SQLite cannot read.
class TableWalk
{
public:
    TableWalk(const QSqlDatabase &db, const QString &table, const QString &keep) : m_db(db), m_table(quoteSqlIdentifier(table))
    {
        m_keep = keep.trimmed().isEmpty() ? QStringLiteral("1") : keep;
    }

    void run(SalvagedTable &into)
    {
        qint64 from = std::numeric_limits<qint64>::min();
        while (true) {
            std::optional<qint64> last;
            const Read read = readFrom(from, into.rows, last);
            if (read != Read::Damaged)
                return;
            ++into.skippedRanges;
            const qint64 bad = last ? *last : from;
            if (bad == std::numeric_limits<qint64>::max())
                return;
            const std::optional<qint64> next = nextReadableStart(last ? bad + 1 : bad, last.has_value());
            if (!next)
                return;
            from = *next;
        }
    }

private:
    enum class Read { End, Damaged, Unusable };

    // Reads every row from rowid `from` on, up to the end or to a page SQLite refuses (`last` then
    // holds the last rowid read, if any). Unusable: the statement itself does not fit the table.
    Read readFrom(qint64 from, QList<QVariantMap> &rows, std::optional<qint64> &last)
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT rowid AS %1, (%2) AS %3, * FROM %4 WHERE rowid >= ? ORDER BY rowid")
                               .arg(kRowidColumn, m_keep, kKeepColumn, m_table))) {
            const bool damaged = query.lastError().text().contains(QLatin1String("malformed"), Qt::CaseInsensitive);
            return damaged ? Read::Damaged : Read::Unusable;
        }
        query.addBindValue(from);
        if (!query.exec())
            return Read::Damaged;
        while (query.next()) {
            const QSqlRecord record = query.record();
            last = query.value(0).toLongLong();
            if (!query.value(1).toBool())
                continue;
            QVariantMap row;
            for (int i = 2; i < record.count(); ++i)
                row.insert(record.fieldName(i), query.value(i).isNull() ? QVariant() : query.value(i));
            rows.append(std::move(row));
        }
        return query.lastError().isValid() ? Read::Damaged : Read::End;
    }

    enum class Probe { Refused, Row, End };

    // Whether a walk starting at `from` can read its first row.
    Probe probe(qint64 from)
    {
        --m_budget;
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1").arg(m_table)))
            return Probe::Refused;
        query.addBindValue(from);
        if (!query.exec())
            return Probe::Refused;
        const bool row = query.next();
        if (query.lastError().isValid())
            return Probe::Refused;
        return row ? Probe::Row : Probe::End;
    }

    // The smallest start past `bad` from which a walk reads again: steps of doubling length find
    // a readable start, halving then narrows the gap to the unreadable stretch. None when nothing
    // readable follows. `badKnown`: a walk from `bad` is not known to fail, so it is tried first.
    std::optional<qint64> nextReadableStart(qint64 bad, bool badKnown)
    {
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        if (badKnown) {
            const Probe first = probe(bad);
            if (first == Probe::End)
                return std::nullopt;
            if (first == Probe::Row)
                return bad;
        }
        qint64 lo = bad;
        qint64 hi = 0;
        Probe found = Probe::Refused;
        for (quint64 step = 1;; step *= 2) {
            if (m_budget <= 0)
                return std::nullopt;
            const bool overflows = step > quint64(kMax) || lo > kMax - qint64(step);
            const qint64 at = overflows ? kMax : lo + qint64(step);
            found = probe(at);
            if (found != Probe::Refused) {
                hi = at;
                break;
            }
            if (overflows)
                return std::nullopt;
            lo = at;
        }
        while (quint64(hi) - quint64(lo) > 1 && m_budget > 0) {
            const qint64 mid = lo + qint64((quint64(hi) - quint64(lo)) / 2);
            const Probe atMid = probe(mid);
            if (atMid == Probe::Refused) {
                lo = mid;
            } else {
                hi = mid;
                found = atMid;
            }
        }
        if (found == Probe::End)
            return std::nullopt;
        return hi;
    }

    QSqlDatabase m_db;
    QString m_table;
    QString m_keep;
    int m_budget = kProbeBudget;
};

QList<SalvagedTable> readTables(const QString &path, const QList<SalvageRequest> &requests, bool &schemaRead)
{
    QList<SalvagedTable> result;
    const SalvageConnection connection(path);
    const std::optional<QSet<QString>> tables = connection.tables();
    schemaRead = tables.has_value();
    for (const SalvageRequest &request : requests) {
        SalvagedTable table;
        table.table = request.table;
        if (tables && tables->contains(request.table)) {
            table.found = true;
            TableWalk(connection.db(), request.table, request.keep).run(table);
        }
        result.append(std::move(table));
    }
    return result;
}

// A header SQLite accepts, for a file whose own header is damaged: the page size to try, UTF-8,
// no free list, and a page count taken from the file's size.
QByteArray rebuiltHeader(int pageSize)
{
    QByteArray header(kHeaderSize, '\0');
    uchar *bytes = reinterpret_cast<uchar *>(header.data());
    memcpy(bytes, "SQLite format 3", 16);
    qToBigEndian<quint16>(pageSize == 65536 ? 1 : quint16(pageSize), bytes + 16);
    bytes[18] = 1; // rollback journal, whatever the file used
    bytes[19] = 1;
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
    qToBigEndian<quint32>(1, bytes + 24); // change counter; the page count at 28 stays 0
    qToBigEndian<quint32>(1, bytes + 40); // schema cookie
    qToBigEndian<quint32>(4, bytes + 44); // schema format
    qToBigEndian<quint32>(1, bytes + 56); // UTF-8
    return header;
}

// The page sizes worth trying: the header's own when it is a valid one, then the usual ones.
QList<int> pageSizeGuesses(const QByteArray &header)
{
    QList<int> sizes;
    if (header.size() >= 18) {
        const int stored = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(header.constData()) + 16);
        const int size = stored == 1 ? 65536 : stored;
        if (size >= 512 && (size & (size - 1)) == 0)
            sizes.append(size);
    }
    for (int size : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512})
        if (!sizes.contains(size))
            sizes.append(size);
    return sizes;
}
} // namespace

QList<SalvagedTable> SqliteSalvage::read(const QString &path, const QList<SalvageRequest> &requests)
{
    bool schemaRead = false;
    QList<SalvagedTable> result = readTables(path, requests, schemaRead);
    if (schemaRead)
        return result;

    // The schema cannot be read: perhaps only the header is damaged, and the pages behind it are whole.
    QByteArray header;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= kHeaderSize)
            return result;
        header = file.read(kHeaderSize);
    }
    const QString copy = path + QStringLiteral("-salvage");
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return result;
    for (int pageSize : pageSizeGuesses(header)) {
        {
            QFile file(copy);
            if (!file.open(QIODevice::ReadWrite) || file.write(rebuiltHeader(pageSize)) != kHeaderSize)
                break;
        }
        QList<SalvagedTable> attempt = readTables(copy, requests, schemaRead);
        const bool any = std::any_of(attempt.cbegin(), attempt.cend(), [](const SalvagedTable &t) { return t.found; });
        if (schemaRead && any) {
            qCInfo(lcDatabase).noquote() << QStringLiteral("[db] the damaged file's header was rebuilt to read it (page size %1)")
                                                .arg(pageSize);
            result = std::move(attempt);
            break;
        }
    }
    QFile::remove(copy);
    return result;
}
