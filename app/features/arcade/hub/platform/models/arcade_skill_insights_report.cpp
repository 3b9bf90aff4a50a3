/*
 * Checks the identity a report is scoped to and maps insight statuses to their text keys.
 */
#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"

#include "core/app_exception.h"

ArcadeInsightScope::ArcadeInsightScope(QString accountScope, QString playerId)
    : m_accountScope(std::move(accountScope))
    , m_playerId(std::move(playerId))
{
    // Tests the members because the parameters have been moved from. Trimming serves the test
    // only: " a " passes and is kept with its spaces.
    if (m_accountScope.trimmed().isEmpty() || m_playerId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("A scoped Arcade player is required."));
}

QString arcadeInsightStatusName(ArcadeInsightStatus status)
{
    switch (status) {
    case ArcadeInsightStatus::insufficientEvidence:
        return QStringLiteral("insufficientEvidence");
    case ArcadeInsightStatus::buildingEvidence:
        return QStringLiteral("buildingEvidence");
    case ArcadeInsightStatus::needsAttention:
        return QStringLiteral("needsAttention");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}
