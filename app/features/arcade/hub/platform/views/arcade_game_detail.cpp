/*
 * Lays out the detail column for one arcade game in a single pass through the constructor, from
 * symbol and title down to the start button. A game that cannot be played in the language ends
 * that pass early, which leaves the step line, pickers and start button null. Otherwise a level
 * picker, a step list or a fixed own-pace line follows, depending on the game. Both pickers report
 * to choose(), which stores the number in m_step, and the start button later sends that number out
 * with startRequested.
 */
#include "features/arcade/hub/platform/views/arcade_game_detail.h"

#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/games/arcade_mission_engine.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/models/arcade_skill_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_level_picker.h"
#include "kit/ui/look_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// m_activity is looked up through m_game.id and not through the parameter, which has already been
// moved from at that point. This relies on m_game being declared before m_activity in the class.
ArcadeGameDetail::ArcadeGameDetail(ArcadeGameDefinition game, const QString &language, int step, bool localPractice,
                                   std::optional<DevelopmentalSection> section, const ArcadeCopy &copy,
                                   QWidget *parent)
    : QWidget(parent), m_game(std::move(game)), m_activity(DevelopmentalCatalogue::byId(m_game.id)),
      m_language(language), m_step(step)
{
    setObjectName(QStringLiteral("hub-detail"));
    const QColor colour = arcadeCategoryColour(m_game.category);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);

    column->addWidget(new ArcadeSymbolView(KidGameTile::categorySymbol(m_game.category), colour, 40, this), 0,
                      Qt::AlignLeft);
    m_titleText = section ? copy.gameInSection(m_game, *section) : copy.game(m_game);
    column->addWidget(arcadeLabel(m_titleText, this, QStringLiteral("hub-detail-title"),
                                  QStringLiteral("color: white; font-size: 22px; font-weight: 800;")));
    column->addWidget(arcadeLabel(copy.gameSummary(m_game), this, QStringLiteral("hub-detail-summary"),
                                  lookSheet(QStringLiteral("color: %arcade.cloud%;"))));

    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    // A skill id that has no definition is shown as the raw id, so the pill stays visible instead
    // of vanishing from the row.
    for (const QString &skill : m_game.skills) {
        const std::optional<ArcadeSkillDefinition> known = ArcadeSkillDefinition::byId(skill);
        QLabel *pill = arcadeLabel(known ? copy.skill(known->label) : skill, this, QStringLiteral("hub-detail-skill"),
                                   QStringLiteral("color: black; background: %1; border-radius: 10px; padding: 3px 10px;")
                                       .arg(colour.name()));
        pill->setWordWrap(false);
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    column->addLayout(pills);

    const ArcadeContentAvailability availability = ArcadeContentAccess(language).game(m_game);
    if (availability != ArcadeContentAvailability::available) {
        column->addWidget(arcadeLabel(
            copy.text(availability == ArcadeContentAvailability::wrongLanguage ? QStringLiteral("wrongLanguage")
                                                                               : QStringLiteral("plannedDetail")),
            this, QStringLiteral("hub-detail-unavailable"), lookSheet(QStringLiteral("color: %arcade.gold%;"))));
        column->addStretch(1);
        // Leaving here keeps m_start, m_stepChoice and m_levelPicker null, so callers must test
        // them before use. showStep() is not reached either, as it writes to a label that does not
        // exist yet.
        return;
    }

    // Created empty and before the pickers, because choose() ends in showStep(), which needs this
    // label.
    m_stepLine = arcadeLabel(QString(), this, QStringLiteral("hub-detail-step"),
                             QStringLiteral("color: white; font-weight: 700;"));
    column->addWidget(m_stepLine);
    // The galaxy missions and the word mystery pick a band of their expedition instead of a step; the
    // memory game and the spelling bee keep the step list.
    const std::optional<ZoraluneExpedition> expedition =
        m_game.isCheck || m_game.id == QLatin1String("memory_match") || m_game.id == QLatin1String("spelling_bee")
            ? std::nullopt
            : ZoraluneExpedition::find(m_game.id);
    if (expedition) {
        m_levelPicker = new ZoraluneLevelPicker(*expedition, m_step, [this](int level) { choose(level); }, language, this);
        m_levelPicker->setObjectName(QStringLiteral("hub-detail-levels"));
        column->addWidget(m_levelPicker);
    } else if (m_activity.steps.size() <= 1) {
        column->addWidget(arcadeLabel(kOwnPace, this, QStringLiteral("hub-detail-own-pace"),
                                      lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
    } else {
        m_stepChoice = new QComboBox(this);
        m_stepChoice->setObjectName(QStringLiteral("hub-detail-steps"));
        // The step number travels as item data, since list position and step can differ: with
        // steps 2, 3 and 5, picking index 1 yields step 3.
        for (int offered : m_activity.steps)
            m_stepChoice->addItem(m_activity.stepLabel(offered), offered);
        // indexOf returns -1 for a step that is not offered; the max turns this into 0, so the
        // first entry is selected instead of an empty box.
        m_stepChoice->setCurrentIndex(std::max(0, int(m_activity.steps.indexOf(m_step))));
        // activated fires on a user's pick and not on setCurrentIndex, so filling the list does
        // not run choose().
        connect(m_stepChoice, &QComboBox::activated, this,
                [this](int index) { choose(m_stepChoice->itemData(index).toInt()); });
        column->addWidget(m_stepChoice);
    }
    // The check case is tested first, so a check keeps its own note even in local practice.
    QString note;
    if (m_game.isCheck)
        note = kCheckSaves;
    else if (localPractice || (!m_game.ownRewards && !ArcadeMissionEngine::isMissionGame(m_game.id)))
        note = copy.text(QStringLiteral("gamePracticeRewards"));
    else
        note = copy.text(QStringLiteral("gameVerifiedRewards"));
    column->addWidget(arcadeLabel(note, this, QStringLiteral("hub-detail-rewards"),
                                  lookSheet(QStringLiteral("color: %arcade.cloud%; font-size: 12px;"))));
    column->addStretch(1);
    // A levelled game starts from its level ladder, so its button leads there.
    const QString startText = m_game.isCheck                                    ? QStringLiteral("Start check")
                              : arcade_launch_games::isLaunchGame(m_game.id) ? QStringLiteral("Choose level")
                                                                              : QStringLiteral("Start mission");
    m_start = new QPushButton(startText, this);
    m_start->setObjectName(QStringLiteral("hub-detail-start"));
    m_start->setMinimumHeight(44);
    // m_step is read at the moment of the click, so the signal carries the latest choice and not
    // the step the widget was opened with.
    connect(m_start, &QPushButton::clicked, this, [this] { emit startRequested(m_step); });
    column->addWidget(m_start);
    showStep();
}

// Shared by the level picker and the step list. The picker is told its new level explicitly, while
// the combo box already shows what the user picked.
void ArcadeGameDetail::choose(int step)
{
    m_step = step;
    if (m_levelPicker)
        m_levelPicker->setSelectedLevel(step);
    showStep();
}

// Rebuilds the whole line from m_step and the language. Step 3 with language af gives "Practice
// step 3 · Afrikaans"; a code other than af reads as English.
void ArcadeGameDetail::showStep()
{
    m_stepLine->setText(QStringLiteral("Practice step ") + QString::number(m_step) + QStringLiteral(" · ") +
                        (m_language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English")));
}
