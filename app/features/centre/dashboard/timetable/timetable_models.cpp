/*
 * Turns timetable JSON into records and back, and answers two questions about them: which session
 * a weekly slot holds on a date, and which colour a stored text means. The fromJson methods accept
 * several spellings of a key through the small readers at the top, which take the first usable
 * value and otherwise keep the default of the record. The toJson methods write one spelling that
 * the matching fromJson reads, so a record can go out and come back. Blank or odd values are
 * mostly tolerated, but a wrongly shaped assignment map or special session list throws and fails
 * the whole profile.
 */
#include "features/centre/dashboard/timetable/timetable_models.h"

#include "core/app_exception.h"
#include "kit/ui/colour_contrast.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// The order of the keys is their priority, and a blank text counts as missing: {"name": " ",
// "displayName": "Room A"} read with both keys gives "Room A". Values come back trimmed, the
// fallback as it was given.
QString readString(const QJsonObject &object, std::initializer_list<const char *> keys, const QString &fallback = {})
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        const QString text = textOf(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// Numbers lose their fraction towards zero, so 45.9 gives 45. Text must be a whole decimal number:
// "45" gives 45, while "45.9" gives none.
std::optional<qint64> wholeNumberOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Integers beyond a double's precision stay exact.
        const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        if (exact != std::numeric_limits<qint64>::min())
            return exact;
        const double truncated = std::trunc(value.toDouble());
        // JSON has no NaN; very large numbers saturate rather than overflow.
        if (truncated >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (truncated <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(truncated);
    }
    bool ok = false;
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

qint64 readInt(const QJsonObject &object, std::initializer_list<const char *> keys, qint64 fallback)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        // A value that is no number does not end the search: {"durationMinutes": "soon",
        // "duration": 30} gives 30.
        if (const std::optional<qint64> number = wholeNumberOf(value))
            return *number;
    }
    return fallback;
}

// Keeps durations and capacities positive: 0 and -5 both become 1.
qint64 atLeastOne(qint64 value)
{
    return value < 1 ? 1 : value;
}

// Looks only at presence, not at type, so a first value of the wrong type is returned and the
// second key is not tried. The result may itself be undefined or null, which the callers test.
QJsonValue firstNonNull(const QJsonObject &object, const char *first, const char *second)
{
    const QJsonValue value = object.value(QLatin1String(first));
    if (!value.isUndefined() && !value.isNull())
        return value;
    return object.value(QLatin1String(second));
}

QMap<QString, QString> readAssignments(const QJsonObject &object)
{
    const QJsonValue value = firstNonNull(object, "slotSessionAssignments", "slot_session_assignments");
    QMap<QString, QString> assignments;
    if (value.isUndefined() || value.isNull())
        return assignments;
    if (!value.isObject())
        throw FormatException(QStringLiteral("slot session assignments are not an object"));
    const QJsonObject map = value.toObject();
    // Keys are trimmed because recurringSlotSession looks a slot up by its exact trimmed label.
    // Two keys that differ only in outer spaces collapse into one, the later in the object's order
    // winning.
    for (auto it = map.begin(); it != map.end(); ++it)
        assignments.insert(it.key().trimmed(), textOf(it.value()).trimmed());
    return assignments;
}

QList<TimetableSpecialSession> readSpecialSessions(const QJsonObject &object)
{
    const QJsonValue value = firstNonNull(object, "specialSessions", "special_sessions");
    QList<TimetableSpecialSession> sessions;
    if (value.isUndefined() || value.isNull())
        return sessions;
    if (!value.isArray())
        throw FormatException(QStringLiteral("special sessions are not a list"));
    for (const QJsonValue &element : value.toArray()) {
        // An element that is not an object is skipped, unlike a value that is not a list, which
        // throws above.
        if (element.isObject())
            sessions.append(TimetableSpecialSession::fromJson(element.toObject()));
    }
    return sessions;
}

// A date ("2025-03-03") or a date-time ("2025-03-03T09:00", "2025-03-03 09:00:00Z"); local time
// unless the text names a zone.
std::optional<QDateTime> parseIsoMoment(const QString &text)
{
    // Ten characters can only be a bare date here, taken as local midnight. Text that is no date,
    // such as "Monday", ends as none.
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        return std::nullopt;
    }
    QString normalised = text;
    // Position 10 is the one right after yyyy-MM-dd, so only the separator is replaced and both
    // spellings go through the same parse.
    if (normalised.size() > 10 && normalised.at(10) == QLatin1Char(' '))
        normalised[10] = QLatin1Char('T');
    const QDateTime moment = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment;
    return std::nullopt;
}

} // namespace

TimetableSpecialSession TimetableSpecialSession::fromJson(const QJsonObject &object)
{
    TimetableSpecialSession session;
    // Has no default to fall back on, so a session without any of these keys gets an empty id.
    session.id = readString(object, {"id", "sessionId", "slug"});
    session.title = readString(object, {"title", "name", "label"}, session.title);
    session.startTime = readString(object, {"startTime", "start_time"}, session.startTime);
    session.durationMinutes = atLeastOne(readInt(object, {"durationMinutes", "duration"}, session.durationMinutes));
    session.colour = readString(object, {"colour", "color"}, session.colour);
    return session;
}

QJsonObject TimetableSpecialSession::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("startTime"), startTime},
        {QStringLiteral("durationMinutes"), durationMinutes},
        {QStringLiteral("colour"), colour},
    };
}

QColor TimetableSpecialSession::foreground() const
{
    // Takes the same fallback colour into account, so a session with an unreadable colour still
    // gets a text colour that suits the orange.
    return readableForeground(parseTimetableColor(colour, QColor::fromRgba(DashboardColour::warningOrange)));
}

TimetableProfile TimetableProfile::fromJson(const QJsonObject &object)
{
    TimetableProfile profile;
    // The shared keys let a plain teaching space or class session record read as a profile.
    // {"teachingSpaceSlug": "room-a", "name": "Room A"} gives the id "room-a" and "Room A" as
    // profile, space and session name. Adding a key to one of these lists can therefore change
    // which field an older record fills.
    profile.profileId = readString(object, {"profileId", "classSessionSlug", "teachingSpaceSlug"});
    profile.profileName = readString(object, {"profileName", "classSessionName", "name"}, profile.profileName);
    profile.teachingSpaceName = readString(object, {"teachingSpaceName", "name"}, profile.teachingSpaceName);
    profile.teachingSpaceCapacity =
        atLeastOne(readInt(object, {"teachingSpaceCapacity", "capacity"}, profile.teachingSpaceCapacity));
    profile.teachingSpaceSlug = readString(object, {"teachingSpaceSlug", "teaching_space_slug"});
    profile.classSessionSlug = readString(object, {"classSessionSlug", "class_session_slug"});
    profile.classSessionName =
        readString(object, {"classSessionName", "profileName", "name"}, profile.classSessionName);
    profile.classSessionCode = readString(object, {"classSessionCode", "code"}, profile.classSessionCode);
    profile.therapistSlug = readString(object, {"therapistSlug", "therapist_slug"});
    profile.startTime = readString(object, {"startTime"}, profile.startTime);
    profile.durationMinutes = atLeastOne(readInt(object, {"durationMinutes", "duration"}, profile.durationMinutes));
    // A lone "colour" fills both the space and the session colour, as neither has its own key
    // then.
    profile.teachingSpaceColour = readString(object, {"teachingSpaceColour", "colour"}, profile.teachingSpaceColour);
    profile.classSessionColour = readString(object, {"classSessionColour", "colour"}, profile.classSessionColour);
    profile.languageKey = readString(object, {"languageKey", "language"}, profile.languageKey);
    profile.levelCode = readString(object, {"levelCode", "level_code"}, profile.levelCode);
    profile.slotSessionAssignments = readAssignments(object);
    profile.specialSessions = readSpecialSessions(object);
    profile.updatedAt = readString(object, {"updatedAt", "updated_at"});
    return profile;
}

QJsonObject TimetableProfile::toJson() const
{
    QJsonObject assignments;
    for (auto it = slotSessionAssignments.begin(); it != slotSessionAssignments.end(); ++it)
        assignments.insert(it.key(), it.value());
    QJsonArray sessions;
    for (const TimetableSpecialSession &session : specialSessions)
        sessions.append(session.toJson());
    QJsonObject json{
        {QStringLiteral("profileId"), profileId},
        {QStringLiteral("profileName"), profileName},
        {QStringLiteral("teachingSpaceName"), teachingSpaceName},
        {QStringLiteral("teachingSpaceCapacity"), teachingSpaceCapacity},
        {QStringLiteral("teachingSpaceSlug"), teachingSpaceSlug},
        {QStringLiteral("classSessionSlug"), classSessionSlug},
        {QStringLiteral("classSessionName"), classSessionName},
        {QStringLiteral("classSessionCode"), classSessionCode},
        {QStringLiteral("therapistSlug"), therapistSlug},
        {QStringLiteral("startTime"), startTime},
        {QStringLiteral("durationMinutes"), durationMinutes},
        {QStringLiteral("teachingSpaceColour"), teachingSpaceColour},
        {QStringLiteral("classSessionColour"), classSessionColour},
        {QStringLiteral("languageKey"), languageKey},
        {QStringLiteral("levelCode"), levelCode},
        {QStringLiteral("slotSessionAssignments"), assignments},
        {QStringLiteral("specialSessions"), sessions},
    };
    // A blank time is left out instead of written as empty text; fromJson reads the missing key
    // back as empty.
    if (!updatedAt.trimmed().isEmpty())
        json.insert(QStringLiteral("updatedAt"), updatedAt);
    return json;
}

TimetableProfile TimetableProfile::copyWith(const TimetableProfileChanges &changes) const
{
    // Starting from a full copy carries over what is not assigned below, such as updatedAt, which
    // keeps the time of the source profile. A given empty text counts as a change and replaces the
    // old value.
    TimetableProfile next = *this;
    next.profileId = changes.profileId.value_or(profileId);
    next.profileName = changes.profileName.value_or(profileName);
    next.teachingSpaceName = changes.teachingSpaceName.value_or(teachingSpaceName);
    next.teachingSpaceCapacity = changes.teachingSpaceCapacity.value_or(teachingSpaceCapacity);
    next.teachingSpaceSlug = changes.teachingSpaceSlug.value_or(teachingSpaceSlug);
    next.classSessionSlug = changes.classSessionSlug.value_or(classSessionSlug);
    next.classSessionName = changes.classSessionName.value_or(classSessionName);
    next.classSessionCode = changes.classSessionCode.value_or(classSessionCode);
    next.therapistSlug = changes.therapistSlug.value_or(therapistSlug);
    next.startTime = changes.startTime.value_or(startTime);
    next.durationMinutes = changes.durationMinutes.value_or(durationMinutes);
    next.teachingSpaceColour = changes.teachingSpaceColour.value_or(teachingSpaceColour);
    next.classSessionColour = changes.classSessionColour.value_or(classSessionColour);
    next.languageKey = changes.languageKey.value_or(languageKey);
    next.levelCode = changes.levelCode.value_or(levelCode);
    next.slotSessionAssignments = changes.slotSessionAssignments.value_or(slotSessionAssignments);
    next.specialSessions = changes.specialSessions.value_or(specialSessions);
    return next;
}

ClassSessionSummary ClassSessionSummary::fromJson(const QJsonObject &object)
{
    ClassSessionSummary session;
    // The specific keys come before the general "slug", so a record that carries both is known by
    // its class session slug. toJson writes only "slug", which is reached last.
    session.slug = readString(object, {"class_session_slug", "classSessionSlug", "slug"});
    session.name = readString(object, {"name", "displayName"}, session.name);
    session.code = readString(object, {"code"}, session.code);
    session.colour = readString(object, {"colour", "classSessionColour"}, session.colour);
    session.duration = atLeastOne(readInt(object, {"duration", "durationMinutes"}, session.duration));
    session.language = readString(object, {"language", "languageKey"}, session.language);
    session.levelCode = readString(object, {"level_code", "levelCode"}, session.levelCode);
    session.teachingSpaceSlug = readString(object, {"teaching_space_slug", "teachingSpaceSlug"});
    return session;
}

QJsonObject ClassSessionSummary::toJson() const
{
    return QJsonObject{
        {QStringLiteral("slug"), slug},
        {QStringLiteral("name"), name},
        {QStringLiteral("code"), code},
        {QStringLiteral("colour"), colour},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("language"), language},
        {QStringLiteral("level_code"), levelCode},
        {QStringLiteral("teaching_space_slug"), teachingSpaceSlug},
    };
}

TeachingSpaceSummary TeachingSpaceSummary::fromJson(const QJsonObject &object)
{
    TeachingSpaceSummary space;
    // Without any of these keys the slug stays empty, and dedupeTeachingSpaces then drops the
    // record.
    space.slug = readString(object, {"teaching_space_slug", "teachingSpaceSlug", "slug"});
    space.name = readString(object, {"name", "displayName"}, space.name);
    space.capacity = atLeastOne(readInt(object, {"capacity", "teachingSpaceCapacity"}, space.capacity));
    space.colour = readString(object, {"colour", "teachingSpaceColour"}, space.colour);
    space.therapistSlug = readString(object, {"therapist_slug", "therapistSlug"});
    return space;
}

QJsonObject TeachingSpaceSummary::toJson() const
{
    return QJsonObject{
        {QStringLiteral("slug"), slug},
        {QStringLiteral("name"), name},
        {QStringLiteral("capacity"), capacity},
        {QStringLiteral("colour"), colour},
        {QStringLiteral("therapist_slug"), therapistSlug},
    };
}

QColor TeachingSpaceSummary::colorValue() const
{
    return parseTimetableColor(colour, QColor::fromRgba(DashboardColour::spacePurple));
}

TimetableTherapist TimetableTherapist::fromJson(const QJsonObject &object)
{
    TimetableTherapist therapist;
    therapist.slug = readString(object, {"therapist_slug", "therapistSlug", "user_slug", "userSlug", "uid", "slug"});
    // The email is the last resort, used when no name key holds text.
    therapist.name = readString(object, {"name", "displayName", "fullName", "email"});
    therapist.role = readString(object, {"role", "platformRole", "tenantRole"});
    return therapist;
}

// A key "<date>|<slot>" holds for its weekday from that date on, until a later dated key takes
// over. With "2025-03-03|09:00" as a and "2025-03-17|09:00" as b, both Mondays, 10 March gives a
// and 24 March gives b. Tuesday 11 March matches neither and falls to the bare key "09:00", or to
// an empty text without one.
QString recurringSlotSession(const QMap<QString, QString> &assignments, const QDate &day, const QString &slot)
{
    const QDateTime dayStart(day, QTime(0, 0));
    const QString label = slot.trimmed();
    std::optional<QDateTime> chosenDate;
    QString chosen;
    bool haveChoice = false;
    for (auto it = assignments.begin(); it != assignments.end(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('|'));
        // Bare keys split into one part and are passed over here; they get their turn only after
        // the loop.
        if (parts.size() != 2 || parts.at(1) != label)
            continue;
        const std::optional<QDateTime> from = parseIsoMoment(parts.at(0));
        // The start is compared with the midnight that opens the day, so a bare date already
        // counts on the day it names.
        if (!from || from->date().dayOfWeek() != day.dayOfWeek() || *from > dayStart)
            continue;
        // Strictly later, so of two keys for the same moment, such as "2025-03-03" and
        // "2025-03-03T00:00", the first in map order stays.
        if (!chosenDate || *from > *chosenDate) {
            chosenDate = from;
            chosen = it.value();
            // Kept apart from the text because an empty session is a choice too: a later dated key
            // with an empty value frees the slot and must not fall through to an older or bare
            // assignment.
            haveChoice = true;
        }
    }
    if (!haveChoice) {
        const auto bare = assignments.constFind(label);
        if (bare == assignments.constEnd())
            return {};
        chosen = bare.value();
    }
    return chosen.trimmed();
}

QColor readableForeground(const QColor &colour)
{
    // Bright colours get black text and dark ones white; white itself has luminance 1 and so gets
    // black. Exactly 0.55 still gives white.
    return relativeLuminance(colour) > 0.55 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor parseTimetableColor(const QString &text, const QColor &fallback)
{
    QString hex = text.trimmed();
    if (hex.isEmpty())
        return fallback;
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    // Six digits carry no alpha and are made opaque: "#3366CC" becomes "FF3366CC". Eight digits
    // are read with alpha first, so "803366CC" is the same blue at about half opacity.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    // Sixteen hex digits fill a quint64 exactly, so the conversion below cannot overflow. A lone
    // "#" is empty by now and ends here too.
    if (hex.isEmpty() || hex.size() > 16)
        return fallback;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        const bool hexDigit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        // Colour names such as "red" stop here, as does a second "#", since only the first one was
        // removed.
        if (!hexDigit)
            return fallback;
    }
    bool ok = false;
    const quint64 value = hex.toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    // QRgb is laid out as alpha, red, green, blue, which matches the digit order; of a longer text
    // only the last eight digits count.
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}
