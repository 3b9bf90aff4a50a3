/*
 * Builds the card shown after an answer, as one column: a picture, a headline, the solution and
 * the count of recorded answers. The judged response and its trial come from the screen state and
 * must both be set, as they are read without a check. A wrong answer, or a trial with an
 * explanation, opens the middle part with the solution and the Next button; a correct answer
 * without an explanation gets neither, so the card then offers no way on by itself. The next
 * callback is used only by that button.
 */
#include "features/arcade/hub/platform/games/arcade_mission_feedback_card.h"

#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"
#include "features/arcade/hub/platform/games/cognitive_pattern_view.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"
#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_symbols.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QWidget *buildMissionFeedbackCard(const ArcadeMissionScreenState &state, std::function<void()> onNext)
{
    const ArcadeMissionResponse &response = *state.feedback();
    // Read from the state and not from the engine's current(), which answer() has already moved on
    // to the next trial unless the mission is complete.
    const ArcadeMissionTrial &trial = *state.answeredTrial();
    const QString &language = state.arguments().language;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("missionFeedback"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(state.gameId());
    // The portrait is given the crew but not the result, so with it only the headline and the part
    // below tell right from wrong.
    if (state.zoralune() && expedition) {
        layout->addWidget(new ZoraluneCrewPortrait(expedition->crew, 78, content), 0, Qt::AlignHCenter);
    } else {
        QLabel *icon = response.correct
            ? missionLabel(QStringLiteral("★"), 44, QFont::Bold, QColor::fromRgba(ArcadeColour::gold))
            : missionLabel(QStringLiteral("🧭"), 40, QFont::Bold, QColor::fromRgba(ArcadeColour::violet));
        icon->setObjectName(response.correct ? QStringLiteral("missionFeedbackStar") : QStringLiteral("missionFeedbackCompass"));
        layout->addWidget(icon);
    }
    layout->addWidget(missionLabel(response.correct ? state.tr(QStringLiteral("Great work!"), QStringLiteral("Mooi so!"))
                                                    : state.tr(QStringLiteral("Keep exploring!"), QStringLiteral("Hou aan ontdek!")),
                                   26, QFont::ExtraBold, Qt::white));

    if (trial.explanation || !response.correct) {
        const QString answerWord = state.tr(QStringLiteral("Answer:"), QStringLiteral("Antwoord:"));
        // A wait trial made by the engine has no answer, so after a wrong tap this part is skipped
        // and the radar rule below does the explaining.
        if (trial.answer) {
            const QString &answer = *trial.answer;
            // Patterns are tested first, then zoralune symbols, and whatever neither supports is
            // shown as text. Keep the text branch last, as it accepts any answer and would hide
            // the other two.
            if (CognitivePattern::supports(answer)) {
                layout->addWidget(missionLabel(answerWord, 16, QFont::Bold, Qt::white));
                layout->addWidget(new CognitivePatternView(answer, language, 96, content), 0, Qt::AlignHCenter);
            } else if (state.zoralune() && expedition && ZoraluneSymbols::supports(answer)) {
                auto *row = new QHBoxLayout;
                row->addStretch();
                row->addWidget(missionLabel(answerWord, 16, QFont::Bold, Qt::white));
                row->addWidget(new ZoraluneSymbols(answer, language, 34, expedition->accent(), content));
                row->addStretch();
                layout->addLayout(row);
            } else {
                QLabel *line = missionLabel(state.tr(QStringLiteral("Answer: %1"), QStringLiteral("Antwoord: %1")).arg(answer), 16,
                                            QFont::Bold, Qt::white);
                line->setObjectName(QStringLiteral("missionFeedbackAnswer"));
                layout->addWidget(line);
            }
        }
        if (trial.explanation)
            layout->addWidget(
                missionLabel(*trial.explanation, 15, QFont::Normal, QColor::fromRgba(ArcadeColour::mist)));
        // Without a cognitive step, the text names the star and diamond that the engine's own
        // radar trials use.
        if (state.gameId() == QLatin1String("space_radar")) {
            layout->addWidget(
                missionLabel(state.arguments().cognitiveStep
                                 ? state.tr(QStringLiteral("Tap only when every detail matches the target."),
                                            QStringLiteral("Tik net wanneer elke besonderheid by die teiken pas."))
                                 : state.tr(QStringLiteral("Tap the star. Wait for the diamond."),
                                            QStringLiteral("Tik die ster. Wag vir die diamant.")),
                             15, QFont::Normal, QColor::fromRgba(ArcadeColour::gold)));
        }
        auto *next = new SpaceButton(state.tr(QStringLiteral("Next"), QStringLiteral("Volgende")), QIcon(),
                                     QColor::fromRgba(ArcadeColour::gold), 18, std::move(onNext), content);
        next->setObjectName(QStringLiteral("missionNext"));
        layout->addWidget(next);
    }
    // answer() has already recorded this response, so the size needs no + 1: after the third
    // answer it reads 3 of 8.
    layout->addWidget(missionLabel(
        state.tr(QStringLiteral("Answer %1 of %2 recorded"), QStringLiteral("Antwoord %1 van %2 aangeteken"))
            .arg(state.engine().responses().size())
            .arg(ArcadeMissionEngine::total),
        13, QFont::Normal, QColor::fromRgba(ArcadeColour::lavender)));
    return new SpacePanel(content);
}
