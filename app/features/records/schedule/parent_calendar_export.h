#pragma once

#include "core/clock.h"
#include "features/records/schedule/parent_centre_lesson.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One booked lesson as a weekly calendar event in the centre's own time (UTC+2 all year). `start`
// and `end` carry the centre's calendar and clock fields as they stand; nothing here converts
// between zones.
struct ParentCalendarEvent
{
    ParentCentreLesson lesson;
    ParentScheduleStudent student;
    QString centreName;
    QDateTime start;
    std::optional<QDateTime> end;

    // None for a cancelled lesson, or a time that is not a valid "H:mm[:ss][ – H:mm[:ss]]" with
    // the end after the start.
    static std::optional<ParentCalendarEvent> fromLesson(const ParentCentreLesson &lesson,
                                                         const ParentScheduleStudent &student,
                                                         const QString &centreName);

    QString title() const;
    QString location() const;
    QString notes() const;
    // "MO" … "SU".
    QString weekdayCode() const;
    // The same for every lesson of one weekly booking.
    QString seriesKey() const;
    // A Google Calendar event template for the weekly series.
    QUrl googleUrl() const;
};

// YYYYMMDDTHHMMSS from the date-time's own fields, without a zone letter.
QString calendarStamp(const QDateTime &dateTime);

// The iCalendar text of the events, each weekly booking once, lines folded and ended by CR LF.
QString buildParentCalendar(const QList<ParentCalendarEvent> &events, const QDateTime &nowUtc = Clock::nowUtc());

// `line` folded to physical lines of at most 75 UTF-8 octets, never splitting a code point.
QString calendarFold(const QString &line);
