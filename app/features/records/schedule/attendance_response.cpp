/*
 * Turns loosely shaped schedule maps into attendance answers and picks the one that belongs to a
 * roster booking. fromMap accepts camelCase and snake_case keys and brings the slot into a
 * comparable form. forBooking then matches answers against a booking, with the learner identifiers
 * gathered by aliases, and rosterLabel words the chosen answer. Nothing is shared between calls
 * except compiled patterns.
 */
#include "features/records/schedule/attendance_response.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <initializer_list>

namespace {
// The first key whose value is present and not null; a present empty text does not fall through.
std::optional<QVariant> firstNonNull(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    // The order of the keys is their precedence, so callers list the preferred spelling first.
    for (const char *key : keys) {
        const auto found = map.constFind(QString::fromLatin1(key));
        if (found != map.constEnd() && !found->isNull())
            return *found;
    }
    return std::nullopt;
}

QString attendanceText(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    const std::optional<QVariant> value = firstNonNull(map, keys);
    return value ? textOf(*value).trimmed() : QString();
}

QDateTime attendanceTime(const QVariantMap &map)
{
    const std::optional<QVariant> value = firstNonNull(map, {"updatedAt", "updated_at", "createdAt", "created_at"});
    if (value) {
        if (value->typeId() == QMetaType::QDateTime && value->toDateTime().isValid())
            return value->toDateTime();
        const QString text = textOf(*value).trimmed();
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(text, Qt::ISODate);
        if (parsed.isValid())
            return parsed;
    }
    // A missing or unreadable time becomes the start of 1970, so in forBooking such an answer
    // loses to one with a later, readable time.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

QString withoutLeadingZeros(const QString &text)
{
    // The lookahead demands a digit after the removed zeros, so "0042" gives "42" while "000"
    // keeps its last "0".
    static const QRegularExpression leadingZeros(QStringLiteral("^0+(?=\\d)"));
    QString stripped = text;
    stripped.remove(leadingZeros);
    return stripped;
}
} // namespace

AttendanceResponse AttendanceResponse::fromMap(const QVariantMap &map)
{
    AttendanceResponse response;
    response.studentSlug = attendanceText(map, {"studentSlug", "student_slug"});
    response.day = attendanceText(map, {"day"});
    response.slot = normalizeSlot(attendanceText(map, {"slot"}));
    response.teachingSpaceSlug = attendanceText(map, {"teachingSpaceSlug", "teaching_space_slug"});
    response.classSessionSlug = attendanceText(map, {"classSessionSlug", "class_session_slug"});
    response.requestType = attendanceText(map, {"requestType", "request_type"});
    response.status = attendanceText(map, {"status"});
    response.updatedAt = attendanceTime(map);
    return response;
}

QString AttendanceResponse::normalizeSlot(const QString &text)
{
    // Seconds are accepted only as "00": "9:30:00" becomes "09:30", but "9:30:15" does not match
    // and is only trimmed.
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::00)?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = clock.match(trimmed);
    if (!match.hasMatch())
        return trimmed;
    return match.captured(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + match.captured(2);
}

QSet<QString> AttendanceResponse::aliases(const QVariantMap &record)
{
    QSet<QString> found;
    for (const char *key :
         {"slug", "studentSlug", "student_slug", "studentNumber", "student_number", "externalSlug", "externalId"}) {
        // Empty values must stay out of the set, or an answer without a learner would match this
        // record.
        const QString value = textOf(record.value(QString::fromLatin1(key))).trimmed();
        if (value.isEmpty())
            continue;
        found.insert(value);
        found.insert(withoutLeadingZeros(value));
    }
    return found;
}

std::optional<AttendanceResponse> AttendanceResponse::forBooking(const QList<AttendanceResponse> &responses,
                                                                 const QString &day, const QString &teachingSpaceSlug,
                                                                 const QString &classSessionSlug, const QString &slot,
                                                                 const QSet<QString> &studentAliases)
{
    const QString bookedSlot = normalizeSlot(slot);
    std::optional<AttendanceResponse> best;
    for (const AttendanceResponse &response : responses) {
        const QString &type = response.requestType;
        // Other request types are passed over even when they are newer, so they cannot hide an
        // attendance answer.
        if (type != QLatin1String("attending") && type != QLatin1String("not_attending")
            && type != QLatin1String("do_at_home"))
            continue;
        if (response.day != day || normalizeSlot(response.slot) != bookedSlot
            || response.teachingSpaceSlug != teachingSpaceSlug || response.classSessionSlug != classSessionSlug)
            continue;
        const QString learner = response.studentSlug.trimmed();
        // Both sides are compared without leading zeros too: an answer for "007" meets a record
        // "07" through the shared form "7".
        if (!studentAliases.contains(learner) && !studentAliases.contains(withoutLeadingZeros(learner)))
            continue;
        if (!best || response.updatedAt > best->updatedAt)
            best = response;
    }
    return best;
}

QString AttendanceResponse::rosterLabel() const
{
    // Returns early because an approved home lesson has its own wording; approval of other types
    // adds nothing to the badge.
    if (status == QLatin1String("approved") && requestType == QLatin1String("do_at_home"))
        return QStringLiteral("Home requested · Approved");
    QString label;
    if (requestType == QLatin1String("attending"))
        label = QStringLiteral("Parent: Attending");
    else if (requestType == QLatin1String("not_attending"))
        label = QStringLiteral("Parent: Can’t make it");
    else
        label = QStringLiteral("Parent: Home requested");
    // Only refusals and cancellations are appended, in the status's own spelling; any other status
    // leaves the parent's answer alone.
    if (status == QLatin1String("declined") || status == QLatin1String("rejected") || status == QLatin1String("cancelled")
        || status == QLatin1String("canceled"))
        label += QStringLiteral(" · ") + status;
    return label;
}
