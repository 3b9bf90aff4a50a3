/*
 * Turns booked centre lessons into weekly calendar events and writes them as a Google Calendar
 * link or as iCalendar text. fromLesson is the gate: it reads the lesson's time text and gives no
 * event when the day, status or clocks cannot carry one, so the other methods can count on a valid
 * day and an end after the start. buildParentCalendar sorts the events, keeps the first of each
 * seriesKey, escapes the free texts and folds lines last, once escaping has settled their length.
 * Times stay plain centre clock fields, written next to a zone name.
 */
#include "features/records/schedule/parent_calendar_export.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString kZone = QStringLiteral("Africa/Johannesburg");
const QString kWeekly = QStringLiteral("FREQ=WEEKLY;INTERVAL=1;BYDAY=");

// An absent seconds group arrives as an empty string and counts as 0. The caller's pattern lets
// through any two digits, so the ranges are checked here: "24:00" and "09:75" give none.
std::optional<QTime> clockOf(const QString &hour, const QString &minute, const QString &second)
{
    const int h = hour.toInt();
    const int m = minute.toInt();
    const int s = second.isEmpty() ? 0 : second.toInt();
    if (h > 23 || m > 59 || s >= 60)
        return std::nullopt;
    return QTime(h, m, s);
}

// Form encoding: UTF-8 percent-encoding with a space as "+", and every character that could end or
// split a query value encoded.
QString formValue(const QString &value)
{
    // Spaces are kept out of the encoding so that the next step can turn them into "+". A "+"
    // already in the value is "%2B" by then and cannot be taken for a space: "A + B" becomes
    // "A+%2B+B".
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(" ")));
    encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
    return encoded;
}

QString escapeText(QString text)
{
    // The backslash must go first: done later, it would double the backslashes added for line
    // breaks, semicolons and commas.
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // CR LF is joined before lone CRs are turned, or one such line end would become two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Control characters have no place in a calendar text; a strict reader refuses the file.
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\n' && u != u'\t') || u == 0x7F;
    });
    // A raw line break would end the property, so it is written as a backslash and the letter n.
    text.replace(QLatin1String("\n"), QLatin1String("\\n"));
    text.replace(QLatin1String(";"), QLatin1String("\\;"));
    text.replace(QLatin1String(","), QLatin1String("\\,"));
    return text;
}

bool startsBefore(const ParentCalendarEvent &a, const ParentCalendarEvent &b)
{
    if (a.start.date() != b.start.date())
        return a.start.date() < b.start.date();
    return a.start.time() < b.start.time();
}

} // namespace

std::optional<ParentCalendarEvent> ParentCalendarEvent::fromLesson(const ParentCentreLesson &lesson,
                                                                   const ParentScheduleStudent &student,
                                                                   const QString &centreName)
{
    if (lesson.cancelled() || !lesson.day.isValid())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*[-\u2013\u2014]\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    // A slot "9:00" with the end time "09:45" reads "9:00 – 09:45" here and gives 09:00 to 09:45.
    // A slot that holds its own range, such as "09:00-09:45", matches too; any other words around
    // the clocks mean no event.
    const QRegularExpressionMatch match = pattern.match(lesson.displayTime());
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<QTime> startClock = clockOf(match.captured(1), match.captured(2), match.captured(3));
    if (!startClock)
        return std::nullopt;
    std::optional<QDateTime> end;
    // Group 4 is captured only when the text has an end. A bad end refuses the whole event, not
    // just the end, and so does "23:30 – 00:15", because both clocks are placed on the lesson's
    // one day.
    if (match.hasCaptured(4)) {
        const std::optional<QTime> endClock = clockOf(match.captured(4), match.captured(5), match.captured(6));
        if (!endClock || *endClock <= *startClock)
            return std::nullopt;
        end = QDateTime(lesson.day, *endClock);
    }
    return ParentCalendarEvent{lesson, student, centreName, QDateTime(lesson.day, *startClock), end};
}

QString ParentCalendarEvent::title() const
{
    const QString session = lesson.classSessionName.isEmpty() ? QStringLiteral("Reading lesson") : lesson.classSessionName;
    return student.name + QStringLiteral(" · ") + session;
}

QString ParentCalendarEvent::location() const
{
    // A home lesson returns before the centre and room names are looked at, so they never show as
    // its place.
    if (lesson.target.toLower() == QLatin1String("home"))
        return QStringLiteral("At home");
    QStringList parts;
    for (const QString &part : {centreName, lesson.teachingSpaceName}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}

QString ParentCalendarEvent::notes() const
{
    QString text = QStringLiteral("Repeats every week at your centre\u2019s South African time. Check with your centre for "
                                  "holidays and timetable changes; update this calendar series if your booking changes.");
    if (!end)
        text += QStringLiteral(" The centre has not supplied an end time.");
    return text;
}

QString ParentCalendarEvent::weekdayCode() const
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one. An invalid date would
    // give 0 and index before the table; fromLesson lets none through.
    static const char *const codes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    return QString::fromLatin1(codes[start.date().dayOfWeek() - 1]);
}

QString ParentCalendarEvent::seriesKey() const
{
    const QTime from = start.time();
    // The date is left out and only its weekday goes in, so 09:00 lessons on two Mondays share a
    // key. buildParentCalendar hashes this text into the event's UID: changing the order or form
    // of these fields changes the UIDs, and a calendar that imported the series before would take
    // it for a new one.
    QJsonArray key{lesson.centreId,
                   student.linkedStudentId,
                   start.date().dayOfWeek(),
                   from.hour(),
                   from.minute(),
                   end ? QJsonValue(end->time().hour()) : QJsonValue(QJsonValue::Null),
                   end ? QJsonValue(end->time().minute()) : QJsonValue(QJsonValue::Null),
                   lesson.teachingSpaceSlug,
                   lesson.classSessionSlug,
                   lesson.target};
    const int endSecond = end ? end->time().second() : 0;
    // Seconds are added only when one of them is not zero, so a whole-minute booking keeps its
    // ten-field key. A start of 09:00:30 without an end adds [30,null].
    if (from.second() != 0 || endSecond != 0)
        key.append(QJsonArray{from.second(), end ? QJsonValue(endSecond) : QJsonValue(QJsonValue::Null)});
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

QUrl ParentCalendarEvent::googleUrl() const
{
    // The dates value is a start and an end, so a lesson without an end repeats its start. The
    // stamps carry no zone letter; "ctz" says which zone they are in.
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("action"), QStringLiteral("TEMPLATE")},
        {QStringLiteral("ctz"), kZone},
        {QStringLiteral("recur"), QStringLiteral("RRULE:") + kWeekly + weekdayCode()},
        {QStringLiteral("text"), title()},
        {QStringLiteral("dates"), calendarStamp(start) + QLatin1Char('/') + calendarStamp(end.value_or(start))},
        {QStringLiteral("details"), notes()},
        {QStringLiteral("location"), location()},
    };
    QStringList pairs;
    for (const auto &[name, value] : values)
        pairs << name + QLatin1Char('=') + formValue(value);
    QUrl url(QStringLiteral("https://calendar.google.com/calendar/render"));
    // The values are encoded already, and StrictMode takes the query as it stands, with "%2B" and
    // "+" still distinct.
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Each field is padded to a fixed width: 9:05 on 5 March 2024 gives "20240305T090500".
QString calendarStamp(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return QStringLiteral("%1%2%3T%4%5%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString buildParentCalendar(const QList<ParentCalendarEvent> &events, const QDateTime &nowUtc)
{
    // The zone is defined once with a single STANDARD part and equal offsets, as its clocks do not
    // change. The events' TZID must match this name, so both come from kZone.
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Kestrova//Family lessons//EN"),
                      QStringLiteral("CALSCALE:GREGORIAN"),
                      QStringLiteral("X-WR-TIMEZONE:") + kZone,
                      QStringLiteral("BEGIN:VTIMEZONE"),
                      QStringLiteral("TZID:") + kZone,
                      QStringLiteral("BEGIN:STANDARD"),
                      QStringLiteral("DTSTART:19700101T000000"),
                      QStringLiteral("TZOFFSETFROM:+0200"),
                      QStringLiteral("TZOFFSETTO:+0200"),
                      QStringLiteral("TZNAME:SAST"),
                      QStringLiteral("END:STANDARD"),
                      QStringLiteral("END:VTIMEZONE")};
    QList<ParentCalendarEvent> sorted = events;
    // Sorting comes before the duplicates are dropped, so the event kept for a series, and with it
    // DTSTART, is the earliest lesson given.
    std::stable_sort(sorted.begin(), sorted.end(), startsBefore);
    const QString stamp = calendarStamp(nowUtc.toUTC()) + QLatin1Char('Z');
    QSet<QString> written;
    for (const ParentCalendarEvent &event : sorted) {
        const QString key = event.seriesKey();
        if (written.contains(key))
            continue;
        written.insert(key);
        // The UID depends on the series key alone, so exporting the same booking again gives the
        // same UID.
        const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        lines << QStringLiteral("BEGIN:VEVENT") << QStringLiteral("UID:") + QString::fromLatin1(digest) + QStringLiteral("@kestrova")
              << QStringLiteral("DTSTAMP:") + stamp
              << QStringLiteral("DTSTART;TZID=%1:%2").arg(kZone, calendarStamp(event.start));
        if (event.end)
            lines << QStringLiteral("DTEND;TZID=%1:%2").arg(kZone, calendarStamp(*event.end));
        // The rule is not escaped, because its semicolons separate its parts; the three free texts
        // after it are.
        lines << QStringLiteral("RRULE:") + kWeekly + event.weekdayCode()
              << QStringLiteral("SUMMARY:") + escapeText(event.title())
              << QStringLiteral("LOCATION:") + escapeText(event.location())
              << QStringLiteral("DESCRIPTION:") + escapeText(event.notes()) << QStringLiteral("END:VEVENT");
    }
    lines << QStringLiteral("END:VCALENDAR");
    QString text;
    for (const QString &line : std::as_const(lines))
        text += calendarFold(line) + QStringLiteral("\r\n");
    return text;
}

QString calendarFold(const QString &line)
{
    QString folded;
    folded.reserve(line.size() + line.size() / 70 * 3);
    int octets = 0;
    for (qsizetype i = 0; i < line.size();) {
        // A surrogate pair is taken as one step of two units, so a fold cannot fall between its
        // halves.
        const bool pair = line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t code = pair ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // After 74 ASCII characters an en dash of three octets would make 77, so it moves to the
        // next line.
        if (octets + size > 75) {
            folded += QStringLiteral("\r\n ");
            // The space that opens a continuation line counts towards its 75 octets, which leaves
            // 74 for text.
            octets = 1;
        }
        folded += line.mid(i, units);
        octets += size;
        i += units;
    }
    return folded;
}
