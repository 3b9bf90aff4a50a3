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

    static void setNow(const QDateTime &fixed);          // tests: a fixed moment
    static void setSource(std::function<QDateTime()> source);
    static void advance(qint64 ms);                      // tests: move a fixed moment on
    static void reset();                                 // back to the system clock
};
