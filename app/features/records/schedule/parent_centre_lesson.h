#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One booked centre lesson of one learner, as the node API sends it. Immutable: an answer makes a
// new lesson.
struct ParentCentreLesson
{
    QString studentSlug;
    QString centreId;
    QString slot;
    QString teachingSpaceName;
    QString classSessionName;
    QString teachingSpaceSlug;
    QString classSessionSlug;
    QDate day;
    QString endTime;
    std::optional<QColor> classSessionColour;
    std::optional<QColor> teachingSpaceColour;
    QString status;
    QString target;
    QString requestType;
    QString requestStatus;

    // Throws FormatException "Invalid centre lesson" for a day that is not exactly YYYY-MM-DD, or a
    // blank slot, learner or centre.
    static ParentCentreLesson fromJson(const QJsonObject &object);
    // The stored form: the twelve texts always, "endTime" only when set, colours as lower-case
    // "#rrggbb" only when present. Compact JSON text keeps the keys in this order.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    static QString dayIso(const QDate &date);

    // centre|learner|day|slot|space|session: two lessons of one key are one booking.
    QString key() const;
    // "HH:mm – end" for a two-digit clock slot with an end; else the slot.
    QString displayTime() const;
    bool cancelled() const;
    bool completed() const;
    bool requestDeclined() const;
    // The answer shown as chosen: none once the request was refused.
    QString selection() const;
    // The guardian-facing line about the answer; empty when there is none.
    QString responseLabel() const;
    // Not cancelled, not held, not a home lesson, and not on a day before `now`'s.
    bool canRespond(const QDateTime &now) const;
    // A copy with the answer and the status "requested".
    ParentCentreLesson withResponse(const QString &type) const;
};

// The lessons of one learner's window, in schedule order; `fresh` when their answers come from the
// service (false for anything read from the device).
struct ParentCentreSchedule
{
    QList<ParentCentreLesson> items;
    bool fresh = false;
};

// A child the schedule screens show.
struct ParentScheduleStudent
{
    QString linkedStudentId;
    QString name;
    QString avatar;
    QStringList aliases;
    QString centreId;
};

// The centre's details the schedule screens show; empty texts when unknown.
struct ParentScheduleBranding
{
    QString name;
    QString logoUrl;
    QString phone;
    QString email;
    QString address;
    QString website;
};

// The centre's wall-clock time: `now` in UTC plus two hours, as local fields (the centre keeps
// UTC+2 all year; no zone database is read).
QDateTime centreScheduleNow(const QDateTime &now);
QDateTime centreScheduleNow();
