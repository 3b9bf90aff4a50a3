#pragma once

#include "features/family/school_records/school_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SchoolReportDraft;

// One mark on a timeline: a copy of the entry's or suggestion's measure, with where it came from.
struct SchoolProgressPoint
{
    QJsonObject measure;
    std::optional<SchoolRecord> record;
    std::optional<int> page;

    // Percentages and scores in percent; symbols and observations have none.
    std::optional<double> percent() const;
};

// One subject marked one way (kind, out-of and scale), one slot of points per date.
struct SchoolProgressSubject
{
    QString key;
    QString subject;
    QJsonObject measure;
    QList<QList<SchoolProgressPoint>> series;
    // Marks without a term in a draft are never compared with term marks.
    bool leadingUnlabelled = false;

    // The point when the slot holds exactly one.
    std::optional<SchoolProgressPoint> at(qsizetype slot) const;
    // Percentage points from the slot just before; none where either has no single numeric point.
    std::optional<double> changeAt(qsizetype slot) const;
    bool numeric() const;
};

// The comparable marks of one school context (or of one report draft) over its dates.
class SchoolProgressTimeline
{
public:
    SchoolProgressTimeline(QString key, QString label, QStringList dates, bool draft = false, QJsonObject context = {});

    // Current records only, one timeline per context, the one with the latest date first.
    static QList<SchoolProgressTimeline> fromRecords(const QList<SchoolRecord> &records);
    static SchoolProgressTimeline fromDraft(const SchoolReportDraft &draft);

    const QString &key() const { return m_key; }
    const QString &label() const { return m_label; }
    const QStringList &dates() const { return m_dates; }
    bool draft() const { return m_draft; }
    // school, stage, grade, language and curriculum of the latest record; empty for a draft.
    const QJsonObject &context() const { return m_context; }
    const QList<SchoolProgressSubject> &subjects() const { return m_subjects; }

    void add(qsizetype slot, const QString &subject, const SchoolProgressPoint &point);

private:
    void sortSubjects();

    QString m_key;
    QString m_label;
    QStringList m_dates;
    bool m_draft = false;
    QJsonObject m_context;
    QList<SchoolProgressSubject> m_subjects;
};

// The comparable context of a record: compact JSON of [stage, school, grade, language, curriculum].
QString schoolInsightContext(const SchoolRecord &record);
