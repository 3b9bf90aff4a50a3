/*
 * Stores single result rows as Firestore documents and reads them back as rows. A sync resolves
 * the learner's scope, derives a repeatable document id from the row, and merges first the learner
 * document and then the result document. The original row travels along as rawPayload, so loading
 * can return it nearly unchanged; documents without one are rebuilt from their fixed fields.
 * Loading sorts by date with the newest first. Sync failures are logged and reported as false,
 * while load failures give an empty list unless the caller asks for the exception.
 */
#include "features/records/student_sync/student_results_cloud_repository.h"

#include "backend/auth/device_id_service.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "platform/firebase/firebase_firestore.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

namespace {
// Not owned, so a fake set here must stay alive until it is replaced or reset.
StudentResultsCloudRepository *s_rOverrideesultsCloud = nullptr;

// Part of every result id: another value would give stored results new ids, and the next sync
// would write them a second time.
const QUuid kUrlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));

// A value of the id's name: reals keep their point ("80.0"), so 80 and 80.0 name two documents.
QString resultNameText(const QVariant &value)
{
    if (isNumberVariant(value) && !isIntegerVariant(value))
        return realNumberText(value.toDouble());
    return textOf(value).trimmed();
}

// A number, or text that parses as one; none otherwise.
std::optional<double> resultNumber(const QVariant &value)
{
    // Booleans are refused first, so true cannot count as 1 in the accuracy calculation.
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    if (isNumberVariant(value))
        return value.toDouble();
    // Text such as " 12 " gives 12. Empty or other text fails to parse and gives no number, which
    // is not the same as 0.
    bool ok = false;
    const double number = textOf(value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// Turns a missing key into an explicit null, so the stored document has the same set of fields
// whatever the row contains.
QVariant resultFieldOrNull(const QVariantMap &row, const QString &key)
{
    return row.contains(key) ? row.value(key) : QVariant::fromValue(nullptr);
}

QVariant scopeFieldText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}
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

// A false result covers a blank slug, no cloud scope and a failed write alike; the last is also
// logged. The row is not changed, and repeating the call with it is harmless because the result id
// comes out the same.
QCoro::Task<bool> StudentResultsCloudRepository::syncResult(QVariantMap row)
{
    const QString slug = row.value(QStringLiteral("student_slug")).toString().trimmed();
    if (slug.isEmpty())
        co_return false;
    QString error;
    try {
        // A slug that cannot be one document id ("..", "a/b") is refused before anything is sent.
        FirebaseFirestore::checkDocumentPath({QStringLiteral("students"), slug});
        const std::optional<StudentCloudScope> scope = co_await cloudScope(slug);
        if (!scope)
            co_return false;
        co_await writeResult(*scope, slug, row);
        co_return true;
    } catch (...) {
        error = describeError(std::current_exception());
    }
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.results] sync failed slug=%1: %2").arg(slug, error);
    co_return false;
}

QCoro::Task<std::optional<StudentCloudScope>> StudentResultsCloudRepository::cloudScope(QString studentSlug)
{
    co_return co_await StudentCloudScopeResolver::resolve(studentSlug);
}

// The slug parameter is unused here, since the scope already carries it.
QCoro::Task<> StudentResultsCloudRepository::writeResult(StudentCloudScope scope, QString, QVariantMap row)
{
    const QString deviceId = DeviceIdService::getDeviceId();
    const QString resultId = buildResultId(row);
    const FirebaseFirestore &firestore = FirebaseFirestore::instance();
    // The learner document is written before the result below it. The two writes are separate, so
    // if the second fails the first remains, and a retry merges into the same documents.
    co_await firestore.setMerge(scope.studentDoc(), scopeFields(scope), {QStringLiteral("updatedAt")});
    co_await firestore.setMerge(scope.resultsCollection() << resultId, resultDocument(scope, resultId, row, deviceId),
                                {QStringLiteral("createdAt"), QStringLiteral("updatedAt")});
}

// The tenantId and ownerUid fields are both written, with null for the one that does not apply.
QVariantMap StudentResultsCloudRepository::scopeFields(const StudentCloudScope &scope)
{
    return {
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("studentSlug"), scope.studentSlug},
        {QStringLiteral("scopeType"), scope.scopeType},
        {QStringLiteral("tenantId"), scopeFieldText(scope.tenantId())},
        {QStringLiteral("centreId"), scopeFieldText(scope.centreId)},
        {QStringLiteral("ownerUid"), scopeFieldText(scope.ownerUid())},
        {QStringLiteral("updatedAtMs"), Clock::nowMs()},
        {QStringLiteral("updatedBy"), scope.updatedBy},
    };
}

// Maps the row's keys to the cloud names, for example total_questions to total and ms to
// durationMs. rowFromSnapshot reverses part of this mapping, so a renamed field must change in
// both.
QVariantMap StudentResultsCloudRepository::resultDocument(const StudentCloudScope &scope, const QString &resultId,
                                                          const QVariantMap &row, const QString &deviceId)
{
    const QVariant total = row.value(QStringLiteral("total_questions"));
    const QVariant correct = row.value(QStringLiteral("correct_answers"));
    const std::optional<double> totalNumber = resultNumber(total);
    const std::optional<double> correctNumber = resultNumber(correct);
    // A percentage from 0 upwards for normal counts: 8 correct of 10 gives 80.0. A missing or
    // unreadable count, or a total of 0, gives null, which also avoids dividing by zero.
    const QVariant accuracy = totalNumber && correctNumber && *totalNumber > 0
        ? QVariant(*correctNumber / *totalNumber * 100.0)
        : QVariant::fromValue(nullptr);
    const QString dateTaken = textOf(row.value(QStringLiteral("date_taken"))).trimmed();
    // The presence of the key decides, not its value: a story_label that is null still wins over
    // storyLabel.
    const QVariant storyLabel = row.contains(QStringLiteral("story_label")) ? row.value(QStringLiteral("story_label"))
                                                                             : resultFieldOrNull(row, QStringLiteral("storyLabel"));
    return {
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("resultId"), resultId},
        {QStringLiteral("studentSlug"), textOf(row.value(QStringLiteral("student_slug"))).trimmed()},
        {QStringLiteral("module"), moduleForType(row.value(QStringLiteral("type")))},
        {QStringLiteral("activity"), textOf(row.value(QStringLiteral("type")))},
        {QStringLiteral("score"), resultFieldOrNull(row, QStringLiteral("score"))},
        {QStringLiteral("total"), resultFieldOrNull(row, QStringLiteral("total_questions"))},
        {QStringLiteral("correct"), resultFieldOrNull(row, QStringLiteral("correct_answers"))},
        {QStringLiteral("accuracy"), accuracy},
        {QStringLiteral("durationMs"), resultFieldOrNull(row, QStringLiteral("ms"))},
        {QStringLiteral("level"), resultFieldOrNull(row, QStringLiteral("level"))},
        {QStringLiteral("story"), resultFieldOrNull(row, QStringLiteral("story"))},
        {QStringLiteral("storyLabel"), storyLabel},
        {QStringLiteral("sessionId"), resultFieldOrNull(row, QStringLiteral("session_id"))},
        {QStringLiteral("dateTaken"), dateTaken},
        {QStringLiteral("completedAt"), dateTaken.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(dateTaken)},
        {QStringLiteral("updatedAtMs"), Clock::nowMs()},
        {QStringLiteral("updatedBy"), scope.updatedBy},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("appVersion"), QVariant::fromValue(nullptr)},
        {QStringLiteral("rawPayload"), row},
    };
}

// The id is a version 5 UUID, a hash of the namespace and the joined text, so the same row gives
// the same id on any device. Changing the parts, their order, the trimming or the separator would
// detach rows from the documents already stored for them.
QString StudentResultsCloudRepository::buildResultId(const QVariantMap &row)
{
    const QString slug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    const QVariant typeValue = row.value(QStringLiteral("type"));
    // A missing or null type becomes "result". A blank one stays empty and leads to the longer
    // form below.
    const QString type = (row.contains(QStringLiteral("type")) && !typeValue.isNull() ? resultNameText(typeValue)
                                                                                       : QStringLiteral("result"))
                             .trimmed()
                             .toLower();
    const QString session = resultNameText(row.value(QStringLiteral("session_id")));
    QStringList parts;
    // Session and type are enough here: slug "amy", session "s1" and type "Spelling" give
    // "amy|s1|spelling". A corrected score for that session therefore updates the same document
    // instead of adding one.
    if (!session.isEmpty() && !type.isEmpty()) {
        parts = {slug, session, type};
    } else {
        // Without a session the content itself identifies the result, so a changed score gives a
        // new id. Missing values stay as empty parts, which keeps the remaining ones in their
        // positions.
        parts = {slug, type};
        for (const char *key : {"date_taken", "story", "score", "total_questions", "correct_answers"})
            parts.append(resultNameText(row.value(QString::fromLatin1(key))));
    }
    return QUuid::createUuidV5(kUrlNamespace, parts.join(QLatin1Char('|')).toUtf8()).toString(QUuid::WithoutBraces);
}

// The order of the tests decides when several words match. "perceptual_spelling" must meet the
// perceptual tests before the plain spelling one, and "reading_comprehension" counts as
// comprehension because that test comes before reading.
QString StudentResultsCloudRepository::moduleForType(const QVariant &type)
{
    const QString text = textOf(type).trimmed().toLower();
    const auto has = [&text](const char *part) { return text.contains(QLatin1String(part)); };
    if (has("percept") && has("reading"))
        return QStringLiteral("perceptual_reading");
    if (has("percept") && has("spell"))
        return QStringLiteral("perceptual_spelling");
    if (has("spell"))
        return QStringLiteral("spelling");
    if (has("comp"))
        return QStringLiteral("comprehension");
    if (has("reading"))
        return QStringLiteral("reading");
    if (has("eye"))
        return QStringLiteral("eye_kinetics");
    if (has("ticket"))
        return QStringLiteral("ticket");
    // An unmatched type is its own module, trimmed and in lower case: "Lesson_Done" gives
    // "lesson_done".
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

// Without throwOnError, an empty list can mean no results, no scope or a failed read.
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
        QList<std::pair<qint64, QVariantMap>> keyed;
        keyed.reserve(documents.size());
        for (const FirestoreDocument &document : documents) {
            QVariantMap row = rowFromSnapshot(document);
            // Computed once per row, and before the row is moved into the list; afterwards the row
            // would be empty.
            const qint64 key = dateSortKey(row);
            keyed.append({key, std::move(row)});
        }
        // The stable sort keeps rows with equal keys in the order Firestore listed them. Rows
        // without a usable date have key 0 and so come after those with present-day dates.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<QVariantMap> rows;
        rows.reserve(keyed.size());
        for (auto &entry : keyed)
            rows.append(std::move(entry.second));
        co_return rows;
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged even when the exception is passed on, unlike the missing scope above, which leaves no
    // log entry.
    qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.results] load failed slug=%1: %2")
                                              .arg(studentSlug, describeError(failure));
    if (throwOnError)
        std::rethrow_exception(failure);
    co_return {};
}

// Undoes resultDocument. The two marks added here, source and cloud_result_id, tell callers where
// the row came from; snapshotRowOf in the report-card repository avoids or removes them.
QVariantMap StudentResultsCloudRepository::rowFromSnapshot(const FirestoreDocument &document)
{
    const QVariant payload = document.data.value(QStringLiteral("rawPayload"));
    if (payload.typeId() == QMetaType::QVariantMap) {
        // The payload keeps its own id, and the document's id goes under cloud_result_id. A source
        // already in the row is replaced.
        QVariantMap row = payload.toMap();
        row.insert(QStringLiteral("cloud_result_id"), document.id);
        row.insert(QStringLiteral("source"), QStringLiteral("firestore"));
        return row;
    }
    // Without a stored row the document id also serves as the row id. Fields the document lacks
    // become invalid variants, and values outside this list, such as level and durationMs, are not
    // carried over.
    const QVariantMap &data = document.data;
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

// Gives milliseconds since the epoch, or 0 when there is no usable date. The first key with a
// non-null value decides: if its text cannot be parsed the result is 0, and the later keys are not
// tried.
qint64 StudentResultsCloudRepository::dateSortKey(const QVariantMap &row)
{
    for (const char *key : {"date_taken", "date", "completedAt"}) {
        const QVariant value = row.value(QString::fromLatin1(key));
        if (!value.isValid() || value.isNull())
            continue;
        // Handles native time values directly, without a detour through text.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? value.toDateTime().toMSecsSinceEpoch() : 0;
        const QString text = textOf(value).trimmed();
        // Text with an offset or "Z" is read as that instant, while text without one is taken as
        // local time, so the key can depend on the device's time zone.
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(text, Qt::ISODate);
        return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
    }
    return 0;
}
