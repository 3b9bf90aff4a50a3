/*
 * Brings catch-up rows from different sources into one shape and folds the rows that describe the
 * same lesson into one. normalizeCatchup builds the shape for device and remote rows; cached rows
 * are taken as already having it. reconcileCatchupWorkflow feeds a WorkflowMerge in the order
 * cached, device, remote, and sameCatchupLesson decides whether an incoming row joins an earlier
 * one. On a join, mergeCatchupRows lets the later source win, except for the status, ids and
 * completion time, which have their own rules. finish() then stamps the workflow keys, which must
 * wait until the remote ids are settled.
 */
#include "features/centre/dashboard/services/catchup_workflow.h"

#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <initializer_list>

namespace {

const QString kRowSlug = QStringLiteral("student_slug");
const QString kRowTarget = QStringLiteral("target");
const QString kRowDay = QStringLiteral("day");
const QString kRowSlot = QStringLiteral("slot");
const QString kRowStatus = QStringLiteral("status");
const QString kRowAssignedAt = QStringLiteral("assigned_at");
const QString kRowCompletedAt = QStringLiteral("completed_at");
const QString kRowLocalId = QStringLiteral("local_id");
const QString kRowRemoteId = QStringLiteral("remote_id");
const QString kRowPayload = QStringLiteral("payload");
const QString kRowWorkflowKey = QStringLiteral("workflow_key");

// Two minutes, exclusive: assignments 119999 ms apart can be one lesson, 120000 ms apart they are
// two.
constexpr qint64 kSameLessonWindowMs = 120000;

// An empty text still counts as a value here; a missing key or a null does not.
bool hasRowValue(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it != map.cend() && it->isValid() && !it->isNull();
}

// The first value that is not null: the row's, then the payload's, each under either name.
QString catchupField(const QVariantMap &row, const QVariantMap &payload, const char *first, const char *second = nullptr)
{
    // An empty text ends the search too: a row with `student_slug` "" hides a `studentSlug` in the
    // payload.
    for (const QVariantMap *source : {&row, &payload}) {
        for (const char *name : {first, second}) {
            if (name && hasRowValue(*source, QString::fromLatin1(name)))
                return textOf(source->value(QString::fromLatin1(name))).trimmed();
        }
    }
    return {};
}

// JSON quoting keeps the parts apart whatever characters they hold, and it keeps types apart: the
// number 3 and the text "3" give different keys.
QString catchupCompactArray(std::initializer_list<QVariant> values)
{
    QJsonArray array;
    for (const QVariant &value : values)
        array.append(QJsonValue::fromVariant(value));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString catchupGroupKey(const QVariantMap &row)
{
    return catchupCompactArray({row.value(kRowSlug), row.value(kRowTarget)});
}

bool isClosedCatchupStatus(const QString &status)
{
    return status == QLatin1String("removed") || status == QLatin1String("cancelled") || status == QLatin1String("canceled");
}

// Learner and target must match first. Two known remote ids then settle the question alone;
// otherwise day, slot and assignment time decide.
bool sameCatchupLesson(const QVariantMap &existing, const QVariantMap &incoming)
{
    if (existing.value(kRowSlug) != incoming.value(kRowSlug) || existing.value(kRowTarget) != incoming.value(kRowTarget))
        return false;
    const QString existingRemote = textOf(existing.value(kRowRemoteId));
    const QString incomingRemote = textOf(incoming.value(kRowRemoteId));
    // Equal ids join rows even if their day or slot differs, and different ids keep two rows apart
    // even in the same slot.
    if (!existingRemote.isEmpty() && !incomingRemote.isEmpty())
        return existingRemote == incomingRemote;
    // Without two remote ids, a row with no day is never matched, since an empty day would make
    // unrelated lessons look equal.
    if (textOf(existing.value(kRowDay)).isEmpty() || textOf(incoming.value(kRowDay)).isEmpty())
        return false;
    if (catchupLessonKey(existing) != catchupLessonKey(incoming))
        return false;
    const QDateTime a = StudentResultMetrics::parseDateTime(textOf(existing.value(kRowAssignedAt)));
    const QDateTime b = StudentResultMetrics::parseDateTime(textOf(incoming.value(kRowAssignedAt)));
    // With a missing or unreadable time on either side, the equal lesson key is enough.
    if (!a.isValid() || !b.isValid())
        return true;
    return std::llabs(a.msecsTo(b)) < kSameLessonWindowMs;
}

// The order of the checks is the precedence: a closed status beats "completed", which beats an
// existing "overridden" or "superseded", and otherwise the incoming status wins. So "completed"
// with an incoming "assigned" stays "completed", but "in_progress" with an incoming "assigned"
// becomes "assigned".
QString mergedCatchupStatus(const QString &existing, const QString &incoming)
{
    if (isClosedCatchupStatus(existing))
        return existing;
    if (isClosedCatchupStatus(incoming))
        return incoming;
    if (existing == QLatin1String("completed") || incoming == QLatin1String("completed"))
        return QStringLiteral("completed");
    if (existing == QLatin1String("overridden") || existing == QLatin1String("superseded"))
        return existing;
    return incoming;
}

// Overlays every incoming key, then repairs the fields where an incoming value must not simply
// replace the existing one.
QVariantMap mergeCatchupRows(const QVariantMap &existing, const QVariantMap &incoming)
{
    QVariantMap merged = existing;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
        merged.insert(it.key(), it.value());
    // Reads both source rows, because the overlay has already replaced the status in `merged`.
    merged.insert(kRowStatus, mergedCatchupStatus(textOf(existing.value(kRowStatus)), textOf(incoming.value(kRowStatus))));
    // A device row not yet bound to an assignment carries an empty remote id, which would
    // otherwise wipe the known one.
    if (textOf(incoming.value(kRowRemoteId)).isEmpty())
        merged.insert(kRowRemoteId, existing.value(kRowRemoteId));
    if (hasRowValue(existing, kRowLocalId))
        merged.insert(kRowLocalId, existing.value(kRowLocalId));
    // An existing row without the key gets an empty text rather than an invalid variant.
    if (textOf(incoming.value(kRowCompletedAt)).isEmpty())
        merged.insert(kRowCompletedAt, existing.contains(kRowCompletedAt) ? existing.value(kRowCompletedAt) : QVariant(QString()));
    // Payloads merge one level deep: incoming keys win, and nested maps are replaced whole.
    QVariantMap payload = catchupPayload(existing.value(kRowPayload));
    const QVariantMap incomingPayload = catchupPayload(incoming.value(kRowPayload));
    for (auto it = incomingPayload.cbegin(); it != incomingPayload.cend(); ++it)
        payload.insert(it.key(), it.value());
    merged.insert(kRowPayload, payload);
    return merged;
}

// The merged list and, per learner and target, the positions of its rows.
class WorkflowMerge
{
public:
    void add(QVariantMap incoming)
    {
        if (textOf(incoming.value(kRowSlug)).isEmpty())
            return;
        // Grouping only saves comparisons: sameCatchupLesson rejects rows of another learner or
        // target anyway. The stored positions stay valid because rows are appended or replaced in
        // place, never removed.
        QList<qsizetype> &positions = m_groups[catchupGroupKey(incoming)];
        for (const qsizetype position : std::as_const(positions)) {
            if (sameCatchupLesson(m_rows.at(position), incoming)) {
                m_rows[position] = mergeCatchupRows(m_rows.at(position), incoming);
                return;
            }
        }
        positions.append(m_rows.size());
        m_rows.append(std::move(incoming));
    }

    // Call once, after the last add: it moves the rows out, and the positions in `m_groups` then
    // point at nothing. Keys are rewritten on each merge, so a row saved as "local:7" becomes
    // "remote:42" once that id is known.
    QList<QVariantMap> finish()
    {
        for (QVariantMap &row : m_rows) {
            const QString remote = textOf(row.value(kRowRemoteId));
            if (!remote.isEmpty())
                row.insert(kRowWorkflowKey, QStringLiteral("remote:") + remote);
            else if (hasRowValue(row, kRowLocalId))
                row.insert(kRowWorkflowKey, QStringLiteral("local:") + textOf(row.value(kRowLocalId)));
            else
                row.insert(kRowWorkflowKey, catchupLessonKey(row));
        }
        return std::move(m_rows);
    }

private:
    QList<QVariantMap> m_rows;
    QHash<QString, QList<qsizetype>> m_groups;
};

} // namespace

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
        // The recursion ends at once in the map case; JSON text that holds an array has already
        // given an empty map.
        return catchupPayload(document.object().toVariantMap());
    }
    default:
        return {};
    }
}

QVariantMap normalizeCatchup(const QVariantMap &row, bool local)
{
    QVariantMap out = row;
    const QVariantMap payload = catchupPayload(row.value(kRowPayload));
    out.insert(kRowPayload, payload);
    out.insert(kRowSlug, catchupField(row, payload, "student_slug", "studentSlug"));
    out.insert(kRowDay, catchupField(row, payload, "day"));
    out.insert(kRowSlot, catchupField(row, payload, "slot"));

    // Either the text or the numeric flag is enough, so "center" with `is_do_at_home` 1 becomes
    // "home". The flag is read from the row alone, not from the payload.
    const QString target = catchupField(row, payload, "target").toLower();
    const QVariant atHome = row.value(QStringLiteral("is_do_at_home"));
    const bool home = target == QLatin1String("home") || target == QLatin1String("do_at_home")
        || target == QLatin1String("do-at-home") || (isNumberVariant(atHome) && atHome.toDouble() == 1.0);
    out.insert(kRowTarget, home ? QStringLiteral("home") : QStringLiteral("center"));

    // Statuses not listed here stay as they are, so "removed" or "superseded" still reach
    // mergedCatchupStatus.
    QString status = catchupField(row, payload, "status").toLower();
    if (status == QLatin1String("done"))
        status = QStringLiteral("completed");
    else if (status == QLatin1String("started"))
        status = QStringLiteral("in_progress");
    else if (status.isEmpty() || status == QLatin1String("sent") || status == QLatin1String("pending")
             || status == QLatin1String("opened") || status == QLatin1String("viewed"))
        status = QStringLiteral("assigned");
    out.insert(kRowStatus, status);

    // The fallback also applies to a blank value, which catchupField by itself would return as
    // found.
    QString assignedAt = catchupField(row, payload, "assigned_at", "assignedAt");
    if (assignedAt.isEmpty())
        assignedAt = catchupField(row, payload, "created_at", "createdAt");
    out.insert(kRowAssignedAt, assignedAt);
    QString completedAt = catchupField(row, payload, "completed_at", "completedAt");
    if (completedAt.isEmpty())
        completedAt = catchupField(row, payload, "submitted_at", "submittedAt");
    out.insert(kRowCompletedAt, completedAt);

    // `id` means different things by source: on a device row it is the local id, on a remote row
    // it stands in for a missing `remote_id`.
    if (local)
        out.insert(kRowLocalId, row.value(QStringLiteral("id")));
    const QVariant remote = local ? row.value(QStringLiteral("remote_assignment_id"))
                                  : (hasRowValue(row, kRowRemoteId) ? row.value(kRowRemoteId) : row.value(QStringLiteral("id")));
    out.insert(kRowRemoteId, textOf(remote));
    return out;
}

QList<QVariantMap> reconcileCatchupWorkflow(const QList<QVariantMap> &device, const QList<QVariantMap> &cached,
                                            const QList<QVariantMap> &remote)
{
    // The order is part of the result: later sources overwrite plain fields, and the first source
    // to bring a lesson fixes its place in the list.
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
    return textOf(row.value(kRowStatus)) == QLatin1String("completed");
}

// Not the opposite of catchupIsDone: "removed" or "overridden" is neither active nor done.
bool catchupIsActive(const QVariantMap &row)
{
    const QString status = textOf(row.value(kRowStatus));
    return status == QLatin1String("assigned") || status == QLatin1String("in_progress");
}

// Rows agree only if both are normalised, as case and value types count. An example is
// ["ada","home","2024-05-06","3"].
QString catchupLessonKey(const QVariantMap &row)
{
    return catchupCompactArray({row.value(kRowSlug), row.value(kRowTarget), row.value(kRowDay), row.value(kRowSlot)});
}
