/*
 * Lays out one trial as labels and buttons, from the engine's current trial and the flags of the
 * screen state. While the state is previewing it shows the sequence and returns early, so that no
 * answer buttons exist yet. Otherwise it shows the prompt and the options, whose clicks hand the
 * option text to onChoose. A pending answer locks the options and adds either the recording bar or
 * a button that calls onRetry.
 */
#include "features/arcade/hub/platform/games/arcade_mission_plain_board.h"

#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

const QColor kPlainGold = QColor::fromRgba(ArcadeColour::gold);
const QColor kPlainSoft = QColor::fromRgba(ArcadeColour::mist);

// Two games get a larger prompt; every other id, an unknown one included, falls back to 27.
int plainPromptSize(const QString &gameId)
{
    if (gameId == QLatin1String("space_radar"))
        return 100;
    if (gameId == QLatin1String("colour_clash"))
        return 46;
    return 27;
}

} // namespace

QWidget *buildMissionPlainBoard(const ArcadeMissionScreenState &state, std::function<void(const QString &)> onChoose,
                                std::function<void()> onRetry)
{
    const ArcadeMissionEngine &engine = state.engine();
    const ArcadeMissionTrial &trial = engine.current();
    // With 3 responses the header says round 4 while the bar stands at 3: the bar counts the
    // answered rounds, not the one on screen.
    const int answered = int(engine.responses().size());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("missionPlainBoard"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(missionLabel(state.tr(QStringLiteral("Round %1 / %2"), QStringLiteral("Rondte %1 / %2"))
                                       .arg(answered + 1)
                                       .arg(ArcadeMissionEngine::total),
                                   15, QFont::Bold, Qt::white, Qt::AlignLeft));
    header->addWidget(missionLabel(state.tr(QStringLiteral("Challenge %1"), QStringLiteral("Uitdaging %1")).arg(engine.level()),
                                   15, QFont::Bold, kPlainGold, Qt::AlignRight));
    layout->addLayout(header);
    auto *bar = new QProgressBar(content);
    bar->setRange(0, ArcadeMissionEngine::total);
    bar->setValue(answered);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    layout->addWidget(bar);

    // The passage and the rule are added before the preview branch, so they show both while the
    // sequence is memorised and while the question is asked.
    if (trial.passage)
        layout->addWidget(missionLabel(*trial.passage, 17, QFont::Normal, kPlainSoft, Qt::AlignLeft));
    if (trial.rule)
        layout->addWidget(missionLabel(*trial.rule, 17, QFont::Bold, kPlainGold));

    if (state.previewing()) {
        layout->addWidget(missionLabel(state.tr(QStringLiteral("Remember this cargo"), QStringLiteral("Onthou hierdie vrag")),
                                       20, QFont::Bold, Qt::white));
        auto *row = new QHBoxLayout;
        for (int i = 0; i < trial.sequence.size(); ++i) {
            auto *item = new QWidget(content);
            auto *column = new QVBoxLayout(item);
            column->addWidget(missionLabel(trial.sequence.at(i), 30, QFont::Bold, Qt::white));
            column->addWidget(missionLabel(QString::number(i + 1), 13, QFont::Normal, kPlainSoft));
            // Joins place and content in one name, so the second card is called 2 and then its
            // text.
            item->setAccessibleName(QStringLiteral("%1: %2").arg(i + 1).arg(trial.sequence.at(i)));
            row->addWidget(item);
        }
        layout->addLayout(row);
        return new SpacePanel(content);
    }

    // The number is read as 32-bit ARGB, so its top byte must hold the opacity: 0xFFFF0000 is
    // solid red, while 0x00FF0000 would be fully transparent. A trial without ink gets white.
    const QColor ink = trial.ink ? QColor::fromRgba(QRgb(quint32(*trial.ink))) : QColor(Qt::white);
    QLabel *prompt = missionLabel(trial.prompt, plainPromptSize(state.gameId()), QFont::ExtraBold, ink);
    prompt->setObjectName(QStringLiteral("missionPrompt"));
    layout->addWidget(prompt);
    if (trial.clue)
        layout->addWidget(missionLabel(*trial.clue, 15, QFont::Normal, kPlainSoft));

    const bool radar = state.gameId() == QLatin1String("space_radar");
    QList<QWidget *> buttons;
    for (int i = 0; i < trial.options.size(); ++i) {
        const QString option = trial.options.at(i);
        // The numbers match the digit keys that the screen accepts, 1 for the first option.
        const QString glyph = radar ? QStringLiteral("🚀 ") : QStringLiteral("%1  ").arg(i + 1);
        // The handler holds its own copy of the option, so a click does not depend on the trial
        // reference or the loop. It passes on the bare text, without the rocket or the number.
        auto *button = new SpaceButton(glyph + option, QIcon(), kPlainGold, 18, [onChoose, option] { onChoose(option); });
        button->setObjectName(QStringLiteral("missionOption%1").arg(i + 1));
        button->setAccessibleName(state.tr(QStringLiteral("Option %1"), QStringLiteral("Keuse %1")).arg(i + 1));
        button->setEnabled(!state.answerPending());
        buttons.append(button);
    }
    layout->addWidget(new MissionOptionGrid(buttons, [](int) { return 1; }, 58, content));
    // Recording is tested first: while a save is running the bar shows, and the retry button
    // appears only when an answer is still pending with no save under way.
    if (state.recording()) {
        layout->addWidget(missionRecordingBar(content));
    } else if (state.answerPending()) {
        auto *retry = new SpaceButton(
            state.tr(QStringLiteral("Retry answer save"), QStringLiteral("Probeer antwoord weer stoor")), QIcon(),
            QColor::fromRgba(ArcadeColour::violet), 16, std::move(onRetry), content);
        retry->setObjectName(QStringLiteral("missionRetryAnswer"));
        layout->addWidget(retry);
    }
    return new SpacePanel(content);
}
