#pragma once

#include <QList>
#include <QPointF>
#include <QString>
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
