/*
 * Builds the widget trees of the spelling bee's screens from the controller's present state:
 * lobby, stage start, flight, stage flight, result and stage completion. Each builder reads the
 * round, voice and progress once, fixes texts and enabled states from them, and returns one widget
 * that owns its children. Clicks go back to the controller, or to callbacks in the BeeViewContext,
 * and nothing here changes the round directly. The flight, result and stage completion views
 * dereference game.round(), so they need a round to exist. Values that must outlast a rebuild,
 * such as the last status text and whether the accent keys are open, sit behind pointers in the
 * context.
 */
#include "features/arcade/spelling_bee/bee_views.h"
#include "kit/ui/program_icon.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/revez/revez_amount.h"
#include "core/error_zone.h"
#include "features/arcade/spelling_bee/bee_controller.h"
#include "features/arcade/spelling_bee/bee_decorations.h"
#include "features/arcade/spelling_bee/bee_voice.h"
#include "kit/ui/drop_down_list_look.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bc = bee_colours;

namespace {

// The size and weight go in through the font and the colour through the style sheet. QColor built
// from a QRgb drops the alpha and name() gives "#rrggbb", so 0xFFFFFFFF becomes "#ffffff" and a
// translucent colour would come out solid.
QLabel *bvLabel(const QString &text, int pixelSize, QRgb colour, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    QLabel *label = plainLabel(text, nullptr);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(align);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor(colour).name()));
    return label;
}

// A plain text button in `colour`.
QPushButton *bvTextButton(const QString &text, QRgb colour, bool enabled, std::function<void()> action)
{
    // replace() edits in place, hence the copy. Qt buttons read a single "&" as a shortcut mark,
    // so "Save flight & choose mission" is doubled to "&&" to show one ampersand.
    QString label = text;
    auto *button = new QPushButton(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // arg() fills the numbered marker alone; the %arcade.…% names are there for lookSheet().
    button->setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; border: none; padding: 8px; }"
                                 "QPushButton:disabled { color: %arcade.dim%; }"))
            .arg(QColor(colour).name()));
    button->setEnabled(enabled);
    // The button is the connection's context too, so the handler and the action it owns go away
    // with it. An empty action makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

// The arcade's filled button; disabled unless `enabled`.
SpaceButton *bvButton(const QString &text, QRgb accent, bool enabled, std::function<void()> action, qreal size = 16)
{
    QString label = text;
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // An off button is given an empty action, not a flag, so its state is settled when it is
    // built.
    return new SpaceButton(label, QIcon(), QColor(accent), size, enabled ? std::move(action) : std::function<void()>());
}

// A click handler can't co_await, so it passes the controller's task on here together with the
// controller it belongs to.
void bvRun(BeeController *game, QCoro::Task<> task)
{
    ErrorZone::launch(std::move(task), game);
}

// The widgets may come in without a parent: adding them to the layout of `box` makes `box` their
// parent, which then deletes them. With no `align` a widget fills the column's width; with
// Qt::AlignHCenter it keeps its hinted width and sits in the middle.
QWidget *bvColumn(const QList<QWidget *> &widgets, int spacing = 12, Qt::Alignment align = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, align);
    return box;
}

// The stretch at the end takes up the spare width, which packs the widgets to the left. `centred`
// adds an equal stretch in front, so the spare width is split and the group sits in the middle.
QWidget *bvRow(const QList<QWidget *> &widgets, int spacing = 8, bool centred = false)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (centred)
        layout->addStretch();
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return box;
}

// Two or more choices side by side; the chosen one is gold, in the weight the buttons are sized by.
QWidget *bvSwitch(const QStringList &options, int chosen, bool enabled, const QString &name,
                  const std::function<void(int)> &choose)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (int i = 0; i < options.size(); ++i) {
        auto *button = new QPushButton(options.at(i), box);
        button->setCheckable(true);
        button->setChecked(i == chosen);
        button->setEnabled(enabled);
        button->setStyleSheet(
            lookSheet(QStringLiteral("QPushButton { color: %arcade.lavender%; background: %arcade.beeKey%; "
                                     "border-radius: 14px; padding: 8px 16px; }"
                                     "QPushButton:checked { color: %arcade.ink%; background: %arcade.gold%; }"
                                     "QPushButton:disabled { color: %arcade.dim%; }")));
        // Both are captured by value: `choose` is a reference to the caller's function, which may
        // be gone by the time of a click, and `i` changes with the loop.
        QObject::connect(button, &QPushButton::clicked, button, [choose, i] { choose(i); });
        layout->addWidget(button);
    }
    layout->addStretch();
    return box;
}

// Copies a selection with some parts replaced; nullopt keeps the old value. The story is dropped
// each time, because stories are listed by language and level: going from level 3 with a story
// picked to level 4 lands on all stories of level 4.
BeeSelection bvWith(const BeeSelection &from, std::optional<QString> language, std::optional<int> level, std::optional<bool> expert)
{
    BeeSelection selection;
    selection.language = language.value_or(from.language);
    selection.level = level.value_or(from.level);
    selection.expert = expert.value_or(from.expert);
    selection.story = std::nullopt;
    return selection;
}

// The levels on offer come from the stories in the chosen language, without repeats and in rising
// order: stories at 3, 1 and 3 give 1, 3. An empty list turns the lobby's start button off.
QList<int> bvLevels(const BeeController &game)
{
    QList<int> levels;
    for (const BeeStory &story : game.stories()) {
        if (story.language == game.selection().language && !levels.contains(story.level))
            levels.append(story.level);
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// Asks the controller's finished() and not round.over(), so a round whose last word is done still
// counts as open until the controller reports it finished.
bool bvResumable(const BeeController &game)
{
    return game.round() && !game.finished();
}

// An answer stands at `index` from the moment a word is answered until the round moves on. At
// index 3, four answers mean answered and three mean waiting. After the last word, index 10 with
// 10 answers gives false.
bool bvAnswered(const BeeRound &round)
{
    return round.index < round.answers.size();
}

// The setup panel of the lobby.
QWidget *bvSetup(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeSelection selection = game.selection();
    // A stage brings its own selection, so during stage play the language, mode, level and story
    // controls are shown but switched off.
    const bool choosing = !game.busy() && !context.stagePlay;
    QList<QWidget *> parts;
    parts << bvLabel(t(QStringLiteral("Choose your word mission"), QStringLiteral("Kies jou woordmissie")), 22, 0xFFFFFFFF, true)
          << bvLabel(t(QStringLiteral("One word. One little victory."), QStringLiteral("Een woord. Een klein oorwinning.")), 14, bc::kMuted);

    // The handlers below keep this pointer rather than `context`, which is a reference for the
    // length of this call. The controller must therefore outlive the widgets. They read
    // controller->selection() at the click, so each change builds on the selection of that moment.
    BeeController *controller = &game;
    // The option's place in the list carries the meaning: 0 is English and 1 Afrikaans here, 0 is
    // story hives and 1 expert in the next switch. Reordering the texts means changing the tests
    // on `i` with them.
    parts << bvSwitch({QStringLiteral("English"), QStringLiteral("Afrikaans")}, selection.afrikaans() ? 1 : 0, choosing,
                      QStringLiteral("bee-language"), [controller](int i) {
                          controller->choose(bvWith(controller->selection(), i == 1 ? QStringLiteral("af-ZA") : QStringLiteral("en-ZA"),
                                                    std::nullopt, std::nullopt));
                      });
    parts << bvSwitch({t(QStringLiteral("Story hives"), QStringLiteral("Storiekorwe")), t(QStringLiteral("Expert"), QStringLiteral("Meester"))},
                      selection.expert ? 1 : 0, choosing, QStringLiteral("bee-mode"), [controller](int i) {
                          controller->choose(bvWith(controller->selection(), std::nullopt, std::nullopt, i == 1));
                      });

    const QList<int> levels = bvLevels(game);
    // An expert selection offers no level or story to pick, so a card takes the place of both
    // lists.
    if (selection.expert) {
        QWidget *card = bvColumn({bvLabel(t(QStringLiteral("The champion challenge"), QStringLiteral("Die kampioenuitdaging")), 17, bc::kGold, true),
                                  bvLabel(t(QStringLiteral("Real competition words. Helpful clues. Ready for your next big challenge?"),
                                            QStringLiteral("Regte kompetisiewoorde. Nuttige leidrade. Gereed vir jou volgende groot uitdaging?")),
                                          14, bc::kMuted)});
        card->setObjectName(QStringLiteral("bee-expert-card"));
        card->setStyleSheet(lookSheet(QStringLiteral("#bee-expert-card { background: %arcade.gold/0.1%; border: 1px "
                                                     "solid %arcade.gold/0.3%; border-radius: 16px; }")));
        // bvColumn() sets zero margins, so the card's padding has to be put in afterwards.
        card->layout()->setContentsMargins(16, 14, 16, 14);
        parts << card;
    } else {
        auto *levelList = new QComboBox;
        levelList->setObjectName(QStringLiteral("bee-level"));
        // Each row carries its level as item data, and the handler reads that instead of the row
        // number: with levels 1 and 3, the second row is row 1 but means level 3.
        for (const int level : levels)
            levelList->addItem(t(QStringLiteral("Level %1"), QStringLiteral("Vlak %1")).arg(level), level);
        // A level that no story has gives -1, which leaves the box with no row chosen.
        levelList->setCurrentIndex(int(levels.indexOf(selection.level)));
        levelList->setEnabled(choosing);
        // activated() comes from the user's choice and not from setCurrentIndex(), so filling the
        // list above doesn't call choose().
        QObject::connect(levelList, &QComboBox::activated, levelList, [controller, levelList](int index) {
            controller->choose(bvWith(controller->selection(), std::nullopt, levelList->itemData(index).toInt(), std::nullopt));
        });
        auto *storyList = new QComboBox;
        storyList->setObjectName(QStringLiteral("bee-story"));
        // "all" is the data of the first row and stands for no story in the selection; the other
        // rows carry a story's path, so an elided name doesn't affect which story is picked.
        storyList->addItem(t(QStringLiteral("Shuffle all stories"), QStringLiteral("Meng al die stories")), QStringLiteral("all"));
        for (const BeeStory &story : game.stories()) {
            if (story.language == selection.language && story.level == selection.level)
                storyList->addItem(storyList->fontMetrics().elidedText(story.name, Qt::ElideRight, 280), story.path);
        }
        // findData() gives -1 when the selected story isn't listed, and the max turns that into
        // row 0, all stories.
        storyList->setCurrentIndex(std::max(0, storyList->findData(selection.story.value_or(QStringLiteral("all")))));
        storyList->setEnabled(choosing);
        // Their lists open over the dark page in its colours, the chosen row in gold.
        for (QComboBox *list : {levelList, storyList})
            setDropDownListColours(list, QColor::fromRgba(SpaceBackdrop::kBackground), Qt::white, QColor::fromRgba(bc::kGold),
                                   QColor::fromRgba(bc::kInk));
        QObject::connect(storyList, &QComboBox::activated, storyList, [controller, storyList](int index) {
            // The whole selection is copied and just the story changed. bvWith() won't do here,
            // since it clears the story.
            BeeSelection chosen = controller->selection();
            const QString path = storyList->itemData(index).toString();
            chosen.story = path == QLatin1String("all") ? std::nullopt : std::optional<QString>(path);
            controller->choose(chosen);
        });
        parts << bvLabel(t(QStringLiteral("Reading level"), QStringLiteral("Leesvlak")), 13, bc::kMuted, true) << levelList
              << bvLabel(t(QStringLiteral("Story"), QStringLiteral("Storie")), 13, bc::kMuted, true) << storyList;
    }
    parts << bvLabel(t(QStringLiteral("Up to 10 shuffled words per flight. Replay the voice as often as you need."),
                       QStringLiteral("Tot 10 gemengde woorde per vlug. Luister weer so dikwels as wat jy wil.")),
                     13, bc::kMuted);

    // BeeProgressStore writes this map under the same selection.key(), so changing how the key is
    // made would hide earlier bests. A missing entry, a null or a string shows no chip; a stored 0
    // is a number and does show, as 0%.
    const QVariant best = game.progress().value(QStringLiteral("best_by_selection")).toMap().value(selection.key());
    if (best.isValid() && !best.isNull() && best.canConvert<double>() && best.typeId() != QMetaType::QString)
        parts << new BeeChip(QStringLiteral("★"),
                             t(QStringLiteral("Your best in this hive: %1%"), QStringLiteral("Jou beste in hierdie korf: %1%")).arg(best.toLongLong()),
                             QColor(bc::kGold));

    // The open round keeps its own selection, which may differ from the one set in the controls
    // above, so the continue button names the round's. Beside it the start button steps back to
    // lavender; without an open round it is the gold one.
    const bool resumable = bvResumable(game);
    if (resumable) {
        parts << bvButton(t(QStringLiteral("Continue · "), QStringLiteral("Gaan voort · ")) + game.round()->selection.label(), bc::kGold,
                          !game.busy(), [controller] { bvRun(controller, controller->resume()); });
    }
    // Starting needs at least one level in the chosen language, in expert mode as well, while
    // continuing needs nothing but an idle controller.
    SpaceButton *start = resumable ? bvButton(t(QStringLiteral("Start a new flight"), QStringLiteral("Begin ’n nuwe vlug")), bc::kLavender,
                                              !game.busy() && !levels.isEmpty(), context.start)
                                   : bvButton(t(QStringLiteral("Let’s spell!"), QStringLiteral("Kom ons spel!")), bc::kGold,
                                              !game.busy() && !levels.isEmpty(), context.start);
    start->setObjectName(QStringLiteral("bee-start"));
    parts << start;
    parts << bvLabel(t(QStringLiteral("English & Afrikaans pronunciation · Progress saves automatically"),
                       QStringLiteral("Engelse en Afrikaanse uitspraak · Vordering word outomaties gestoor")),
                     11, bc::kMuted, false, Qt::AlignHCenter);
    return new BeePanel(bvColumn(parts, 12));
}

// The voice comes before the answer: while it is speaking but not yet audible the word is still
// being prepared, and once audible the line asks the learner to listen. With the voice quiet, the
// text depends on whether the current word is answered. Needs a round, as it dereferences
// game.round() in that last case.
QString bvStatus(const BeeController &game, bool stage)
{
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeSpeechVoice &voice = game.voice();
    if (voice.speaking()) {
        if (voice.audible())
            return stage ? t(QStringLiteral("Listen closely…"), QStringLiteral("Luister mooi…"))
                         : t(QStringLiteral("Yarla is speaking…"), QStringLiteral("Yarla praat…"));
        return t(QStringLiteral("Preparing your word…"), QStringLiteral("Jou woord word voorberei…"));
    }
    const bool answered = bvAnswered(*game.round());
    if (stage)
        return answered ? t(QStringLiteral("Keep your wings moving!"), QStringLiteral("Hou jou vlerkies aan die beweeg!"))
                        : t(QStringLiteral("Your turn to spell"), QStringLiteral("Jou beurt om te spel"));
    return answered ? t(QStringLiteral("Every word helps you grow."), QStringLiteral("Elke woord help jou groei."))
                    : t(QStringLiteral("Listen closely, little explorer."), QStringLiteral("Luister mooi, klein verkenner."));
}

// The status line under the mascot, fading in over 180 ms when it changed.
QLabel *bvStatusLine(const BeeViewContext &context, const QString &text, int size)
{
    QLabel *label = bvLabel(text, size, 0xFFFFFFFF, true);
    label->setObjectName(QStringLiteral("bee-status"));
    // The last text lives with the caller, so a rebuilt view that shows the same status doesn't
    // fade again. Without that pointer there is no fade at all.
    if (context.lastStatus && *context.lastStatus != text) {
        *context.lastStatus = text;
        // This comes after the text is stored, so switching reduced motion off later doesn't
        // replay a fade for a status that was already shown.
        if (ReducedMotion::enabled())
            return label;
        auto *effect = new QGraphicsOpacityEffect(label);
        // Fully transparent before the label is first painted; otherwise the text could flash up
        // before the fade starts. The effect and the animation are children of the label, so
        // removing the view in mid-fade takes them along.
        effect->setOpacity(0);
        label->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", label);
        fade->setDuration(180);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return label;
}

QString bvWordCount(const BeeController &game)
{
    const BeeRound &round = *game.round();
    // `index` counts from 0, so the first of ten words reads "Word 1 / 10".
    return game.tr(QStringLiteral("Word %1 / %2"), QStringLiteral("Woord %1 / %2")).arg(round.index + 1).arg(round.words.size());
}

// The working part of both flight views, in two states. Before an answer it offers the accent
// keys, the check button and the hints; after it the word, a message and the button to move on.
// The listening buttons, clue and answer field appear in both. It needs a round with a current
// word.
QWidget *bvSpellingPanel(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    BeeController *controller = &game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeRound &round = *game.round();
    const BeeWord word = round.current();
    const bool answered = bvAnswered(round);
    // `answered` has to be tested first: it is what guarantees that an entry exists at `index`.
    const bool correct = answered && round.answers.at(round.index).correct;
    const BeeSpeechVoice &voice = game.voice();
    // Off while a word is being spoken, so a second request can't be started from these buttons on
    // top of the first.
    const bool canListen = !game.busy() && !voice.speaking();
    QList<QWidget *> parts;

    parts << bvLabel(!answered  ? t(QStringLiteral("What did you hear?"), QStringLiteral("Wat het jy gehoor?"))
                     : correct ? t(QStringLiteral("Brilliant spelling!"), QStringLiteral("Mooi gespel!"))
                               : t(QStringLiteral("A word to grow with"), QStringLiteral("’n Woord om mee te groei")),
                     24, 0xFFFFFFFF, true);
    parts << bvLabel(t(QStringLiteral("Listen, then type the word. Take your time."), QStringLiteral("Luister en tik dan die woord. Neem jou tyd.")),
                     14, bc::kMuted);

    QList<QWidget *> listen;
    listen << bvButton(t(QStringLiteral("Hear word"), QStringLiteral("Hoor woord")), bc::kGold, canListen,
                       [controller] { bvRun(controller, controller->listen({.retryCloud = true})); });
    listen << bvButton(t(QStringLiteral("Slower"), QStringLiteral("Stadiger")), bc::kLavender, canListen,
                       [controller] { bvRun(controller, controller->listen({.retryCloud = true, .slow = true})); }, 14);
    // Words without a sentence get no such button, and the Afrikaans note below then leaves out
    // its advice to try it.
    if (!word.sentence.isEmpty())
        listen << bvButton(t(QStringLiteral("In a sentence"), QStringLiteral("In ’n sin")), bc::kLavender, canListen,
                           [controller] { bvRun(controller, controller->listen({.retryCloud = true, .sentence = true})); }, 14);
    parts << bvRow(listen);

    if (round.selection.afrikaans()) {
        QString note = t(QStringLiteral("Some Afrikaans words may be pronounced incorrectly when spoken on their own."),
                         QStringLiteral("Sommige Afrikaanse woorde kan verkeerd uitgespreek word wanneer hulle op hul eie voorgelees word."));
        if (!word.sentence.isEmpty())
            note += t(QStringLiteral(" Try “In a sentence” for more context."), QStringLiteral(" Probeer “In ’n sin” vir meer konteks."));
        parts << bvLabel(note, 12, bc::kMuted);
    }
    // A notice comes with a retry button, which asks for the same thing as "Hear word". An error
    // is shown as text alone, and both can be on the panel at once.
    if (!voice.notice().isEmpty()) {
        parts << bvLabel(voice.notice(), 13, bc::kGold);
        parts << bvTextButton(t(QStringLiteral("Retry narration"), QStringLiteral("Probeer vertelling weer")), bc::kGold, canListen,
                              [controller] { bvRun(controller, controller->listen({.retryCloud = true})); });
    }
    if (!voice.error().isEmpty())
        parts << bvLabel(voice.error(), 13, bc::kPeach);
    // The voice is named once the word was heard.
    if (game.heard())
        parts << bvLabel(voice.voiceLabel(), 11, bc::kMuted);
    if (!word.clue.isEmpty())
        parts << bvLabel(t(QStringLiteral("Clue: "), QStringLiteral("Leidraad: ")) + word.clue, 14, bc::kLavender);

    parts << bvLabel(t(QStringLiteral("Your spelling"), QStringLiteral("Jou spelling")), 13, bc::kMuted, true);
    // The field belongs to the context and is placed into this panel, not made here. Joining the
    // column makes the column its parent, so whoever deletes the panel has to take the field out
    // first if it is to live on. Its text isn't touched here.
    QLineEdit *field = context.answer;
    field->setPlaceholderText(t(QStringLiteral("Type here…"), QStringLiteral("Tik hier…")));
    field->setEnabled(!answered && !game.busy());
    parts << field;

    if (!answered) {
        auto *accents = new QToolButton;
        accents->setText(literalAmpersands(t(QStringLiteral("Accents & punctuation"), QStringLiteral("Aksente en leestekens"))));
        accents->setCheckable(true);
        // The pointer may be null; the keys then start closed and toggling them isn't remembered
        // for the next build.
        accents->setChecked(context.accentsOpen && *context.accentsOpen);
        accents->setArrowType(accents->isChecked() ? Qt::DownArrow : Qt::RightArrow);
        accents->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        accents->setStyleSheet(
            lookSheet(QStringLiteral("QToolButton { color: %arcade.lilac%; border: none; font-weight: bold; }")));
        // The keys live in a section with their switch, so that showing them never makes a window.
        auto *section = new QWidget;
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->addWidget(accents, 0, Qt::AlignLeft);
        auto *keys = new QWidget(section);
        sectionLayout->addWidget(keys);
        keys->setObjectName(QStringLiteral("bee-accent-keys"));
        auto *grid = new QGridLayout(keys);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(6);
        const QStringList &characters = bee_views::accentKeys();
        for (int i = 0; i < characters.size(); ++i) {
            const QString character = characters.at(i);
            auto *key = new QPushButton(character, keys);
            key->setFixedSize(42, 42);
            // Without focus of its own, a key leaves the focus in the answer field when clicked,
            // so the learner can go on typing.
            key->setFocusPolicy(Qt::NoFocus);
            key->setEnabled(game.canAnswer());
            key->setStyleSheet(lookSheet(QStringLiteral(
                "QPushButton { color: white; background: %arcade.beeKey%; border-radius: 8px; font-size: 16px; }"
                "QPushButton:disabled { color: %arcade.dim%; }")));
            // Copied out of the context, so that the handler holds its own function and not a
            // reference to `context`.
            const auto insert = context.insert;
            QObject::connect(key, &QPushButton::clicked, key, [insert, character] { insert(character); });
            // Ten keys to a row: the twenty characters fill two rows, and number 13 goes to row 1,
            // column 3.
            grid->addWidget(key, i / 10, i % 10);
        }
        keys->setVisible(accents->isChecked());
        // The handler writes through this pointer later, so the flag behind it must outlive the
        // button.
        bool *open = context.accentsOpen;
        QObject::connect(accents, &QToolButton::toggled, keys, [keys, accents, open](bool checked) {
            if (open)
                *open = checked;
            accents->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
            keys->setVisible(checked);
        });
        parts << section;

        if (game.firstLetterShown() && !word.text.isEmpty()) {
            // A character outside the basic plane takes two UTF-16 units, and cutting after the
            // first would show half of it. An "ê" stored as a single unit takes one.
            const int first = word.text.at(0).isHighSurrogate() && word.text.size() > 1 ? 2 : 1;
            parts << bvLabel(t(QStringLiteral("Starts with: "), QStringLiteral("Begin met: ")) + word.text.left(first), 16, bc::kGold, true);
        }
        // The check goes by the round's draft, not by the text in the field, so typing has to
        // reach the draft before the button can come on. A draft of spaces counts as empty. Until
        // the word was heard, the label says what is missing.
        SpaceButton *check = bvButton(game.heard() ? t(QStringLiteral("Check my spelling"), QStringLiteral("Kontroleer my spelling"))
                                                   : t(QStringLiteral("Hear the word first"), QStringLiteral("Luister eers na die woord")),
                                      bc::kGold, game.canAnswer() && !round.draft.trimmed().isEmpty(), context.submit);
        check->setObjectName(QStringLiteral("bee-check"));
        parts << check;
        auto *hints = new QWidget;
        auto *hintRow = new QHBoxLayout(hints);
        hintRow->setContentsMargins(0, 0, 0, 0);
        // firstLetter() is a plain call, while teaching the word is a task and goes through
        // bvRun(). Neither hint asks for a draft or for the word to have been heard.
        hintRow->addWidget(bvTextButton(t(QStringLiteral("First-letter clue"), QStringLiteral("Eersteletter-leidraad")), bc::kLavender,
                                        !game.busy(), [controller] { controller->firstLetter(); }));
        hintRow->addStretch();
        hintRow->addWidget(bvTextButton(t(QStringLiteral("Teach me this word"), QStringLiteral("Leer my hierdie woord")), bc::kLavender,
                                        !game.busy(), [controller] { bvRun(controller, controller->submit(true)); }));
        parts << hints;
    } else {
        // The +2 is promised for a round without `newRewards`, in step with BeeRound::xp(), which
        // gives 2 for each right answer. Under `newRewards` no amount is named, because the reward
        // is confirmed at the end of the flight.
        const QString message =
            !correct             ? t(QStringLiteral("Look closely, listen again, and give it another go in your next flight."),
                                     QStringLiteral("Kyk mooi, luister weer en probeer dit in jou volgende vlug."))
            : !round.newRewards ? t(QStringLiteral("A little victory for your hive. +2 REVEZ at the end of your flight."),
                                     QStringLiteral("’n Klein oorwinning vir jou korf. +2 REVEZ aan die einde van jou vlug."))
                                 : t(QStringLiteral("A little victory for your hive. Finish the flight to confirm your rewards."),
                                     QStringLiteral("’n Klein oorwinning vir jou korf. Voltooi die vlug om jou beloning te bevestig."));
        QWidget *box = bvColumn({bvLabel(t(QStringLiteral("The word is"), QStringLiteral("Die woord is")), 13, bc::kMuted),
                                 bvLabel(word.text, 30, correct ? bc::kMint : bc::kGold, true), bvLabel(message, 14, 0xFFFFFFFF)},
                                6);
        box->setObjectName(QStringLiteral("bee-answer-box"));
        const QColor tint(correct ? bc::kMint : bc::kPeach);
        // The sheet names the box by its object name, so the tint doesn't spread to the labels
        // inside. The colour is taken apart to give it an opacity of 0.12.
        box->setStyleSheet(QStringLiteral("#bee-answer-box { background: rgba(%1,%2,%3,0.12); border-radius: 16px; }")
                               .arg(tint.red())
                               .arg(tint.green())
                               .arg(tint.blue()));
        box->layout()->setContentsMargins(16, 14, 16, 14);
        box->setAccessibleName(t(QStringLiteral("The word is"), QStringLiteral("Die woord is")) + QLatin1Char(' ') + word.text + QStringLiteral(". ")
                               + message);
        // Put off until control is back in the event loop, since the box has no place in a window
        // yet at this point. With `box` as the context object the call is dropped if the box is
        // deleted first.
        QTimer::singleShot(0, box, [box] {
            QAccessibleEvent alert(box, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        });
        parts << box;
        // At index 9 of 10 the button finishes the flight. Both labels run the same next().
        const bool last = round.index == round.words.size() - 1;
        SpaceButton *next = bvButton(last ? t(QStringLiteral("Finish flight"), QStringLiteral("Voltooi vlug"))
                                          : t(QStringLiteral("Next word"), QStringLiteral("Volgende woord")),
                                     bc::kGold, !game.busy() && game.error().isEmpty(), [controller] { bvRun(controller, controller->next()); });
        next->setObjectName(QStringLiteral("bee-next"));
        parts << next;
    }
    // The accent is left unset while the word is open, and turns mint or peach with the answer.
    std::optional<QColor> accent;
    if (answered)
        accent = QColor(correct ? bc::kMint : bc::kPeach);
    return new BeePanel(bvColumn(parts, 12), accent);
}

} // namespace

const QStringList &bee_views::accentKeys()
{
    // Built on the first call and kept for the whole run, so the reference stays valid. The order
    // is the order on screen, ten to a row.
    static const QStringList keys{QStringLiteral("á"), QStringLiteral("é"), QStringLiteral("í"), QStringLiteral("ó"), QStringLiteral("ú"),
                                  QStringLiteral("ä"), QStringLiteral("ë"), QStringLiteral("ï"), QStringLiteral("ö"), QStringLiteral("ü"),
                                  QStringLiteral("â"), QStringLiteral("ê"), QStringLiteral("î"), QStringLiteral("ô"), QStringLiteral("û"),
                                  QStringLiteral("è"), QStringLiteral("à"), QStringLiteral("ç"), QStringLiteral("'"), QStringLiteral("-")};
    return keys;
}

// The welcome side and the setup panel, next to each other from a width of 800 and stacked below
// that. It works without a round, because everything it shows comes from the progress map and the
// selection.
QWidget *bee_views::lobby(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const QVariantMap &progress = game.progress();
    // The counters are those that BeeProgressStore adds up on completion. A key that isn't there
    // yet converts to 0, so a new learner sees "0 flights".
    QWidget *chips = bvRow({new BeeChip(QStringLiteral("✈"),
                                        t(QStringLiteral("%1 flights"), QStringLiteral("%1 vlugte")).arg(progress.value(QStringLiteral("rounds_completed")).toLongLong()),
                                        QColor(bc::kGold)),
                            new BeeChip(QStringLiteral("✓"),
                                        t(QStringLiteral("%1 correct"), QStringLiteral("%1 korrek")).arg(progress.value(QStringLiteral("words_correct")).toLongLong()),
                                        QColor(bc::kMint)),
                            new BeeChip(QStringLiteral("☾"), t(QStringLiteral("Your pace. No timer."), QStringLiteral("Jou pas. Geen tydhouer.")),
                                        QColor(bc::kLavender))});
    QWidget *welcome = bvColumn({new BeeChip(QStringLiteral("✦"),
                                             t(QStringLiteral("WELCOME TO THE HONEYCOMB GALAXY"), QStringLiteral("WELKOM BY DIE HEUNINGKOEKSTERRESTELSEL")),
                                             QColor(bc::kGold)),
                                 bvLabel(t(QStringLiteral("Little wings.\nMighty words."), QStringLiteral("Klein vlerkies.\nGroot woorde.")),
                                         context.width > 760 ? 46 : 34, 0xFFFFFFFF, true),
                                 bvLabel(t(QStringLiteral("Fly with Yarla. Listen, spell and power your word comet."),
                                           QStringLiteral("Vlieg saam met Yarla. Luister, spel en gee jou woordkomeet krag.")),
                                         16, bc::kMuted),
                                 context.mascot(260, false), chips},
                                14);
    auto *box = new QWidget;
    // The cast gives both branches one type: QHBoxLayout and QVBoxLayout pointers have no common
    // type that the conditional operator would find by itself.
    QBoxLayout *layout = context.width >= 800 ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->addWidget(welcome, 1);
    layout->addWidget(bvSetup(context), 1);
    return box;
}

// The way into a stage, with one button: it starts when there is no round or the last one is
// finished, and otherwise resumes the open round. The two stars the text asks for begin at 70 per
// cent in BeeRound::stars(), the same line that won() draws.
QWidget *bee_views::stageReady(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    BeeController *controller = &game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const bool fresh = !game.round() || game.finished();
    SpaceButton *button = fresh ? bvButton(t(QStringLiteral("Start stage"), QStringLiteral("Begin fase")), bc::kGold, !game.busy(), context.start)
                                : bvButton(t(QStringLiteral("Continue stage"), QStringLiteral("Gaan voort met fase")), bc::kGold, !game.busy(),
                                           [controller] { bvRun(controller, controller->resume()); });
    button->setObjectName(QStringLiteral("bee-start"));
    return new BeePanel(bvColumn({context.mascot(140, false),
                                  bvLabel(t(QStringLiteral("Ready to spell?"), QStringLiteral("Gereed om te spel?")), 26, 0xFFFFFFFF, true, Qt::AlignHCenter),
                                  bvLabel(t(QStringLiteral("Listen to each word, type your answer, then check your spelling. Earn 2 stars to advance."),
                                            QStringLiteral("Luister na elke woord, tik jou antwoord en kontroleer jou spelling. Verdien 2 sterre om aan te gaan.")),
                                          15, bc::kMuted, false, Qt::AlignHCenter),
                                  button},
                                 14, Qt::AlignHCenter));
}

// The free-play flight: chips, the word trail, then the mascot beside or above the spelling panel.
// The button at the foot calls the context's lobby callback; this view saves nothing itself.
QWidget *bee_views::flight(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeRound &round = *game.round();
    QWidget *chips = bvRow({new BeeChip(QStringLiteral("⬡"), bvWordCount(game), QColor(bc::kGold)),
                            new BeeChip(QStringLiteral("✓"), t(QStringLiteral("%1 in a row"), QStringLiteral("%1 agtereenvolgens")).arg(round.streak()),
                                        QColor(bc::kMint)),
                            new BeeChip(QStringLiteral("◆"),
                                        round.selection.label() + (round.selection.afrikaans() ? QStringLiteral(" · AF") : QStringLiteral(" · EN")),
                                        QColor(bc::kLavender))});
    // The trail comes from the context like the answer field. It is given the present round before
    // it goes into the column below, which then becomes its parent.
    context.trail->setRound(round);
    const bool wide = context.width >= 800;
    const bool answered = bvAnswered(round);
    // The second mascot argument follows the audible voice, not a request still being prepared.
    // The word's source takes the place of the mission's name once there is an answer, so it can't
    // serve as a hint beforehand.
    QWidget *mascotPart = bvColumn({context.mascot(wide ? 300 : 180, game.voice().audible()), bvStatusLine(context, bvStatus(game, false), 18),
                                    bvLabel(answered ? round.current().source : round.selection.label(), 13, bc::kMuted, false, Qt::AlignHCenter)},
                                   8, Qt::AlignHCenter);
    auto *play = new QWidget;
    QBoxLayout *layout = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(play)) : new QVBoxLayout(play);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // The shares 4 and 6 give the spelling panel the larger part, in width when side by side and
    // in height when stacked.
    layout->addWidget(mascotPart, 4);
    layout->addWidget(bvSpellingPanel(context), 6);
    return bvColumn({chips, context.trail, play,
                     bvTextButton(t(QStringLiteral("Save flight & choose mission"), QStringLiteral("Stoor vlug en kies missie")), bc::kLavender,
                                  !game.busy(), context.lobby)},
                    16);
}

// The compact flight for a stage: a small mascot, the word count and a bar in place of the chips
// and the trail, around the same spelling panel. It leaves by the context's exit callback, not by
// the lobby.
QWidget *bee_views::stageFlight(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeRound &round = *game.round();
    QWidget *head = bvRow({context.mascot(82, game.voice().audible()),
                           bvColumn({bvLabel(bvWordCount(game), 18, bc::kGold, true), bvStatusLine(context, bvStatus(game, true), 15)}, 4)},
                          12);
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("bee-stage-progress"));
    progress->setRange(0, int(round.words.size()));
    // The bar counts answers while the label counts by `index`. Answering word 4 of 10 moves the
    // bar from 3 to 4 at once; the label stays at "Word 4 / 10" until the learner goes on.
    progress->setValue(int(round.answers.size()));
    progress->setTextVisible(false);
    progress->setFixedHeight(8);
    return bvColumn({head, progress, bvSpellingPanel(context),
                     bvTextButton(t(QStringLiteral("Save & return to stages"), QStringLiteral("Stoor en keer terug na fases")), bc::kLavender,
                                  !game.busy(), context.exit)},
                    14);
}

// Shows a round's score, what it earned and every word in it. It can appear before the controller
// is finished: the reward part then says that saving is under way, and the buttons for another
// flight or mission stay off until it is done.
QWidget *bee_views::result(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    BeeController *controller = &game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeRound &round = *game.round();
    QList<QWidget *> parts;
    parts << new BeeChip(QStringLiteral("✦"), t(QStringLiteral("FLIGHT COMPLETE"), QStringLiteral("VLUG VOLTOOI")), QColor(bc::kGold));
    parts << context.mascot(205, false);
    QList<QWidget *> stars;
    for (int i = 0; i < 3; ++i) {
        // 80 per cent gives two stars, so places 0 and 1 are gold and place 2 is dim. The object
        // names follow the same test.
        QLabel *star = bvLabel(QStringLiteral("★"), 34, i < round.stars() ? bc::kGold : bc::kDimStar, true);
        star->setObjectName(i < round.stars() ? QStringLiteral("bee-star-earned") : QStringLiteral("bee-star-dim"));
        stars << star;
    }
    parts << bvRow(stars, 6, true);
    parts << bvLabel(round.accuracy() >= 90 ? t(QStringLiteral("You’re the buzz!"), QStringLiteral("Jy laat dit gons!"))
                                            : t(QStringLiteral("Your word comet is ready!"), QStringLiteral("Jou woordkomeet is gereed!")),
                     28, 0xFFFFFFFF, true, Qt::AlignHCenter);
    parts << bvLabel(t(QStringLiteral("%1 / %2 correct · %3%"), QStringLiteral("%1 / %2 korrek · %3%"))
                         .arg(round.correct())
                         .arg(round.words.size())
                         .arg(round.accuracy()),
                     16, bc::kMint, true, Qt::AlignHCenter);

    // The order of the cases matters: local practice comes first, so such a round shows no reward
    // even with `newRewards` set. Then come rounds under the rewards service, then rounds that
    // earn on the device, shown as earned after the controller has finished.
    if (context.localPracticeOnly) {
        parts << bvLabel(t(QStringLiteral("Practice saved · no Revez awarded"), QStringLiteral("Oefening gestoor · geen Revez toegeken")), 15,
                         bc::kMuted, false, Qt::AlignHCenter);
    } else if (round.newRewards) {
        ArcadeRewardSummaryController::Arguments arguments;
        // The player key is part of the round key, so rounds of two players stay apart.
        arguments.roundKey = context.playerKey + QLatin1Char(':') + round.sessionId;
        const std::optional<WordRewardCoordinator> &rewards = game.rewards();
        // Until the coordinator has a result the amounts and the reason are left as they are by
        // default, and the summary has to work from `pending` and the notice.
        if (rewards && rewards->result()) {
            arguments.xpAwarded = rewards->result()->xp();
            arguments.revezAwardedUnits = rewards->result()->revezUnits();
            arguments.reason = rewards->result()->reason();
        }
        if (rewards)
            arguments.notice = rewards->notice();
        // Pending until the controller is finished, and after that for as long as the notice
        // contains the word "pending". Rewording that notice would change what is shown here.
        arguments.pending = !game.finished() || (arguments.notice && arguments.notice->contains(QLatin1String("pending")));
        arguments.afrikaans = round.selection.afrikaans();
        parts << context.rewardSummary(arguments);
    } else if (game.finished()) {
        // The same 2 for each right answer as in xp(): 7 right pass 14000 here, and the line below
        // says 14 XP. The cast makes the multiplication run in 64 bits.
        auto *amount = new RevezAmount(2 * qint64(round.correct()) * 1000, 26);
        amount->setObjectName(QStringLiteral("bee-revez"));
        parts << bvRow({amount}, 0, true);
        parts << bvLabel(t(QStringLiteral("Earned this flight · %1 XP saved"), QStringLiteral("Verdien op hierdie vlug · %1 XP gestoor")).arg(round.xp()),
                         15, bc::kGold, true, Qt::AlignHCenter);
    } else {
        parts << bvLabel(t(QStringLiteral("Saving your flight…"), QStringLiteral("Jou vlug word gestoor…")), 15, bc::kGold, true, Qt::AlignHCenter);
    }

    // Holding both buttons back until the controller is finished keeps a new flight from starting
    // while this one is still being saved.
    const bool ready = !game.busy() && game.finished();
    parts << bvRow({bvButton(t(QStringLiteral("Another flight"), QStringLiteral("Nog ’n vlug")), bc::kGold, ready,
                             [controller] { bvRun(controller, controller->start()); }),
                    bvButton(t(QStringLiteral("Choose a mission"), QStringLiteral("Kies ’n missie")), bc::kLavender, ready, context.lobby)},
                   10, true);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.panelBorder%;")));
    parts << divider;
    parts << bvLabel(t(QStringLiteral("Your word collection"), QStringLiteral("Jou woordversameling")), 18, 0xFFFFFFFF, true);
    for (int i = 0; i < round.words.size(); ++i) {
        const BeeWord &word = round.words.at(i);
        // A word past the end of the answers has none. It is listed like a wrong one, with nothing
        // after "You wrote: ".
        const std::optional<BeeAnswer> answer = i < round.answers.size() ? std::optional<BeeAnswer>(round.answers.at(i)) : std::nullopt;
        const bool right = answer && answer->correct;
        // A revealed word is tested before the typed text, so giving up reads as a word to
        // practise and not as a wrong spelling.
        const QString detail = right ? t(QStringLiteral("Spelled correctly"), QStringLiteral("Korrek gespel"))
                               : answer && answer->revealed ? t(QStringLiteral("A word to practise"), QStringLiteral("’n Woord om te oefen"))
                                                            : t(QStringLiteral("You wrote: "), QStringLiteral("Jy het geskryf: ")) + (answer ? answer->input : QString());
        auto *hear = new SpaceIconButton(programIcon(QStringLiteral("audio-volume-high")), t(QStringLiteral("Hear word"), QStringLiteral("Hoor woord")),
                                         game.voice().speaking() ? std::function<void()>() : [controller, word] {
                                             const QString language = controller->round() ? controller->round()->selection.language : QString();
                                             // Goes to the voice directly with this row's word;
                                             // the controller's listen(), used in the flight,
                                             // takes no word.
                                             ErrorZone::launch(controller->voice().speakWord(word, language), controller);
                                         });
        hear->setText(QStringLiteral("🔊"));
        parts << bvRow({bvLabel(right ? QStringLiteral("✓") : QStringLiteral("♡"), 20, right ? bc::kMint : bc::kGold, true),
                        bvColumn({bvLabel(word.text, 17, 0xFFFFFFFF, true), bvLabel(detail, 13, bc::kMuted)}, 2), hear},
                       10);
    }
    if (!game.voice().error().isEmpty())
        parts << bvLabel(game.voice().error(), 13, bc::kPeach);
    return new BeePanel(bvColumn(parts, 12), QColor(bc::kGold));
}

// The end of a stage has two steps: the controller finishes the round, and the round is then
// reported to the stage. Each can fail and has its own retry button, so the view has to tell the
// two apart.
QWidget *bee_views::stageCompletion(const BeeViewContext &context)
{
    BeeController &game = *context.game;
    BeeController *controller = &game;
    const auto t = [&game](const QString &en, const QString &af) { return game.tr(en, af); };
    const BeeRound &round = *game.round();
    // The round counts as reported when its session id is in the caller's set; without a set it
    // counts as not reported.
    const bool reported = context.reportedRounds && context.reportedRounds->contains(round.sessionId);
    QList<QWidget *> parts;
    parts << context.mascot(140, false);
    // A report error takes the title over even when the id is in the set, and its text is shown as
    // it came.
    const QString title = !context.reportError.isEmpty() ? context.reportError
                          : reported                      ? t(QStringLiteral("Stage complete"), QStringLiteral("Fase voltooi"))
                                                          : t(QStringLiteral("Saving your stage…"), QStringLiteral("Jou fase word gestoor…"));
    parts << bvLabel(title, 24, 0xFFFFFFFF, true, Qt::AlignHCenter);
    const QString retry = t(QStringLiteral("Retry saving stage"), QStringLiteral("Probeer fase weer stoor"));
    if (!context.reportError.isEmpty()) {
        // Repeats the report through the context. The retry at the end of this chain has the same
        // label but runs the controller's retrySave().
        parts << bvButton(retry, bc::kGold, true, context.retryReport);
    } else if (game.finished() || game.error().isEmpty()) {
        if (reported) {
            parts << bvLabel(t(QStringLiteral("Stage saved"), QStringLiteral("Fase gestoor")), 16, bc::kMint, true, Qt::AlignHCenter);
        } else {
            auto *spinner = new QProgressBar;
            // An empty range makes the bar run without a percentage, as it isn't known how long
            // saving will take.
            spinner->setRange(0, 0);
            spinner->setFixedSize(120, 6);
            spinner->setTextVisible(false);
            parts << spinner;
        }
    } else {
        // Reached when the controller isn't finished and holds an error, with no report error. The
        // title above still reads "Saving your stage…" unless the round was reported.
        parts << bvButton(retry, bc::kGold, true, [controller] { bvRun(controller, controller->retrySave()); });
    }
    return new BeePanel(bvColumn(parts, 14, Qt::AlignHCenter));
}
