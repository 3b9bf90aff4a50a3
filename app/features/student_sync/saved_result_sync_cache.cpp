/*
 * Sends a set of saved rows to a store while skipping those already acknowledged, using SHA-256
 * fingerprints of their JSON. For each key an entry remembers the acknowledged rows and the last
 * set that was fully finished, so an unchanged set costs no store calls and an interrupted one
 * resumes where it stopped. Entries expire by age and are evicted least recently used first. A
 * generation counter and the caller's own check end runs that are out of date.
 */
#include "features/student_sync/saved_result_sync_cache.h"

#include "core/async.h"
#include "core/clock.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Takes the key out of the in-flight set however the run ends.
class InFlightGuard
{
public:
    // Holds a reference to the set, so the set must outlive the guard. Copying is deleted because
    // a second guard would remove the key twice.
    InFlightGuard(QSet<QString> &inFlight, QString key) : m_inFlight(inFlight), m_key(std::move(key)) { m_inFlight.insert(m_key); }
    ~InFlightGuard() { m_inFlight.remove(m_key); }
    InFlightGuard(const InFlightGuard &) = delete;
    InFlightGuard &operator=(const InFlightGuard &) = delete;

private:
    QSet<QString> &m_inFlight;
    QString m_key;
};

} // namespace

QVariant SavedResultSyncCache::canonical(const QVariant &value)
{
    // Works down through nested maps and lists, so key order is settled at each level; list order
    // is kept because it carries meaning.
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

QString SavedResultSyncCache::fingerprint(const QVariant &value)
{
    // Qt's JSON objects keep their keys in ascending order, so the JSON text of a map is already
    // that of its canonical form; only a bare value needs the general path.
    QByteArray text;
    if (value.typeId() == QMetaType::QVariantMap) {
        text = QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact);
    } else {
        // A bare 7 becomes the text [7], and cutting one character from each end leaves 7.
        const QJsonValue json = QJsonValue::fromVariant(canonical(value));
        if (json.isObject())
            text = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        else if (json.isArray())
            text = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
        else
            // A bare value: written inside a list, then unwrapped.
            text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    }
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void SavedResultSyncCache::clear()
{
    // Makes current() false in a running reconcile, so it cannot report success after the clear.
    // Its key stays in flight until that run ends.
    ++m_generation;
    m_entries.clear();
    m_order.clear();
}

std::shared_ptr<SavedResultSyncCache::Entry> SavedResultSyncCache::takeFreshEntry(const QString &key)
{
    std::shared_ptr<Entry> entry = m_entries.take(key);
    m_order.removeOne(key);
    const QDateTime now = Clock::now();
    // Reuse does not renew createdAt, so an entry expires at maxAge however often it is used; one
    // exactly that old is already replaced.
    if (!entry || entry->createdAt.msecsTo(now) >= m_options.maxAge.count()) {
        entry = std::make_shared<Entry>();
        entry->createdAt = now;
    }
    m_entries.insert(key, entry);
    // The key moves to the newest end. With room for 2 and order a, b, taking c gives a, b, c and
    // then drops a. A run that holds a dropped entry keeps it alive through its shared_ptr.
    m_order.append(key);
    while (m_order.size() > m_options.maxEntries)
        m_entries.remove(m_order.takeFirst());
    return entry;
}

QCoro::Task<bool> SavedResultSyncCache::reconcile(QString key, QList<QVariantMap> rows, Store store, StillCurrent stillCurrent,
                                                  After after)
{
    // A second call for a key that is still running returns false at once instead of waiting.
    if (!stillCurrent() || m_inFlight.contains(key))
        co_return false;
    const InFlightGuard guard(m_inFlight, key);
    const int generation = m_generation;
    const auto current = [&] { return m_generation == generation && stillCurrent(); };
    try {
        if (rows.isEmpty()) {
            // An empty set forgets the key's history, yet the after-step still runs.
            m_order.removeOne(key);
            m_entries.remove(key);
            co_await withTimeLimit(after(), m_options.afterLimit, QStringLiteral("saved results after-step"));
            co_return current();
        }

        QStringList rowFingerprints;
        rowFingerprints.reserve(rows.size());
        for (const QVariantMap &row : std::as_const(rows))
            rowFingerprints.append(fingerprint(row));
        // Row order counts here: the same rows in another order miss the shortcut below, but their
        // acknowledgements still spare the store calls, leaving just the after-step.
        const QString setFingerprint = fingerprint(rowFingerprints);

        const std::shared_ptr<Entry> entry = takeFreshEntry(key);
        if (entry->complete == setFingerprint)
            co_return current();

        // Cleared before any work, so a run that stops midway cannot leave the old set marked
        // complete.
        entry->complete.reset();
        const QSet<QString> present(rowFingerprints.cbegin(), rowFingerprints.cend());
        // With A and B acknowledged and rows B and C, only B is kept and C is stored. Should A
        // return later, it is stored again.
        entry->acknowledged.intersect(present);

        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!current())
                co_return false;
            // Also skips a duplicate row later in the same list, since its fingerprint was added
            // by the first one.
            if (entry->acknowledged.contains(rowFingerprints.at(i)))
                continue;
            const bool stored = co_await withTimeLimit(store(rows.at(i)), m_options.storeLimit, QStringLiteral("saved result store"));
            // The row is acknowledged only after a successful store in a run that is still
            // current; rows done earlier stay acknowledged for the next try.
            if (!stored || !current())
                co_return false;
            entry->acknowledged.insert(rowFingerprints.at(i));
        }
        if (!current())
            co_return false;
        co_await withTimeLimit(after(), m_options.afterLimit, QStringLiteral("saved results after-step"));
        if (!current())
            co_return false;
        // Set last: if the after-step fails, the next run finds all rows acknowledged and repeats
        // only that step.
        entry->complete = setFingerprint;
        co_return true;
    } catch (...) {
        // Exceptions from the store, the after-step or their time limits become a plain false, and
        // the guard still frees the key.
        co_return false;
    }
}
