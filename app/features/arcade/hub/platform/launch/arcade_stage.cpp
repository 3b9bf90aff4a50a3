/*
 * Converts a ladder stage between its level and stage pair, its ordinal and its text key, and
 * builds the fields that tie a game to it.
 */
#include "features/arcade/hub/platform/launch/arcade_stage.h"

#include "core/app_exception.h"

#include <QRegularExpression>

QString ArcadeStage::key() const
{
    return QString::number(m_level) + QLatin1Char(':') + QString::number(m_stage);
}

std::optional<ArcadeStage> ArcadeStage::next() const
{
    // An out-of-range stage also has no successor, so fromOrdinal cannot throw here.
    if (!valid() || isLast())
        return std::nullopt;
    return fromOrdinal(ordinal() + 1);
}

ArcadeStage ArcadeStage::fromOrdinal(int n)
{
    if (n < 1 || n > lastOrdinal)
        throw ArgumentError(QStringLiteral("Invalid stage ordinal: %1").arg(n));
    // Both parts count from 1: ordinal 7 gives 6 / 3 + 1 = 3 and 6 % 3 + 1 = 1, stage 3:1.
    return ArcadeStage((n - 1) / stagesPerLevel + 1, (n - 1) % stagesPerLevel + 1);
}

std::optional<ArcadeStage> ArcadeStage::fromKey(const QString &key)
{
    // One digit on each side is what lets characters 0 and 2 be read as whole numbers; the ranges
    // repeat levels and stagesPerLevel and must change with them.
    static const QRegularExpression pattern(QStringLiteral("^[1-5]:[1-3]$"));
    if (!pattern.match(key).hasMatch())
        return std::nullopt;
    return ArcadeStage(key.at(0).digitValue(), key.at(2).digitValue());
}

OrderedJsonObject ArcadeStage::binding(const QString &gameId, int track) const
{
    OrderedJsonObject binding;
    binding.insert(QStringLiteral("track"), qlonglong(track));
    binding.insert(QStringLiteral("version"), kBindingVersion);
    binding.insert(QStringLiteral("game"), gameId);
    binding.insert(QStringLiteral("level"), qlonglong(m_level));
    binding.insert(QStringLiteral("stage"), qlonglong(m_stage));
    binding.insert(QStringLiteral("policyFingerprint"), kPolicyFingerprint);
    return binding;
}
