/*
 * Builds a learner's report-card summary from result rows and stores it in Firestore and in the
 * local preferences. A refresh from remote lists the cloud results, turns them into rows and joins
 * the path used by callers that already hold rows. That path resolves the scope, builds the
 * snapshot, writes it in a transaction and then saves the local copy. The transaction checks the
 * field names and the session revision before it writes. Failures are logged or rethrown according
 * to one flag that is passed down the whole chain.
 */
#include "features/records/student_sync/student_report_card_sync_repository.h"

#include "features/records/student_sync/student_results_cloud_repository.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/models/student_result_metrics.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "backend/session/session_scope_changes.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {
// A plain pointer that is not owned: a fake set here must outlive its use or be reset to nullptr
// first.
StudentReportCardSyncRepository *s_rOverrideeportCardSync = nullptr;

constexpr int kLatestResults = 20;

// Gives an explicit null instead of leaving the key out. In a merge write a missing key would keep
// the stored value, while null replaces it.
QVariant summaryNullable(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

// A metric without a current value is stored as null, so an old figure does not linger and 0 stays
// a real score.
QVariant summaryMetric(const StudentMetric &metric)
{
    return metric.current ? QVariant(*metric.current) : QVariant::fromValue(nullptr);
}

// Times become local ISO text so the copy can be written as JSON; maps and lists are walked.
QVariant localCopyValue(const QVariant &value)
{
    // Recursion is needed because result rows sit inside the latestResults list and can hold times
    // at deeper levels. Other types pass through unchanged.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toLocalTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantMap: {
        QVariantMap converted;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            converted.insert(it.key(), localCopyValue(it.value()));
        return converted;
    }
    case QMetaType::QVariantList: {
        QVariantList converted;
        for (const QVariant &element : value.toList())
            converted.append(localCopyValue(element));
        return converted;
    }
    default:
        return value;
    }
}
} // namespace

const QString StudentReportCardSyncRepository::kLocalCopyPrefix = QStringLiteral("student_report_card_current_");

StudentReportCardSyncRepository &StudentReportCardSyncRepository::instance()
{
    // Built on first use and kept for the process, even while an override is set.
    static StudentReportCardSyncRepository s_instance;
    return s_rOverrideeportCardSync ? *s_rOverrideeportCardSync : s_instance;
}

void StudentReportCardSyncRepository::setInstanceForTesting(StudentReportCardSyncRepository *repository)
{
    s_rOverrideeportCardSync = repository;
}

// The scope is checked before the read, so a blank id or a missing session costs no Firestore
// request.
QCoro::Task<> StudentReportCardSyncRepository::refreshSnapshotFromRemote(QString studentId, bool rethrowErrors)
{
    const QString id = studentId.trimmed();
    const std::optional<StudentCloudScope> scope = id.isEmpty() ? std::nullopt : co_await cloudScope(id);
    if (!scope) {
        if (rethrowErrors)
            throw StateError(QStringLiteral("Student scope unavailable"));
        co_return;
    }
    std::exception_ptr failure;
    // With rethrowErrors off, refreshSnapshotFromRows logs its own save failures, so what arrives
    // here comes from the steps before it, such as listing the documents. With the flag on, save
    // failures pass through here as well.
    try {
        co_await rebuildSnapshot(*scope, id, rethrowErrors);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (rethrowErrors)
        std::rethrow_exception(failure);
    qCWarning(lcStudentSync).noquote()
        << QStringLiteral("[student.cloud.reportCard] refresh from remote failed slug=%1: %2").arg(id, describeError(failure));
}

QCoro::Task<std::optional<StudentCloudScope>> StudentReportCardSyncRepository::cloudScope(QString studentId)
{
    co_return co_await StudentCloudScopeResolver::resolve(studentId);
}

// The scope passed in serves the listing; refreshSnapshotFromRows resolves its own scope for the
// write. Passing rethrowErrors on matters, because otherwise a failed save would look like success
// to a caller that asked for errors.
QCoro::Task<> StudentReportCardSyncRepository::rebuildSnapshot(StudentCloudScope scope, QString studentId, bool rethrowErrors)
{
    const QList<FirestoreDocument> documents = co_await FirebaseFirestore::instance().listDocuments(scope.resultsCollection());
    QList<QVariantMap> rows;
    rows.reserve(documents.size());
    for (const FirestoreDocument &document : documents)
        rows.append(snapshotRowOf(document));
    co_await refreshSnapshotFromRows(std::move(rows), studentId, rethrowErrors);
}

QVariantMap StudentReportCardSyncRepository::snapshotRowOf(const FirestoreDocument &document)
{
    // The stored row is returned as it was synced. rowFromSnapshot would add its source and
    // cloud_result_id marks, and these would end up in latestResults.
    const QVariant payload = document.data.value(QStringLiteral("rawPayload"));
    if (payload.typeId() == QMetaType::QVariantMap)
        return payload.toMap();
    // The fixed keys of a read-back row, without the reader's own marks.
    QVariantMap row = StudentResultsCloudRepository::rowFromSnapshot(document);
    for (const char *key : {"id", "source", "cloud_result_id"})
        row.remove(QString::fromLatin1(key));
    return row;
}

QCoro::Task<> StudentReportCardSyncRepository::refreshSnapshotFromRows(QList<QVariantMap> rows, QString studentSlug,
                                                                       bool rethrowErrors)
{
    const QString slug = studentSlug.trimmed();
    // A blank slug leaves the scope empty and takes the same exit as a missing session.
    std::optional<StudentCloudScope> scope;
    if (!slug.isEmpty())
        scope = co_await cloudScope(slug);
    if (!scope) {
        if (rethrowErrors)
            throw StateError(QStringLiteral("Student scope unavailable"));
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await saveSnapshotFromRows(*scope, std::move(rows), studentSlug);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (rethrowErrors)
        std::rethrow_exception(failure);
    qCWarning(lcStudentSync).noquote()
        << QStringLiteral("[student.cloud.reportCard] save snapshot failed slug=%1: %2").arg(slug, describeError(failure));
}

QCoro::Task<> StudentReportCardSyncRepository::saveSnapshotFromRows(StudentCloudScope scope, QList<QVariantMap> rows,
                                                                    QString studentSlug)
{
    // The same snapshot goes to both places, but generatedAt is requested as server time and so is
    // missing from the local copy.
    const QVariantMap snapshot = buildCurrentSnapshot(rows, scope, studentSlug);
    // The order matters: if this throws, the local copy is not replaced. The returned flag is
    // ignored, so a summary that was left alone in the cloud still updates the local copy.
    co_await writeEducationalSummary(FirebaseFirestore::instance(), scope.reportCardCurrentDoc(), snapshot,
                                     {QStringLiteral("generatedAt")});
    const QJsonDocument copy = QJsonDocument::fromVariant(localCopyValue(snapshot));
    // The key uses the trimmed slug, so readers must trim theirs too in order to find the copy.
    Preferences::instance().setString(kLocalCopyPrefix + studentSlug.trimmed(), QString::fromUtf8(copy.toJson(QJsonDocument::Compact)));
}

// The top-level keys here must all appear in educationalSummaryFields, or writeEducationalSummary
// throws before it writes. Add a new key in both places.
QVariantMap StudentReportCardSyncRepository::buildCurrentSnapshot(const QList<QVariantMap> &rows, const StudentCloudScope &scope,
                                                                  const QString &studentSlug)
{
    const StudentResultMetrics metrics(rows, studentSlug);
    const QList<QVariantMap> &ordered = metrics.results();

    QVariantMap countsByType;
    for (const QVariantMap &row : ordered) {
        const QVariant type = row.value(QStringLiteral("type"));
        // Types are counted without regard to case or outer blanks: "Spelling " and "spelling"
        // give one entry with 2. A missing or null type counts as "unknown".
        const QString key = type.isValid() && !type.isNull() ? textOf(type).trimmed().toLower() : QStringLiteral("unknown");
        countsByType.insert(key, countsByType.value(key).toLongLong() + 1);
    }
    QVariantList latest;
    // Relies on the order of metrics.results() and takes from the front. With 35 rows the list
    // holds 20, while totalResults still says 35.
    for (qsizetype i = 0; i < ordered.size() && i < kLatestResults; ++i)
        latest.append(ordered.at(i));

    const QVariantMap summary{
        {QStringLiteral("totalResults"), qint64(ordered.size())},
        {QStringLiteral("readingWpm"), summaryMetric(metrics.reading())},
        {QStringLiteral("comprehensionScore"), summaryMetric(metrics.comprehension())},
        {QStringLiteral("spellingScore"), summaryMetric(metrics.spelling())},
        {QStringLiteral("perceptReadingLpm"), summaryMetric(metrics.perceptReading())},
        {QStringLiteral("perceptSpellingScore"), summaryMetric(metrics.perceptualSpelling())},
    };
    return {
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("studentSlug"), studentSlug},
        {QStringLiteral("scopeType"), scope.scopeType},
        {QStringLiteral("tenantId"), summaryNullable(scope.tenantId())},
        {QStringLiteral("centreId"), summaryNullable(scope.centreId)},
        {QStringLiteral("ownerUid"), summaryNullable(scope.ownerUid())},
        {QStringLiteral("updatedBy"), scope.updatedBy},
        {QStringLiteral("generatedAtIso"), Clock::localTimestamp()},
        {QStringLiteral("generatedAtMs"), Clock::nowMs()},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("countsByType"), countsByType},
        {QStringLiteral("latestResults"), latest},
    };
}

// Used in both directions: to check what a caller wants to write and to detect fields that someone
// else has stored.
const QStringList &educationalSummaryFields()
{
    static const QStringList fields{
        QStringLiteral("schemaVersion"), QStringLiteral("studentSlug"),    QStringLiteral("scopeType"),
        QStringLiteral("tenantId"),      QStringLiteral("centreId"),       QStringLiteral("ownerUid"),
        QStringLiteral("updatedBy"),     QStringLiteral("generatedAtIso"), QStringLiteral("generatedAtMs"),
        QStringLiteral("generatedAt"),   QStringLiteral("summary"),        QStringLiteral("countsByType"),
        QStringLiteral("latestResults"),
    };
    return fields;
}

// `firestore` is held by reference while the coroutine is suspended, so it must outlive the task.
QCoro::Task<bool> writeEducationalSummary(const FirebaseFirestore &firestore, QStringList document, QVariantMap data,
                                          QStringList serverTimeFields)
{
    const QStringList &allowed = educationalSummaryFields();
    // Compares top-level names only; keys inside summary, countsByType or latestResults are not
    // checked.
    const auto foreign = [&allowed](const QStringList &keys) {
        return std::any_of(keys.cbegin(), keys.cend(), [&allowed](const QString &key) { return !allowed.contains(key); });
    };
    if (foreign(data.keys()) || foreign(serverTimeFields))
        throw ArgumentError(QStringLiteral("Unexpected educational summary fields."));

    // Taken before the first suspension, so an account change while the transaction waits shows up
    // as a different number.
    const int revision = SessionScopeChanges::revision();
    bool written = false;
    // The lambda captures locals by reference. This works because the co_await keeps this
    // coroutine's frame alive until the transaction ends.
    co_await firestore.runTransaction([&](FirestoreTransaction &transaction) -> QCoro::Task<> {
        // Firestore may run a transaction body again after a conflict, so the flag must not carry
        // over a true from an earlier attempt.
        written = false;
        const std::optional<FirestoreDocument> stored = co_await transaction.get(document);
        // Checked after the read, where the coroutine may have been suspended, and before the
        // write is queued. Throwing here ends the body without a write.
        if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
            throw SessionChangedError();
        // A document with a field outside the list is left whole, and the caller gets false. A
        // document that does not exist yet passes and is created by the merge.
        if (stored && foreign(stored->data.keys()))
            co_return;
        transaction.setMerge(document, data, serverTimeFields);
        written = true;
    });
    co_return written;
}
