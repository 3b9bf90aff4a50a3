/*
 * Sorts a family mission into its group, reads the Reduz it paid and its completion time, and
 * joins two mission lists without repeats. Each read goes back to the mission map, so nothing is
 * cached, and a payment or time of the wrong type or range comes back as no value, not as an
 * error. Whole numbers and occurrences are read through ZoriAttemptRecords.
 */
#include "features/family/zori_hub/zori_mission_presentation.h"

#include "features/family/zori_hub/zori_attempt_records.h"

#include <QSet>

#include <cmath>

namespace {

// The largest instant a date may hold, in milliseconds from the epoch.
constexpr double kZmpLargestDateMs = 8640000000000000.0;

bool zmpIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The occurrence follows the last colon, so an id that itself holds colons stays distinct; id "m1"
// with occurrence 2 gives "m1:2".
QString zmpKey(const QVariantMap &mission)
{
    return mission.value(QStringLiteral("id")).toString() + QLatin1Char(':')
        + QString::number(ZoriAttemptRecords::occurrence(mission));
}

} // namespace

QString toString(ZoriMissionGroup group)
{
    switch (group) {
    case ZoriMissionGroup::running:
        return QStringLiteral("ZoriMissionGroup.running");
    case ZoriMissionGroup::incomplete:
        return QStringLiteral("ZoriMissionGroup.incomplete");
    case ZoriMissionGroup::completed:
        return QStringLiteral("ZoriMissionGroup.completed");
    }
    return {};
}

ZoriMissionGroup ZoriMissionPresentation::group() const
{
    const QString status = m_mission.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("ACTIVE"))
        return ZoriMissionGroup::running;
    if (status == QLatin1String("APPROVED"))
        return ZoriMissionGroup::completed;
    // A missing status reads as empty text and lands here, as does "active", because the
    // comparison is case-sensitive.
    return ZoriMissionGroup::incomplete;
}

std::optional<qint64> ZoriMissionPresentation::awardedReduz() const
{
    if (m_mission.value(QStringLiteral("status")).toString() != QLatin1String("APPROVED"))
        return std::nullopt;
    const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(m_mission.value(QStringLiteral("stars")));
    if (!stars || *stars < 0)
        return std::nullopt;
    return stars;
}

std::optional<QDateTime> ZoriMissionPresentation::completedAt() const
{
    // Presence decides, not usability: a "completedAtMs" that holds text or null gives no date,
    // even beside a good "approvedAtMs".
    const QString key = m_mission.contains(QStringLiteral("completedAtMs")) ? QStringLiteral("completedAtMs")
                                                                            : QStringLiteral("approvedAtMs");
    const QVariant value = m_mission.value(key);
    if (!zmpIsNumber(value))
        return std::nullopt;
    const double ms = value.toDouble();
    // NaN would pass both range comparisons, so finiteness is tested too. The range must hold
    // before the cast below, since converting a double that does not fit qint64 is undefined. A
    // value of -0.5 is refused here, not cut to 0.
    if (!std::isfinite(ms) || ms < 0 || ms > kZmpLargestDateMs)
        return std::nullopt;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(ms)));
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

QList<QVariantMap> ZoriMissionPresentation::merge(const QList<QVariantMap> &first, const QList<QVariantMap> &second)
{
    QList<QVariantMap> merged;
    QSet<QString> seen;
    for (const QList<QVariantMap> *list : {&first, &second}) {
        for (const QVariantMap &mission : *list) {
            const QString key = zmpKey(mission);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            merged.append(mission);
        }
    }
    return merged;
}
