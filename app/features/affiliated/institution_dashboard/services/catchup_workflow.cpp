/*
 * Merges catch-up rows from the cache, the device and the remote side into one list in which rows
 * for the same lesson are joined. Device and remote rows are first normalised to common names and
 * values; cached rows go in as they are. `WorkflowMerge` then looks for a matching row under the
 * same learner and target, and joins the two or appends a new one. Later sources overwrite earlier
 * ones, apart from the status, ids, completion time and payload, which have rules of their own. At
 * the end the rows get their workflow key.
 */
#include "features/affiliated/institution_dashboard/services/catchup_workflow.h"

#include "models/student_result_metrics.h"
#include "utils/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <initializer_list>

namespace {

const QString kSlug = QStringLiteral("student_slug");
const QString kTarget = QStringLiteral("target");
const QString kDay = QStringLiteral("day");
const QString kSlot = QStringLiteral("slot");
const QString kStatus = QStringLiteral("status");
const QString kAssignedAt = QStringLiteral("assigned_at");
const QString kCompletedAt = QStringLiteral("completed_at");
const QString kLocalId = QStringLiteral("local_id");
const QString kRemoteId = QStringLiteral("remote_id");
const QString kPayload = QStringLiteral("payload");
const QString kWorkflowKey = QStringLiteral("workflow_key");

constexpr qint64 kSameLessonWindowMs = 120000;

bool present(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.cend() && it->isValid() && !it->isNull();
}

// The first value that is not null: the row's, then the payload's, each under either name.
QString field(const QVariantMap &row, const QVariantMap &payload, const char *first, const char *second = nullptr)
{
    // The row is tried under both names before the payload. `present()` tests for null and not for
    // emptiness, so an empty text in the row still wins over a value in the payload.
    for (const QVariantMap *source : {&row, &payload}) {
        for (const char *name : {first, second}) {
            if (name && present(*source, QString::fromLatin1(name)))
                return textOf(source->value(QString::fromLatin1(name))).trimmed();
        }
    }
    return {};
}

// JSON quotes and escapes its parts, so values containing a separator cannot run together into the
// same key. A learner "ana" with target "home" gives `["ana","home"]`.
QString compactArray(std::initializer_list<QVariant> values)
{
    QJsonArray array;
    for (const QVariant &value : values)
        array.append(QJsonValue::fromVariant(value));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString groupKey(const QVariantMap &row)
{
    return compactArray({row.value(kSlug), row.value(kTarget)});
}

bool isClosed(const QString &status)
{
    return status == QLatin1String("removed") || status == QLatin1String("cancelled") || status == QLatin1String("canceled");
}

// Decides whether two rows describe one assignment, from the strongest evidence to the weakest:
// remote ids, then day and slot, then the time of assignment.
bool sameLesson(const QVariantMap &existing, const QVariantMap &incoming)
{
    if (existing.value(kSlug) != incoming.value(kSlug) || existing.value(kTarget) != incoming.value(kTarget))
        return false;
    const QString existingRemote = textOf(existing.value(kRemoteId));
    const QString incomingRemote = textOf(incoming.value(kRemoteId));
    // Two known remote ids settle it alone: equal ids match even if day or slot differ, and
    // different ids stay apart even if the rest agrees.
    if (!existingRemote.isEmpty() && !incomingRemote.isEmpty())
        return existingRemote == incomingRemote;
    if (textOf(existing.value(kDay)).isEmpty() || textOf(incoming.value(kDay)).isEmpty())
        return false;
    if (catchupLessonKey(existing) != catchupLessonKey(incoming))
        return false;
    const QDateTime a = StudentResultMetrics::parseDateTime(textOf(existing.value(kAssignedAt)));
    const QDateTime b = StudentResultMetrics::parseDateTime(textOf(incoming.value(kAssignedAt)));
    // Without two readable times there is nothing to compare, so the equal lesson key is enough.
    if (!a.isValid() || !b.isValid())
        return true;
    // Assigned 90 seconds apart gives 90000 ms and counts as the same lesson; exactly two minutes
    // gives 120000 ms and does not. The absolute value makes the order irrelevant.
    return std::llabs(a.msecsTo(b)) < kSameLessonWindowMs;
}

// The order of the tests is the precedence: closed beats completed, so "removed" with "completed"
// stays "removed", and "completed" with a late "assigned" stays "completed". An existing
// "overridden" or "superseded" gives way just to those two; otherwise the incoming status wins.
QString mergedStatus(const QString &existing, const QString &incoming)
{
    if (isClosed(existing))
        return existing;
    if (isClosed(incoming))
        return incoming;
    if (existing == QLatin1String("completed") || incoming == QLatin1String("completed"))
        return QStringLiteral("completed");
    if (existing == QLatin1String("overridden") || existing == QLatin1String("superseded"))
        return existing;
    return incoming;
}

// The incoming row is laid over the existing one, including its empty values; the steps after that
// restore what such a value must not erase.
QVariantMap mergeRows(const QVariantMap &existing, const QVariantMap &incoming)
{
    QVariantMap merged = existing;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
        merged.insert(it.key(), it.value());
    merged.insert(kStatus, mergedStatus(textOf(existing.value(kStatus)), textOf(incoming.value(kStatus))));
    if (textOf(incoming.value(kRemoteId)).isEmpty())
        merged.insert(kRemoteId, existing.value(kRemoteId));
    // The first local id seen is kept; an incoming one survives just when the existing row has
    // none.
    if (present(existing, kLocalId))
        merged.insert(kLocalId, existing.value(kLocalId));
    if (textOf(incoming.value(kCompletedAt)).isEmpty())
        merged.insert(kCompletedAt, existing.contains(kCompletedAt) ? existing.value(kCompletedAt) : QVariant(QString()));
    // Payloads are joined key by key at the top level, so a key known to one side alone is kept,
    // and the incoming value wins for a shared key.
    QVariantMap payload = catchupPayload(existing.value(kPayload));
    const QVariantMap incomingPayload = catchupPayload(incoming.value(kPayload));
    for (auto it = incomingPayload.cbegin(); it != incomingPayload.cend(); ++it)
        payload.insert(it.key(), it.value());
    merged.insert(kPayload, payload);
    return merged;
}

// The merged list and, per learner and target, the positions of its rows.
class WorkflowMerge
{
public:
    void add(QVariantMap incoming)
    {
        if (textOf(incoming.value(kSlug)).isEmpty())
            return;
        // Positions stay valid because rows are appended or replaced in place, never removed or
        // reordered, until `finish()`.
        QList<qsizetype> &positions = m_groups[groupKey(incoming)];
        for (const qsizetype position : std::as_const(positions)) {
            if (sameLesson(m_rows.at(position), incoming)) {
                m_rows[position] = mergeRows(m_rows.at(position), incoming);
                return;
            }
        }
        positions.append(m_rows.size());
        m_rows.append(std::move(incoming));
    }

    // Keys are set after merging, since a later source may add a remote id to a row that had none.
    // Remote id 42 gives "remote:42", otherwise local id 7 gives "local:7", and with neither the
    // lesson key is used. The list is moved out, so call this once, at the end.
    QList<QVariantMap> finish()
    {
        for (QVariantMap &row : m_rows) {
            const QString remote = textOf(row.value(kRemoteId));
            if (!remote.isEmpty())
                row.insert(kWorkflowKey, QStringLiteral("remote:") + remote);
            else if (present(row, kLocalId))
                row.insert(kWorkflowKey, QStringLiteral("local:") + textOf(row.value(kLocalId)));
            else
                row.insert(kWorkflowKey, catchupLessonKey(row));
        }
        return std::move(m_rows);
    }

private:
    QList<QVariantMap> m_rows;
    QHash<QString, QList<qsizetype>> m_groups;
};

} // namespace

// Accepts a map, a JSON object or JSON text; anything else, including text that does not parse to
// an object, gives an empty map, so callers need no error handling.
QVariantMap catchupPayload(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QString: {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        return catchupPayload(document.object().toVariantMap());
    }
    default:
        return {};
    }
}

QVariantMap normalizeCatchup(const QVariantMap &row, bool local)
{
    QVariantMap out = row;
    const QVariantMap payload = catchupPayload(row.value(kPayload));
    out.insert(kPayload, payload);
    out.insert(kSlug, field(row, payload, "student_slug", "studentSlug"));
    out.insert(kDay, field(row, payload, "day"));
    out.insert(kSlot, field(row, payload, "slot"));

    const QString target = field(row, payload, "target").toLower();
    // The flag counts when it is a number equal to 1, and it is read from the row itself, not from
    // the payload. Targets not recognised as home become "center".
    const QVariant atHome = row.value(QStringLiteral("is_do_at_home"));
    const bool home = target == QLatin1String("home") || target == QLatin1String("do_at_home")
        || target == QLatin1String("do-at-home") || (isNumberVariant(atHome) && atHome.toDouble() == 1.0);
    out.insert(kTarget, home ? QStringLiteral("home") : QStringLiteral("center"));

    QString status = field(row, payload, "status").toLower();
    // Several source words fold into the three states used here; a status not listed, such as
    // "removed", passes through in lower case for `mergedStatus()` to judge.
    if (status == QLatin1String("done"))
        status = QStringLiteral("completed");
    else if (status == QLatin1String("started"))
        status = QStringLiteral("in_progress");
    else if (status.isEmpty() || status == QLatin1String("sent") || status == QLatin1String("pending")
             || status == QLatin1String("opened") || status == QLatin1String("viewed"))
        status = QStringLiteral("assigned");
    out.insert(kStatus, status);

    QString assignedAt = field(row, payload, "assigned_at", "assignedAt");
    if (assignedAt.isEmpty())
        assignedAt = field(row, payload, "created_at", "createdAt");
    out.insert(kAssignedAt, assignedAt);
    QString completedAt = field(row, payload, "completed_at", "completedAt");
    if (completedAt.isEmpty())
        completedAt = field(row, payload, "submitted_at", "submittedAt");
    out.insert(kCompletedAt, completedAt);

    if (local)
        out.insert(kLocalId, row.value(QStringLiteral("id")));
    // A device row with id 7 and remote assignment id 42 gets local id 7 and remote id "42". A
    // remote row with id 42 also gets remote id "42", which is how `sameLesson()` pairs them.
    const QVariant remote = local ? row.value(QStringLiteral("remote_assignment_id"))
                                  : (present(row, kRemoteId) ? row.value(kRemoteId) : row.value(QStringLiteral("id")));
    out.insert(kRemoteId, textOf(remote));
    return out;
}

// The order of the loops matters: cached rows form the base, device values go over them, and
// remote values come last. Cached rows are not normalised here, so they must already use the
// normalised names and values.
QList<QVariantMap> reconcileCatchupWorkflow(const QList<QVariantMap> &device, const QList<QVariantMap> &cached,
                                            const QList<QVariantMap> &remote)
{
    WorkflowMerge merge;
    for (const QVariantMap &row : cached)
        merge.add(row);
    for (const QVariantMap &row : device)
        merge.add(normalizeCatchup(row, true));
    for (const QVariantMap &row : remote)
        merge.add(normalizeCatchup(row, false));
    return merge.finish();
}

bool catchupIsDone(const QVariantMap &row)
{
    return textOf(row.value(kStatus)) == QLatin1String("completed");
}

// Compares exact words, so it expects a normalised row; a raw "started" would not count as active.
bool catchupIsActive(const QVariantMap &row)
{
    const QString status = textOf(row.value(kStatus));
    return status == QLatin1String("assigned") || status == QLatin1String("in_progress");
}

// Values keep their JSON type, so a slot stored as the number 3 and one stored as the text "3"
// give different keys. `normalizeCatchup()` turns these fields into text, which makes its rows
// comparable.
QString catchupLessonKey(const QVariantMap &row)
{
    return compactArray({row.value(kSlug), row.value(kTarget), row.value(kDay), row.value(kSlot)});
}
