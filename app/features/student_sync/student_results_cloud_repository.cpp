/*
 * Sends single result rows to a learner's cloud results and reads the whole list back from
 * Firestore. Writing goes through the virtual cloudScope() and writeResult(), and each outcome is
 * reduced to a bool. Reading resolves a scope, lists the documents, turns each into a row with
 * rowFromSnapshot() and orders the rows by dateSortKey(). Both static helpers depend only on their
 * argument.
 */
#include "features/student_sync/student_results_cloud_repository.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/student_sync/student_cloud_scope.h"
#include "platform/firebase/firebase_firestore.h"
#include "utils/json_read.h"

#include <QDateTime>

#include <algorithm>

namespace {
StudentResultsCloudRepository *s_rOverrideesultsCloud = nullptr;
} // namespace

StudentResultsCloudRepository &StudentResultsCloudRepository::instance()
{
    static StudentResultsCloudRepository s_instance;
    return s_rOverrideesultsCloud ? *s_rOverrideesultsCloud : s_instance;
}

void StudentResultsCloudRepository::setInstanceForTesting(StudentResultsCloudRepository *repository)
{
    s_rOverrideesultsCloud = repository;
}

QCoro::Task<bool> StudentResultsCloudRepository::syncResult(QVariantMap row)
{
    // The learner is taken from the row itself; a row with a missing or blank "student_slug" is
    // refused before any cloud call.
    const QString slug = row.value(QStringLiteral("student_slug")).toString().trimmed();
    if (slug.isEmpty())
        co_return false;
    QString error;
    try {
        const std::optional<StudentCloudScope> scope = co_await cloudScope(slug);
        if (!scope)
            co_return false;
        // The trimmed slug is passed separately, because the row still holds the value as the
        // caller wrote it.
        co_await writeResult(*scope, slug, row);
        co_return true;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.results] sync failed slug=%1: %2").arg(slug, error);
    co_return false;
}

QCoro::Task<std::optional<StudentCloudScope>> StudentResultsCloudRepository::cloudScope(QString)
{
    // With no scope from this base version, syncResult() returns false before it reaches
    // writeResult(); a subclass must override both for rows to be stored.
    co_return std::nullopt;
}

QCoro::Task<> StudentResultsCloudRepository::writeResult(StudentCloudScope, QString, QVariantMap)
{
    co_return;
}

QCoro::Task<QList<QVariantMap>> StudentResultsCloudRepository::loadRemoteResults(QString studentSlug, bool throwOnError)
{
    const std::optional<StudentCloudScope> scope = co_await StudentCloudScopeResolver::resolve(studentSlug);
    if (!scope) {
        if (throwOnError)
            throw StateError(QStringLiteral("Student cloud session unavailable"));
        co_return {};
    }
    std::exception_ptr failure;
    try {
        const QList<FirestoreDocument> documents = co_await FirebaseFirestore::instance().listDocuments(scope->resultsCollection());
        // Each row is paired with its sort key, so a date is parsed once per row and not again in
        // every comparison.
        QList<std::pair<qint64, QVariantMap>> keyed;
        keyed.reserve(documents.size());
        for (const FirestoreDocument &document : documents) {
            QVariantMap row = rowFromSnapshot(document);
            // The key must be read before the next statement moves the row away.
            const qint64 key = dateSortKey(row);
            keyed.append({key, std::move(row)});
        }
        // Newest first, and the stable sort keeps rows with equal keys in the order the listing
        // gave them. Keys 0, 900, 1700, 0 become 1700, 900, 0, 0, so rows without a usable date
        // come after those dated later than 1970.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<QVariantMap> rows;
        rows.reserve(keyed.size());
        for (auto &entry : keyed)
            rows.append(std::move(entry.second));
        co_return rows;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.results] load failed slug=%1: %2")
                                              .arg(studentSlug, describeError(failure));
    if (throwOnError)
        std::rethrow_exception(failure);
    co_return {};
}

QVariantMap StudentResultsCloudRepository::rowFromSnapshot(const FirestoreDocument &document)
{
    const QVariant payload = document.data.value(QStringLiteral("rawPayload"));
    // A stored row is returned with its own keys, including its own "id"; only "cloud_result_id"
    // and "source" are added or overwritten. Any other type of payload falls through to the fixed
    // keys.
    if (payload.typeId() == QMetaType::QVariantMap) {
        QVariantMap row = payload.toMap();
        row.insert(QStringLiteral("cloud_result_id"), document.id);
        row.insert(QStringLiteral("source"), QStringLiteral("firestore"));
        return row;
    }
    const QVariantMap &data = document.data;
    // Camel-case document fields are mapped to the snake-case row keys. A field the document lacks
    // still gets its key, holding an invalid QVariant, so test the value and not just the key.
    return {
        {QStringLiteral("id"), document.id},
        {QStringLiteral("student_slug"), data.value(QStringLiteral("studentSlug"))},
        {QStringLiteral("type"), data.value(QStringLiteral("activity"))},
        {QStringLiteral("story"), data.value(QStringLiteral("story"))},
        {QStringLiteral("story_label"), data.value(QStringLiteral("storyLabel"))},
        {QStringLiteral("session_id"), data.value(QStringLiteral("sessionId"))},
        {QStringLiteral("date_taken"), data.value(QStringLiteral("dateTaken"))},
        {QStringLiteral("score"), data.value(QStringLiteral("score"))},
        {QStringLiteral("total_questions"), data.value(QStringLiteral("total"))},
        {QStringLiteral("correct_answers"), data.value(QStringLiteral("correct"))},
        {QStringLiteral("source"), QStringLiteral("firestore")},
        {QStringLiteral("cloud_result_id"), document.id},
    };
}

qint64 StudentResultsCloudRepository::dateSortKey(const QVariantMap &row)
{
    // The first key with a non-null value decides. If "date_taken" holds text that does not parse,
    // the result is 0 even when "date" holds a good one.
    for (const char *key : {"date_taken", "date", "completedAt"}) {
        const QVariant value = row.value(QString::fromLatin1(key));
        if (!value.isValid() || value.isNull())
            continue;
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? value.toDateTime().toMSecsSinceEpoch() : 0;
        const QString text = textOf(value).trimmed();
        // Text is tried with milliseconds first, then without. "1970-01-01T00:00:01Z" gives 1000;
        // text without a zone or offset is read as local time.
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(text, Qt::ISODate);
        return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
    }
    return 0;
}
