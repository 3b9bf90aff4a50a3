// Conversions between the dashboard records and their JSON twins. Every field is copied as it is,
// except: a catch-up's DTO `slug` is the record's `id`; the summary record takes the kind its
// caller names and the DTO gets the kind's name; the roster day's override flag stays with the DTO.
#include "backend/app_contract/dashboard_dtos.h"
#include "backend/app_contract/dashboard_models.h"

namespace {

template<typename Record, typename Dto>
QList<Record> recordsOf(const QList<Dto> &dtos)
{
    QList<Record> out;
    out.reserve(dtos.size());
    for (const Dto &dto : dtos)
        out.append(dto.toDomain());
    return out;
}

// The way back, with Dto named by the caller and Record deduced. No kind is needed in this
// direction, since the summary record carries its own.
template<typename Dto, typename Record>
QList<Dto> dtosOf(const QList<Record> &records)
{
    QList<Dto> out;
    out.reserve(records.size());
    for (const Record &record : records)
        out.append(record.toDto());
    return out;
}

} // namespace

// --- JSON twin to record ---

DashboardSummary DashboardSummaryDto::toDomain(DashboardKind kind) const
{
    // The initialisers here and below name the members of Fields and must follow their declared
    // order. A member left out still compiles and silently takes its default, so a new field has
    // to be added in both directions or its value is lost on the way.
    return DashboardSummary({
        .kind = kind,
        .title = title,
        .subtitle = subtitle,
        .totalStudents = totalStudents,
        .totalSpaces = totalSpaces,
        .totalSessions = totalSessions,
        .totalCatchups = totalCatchups,
        .activeDayIso = activeDayIso,
    });
}

TeachingSpace TeachingSpaceDto::toDomain() const
{
    return TeachingSpace({
        .slug = slug,
        .name = name,
        .capacity = capacity,
        .colour = colour,
        .therapistSlug = therapistSlug,
    });
}

ClassSession ClassSessionDto::toDomain() const
{
    return ClassSession({
        .slug = slug,
        .name = name,
        .code = code,
        .colour = colour,
        .duration = duration,
        .language = language,
        .levelCode = levelCode,
        .teachingSpaceSlug = teachingSpaceSlug,
    });
}

// The optional fields are copied as optionals, so a title that is none stays none and an empty
// title stays an empty text; the two never merge here.
Catchup CatchupDto::toDomain() const
{
    return Catchup({
        .id = slug,
        .studentSlug = studentSlug,
        .day = day,
        .slot = slot,
        .target = target,
        .guardianId = guardianId,
        .title = title,
        .body = body,
        .status = status,
        .submittedAt = submittedAt,
        .result = result,
    });
}

StudentSummary StudentSummaryDto::toDomain() const
{
    return StudentSummary({
        .slug = slug,
        .displayName = displayName,
        .levelCode = levelCode,
        .storyCode = storyCode,
    });
}

// The row's own day and week day are passed on even when they are none; they are not filled in
// from the roster day that holds the row.
RosterRow RosterRowDto::toDomain() const
{
    return RosterRow({
        .slot = slot,
        .studentSlug = studentSlug,
        .studentNumber = studentNumber,
        .day = day,
        .weekDay = weekDay,
        .displayName = displayName,
        .teachingSpaceSlug = teachingSpaceSlug,
        .classSessionSlug = classSessionSlug,
        .status = status,
        .target = target,
        .zentaroBooking = zentaroBooking,
    });
}

// Two DTOs that differ only in rosterOverrideVersion give equal records, so code that needs the
// flag has to read it before converting.
RosterDay RosterDayDto::toDomain() const
{
    return RosterDay({
        .day = day,
        .weekDay = weekDay,
        .rows = recordsOf<RosterRow>(rows),
    });
}

DashboardSnapshot DashboardSnapshotDto::toDomain(DashboardKind kind) const
{
    // No roster day stays none, which is different from a roster day with an empty list of rows.
    // The local holds the converted day so that it can be moved into the snapshot below.
    std::optional<RosterDay> day;
    if (rosterDay)
        day = rosterDay->toDomain();
    // The kind goes to the summary only; the lists and the roster day are converted the same way
    // for both kinds.
    return DashboardSnapshot({
        .summary = summary.toDomain(kind),
        .teachingSpaces = recordsOf<TeachingSpace>(teachingSpaces),
        .classSessions = recordsOf<ClassSession>(classSessions),
        .catchups = recordsOf<Catchup>(catchups),
        .students = recordsOf<StudentSummary>(students),
        .rosterDay = std::move(day),
    });
}

// --- record to JSON twin ---

DashboardSummaryDto DashboardSummary::toDto() const
{
    // The record's values replace the DTO's own defaults even when they are empty: a default-built
    // summary record gives a DTO with an empty title, not the title a fresh DTO starts with.
    return DashboardSummaryDto{
        .kind = dashboardKindName(m.kind),
        .title = m.title,
        .subtitle = m.subtitle,
        .totalStudents = m.totalStudents,
        .totalSpaces = m.totalSpaces,
        .totalSessions = m.totalSessions,
        .totalCatchups = m.totalCatchups,
        .activeDayIso = m.activeDayIso,
    };
}

TeachingSpaceDto TeachingSpace::toDto() const
{
    return TeachingSpaceDto{
        .slug = m.slug,
        .name = m.name,
        .capacity = m.capacity,
        .colour = m.colour,
        .therapistSlug = m.therapistSlug,
    };
}

ClassSessionDto ClassSession::toDto() const
{
    return ClassSessionDto{
        .slug = m.slug,
        .name = m.name,
        .code = m.code,
        .colour = m.colour,
        .duration = m.duration,
        .language = m.language,
        .levelCode = m.levelCode,
        .teachingSpaceSlug = m.teachingSpaceSlug,
    };
}

CatchupDto Catchup::toDto() const
{
    return CatchupDto{
        .slug = m.id,
        .studentSlug = m.studentSlug,
        .day = m.day,
        .slot = m.slot,
        .target = m.target,
        .guardianId = m.guardianId,
        .title = m.title,
        .body = m.body,
        .status = m.status,
        .submittedAt = m.submittedAt,
        .result = m.result,
    };
}

StudentSummaryDto StudentSummary::toDto() const
{
    return StudentSummaryDto{
        .slug = m.slug,
        .displayName = m.displayName,
        .levelCode = m.levelCode,
        .storyCode = m.storyCode,
    };
}

RosterRowDto RosterRow::toDto() const
{
    return RosterRowDto{
        .slot = m.slot,
        .studentSlug = m.studentSlug,
        .studentNumber = m.studentNumber,
        .day = m.day,
        .weekDay = m.weekDay,
        .displayName = m.displayName,
        .teachingSpaceSlug = m.teachingSpaceSlug,
        .classSessionSlug = m.classSessionSlug,
        .status = m.status,
        .target = m.target,
        .zentaroBooking = m.zentaroBooking,
    };
}

RosterDayDto RosterDay::toDto() const
{
    return RosterDayDto{
        .day = m.day,
        .weekDay = m.weekDay,
        .rows = dtosOf<RosterRowDto>(m.rows),
        .rosterOverrideVersion = false,
    };
}

DashboardSnapshotDto DashboardSnapshot::toDto() const
{
    std::optional<RosterDayDto> day;
    if (m.rosterDay)
        day = m.rosterDay->toDto();
    return DashboardSnapshotDto{
        .summary = m.summary.toDto(),
        .teachingSpaces = dtosOf<TeachingSpaceDto>(m.teachingSpaces),
        .classSessions = dtosOf<ClassSessionDto>(m.classSessions),
        .catchups = dtosOf<CatchupDto>(m.catchups),
        .students = dtosOf<StudentSummaryDto>(m.students),
        .rosterDay = std::move(day),
    };
}
