#include "data/database/sqlite_salvage.h"

#include "core/logging.h"
#include "data/database/sqlite_database.h"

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

// SQLite's variable-length integer at `at`, no further than `end`; none when it runs past it.
std::optional<quint64> readVarint(const uchar *&at, const uchar *end)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return std::nullopt;
        const uchar byte = *at++;
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    return value;
}

void appendVarint(QByteArray &out, quint64 value)
{
    // Only the small values of a schema row are written, which need at most eight bytes.
    QByteArray groups;
    do {
        groups.prepend(char(value & 0x7F));
        value >>= 7;
    } while (value != 0);
    for (int i = 0; i < groups.size() - 1; ++i)
        groups[i] = char(groups[i] | 0x80);
    out.append(groups);
}

// One row of the schema table found on a page of its own, with its record as stored.
struct SchemaRow
{
    qint64 rowid = 0;
    QByteArray record;
    QString type;
    QString name;
    QString table;
    qint64 rootPage = 0;
};

// Reads the schema rows that sit on table leaf pages other than the first: the schema of a file
// with many tables spreads over such pages, so a damaged first page costs only their index.
class SchemaScan
{
public:
    SchemaScan(const uchar *data, qint64 size, int pageSize) : m_data(data), m_size(size), m_pageSize(pageSize) {}

    QList<SchemaRow> rows() const
    {
        QList<SchemaRow> found;
        const qint64 pages = m_size / m_pageSize;
        for (qint64 page = 2; page <= pages; ++page) {
            const uchar *start = m_data + (page - 1) * m_pageSize;
            if (start[0] != 0x0D)
                continue;
            const int cells = qFromBigEndian<quint16>(start + 3);
            if (8 + 2 * cells > m_pageSize)
                continue;
            for (int i = 0; i < cells; ++i) {
                const int offset = qFromBigEndian<quint16>(start + 8 + 2 * i);
                if (offset < 8 + 2 * cells || offset >= m_pageSize)
                    continue;
                if (std::optional<SchemaRow> row = schemaRow(start, offset))
                    found.append(std::move(*row));
            }
        }
        return found;
    }

private:
    // The whole payload of the cell at `offset`, its overflow pages followed.
    std::optional<QByteArray> payload(const uchar *page, int offset, qint64 &rowid) const
    {
        const uchar *at = page + offset;
        const uchar *end = page + m_pageSize;
        const std::optional<quint64> size = readVarint(at, end);
        const std::optional<quint64> key = readVarint(at, end);
        if (!size || !key || *size == 0 || *size > quint64(m_size))
            return std::nullopt;
        rowid = qint64(*key);
        const qint64 usable = m_pageSize;
        const qint64 maxLocal = usable - 35;
        qint64 local = qint64(*size);
        if (local > maxLocal) {
            const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
            const qint64 k = minLocal + (qint64(*size) - minLocal) % (usable - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        if (end - at < local + (local < qint64(*size) ? 4 : 0))
            return std::nullopt;
        QByteArray bytes(reinterpret_cast<const char *>(at), local);
        quint32 next = local < qint64(*size) ? qFromBigEndian<quint32>(at + local) : 0;
        for (int hops = 0; bytes.size() < qint64(*size); ++hops) {
            if (next < 2 || qint64(next) > m_size / m_pageSize || hops > m_size / m_pageSize)
                return std::nullopt;
            const uchar *overflow = m_data + (qint64(next) - 1) * m_pageSize;
            const qint64 take = std::min<qint64>(usable - 4, qint64(*size) - bytes.size());
            bytes.append(reinterpret_cast<const char *>(overflow + 4), take);
            next = qFromBigEndian<quint32>(overflow);
        }
        return bytes;
    }

    std::optional<SchemaRow> schemaRow(const uchar *page, int offset) const
    {
        SchemaRow row;
        const std::optional<QByteArray> record = payload(page, offset, row.rowid);
        if (!record)
            return std::nullopt;
        const uchar *begin = reinterpret_cast<const uchar *>(record->constData());
        const uchar *end = begin + record->size();
        const uchar *at = begin;
        const std::optional<quint64> headerSize = readVarint(at, end);
        if (!headerSize || *headerSize > quint64(record->size()))
            return std::nullopt;
        QList<quint64> types;
        while (at < begin + *headerSize) {
            const std::optional<quint64> type = readVarint(at, begin + *headerSize);
            if (!type)
                return std::nullopt;
            types.append(*type);
        }
        // type, name, tbl_name, rootpage, sql
        if (types.size() != 5)
            return std::nullopt;
        const uchar *value = begin + *headerSize;
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            const quint64 type = types.at(i);
            if (i == 3) {
                static constexpr int kIntSizes[] = {0, 1, 2, 3, 4, 6, 8};
                if (type >= 1 && type <= 6) {
                    const int size = kIntSizes[type];
                    if (end - value < size)
                        return std::nullopt;
                    qint64 number = qint8(value[0]);
                    for (int b = 1; b < size; ++b)
                        number = (number << 8) | value[b];
                    row.rootPage = number;
                    value += size;
                } else if (type != 8 && type != 9) {
                    return std::nullopt;
                } else {
                    row.rootPage = type == 9 ? 1 : 0;
                }
                continue;
            }
            if (type == 0 && i == 4) {
                texts.append(QString());
                continue;
            }
            if (type < 13 || type % 2 == 0)
                return std::nullopt;
            const qint64 length = qint64((type - 13) / 2);
            if (end - value < length)
                return std::nullopt;
            texts.append(QString::fromUtf8(reinterpret_cast<const char *>(value), length));
            value += length;
        }
        static const QStringList kTypes{QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"),
                                        QStringLiteral("trigger")};
        if (!kTypes.contains(texts.at(0)) || texts.at(1).isEmpty())
            return std::nullopt;
        row.type = texts.at(0);
        row.name = texts.at(1);
        row.table = texts.at(2);
        row.record = *record;
        return row;
    }

    const uchar *m_data;
    qint64 m_size;
    int m_pageSize;
};

// A first page that holds only the given schema rows, behind a rebuilt header; none when they do
// not fit on it without overflow pages.
std::optional<QByteArray> rebuiltFirstPage(int pageSize, QList<SchemaRow> rows)
{
    std::sort(rows.begin(), rows.end(), [](const SchemaRow &a, const SchemaRow &b) { return a.rowid < b.rowid; });
    QByteArray page = rebuiltHeader(pageSize);
    page.resize(pageSize, '\0');
    uchar *bytes = reinterpret_cast<uchar *>(page.data());
    qint64 content = pageSize;
    for (int i = 0; i < rows.size(); ++i) {
        const SchemaRow &row = rows.at(i);
        if (row.record.size() > pageSize - 35)
            return std::nullopt;
        QByteArray cell;
        appendVarint(cell, quint64(row.record.size()));
        appendVarint(cell, quint64(row.rowid));
        cell.append(row.record);
        content -= cell.size();
        if (content < kHeaderSize + 8 + 2 * qint64(rows.size()))
            return std::nullopt;
        memcpy(bytes + content, cell.constData(), size_t(cell.size()));
        qToBigEndian<quint16>(quint16(content), bytes + kHeaderSize + 8 + 2 * i);
    }
    bytes[kHeaderSize] = 0x0D; // a table leaf
    qToBigEndian<quint16>(quint16(rows.size()), bytes + kHeaderSize + 3);
    qToBigEndian<quint16>(content == 65536 ? 0 : quint16(content), bytes + kHeaderSize + 5);
    return page;
}

QString requestKeep(const QList<SalvageRequest> &requests, const QString &table)
{
    for (const SalvageRequest &request : requests)
        if (request.table == table)
            return request.keep;
    return {};
}

// Reads each requested table through a copy whose first page is rebuilt to name only that table,
// from the schema rows found on the file's other pages. A table whose schema row was on the first
// page itself stays unread.
QList<SalvagedTable> readWithoutFirstPage(const QString &path, const QString &copy, const QList<SalvageRequest> &requests)
{
    QList<SalvagedTable> result;
    for (const SalvageRequest &request : requests)
        result.append(SalvagedTable{request.table, {}, false, 0});
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        return result;
    const qint64 size = original.size();
    const uchar *data = original.map(0, size);
    if (!data)
        return result;
    QList<SchemaRow> schema;
    int pageSize = 0;
    for (int guess : pageSizeGuesses(QByteArray(reinterpret_cast<const char *>(data), int(std::min<qint64>(size, kHeaderSize))))) {
        if (size < 2 * qint64(guess))
            continue;
        schema = SchemaScan(data, size, guess).rows();
        const bool names = std::any_of(schema.cbegin(), schema.cend(), [&](const SchemaRow &row) {
            return row.type == QLatin1String("table") && std::any_of(requests.cbegin(), requests.cend(), [&](const SalvageRequest &r) {
                       return r.table == row.name;
                   });
        });
        if (names) {
            pageSize = guess;
            break;
        }
    }
    original.close();
    if (pageSize == 0)
        return result;

    for (SalvagedTable &table : result) {
        // A table may be named by stale rows on freed pages too: the reading that keeps most wins.
        QSet<qint64> tried;
        for (const SchemaRow &row : std::as_const(schema)) {
            if (row.type != QLatin1String("table") || row.name != table.table || row.rootPage < 2 || tried.contains(row.rootPage))
                continue;
            tried.insert(row.rootPage);
            // The table's own unique keys come with it: SQLite expects the index rows that its
            // definition implies.
            QList<SchemaRow> rows{row};
            for (const SchemaRow &index : std::as_const(schema))
                if (index.type == QLatin1String("index") && index.table == table.table
                    && index.name.startsWith(QLatin1String("sqlite_autoindex_")))
                    rows.append(index);
            const std::optional<QByteArray> first = rebuiltFirstPage(pageSize, rows);
            if (!first)
                continue;
            {
                QFile file(copy);
                if (!file.open(QIODevice::ReadWrite) || file.write(*first) != pageSize)
                    return result;
            }
            bool schemaRead = false;
            QList<SalvagedTable> attempt = readTables(copy, {{table.table, requestKeep(requests, table.table)}}, schemaRead);
            if (schemaRead && attempt.first().found && (!table.found || attempt.first().rows.size() > table.rows.size()))
                table = std::move(attempt.first());
        }
    }
    return result;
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
            QFile::remove(copy);
            return result;
        }
    }
    // The schema's first page itself is damaged: the tables are reached from the schema rows on
    // the file's other pages.
    result = readWithoutFirstPage(path, copy, requests);
    if (std::any_of(result.cbegin(), result.cend(), [](const SalvagedTable &t) { return t.found; }))
        qCInfo(lcDatabase).noquote() << QStringLiteral("[db] the damaged file's first page was rebuilt from the schema rows on its other pages");
    QFile::remove(copy);
    return result;
}
