#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One headline figure of a learner: the newest value, the one before it and a tested value.
struct StudentMetric
{
    std::optional<qint64> current;
    std::optional<qint64> tested;
    std::optional<qint64> previous;
    // Appended when shown: "%" for percentages, empty for speeds.
    QString unit;

    // "--" when absent, else the digits followed by the unit.
    QString display(std::optional<qint64> value) const;
    QString currentDisplay() const { return display(current); }
    QString previousDisplay() const { return display(previous); }
    QString testedDisplay() const { return display(tested); }
};

// A learner's result rows (local results, cloud results, home-lesson results) ordered newest
// first with duplicates removed, and the five headline metrics read from them. Pure: the
// caller's rows are never changed.
class StudentResultMetrics
{
public:
    StudentResultMetrics(const QList<QVariantMap> &rows, const QString &studentSlug,
                         const std::optional<QVariantMap> &student = std::nullopt);

    const QList<QVariantMap> &results() const { return m_results; }
    const StudentMetric &reading() const { return m_reading; }
    const StudentMetric &perceptReading() const { return m_perceptReading; }
    const StudentMetric &comprehension() const { return m_comprehension; }
    const StudentMetric &spelling() const { return m_spelling; }
    const StudentMetric &perceptualSpelling() const { return m_perceptualSpelling; }

    // Distinct non-empty session ids of the "lesson_done" rows.
    int completedSessions() const;

    // The "type" text, trimmed and lower-cased.
    static QString typeOf(const QVariantMap &row);
    // A non-negative decimal read from the value's text form, rounded half away from zero;
    // absent when unreadable, negative, not finite or above `max` (checked before rounding).
    static std::optional<qint64> number(const QVariant &value, std::optional<double> max = std::nullopt);
    // Milliseconds since the epoch of the row's first readable time, 0 when none reads.
    static qint64 dateKey(const QVariantMap &row);
    // dateKey of every row, read in one pass (far faster over many rows with local times).
    static QList<qint64> dateKeys(const QList<QVariantMap> &rows);
    // Rows with equal keys are the same result.
    static QString resultKey(const QVariantMap &row);
    // The learner's rows (and rows naming no learner), newest first, one per result key, as copies.
    static QList<QVariantMap> orderedResults(const QList<QVariantMap> &rows, const QString &studentSlug);
    static std::optional<qint64> readingWpm(const QVariantMap &row, bool allowScore = true);
    static std::optional<qint64> perceptReadingLpm(const QVariantMap &row);
    static std::optional<qint64> percent(const QVariantMap &row);

    // An ISO-8601 date or date-time (blank or "T" separator, optional fraction, "Z" or offset;
    // no zone means local time); invalid when the text is none.
    static QDateTime parseDateTime(const QString &text);

private:
    QList<QVariantMap> m_results;
    StudentMetric m_reading;
    StudentMetric m_perceptReading;
    StudentMetric m_comprehension;
    StudentMetric m_spelling;
    StudentMetric m_perceptualSpelling;
};
