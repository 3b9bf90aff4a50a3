/*
 * Builds the progress, practice and centre sections from the fields that refresh() fills. The
 * rebuild methods may run again after any change: each compares a stored key or generation with
 * the present state and replaces widgets only when they differ. The section bodies and their
 * columns must already exist. Taps are passed to the plan's launch methods or to callbacks, except
 * that the school records page is pushed from here.
 */
#include "features/family/learning_plan/parent_learning_plan.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_story_overview.h"
#include "features/family/learning_plan/parent_learning_plan_text_lines.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString plResultsFailed =
    QStringLiteral("Your game results could not refresh. Your other learning tools are still available.");

} // namespace

// Runs the title and subtitle through FamilyCopy, so callers pass the English wording and must not
// translate it first. The row is a child of parent but in no layout until the caller adds it.
QWidget *ParentLearningPlan::action(const QString &title, const QString &subtitle, const QString &icon,
                                    std::function<void()> onTap, const QString &name, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    auto *row = new ZoriDestination(copy.text(title), copy.text(subtitle), zoriIcon(icon), ZoriLook::theme().learning,
                                    std::move(onTap), parent);
    row->setObjectName(name);
    return row;
}

// Keeps the column in a fixed order: the failure panel at index 0, the story at index 1 when there
// is one, and the actions last.
void ParentLearningPlan::rebuildProgress()
{
    QWidget *body = m_sectionBodies.at(0);
    const FamilyCopy copy = FamilyCopy::of(this);
    // The panel is built once with empty texts and then kept hidden or shown. Its wording is set
    // on every pass below, so a language change reaches it without a new widget.
    if (!m_resultsFailedPanel) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plLine(QString(), content, QStringLiteral("learning-plan-results-failed")));
        auto *retry = new QPushButton(content);
        retry->setObjectName(QStringLiteral("learning-plan-retry-results"));
        // Retry runs the whole refresh, not just the results read, since refresh() is what sets
        // m_resultsFailed.
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        m_resultsFailedPanel = new ZoriPanel(content, ZoriLook::theme().error, 18, body);
        m_progressColumn->addWidget(m_resultsFailedPanel);
    }
    m_resultsFailedPanel->setVisible(m_resultsFailed);
    // The label and button are found by the object names given above, and the results are used
    // without a null check, so the names must stay equal in both places.
    m_resultsFailedPanel->findChild<QLabel *>(QStringLiteral("learning-plan-results-failed"))->setText(copy.text(plResultsFailed));
    auto *retryResults = m_resultsFailedPanel->findChild<QPushButton *>(QStringLiteral("learning-plan-retry-results"));
    retryResults->setText(copy.text(QStringLiteral("Retry results")));
    // refresh() returns at once while one is loading, so the button is disabled for that time.
    retryResults->setEnabled(!m_loading);

    // The overview keeps its chosen period and open pages while the same child's results change.
    const QString key = QStringLiteral("story-") + m_family.id + QLatin1Char('-') + m_player.playerId();
    // Both are needed: after a refresh whose results read failed, m_loadedPlayer is set but
    // m_results is empty, and the story is removed below.
    if (m_results && m_loadedPlayer) {
        LearningStoryOverview::Inputs inputs;
        inputs.response = *m_results;
        const QJsonValue learner = m_results->value(QStringLiteral("learnerId"));
        // Uses the id in the response only if it is text with something other than spaces. A
        // missing, numeric or "  " learnerId falls back to the player's own id.
        inputs.learnerId = learner.isString() && !learner.toString().trimmed().isEmpty() ? learner.toString() : m_player.playerId();
        inputs.title = m_player.displayName();
        const QPointer<ParentLearningPlan> self(this);
        inputs.onPractice = [self](const QJsonObject &row) {
            if (self)
                self->playRow(row);
        };
        inputs.onHistory = [self] {
            if (self)
                self->openResults();
        };
        // The story is also marked as refreshing after a failed results read, not only during
        // loading.
        inputs.refreshing = m_loading || m_resultsFailed;
        inputs.childWording = false;
        // A story made for another child is dropped rather than given new inputs, so its chosen
        // period and open pages do not carry over. The test that follows reads m_story after the
        // delete, so the member has to become null by itself, as a QPointer does.
        if (m_story && m_storyKey != key)
            delete m_story;
        if (m_story) {
            m_story->setInputs(std::move(inputs));
        } else {
            m_story = new LearningStoryOverview(std::move(inputs), body);
            m_story->setObjectName(key);
            m_storyKey = key;
            // Index 1 puts the story under the failure panel and above the actions, even when the
            // actions were added in an earlier pass.
            m_progressColumn->insertWidget(1, m_story);
        }
    } else {
        delete m_story;
    }

    // The actions are made again only when their wording or the child's kind changes, so a row
    // being pressed is never replaced under the pointer.
    const QString builtFor = QString::number(copy.isAfrikaans()) + m_player.sourceKind();
    if (m_progressActions && m_progressBuiltFor == builtFor)
        return;
    m_progressBuiltFor = builtFor;
    delete m_progressActions;
    m_progressActions = new QWidget(body);
    auto *column = new QVBoxLayout(m_progressActions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(action(QStringLiteral("School / preschool progress"),
                             QStringLiteral("Reports, marks, symbols and observations — alongside their game progress."),
                             QStringLiteral("school"),
                             [this] {
                                 Navigator *navigator = Navigator::of(this);
                                 if (!navigator || !current())
                                     return;
                                 QString records;
                                 // If no records path can be made for this family and player, the
                                 // tap opens nothing.
                                 try {
                                     records = schoolParentPath(m_family.id, m_player.playerId());
                                 } catch (const AppException &) {
                                     return;
                                 }
                                 // Prefers the language of the freshly loaded player and uses the
                                 // one the plan was opened with until a refresh has succeeded.
                                 const QString childLanguage = m_loadedPlayer.value_or(m_player).language();
                                 ErrorZone::launch(navigator->push(new SchoolProgressScreen(m_player.displayName(), records,
                                                                                            childLanguage, true)),
                                                   this);
                             },
                             QStringLiteral("learning-plan-school"), m_progressActions));
    column->addWidget(action(QStringLiteral("Choose the next adventure"),
                             QStringLiteral("Explore suggested practice or choose a favourite game."), QStringLiteral("compass"),
                             [this] { showSection(1); }, QStringLiteral("learning-plan-next"), m_progressActions));
    // Only students get the way into section 2, matching the test in rebuildCentre(), which builds
    // nothing for other kinds of player.
    if (m_player.sourceKind() == QLatin1String("student"))
        column->addWidget(action(QStringLiteral("From your Vuvivovo Dered"),
                                 QStringLiteral("Centre lessons and games deliberately assigned by your teacher or therapist."),
                                 QStringLiteral("task"), [this] { showSection(2); }, QStringLiteral("learning-plan-centre"),
                                 m_progressActions));
    m_progressColumn->addWidget(m_progressActions);
}

// Replaces all practice rows together, or none of them. The signature gathers the wording, play
// language, note, suggestions and saved choices; if it equals the last one, the present rows stay.
void ParentLearningPlan::rebuildPractice()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    QStringList builtFor{QString::number(copy.isAfrikaans()), language(), m_suggestionsNote.value_or(QString())};
    // A suggestion adds its id and step, so a game "shapes" at step 2 adds "shapes:2". If a
    // refresh moves it to step 3, the signature differs and the rows are made again.
    for (const ArcadeRecommendation &suggestion : m_suggestions)
        builtFor << suggestion.game.id + QLatin1Char(':') + QString::number(suggestion.step);
    // Only the focusPlan part of the results counts, so new scores alone do not rebuild the rows.
    // Compact JSON turns the array into one comparable line.
    if (m_results)
        builtFor << QString::fromUtf8(QJsonDocument(m_results->value(QStringLiteral("focusPlan")).toArray()).toJson(QJsonDocument::Compact));
    const QString signature = builtFor.join(QLatin1Char('\n'));
    if (m_practiceRows && m_practiceBuiltFor == signature)
        return;
    m_practiceBuiltFor = signature;
    delete m_practiceRows;
    auto *rows = new QWidget(m_sectionBodies.at(1));
    m_practiceRows = rows;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plHeading(copy.text(QStringLiteral("A little practice, a new discovery.")), rows, 20));
    column->addWidget(plLine(copy.text(QStringLiteral("These are optional suggestions based on recorded play on this device. "
                                                      "You choose what fits today.")),
                             rows, QString(), true));
    if (m_suggestionsNote)
        column->addWidget(plLine(copy.text(*m_suggestionsNote), rows, QStringLiteral("learning-plan-suggestions-note")));
    // Only "af" is shown as Afrikaans; any other code, even an empty one, is shown as English.
    const auto languageName = [&copy](const QString &language) {
        return copy.text(language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
    };
    const QString language = this->language();
    // Stops at the shorter of the list and kShownSuggestions, so a short or empty list needs no
    // special case.
    for (qsizetype index = 0; index < m_suggestions.size() && index < kShownSuggestions; ++index) {
        const ArcadeRecommendation &suggestion = m_suggestions.at(index);
        // The id and step are copied because the tap handler runs later, when a refresh may have
        // replaced the list that suggestion refers to.
        const QString gameId = suggestion.game.id;
        const int step = suggestion.step;
        const QString subtitle = copy.text(suggestion.reason) + QStringLiteral(" · ") + copy.text(QStringLiteral("Level"))
                                 + QLatin1Char(' ') + QString::number(step) + QStringLiteral(" · ") + languageName(language);
        auto *row = new ZoriDestination(suggestion.game.title, subtitle, zoriIcon(QStringLiteral("play")),
                                        ZoriLook::theme().learning,
                                        [this, gameId, step, language] { play(gameIntent(gameId, step, language)); }, rows);
        row->setObjectName(QStringLiteral("learning-plan-suggestion-") + gameId);
        column->addWidget(row);
    }
    // Stands outside the suggestions loop, so there is a way into the games even with no
    // suggestions.
    column->addWidget(action(QStringLiteral("Explore games"), QStringLiteral("Choose freely in Ruvura Vovavu."),
                             QStringLiteral("game_controller"), [this] { play(ChildLearningIntent::arcade()); },
                             QStringLiteral("learning-plan-explore-games"), rows));
    // Missing results, or a focusPlan that is not an array, give an empty array, and the heading
    // is then left out too.
    const QJsonArray plan = m_results ? m_results->value(QStringLiteral("focusPlan")).toArray() : QJsonArray();
    if (!plan.isEmpty()) {
        column->addWidget(plHeading(copy.text(QStringLiteral("Your saved practice choices")), rows, 18,
                                    QStringLiteral("learning-plan-saved-choices")));
        for (const QJsonValue &entry : plan) {
            // Entries come from the server's JSON, so one that is not an object, has no text
            // gameId or names a game the repository does not know is skipped without stopping the
            // others.
            if (!entry.isObject())
                continue;
            const QJsonObject choice = entry.toObject();
            const QString gameId = choice.value(QStringLiteral("gameId")).toString();
            const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
            if (!choice.value(QStringLiteral("gameId")).isString() || !game)
                continue;
            // A band that is missing or not a whole number reads as 0. The same value is shown as
            // the level and passed on as the game's step.
            const int band = choice.value(QStringLiteral("band")).toInt();
            const QString choiceLanguage = choice.value(QStringLiteral("language")).toString();
            const QString subtitle = copy.text(QStringLiteral("Level")) + QLatin1Char(' ') + QString::number(band)
                                     + QStringLiteral(" · ") + choiceLanguage;
            auto *row = new ZoriDestination(game->title, subtitle, zoriIcon(QStringLiteral("star")), ZoriLook::theme().learning,
                                            [this, gameId, band, choiceLanguage] { play(gameIntent(gameId, band, choiceLanguage)); },
                                            rows);
            row->setObjectName(QStringLiteral("learning-plan-choice-") + gameId);
            column->addWidget(row);
        }
    }
    column->addWidget(action(QStringLiteral("Skill Packs"), QStringLiteral("Choose existing practice packs for your child."),
                             QStringLiteral("book"), [this] { openPacks(QStringLiteral("packs")); },
                             QStringLiteral("learning-plan-packs"), rows));
    column->addWidget(action(QStringLiteral("Revez & XP"), QStringLiteral("Your Revez store, achievements and discoveries."),
                             QStringLiteral("stars"),
                             [this] {
                                 // The store opens through play() like a game, so it is under the
                                 // same current() check and needs no page of its own here.
                                 ChildLearningIntent store;
                                 store.destination = ChildLearningDestination::store;
                                 play(store);
                             },
                             QStringLiteral("learning-plan-store"), rows));
    m_practiceColumn->addWidget(rows);
}

// Builds the heading part of the centre section, without the assignments. The caller owns where it
// goes and when it is replaced.
QWidget *ParentLearningPlan::centreRows(const FamilyCopy &copy, QWidget *body)
{
    auto *rows = new QWidget(body);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plHeading(copy.text(QStringLiteral("From your Vuvivovo Dered")), rows, 20));
    column->addWidget(plLine(copy.text(QStringLiteral("This is work a teacher or therapist has sent. Playing a game on your own "
                                                      "does not create an assignment.")),
                             rows, QString(), true));
    // The callback is optional. Without it a plain line takes the place of the row, so there is no
    // button that does nothing.
    if (m_onCentreWork) {
        auto *centre = action(QStringLiteral("Centre lessons, reports & schedule"),
                              QStringLiteral("Open the work and updates shared by your linked Vuvivovo Dered."),
                              QStringLiteral("school"), m_onCentreWork, QStringLiteral("learning-plan-centre-work"), rows);
        column->addWidget(centre);
    } else {
        column->addWidget(plLine(copy.text(kNoCentreWork), rows, QStringLiteral("learning-plan-no-centre-work")));
    }
    return rows;
}

// Fills the section only once it has been opened and only for a student, so no assignments panel
// is made before then. The heading rows depend on the wording alone, the panel on the loaded
// player and the results generation.
void ParentLearningPlan::rebuildCentre()
{
    if (!m_centreOpened || m_player.sourceKind() != QLatin1String("student"))
        return;
    const FamilyCopy copy = FamilyCopy::of(this);
    QWidget *body = m_sectionBodies.at(2);
    const QString builtFor = QString::number(copy.isAfrikaans());
    if (!m_centreRows || m_centreBuiltFor != builtFor) {
        m_centreBuiltFor = builtFor;
        delete m_centreRows;
        m_centreRows = centreRows(copy, body);
        // Index 0 keeps new heading rows above an assignments panel that is already in the column.
        m_centreColumn->insertWidget(0, m_centreRows);
    }
    // A failed refresh clears m_loadedPlayer, so the assignments go away with the rest of the plan
    // while the heading rows stay.
    if (!m_loadedPlayer) {
        delete m_assignments;
        return;
    }
    // Every successful refresh makes a new panel, which reads the assignments again.
    if (m_assignments && m_assignmentsGeneration == m_resultsGeneration)
        return;
    // The old panel goes before the path is worked out, so if learnerPath() throws, the section is
    // left without a panel rather than with an outdated one.
    delete m_assignments;
    QString path;
    try {
        path = learnerPath() + QStringLiteral("/assignments-v1");
    } catch (const AppException &) {
        return;
    }
    LearningAssignmentsPanel::Options options;
    options.client = m_api;
    options.assignmentsPath = path;
    options.assignMode = false;
    options.kidMode = false;
    options.ownsController = true;
    options.playerId = m_player.playerId();
    const QPointer<ParentLearningPlan> self(this);
    options.onPlayAssignment = [self](const QJsonObject &assignment) {
        // An assignment is played as an ordinary row, so it needs a text gameId, and its
        // difficulty and language are read in rowIntent().
        if (self)
            self->playRow(assignment);
    };
    m_assignments = new LearningAssignmentsPanel(std::move(options), body);
    m_assignments->setObjectName(QStringLiteral("assignments-%1").arg(m_resultsGeneration));
    // Recorded only after the panel exists, so an early return above leads to another try at the
    // next rebuild.
    m_assignmentsGeneration = m_resultsGeneration;
    m_centreColumn->addWidget(m_assignments);
}
