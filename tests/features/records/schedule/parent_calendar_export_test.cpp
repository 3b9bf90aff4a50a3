/*
 * Checks how a centre lesson becomes a weekly calendar event and how that event is written out, as
 * a Google Calendar link and as iCalendar text. Lessons and children come from small builders,
 * eventOf() turns them into a ParentCalendarEvent, and the tests then compare the link, the text
 * or the event's own descriptions. Two tests hand the text to libical, so an independent parser
 * confirms what the string comparisons claim. No service or storage is involved.
 */
#include "test_environment.h"

#include "features/records/schedule/parent_calendar_export.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <libical/ical.h>

namespace {

// Slot and end are passed on as raw text, since reading them is part of what is tested. Tests that
// need another status, target or name change the field afterwards.
ParentCentreLesson lessonAt(const QDate &day, const QString &slot, const QString &end = QString())
{
    ParentCentreLesson lesson;
    lesson.studentSlug = QStringLiteral("s-1");
    lesson.centreId = QStringLiteral("centre-1");
    lesson.slot = slot;
    lesson.endTime = end;
    lesson.day = day;
    lesson.teachingSpaceName = QStringLiteral("Blue room");
    lesson.teachingSpaceSlug = QStringLiteral("blue");
    lesson.classSessionName = QStringLiteral("Phonics");
    lesson.classSessionSlug = QStringLiteral("phonics");
    return lesson;
}

ParentScheduleStudent child(const QString &id, const QString &name)
{
    return ParentScheduleStudent{id, name, {}, {}, {}};
}

// A Wednesday, hence weekday 3 in the series key and WE in the weekly rule.
const QDate kWednesday(2025, 3, 5);

ParentCalendarEvent eventOf(const ParentCentreLesson &lesson, const ParentScheduleStudent &student = child(QStringLiteral("L1"), QStringLiteral("Ava")))
{
    const auto event = ParentCalendarEvent::fromLesson(lesson, student, QStringLiteral("Sunrise Centre"));
    // QVERIFY returns without a value and cannot be used in a function that returns one, so a
    // lesson without an event aborts the run. Lessons meant to be refused must call fromLesson()
    // directly.
    if (!event)
        qFatal("lesson gave no event");
    return *event;
}

int countOf(const QString &text, const QString &needle)
{
    return int(text.count(needle));
}

// Undoes line folding. Only the one space after each CRLF is removed, so a space that belongs to
// the text survives.
QString unfolded(QString text)
{
    return text.replace(QStringLiteral("\r\n "), QString());
}

} // namespace

class ParentCalendarExportTest : public QObject
{
    Q_OBJECT

private slots:
    void readsLessonTimes_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("made");
        // Rows with made false leave both times invalid, and they are not compared. In the other
        // rows an invalid finish stands for a lesson without an end.
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("finish");
        QTest::addColumn<bool>("extraElement");
        QTest::newRow("slot and end") << "15:00" << "16:00" << "" << true << QTime(15, 0) << QTime(16, 0) << false;
        QTest::newRow("end before start") << "16:00" << "15:00" << "" << false << QTime() << QTime() << false;
        QTest::newRow("hour 24") << "24:00" << "" << "" << false << QTime() << QTime() << false;
        QTest::newRow("minute 60") << "15:60" << "" << "" << false << QTime() << QTime() << false;
        QTest::newRow("words") << "after school" << "" << "" << false << QTime() << QTime() << false;
        QTest::newRow("cancelled") << "15:00" << "16:00" << "Cancelled" << false << QTime() << QTime() << false;
        QTest::newRow("no end") << "15:00" << "" << "" << true << QTime(15, 0) << QTime() << false;
        QTest::newRow("one-digit hour") << "9:05" << "" << "" << true << QTime(9, 5) << QTime() << false;
        QTest::newRow("one-digit hour and end") << "9:00" << "10:00" << "" << true << QTime(9, 0) << QTime(10, 0) << false;
        // The slot may carry the whole range itself. Its start keeps the seconds, 9:05:30, and
        // this is the one row whose series key gets a second bracket.
        QTest::newRow("seconds and hyphen") << "9:05:30-10:00" << "" << "" << true << QTime(9, 5, 30) << QTime(10, 0) << true;
        QTest::newRow("em dash, spaces") << " 9:05 \u2014 9:50 " << "" << "" << true << QTime(9, 5) << QTime(9, 50) << false;
        QTest::newRow("equal clocks") << "9:05-9:05" << "" << "" << false << QTime() << QTime() << false;
    }
    void readsLessonTimes()
    {
        QFETCH(QString, slot);
        QFETCH(QString, end);
        QFETCH(QString, status);
        QFETCH(bool, made);
        ParentCentreLesson lesson = lessonAt(kWednesday, slot, end);
        lesson.status = status;
        const auto event = ParentCalendarEvent::fromLesson(lesson, child(QStringLiteral("L1"), QStringLiteral("Ava")), {});
        QCOMPARE(event.has_value(), made);
        if (!made)
            return;
        QFETCH(QTime, start);
        QFETCH(QTime, finish);
        QFETCH(bool, extraElement);
        QCOMPARE(event->start.date(), kWednesday);
        QCOMPARE(event->start.time(), start);
        QCOMPARE(event->end.has_value(), finish.isValid());
        if (event->end)
            QCOMPARE(event->end->time(), finish);
        QCOMPARE(event->notes().endsWith(QStringLiteral(" The centre has not supplied an end time.")), !finish.isValid());
        // The key is a JSON array, so one bracket is its own opening and a second one belongs to
        // an array nested in it.
        QCOMPARE(event->seriesKey().count(QLatin1Char('[')), extraElement ? 2 : 1);
        QCOMPARE(event->weekdayCode(), QStringLiteral("WE"));
    }

    void describesTheEvent()
    {
        ParentCalendarEvent event = eventOf(lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00")));
        QCOMPARE(event.title(), QStringLiteral("Ava · Phonics"));
        QCOMPARE(event.location(), QStringLiteral("Sunrise Centre · Blue room"));
        // The key holds weekday 3 and the clock times but no date, so the same booking in another
        // week gets the same key.
        QCOMPARE(event.seriesKey(),
                 QStringLiteral("[\"centre-1\",\"L1\",3,15,0,16,0,\"blue\",\"phonics\",\"\"]"));
        // title() and location() work from the lesson's current fields, so a change shows without
        // building a new event: an empty session name gives "Reading lesson", and the target Home
        // replaces centre and room.
        event.lesson.classSessionName.clear();
        event.lesson.target = QStringLiteral("Home");
        QCOMPARE(event.title(), QStringLiteral("Ava · Reading lesson"));
        QCOMPARE(event.location(), QStringLiteral("At home"));
        const ParentCalendarEvent open = eventOf(lessonAt(kWednesday, QStringLiteral("15:00")));
        // A missing end is written as two nulls, which keeps the later elements in their places.
        QCOMPARE(open.seriesKey(), QStringLiteral("[\"centre-1\",\"L1\",3,15,0,null,null,\"blue\",\"phonics\",\"\"]"));
        QCOMPARE(calendarStamp(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5))), QStringLiteral("09870102T030405"));
    }

    void buildsAWebLink()
    {
        ParentScheduleStudent student = child(QStringLiteral("L1"), QStringLiteral("A&B=C + D"));
        ParentCentreLesson lesson = lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00"));
        lesson.classSessionName = QStringLiteral("x/y;z,w");
        const QUrl url = eventOf(lesson, student).googleUrl();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("calendar.google.com"));
        QCOMPARE(url.path(), QStringLiteral("/calendar/render"));
        const QString query = url.query(QUrl::FullyEncoded);
        QStringList keys;
        for (const QString &pair : query.split(QLatin1Char('&')))
            keys << pair.section(QLatin1Char('='), 0, 0);
        // Splitting on the ampersand gives exactly these seven keys only if the one in the child's
        // name was encoded. The order is pinned as well.
        QCOMPARE(keys, (QStringList{"action", "ctz", "recur", "text", "dates", "details", "location"}));
        // Spaces are sent as +, a real plus as %2B, and the middle dot as its UTF-8 octets C2 B7.
        QVERIFY(query.contains(QStringLiteral("text=A%26B%3DC+%2B+D+%C2%B7+x%2Fy%3Bz%2Cw")));
        QVERIFY(query.contains(QStringLiteral("recur=RRULE%3AFREQ%3DWEEKLY%3BINTERVAL%3D1%3BBYDAY%3DWE")));
        QVERIFY(query.contains(QStringLiteral("dates=20250305T150000%2F20250305T160000")));
        QString text = QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        // QUrlQuery does not turn + into a space, so it is done by hand. That also swallows the
        // real plus, hence only the part before it is compared.
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
        QVERIFY(text.startsWith(QStringLiteral("A&B=C")));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("dates"), QUrl::FullyDecoded),
                 QStringLiteral("20250305T150000/20250305T160000"));
        // Without an end the start is repeated, giving an event of no length.
        const QUrl open = eventOf(lessonAt(kWednesday, QStringLiteral("15:00"))).googleUrl();
        QCOMPARE(QUrlQuery(open).queryItemValue(QStringLiteral("dates"), QUrl::FullyDecoded),
                 QStringLiteral("20250305T150000/20250305T150000"));
    }

    void writesEachBookingOnce()
    {
        // Two bookings in three events: thisWeek and nextWeek differ only in date and share a
        // series, the sibling has another child id. The later week comes first in the list, yet
        // 20250305 has to win over 20250312.
        const ParentCalendarEvent thisWeek = eventOf(lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00")));
        const ParentCalendarEvent nextWeek = eventOf(lessonAt(kWednesday.addDays(7), QStringLiteral("15:00"), QStringLiteral("16:00")));
        const ParentCalendarEvent sibling = eventOf(lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00")),
                                                    child(QStringLiteral("L2"), QStringLiteral("Ben")));
        const QDateTime now(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
        const QString file = buildParentCalendar({nextWeek, sibling, thisWeek}, now);
        QCOMPARE(countOf(file, QStringLiteral("BEGIN:VEVENT")), 2);
        QVERIFY(file.contains(QStringLiteral("DTSTART;TZID=Africa/Johannesburg:20250305T150000\r\n")));
        QVERIFY(!file.contains(QStringLiteral("20250312T150000")));
        QVERIFY(file.contains(QStringLiteral("DTSTAMP:20250301T080000Z\r\n")));
        QVERIFY(file.contains(QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=WE\r\n")));
        QVERIFY(file.startsWith(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kestrova//Family lessons//EN\r\n")));
        QVERIFY(file.endsWith(QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n")));
        QVERIFY(!file.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]"))));

        // The same booking exported on another day keeps its identifier.
        const QString later = unfolded(buildParentCalendar({nextWeek}, now.addDays(9)));
        // UID: with 64 hex digits and @kestrova is 77 octets, two over the fold limit, so the text
        // must be unfolded before matching.
        const QRegularExpression uid(QStringLiteral("\r\nUID:([0-9a-f]{64})@kestrova\r\n"));
        const QString first = uid.match(unfolded(buildParentCalendar({thisWeek}, now))).captured(1);
        QVERIFY(!first.isEmpty());
        QCOMPARE(uid.match(later).captured(1), first);
        // A sibling at the same hour must get another UID, or a calendar would take both lessons
        // for one event.
        QVERIFY(!unfolded(buildParentCalendar({sibling}, now)).contains(first));

        // An open-ended lesson has no end line.
        const QString open = buildParentCalendar({eventOf(lessonAt(kWednesday, QStringLiteral("15:00")))}, now);
        QVERIFY(!open.contains(QStringLiteral("DTEND")));
    }

    void escapesTexts()
    {
        ParentCentreLesson lesson = lessonAt(kWednesday, QStringLiteral("15:00"));
        lesson.classSessionName = QStringLiteral("Read, write; spell \\ more");
        // CRLF, a lone CR and a lone LF each become one backslash-n escape; a raw break would end
        // the property line.
        lesson.teachingSpaceName = QStringLiteral("Upstairs\r\nroom\rtwo\nthree");
        const QString file = buildParentCalendar({eventOf(lesson)}, QDateTime::currentDateTimeUtc());
        const QString plain = unfolded(file);
        QVERIFY(plain.contains(QStringLiteral("SUMMARY:Ava · Read\\, write\\; spell \\\\ more\r\n")));
        QVERIFY(plain.contains(QStringLiteral("LOCATION:Sunrise Centre · Upstairs\\nroom\\ntwo\\nthree\r\n")));
    }

    // Control characters from a centre's names never reach the file; a strict reader accepts it.
    void dropsControlCharacters()
    {
        ParentCentreLesson lesson = lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00"));
        // Only the control characters go. Of the terminal sequence ESC [31m the printable rest
        // stays, giving Phon[31mics, and the tab is kept.
        const QString hostile = QStringLiteral("Ph\vo\fn\x1B[31mi\acs\x7F") + QChar(0) + QStringLiteral("\tgroup");
        lesson.classSessionName = hostile;
        lesson.teachingSpaceName = QStringLiteral("Blue\x01\x02 room\x1F");
        const QByteArray file = buildParentCalendar({eventOf(lesson)}, QDateTime::currentDateTimeUtc()).toUtf8();
        for (const char byte : file) {
            // char may be signed, and then the octets of the middle dot would be negative and fail
            // the comparison below.
            const auto u = static_cast<unsigned char>(byte);
            QVERIFY2(u >= 0x20 || u == '\r' || u == '\n' || u == '\t', qPrintable(QString::number(u)));
            QVERIFY(u != 0x7F);
        }
        QVERIFY(unfolded(QString::fromUtf8(file)).contains(QStringLiteral("SUMMARY:Ava · Phon[31mics\tgroup\r\n")));

        // With fatal errors turned off, libical reports problems through the error count instead
        // of aborting the run.
        icalerror_set_errors_are_fatal(false);
        // The parser stops at the first NUL, so one left in the text would cut the calendar short.
        icalcomponent *calendar = icalparser_parse_string(file.constData());
        QVERIFY(calendar);
        QCOMPARE(icalcomponent_count_errors(calendar), 0);
        icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
        QVERIFY(event);
        QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(event)), QStringLiteral("Ava · Phon[31mics\tgroup"));
        QCOMPARE(QString::fromUtf8(icalcomponent_get_location(event)), QStringLiteral("Sunrise Centre · Blue room"));
        icalcomponent_free(calendar);
    }

    void foldsByOctets()
    {
        QString text = QStringLiteral("DESCRIPTION:");
        // Pieces of 2, 1, 4, 2 and 3 octets, so folds fall among characters of different widths.
        // The loop counts UTF-16 units: 212 units come to 411 octets.
        const QStringList pieces{QStringLiteral("é"), QStringLiteral("a"), QStringLiteral("\U0001F600"), QStringLiteral("ü"),
                                 QStringLiteral("\u20AC")};
        for (int i = 0; text.size() < 212; ++i)
            text += pieces.at(i % pieces.size());
        const QString folded = calendarFold(text);
        const QStringList lines = folded.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 3);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).toUtf8().size() <= 75, qPrintable(QString::number(lines.at(i).toUtf8().size())));
            QVERIFY(!lines.at(i).isEmpty() && !lines.at(i).back().isHighSurrogate());
            // A continuation line starts with the fold space, so a split surrogate pair would show
            // at its second position.
            QVERIFY(!lines.at(i).front().isLowSurrogate() && !lines.at(i).mid(1).front().isLowSurrogate());
            if (i > 0)
                QVERIFY(lines.at(i).startsWith(QLatin1Char(' ')));
            // A line may end early only when the next character does not fit. At 71 octets even
            // one of four would still make 75, so a line that is followed by another has at least
            // 72.
            if (i + 1 < lines.size())
                QVERIFY(lines.at(i).toUtf8().size() > 71);
        }
        QCOMPARE(unfolded(folded), text);
        QCOMPARE(calendarFold(QString(75, QLatin1Char('x'))), QString(75, QLatin1Char('x')));
        QCOMPARE(calendarFold(QString(76, QLatin1Char('x'))), QString(75, QLatin1Char('x')) + QStringLiteral("\r\n x"));
    }

    void readsBackWithLibical()
    {
        const ParentCalendarEvent ava = eventOf(lessonAt(kWednesday, QStringLiteral("15:00"), QStringLiteral("16:00")));
        ParentCentreLesson friday = lessonAt(kWednesday.addDays(2), QStringLiteral("9:30"));
        // Ninety times é is 180 octets, so the summary is folded and libical has to join it again.
        friday.classSessionName = QString(90, QChar(0x00E9));
        const ParentCalendarEvent ben = eventOf(friday, child(QStringLiteral("L2"), QStringLiteral("Ben, Jr.")));
        // ava is passed twice and must come out once, which makes two events from three.
        const QByteArray file = buildParentCalendar({ava, ben, ava}, QDateTime::currentDateTimeUtc()).toUtf8();

        icalcomponent *calendar = icalparser_parse_string(file.constData());
        QVERIFY(calendar);
        int events = 0;
        QStringList days;
        // The calendar itself keeps the position of this walk, so nothing inside the loop may
        // start another search on the calendar.
        for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            ++events;
            icalproperty *start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
            QVERIFY(start);
            QCOMPARE(QString::fromUtf8(icalproperty_get_parameter_as_string(start, "TZID")), QStringLiteral("Africa/Johannesburg"));
            icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
            QVERIFY(rule);
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            QCOMPARE(recurrence.freq, ICAL_WEEKLY_RECURRENCE);
            QCOMPARE(recurrence.interval, short(1));
            days << QString::number(icalrecurrencetype_day_day_of_week(recurrence.by_day[0]));
            if (events == 2) {
                const QString summary = QString::fromUtf8(icalcomponent_get_summary(event));
                QCOMPARE(summary, QStringLiteral("Ben, Jr. · ") + QString(90, QChar(0x00E9)));
            }
        }
        icalcomponent_free(calendar);
        QCOMPARE(events, 2);
        // libical counts Sunday as 1: Wednesday 4, Friday 6.
        QCOMPARE(days, (QStringList{"4", "6"}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ParentCalendarExportTest)
#include "parent_calendar_export_test.moc"
