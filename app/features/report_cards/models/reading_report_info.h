#pragma once

#include "evaluation/engine/final_point_score_engine.h"
#include "evaluation/models/evaluation_session.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One completed lesson session of a learner, numbered from 1 in completion order.
struct ReadingReportLesson
{
    int lessonNumber = 0;
    std::optional<int> readingSpeed;
    std::optional<int> comprehension;
    std::optional<int> level;

    bool operator==(const ReadingReportLesson &) const = default;
};

// A learner's lesson-by-lesson reading progress.
struct ReadingReportProgress
{
    int completedLessons = 0;
    std::optional<int> currentReadingSpeed;
    std::optional<int> currentComprehension;
    std::optional<int> currentLevel;
    std::optional<int> onlineLevel;
    QList<ReadingReportLesson> lessons;

    bool operator==(const ReadingReportProgress &) const = default;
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
    std::optional<int> testedLevel() const;

    EvaluationSession m_assessment;
    std::optional<ReadingReportProgress> m_progress;
    bool m_useTestedWhenCurrentMissing;
    FinalPointScores m_points;
};
