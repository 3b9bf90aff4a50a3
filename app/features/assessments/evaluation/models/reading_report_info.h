#pragma once

#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One completed lesson session of a learner, numbered from 1 in completion order.
struct ReadingReportLesson
{
    int lessonNumber = 0;
    std::optional<qint64> readingSpeed;
    std::optional<qint64> comprehension;
    std::optional<qint64> level;

    friend bool operator==(const ReadingReportLesson &, const ReadingReportLesson &) = default;
};

// A learner's reading lesson by lesson, read from result rows of any source.
struct ReadingReportProgress
{
    int completedLessons = 0;
    // The newest values over all rows, whether or not they belong to a completed lesson.
    std::optional<qint64> currentReadingSpeed;
    std::optional<qint64> currentComprehension;
    std::optional<qint64> currentLevel;
    std::optional<qint64> onlineLevel;
    QList<ReadingReportLesson> lessons;

    friend bool operator==(const ReadingReportProgress &, const ReadingReportProgress &) = default;

    // Rows of other learners (a non-empty "student_slug" that is not `studentSlug`) are ignored;
    // a lesson is a session with a "lesson_done" row, dated by its earliest one.
    static ReadingReportProgress fromResults(const QList<QVariantMap> &rows, std::optional<qint64> onlineLevel,
                                             const QString &studentSlug);
    // "3", "3.0", "level 3", "Vlak3" give 3; anything else ("3.5", "L3", "level") gives none.
    static std::optional<qint64> parseLevel(const QVariant &value);
};

enum class ReadingReportMetric { readingSpeed, comprehension, level };

// Scale, ticks and line segments of one progress chart.
class ReadingReportChartData
{
public:
    ReadingReportChartData(ReadingReportProgress progress, ReadingReportMetric metric,
                           std::optional<qint64> tested = std::nullopt, std::optional<qint64> aim = std::nullopt);

    const ReadingReportProgress &progress() const { return m_progress; }
    ReadingReportMetric metric() const { return m_metric; }
    std::optional<qint64> tested() const { return m_tested; }
    std::optional<qint64> aim() const { return m_aim; }

    QString title() const;
    QString unit() const;
    bool isComprehension() const { return m_metric == ReadingReportMetric::comprehension; }
    bool isLevel() const { return m_metric == ReadingReportMetric::level; }

    double minX() const { return 0.5; }
    double maxX() const;
    double maxY() const { return m_maxY; }
    double valueInterval() const { return m_valueInterval; }
    QList<double> valueTicks() const;
    QList<int> sessionTicks() const;
    // Runs of consecutive lessons that have a value, as (lesson number, value) points.
    const QList<QList<QPointF>> &segments() const { return m_segments; }

private:
    // The lesson's value for this chart's metric.
    std::optional<qint64> valueOf(const ReadingReportLesson &lesson) const;

    ReadingReportProgress m_progress;
    ReadingReportMetric m_metric;
    std::optional<qint64> m_tested;
    std::optional<qint64> m_aim;
    double m_maxY = 0;
    double m_valueInterval = 1;
    QList<QList<QPointF>> m_segments;
};

// The report values of one assessment: what it tested, where the learner stands now (lesson
// progress, else the values staff entered, else, when allowed, the tested values), the difference,
// and the staff's manual report fields. Whole numbers are rounded half away from zero.
class ReadingReportInfo
{
public:
    ReadingReportInfo(EvaluationSession assessment, std::optional<ReadingReportProgress> progress,
                      bool useTestedWhenCurrentMissing);

    const EvaluationSession &assessment() const { return m_assessment; }
    const std::optional<ReadingReportProgress> &progress() const { return m_progress; }
    bool useTestedWhenCurrentMissing() const { return m_useTestedWhenCurrentMissing; }
    const FinalPointScores &points() const { return m_points; }

    std::optional<int> testedReadingSpeed() const;
    std::optional<int> testedComprehension() const;
    // readingLevelUsed, else infoTestLevel.
    std::optional<int> testedLevel() const;
    std::optional<int> currentReadingSpeed() const;
    std::optional<int> currentComprehension() const;
    std::optional<int> currentLevel() const;
    std::optional<int> progressReadingSpeed() const;
    std::optional<int> progressComprehension() const;
    std::optional<int> progressLevel() const;
    QString levelProgressLabel() const;

    // The 19 manual report fields kept in the assessment's extras, in report order.
    static const QStringList &manualKeys();
    // Every manual field, "" when absent.
    QMap<QString, QString> manualValues() const;
    // A copy of the assessment's extras with the given manual fields trimmed and set, or removed
    // when blank; other extras are kept.
    QMap<QString, QString> updatedManualValues(const QMap<QString, QString> &values) const;

    // "" for none; "+" from 1 up, then the value and the suffix.
    static QString formatProgress(std::optional<int> value, const QString &suffix = QString());
    // formatProgress with " level" for 1 and -1, " levels" otherwise.
    static QString formatLevelProgress(std::optional<int> value);
    // A typed current value: a finite, non-negative number not above `max`, rounded; else none.
    static std::optional<int> parseCurrent(const QString &text, std::optional<double> max = std::nullopt);

private:
    EvaluationSession m_assessment;
    std::optional<ReadingReportProgress> m_progress;
    bool m_useTestedWhenCurrentMissing;
    FinalPointScores m_points;
};
