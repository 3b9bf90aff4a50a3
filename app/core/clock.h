#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now" for application logic; tests set it.
class Clock
{
public:
    static QDateTime now();            // local time
    static QDateTime nowUtc();
    static qint64 nowMs();             // epoch milliseconds
    // Now as local ISO-8601 text without a zone, with milliseconds ("2025-03-07T14:05:09.123"):
    // the form of the "updated_at" stamps in the local database and the cloud mirror.
    static QString localTimestamp();

    static void setNow(const QDateTime &fixed);          // tests: a fixed moment
    static void setSource(std::function<QDateTime()> source);
    static void advance(qint64 ms);                      // tests: move a fixed moment on
    static void reset();                                 // back to the system clock
};
