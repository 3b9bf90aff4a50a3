/*
 * Stores a learner's result rows through a function the caller passes in and remembers the SHA-256
 * of each accepted row, so a repeat run sends only what is new or changed. In `reconcile` rows
 * become fingerprints, the key's entry is fetched or renewed, missing rows are stored in order,
 * and the caller's after-step closes the run. Runs and `clear` share a generation counter: a run
 * compares it after each wait and gives up once it has moved.
 */
#include "features/records/student_sync/saved_result_sync_cache.h"

#include "core/async.h"
#include "core/clock.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// Takes the key out of the in-flight set however the run ends.
class InFlightGuard
{
public:
    InFlightGuard(QSet<QString> &inFlight, QString key) : m_inFlight(inFlight), m_key(std::move(key)) { m_inFlight.insert(m_key); }
    ~InFlightGuard() { m_inFlight.remove(m_key); }
    // A copy's destructor would take the key out while the run of the first guard is still going.
    InFlightGuard(const InFlightGuard &) = delete;
    InFlightGuard &operator=(const InFlightGuard &) = delete;

private:
    QSet<QString> &m_inFlight;
    QString m_key;
};

} // namespace

QVariant SavedResultSyncCache::canonical(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // QVariantMap keeps its keys in ascending order.
        QVariantMap sorted;
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                sorted.insert(it.key(), canonical(it.value()));
        } else {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                sorted.insert(it.key(), canonical(it.value()));
        }
        return sorted;
    }
    // Both list types come out as QVariantList, so a string list and a variant list of the same
    // strings share one form.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QVariant &element : value.toList())
            list.append(canonical(element));
        return list;
    }
    default:
        return value;
    }
}

namespace {

// The text Qt's own JSON writer gives a value written on its own (without the list around it).
void appendThroughQtJson(QByteArray &out, const QJsonValue &value)
{
    // A QJsonDocument has an array or object at the top, so the value is wrapped and the brackets
    // are cut off again: `true` gives `[true]`, 6 bytes, of which 4 are copied from offset 1.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, text.size() - 2);
}

void appendJsonString(QByteArray &out, const QString &text)
{
    // Text that needs no escape is written as its UTF-8 bytes; anything else goes through Qt's
    // writer so every fingerprint stays byte for byte that of Qt's JSON text.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit == u'"' || unit == u'\\' || QChar::isSurrogate(unit)) {
            // Nothing has been appended yet, so the whole text can still go to Qt's writer. Valid
            // surrogate pairs go there too, since one unit alone does not show whether its other
            // half is present.
            appendThroughQtJson(out, QJsonValue(text));
            return;
        }
    }
    out += '"';
    out += text.toUtf8();
    out += '"';
}

// Compact JSON of the canonical form, written directly: map keys ascending, lists in order. It is
// the text `QJsonDocument` writes for the same value, without building a JSON tree first.
void appendCanonicalJson(QByteArray &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double: {
        const double number = value.toDouble();
        out += std::isfinite(number) ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
        return;
    }
    case QMetaType::QString:
        appendJsonString(out, value.toString());
        return;
    case QMetaType::QVariantMap: {
        // QVariantMap keeps its keys in ascending order.
        const QVariantMap map = value.toMap();
        out += '{';
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out += ',';
            appendJsonString(out, it.key());
            out += ':';
            appendCanonicalJson(out, it.value());
        }
        out += '}';
        return;
    }
    case QMetaType::QVariantHash:
        // `canonical` returns a QVariantMap here, so the second call takes the map case and the
        // recursion ends.
        appendCanonicalJson(out, SavedResultSyncCache::canonical(value));
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            appendCanonicalJson(out, list.at(i));
        }
        out += ']';
        return;
    }
    default: {
        // Any other type is converted the way Qt's JSON converts it.
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isObject() || json.isArray())
            appendCanonicalJson(out, json.toVariant());
        else
            appendThroughQtJson(out, json);
        return;
    }
    }
}

} // namespace

// The order of a hash's keys does not matter: b=1, a=2 is hashed as {"a":2,"b":1}. The order of a
// list does.
QString SavedResultSyncCache::fingerprint(const QVariant &value)
{
    QByteArray text;
    text.reserve(512);
    appendCanonicalJson(text, value);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// The in-flight keys stay, because each running guard removes its own; until then a new run for
// such a key answers false. Those runs keep their entry alive through their own shared pointer.
void SavedResultSyncCache::clear()
{
    ++m_generation;
    m_entries.clear();
    m_order.clear();
}

// Moves the key to the recent end of the order. Age counts from creation, not last use, so with a
// six-hour limit an entry made six hours ago is replaced by an empty one even if it was used a
// minute ago, and its rows are stored again.
std::shared_ptr<SavedResultSyncCache::Entry> SavedResultSyncCache::takeFreshEntry(const QString &key)
{
    std::shared_ptr<Entry> entry = m_entries.take(key);
    m_order.removeOne(key);
    const QDateTime now = Clock::now();
    if (!entry || entry->createdAt.msecsTo(now) >= m_options.maxAge.count()) {
        entry = std::make_shared<Entry>();
        entry->createdAt = now;
    }
    m_entries.insert(key, entry);
    m_order.append(key);
    while (m_order.size() > m_options.maxEntries)
        m_entries.remove(m_order.takeFirst());
    return entry;
}

QCoro::Task<bool> SavedResultSyncCache::reconcile(QString key, QList<QVariantMap> rows, Store store, StillCurrent stillCurrent,
                                                  After after)
{
    if (!stillCurrent() || m_inFlight.contains(key))
        co_return false;
    // No wait lies between the check above and this insert, so two runs of one key cannot both
    // pass. The later one is turned away, not queued.
    const InFlightGuard guard(m_inFlight, key);
    const int generation = m_generation;
    const auto current = [&] { return m_generation == generation && stillCurrent(); };
    try {
        // Without rows there is nothing to compare next time: the entry goes, and the after-step
        // runs on each such call.
        if (rows.isEmpty()) {
            m_order.removeOne(key);
            m_entries.remove(key);
            co_await withTimeLimit(after(), m_options.afterLimit, QStringLiteral("saved results after-step"));
            co_return current();
        }

        QStringList rowFingerprints;
        rowFingerprints.reserve(rows.size());
        for (const QVariantMap &row : std::as_const(rows))
            rowFingerprints.append(fingerprint(row));
        // The order of the rows counts. If A, B becomes B, A, no row is stored again, but the
        // after-step runs once more.
        const QString setFingerprint = fingerprint(rowFingerprints);

        const std::shared_ptr<Entry> entry = takeFreshEntry(key);
        if (entry->complete == setFingerprint)
            co_return current();

        // Reset before any write, so a run that stops halfway cannot leave an older set marked as
        // complete.
        entry->complete.reset();
        const QSet<QString> present(rowFingerprints.cbegin(), rowFingerprints.cend());
        // Forgets rows that are gone. A row changed from A to B and back to A is therefore stored
        // again, as the cloud received B in between.
        entry->acknowledged.intersect(present);

        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!current())
                co_return false;
            if (entry->acknowledged.contains(rowFingerprints.at(i)))
                continue;
            const bool stored = co_await withTimeLimit(store(rows.at(i)), m_options.storeLimit, QStringLiteral("saved result store"));
            if (!stored || !current())
                co_return false;
            // Recorded row by row: if the third of five fails, the next run with this entry starts
            // at the third. Equal rows share a fingerprint, so the second is skipped.
            entry->acknowledged.insert(rowFingerprints.at(i));
        }
        if (!current())
            co_return false;
        co_await withTimeLimit(after(), m_options.afterLimit, QStringLiteral("saved results after-step"));
        if (!current())
            co_return false;
        // Set only after the after-step, so when that step fails the next run repeats it without
        // sending the rows again.
        entry->complete = setFingerprint;
        co_return true;
    } catch (...) {
        co_return false;
    }
}
