/*
 * Derives the figures of a reading report from one assessment session and optional lesson
 * progress. Tested values come from the session; current values take the first source that has
 * one, and progress is current minus tested. The manual fields live in the session's infoExtras
 * under a fixed key list, and edits are returned as a new map, never written to the session.
 * Absence travels as an empty optional up to the formatters, which turn it into an empty string.
 */
#include "features/report_cards/models/reading_report_info.h"

#include <cmath>
#include <limits>

namespace {
// Half away from zero; none for a value no whole number of the report can hold.
std::optional<int> reportWholeNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // The range is tested on the double before the cast, since casting a value outside int is
    // undefined. 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(*value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// A negative input counts as missing, but the result may be negative: current 90 against tested
// 120 gives -30.
std::optional<int> reportProgressOf(std::optional<int> current, std::optional<int> tested)
{
    if (!current || !tested || *current < 0 || *tested < 0)
        return std::nullopt;
    return *current - *tested;
}

// Only presence decides, so a given 0 wins over later candidates.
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

// m_points is computed from the member because the parameter has been moved from; m_assessment
// must therefore be declared before m_points, as members initialise in declaration order.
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

// readingLevelUsed takes precedence over infoTestLevel.
std::optional<int> ReadingReportInfo::testedLevel() const
{
    return m_assessment.readingLevelUsed ? m_assessment.readingLevelUsed : m_assessment.infoTestLevel;
}

// Order: lesson progress, the session's own current value, then the tested speed if the fallback
// flag is set. With that last one, progress comes out as 0 instead of none.
std::optional<int> ReadingReportInfo::currentReadingSpeed() const
{
    return firstGiven<int>({m_progress ? m_progress->currentReadingSpeed : std::nullopt,
                              m_assessment.infoCurrentReadingSpeed,
                              m_useTestedWhenCurrentMissing ? testedReadingSpeed() : std::nullopt});
}

std::optional<int> ReadingReportInfo::currentComprehension() const
{
    return firstGiven<int>({m_progress ? m_progress->currentComprehension : std::nullopt,
                              reportWholeNumber(m_assessment.infoCurrentComprehension),
                              m_useTestedWhenCurrentMissing ? testedComprehension() : std::nullopt});
}

// Unlike speed and comprehension, this has two progress sources, and the online level outranks the
// level from the lessons.
std::optional<int> ReadingReportInfo::currentLevel() const
{
    return firstGiven<int>({m_progress ? m_progress->onlineLevel : std::nullopt,
                              m_progress ? m_progress->currentLevel : std::nullopt, m_assessment.infoCurrentLevel,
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

// Each manual key is present in the result, with an empty string where the session has no entry.
QMap<QString, QString> ReadingReportInfo::manualValues() const
{
    QMap<QString, QString> values;
    for (const QString &key : manualKeys())
        values.insert(key, m_assessment.infoExtras.value(key, QStringLiteral("")));
    return values;
}

// Starts from a copy of the extras, so entries outside manualKeys() survive. A key missing from
// `values` keeps its old entry, a blank one is removed, others are stored trimmed; unknown keys in
// `values` are ignored.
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

// Only positive values need a sign added, as QString::number writes the minus itself: 5 gives
// "+5", 0 gives "0", -3 gives "-3", each followed by the suffix.
QString ReadingReportInfo::formatProgress(std::optional<int> value, const QString &suffix)
{
    if (!value)
        return QString();
    return (*value >= 1 ? QStringLiteral("+") : QString()) + QString::number(*value) + suffix;
}

// 1 gives "+1 level", -1 gives "-1 level" and 0 gives "0 levels"; no value stays empty.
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
