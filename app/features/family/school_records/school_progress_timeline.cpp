/*
 * Groups school marks into series that can be compared over time, either across saved records or
 * across the terms of one report draft. fromRecords and fromDraft both settle the full ordered
 * list of dates first, then pass the marks through add, which files each one under a subject key
 * and a slot index into that list. The dates must be complete before the first add, because a
 * subject's series is sized from them. Subjects are sorted last, and percent, at and changeAt then
 * read the finished series without changing it.
 */
#include "features/family/school_records/school_progress_timeline.h"

#include "features/family/school_records/school_report_reader.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonDocument>

#include <algorithm>

namespace {
// Order in which the label joins its parts. schoolInsightContext has its own list in a different
// order, and that one decides the grouping key.
const char *const kTimelineContextKeys[] = {"school", "stage", "grade", "language", "curriculum"};

QString compactTimelineJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString recordText(const SchoolRecord &record, const char *key)
{
    return record.data().value(QLatin1String(key)).toString();
}

// Marks share a series only when subject, kind, out-of and scale all agree, so a score out of 50
// and one out of 20 in the same subject stay apart. A score out of 50 without a scale gives
// ["Maths","score",50,null]. JSON quotes the subject, so punctuation in it cannot run into the
// next part.
QString progressSubjectKey(const QString &subject, const QJsonObject &measure)
{
    const QJsonValue outOf = measure.value(QStringLiteral("outOf"));
    const QJsonValue scale = measure.value(QStringLiteral("scale"));
    return compactTimelineJson(QJsonArray{subject, measure.value(QStringLiteral("kind")),
                              outOf.isDouble() ? QJsonValue(outOf.toDouble()) : QJsonValue(QJsonValue::Null),
                              scale.isString() ? scale : QJsonValue(QJsonValue::Null)});
}
} // namespace

// A score of 18 out of 24 gives 18 / 24 * 100 = 75. A missing or non-numeric outOf reads as 0 and
// gives none, which avoids dividing by zero.
std::optional<double> SchoolProgressPoint::percent() const
{
    const QString kind = measure.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("percentage"))
        return measure.value(QStringLiteral("value")).toDouble();
    if (kind == QLatin1String("score")) {
        const double outOf = measure.value(QStringLiteral("outOf")).toDouble();
        if (outOf <= 0)
            return std::nullopt;
        return measure.value(QStringLiteral("earned")).toDouble() / outOf * 100;
    }
    return std::nullopt;
}

std::optional<SchoolProgressPoint> SchoolProgressSubject::at(qsizetype slot) const
{
    // Two marks on one date leave no single value to show, so such a slot answers none, just as an
    // empty one does.
    if (slot < 0 || slot >= series.size() || series.at(slot).size() != 1)
        return std::nullopt;
    return series.at(slot).first();
}

std::optional<double> SchoolProgressSubject::changeAt(qsizetype slot) const
{
    // Slot 0 has nothing before it. With leadingUnlabelled, slot 0 holds the marks without a term,
    // so slot 1 has no earlier term to compare with either.
    if (slot <= 0 || (slot == 1 && leadingUnlabelled))
        return std::nullopt;
    // Gaps are not bridged: with marks in slots 0 and 2 but none in 1, slot 2 reports no change.
    // 60 percent followed by 72 gives 12.
    const std::optional<SchoolProgressPoint> previous = at(slot - 1);
    const std::optional<SchoolProgressPoint> current = at(slot);
    if (!previous || !current)
        return std::nullopt;
    const std::optional<double> before = previous->percent();
    const std::optional<double> now = current->percent();
    if (!before || !now)
        return std::nullopt;
    return *now - *before;
}

bool SchoolProgressSubject::numeric() const
{
    const QString kind = measure.value(QStringLiteral("kind")).toString();
    return kind == QLatin1String("percentage") || kind == QLatin1String("score");
}

SchoolProgressTimeline::SchoolProgressTimeline(QString key, QString label, QStringList dates, bool draft, QJsonObject context)
    : m_key(std::move(key)), m_label(std::move(label)), m_dates(std::move(dates)), m_draft(draft), m_context(std::move(context))
{
}

void SchoolProgressTimeline::add(qsizetype slot, const QString &subject, const SchoolProgressPoint &point)
{
    // Also catches the -1 that indexOf returns for a date outside the list.
    if (slot < 0 || slot >= m_dates.size())
        return;
    const QString key = progressSubjectKey(subject, point.measure);
    for (SchoolProgressSubject &existing : m_subjects) {
        if (existing.key == key) {
            existing.series[slot].append(point);
            return;
        }
    }
    // The first point's measure stands for the whole subject, since the key already ties kind,
    // out-of and scale together. The series gets an empty list for each date at once, so indexing
    // by a checked slot stays in range.
    SchoolProgressSubject made{key, subject, point.measure, QList<QList<SchoolProgressPoint>>(m_dates.size()), false};
    made.series[slot].append(point);
    m_subjects.append(made);
}

void SchoolProgressTimeline::sortSubjects()
{
    // Stable, so series of one subject with different measures keep the order in which they were
    // first added.
    std::stable_sort(m_subjects.begin(), m_subjects.end(),
                     [](const SchoolProgressSubject &a, const SchoolProgressSubject &b) { return a.subject < b.subject; });
}

QList<SchoolProgressTimeline> SchoolProgressTimeline::fromRecords(const QList<SchoolRecord> &records)
{
    // QHash has no dependable iteration order, so the order in which contexts first appear is kept
    // beside it.
    QStringList order;
    QHash<QString, QList<SchoolRecord>> groups;
    for (const SchoolRecord &record : records) {
        if (!record.current())
            continue;
        // Without school, grade and curriculum a record cannot be matched to others, so its key is
        // built from its id instead. Context keys are JSON arrays and start with a bracket, so the
        // prefix cannot collide with one.
        const bool complete = !recordText(record, "school").trimmed().isEmpty() && !recordText(record, "grade").trimmed().isEmpty()
                              && !recordText(record, "curriculum").trimmed().isEmpty();
        const QString key = complete ? schoolInsightContext(record) : QStringLiteral("incomplete:") + record.id();
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(record);
    }

    QList<SchoolProgressTimeline> timelines;
    for (const QString &key : std::as_const(order)) {
        QList<SchoolRecord> group = groups.value(key);
        // Dates are compared as text, which gives calendar order for the YYYY-MM-DD form. Equal
        // dates keep their input order, so the one given last counts as the latest.
        std::stable_sort(group.begin(), group.end(), [](const SchoolRecord &a, const SchoolRecord &b) {
            return recordText(a, "date") < recordText(b, "date");
        });
        QStringList dates;
        for (const SchoolRecord &record : std::as_const(group)) {
            if (!dates.contains(recordText(record, "date")))
                dates.append(recordText(record, "date"));
        }
        // The group is never empty, since a key enters the order list together with its first
        // record.
        const SchoolRecord &latest = group.last();
        QStringList parts;
        QJsonObject context;
        for (const char *name : kTimelineContextKeys) {
            const QJsonValue value = latest.data().value(QLatin1String(name));
            // A value that is not text is stored as null, so all five keys are present in the
            // context; the label leaves it out.
            context.insert(QLatin1String(name), value.isString() ? value : QJsonValue(QJsonValue::Null));
            if (!value.toString().isEmpty())
                parts.append(value.toString());
        }
        SchoolProgressTimeline timeline(key, parts.join(QStringLiteral(" · ")), dates, false, context);
        for (const SchoolRecord &record : std::as_const(group)) {
            const qsizetype slot = dates.indexOf(recordText(record, "date"));
            for (const QJsonObject &entry : record.entries()) {
                timeline.add(slot, entry.value(QStringLiteral("subject")).toString(),
                             SchoolProgressPoint{entry.value(QStringLiteral("measure")).toObject(), record, std::nullopt});
            }
        }
        timeline.sortSubjects();
        timelines.append(timeline);
    }
    // Each timeline has at least one date, so last() is valid here.
    std::stable_sort(timelines.begin(), timelines.end(), [](const SchoolProgressTimeline &a, const SchoolProgressTimeline &b) {
        return a.dates().last() > b.dates().last();
    });
    return timelines;
}

SchoolProgressTimeline SchoolProgressTimeline::fromDraft(const SchoolReportDraft &draft)
{
    // Takes the last character of the period as the term when it is 1 to 4: "Term 3" gives "3". A
    // period with any other ending, or none at all, gives an empty string.
    const auto digitOf = [](const SuggestedSchoolMark &mark) {
        const QString period = mark.period.value_or(QString());
        if (!period.isEmpty() && period.back() >= QLatin1Char('1') && period.back() <= QLatin1Char('4'))
            return QString(period.back());
        return QString();
    };
    QStringList dates;
    for (const SuggestedSchoolMark &mark : draft.marks()) {
        if (!dates.contains(digitOf(mark)))
            dates.append(digitOf(mark));
    }
    // An empty string sorts before the digits, so marks without a term land in slot 0, which the
    // leadingUnlabelled check below relies on.
    std::sort(dates.begin(), dates.end());

    SchoolProgressTimeline timeline(QStringLiteral("draft"), QString(), dates, true);
    for (const SuggestedSchoolMark &mark : draft.marks())
        timeline.add(dates.indexOf(digitOf(mark)), mark.subject, SchoolProgressPoint{mark.measure, std::nullopt, mark.row.page});
    // Runs after the marks are added, since the subjects do not exist before. With a single slot
    // there is nothing to compare and the flag stays off.
    if (dates.size() >= 2 && dates.first().isEmpty()) {
        for (SchoolProgressSubject &subject : timeline.m_subjects)
            subject.leadingUnlabelled = true;
    }
    timeline.sortSubjects();
    return timeline;
}

// fromRecords compares the result as exact text, so the order of the names is part of the key.
QString schoolInsightContext(const SchoolRecord &record)
{
    QJsonArray parts;
    for (const char *name : {"stage", "school", "grade", "language", "curriculum"})
        parts.append(record.data().value(QLatin1String(name)));
    return compactTimelineJson(parts);
}
