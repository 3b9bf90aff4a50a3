#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Report actions for many learners at once: one action at a time, one result line per item, a
// stop honoured between items, and a summary line for staff.

enum class ReportBatchStatus { succeeded, failed, skipped, cancelled };

// What a result line is about.
struct ReportBatchIdentity
{
    QString studentName;
    QString sourceName;
    // The report type's label with term and year.
    QString reportLabel;
    // The caller's action, carried along.
    QVariant action;

    // The non-empty of learner, source and label, joined with " · ".
    QString description() const;

    friend bool operator==(const ReportBatchIdentity &, const ReportBatchIdentity &) = default;
};

struct ReportBatchEntry
{
    ReportBatchIdentity identity;
    ReportBatchStatus status = ReportBatchStatus::succeeded;
    QString message;
    std::optional<QString> code;

    friend bool operator==(const ReportBatchEntry &, const ReportBatchEntry &) = default;
};

struct ReportBatchResult
{
    static inline const QString kNoLinkedParent = QStringLiteral("NO_LINKED_PARENT");

    // In the order the items were processed.
    QList<ReportBatchEntry> entries;

    int succeeded() const;
    // Any status with the code "NO_LINKED_PARENT".
    int missingParent() const;
    // Failed for any other reason.
    int failed() const;
    int skipped() const;
    int cancelled() const;
    // "3 completed · 1 no linked parent · 0 failed · 2 skipped", then " · 1 cancelled" when any were.
    QString message() const;
};

// One planned report for one learner.
struct ReportBatchJob
{
    ReportStudent student;
    ManagedReportType type = ManagedReportType::reading;
    std::optional<ReportSource> source;
    // The learner's card for this job; the job's action replaces it by the card it produced.
    std::optional<ReportCardRecord> report;
    // Shown when there is no source object.
    QString sourceName;
    // The success text; the action may replace it (for example when it kept the saved PDF).
    QString message = QStringLiteral("Completed");

    ReportBatchIdentity identity(QVariant action) const;
};

namespace report_batch_detail {

inline const QString kCompleted = QStringLiteral("Completed");
inline const QString kStopped = QStringLiteral("BATCH_STOPPED");
inline const QString kAccountChanged = QStringLiteral("The account changed. This report was not processed.");

// The line of an action that failed with `error`.
ReportBatchEntry failedEntry(ReportBatchIdentity identity, const std::exception_ptr &error);

} // namespace report_batch_detail

// Runs `action` on each item, strictly one after another in the given order, and returns a line for
// every item. `keepGoing` is asked before each item; once it answers false, that item and all after
// it are skipped with the code "BATCH_STOPPED" and `stopReason`'s text (else "The account changed.
// This report was not processed."). An action's failure becomes its line and never ends the run;
// the identity is taken after the action, so it shows what the action produced. `onResult` sees
// each line right after it is added. Only a throwing `identity`, `onResult`, `stopReason` or
// `successMessage` ends the run.
template<typename Items, typename Item = typename Items::value_type>
QCoro::Task<ReportBatchResult>
runReportBatch(Items items, std::type_identity_t<std::function<QCoro::Task<>(Item &)>> action,
               std::type_identity_t<std::function<ReportBatchIdentity(const Item &)>> identity,
               std::function<bool()> keepGoing, std::function<void(const ReportBatchEntry &)> onResult = {},
               std::function<std::optional<QString>()> stopReason = {},
               std::type_identity_t<std::function<std::optional<QString>(const Item &)>> successMessage = {})
{
    QList<Item> fixed(items.begin(), items.end());
    ReportBatchResult result;
    qsizetype next = 0;
    for (; next < fixed.size(); ++next) {
        if (!keepGoing())
            break;
        Item &item = fixed[next];
        std::exception_ptr error;
        try {
            co_await action(item);
        } catch (...) {
            error = std::current_exception();
        }
        ReportBatchEntry entry;
        if (error) {
            entry = report_batch_detail::failedEntry(identity(item), error);
        } else {
            entry.identity = identity(item);
            const std::optional<QString> message = successMessage ? successMessage(item) : std::nullopt;
            entry.message = message.value_or(report_batch_detail::kCompleted);
        }
        result.entries.append(entry);
        if (onResult)
            onResult(entry);
    }
    for (; next < fixed.size(); ++next) {
        const std::optional<QString> reason = stopReason ? stopReason() : std::nullopt;
        ReportBatchEntry entry{identity(fixed.at(next)), ReportBatchStatus::skipped,
                               reason.value_or(report_batch_detail::kAccountChanged), report_batch_detail::kStopped};
        result.entries.append(entry);
        if (onResult)
            onResult(entry);
    }
    co_return result;
}
