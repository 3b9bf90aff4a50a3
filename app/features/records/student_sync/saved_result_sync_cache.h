#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct SavedResultSyncOptions
{
    int maxEntries = 32;
    std::chrono::milliseconds maxAge{std::chrono::hours(6)};
    std::chrono::milliseconds storeLimit{std::chrono::seconds(8)};
    std::chrono::milliseconds afterLimit{std::chrono::seconds(16)};
};

// Which saved result rows this run of the app already stored in the cloud, per learner and
// account, so that a learner whose rows have not changed costs no cloud traffic. Memory only.
class SavedResultSyncCache
{
public:
    using Options = SavedResultSyncOptions;

    // Stores one row; true when stored.
    using Store = std::function<QCoro::Task<bool>(QVariantMap row)>;
    using StillCurrent = std::function<bool()>;
    using After = std::function<QCoro::Task<>()>;

    explicit SavedResultSyncCache(Options options = {}) : m_options(options) {}

    void setOptions(Options options) { m_options = options; }
    const Options &options() const { return m_options; }

    // Stores the rows not yet acknowledged under `key`, one at a time in order, then runs `after`.
    // True when every row is acknowledged and `after` ran, all in this generation and while
    // `stillCurrent` held; an unchanged set of rows answers true without storing or `after`.
    // Never throws.
    QCoro::Task<bool> reconcile(QString key, QList<QVariantMap> rows, Store store, StillCurrent stillCurrent, After after);

    // Forgets every entry and starts a new generation: runs under way stop before their next write.
    void clear();
    int generation() const { return m_generation; }

    // Keys from the least to the most recently reconciled.
    QStringList keys() const { return m_order; }

    // Map keys in ascending order, recursively; lists element by element.
    static QVariant canonical(const QVariant &value);
    // Lower-case hex SHA-256 of the compact JSON text of the canonical form.
    static QString fingerprint(const QVariant &value);

private:
    struct Entry
    {
        QDateTime createdAt;
        QSet<QString> acknowledged;
        std::optional<QString> complete;
    };

    std::shared_ptr<Entry> takeFreshEntry(const QString &key);

    Options m_options;
    int m_generation = 0;
    QStringList m_order;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    QSet<QString> m_inFlight;
};
