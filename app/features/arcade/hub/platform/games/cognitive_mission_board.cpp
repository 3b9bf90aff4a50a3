/*
 * Builds the whole board once, in the constructor, from a trial and three state flags. A preview
 * shows the numbered sequence and no options; otherwise the question panel is followed by a grid
 * of option buttons, whose taps pass the option text to the caller's callback. Below that comes a
 * recording bar, a retry button or nothing. Nothing here changes the state afterwards, so a new
 * round or flag needs a new board. Later work is limited to sizing: resizeEvent fits the target
 * and signal pair, and the grid's fitter sizes the patterns on the buttons.
 */
#include "features/arcade/hub/platform/games/cognitive_mission_board.h"

#include "features/arcade/hub/platform/games/cognitive_pattern_view.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kCognitivePreviewSide = 62;
constexpr int kCognitivePromptSide = 190;
constexpr QRgb kCognitiveMuted = ArcadeColour::smoke;

// A pattern with its position under it.
QWidget *numberedPattern(const QString &pattern, int position, int side, const QString &language)
{
    auto *holder = new QWidget;
    // The holder also serves as the label of an option button, so presses must pass through it to
    // the button. It is created without a parent, and the caller has to place it in one.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new CognitivePatternView(pattern, language, side), 0, Qt::AlignHCenter);
    column->addWidget(missionLabel(QString::number(position), 13, QFont::Bold, QColor::fromRgba(kCognitiveMuted)), 0,
                      Qt::AlignHCenter);
    return holder;
}
} // namespace

CognitiveMissionBoard::CognitiveMissionBoard(const ArcadeMissionTrial &trial, const QString &gameId,
                                             const QString &language, int round, bool previewing, bool answerPending,
                                             bool recording, std::function<void(const QString &)> onChoose,
                                             std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), m_language(language)
{
    const bool af = language == QLatin1String("af");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. Step, round and the bar of answered rounds.
    const qint64 step = trial.cognitiveStep.value_or(0);
    // The round counts from 0, so round 0 reads "Round 1 / 8" while the bar below still stands at
    // 0 answered.
    m_header = missionLabel((af ? QStringLiteral("Uitdaging %1 / 25 · Rondte %2 / 8")
                                  : QStringLiteral("Challenge %1 / 25 · Round %2 / 8"))
                                  .arg(step)
                                  .arg(round + 1),
                              15, QFont::Bold, Qt::white, Qt::AlignLeft);
    m_header->setObjectName(QStringLiteral("cognitive-header"));
    column->addWidget(m_header);
    m_roundBar = new QProgressBar(this);
    m_roundBar->setRange(0, 8);
    m_roundBar->setValue(std::clamp(round, 0, 8));
    m_roundBar->setTextVisible(false);
    m_roundBar->setFixedHeight(6);
    column->addWidget(m_roundBar);

    // 2. The trial.
    auto *content = new QWidget;
    auto *panel = new QVBoxLayout(content);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(12);
    if (previewing) {
        panel->addWidget(missionLabel(af ? QStringLiteral("Onthou die volgorde") : QStringLiteral("Remember the order"),
                                        20, QFont::ExtraBold, Qt::white));
        panel->addWidget(missionLabel(af ? QStringLiteral("Kyk na elke vorm en sy klein besonderhede.")
                                           : QStringLiteral("Watch each shape and its small details."),
                                        14, QFont::Normal, QColor::fromRgba(kCognitiveMuted)));
        auto *items = new QWidget(content);
        auto *wrap = new WrapLayout(items, 12, WrapLayout::LineAlign::centre);
        // Positions shown to the player start at 1. Each item is also kept in m_sequence, in
        // playing order.
        for (qsizetype i = 0; i < trial.sequence.size(); ++i) {
            QWidget *item = numberedPattern(trial.sequence.at(i), int(i + 1), kCognitivePreviewSide, language);
            item->setParent(items);
            wrap->addWidget(item);
            m_sequence.append(item);
        }
        panel->addWidget(items);
    } else {
        if (trial.rule) {
            QLabel *rule = missionLabel(*trial.rule, 15, QFont::ExtraBold, Qt::white);
            rule->setObjectName(QStringLiteral("cognitive-rule"));
            QFont spaced = rule->font();
            spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
            rule->setFont(spaced);
            // A label doesn't paint its palette's Window colour by itself; without this the box
            // behind the rule would not appear.
            rule->setAutoFillBackground(true);
            QPalette box = rule->palette();
            box.setColor(QPalette::Window, QColor::fromRgba(ArcadeColour::missionBoxVeil));
            rule->setPalette(box);
            rule->setContentsMargins(14, 8, 14, 8);
            panel->addWidget(rule);
        }
        if (trial.reference) {
            // Target and signal side by side; their sides follow the width (resizeEvent).
            m_referenceText = *trial.reference;
            m_promptText = trial.prompt;
            auto *pair = new QWidget(content);
            auto *row = new QHBoxLayout(pair);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            // A starting size for an assumed width of 400, which gives 194 and is clamped to 190.
            // resizeEvent replaces it once the real width is known.
            const int side = referencePatternSide(400);
            for (int i = 0; i < 2; ++i) {
                auto *half = new QVBoxLayout;
                half->setSpacing(6);
                half->addWidget(missionLabel(i == 0 ? (af ? QStringLiteral("TEIKEN") : QStringLiteral("TARGET"))
                                                      : (af ? QStringLiteral("SEIN") : QStringLiteral("SIGNAL")),
                                               13, QFont::ExtraBold, QColor::fromRgba(kCognitiveMuted)));
                auto *view = new CognitivePatternView(i == 0 ? m_referenceText : m_promptText, language, side, pair);
                // The first pass makes the reference and the second the prompt. Both pointers are
                // set in this one loop, so a non-null m_reference implies a non-null m_prompt.
                view->setObjectName(i == 0 ? QStringLiteral("cognitive-reference")
                                           : QStringLiteral("cognitive-prompt-%1").arg(round));
                half->addWidget(view, 0, Qt::AlignHCenter);
                row->addLayout(half, 1);
                (i == 0 ? m_reference : m_prompt) = view;
            }
            panel->addWidget(pair);
        }
        // The first flanker goes above the question. The last goes below it, and only when there
        // are at least two, so a lone flanker isn't shown twice.
        if (!trial.flankers.isEmpty())
            panel->addWidget(missionLabel(trial.flankers.first(), 22, QFont::Bold, QColor::fromRgba(kLilac)));
        // Without a reference the prompt stands alone: a drawn pattern if the text can be read as
        // one, otherwise plain text in the trial's ink or white, with a coloured frame when
        // frameInk is set.
        if (!trial.reference) {
            QWidget *prompt = nullptr;
            if (CognitivePattern::supports(trial.prompt)) {
                prompt = new CognitivePatternView(trial.prompt, language, kCognitivePromptSide);
            } else {
                const QColor ink = trial.ink ? QColor::fromRgba(QRgb(*trial.ink)) : QColor(Qt::white);
                QLabel *text = missionLabel(trial.prompt, gameId == QLatin1String("colour_clash") ? 42 : 24,
                                              QFont::ExtraBold, ink);
                if (trial.frameInk) {
                    auto *frame = new QFrame;
                    // The name must be set before the style sheet is built, since the selector is
                    // made from it. Selecting by name keeps the border off the label inside,
                    // because QLabel is itself a QFrame and a bare QFrame rule would match it too.
                    // The shared setObjectName call further down gives the same name, so the
                    // selector still matches.
                    frame->setObjectName(QStringLiteral("cognitive-prompt-%1").arg(round));
                    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 7px solid %2; border-radius: 14px; }")
                                             .arg(frame->objectName(),
                                                  QColor::fromRgba(QRgb(*trial.frameInk)).name(QColor::HexArgb)));
                    auto *inside = new QVBoxLayout(frame);
                    inside->setContentsMargins(18, 10, 18, 10);
                    inside->addWidget(text);
                    prompt = frame;
                } else {
                    prompt = text;
                }
            }
            prompt->setObjectName(QStringLiteral("cognitive-prompt-%1").arg(round));
            m_prompt = prompt;
            panel->addWidget(prompt, 0, Qt::AlignHCenter);
        }
        if (trial.flankers.size() > 1)
            panel->addWidget(missionLabel(trial.flankers.last(), 22, QFont::Bold, QColor::fromRgba(kPink)));
        if (trial.clue && !trial.clue->isEmpty())
            panel->addWidget(missionLabel(*trial.clue, 14, QFont::Normal, QColor::fromRgba(kCognitiveMuted)));
    }
    // resizeEvent subtracts 36, twice this 18, to get the width left for the pair; change the two
    // together.
    column->addWidget(new SpacePanel(content, 18));

    // 3. The options.
    if (!previewing) {
        // The preview builds no buttons, so m_options stays null and m_optionButtons stays empty.
        const int count = int(trial.options.size());
        QList<QWidget *> buttons;
        for (int i = 0; i < count; ++i) {
            const QString option = trial.options.at(i);
            QWidget *label = nullptr;
            if (CognitivePattern::supports(option))
                label = numberedPattern(option, i + 1, optionPatternSide(200), language);
            else
                label = missionLabel(option, 20, QFont::Bold, QColor::fromRgba(SpaceButton::kEnabledText),
                                       Qt::AlignCenter);
            std::function<void()> action;
            // While an answer is pending the action stays empty, so a tap can't submit a second
            // one. The lambda copies both the callback and the option text, because the trial is
            // only a reference that may be gone by the time of the tap.
            if (!answerPending && onChoose)
                action = [onChoose, option] { onChoose(option); };
            auto *button = new SpaceButton(label, QIcon(), QColor::fromRgba(kButtonColour), std::move(action));
            // Names the button by its position, which matches the number drawn under a pattern
            // option.
            button->setAccessibleName((af ? QStringLiteral("Keuse %1") : QStringLiteral("Option %1")).arg(i + 1));
            buttons.append(button);
            m_optionButtons.append(button);
        }
        // The count is captured by value, since the grid asks for columns after the constructor
        // has returned. Four options at width 260 or more give two columns; at 259, or with any
        // other count, there is one.
        m_options = new MissionOptionGrid(buttons, [count](int width) { return columnsFor(count, width); },
                                          kMinimumButtonHeight, this);
        // Reads m_optionButtons through this, so the list is filled before the fitter is
        // installed. Buttons with a text label have no pattern view and are skipped.
        m_options->setButtonFitter([this](int buttonWidth) {
            const int side = optionPatternSide(buttonWidth);
            for (SpaceButton *button : std::as_const(m_optionButtons)) {
                if (auto *pattern = button->findChild<CognitivePatternView *>())
                    pattern->setFixedSize(side, side);
            }
        });
        column->addWidget(m_options);
    }

    // 4. Saving the answer.
    if (recording) {
        m_recordingBar = missionRecordingBar(this);
        column->addWidget(m_recordingBar);
    } else if (answerPending) {
        m_retry = missionRetryButton(language, LessonIcons::arrowForward(Qt::black), QColor::fromRgba(kButtonColour),
                                     std::move(onRetry), this);
        column->addWidget(m_retry);
    }
    // Takes up the spare height, so the sections stay together at the top.
    column->addStretch(1);
}

int CognitiveMissionBoard::optionPatternSide(qreal buttonWidth)
{
    // Leaves 20 px of the button's width free. A width of 100 gives 80; 200 gives 180, clamped to
    // 126; anything up to 80 gives the minimum of 60.
    return std::clamp(int(std::floor(buttonWidth - 20)), 60, 126);
}

int CognitiveMissionBoard::referencePatternSide(qreal width)
{
    // Half the width less 6, which is half of the 12 px gap between the two patterns. A width of
    // 300 gives 144 each.
    return std::clamp(int(std::floor(width / 2 - 6)), 60, 190);
}

void CognitiveMissionBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The target and signal follow the width.
    const int inner = std::max(0, width() - 36);
    // Set only when the trial has a reference, so a lone prompt keeps its fixed side. At a board
    // width of 300 the inner width is 264 and each pattern gets 126.
    if (m_reference) {
        const int side = referencePatternSide(inner);
        for (QWidget *view : {m_reference, m_prompt})
            view->setFixedSize(side, side);
    }
}

#include "moc_cognitive_mission_board.cpp"
