/*
 * Turns the dashboard's JSON objects into value types and back. Reading is tolerant: a field may
 * come under several spellings, texts are trimmed, numbers may arrive as text, and a part of the
 * wrong type is dropped or left at its default rather than reported. Writing uses one main
 * spelling per field and has two routes: toJson builds a QJsonObject tree, while toCompactJson
 * appends UTF-8 bytes straight to one buffer through the write...Text functions. The two routes
 * list their keys separately, so a new field has to be added to fromJson, to toJson and, at its
 * sorted place, to the matching text writer.
 */
#include "backend/app_contract/dashboard_dtos.h"

#include "core/utils/json_read.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace contract_json {

// Trimming here makes a text of spaces count as empty, which asOptionalString relies on, and lets
// asInt accept a number with blanks around it.
QString asString(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

// Blank text counts as missing: "  " gives none and " A1 " gives "A1". A caller therefore cannot
// tell an empty field from an absent one.
std::optional<QString> asOptionalString(const QJsonValue &value)
{
    QString text = asString(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

namespace {

// The digit's value, or -1 when the character is no digit in this base. The letters are worked out
// for base 10 too and then refused by the final comparison: 'a' becomes 10, which is not below 10.
// A value of -1 passes through that comparison unchanged.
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
    // The prefix is looked for after the sign, so "-0x10" reads as -16. A plain "0" has no second
    // character and stays decimal.
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left to read for an empty text, a lone sign or a bare "0x". Without this check
    // they would leave the loop with magnitude 0 and pass as a valid zero.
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
        // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently
        // afterwards. For "9223372036854775808" the last digit is 8, the bound is
        // (9223372036854775807 - 8) / 10 = 922337203685477579, and the magnitude so far,
        // 922337203685477580, exceeds it, so the result is none. With a minus sign the limit is
        // one higher, the bound becomes 922337203685477580 and the value is accepted.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // A magnitude of 2^63 has no positive qint64 counterpart, so it cannot be converted and then
    // negated; the minimum is returned directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. NaN compares false with everything, so it has
// to be caught before the range checks or it would reach the cast.
qint64 truncateNumber(double number)
{
    // Out-of-range values saturate instead of overflowing the conversion.
    if (std::isnan(number))
        return 0;
    // The bound is 2^63 itself, because 2^63 - 1 has no exact double. The comparison includes
    // equality since 2^63 is already one too large, while the lower check is strict because -2^63
    // still fits.
    if (number >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (number < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(number));
}

} // namespace

// Never fails: what cannot be read as a number becomes 0, so a caller cannot tell a bad value from
// a real zero. Numbers and texts follow different rules: the number 12.5 is cut to 12, but the
// text "12.5" is refused by parseIntegerText and gives 0, while "0x1F" gives 31.
qint64 asInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        // A whole number is taken exactly (beyond 2^53 too); toInteger falls back to its default
        // otherwise, so two different defaults tell the cases apart.
        const qint64 whole = value.toInteger(0);
        // For 12.5 the two calls return their defaults, 0 and 1, which differ, so the fraction
        // goes on to truncateNumber. A whole number such as 7 comes back as 7 from both.
        if (whole == value.toInteger(1))
            return whole;
        return truncateNumber(value.toDouble());
    }
    return parseIntegerText(asString(value)).value_or(0);
}

// The empty object stands in for a value of another type, so a nested fromJson can run on it
// without a check and yield its defaults.
QJsonObject asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace contract_json

namespace {

// The elements of an array that are objects, each read by T::fromJson; anything else gives [].
template<typename T>
QList<T> contractListOf(const QJsonValue &value)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    // Elements that are not objects are skipped one by one, so the list may be shorter than the
    // array and positions need not match; the order of the rest is kept.
    for (const QJsonValue element : array) {
        if (element.isObject())
            out.append(T::fromJson(element.toObject()));
    }
    return out;
}

template<typename T>
QJsonArray contractArrayOf(const QList<T> &items)
{
    QJsonArray out;
    for (const T &item : items)
        out.append(item.toJson());
    return out;
}

// The fallback covers a missing value, not a blank one: a text of spaces that is present gives an
// empty string, not the fallback.
QString stringOr(const QJsonValue &value, const QString &fallback)
{
    return json::isPresent(value) ? contract_json::asString(value) : fallback;
}

// A missing value leaves its key out altogether instead of writing null. The text writers follow
// the same rule in their overload for optional texts.
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

// The two "source" values by which bookingOf recognises a row that carries a booking.
const QLatin1StringView kZentaroScheduleSource("zentaro_student_schedules");
const QLatin1StringView kRosterOverrideSource("kestrova_roster_override");
// The fields copied from a roster row into its booking; others are dropped. None of them equals a
// key that RosterRowDto::toJson writes for the row itself, so merging the booking back overwrites
// nothing. "source" has to stay in the list, or a row written out and read again would no longer
// be recognised.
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

// The booking fields lie flat in the row beside its own, so the whole row is passed in. The source
// has to match exactly, with no trimming or case folding; otherwise there is no booking, even if
// the other fields are there.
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
        // Values are copied as they come, without the trimming or number conversion that the row's
        // own fields get.
        const QJsonValue value = row.value(name);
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
    // The new object's own initial kind serves as the fallback, so the default is set in one
    // place, the type's declaration. The title below works the same way.
    dto.kind = stringOr(json::firstPresent(json, {"kind", "scope"}), dto.kind);
    dto.title = stringOr(json::firstPresent(json, {"title", "name"}), dto.title);
    dto.subtitle = contract_json::asString(json::firstPresent(json, {"subtitle", "description"}));
    dto.totalStudents = contract_json::asInt(json::firstPresent(json, {"total_students", "students"}));
    dto.totalSpaces = contract_json::asInt(json::firstPresent(json, {"total_spaces", "teaching_spaces"}));
    dto.totalSessions = contract_json::asInt(json::firstPresent(json, {"total_sessions", "class_sessions"}));
    dto.totalCatchups = contract_json::asInt(json::firstPresent(json, {"total_catchups", "catchups"}));
    dto.activeDayIso = contract_json::asOptionalString(json::firstPresent(json, {"active_day_iso", "day", "activeDayIso"}));
    return dto;
}

// The names written here are the ones fromJson tries first, so an object written and read back
// finds its fields even if an alternative spelling is present as well.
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
    insertIfPresent(out, QLatin1StringView("active_day_iso"), activeDayIso);
    return out;
}

// --- TeachingSpaceDto ---

TeachingSpaceDto TeachingSpaceDto::fromJson(const QJsonObject &json)
{
    TeachingSpaceDto dto;
    // The longer name is the alternative for objects that spell out what the slug belongs to; the
    // plain "slug" is preferred when both are there.
    dto.slug = contract_json::asString(json::firstPresent(json, {"slug", "teaching_space_slug"}));
    dto.name = contract_json::asString(json.value(QLatin1StringView("name")));
    dto.capacity = contract_json::asInt(json.value(QLatin1StringView("capacity")));
    dto.colour = contract_json::asString(json.value(QLatin1StringView("colour")));
    dto.therapistSlug = contract_json::asString(json::firstPresent(json, {"therapist_slug", "therapistSlug"}));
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
    dto.slug = contract_json::asString(json::firstPresent(json, {"slug", "class_session_slug"}));
    dto.name = contract_json::asString(json.value(QLatin1StringView("name")));
    dto.code = contract_json::asString(json.value(QLatin1StringView("code")));
    dto.colour = contract_json::asString(json.value(QLatin1StringView("colour")));
    dto.duration = contract_json::asInt(json::firstPresent(json, {"duration", "duration_minutes"}));
    dto.language = contract_json::asString(json::firstPresent(json, {"language", "language_key"}));
    dto.levelCode = contract_json::asString(json::firstPresent(json, {"level_code", "levelCode"}));
    dto.teachingSpaceSlug = contract_json::asString(json::firstPresent(json, {"teaching_space_slug", "teachingSpaceSlug"}));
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
    dto.slug = contract_json::asString(json::firstPresent(json, {"slug", "id"}));
    dto.studentSlug = contract_json::asString(json::firstPresent(json, {"student_slug", "studentSlug"}));
    dto.day = contract_json::asString(json::firstPresent(json, {"day", "day_iso"}));
    dto.slot = contract_json::asString(json.value(QLatin1StringView("slot")));
    // Missing keeps the type's default target; a target that is present but blank overrides it
    // with an empty text.
    dto.target = stringOr(json.value(QLatin1StringView("target")), dto.target);
    dto.guardianId = contract_json::asOptionalString(json::firstPresent(json, {"guardianId", "guardian_id", "guardianSlug"}));
    dto.title = contract_json::asOptionalString(json.value(QLatin1StringView("title")));
    dto.body = contract_json::asOptionalString(json.value(QLatin1StringView("body")));
    dto.status = contract_json::asOptionalString(json.value(QLatin1StringView("status")));
    dto.submittedAt = contract_json::asOptionalString(json::firstPresent(json, {"submittedAt", "submitted_at"}));
    // A result of another type is ignored and stays unset. An empty object still counts as set, so
    // it is written back as {} rather than left out.
    const QJsonValue result = json.value(QLatin1StringView("result"));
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
    dto.slug = contract_json::asString(json::firstPresent(json, {"slug", "student_slug"}));
    dto.displayName = contract_json::asString(json::firstPresent(json, {"display_name", "displayName", "name", "studentName"}));
    dto.levelCode = contract_json::asOptionalString(json::firstPresent(json, {"level_code", "levelCode"}));
    dto.storyCode = contract_json::asOptionalString(json::firstPresent(json, {"story_code", "storyCode"}));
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
    dto.slot = contract_json::asString(json::firstPresent(json, {"slot", "time", "start_time"}));
    // The plain "slug" comes last, so it is taken as the student's only when neither of the
    // explicit names supplies a value.
    dto.studentSlug = contract_json::asString(json::firstPresent(json, {"student_slug", "studentSlug", "slug"}));
    dto.studentNumber = contract_json::asOptionalString(json::firstPresent(json, {"studentNumber", "student_number"}));
    dto.day = contract_json::asOptionalString(json::firstPresent(json, {"day", "day_iso", "date"}));
    dto.weekDay = contract_json::asOptionalString(json::firstPresent(json, {"week_day", "weekDay"}));
    dto.displayName = contract_json::asOptionalString(json::firstPresent(json, {"display_name", "displayName", "label"}));
    dto.teachingSpaceSlug = contract_json::asOptionalString(json::firstPresent(json, {"teaching_space_slug", "teachingSpaceSlug"}));
    dto.classSessionSlug = contract_json::asOptionalString(json::firstPresent(json, {"class_session_slug", "classSessionSlug"}));
    dto.status = contract_json::asOptionalString(json.value(QLatin1StringView("status")));
    dto.target = contract_json::asOptionalString(json.value(QLatin1StringView("target")));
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
    if (zentaroBooking) {
        // Merged into the row itself, not nested under a key of its own, because bookingOf looks
        // for these fields at the row's top level.
        for (auto it = zentaroBooking->constBegin(); it != zentaroBooking->constEnd(); ++it)
            out.insert(it.key(), it.value());
    }
    return out;
}

// --- RosterDayDto ---

RosterDayDto RosterDayDto::fromJson(const QJsonObject &json)
{
    RosterDayDto dto;
    dto.rows = contractListOf<RosterRowDto>(json::firstPresent(json, {"rows", "entries", "slots", "items"}));
    dto.day = contract_json::asString(json::firstPresent(json, {"day", "day_iso", "date"}));
    dto.weekDay = contract_json::asString(json::firstPresent(json, {"week_day", "weekDay"}));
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
    // Written as the number 1, the form fromJson accepts; when the flag is off the key is left
    // out, which reads back as off.
    if (rosterOverrideVersion)
        out.insert(QLatin1StringView("rosterOverrideVersion"), 1);
    return out;
}

// --- DashboardSnapshotDto ---

DashboardSnapshotDto DashboardSnapshotDto::fromJson(const QJsonObject &json)
{
    DashboardSnapshotDto dto;
    // The summary is built even when none of its names is there: asMap then supplies an empty
    // object and the defaults apply. The roster day below differs, as it stays unset unless an
    // object is given.
    dto.summary = DashboardSummaryDto::fromJson(
        contract_json::asMap(json::firstPresent(json, {"summary", "dashboard", "meta"})));
    const QJsonValue rosterDay = json::firstPresent(json, {"roster_day", "rosterDay"});
    if (rosterDay.isObject())
        dto.rosterDay = RosterDayDto::fromJson(rosterDay.toObject());
    dto.teachingSpaces = contractListOf<TeachingSpaceDto>(json::firstPresent(json, {"teaching_spaces", "spaces"}));
    dto.classSessions = contractListOf<ClassSessionDto>(json::firstPresent(json, {"class_sessions", "sessions"}));
    dto.catchups = contractListOf<CatchupDto>(json.value(QLatin1StringView("catchups")));
    dto.students = contractListOf<StudentSummaryDto>(json.value(QLatin1StringView("students")));
    return dto;
}

// The four lists are written even when empty, as [], so a reader can count on those keys; only the
// roster day may be missing.
QJsonObject DashboardSnapshotDto::toJson() const
{
    QJsonObject out{
        {QLatin1StringView("summary"), summary.toJson()},
        {QLatin1StringView("teaching_spaces"), contractArrayOf(teachingSpaces)},
        {QLatin1StringView("class_sessions"), contractArrayOf(classSessions)},
        {QLatin1StringView("catchups"), contractArrayOf(catchups)},
        {QLatin1StringView("students"), contractArrayOf(students)},
    };
    if (rosterDay)
        out.insert(QLatin1StringView("roster_day"), rosterDay->toJson());
    return out;
}

// --- Compact text ---
//
// QJsonObject keeps its keys sorted, so each writer below names its keys in that order; texts are
// escaped as Qt's JSON writer escapes them. Objects of free form (a catch-up's result, a roster row
// with a booking) are left to QJsonDocument.

namespace {

// Appends the text in quotes, escaped and converted from UTF-16 to UTF-8 in one pass. Each round
// first copies a run of plain ASCII in bulk, then handles the single character that ended the run.
void appendDtoJsonText(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const char16_t *src = text.utf16();
    const char16_t *const end = src + text.size();
    while (src != end) {
        const char16_t *plain = src;
        while (plain != end && *plain >= 0x20 && *plain < 0x80 && *plain != u'"' && *plain != u'\\')
            ++plain;
        if (plain != src) {
            const qsizetype at = out.size();
            // Each UTF-16 unit in the run is below 0x80 and so becomes exactly one byte, which
            // lets the buffer grow once by the run's length and be filled through a pointer. The
            // pointer is taken after the resize, since growing may move the data.
            out.resize(at + (plain - src));
            char *dst = out.data() + at;
            for (; src != plain; ++src)
                *dst++ = char(*src);
            if (src == end)
                break;
        }
        // The unit read here is one the run above stopped at: a quote, a backslash, a control
        // character or something outside ASCII. The other ASCII characters were already copied.
        const char16_t u = *src++;
        if (u < 0x80) {
            switch (u) {
            case u'"': out.append("\\\"", 2); break;
            case u'\\': out.append("\\\\", 2); break;
            case 0x08: out.append("\\b", 2); break;
            case 0x0c: out.append("\\f", 2); break;
            case 0x0a: out.append("\\n", 2); break;
            case 0x0d: out.append("\\r", 2); break;
            case 0x09: out.append("\\t", 2); break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xf]};
                out.append(escaped, 6);
            }
            }
        } else if (u < 0x800) {
            // Two-byte UTF-8: U+00E9 gives 0xC3 from its top bits (0xE9 >> 6 = 3) and 0xA9 from
            // its low six.
            const char bytes[] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            out.append(bytes, 2);
        } else if (!QChar::isSurrogate(u)) {
            // Three-byte UTF-8: U+20AC gives 0xE2 0x82 0xAC. Surrogates are kept out of this
            // branch, as their code points may not be encoded on their own.
            const char bytes[] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f))};
            out.append(bytes, 3);
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            // Takes the second half of the pair as well, so the next round starts after it. The
            // condition above checks for the end first, because a text may stop right after a high
            // surrogate. The pair D83D DE00 becomes U+1F600, written as F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            const char bytes[] = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)),
                                  char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f))};
            out.append(bytes, 4);
        } else {
            // A lone surrogate has no UTF-8 form.
            const char escaped[] = {'\\', 'u', hex[u >> 12], hex[(u >> 8) & 0xf], hex[(u >> 4) & 0xf], hex[u & 0xf]};
            out.append(escaped, 6);
        }
    }
    out.append('"');
}

// Writes one object's members; the caller names them in sorted order.
class DtoJsonObjectWriter
{
public:
    explicit DtoJsonObjectWriter(QByteArray &out)
        : m_out(out)
    {
        m_out.append('{');
    }
    // The closing brace comes from the end of the writer's scope, so the buffer holds a complete
    // object only after the writer is gone. Nothing else may be appended in between except through
    // key() and the functions built on it.
    ~DtoJsonObjectWriter() { m_out.append('}'); }
    // A copy would append a second closing brace and keep its own idea of whether a comma is due.
    DtoJsonObjectWriter(const DtoJsonObjectWriter &) = delete;
    DtoJsonObjectWriter &operator=(const DtoJsonObjectWriter &) = delete;

    // Writes the comma if one is due, the name and the colon, then hands back the buffer; the
    // caller must append exactly one value to it before the next key. The name is not escaped, so
    // it must be plain ASCII without quotes or backslashes.
    QByteArray &key(QLatin1StringView name)
    {
        if (!m_first)
            m_out.append(',');
        m_first = false;
        m_out.append('"').append(name.data(), name.size()).append("\":", 2);
        return m_out;
    }
    void text(QLatin1StringView name, const QString &value) { appendDtoJsonText(key(name), value); }
    // Without a value key() is not called, so neither a name nor a stray comma is left behind.
    void text(QLatin1StringView name, const std::optional<QString> &value)
    {
        if (value)
            text(name, *value);
    }
    void integer(QLatin1StringView name, qint64 value)
    {
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot
        // run out of room. std::to_chars adds no terminating zero, hence the length is taken from
        // the returned pointer.
        char digits[24];
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
        key(name).append(digits, result.ptr - digits);
    }

private:
    QByteArray &m_out;
    bool m_first = true;
};

// Each call of write must append one complete JSON value, since the commas are placed here between
// the calls. An empty list gives [].
template<typename T, typename Write>
void appendDtoJsonArray(QByteArray &out, const QList<T> &items, Write write)
{
    out.append('[');
    bool first = true;
    for (const T &item : items) {
        if (!first)
            out.append(',');
        first = false;
        write(out, item);
    }
    out.append(']');
}

// Carries the same keys as DashboardSummaryDto::toJson, but the calls must stand in sorted order
// by hand: nothing here sorts or checks them.
void writeSummaryText(QByteArray &out, const DashboardSummaryDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("active_day_iso"), dto.activeDayIso);
    object.text(QLatin1StringView("kind"), dto.kind);
    object.text(QLatin1StringView("subtitle"), dto.subtitle);
    object.text(QLatin1StringView("title"), dto.title);
    object.integer(QLatin1StringView("total_catchups"), dto.totalCatchups);
    object.integer(QLatin1StringView("total_sessions"), dto.totalSessions);
    object.integer(QLatin1StringView("total_spaces"), dto.totalSpaces);
    object.integer(QLatin1StringView("total_students"), dto.totalStudents);
}

void writeTeachingSpaceText(QByteArray &out, const TeachingSpaceDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.integer(QLatin1StringView("capacity"), dto.capacity);
    object.text(QLatin1StringView("colour"), dto.colour);
    object.text(QLatin1StringView("name"), dto.name);
    object.text(QLatin1StringView("slug"), dto.slug);
    object.text(QLatin1StringView("therapist_slug"), dto.therapistSlug);
}

void writeClassSessionText(QByteArray &out, const ClassSessionDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("code"), dto.code);
    object.text(QLatin1StringView("colour"), dto.colour);
    object.integer(QLatin1StringView("duration"), dto.duration);
    object.text(QLatin1StringView("language"), dto.language);
    object.text(QLatin1StringView("level_code"), dto.levelCode);
    object.text(QLatin1StringView("name"), dto.name);
    object.text(QLatin1StringView("slug"), dto.slug);
    object.text(QLatin1StringView("teaching_space_slug"), dto.teachingSpaceSlug);
}

void writeCatchupText(QByteArray &out, const CatchupDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("body"), dto.body);
    object.text(QLatin1StringView("day"), dto.day);
    object.text(QLatin1StringView("guardianId"), dto.guardianId);
    object.text(QLatin1StringView("guardianSlug"), dto.guardianId);
    // The nested object is serialised separately and appended right after its key. Its place
    // between "guardianSlug" and "slot" is part of the sorted order.
    if (dto.result)
        object.key(QLatin1StringView("result")).append(QJsonDocument(*dto.result).toJson(QJsonDocument::Compact));
    object.text(QLatin1StringView("slot"), dto.slot);
    object.text(QLatin1StringView("slug"), dto.slug);
    object.text(QLatin1StringView("status"), dto.status);
    object.text(QLatin1StringView("student_slug"), dto.studentSlug);
    object.text(QLatin1StringView("submitted_at"), dto.submittedAt);
    object.text(QLatin1StringView("target"), dto.target);
    object.text(QLatin1StringView("title"), dto.title);
}

void writeStudentText(QByteArray &out, const StudentSummaryDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("display_name"), dto.displayName);
    object.text(QLatin1StringView("level_code"), dto.levelCode);
    object.text(QLatin1StringView("slug"), dto.slug);
    object.text(QLatin1StringView("story_code"), dto.storyCode);
}

void writeRosterRowText(QByteArray &out, const RosterRowDto &dto)
{
    // A booking's keys mix with the row's own.
    if (dto.zentaroBooking) {
        // A fixed sequence of calls would not do here: "source", for example, sorts between "slot"
        // and "status". Going through toJson lets QJsonObject merge and sort both sets of keys, at
        // the cost of building a temporary tree for this row.
        out.append(QJsonDocument(dto.toJson()).toJson(QJsonDocument::Compact));
        return;
    }
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("class_session_slug"), dto.classSessionSlug);
    object.text(QLatin1StringView("day"), dto.day);
    object.text(QLatin1StringView("display_name"), dto.displayName);
    object.text(QLatin1StringView("slot"), dto.slot);
    object.text(QLatin1StringView("status"), dto.status);
    object.text(QLatin1StringView("student_number"), dto.studentNumber);
    object.text(QLatin1StringView("student_slug"), dto.studentSlug);
    object.text(QLatin1StringView("target"), dto.target);
    object.text(QLatin1StringView("teaching_space_slug"), dto.teachingSpaceSlug);
    object.text(QLatin1StringView("week_day"), dto.weekDay);
}

void writeRosterDayText(QByteArray &out, const RosterDayDto &dto)
{
    DtoJsonObjectWriter object(out);
    object.text(QLatin1StringView("day"), dto.day);
    if (dto.rosterOverrideVersion)
        object.integer(QLatin1StringView("rosterOverrideVersion"), 1);
    // "rosterOverrideVersion" comes before "rows" because 's' sorts before 'w'. The key is written
    // while the arguments are evaluated, so the array lands directly behind its colon.
    appendDtoJsonArray(object.key(QLatin1StringView("rows")), dto.rows, writeRosterRowText);
    object.text(QLatin1StringView("week_day"), dto.weekDay);
}

} // namespace

// Writes the whole snapshot in one pass over a single buffer; each nested writer closes its own
// object before the next key of the outer one is begun.
QByteArray DashboardSnapshotDto::toCompactJson() const
{
    QByteArray out;
    // A size estimate to avoid repeated growth, not a limit: 256 bytes plus 160 for each item.
    // With 10 spaces, 5 sessions, 20 students and 15 roster rows that is 256 + 160 * 50 = 8256;
    // longer content simply makes the buffer grow.
    out.reserve(256
                + 160 * (teachingSpaces.size() + classSessions.size() + catchups.size() + students.size()
                         + (rosterDay ? rosterDay->rows.size() : 0)));
    {
        // The writer lives in a block of its own so that its destructor adds the last brace before
        // the return. In the function's outer scope it would be destroyed after the return value
        // was set up, and the brace could miss the returned bytes.
        DtoJsonObjectWriter object(out);
        appendDtoJsonArray(object.key(QLatin1StringView("catchups")), catchups, writeCatchupText);
        appendDtoJsonArray(object.key(QLatin1StringView("class_sessions")), classSessions, writeClassSessionText);
        if (rosterDay)
            writeRosterDayText(object.key(QLatin1StringView("roster_day")), *rosterDay);
        appendDtoJsonArray(object.key(QLatin1StringView("students")), students, writeStudentText);
        writeSummaryText(object.key(QLatin1StringView("summary")), summary);
        appendDtoJsonArray(object.key(QLatin1StringView("teaching_spaces")), teachingSpaces, writeTeachingSpaceText);
    }
    return out;
}
