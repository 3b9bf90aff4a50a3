#pragma once

#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"

#include <QList>
#include <QString>

#include <variant>

// One skill value of one module round of a saved check.
struct ArcadeCheckMetric
{
    ArcadeGameSession module;
    QString skill;
    double value = 0;

    // The module's game id, ":" and the skill.
    QString key() const { return module.gameId() + QLatin1Char(':') + skill; }
};

// A saved check of either kind: a quick reading check or a battery check, with one face for the
// check history.
class ArcadeSavedCheck
{
public:
    explicit ArcadeSavedCheck(QuickReadingCheckResult reading);
    explicit ArcadeSavedCheck(ArcadeAssessmentResult battery);

    // The wrapped result of that kind, or null.
    const QuickReadingCheckResult *reading() const;
    const ArcadeAssessmentResult *battery() const;

    QString playerId() const;
    QString checkId() const;
    QString resultId() const;
    ArcadeTime completedAt() const;
    // The reading check's one round, or the battery's module rounds.
    QList<ArcadeGameSession> modules() const;
    int difficulty() const;
    QString language() const;
    // One per skill result of each module, modules in order, skills in the round's order.
    QList<ArcadeCheckMetric> metrics() const;

    // The same player and check, and either two comparable battery results or two reading checks
    // with equal difficulty, language, content and measurement versions; never one of each.
    bool isComparableTo(const ArcadeSavedCheck &other) const;

private:
    std::variant<QuickReadingCheckResult, ArcadeAssessmentResult> m_result;
};
