/*
 * Defines the value types that make up one dashboard, from the snapshot down to its roster rows. A
 * caller fills a class's public Fields by name, the explicit constructor moves them into the
 * private m, and the getters read from there; no method changes m afterwards, though a whole
 * record can still be assigned over. The snapshot holds the other records directly or through its
 * roster day, so comparing it or calling its toDto() goes down through them. Nothing is checked or
 * normalised on the way in: negative counts, empty slugs and duplicate entries are kept as given.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The records the dashboard contract hands to the centre dashboard and the parent side. Each is an
// immutable value: it is built once from its fields and only read afterwards; lists and maps are
// owned by the record and handed out read-only. Their JSON twins live in dashboard_dtos.h and the
// conversions both ways in dashboard_mappers.cpp.

struct DashboardSnapshotDto;
// The DTO types are only declared here because dashboard_dtos.h includes this header, and
// including it back would be circular. Code that calls a toDto() needs dashboard_dtos.h as well.
struct DashboardSummaryDto;
struct TeachingSpaceDto;
struct ClassSessionDto;
struct CatchupDto;
struct StudentSummaryDto;
struct RosterDayDto;
struct RosterRowDto;

// A new enumerator also needs a case in dashboardKindName(), or it would be named "institution" by
// the fallback there.
enum class DashboardKind { institution, parent };

// "institution" / "parent".
QString dashboardKindName(DashboardKind kind);
// "DashboardKind.institution" / "DashboardKind.parent".
QString dashboardKindText(DashboardKind kind);

// The totals are stored as given and not counted from the snapshot's lists: totalStudents can be
// 120 beside an empty list of students.
class DashboardSummary
{
public:
    // An aggregate, so it can be filled with designated initialisers in the order declared here.
    // Moving a member breaks callers that name them in the old order; a member they leave out
    // keeps its default.
    struct Fields
    {
        DashboardKind kind = DashboardKind::institution;
        QString title;
        QString subtitle;
        qint64 totalStudents = 0;
        qint64 totalSpaces = 0;
        qint64 totalSessions = 0;
        qint64 totalCatchups = 0;
        // None and an empty text are different values, in comparisons too.
        std::optional<QString> activeDayIso;

        bool operator==(const Fields &) const = default;
    };

    // Gives an institution summary with empty texts, zero totals and no active day.
    DashboardSummary() = default;
    // Takes the fields by value, so a temporary is moved in and a named Fields is copied once.
    // Being explicit, it keeps a Fields from turning into a record unnoticed.
    explicit DashboardSummary(Fields fields) : m(std::move(fields)) {}

    DashboardKind kind() const { return m.kind; }
    // The references handed out point into this record; copy the value if it has to outlive the
    // record or a later assignment to it.
    const QString &title() const { return m.title; }
    const QString &subtitle() const { return m.subtitle; }
    qint64 totalStudents() const { return m.totalStudents; }
    qint64 totalSpaces() const { return m.totalSpaces; }
    qint64 totalSessions() const { return m.totalSessions; }
    qint64 totalCatchups() const { return m.totalCatchups; }
    const std::optional<QString> &activeDayIso() const { return m.activeDayIso; }

    DashboardSummaryDto toDto() const;

    // Compares m through the operator of Fields; without that one this operator would be deleted.
    // New members of Fields are compared without further work.
    bool operator==(const DashboardSummary &) const = default;

private:
    // Not const, so that records can be moved and assigned, for example inside a QList.
    Fields m;
};

// None of its texts is optional, so a missing value can only show as an empty text.
class TeachingSpace
{
public:
    struct Fields
    {
        QString slug;
        QString name;
        // Zero is also the default, so a capacity that was never set looks the same as one of
        // zero.
        qint64 capacity = 0;
        QString colour;
        QString therapistSlug;

        bool operator==(const Fields &) const = default;
    };

    TeachingSpace() = default;
    explicit TeachingSpace(Fields fields) : m(std::move(fields)) {}

    const QString &slug() const { return m.slug; }
    const QString &name() const { return m.name; }
    qint64 capacity() const { return m.capacity; }
    const QString &colour() const { return m.colour; }
    const QString &therapistSlug() const { return m.therapistSlug; }

    TeachingSpaceDto toDto() const;

    bool operator==(const TeachingSpace &) const = default;

private:
    Fields m;
};

// Refers to its teaching space by slug only; nothing here makes sure that the snapshot holds a
// space with that slug.
class ClassSession
{
public:
    struct Fields
    {
        QString slug;
        QString name;
        QString code;
        QString colour;
        qint64 duration = 0; // minutes
        QString language;
        QString levelCode;
        QString teachingSpaceSlug;

        bool operator==(const Fields &) const = default;
    };

    ClassSession() = default;
    explicit ClassSession(Fields fields) : m(std::move(fields)) {}

    const QString &slug() const { return m.slug; }
    const QString &name() const { return m.name; }
    const QString &code() const { return m.code; }
    const QString &colour() const { return m.colour; }
    qint64 duration() const { return m.duration; }
    const QString &language() const { return m.language; }
    const QString &levelCode() const { return m.levelCode; }
    const QString &teachingSpaceSlug() const { return m.teachingSpaceSlug; }

    ClassSessionDto toDto() const;

    bool operator==(const ClassSession &) const = default;

private:
    Fields m;
};

class Catchup
{
public:
    struct Fields
    {
        QString id;
        QString studentSlug;
        QString day;
        QString slot;
        // It has no default here, unlike in CatchupDto: a record built without a target has an
        // empty text, not "center".
        QString target; // "center" (in class) or another target such as home
        std::optional<QString> guardianId;
        std::optional<QString> title;
        std::optional<QString> body;
        std::optional<QString> status;
        std::optional<QString> submittedAt;
        // Kept as an uninterpreted JSON object; none and an empty object compare as different.
        std::optional<QJsonObject> result;

        bool operator==(const Fields &) const = default;
    };

    Catchup() = default;
    explicit Catchup(Fields fields) : m(std::move(fields)) {}

    const QString &id() const { return m.id; }
    const QString &studentSlug() const { return m.studentSlug; }
    const QString &day() const { return m.day; }
    const QString &slot() const { return m.slot; }
    const QString &target() const { return m.target; }
    const std::optional<QString> &guardianId() const { return m.guardianId; }
    const std::optional<QString> &title() const { return m.title; }
    const std::optional<QString> &body() const { return m.body; }
    const std::optional<QString> &status() const { return m.status; }
    const std::optional<QString> &submittedAt() const { return m.submittedAt; }
    const std::optional<QJsonObject> &result() const { return m.result; }

    CatchupDto toDto() const;

    bool operator==(const Catchup &) const = default;

private:
    Fields m;
};

// Level and story may be none here, whereas a ClassSession has a plain text for its level.
class StudentSummary
{
public:
    struct Fields
    {
        QString slug;
        QString displayName;
        std::optional<QString> levelCode;
        std::optional<QString> storyCode;

        bool operator==(const Fields &) const = default;
    };

    StudentSummary() = default;
    explicit StudentSummary(Fields fields) : m(std::move(fields)) {}

    const QString &slug() const { return m.slug; }
    const QString &displayName() const { return m.displayName; }
    const std::optional<QString> &levelCode() const { return m.levelCode; }
    const std::optional<QString> &storyCode() const { return m.storyCode; }

    StudentSummaryDto toDto() const;

    bool operator==(const StudentSummary &) const = default;

private:
    Fields m;
};

// Only slot and studentSlug are plain texts; the other fields can be none, so test them before
// reading their value.
class RosterRow
{
public:
    struct Fields
    {
        QString slot;
        QString studentSlug;
        std::optional<QString> studentNumber;
        std::optional<QString> day;
        std::optional<QString> weekDay;
        std::optional<QString> displayName;
        std::optional<QString> teachingSpaceSlug;
        std::optional<QString> classSessionSlug;
        std::optional<QString> status;
        std::optional<QString> target;
        // Booking details copied from a row of the school-management schedules or a roster override.
        std::optional<QJsonObject> zentaroBooking;

        bool operator==(const Fields &) const = default;
    };

    RosterRow() = default;
    explicit RosterRow(Fields fields) : m(std::move(fields)) {}

    const QString &slot() const { return m.slot; }
    const QString &studentSlug() const { return m.studentSlug; }
    const std::optional<QString> &studentNumber() const { return m.studentNumber; }
    const std::optional<QString> &day() const { return m.day; }
    const std::optional<QString> &weekDay() const { return m.weekDay; }
    const std::optional<QString> &displayName() const { return m.displayName; }
    const std::optional<QString> &teachingSpaceSlug() const { return m.teachingSpaceSlug; }
    const std::optional<QString> &classSessionSlug() const { return m.classSessionSlug; }
    const std::optional<QString> &status() const { return m.status; }
    const std::optional<QString> &target() const { return m.target; }
    const std::optional<QJsonObject> &zentaroBooking() const { return m.zentaroBooking; }

    RosterRowDto toDto() const;

    bool operator==(const RosterRow &) const = default;

private:
    Fields m;
};

class RosterDay
{
public:
    struct Fields
    {
        QString day;
        QString weekDay;
        // The order is kept and counts in comparisons: the same rows in another order make a
        // different day.
        QList<RosterRow> rows;

        bool operator==(const Fields &) const = default;
    };

    RosterDay() = default;
    explicit RosterDay(Fields fields) : m(std::move(fields)) {}

    const QString &day() const { return m.day; }
    const QString &weekDay() const { return m.weekDay; }
    const QList<RosterRow> &rows() const { return m.rows; }

    RosterDayDto toDto() const;

    bool operator==(const RosterDay &) const = default;

private:
    Fields m;
};

// A centre's (or a parent's) dashboard for one day.
class DashboardSnapshot
{
public:
    struct Fields
    {
        DashboardSummary summary;
        QList<TeachingSpace> teachingSpaces;
        QList<ClassSession> classSessions;
        QList<Catchup> catchups;
        QList<StudentSummary> students;
        // None means that there is no roster day at all; a day without rows is a present value
        // with an empty list.
        std::optional<RosterDay> rosterDay;

        bool operator==(const Fields &) const = default;
    };

    DashboardSnapshot() = default;
    explicit DashboardSnapshot(Fields fields) : m(std::move(fields)) {}

    const DashboardSummary &summary() const { return m.summary; }
    const QList<TeachingSpace> &teachingSpaces() const { return m.teachingSpaces; }
    const QList<ClassSession> &classSessions() const { return m.classSessions; }
    const QList<Catchup> &catchups() const { return m.catchups; }
    const QList<StudentSummary> &students() const { return m.students; }
    const std::optional<RosterDay> &rosterDay() const { return m.rosterDay; }

    DashboardSnapshotDto toDto() const;

    // A deep comparison: the summary, each list element by element in order, and the roster day
    // with its rows all have to match.
    bool operator==(const DashboardSnapshot &) const = default;

private:
    Fields m;
};
