/*
 * Turns taps in the learning plan into launches: a game starts through the m_onPlay callback,
 * while results and packs open as pages pushed on the Navigator. The intent builders make a value
 * from a game or a JSON row, play() hands it on, and the results page's callbacks lead back into
 * the same methods. Launches made here need current() to hold, so a plan that has gone stale
 * starts nothing.
 */
#include "features/family/learning_plan/parent_learning_plan.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"

#include <QVBoxLayout>

ChildLearningIntent ParentLearningPlan::gameIntent(const QString &gameId, int step, const QString &language)
{
    ChildLearningIntent intent;
    intent.destination = ChildLearningDestination::game;
    intent.gameId = gameId;
    intent.difficulty = QString::number(step);
    intent.language = language;
    return intent;
}

// Gives no intent for a row without a text gameId, and playRow() then does nothing. Difficulty may
// be a JSON number or text: 3 and "3" both become step 3, while a missing or unreadable one
// becomes 0.
std::optional<ChildLearningIntent> ParentLearningPlan::rowIntent(const QJsonObject &row)
{
    const QString gameId = row.value(QStringLiteral("gameId")).toString();
    if (gameId.isEmpty())
        return std::nullopt;
    const QJsonValue difficulty = row.value(QStringLiteral("difficulty"));
    const int step = difficulty.isDouble() ? difficulty.toInt() : difficulty.toString().toInt();
    return gameIntent(gameId, step, row.value(QStringLiteral("language")).toString());
}

void ParentLearningPlan::play(const ChildLearningIntent &intent) const
{
    if (current() && m_onPlay)
        m_onPlay(intent);
}

void ParentLearningPlan::playRow(const QJsonObject &row) const
{
    if (const std::optional<ChildLearningIntent> intent = rowIntent(row))
        play(*intent);
}

// Falls back to step 1 for a game that is not among the suggestions. The results page asks at the
// moment of the tap, so it gets the step from the latest suggestions.
int ParentLearningPlan::stepFor(const QString &gameId) const
{
    for (const ArcadeRecommendation &suggestion : m_suggestions)
        if (suggestion.game.id == gameId)
            return suggestion.step;
    return 1;
}

void ParentLearningPlan::openResults()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !current())
        return;
    // The callbacks belong to another page and may run after this plan is deleted, so they hold a
    // guarded pointer and test it first.
    const QPointer<ParentLearningPlan> self(this);
    ParentArcadeInsights::Options options;
    options.client = m_api;
    options.familyId = m_family.id;
    options.playerId = m_player.playerId();
    options.onPlayGame = [self](const ArcadeGameDefinition &game) {
        if (self)
            self->play(gameIntent(game.id, self->stepFor(game.id), self->language()));
    };
    options.onPracticeRow = [self](const QJsonObject &row) {
        if (self)
            self->playRow(row);
    };
    options.onOpenPacks = [self] {
        if (self)
            self->openPacks(QStringLiteral("packs"));
    };
    options.onOpenChecks = [self] {
        if (self)
            self->openPacks(QStringLiteral("checks"));
    };
    auto *insights = new ParentArcadeInsights(std::move(options));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(insights, 1);
    auto *page = new ZoriShell(FamilyCopy::of(this).text(QStringLiteral("Recent results")), body);
    page->setObjectName(QStringLiteral("learning-plan-results"));
    ErrorZone::launch(navigator->push(page), this);
}

void ParentLearningPlan::openPacks(const QString &view)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !current())
        return;
    LearningHubScreen::Options options;
    options.client = m_api;
    // learnerPath() can throw an AppException; the tap then opens nothing, rather than letting the
    // error out of a click handler.
    try {
        options.learningPath = learnerPath();
    } catch (const AppException &) {
        return;
    }
    options.view = view;
    options.manageMode = true;
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(options))), this);
}
