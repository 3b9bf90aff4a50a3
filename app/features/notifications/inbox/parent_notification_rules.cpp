/*
 * Decides from loosely typed records whether a notice is still unread and whether it counts as
 * new. The new check first filters by destination and lesson state, then leaves the rest to the
 * unread check. Both only read the record and share one list of closed statuses.
 */
#include "features/notifications/inbox/parent_notification_rules.h"

#include "core/utils/json_read.h"

namespace {
// Compares exactly, so callers lower-case the status first.
bool isClosedStatus(const QString &status)
{
    return status == QLatin1String("completed") || status == QLatin1String("submitted")
           || status == QLatin1String("removed") || status == QLatin1String("cancelled")
           || status == QLatin1String("canceled");
}

// Only a real boolean counts; the string "true" or the number 1 does not.
bool isTrue(const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); }
} // namespace

bool isParentNotificationUnread(const QVariantMap &record)
{
    // One non-empty mark is enough to make the record read, whatever its status or flag says.
    for (const char *mark : {"readAt", "read_at", "viewedAt", "viewed_at", "openedAt", "opened_at"}) {
        if (!textOf(record.value(QLatin1String(mark))).isEmpty())
            return false;
    }
    const QString status = textOf(record.value(QStringLiteral("status"))).toLower();
    if (isClosedStatus(status))
        return false;
    // When both spellings are present, isNew wins and is_new is not looked at.
    const QString flagKey = record.contains(QStringLiteral("isNew")) ? QStringLiteral("isNew") : QStringLiteral("is_new");
    // Without a flag the status decides: "sent" is unread, an empty or unknown status is not.
    if (!record.contains(flagKey))
        return status == QLatin1String("assigned") || status == QLatin1String("sent") || status == QLatin1String("pending");
    const QVariant flag = record.value(flagKey);
    if (flag.typeId() == QMetaType::Bool)
        return flag.toBool();
    if (flag.typeId() == QMetaType::QString)
        return flag.toString() == QLatin1String("true");
    // A numeric flag must equal 1, so 1 is unread while 0 and 2 are not.
    return isNumberVariant(flag) && flag.toDouble() == 1;
}

bool isParentNewNotification(const QVariantMap &record)
{
    const QString destination = textOf(record.value(QStringLiteral("destination")));
    if (destination != QLatin1String("lesson") && destination != QLatin1String("schedule")
        && destination != QLatin1String("invoice") && destination != QLatin1String("report"))
        return false;
    if (destination == QLatin1String("lesson")) {
        if (isTrue(record.value(QStringLiteral("submissionPending"))) || isTrue(record.value(QStringLiteral("completed"))))
            return false;
        // assignmentStatus takes precedence by presence alone, so an empty one still hides
        // lessonStatus.
        const QString lessonStatus = textOf(record.contains(QStringLiteral("assignmentStatus"))
                                                ? record.value(QStringLiteral("assignmentStatus"))
                                                : record.value(QStringLiteral("lessonStatus")))
                                         .toLower();
        if (isClosedStatus(lessonStatus))
            return false;
    }
    return isParentNotificationUnread(record);
}
