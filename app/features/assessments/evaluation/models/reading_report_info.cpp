/*
 * Turns raw result rows and an assessment into the figures, chart data and labels of a reading
 * report. fromResults() sorts a learner's rows newest first, takes the latest readable values as
 * current and numbers the finished sessions as lessons. The chart class makes line segments, a
 * scale and ticks from those lessons for one metric. The info class compares current with tested
 * values, looking for a current value in the progress first and then in the assessment. An empty
 * optional means unknown and is kept apart from 0.
 */
#include "features/assessments/evaluation/models/reading_report_info.h"

#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {

bool isReadingRowType(const QString &type)
{
    return type == QLatin1String("reading") || type == QLatin1String("reading_test");
}

bool isComprehensionRowType(const QString &type)
{
    return type == QLatin1String("comprehension") || type == QLatin1String("comp");
}

bool isLessonDoneRowType(const QString &type)
{
    return type == QLatin1String("lesson_done");
}

bool rowTypeCarriesLevel(const QString &type)
{
    return isReadingRowType(type) || isComprehensionRowType(type) || isLessonDoneRowType(type);
}

std::optional<qint64> rowComprehension(const QVariantMap &row)
{
    return StudentResultMetrics::number(row.value(QStringLiteral("score")), 100.0);
}

std::optional<qint64> rowReadingLevel(const QVariantMap &row)
{
    return ReadingReportProgress::parseLevel(row.value(QStringLiteral("level")));
}

// The row pointer leads into the caller's list, so it holds only while fromResults() runs. Type
// and date key are worked out once here, which spares the sort from computing them again.
struct ProgressRow
{
    const QVariantMap *row;
    QString type;
    qint64 key;
};

// Rows are kept newest first and point into the dated list of fromResults(). A completedAt without
// a value marks a session with no lesson-done row, which does not become a lesson.
struct ProgressSession
{
    QString session;
    std::optional<qint64> completedAt;
    QList<const ProgressRow *> rows;
};

// The first row that yields a value wins, which is the newest because of the order of group.rows;
// a newer row without a readable value leaves the field open to an older one.
ReadingReportLesson completedLessonOf(const ProgressSession &group, int number)
{
    ReadingReportLesson lesson;
    lesson.lessonNumber = number;
    std::optional<qint64> doneSpeed;
    for (const ProgressRow *entry : group.rows) {
        const QVariantMap &row = *entry->row;
        if (!lesson.readingSpeed && isReadingRowType(entry->type))
            lesson.readingSpeed = StudentResultMetrics::readingWpm(row, true);
        // A lesson-done row's score is the lesson's score, never a speed.
        if (!doneSpeed && isLessonDoneRowType(entry->type))
            doneSpeed = StudentResultMetrics::readingWpm(row, false);
        if (!lesson.comprehension && isComprehensionRowType(entry->type))
            lesson.comprehension = rowComprehension(row);
        if (!lesson.level && rowTypeCarriesLevel(entry->type))
            lesson.level = rowReadingLevel(row);
    }
    // Applied after the loop so that a speed from a reading row wins whatever its time: with 180
    // on a newer lesson-done row and 165 on an older reading row, the lesson gets 165.
    if (!lesson.readingSpeed)
        lesson.readingSpeed = doneSpeed;
    return lesson;
}

// Half away from zero; none for a value no whole number of the report can hold.
std::optional<int> reportWholeNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const double rounded = std::round(*value);
    // Casting a double outside the range of int is undefined, so the check comes first and works
    // on the rounded value: 2147483647.4 passes, 2147483647.5 does not.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// A progress figure as the report shows it; none when it does not fit.
std::optional<int> reportInt(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// A negative input means no figure, but the result may be negative: 80 now against 95 tested gives
// -15. With both inputs at 0 or more, the subtraction cannot overflow.
std::optional<int> reportProgressOf(std::optional<int> current, std::optional<int> tested)
{
    if (!current || !tested || *current < 0 || *tested < 0)
        return std::nullopt;
    return *current - *tested;
}

// Checks for presence, not for a non-zero value, so a 0 early in the list wins over later
// candidates.
template<typename T>
std::optional<T> firstGiven(std::initializer_list<std::optional<T>> candidates)
{
    for (const std::optional<T> &candidate : candidates) {
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}
} // namespace

// Accepts a whole number with an optional word before it and optional zero decimals: "Level 5",
// "vlak3" and "4.00" give 5, 3 and 4. "4.5" and "-2" give none, as does a run of digits too large
// for qint64.
std::optional<qint64> ReadingReportProgress::parseLevel(const QVariant &value)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:level|vlak)?\\s*([0-9]+)(?:\\.0+)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(textOf(value).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 level = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(level) : std::nullopt;
}

ReadingReportProgress ReadingReportProgress::fromResults(const QList<QVariantMap> &rows,
                                                         std::optional<qint64> onlineLevel,
                                                         const QString &studentSlug)
{
    QList<ProgressRow> dated;
    QList<qsizetype> inputIndex;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        const QString slug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
        // A row without a slug is kept and counts for this learner; a different slug excludes it.
        if (!slug.isEmpty() && slug != studentSlug)
            continue;
        dated.append({&row, StudentResultMetrics::typeOf(row), StudentResultMetrics::dateKey(row)});
        inputIndex.append(i);
    }
    // Positions are sorted instead of the rows, so dated and inputIndex stay aligned. Keys 10, 20,
    // 20 at inputs 0, 1, 2 give the order 2, 1, 0; the index settles ties, so std::sort need not
    // be stable.
    QList<qsizetype> order(dated.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Newest first; on equal times the row given later comes first.
    std::sort(order.begin(), order.end(), [&dated, &inputIndex](qsizetype a, qsizetype b) {
        const qint64 keyA = dated.at(a).key;
        const qint64 keyB = dated.at(b).key;
        return keyA != keyB ? keyA > keyB : inputIndex.at(a) > inputIndex.at(b);
    });

    ReadingReportProgress progress;
    progress.onlineLevel = onlineLevel;
    QList<ProgressSession> groups;
    QHash<QString, qsizetype> groupOf;
    // From here on dated must not change, since the groups keep pointers to its elements.
    for (qsizetype position : std::as_const(order)) {
        const ProgressRow &entry = dated.at(position);
        const QVariantMap &row = *entry.row;
        const QString session = textOf(row.value(QStringLiteral("session_id"))).trimmed();
        if (!session.isEmpty()) {
            // The hash stores an index because append() may move the groups in memory; the
            // reference below is taken after the append for the same reason.
            qsizetype index = groupOf.value(session, -1);
            if (index < 0) {
                index = groups.size();
                groupOf.insert(session, index);
                groups.append({session, std::nullopt, {}});
            }
            ProgressSession &group = groups[index];
            group.rows.append(&entry);
            // Keeps the earliest positive time among the lesson-done rows, so a repeated one does
            // not move the lesson later: keys 300, 200, 0 give 200.
            if (isLessonDoneRowType(entry.type)) {
                if (!group.completedAt)
                    group.completedAt = entry.key;
                else if (entry.key > 0 && (*group.completedAt == 0 || entry.key < *group.completedAt))
                    group.completedAt = entry.key;
            }
        }
        // Rows without a session id count here too. The three current figures are searched
        // separately, so they may come from different rows, and a newest row with no readable
        // value is passed over.
        if (!progress.currentReadingSpeed && isReadingRowType(entry.type))
            progress.currentReadingSpeed = StudentResultMetrics::readingWpm(row, true);
        if (!progress.currentComprehension && isComprehensionRowType(entry.type))
            progress.currentComprehension = rowComprehension(row);
        if (!progress.currentLevel && rowTypeCarriesLevel(entry.type))
            progress.currentLevel = rowReadingLevel(row);
    }

    // Pointers into groups are valid because it has stopped growing. Unfinished sessions drop out
    // here, although their rows have already counted towards the current values.
    QList<const ProgressSession *> completed;
    for (const ProgressSession &group : std::as_const(groups)) {
        if (group.completedAt)
            completed.append(&group);
    }
    // Oldest completion first, as lesson numbers follow this order; the session id decides equal
    // times, so the numbering does not depend on the input order.
    std::sort(completed.begin(), completed.end(), [](const ProgressSession *a, const ProgressSession *b) {
        return *a->completedAt != *b->completedAt ? *a->completedAt < *b->completedAt : a->session < b->session;
    });
    for (const ProgressSession *group : std::as_const(completed))
        progress.lessons.append(completedLessonOf(*group, int(progress.lessons.size()) + 1));
    progress.completedLessons = int(progress.lessons.size());
    return progress;
}

// The body reads m_progress, as the progress parameter has been moved from by the time it runs.
ReadingReportChartData::ReadingReportChartData(ReadingReportProgress progress, ReadingReportMetric metric,
                                               std::optional<qint64> tested, std::optional<qint64> aim)
    : m_progress(std::move(progress))
    , m_metric(metric)
    , m_tested(tested)
    , m_aim(aim)
{
    // For speed and level, starting from the tested and aim values keeps both inside the vertical
    // scale even when no lesson reaches them.
    double largest = double(m_tested.value_or(0));
    largest = std::max(largest, double(m_aim.value_or(0)));
    // A lesson without a value breaks the line: 100, 110, none, 120 gives one segment for lessons
    // 1 and 2 and another for lesson 4.
    QList<QPointF> run;
    for (const ReadingReportLesson &lesson : std::as_const(m_progress.lessons)) {
        const std::optional<qint64> value = valueOf(lesson);
        if (!value) {
            if (!run.isEmpty())
                m_segments.append(std::exchange(run, {}));
            continue;
        }
        largest = std::max(largest, double(*value));
        run.append(QPointF(lesson.lessonNumber, double(*value)));
    }
    if (!run.isEmpty())
        m_segments.append(run);

    switch (m_metric) {
    case ReadingReportMetric::comprehension:
        m_maxY = 100;
        break;
    case ReadingReportMetric::readingSpeed:
        // Rounds up to a multiple of 50: 130 gives 150, 150 stays 150, and no data gives 50.
        m_maxY = std::max(50.0, std::ceil(largest / 50.0) * 50.0);
        break;
    case ReadingReportMetric::level:
        m_maxY = std::max(2.0, largest);
        break;
    }
    // Has to follow the switch, as it divides m_maxY. Level steps are whole numbers, so a top of
    // 14 gives 3; the other scales are cut in fifths, so 150 gives 30.
    m_valueInterval = isLevel() ? std::max(1.0, std::ceil(m_maxY / 6.0)) : m_maxY / 5.0;
}

QString ReadingReportChartData::title() const
{
    switch (m_metric) {
    case ReadingReportMetric::readingSpeed:
        return QStringLiteral("Reading speed (WPM)");
    case ReadingReportMetric::comprehension:
        return QStringLiteral("Comprehension (%)");
    case ReadingReportMetric::level:
        break;
    }
    return QStringLiteral("Reading level");
}

QString ReadingReportChartData::unit() const
{
    switch (m_metric) {
    case ReadingReportMetric::readingSpeed:
        return QStringLiteral("WPM");
    case ReadingReportMetric::comprehension:
        return QStringLiteral("%");
    case ReadingReportMetric::level:
        break;
    }
    return QStringLiteral("level");
}

std::optional<qint64> ReadingReportChartData::valueOf(const ReadingReportLesson &lesson) const
{
    switch (m_metric) {
    case ReadingReportMetric::readingSpeed:
        return lesson.readingSpeed;
    case ReadingReportMetric::comprehension:
        return lesson.comprehension;
    case ReadingReportMetric::level:
        break;
    }
    return lesson.level;
}

// Leaves half a step after the last lesson: 8 lessons give 8.5, and none gives 1.5.
double ReadingReportChartData::maxX() const
{
    return double(std::max(qsizetype(1), m_progress.lessons.size())) + 0.5;
}

QList<double> ReadingReportChartData::valueTicks() const
{
    QList<double> ticks;
    // Tick 0 is present because m_maxY is at least 2, so constLast() below has an element. A top
    // of 14 with steps of 3 gives 0, 3, 6, 9, 12 and then 14.
    for (int step = 0; step * m_valueInterval <= m_maxY; ++step)
        ticks.append(step * m_valueInterval);
    if (ticks.constLast() != m_maxY)
        ticks.append(m_maxY);
    return ticks;
}

QList<int> ReadingReportChartData::sessionTicks() const
{
    const int count = int(m_progress.lessons.size());
    if (count == 0)
        return {};
    // Rounds count / 6 up, which limits the list to seven ticks with the last lesson added: 20
    // lessons give step 4 and the ticks 1, 5, 9, 13, 17, 20.
    const int step = std::max(1, (count + 5) / 6);
    QList<int> ticks;
    for (int lesson = 1; lesson <= count; lesson += step)
        ticks.append(lesson);
    if (ticks.constLast() != count)
        ticks.append(count);
    return ticks;
}

// The points are computed from m_assessment, not from the moved parameter, so m_assessment has to
// be declared before m_points in the class.
ReadingReportInfo::ReadingReportInfo(EvaluationSession assessment, std::optional<ReadingReportProgress> progress,
                                     bool useTestedWhenCurrentMissing)
    : m_assessment(std::move(assessment))
    , m_progress(std::move(progress))
    , m_useTestedWhenCurrentMissing(useTestedWhenCurrentMissing)
    , m_points(FinalPointScoreEngine::fromSession(m_assessment))
{
}

std::optional<int> ReadingReportInfo::testedReadingSpeed() const
{
    return reportWholeNumber(m_assessment.gradedReadingSpeed);
}

std::optional<int> ReadingReportInfo::testedComprehension() const
{
    return reportWholeNumber(m_assessment.comprehensionScore);
}

std::optional<int> ReadingReportInfo::testedLevel() const
{
    return m_assessment.readingLevelUsed ? m_assessment.readingLevelUsed : m_assessment.infoTestLevel;
}

// A progress figure that does not fit an int counts as missing, and the next source is tried. When
// a tested speed of 0 or more stands in, progressReadingSpeed() gives 0 instead of no value.
std::optional<int> ReadingReportInfo::currentReadingSpeed() const
{
    return firstGiven<int>({m_progress ? reportInt(m_progress->currentReadingSpeed) : std::nullopt,
                              m_assessment.infoCurrentReadingSpeed,
                              m_useTestedWhenCurrentMissing ? testedReadingSpeed() : std::nullopt});
}

std::optional<int> ReadingReportInfo::currentComprehension() const
{
    return firstGiven<int>({m_progress ? reportInt(m_progress->currentComprehension) : std::nullopt,
                              reportWholeNumber(m_assessment.infoCurrentComprehension),
                              m_useTestedWhenCurrentMissing ? testedComprehension() : std::nullopt});
}

// The online level ranks above the level read from result rows, and both rank above the one in the
// assessment.
std::optional<int> ReadingReportInfo::currentLevel() const
{
    return firstGiven<int>({m_progress ? reportInt(m_progress->onlineLevel) : std::nullopt,
                              m_progress ? reportInt(m_progress->currentLevel) : std::nullopt, m_assessment.infoCurrentLevel,
                              m_useTestedWhenCurrentMissing ? testedLevel() : std::nullopt});
}

std::optional<int> ReadingReportInfo::progressReadingSpeed() const
{
    return reportProgressOf(currentReadingSpeed(), testedReadingSpeed());
}

std::optional<int> ReadingReportInfo::progressComprehension() const
{
    return reportProgressOf(currentComprehension(), testedComprehension());
}

std::optional<int> ReadingReportInfo::progressLevel() const
{
    return reportProgressOf(currentLevel(), testedLevel());
}

QString ReadingReportInfo::levelProgressLabel() const
{
    return formatLevelProgress(progressLevel());
}

const QStringList &ReadingReportInfo::manualKeys()
{
    static const QStringList keys = {
        QStringLiteral("aim_reading_speed"), QStringLiteral("aim_comprehension"), QStringLiteral("aim_level"),
        QStringLiteral("position_1"),        QStringLiteral("position_2"),        QStringLiteral("position_3"),
        QStringLiteral("position_4"),        QStringLiteral("perception_1"),      QStringLiteral("perception_2"),
        QStringLiteral("perception_3"),      QStringLiteral("perception_4"),      QStringLiteral("sequence_1"),
        QStringLiteral("sequence_2"),        QStringLiteral("sequence_3"),        QStringLiteral("sequence_4"),
        QStringLiteral("auditory_1"),        QStringLiteral("auditory_2"),        QStringLiteral("auditory_3"),
        QStringLiteral("auditory_4"),
    };
    return keys;
}

QMap<QString, QString> ReadingReportInfo::manualValues() const
{
    QMap<QString, QString> values;
    for (const QString &key : manualKeys())
        values.insert(key, m_assessment.infoExtras.value(key, QStringLiteral("")));
    return values;
}

// A listed key missing from values keeps its old entry, blank text removes it, and other text is
// stored trimmed. With aim_level at "5", passing " 6 " stores "6" and passing " " deletes the
// entry. Extras under other keys are carried over.
QMap<QString, QString> ReadingReportInfo::updatedManualValues(const QMap<QString, QString> &values) const
{
    QMap<QString, QString> extras = m_assessment.infoExtras;
    for (const QString &key : manualKeys()) {
        const auto given = values.constFind(key);
        if (given == values.cend())
            continue;
        const QString value = given->trimmed();
        if (value.isEmpty())
            extras.remove(key);
        else
            extras.insert(key, value);
    }
    return extras;
}

QString ReadingReportInfo::formatProgress(std::optional<int> value, const QString &suffix)
{
    if (!value)
        return QString();
    return (*value >= 1 ? QStringLiteral("+") : QString()) + QString::number(*value) + suffix;
}

// A value of 1 gives "+1 level", -1 gives "-1 level" and 0 gives "0 levels"; without a value the
// result is a null string, with no suffix.
QString ReadingReportInfo::formatLevelProgress(std::optional<int> value)
{
    const bool single = value && (*value == 1 || *value == -1);
    return formatProgress(value, single ? QStringLiteral(" level") : QStringLiteral(" levels"));
}

std::optional<int> ReadingReportInfo::parseCurrent(const QString &text, std::optional<double> max)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || (max && value > *max))
        return std::nullopt;
    return reportWholeNumber(value);
}
