/*
 * Turns a learner's completed home assignments from the node API into result rows.
 * loadCompletedHomeResults fetches the assignments and passes them one by one to
 * buildHomeTaskResultRows, which uses no network and keeps no state. That function takes the
 * report rows sent with the result, or makes one summary row, and then stamps shared identity,
 * status and origin fields on them. Missing or wrongly typed JSON falls back to other fields or to
 * empty values instead of failing.
 */
#include "features/records/student_sync/student_home_results.h"

#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "backend/auth/token_store.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <initializer_list>
#include <memory>

namespace {

QString homeText(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

// Blank text counts as missing, so a later candidate can still fill the field.
QString firstHomeText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        const QString text = homeText(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Keeps the row's own text, trimmed, and uses the fallback when it is missing or blank.
QString firstRowText(const QVariantMap &row, const char *key, const QString &fallback)
{
    const QString own = textOf(row.value(QString::fromLatin1(key))).trimmed();
    return own.isEmpty() ? fallback : own;
}

// Lets callers look up keys without checking the type first; lookups in the empty object give
// undefined values.
QJsonObject objectOrEmpty(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace

// Works in two passes: choose the base rows, then stamp the assignment's fields over them. The
// result has at least one row, even for an empty assignment object.
QList<QVariantMap> buildHomeTaskResultRows(const QJsonObject &assignment)
{
    const QJsonObject result = objectOrEmpty(assignment.value(QStringLiteral("result")));
    const QJsonObject payload = objectOrEmpty(assignment.value(QStringLiteral("payload")));

    // An assignment without an id shares the placeholder "remote", so rows of two such assignments
    // get the same ids.
    QString assignmentId = homeText(assignment.value(QStringLiteral("id")));
    if (assignmentId.isEmpty())
        assignmentId = QStringLiteral("remote");
    // Without a session id, the assignment id stands in: assignment "a41" gives session
    // "remote:a41", which is the same on each load.
    QString sessionId = homeText(result.value(QStringLiteral("sessionId")));
    if (sessionId.isEmpty())
        sessionId = QStringLiteral("remote:") + assignmentId;
    const QString completedAt = firstHomeText({result.value(QStringLiteral("completedAt")),
                                               assignment.value(QStringLiteral("completed_at")),
                                               assignment.value(QStringLiteral("submitted_at"))});
    const QString learnerSlug = firstHomeText({assignment.value(QStringLiteral("student_slug")),
                                               assignment.value(QStringLiteral("studentSlug")),
                                               result.value(QStringLiteral("studentSlug"))});

    // Entries that are not objects are dropped here, before the rows are numbered below.
    QList<QVariantMap> baseRows;
    for (const QJsonValue &entry : result.value(QStringLiteral("reportRows")).toArray())
        if (entry.isObject())
            baseRows.append(entry.toObject().toVariantMap());
    // Also reached when reportRows is missing, is not an array or holds no objects. Numbers absent
    // from the result become invalid variants, which keeps "no score" apart from a score of 0.
    if (baseRows.isEmpty()) {
        const QJsonValue title = assignment.value(QStringLiteral("title"));
        baseRows.append({
            {QStringLiteral("type"), QStringLiteral("lesson_done")},
            {QStringLiteral("story"),
             firstHomeText({result.value(QStringLiteral("story")), result.value(QStringLiteral("storyLabel")),
                            payload.value(QStringLiteral("story")), payload.value(QStringLiteral("storyLabel")), title})},
            {QStringLiteral("story_label"),
             firstHomeText({result.value(QStringLiteral("storyLabel")), payload.value(QStringLiteral("storyLabel")),
                            payload.value(QStringLiteral("story")), title})},
            {QStringLiteral("date_taken"), completedAt},
            {QStringLiteral("session_id"), sessionId},
            {QStringLiteral("score"), result.value(QStringLiteral("lessonAccuracyPercent")).toVariant()},
            {QStringLiteral("reading_wpm"), result.value(QStringLiteral("readingWpm")).toVariant()},
            {QStringLiteral("wpm"), result.value(QStringLiteral("readingWpm")).toVariant()},
            {QStringLiteral("lpm"), result.value(QStringLiteral("perceptReadingWpm")).toVariant()},
            {QStringLiteral("level"), result.value(QStringLiteral("level")).toVariant()},
            {QStringLiteral("language"), result.value(QStringLiteral("language")).toVariant()},
        });
    }

    // Only an explicit false marks the lesson as partial. A missing or non-boolean value counts as
    // completed.
    const QJsonValue allStepsDone = result.value(QStringLiteral("allStepsDone"));
    const bool partial = allStepsDone.isBool() && !allStepsDone.toBool();
    const QJsonValue sections = result.value(QStringLiteral("sectionStatusSummary"));

    QList<QVariantMap> rows;
    rows.reserve(baseRows.size());
    for (qsizetype n = 0; n < baseRows.size(); ++n) {
        QVariantMap row = baseRows.at(n);
        // The id combines the assignment and the position among the kept rows, so the second row
        // of "a41" is "remote:a41:1". It replaces an id sent in the report row, and it stays the
        // same between loads while the order of the rows does.
        row.insert(QStringLiteral("id"), QStringLiteral("remote:%1:%2").arg(assignmentId).arg(n));
        // For the slug, session and date, the row's own value wins and the assignment fills the
        // gaps. The lesson status, context and origin fields are overwritten whatever the row
        // held.
        row.insert(QStringLiteral("student_slug"), firstRowText(row, "student_slug", learnerSlug));
        row.insert(QStringLiteral("session_id"), firstRowText(row, "session_id", sessionId));
        row.insert(QStringLiteral("date_taken"), firstRowText(row, "date_taken", completedAt));
        row.insert(QStringLiteral("lesson_context"), QStringLiteral("home"));
        // Checks for null rather than blank text, so an empty string already in the row is kept.
        const QVariant ownCompletedAt = row.value(QStringLiteral("lesson_completed_at"));
        if (!ownCompletedAt.isValid() || ownCompletedAt.isNull())
            row.insert(QStringLiteral("lesson_completed_at"), completedAt);
        row.insert(QStringLiteral("lesson_status"), partial ? QStringLiteral("partial") : QStringLiteral("completed"));
        // Stored as compact JSON text because the row field holds a string. Without an array, a
        // value the row brought along stays.
        if (sections.isArray())
            row.insert(QStringLiteral("lesson_sections_json"),
                       QString::fromUtf8(QJsonDocument(sections.toArray()).toJson(QJsonDocument::Compact)));
        row.insert(QStringLiteral("source"), QStringLiteral("remote_home_task"));
        row.insert(QStringLiteral("is_remote"), true);
        row.insert(QStringLiteral("remote_assignment_id"), assignmentId);
        rows.append(std::move(row));
    }
    return rows;
}

// All or nothing: the rows gathered so far are local to the try block, so a failure partway never
// returns a partial list. An empty list can therefore mean no completed work or a failure, and
// callers that must tell them apart need throwOnError.
QCoro::Task<QList<QVariantMap>> loadCompletedHomeResults(QString studentSlug, bool throwOnError)
{
    try {
        NodeApiClient::Options options;
        options.tokenStore = TokenStore();
        NodeBackendApi api(std::make_shared<NodeApiClient>(std::move(options)));
        const QList<QJsonObject> assignments = co_await api.getCatchupAssignments(studentSlug, QStringLiteral("completed"));
        QList<QVariantMap> rows;
        for (const QJsonObject &assignment : assignments)
            rows.append(buildHomeTaskResultRows(assignment));
        co_return rows;
    } catch (...) {
        // Rethrows the original exception with its type intact.
        if (throwOnError)
            throw;
    }
    co_return {};
}
