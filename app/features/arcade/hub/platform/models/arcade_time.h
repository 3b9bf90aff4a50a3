#pragma once

#include <QDate>
#include <QString>

#include <chrono>
#include <optional>

// A moment of an arcade record, to the microsecond (QDateTime keeps milliseconds only).
using ArcadeTime = std::chrono::sys_time<std::chrono::microseconds>;

// The ISO-8601 text of arcade records: what they store and what they accept back.
class ArcadeTimeText
{
public:
    ArcadeTimeText() = delete;

    // "YYYY-MM-DDTHH:MM[:SS[.fraction]]" with "Z", "+HH:MM", "+HHMM" or "+HH" (or "-"); without
    // a zone the local time of this device. "t" or a space may stand for "T", "," for the point.
    // Fraction digits past the microseconds are dropped. None for anything else, a field out of
    // range (the 30th of February, hour 24) included, and for a moment outside the years 0 to
    // 9999 in UTC. Never throws.
    static std::optional<ArcadeTime> parse(const QString &text);

    // UTC with milliseconds and "Z" (2024-05-01T10:20:30.123Z); three more digits when the
    // microseconds are not zero (2024-05-01T10:20:30.123456Z).
    static QString write(ArcadeTime time);

    // The calendar date of `time` on this device's clock.
    static QDate localDate(ArcadeTime time);
    // Whole milliseconds from `from` to `to`, truncated toward zero.
    static qint64 wholeMilliseconds(ArcadeTime from, ArcadeTime to);
};
