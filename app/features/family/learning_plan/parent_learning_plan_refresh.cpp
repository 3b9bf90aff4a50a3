/*
 * Loads the child's progress, game results and suggestions into the fields the page is rebuilt
 * from. Progress and results are read together, and the suggestions are then worked out for the
 * player that progress returned. A failed progress read clears the plan, while failed results or
 * suggestions leave only a flag or a note. After a wait, fields are written only if this is still
 * the newest refresh of a current plan.
 */
#include "features/family/learning_plan/parent_learning_plan.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "core/app_exception.h"

namespace {

const QString plCouldNotRefresh = QStringLiteral("Could not refresh this learning plan. Reconnect and try again.");
const QString plOpenArcade = QStringLiteral("Open Ruvura Vovavu to see your latest suggestions.");

// The results of a refresh: a failure only marks them missing.
QCoro::Task<std::optional<QJsonObject>> plReadResults(FamilyRepository api, QString path)
{
    try {
        co_return co_await api.request(path);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<> ParentLearningPlan::refresh()
{
    if (!current() || m_loading)
        co_return;
    const QPointer<ParentLearningPlan> self(this);
    m_loading = true;
    m_planError.reset();
    m_suggestionsNote.reset();
    m_resultsFailed = false;
    const int generation = ++m_generation;
    scheduleRebuild();
    // Tests self first, because the plan may be deleted while the coroutine waits. A higher
    // generation also ends this run, so a late answer cannot overwrite a newer one.
    const auto still = [self, generation] { return self && self->current() && self->m_generation == generation; };
    const FamilyRepository api = m_api;
    const QString familyId = m_family.id;
    const QString playerId = m_player.playerId();

    std::exception_ptr failure;
    std::optional<FamilyPlayer> answered;
    std::optional<QJsonObject> results;
    try {
        // Both reads at once; the results never fail the plan.
        QCoro::Task<std::optional<QJsonObject>> reading = plReadResults(api, learnerPath() + QStringLiteral("/results"));
        // The progress failure is kept instead of thrown on, so that the results task started
        // above is still awaited before the failure is handled.
        try {
            answered = co_await api.progress(familyId, playerId);
        } catch (...) {
            failure = std::current_exception();
        }
        results = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!still())
        co_return;
    // Without a failure, answered holds a player. One with a different id is treated as a failed
    // refresh, so another child's progress is not stored under this one.
    if (!failure && answered->playerId() != playerId)
        failure = std::make_exception_ptr(FormatException(QStringLiteral("Another player answered")));
    if (failure) {
        m_loadedPlayer.reset();
        m_results.reset();
        m_suggestions.clear();
        m_planError = plCouldNotRefresh;
    } else {
        // Tells rebuildCentre() that its assignments panel is out of date; a failed refresh leaves
        // the number alone.
        ++m_resultsGeneration;
        m_loadedPlayer = answered;
        m_results = results;
        m_resultsFailed = !results.has_value();
        // Shows the progress and results now, while the suggestions are still loading.
        scheduleRebuild();
        std::optional<QList<ArcadeRecommendation>> suggested;
        try {
            suggested = co_await loadSuggestions(*answered);
        } catch (...) {
        }
        if (!still())
            co_return;
        // An empty list is a valid answer and sets no note; the note appears only when loading
        // threw.
        if (suggested) {
            m_suggestions = *suggested;
        } else {
            m_suggestions.clear();
            m_suggestionsNote = plOpenArcade;
        }
    }
    m_loading = false;
    scheduleRebuild();
}

QCoro::Task<QList<ArcadeRecommendation>> ParentLearningPlan::loadSuggestions(FamilyPlayer player)
{
    // A student is keyed by slug, anyone else by a prefixed id, so player 42 gives
    // "family_player:42". A student without a slug has no key; the error thrown for that ends up
    // as the suggestions note in refresh().
    const QString key = player.sourceKind() == QLatin1String("student") ? player.studentSlug().value_or(QString())
                                                                        : QStringLiteral("family_player:") + player.playerId();
    if (key.isEmpty())
        throw StateError(QStringLiteral("No arcade identity for this player"));
    const ArcadePlatformStore store = co_await ArcadePlatformStore::forPlayer(key);
    const DevelopmentalProgressStore progress(store.checkOwner(), store.scope(), key);
    const QList<DevelopmentalProgress> rows = co_await progress.load();
    const ArcadeProfile profile(std::nullopt, std::nullopt, languageOf(player), 1);
    co_return DevelopmentalSelector::recommend(profile, rows, kSuggestionLimit);
}
