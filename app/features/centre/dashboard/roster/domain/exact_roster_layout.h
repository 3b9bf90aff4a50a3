#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

// One slot of a roster day: a grid slot, or the slot of bookings that carry their own times.
struct ExactRosterSlot
{
    QDateTime start;
    QDateTime end;
    // The slot text as its rows store it ("08:00", "08:00 - 08:45"); a grid slot's clock label.
    QString label;
    QString sessionSlug;
    // The school-management booking that produced the slot.
    std::optional<QVariantMap> booking;
    QList<QVariantMap> rows;

    std::chrono::milliseconds duration() const { return std::chrono::milliseconds(start.msecsTo(end)); }
    bool fromZentaro() const;
};

// Slots are shared: a cached day view holds the same slot objects as the view it was taken from.
using ExactRosterSlotPtr = std::shared_ptr<const ExactRosterSlot>;

struct ExactRosterLayout
{
    // Sorted by start, end, then session slug. ("slots" is a Qt keyword.)
    QList<ExactRosterSlotPtr> exactSlots;
    // Rows whose time fitted no slot; counted, never dropped.
    QList<QVariantMap> unplacedRows;

    // The grid slots plus the slots of the rows' own times; a grid slot is left out where a row
    // slot has the same start and the grid's end.
    static ExactRosterLayout build(const QList<QDateTime> &slotStarts, const QDate &day, qint64 slotLengthMinutes,
                                   const QList<QVariantMap> &rows);
};

// "H:mm" or "HH:mm", optionally ":ss", on the day in local time; none for any other text.
std::optional<QDateTime> rosterClock(const QDate &day, const QString &text);
// "HH:mm", with ":ss" only when the seconds are not zero.
QString rosterClockLabel(const QDateTime &time);
