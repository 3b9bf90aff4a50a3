/*
 * Reads dashboard data from JSON with varying key spellings and writes it back under a fixed set
 * of keys. The contract_json helpers turn loose values into trimmed text, integers and maps, and
 * the fromJson methods use them so that missing or odd values become defaults instead of errors.
 * DashboardSnapshotDto is the top of the tree: it hands nested objects to the other types, and its
 * toJson gathers their output again. Optional fields without a value are left out when writing. A
 * key written by a toJson is also one that its fromJson reads, so the two have to change together.
 */
#include "app_contract/dashboard_dtos.h"

#include "utils/json_read.h"

#include <cmath>
#include <limits>

namespace contract_json {

QString asString(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

// Blank text counts as missing: "  " and an absent key both give none.
std::optional<QString> asOptionalString(const QJsonValue &value)
{
    QString text = asString(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

namespace {

// Letters are mapped first and then checked against the base, so "a" is 10 in base 16 but -1 in
// base 10.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    return digit < base ? digit : -1;
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits, nothing else; none when
// the text has another form or the value does not fit in 64 bits.
std::optional<qint64> parseIntegerText(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    // Needs a character after the zero, so a lone "0" is still read as decimal zero.
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches empty text, a sign on its own and "0x" without digits.
    if (i == text.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for the most negative value.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, so the magnitude never wraps. For a positive number at
        // 922337203685477580, a next digit 7 gives exactly the largest value and is accepted; with
        // 8 the quotient drops to 922337203685477579 and the text is refused.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // A magnitude of 2^63 has no positive qint64 form and cannot be negated after a cast, so the
    // smallest value is returned directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

qint64 truncateNumber(double number)
{
    // Out-of-range values saturate instead of overflowing the conversion.
    if (std::isnan(number))
        return 0;
    // The bound is 2^63, which a double holds exactly. The largest qint64, one less, would round
    // up to it, hence ">=" here. Below, -2^63 itself still fits, hence "<".
    if (number >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (number < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Rounds toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(number));
}

} // namespace

qint64 asInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        // A whole number is taken exactly (beyond 2^53 too); toInteger falls back to its default
        // otherwise, so two different defaults tell the cases apart.
        const qint64 whole = value.toInteger(0);
        // For 2.5 the two calls give 0 and 1, so the value goes on to be truncated to 2. A real 0
        // gives 0 both times and is returned here.
        if (whole == value.toInteger(1))
            return whole;
        return truncateNumber(value.toDouble());
    }
    // Text has to be a whole integer: " 12 " gives 12 and "0x1F" gives 31, while "12.5" and "abc"
    // give 0.
    return parseIntegerText(asString(value)).value_or(0);
}

// An empty object in place of a wrong type lets the fromJson methods run on it and yield their
// defaults.
QJsonObject asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace contract_json

namespace {

using contract_json::asInt;
using contract_json::asOptionalString;
using contract_json::asString;

// The elements of an array that are objects, each read by T::fromJson; anything else gives [].
template<typename T>
QList<T> contractListOf(const QJsonValue &value)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    // An upper bound, since elements that are not objects are skipped: an object, a 5 and another
    // object give two entries in their original order.
    out.reserve(array.size());
    for (const QJsonValue element : array) {
        if (element.isObject())
            out.append(T::fromJson(element.toObject()));
    }
    return out;
}

// An empty list becomes an empty array, so the key is still written.
template<typename T>
QJsonArray contractArrayOf(const QList<T> &items)
{
    QJsonArray out;
    for (const T &item : items)
        out.append(item.toJson());
    return out;
}

// The fallback is for a missing value only; text that is present but blank gives an empty string.
// Callers pass the field's own default, so that default survives a missing key.
QString stringOr(const QJsonValue &value, const QString &fallback)
{
    return json::isPresent(value) ? asString(value) : fallback;
}

// No value means no key, rather than null or an empty string.
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

const QLatin1StringView kZentaroScheduleSource("zentaro_student_schedules");
const QLatin1StringView kRosterOverrideSource("kestrova_roster_override");
// The row keys that make up a booking. bookingOf copies these and no others, so a new booking
// field has to be added here to survive a read and a write.
const char *const kBookingKeys[] = {
    "source",
    "scheduleSlug",
    "startTime",
    "endTime",
    "endTimeExact",
    "classSessionName",
    "classSessionColour",
    "teachingSpaceName",
    "teachingSpaceColour",
    "overrideEffectiveFrom",
    "zentaroSyncStatus",
};

// Only a row whose "source" is exactly one of the two names above has a booking. The text is not
// trimmed or matched loosely, and a source of another type gives none.
std::optional<QJsonObject> bookingOf(const QJsonObject &row)
{
    const QJsonValue source = row.value(QLatin1StringView("source"));
    if (!source.isString())
        return std::nullopt;
    const QString sourceText = source.toString();
    if (sourceText != kZentaroScheduleSource && sourceText != kRosterOverrideSource)
        return std::nullopt;
    QJsonObject booking;
    for (const char *key : kBookingKeys) {
        const QLatin1StringView name(key);
        const QJsonValue value = row.value(name);
        // Values are copied untouched, with their JSON type, unlike the trimmed fields of the row
        // itself.
        if (json::isPresent(value))
            booking.insert(name, value);
    }
    return booking;
}

} // namespace

// --- DashboardSummaryDto ---

DashboardSummaryDto DashboardSummaryDto::fromJson(const QJsonObject &json)
{
    DashboardSummaryDto dto;
    dto.kind = stringOr(json::firstPresent(json, {"kind", "scope"}), dto.kind);
    dto.title = stringOr(json::firstPresent(json, {"title", "name"}), dto.title);
    dto.subtitle = asString(json::firstPresent(json, {"subtitle", "description"}));
    // The first key present decides, even when it cannot be read: total_students "n/a" beside
    // students 12 gives 0.
    dto.totalStudents = asInt(json::firstPresent(json, {"total_students", "students"}));
    dto.totalSpaces = asInt(json::firstPresent(json, {"total_spaces", "teaching_spaces"}));
    dto.totalSessions = asInt(json::firstPresent(json, {"total_sessions", "class_sessions"}));
    dto.totalCatchups = asInt(json::firstPresent(json, {"total_catchups", "catchups"}));
    dto.activeDayIso = asOptionalString(json::firstPresent(json, {"active_day_iso", "day", "activeDayIso"}));
    return dto;
}

QJsonObject DashboardSummaryDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("kind"), kind},
        {QLatin1StringView("title"), title},
        {QLatin1StringView("subtitle"), subtitle},
        {QLatin1StringView("total_students"), totalStudents},
        {QLatin1StringView("total_spaces"), totalSpaces},
        {QLatin1StringView("total_sessions"), totalSessions},
        {QLatin1StringView("total_catchups"), totalCatchups},
    };
    // The required fields above are written even when empty or zero; the active day appears only
    // when known.
    insertIfPresent(out, QLatin1StringView("active_day_iso"), activeDayIso);
    return out;
}

// --- TeachingSpaceDto ---

TeachingSpaceDto TeachingSpaceDto::fromJson(const QJsonObject &json)
{
    TeachingSpaceDto dto;
    // toJson writes the first spelling, "slug", so a space that came with "teaching_space_slug"
    // goes out under the shorter key.
    dto.slug = asString(json::firstPresent(json, {"slug", "teaching_space_slug"}));
    dto.name = asString(json.value(QLatin1StringView("name")));
    dto.capacity = asInt(json.value(QLatin1StringView("capacity")));
    dto.colour = asString(json.value(QLatin1StringView("colour")));
    dto.therapistSlug = asString(json::firstPresent(json, {"therapist_slug", "therapistSlug"}));
    return dto;
}

QJsonObject TeachingSpaceDto::toJson() const
{
    return QJsonObject{
        {QLatin1StringView("slug"), slug},
        {QLatin1StringView("name"), name},
        {QLatin1StringView("capacity"), capacity},
        {QLatin1StringView("colour"), colour},
        {QLatin1StringView("therapist_slug"), therapistSlug},
    };
}

// --- ClassSessionDto ---

ClassSessionDto ClassSessionDto::fromJson(const QJsonObject &json)
{
    ClassSessionDto dto;
    dto.slug = asString(json::firstPresent(json, {"slug", "class_session_slug"}));
    dto.name = asString(json.value(QLatin1StringView("name")));
    dto.code = asString(json.value(QLatin1StringView("code")));
    dto.colour = asString(json.value(QLatin1StringView("colour")));
    // A missing duration and one that cannot be read both become 0.
    dto.duration = asInt(json::firstPresent(json, {"duration", "duration_minutes"}));
    dto.language = asString(json::firstPresent(json, {"language", "language_key"}));
    dto.levelCode = asString(json::firstPresent(json, {"level_code", "levelCode"}));
    dto.teachingSpaceSlug = asString(json::firstPresent(json, {"teaching_space_slug", "teachingSpaceSlug"}));
    return dto;
}

QJsonObject ClassSessionDto::toJson() const
{
    return QJsonObject{
        {QLatin1StringView("slug"), slug},
        {QLatin1StringView("name"), name},
        {QLatin1StringView("code"), code},
        {QLatin1StringView("colour"), colour},
        {QLatin1StringView("duration"), duration},
        {QLatin1StringView("language"), language},
        {QLatin1StringView("level_code"), levelCode},
        {QLatin1StringView("teaching_space_slug"), teachingSpaceSlug},
    };
}

// --- CatchupDto ---

CatchupDto CatchupDto::fromJson(const QJsonObject &json)
{
    CatchupDto dto;
    dto.slug = asString(json::firstPresent(json, {"slug", "id"}));
    dto.studentSlug = asString(json::firstPresent(json, {"student_slug", "studentSlug"}));
    dto.day = asString(json::firstPresent(json, {"day", "day_iso"}));
    dto.slot = asString(json.value(QLatin1StringView("slot")));
    // A missing target keeps the default of the type, while a blank one replaces it with an empty
    // string.
    dto.target = stringOr(json.value(QLatin1StringView("target")), dto.target);
    // The three spellings feed one field, and guardianId wins when several are present.
    dto.guardianId = asOptionalString(json::firstPresent(json, {"guardianId", "guardian_id", "guardianSlug"}));
    dto.title = asOptionalString(json.value(QLatin1StringView("title")));
    dto.body = asOptionalString(json.value(QLatin1StringView("body")));
    dto.status = asOptionalString(json.value(QLatin1StringView("status")));
    dto.submittedAt = asOptionalString(json::firstPresent(json, {"submittedAt", "submitted_at"}));
    const QJsonValue result = json.value(QLatin1StringView("result"));
    // A result that is not an object is dropped, and toJson then writes no "result" key.
    if (result.isObject())
        dto.result = result.toObject();
    return dto;
}

QJsonObject CatchupDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("slug"), slug},
        {QLatin1StringView("student_slug"), studentSlug},
        {QLatin1StringView("day"), day},
        {QLatin1StringView("slot"), slot},
        {QLatin1StringView("target"), target},
    };
    // Readers of either spelling find the guardian.
    insertIfPresent(out, QLatin1StringView("guardianId"), guardianId);
    insertIfPresent(out, QLatin1StringView("guardianSlug"), guardianId);
    insertIfPresent(out, QLatin1StringView("title"), title);
    insertIfPresent(out, QLatin1StringView("body"), body);
    insertIfPresent(out, QLatin1StringView("status"), status);
    insertIfPresent(out, QLatin1StringView("submitted_at"), submittedAt);
    if (result)
        out.insert(QLatin1StringView("result"), *result);
    return out;
}

// --- StudentSummaryDto ---

StudentSummaryDto StudentSummaryDto::fromJson(const QJsonObject &json)
{
    StudentSummaryDto dto;
    dto.slug = asString(json::firstPresent(json, {"slug", "student_slug"}));
    // Not optional: a learner without a name gets an empty string here, and toJson still writes
    // it.
    dto.displayName = asString(json::firstPresent(json, {"display_name", "displayName", "name", "studentName"}));
    dto.levelCode = asOptionalString(json::firstPresent(json, {"level_code", "levelCode"}));
    dto.storyCode = asOptionalString(json::firstPresent(json, {"story_code", "storyCode"}));
    return dto;
}

QJsonObject StudentSummaryDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("slug"), slug},
        {QLatin1StringView("display_name"), displayName},
    };
    insertIfPresent(out, QLatin1StringView("level_code"), levelCode);
    insertIfPresent(out, QLatin1StringView("story_code"), storyCode);
    return out;
}

// --- RosterRowDto ---

RosterRowDto RosterRowDto::fromJson(const QJsonObject &json)
{
    RosterRowDto dto;
    dto.slot = asString(json::firstPresent(json, {"slot", "time", "start_time"}));
    // The plain "slug" is taken for the learner's only when neither learner key is present.
    dto.studentSlug = asString(json::firstPresent(json, {"student_slug", "studentSlug", "slug"}));
    dto.studentNumber = asOptionalString(json::firstPresent(json, {"studentNumber", "student_number"}));
    dto.day = asOptionalString(json::firstPresent(json, {"day", "day_iso", "date"}));
    dto.weekDay = asOptionalString(json::firstPresent(json, {"week_day", "weekDay"}));
    dto.displayName = asOptionalString(json::firstPresent(json, {"display_name", "displayName", "label"}));
    dto.teachingSpaceSlug = asOptionalString(json::firstPresent(json, {"teaching_space_slug", "teachingSpaceSlug"}));
    dto.classSessionSlug = asOptionalString(json::firstPresent(json, {"class_session_slug", "classSessionSlug"}));
    dto.status = asOptionalString(json.value(QLatin1StringView("status")));
    dto.target = asOptionalString(json.value(QLatin1StringView("target")));
    // Reads the raw row, not the fields set above, because the booking keeps its own keys and
    // value types.
    dto.zentaroBooking = bookingOf(json);
    return dto;
}

QJsonObject RosterRowDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("slot"), slot},
        {QLatin1StringView("student_slug"), studentSlug},
    };
    insertIfPresent(out, QLatin1StringView("student_number"), studentNumber);
    insertIfPresent(out, QLatin1StringView("day"), day);
    insertIfPresent(out, QLatin1StringView("week_day"), weekDay);
    insertIfPresent(out, QLatin1StringView("display_name"), displayName);
    insertIfPresent(out, QLatin1StringView("teaching_space_slug"), teachingSpaceSlug);
    insertIfPresent(out, QLatin1StringView("class_session_slug"), classSessionSlug);
    insertIfPresent(out, QLatin1StringView("status"), status);
    insertIfPresent(out, QLatin1StringView("target"), target);
    // The booking goes back flat into the row, where bookingOf looks for it; nested under a key of
    // its own, it would be lost on the next read. Its keys differ from those written above, so no
    // row field is overwritten.
    if (zentaroBooking) {
        for (auto it = zentaroBooking->constBegin(); it != zentaroBooking->constEnd(); ++it)
            out.insert(it.key(), it.value());
    }
    return out;
}

// --- RosterDayDto ---

RosterDayDto RosterDayDto::fromJson(const QJsonObject &json)
{
    RosterDayDto dto;
    // Without a usable array under the first key present, the day simply has no rows.
    dto.rows = contractListOf<RosterRowDto>(json::firstPresent(json, {"rows", "entries", "slots", "items"}));
    dto.day = asString(json::firstPresent(json, {"day", "day_iso", "date"}));
    dto.weekDay = asString(json::firstPresent(json, {"week_day", "weekDay"}));
    // The integer 1 only: the text "1", other numbers and fractions leave it unset. (A decoded
    // 1.0 cannot be told from 1.)
    const QJsonValue version = json.value(QLatin1StringView("rosterOverrideVersion"));
    dto.rosterOverrideVersion = version.isDouble() && version.toDouble() == 1.0;
    return dto;
}

QJsonObject RosterDayDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("day"), day},
        {QLatin1StringView("week_day"), weekDay},
        {QLatin1StringView("rows"), contractArrayOf(rows)},
    };
    // The flag goes out as the number 1, the one form fromJson accepts. When unset, the key is
    // left out and reads back as unset.
    if (rosterOverrideVersion)
        out.insert(QLatin1StringView("rosterOverrideVersion"), 1);
    return out;
}

// --- DashboardSnapshotDto ---

DashboardSnapshotDto DashboardSnapshotDto::fromJson(const QJsonObject &json)
{
    DashboardSnapshotDto dto;
    // A missing or malformed summary is read as an empty object, so the snapshot still has a
    // summary, filled with defaults.
    dto.summary = DashboardSummaryDto::fromJson(
        contract_json::asMap(json::firstPresent(json, {"summary", "dashboard", "meta"})));
    const QJsonValue rosterDay = json::firstPresent(json, {"roster_day", "rosterDay"});
    // Stays unset without an object, which keeps "no roster day sent" apart from a day with no
    // rows.
    if (rosterDay.isObject())
        dto.rosterDay = RosterDayDto::fromJson(rosterDay.toObject());
    dto.teachingSpaces = contractListOf<TeachingSpaceDto>(json::firstPresent(json, {"teaching_spaces", "spaces"}));
    dto.classSessions = contractListOf<ClassSessionDto>(json::firstPresent(json, {"class_sessions", "sessions"}));
    dto.catchups = contractListOf<CatchupDto>(json.value(QLatin1StringView("catchups")));
    dto.students = contractListOf<StudentSummaryDto>(json.value(QLatin1StringView("students")));
    return dto;
}

QJsonObject DashboardSnapshotDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("summary"), summary.toJson()},
        {QLatin1StringView("teaching_spaces"), contractArrayOf(teachingSpaces)},
        {QLatin1StringView("class_sessions"), contractArrayOf(classSessions)},
        {QLatin1StringView("catchups"), contractArrayOf(catchups)},
        {QLatin1StringView("students"), contractArrayOf(students)},
    };
    // The lists above are written even when empty, but an unset roster day leaves no key.
    if (rosterDay)
        out.insert(QLatin1StringView("roster_day"), rosterDay->toJson());
    return out;
}
