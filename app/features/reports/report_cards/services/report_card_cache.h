#pragma once

#include "core/async.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// How long each cached read and each fresh load of the report card screen may take.
inline constexpr std::chrono::milliseconds kReportCardLoadLimit{8000};

// A learner's stored report card data in the preferences, under the identity that was signed in
// when the cache was made, so another account neither reads nor overwrites it. Nothing here
// throws: without an identity every read is empty and every write is skipped.
class ReportCardCache
{
public:
    ReportCardCache(std::optional<QString> scope, QString student);

    // Resolves the sync scope once; a later change of account does not move the cache.
    static QCoro::Task<ReportCardCache> forStudent(QString student);

    const std::optional<QString> &scope() const { return m_scope; }
    const QString &student() const { return m_student; }

    // "report_card_v1:" + the compact JSON of [scope as a string or null, student, section].
    QString key(const QString &section) const;
    std::optional<QJsonValue> read(const QString &section) const;
    void write(const QString &section, const QJsonValue &value) const;
    // The stored list's objects; anything else is empty.
    QList<QVariantMap> rows(const QString &section) const;

private:
    std::optional<QString> m_scope;
    QString m_student;
};

// One emission of a cached-then-fresh load.
template<typename T>
struct ReportCardSection
{
    T value{};
    // The first emission: stored data shown while the fresh load runs.
    bool fromCache = false;
    // The fresh load failed or timed out; `value` is the stored data.
    bool refreshFailed = false;
    // The stored or local data could not be read; `value` is the placeholder or lacks the local rows.
    bool localFailed = false;

    friend bool operator==(const ReportCardSection &, const ReportCardSection &) = default;
};

// Hands an emission to whoever listens; false once nobody does.
template<typename T>
using ReportCardEmit = std::function<bool(const T &)>;

// The cached value (placeholder and `localFailed` on an error or time-out) goes to `publish`; then,
// unless nobody listens any more, the fresh value (all flags false) or, when the fresh load fails
// or times out, the cached value again with `refreshFailed` is returned. Never fails.
template<typename T>
QCoro::Task<ReportCardSection<T>> loadReportCardSection(T placeholder, std::function<QCoro::Task<T>()> cachedReader,
                                                         std::function<QCoro::Task<T>()> freshLoader,
                                                         ReportCardEmit<ReportCardSection<T>> publish,
                                                         std::chrono::milliseconds limit = kReportCardLoadLimit)
{
    ReportCardSection<T> first{placeholder, true, false, false};
    try {
        first.value = co_await withTimeLimit(cachedReader(), limit, QStringLiteral("stored report card data"));
    } catch (...) {
        first.localFailed = true;
    }
    if (publish && !publish(first))
        co_return first;

    ReportCardSection<T> last{first.value, false, true, first.localFailed};
    try {
        T fresh = co_await withTimeLimit(freshLoader(), limit, QStringLiteral("fresh report card data"));
        last = ReportCardSection<T>{std::move(fresh), false, false, false};
    } catch (...) {
    }
    co_return last;
}
