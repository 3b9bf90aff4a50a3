/*
 * Reads a lesson from the service's JSON, writes it back in a stored form, and answers the
 * questions the schedule screens ask of it. fromJson is the one check on incoming data, and stored
 * copies and answered lessons pass through it again, so toJsonText must keep writing what fromJson
 * accepts. key ties copies of one booking together, whatever their status or answer.
 * centreScheduleNow gives the centre's clock.
 */
#include "features/records/schedule/parent_centre_lesson.h"

#include "core/app_exception.h"
#include "core/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
// Scalars of the wrong type are turned into text rather than refused: the number 42 becomes "42".
// Null, a list, an object or a missing key gives an empty text, which fromJson then refuses for
// the fields it requires.
QString lessonText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17).trimmed();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// A colour is optional, so anything but "#" and six hex digits gives none instead of failing the
// lesson.
std::optional<QColor> lessonColour(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^#[a-fA-F0-9]{6}$"));
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return QColor::fromRgb(text.mid(1).toUInt(nullptr, 16) | 0xFF000000u);
}

// A JSON string literal, quotes included.
QByteArray quoted(const QString &text)
{
    // The text is written as a one-item array and the brackets are cut off, which leaves the
    // escaping to the JSON writer: ["a"] becomes "a" in quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

ParentCentreLesson ParentCentreLesson::fromJson(const QJsonObject &object)
{
    ParentCentreLesson lesson;
    lesson.studentSlug = lessonText(object, "studentSlug");
    lesson.centreId = lessonText(object, "centreId");
    lesson.slot = lessonText(object, "slot");
    lesson.teachingSpaceName = lessonText(object, "teachingSpaceName");
    lesson.classSessionName = lessonText(object, "classSessionName");
    lesson.teachingSpaceSlug = lessonText(object, "teachingSpaceSlug");
    lesson.classSessionSlug = lessonText(object, "classSessionSlug");
    const QString day = lessonText(object, "day");
    lesson.day = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    lesson.endTime = lessonText(object, "endTime");
    lesson.classSessionColour = lessonColour(lessonText(object, "classSessionColour"));
    lesson.teachingSpaceColour = lessonColour(lessonText(object, "teachingSpaceColour"));
    lesson.status = lessonText(object, "status");
    lesson.target = lessonText(object, "target");
    lesson.requestType = lessonText(object, "requestType");
    lesson.requestStatus = lessonText(object, "requestStatus");
    // Writing the parsed day back and comparing it with the text holds the day to one exact
    // spelling, which key and the saved windows rely on. Names, slugs, status and answer may be
    // blank.
    if (!lesson.day.isValid() || dayIso(lesson.day) != day || lesson.slot.isEmpty() || lesson.studentSlug.isEmpty()
        || lesson.centreId.isEmpty())
        throw FormatException(QStringLiteral("Invalid centre lesson"));
    return lesson;
}

QByteArray ParentCentreLesson::toJsonText() const
{
    // A list of pairs keeps the order; a QJsonObject would sort the keys, as toJson's result does.
    QList<std::pair<const char *, QString>> fields = {
        {"studentSlug", studentSlug},   {"centreId", centreId},
        {"day", dayIso(day)},           {"slot", slot},
        {"teachingSpaceName", teachingSpaceName}, {"classSessionName", classSessionName},
        {"teachingSpaceSlug", teachingSpaceSlug}, {"classSessionSlug", classSessionSlug},
        {"status", status},             {"target", target},
        {"requestType", requestType},   {"requestStatus", requestStatus},
    };
    if (!endTime.isEmpty())
        fields.append({"endTime", endTime});
    if (classSessionColour)
        fields.append({"classSessionColour", classSessionColour->name(QColor::HexRgb).toLower()});
    if (teachingSpaceColour)
        fields.append({"teachingSpaceColour", teachingSpaceColour->name(QColor::HexRgb).toLower()});
    QByteArray text = "{";
    for (qsizetype at = 0; at < fields.size(); ++at) {
        if (at > 0)
            text += ',';
        text += quoted(QString::fromLatin1(fields.at(at).first)) + ':' + quoted(fields.at(at).second);
    }
    return text + '}';
}

QJsonObject ParentCentreLesson::toJson() const
{
    return QJsonDocument::fromJson(toJsonText()).object();
}

QString ParentCentreLesson::dayIso(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Status and answer stay out of the key, so an answered lesson still matches the copy it replaces.
QString ParentCentreLesson::key() const
{
    return QStringList{centreId, studentSlug, dayIso(day), slot, teachingSpaceSlug, classSessionSlug}.join(
        QLatin1Char('|'));
}

QString ParentCentreLesson::displayTime() const
{
    // A start clock with one or two hour digits: "9:00" ends at its end time as "09:00" does.
    static const QRegularExpression clock(QStringLiteral("^\\d{1,2}:\\d{2}(?::\\d{2})?$"));
    // Only a slot that is a single clock gets the end added. "09:00-10:00" already has its own and
    // is shown as it is.
    if (clock.match(slot).hasMatch() && !endTime.isEmpty())
        return slot + QStringLiteral(" – ") + endTime;
    return slot;
}

bool ParentCentreLesson::cancelled() const
{
    static const QStringList set = {"cancelled", "canceled", "removed"};
    return set.contains(status.toLower());
}

bool ParentCentreLesson::completed() const
{
    static const QStringList set = {"completed", "done"};
    return set.contains(status.toLower());
}

bool ParentCentreLesson::requestDeclined() const
{
    static const QStringList set = {"declined", "rejected", "cancelled", "canceled"};
    return set.contains(requestStatus.toLower());
}

QString ParentCentreLesson::selection() const
{
    return requestDeclined() ? QString() : requestType;
}

QString ParentCentreLesson::responseLabel() const
{
    // The refusal is tested first, so it wins over the requested type: a rejected "attending"
    // reads "Your request was rejected".
    if (requestDeclined())
        return QStringLiteral("Your request was ") + requestStatus.toLower();
    if (requestType == QLatin1String("not_attending"))
        return QStringLiteral("You marked can’t make it");
    if (requestType == QLatin1String("attending"))
        return QStringLiteral("You marked attending");
    if (requestType != QLatin1String("do_at_home"))
        return QString();
    return requestStatus == QLatin1String("approved") ? QStringLiteral("Home lesson approved")
                                                      : QStringLiteral("Home lesson requested");
}

bool ParentCentreLesson::canRespond(const QDateTime &now) const
{
    if (cancelled() || completed() || target.toLower() == QLatin1String("home"))
        return false;
    // Days are compared, not hours, so a lesson earlier today can still be answered. `now` should
    // carry the centre's date, as centreScheduleNow gives it.
    return day >= now.date();
}

ParentCentreLesson ParentCentreLesson::withResponse(const QString &type) const
{
    // The copy goes through JSON and fromJson, so it throws FormatException if this lesson lacks a
    // required field. The new status replaces an earlier refusal, and selection then shows the new
    // answer.
    QJsonObject object = toJson();
    object.insert(QStringLiteral("requestType"), type);
    object.insert(QStringLiteral("requestStatus"), QStringLiteral("requested"));
    return fromJson(object);
}

QDateTime centreScheduleNow(const QDateTime &now)
{
    // The shift is made in UTC before the fields are taken, so the date moves too: 22:30 UTC
    // becomes 00:30 on the next day.
    const QDateTime shifted = now.toUTC().addSecs(2 * 3600);
    return QDateTime(shifted.date(), shifted.time());
}

QDateTime centreScheduleNow()
{
    return centreScheduleNow(Clock::now());
}
