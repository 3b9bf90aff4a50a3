#pragma once

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/reports/invoices/parent_invoice_repository.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/services/report_card_repository.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <any>
#include <exception>
#include <functional>
#include <optional>

// The parents' document lists kept in memory for a short while: a list loaded less than 30 s ago
// is served again, concurrent requests of one list share one load, at most 24 lists are kept, and
// every entry belongs to the identity (sync scope and session revision) it was loaded under.
class ParentDocumentListCache
{
public:
    static constexpr qint64 kMaxAgeMs = 30000;
    static constexpr int kMaxSaved = 24;
    static constexpr qint64 kPeekMaxAgeMs = 300000;

    // `listKey` from ParentDocumentLists::key. Loader failures reach the caller unchanged; a load
    // that outlives its identity fails with SessionChangedError and saves nothing.
    template<typename T>
    QCoro::Task<T> load(QString listKey, std::function<QCoro::Task<T>()> loader, bool force);

    // A list saved less than 5 minutes ago under the current owner; never loads, never removes.
    // Fails with SessionChangedError during an account change.
    template<typename T>
    QCoro::Task<std::optional<T>> peek(QString listKey);
    // Drops the saved list and the load of it in flight, so the next load fetches again; that load
    // still answers its own callers, but its value is not saved.
    QCoro::Task<> forget(QString listKey);

    // The full keys of the saved lists, oldest first.
    QStringList savedKeys() const;
    void resetForTesting();

    // Whether a failure makes a child's list unusable, saved or shown: a changed identity, or HTTP
    // 401, 403, 404.
    static bool dropsSavedList(const std::exception_ptr &error);

private:
    struct Identity
    {
        std::optional<QString> owner;
        int revision = -1;
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    struct Saved
    {
        QString fullKey;
        QDateTime savedAt;
        std::any value;
    };
    struct InFlight
    {
        quint64 id = 0;
        std::any result; // SharedResult<T> of the list's type
    };

    void checkRevision();
    QCoro::Task<Identity> identity();
    const Saved *savedEntry(const QString &fullKey) const;
    void save(const QString &fullKey, std::any value);
    void dropSaved(const QString &fullKey);
    bool isCurrentLoad(const QString &fullKey, quint64 id) const;
    void endLoad(const QString &fullKey, quint64 id);
    QList<Saved> m_saved;
    QHash<QString, InFlight> m_loads;
    int m_revision = -1;
    quint64 m_nextLoadId = 0;
};

// The one document list cache and the lists that go through it.
class ParentDocumentLists
{
public:
    static ParentDocumentListCache &cache();
    // The node API's origin, the kind and the trimmed child id, joined by ":".
    static QString key(const QString &kind, const QString &childId);
    static QCoro::Task<QList<ParentInvoice>> invoices(ParentInvoiceRepository repository, QString childId,
                                                       bool forceRefresh = false);
    static QCoro::Task<ReportCardListResult> reports(ReportCardRepository repository, QString childId,
                                                     bool forceRefresh = false);
    static QCoro::Task<std::optional<ReportCardListResult>> savedReports(QString childId);
    static QCoro::Task<std::optional<QList<ParentInvoice>>> savedInvoices(QString childId);
    static QCoro::Task<> forgetReports(QString childId);
    static QCoro::Task<> forgetInvoices(QString childId);
    static void resetForTesting();
};

template<typename T>
QCoro::Task<T> ParentDocumentListCache::load(QString listKey, std::function<QCoro::Task<T>()> loader, bool force)
{
    const Identity before = co_await identity();
    const QString fullKey = before.owner ? *before.owner + QLatin1Char(':') + listKey : QString();
    if (before.owner) {
        const auto running = m_loads.constFind(fullKey);
        if (running != m_loads.constEnd()) {
            SharedResult<T> pending = std::any_cast<SharedResult<T>>(running->result);
            co_return co_await pending;
        }
        if (!force) {
            const Saved *saved = savedEntry(fullKey);
            if (saved && saved->savedAt.msecsTo(Clock::now()) < kMaxAgeMs)
                co_return std::any_cast<T>(saved->value);
        }
    }

    SharedResult<T> result;
    const quint64 id = ++m_nextLoadId;
    if (before.owner)
        m_loads.insert(fullKey, InFlight{id, result});

    std::exception_ptr failure;
    try {
        T value = co_await loader();
        if (co_await identity() != before)
            throw SessionChangedError();
        if (before.owner && isCurrentLoad(fullKey, id))
            save(fullKey, value);
        endLoad(fullKey, id);
        result.complete(value);
        co_return value;
    } catch (...) {
        failure = std::current_exception();
    }
    if (before.owner && dropsSavedList(failure))
        dropSaved(fullKey);
    endLoad(fullKey, id);
    result.fail(failure);
    std::rethrow_exception(failure);
}

template<typename T>
QCoro::Task<std::optional<T>> ParentDocumentListCache::peek(QString listKey)
{
    const Identity current = co_await identity();
    if (!current.owner)
        co_return std::nullopt;
    const Saved *saved = savedEntry(*current.owner + QLatin1Char(':') + listKey);
    if (!saved || saved->savedAt.msecsTo(Clock::now()) >= kPeekMaxAgeMs)
        co_return std::nullopt;
    co_return std::any_cast<T>(saved->value);
}
