#pragma once

#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"
#include "features/arcade/hub/platform/services/arcade_saved_check.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class IntNotifier;

using ArcadeOpenGame = std::function<void(const ArcadeGameDefinition &)>;

// How the check history names and dates a check; English only, as the history is.
namespace check_history {
// The check's catalogue title, else "Your check".
QString title(const ArcadeSavedCheck &check);
// "<d>/<m>/<yyyy> · English|Afrikaans · difficulty <n>", the completion in local time.
QString dateLine(const ArcadeSavedCheck &check);
// The skill catalogue's English label, else the id itself.
QString skillLabel(const QString &skill);
// The skill's label for a one-module check, else "<game title>: <label>" ("Activity" for a game
// outside the catalogue).
QString metricLabel(const ArcadeSavedCheck &check, const ArcadeCheckMetric &metric);
// value × 100, halves away from zero.
qint64 percent(double value);
} // namespace check_history

// A player's saved checks in one language, newest first: one panel for each of the newest 12, each
// opening its results on a page of its own, guarded by the player's scope revision.
class ArcadeAssessmentHistory : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShownChecks = 12;

    // Without `revision` the session's revision is followed.
    ArcadeAssessmentHistory(QList<QuickReadingCheckResult> readingResults, QList<ArcadeAssessmentResult> batteryResults,
                            QString language, ArcadeOpenGame onOpenGame, IntNotifier *revision = nullptr,
                            QWidget *parent = nullptr);

    const QList<ArcadeSavedCheck> &checks() const { return m_checks; }
    // Opens the detail page of the listed check at `index`.
    void openResults(qsizetype index);

private:
    QList<ArcadeSavedCheck> m_checks;
    ArcadeOpenGame m_onOpenGame;
    QPointer<IntNotifier> m_revision;
};

// The results of one saved check: its modules and skills, the change since the previous comparable
// check, strengths, what to keep exploring, a reading check's answers and two games to try.
class CheckDetail : public QWidget
{
    Q_OBJECT
public:
    CheckDetail(ArcadeSavedCheck check, std::optional<ArcadeSavedCheck> previous, ArcadeOpenGame onOpenGame,
                QWidget *parent = nullptr);

private:
    void closePage();
};

// The reading part of a quick reading check's results: the self-timed reading and the saved answers.
class ReadingDetail : public QWidget
{
    Q_OBJECT
public:
    explicit ReadingDetail(const QuickReadingCheckResult &result, QWidget *parent = nullptr);
};
