#pragma once

#include "backend/app_contract/dashboard_models.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The JSON twins of the dashboard records, as the app API answers them, the cloud mirror stores
// them and the preference cache keeps them. Reading is tolerant: of several keys the first whose
// value is present and not null wins (even empty text); a default applies only when none is;
// mistyped values fall back to the coercions below, and nothing here throws.

// The value coercions every reader below uses.
namespace contract_json {
// None (missing or null) gives ""; anything else its text form, trimmed.
QString asString(const QJsonValue &value);
// asString, with "" as none.
std::optional<QString> asOptionalString(const QJsonValue &value);
// An integer as is; another number truncated toward zero; otherwise the text as an optional sign
// followed by decimal digits or by "0x" and hexadecimal digits; 0 when that fails.
qint64 asInt(const QJsonValue &value);
// An object as is; anything else {}.
QJsonObject asMap(const QJsonValue &value);
} // namespace contract_json

struct DashboardSummaryDto
{
    QString kind = QStringLiteral("institution");
    QString title = QStringLiteral("Kestrova");
    QString subtitle;
    qint64 totalStudents = 0;
    qint64 totalSpaces = 0;
    qint64 totalSessions = 0;
    qint64 totalCatchups = 0;
    std::optional<QString> activeDayIso;

    static DashboardSummaryDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The DTO's own kind text is not used: the record gets `kind`.
    DashboardSummary toDomain(DashboardKind kind) const;

    bool operator==(const DashboardSummaryDto &) const = default;
};

struct TeachingSpaceDto
{
    QString slug;
    QString name;
    qint64 capacity = 0;
    QString colour;
    QString therapistSlug;

    static TeachingSpaceDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    TeachingSpace toDomain() const;

    bool operator==(const TeachingSpaceDto &) const = default;
};

struct ClassSessionDto
{
    QString slug;
    QString name;
    QString code;
    QString colour;
    qint64 duration = 0;
    QString language;
    QString levelCode;
    QString teachingSpaceSlug;

    static ClassSessionDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    ClassSession toDomain() const;

    bool operator==(const ClassSessionDto &) const = default;
};

struct CatchupDto
{
    QString slug;
    QString studentSlug;
    QString day;
    QString slot;
    QString target = QStringLiteral("center");
    std::optional<QString> guardianId;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> status;
    std::optional<QString> submittedAt;
    std::optional<QJsonObject> result;

    static CatchupDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    Catchup toDomain() const;

    bool operator==(const CatchupDto &) const = default;
};

struct StudentSummaryDto
{
    QString slug;
    QString displayName;
    std::optional<QString> levelCode;
    std::optional<QString> storyCode;

    static StudentSummaryDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    StudentSummary toDomain() const;

    bool operator==(const StudentSummaryDto &) const = default;
};

struct RosterRowDto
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
    // Read only from rows whose "source" is the school-management schedules or a roster override;
    // written flat beside the row's own keys.
    std::optional<QJsonObject> zentaroBooking;

    static RosterRowDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    RosterRow toDomain() const;

    bool operator==(const RosterRowDto &) const = default;
};

struct RosterDayDto
{
    QString day;
    QString weekDay;
    QList<RosterRowDto> rows;
    // Set only by the integer 1; the record does not carry it.
    bool rosterOverrideVersion = false;

    static RosterDayDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    RosterDay toDomain() const;

    bool operator==(const RosterDayDto &) const = default;
};

struct DashboardSnapshotDto
{
    DashboardSummaryDto summary;
    QList<TeachingSpaceDto> teachingSpaces;
    QList<ClassSessionDto> classSessions;
    QList<CatchupDto> catchups;
    QList<StudentSummaryDto> students;
    std::optional<RosterDayDto> rosterDay;

    static DashboardSnapshotDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The same bytes as QJsonDocument(toJson()).toJson(QJsonDocument::Compact), written directly:
    // a large centre's snapshot is written on every dashboard load.
    QByteArray toCompactJson() const;
    // `kind` is handed on to the summary.
    DashboardSnapshot toDomain(DashboardKind kind) const;

    bool operator==(const DashboardSnapshotDto &) const = default;
};
