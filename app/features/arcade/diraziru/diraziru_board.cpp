/*
 * Builds the widgets of a word-guessing round and of its result. DiraziruGameContent reads the
 * controller and lays out the word's tiles, a bar of letters found, the keyboard, hearts and
 * figures; WordMysteryResultCard does the like for a finished ArcadeGameResult. Labels, tiles and
 * keys take their state when they are made, and nothing here listens to the controller for later
 * changes. Input goes the other way: a key calls guess() and the retry button retrySave(), both
 * through ErrorZone::launch. Tile sizes and keyboard columns are worked out again on resize.
 */
#include "features/arcade/diraziru/diraziru_board.h"

#include "core/error_zone.h"
#include "features/arcade/diraziru/diraziru_controller.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "features/arcade/diraziru/word_mystery_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/word_mystery/word_mystery_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/role_alpha.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// Swaps a known English status or error line for its copy text, matched on the whole string. A
// line not in the table comes back as it is, so a new controller message shows untranslated until
// it gets a row here.
QString wordMysteryLine(const QString &line, const ArcadeCopy &copy)
{
    // Built on the first call and not at start-up, where the order in which constants of different
    // source files are initialised is not fixed.
    static const std::pair<QString, const char *> kLines[] = {
        {DiraziruController::kStartStatus, "mystery.start"},
        {DiraziruController::kResumedStatus, "mystery.welcomeBack"},
        {DiraziruController::kHitStatus, "mystery.hit"},
        {DiraziruController::kMissStatus, "mystery.miss"},
        {DiraziruController::kLoadFailed, "mystery.loadFailed"},
        {DiraziruController::kStartFailed, "mystery.startFailed"},
        {DiraziruController::kNoWords, "mystery.noWords"},
        {DiraziruController::kGuessFailed, "mystery.guessFailed"},
        {DiraziruController::kSaveFailed, "mystery.saveFailed"},
        {DiraziruController::kRoundFailed, "mystery.roundFailed"},
        {DiraziruController::kStageWordFailed, "mystery.stageWordFailed"},
        {HangmanScreen::kReportFailed, "mystery.reportFailed"},
        {HangmanScreen::kFindingWord, "mystery.findWord"},
    };
    for (const auto &[english, key] : kLines) {
        if (line == english)
            return copy.text(QString::fromLatin1(key));
    }
    return line;
}

namespace {

// Room around the result card's panel for the shadow it paints.
const QMargins kResultCardShadow(12, 4, 12, 20);
const QString kMascot = QStringLiteral("assets/images/zoralune/revazav.png");

// QColor(QRgb) drops the alpha and name() gives #rrggbb, so the text is opaque whatever the top
// byte of `colour` holds.
QLabel *boardText(const QString &text, QWidget *parent, int size, bool bold, QRgb colour = WordMysteryColour::ink,
                  const QString &name = QString())
{
    QLabel *label = plainLabel(text, parent, name);
    label->setFont(wordMysteryFont(size, bold, parent));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor(colour).name()));
    return label;
}

// The mascot, decoded once at 384 pixels wide and drawn at `size`.
QLabel *mascot(int size, QWidget *parent)
{
    static const QImage image = StoreAssetImage::decodeAsset(kMascot, 384);
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("zaz-mascot"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size, size);
    // Without an image the label still has its fixed size and accessible name, so the layout
    // around it does not shift.
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    label->setAccessibleName(QStringLiteral("Revazav"));
    return label;
}

// QProgressBar counts in whole numbers, so the fraction is shown in thousandths: 3 letters of 8
// give 375. Values outside 0 to 1 are clamped.
QProgressBar *wordMysteryBar(double fraction, QWidget *parent, const QString &name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    bar->setStyleSheet(
        lookSheet(QStringLiteral("QProgressBar { background: %wordMystery.track%; border: none; border-radius: 5px; }"
                                 "QProgressBar::chunk { background: %wordMystery.green%; border-radius: 5px; }")));
    return bar;
}

// Entries that isLetter() refuses are left out of the count.
int guessedLetterCount(const DiraziruController &controller)
{
    return int(std::count_if(controller.engine().guessedLetters().begin(), controller.engine().guessedLetters().end(),
                             [](const QString &guess) { return DiraziruController::isLetter(guess); }));
}
} // namespace

// --- word slots --------------------------------------------------------------------------------------

WordMysteryWordSlots::WordMysteryWordSlots(const DiraziruController &controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WordMysteryWordSlots"));
    const QString word = controller.engine().word();
    const QStringList &guessed = controller.engine().guessedLetters();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QString character(word.at(i));
        // An exact, case-sensitive match; upper case is for display only.
        const bool revealed = guessed.contains(character);
        auto *tile = new QLabel(this);
        tile->setObjectName(QStringLiteral("word-slot-%1").arg(i));
        tile->setAlignment(Qt::AlignCenter);
        tile->setTextFormat(Qt::PlainText);
        tile->setText(revealed ? character.toUpper() : QStringLiteral("•"));
        // A hidden tile is named by its position, counted from 1, and not by its letter.
        tile->setAccessibleName(revealed ? character.toUpper()
                                         : ArcadeCopy::of(this).text(QStringLiteral("mystery.hidden"), {{QStringLiteral("number"), int(i + 1)}}));
        tile->setStyleSheet(
            revealed
                ? lookSheet(QStringLiteral("QLabel { background: %wordMystery.mint%; color: %wordMystery.ink%; "
                                           "border: 2px solid %wordMystery.green%; border-radius: 12px; }"))
                : lookSheet(QStringLiteral("QLabel { background: %wordMystery.cream%; color: %wordMystery.hiddenInk%; "
                                           "border: 2px solid %wordMystery.hiddenBorder%; border-radius: 12px; }")));
        // m_tiles and m_revealed run in step with the word: index i in each belongs to character
        // i.
        m_tiles.append(tile);
        m_revealed.append(revealed);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Shares the width among `count` tiles with gaps of 6, kept between 30 and 54. In a width of 400,
// 5 letters would get 75.2 and are held at 54, while 8 letters get (400 - 42) / 8 = 44.75. No
// tiles gives 54, which avoids a division by zero.
double WordMysteryWordSlots::tileWidthFor(int width, int count)
{
    if (count <= 0)
        return 54;
    return std::clamp((double(width) - 6.0 * (count - 1)) / count, 30.0, 54.0);
}

namespace {
// n tiles and n - 1 gaps of 6 fit when n * (tile + 6) <= width + 6. With width 300 and tiles of 30
// that is floor(306 / 36) = 8. The result is at least 1, since callers divide by it.
int slotsPerLine(int width, double tile)
{
    return std::max(1, int(std::floor((width + 6) / (tile + 6))));
}

// Division rounded up: 12 tiles at 8 per line need (12 + 8 - 1) / 8 = 2 lines. An empty word still
// counts as one line.
int slotLines(int width, int count)
{
    return count == 0 ? 1 : (count + slotsPerLine(width, WordMysteryWordSlots::tileWidthFor(width, count)) - 1)
                                / slotsPerLine(width, WordMysteryWordSlots::tileWidthFor(width, count));
}
} // namespace

// For the current width, so the answer can change with a resize.
int WordMysteryWordSlots::lineCount() const
{
    return slotLines(width(), int(m_tiles.size()));
}

// Tiles are 1.15 times as tall as wide and lines are 8 apart, the figures place() uses too; the
// two must change together. 12 tiles in a width of 300 take 2 * 30 * 1.15 + 8 = 77.
int WordMysteryWordSlots::heightForWidth(int width) const
{
    const double w = tileWidthFor(width, int(m_tiles.size()));
    const int lines = slotLines(width, int(m_tiles.size()));
    return int(std::ceil(lines * w * 1.15 + (lines - 1) * 8));
}

// A nominal width of 400, with the height that goes with it.
QSize WordMysteryWordSlots::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void WordMysteryWordSlots::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width());
}

// Each line is centred on its own, so a short last line sits in the middle. For 12 tiles in 300
// the first line holds 8, is 282 wide and starts at 9; the second holds 4, is 138 wide and starts
// at 81.
void WordMysteryWordSlots::place(int width)
{
    const int n = int(m_tiles.size());
    const double w = tileWidthFor(width, n);
    const double h = 1.15 * w;
    const int perLine = slotsPerLine(width, w);
    for (int i = 0; i < n; ++i) {
        const int line = i / perLine;
        const int inLine = std::min(perLine, n - line * perLine);
        const double lineWidth = inLine * w + (inLine - 1) * 6;
        const double left = (width - lineWidth) / 2 + (i % perLine) * (w + 6);
        QLabel *tile = m_tiles.at(i);
        // Rounded here, from unrounded positions, so that rounding errors do not add up along the
        // line.
        tile->setGeometry(QRect(int(std::round(left)), int(std::round(line * (h + 8))), int(std::round(w)), int(std::round(h))));
        // The font follows the tile: 16 for a width of 30, 29 for 54.
        tile->setFont(wordMysteryFont(int(std::round(0.53 * w)), true, this));
    }
    // Tells the parent layout that the size needs have changed once the height no longer fits the
    // width; when the two agree, no further layout pass is asked for.
    if (height() != heightForWidth(width))
        updateGeometry();
}

// --- keyboard ----------------------------------------------------------------------------------------

WordMysteryKey::WordMysteryKey(const QString &letter, State state, bool enabled, QWidget *parent) : QPushButton(letter.toUpper(), parent), m_letter(letter), m_state(state)
{
    setObjectName(QStringLiteral("key-") + letter);
    // Clicking a key leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFont(wordMysteryFont(21, true, this));
    setEnabled(enabled);
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QString suffix;
    QColor fill = Qt::white;
    QColor border(WordMysteryColour::greyGreen);
    if (state == State::found) {
        suffix = QStringLiteral(", correct");
        fill = QColor(WordMysteryColour::mint);
        border = QColor(WordMysteryColour::green);
    } else if (state == State::tried) {
        suffix = QStringLiteral(", already tried");
        fill = QColor(WordMysteryColour::peach);
    }
    // The state is part of the accessible name too, so it does not rest on colour alone.
    setAccessibleName(letter.toUpper() + suffix);
    // WordMysteryKeyboard disables found and tried keys, so this is the ink they show; an untried
    // key has it while no guess is allowed.
    const QColor disabledInk =
        state == State::found ? QColor(WordMysteryColour::green) : QColor(WordMysteryColour::brown);
    // lookSheet() gets the sheet first, for the named colours, and arg() then fills the numbered
    // ones; %1 stands in both rules and is replaced in both.
    setStyleSheet(
        lookSheet(
            QStringLiteral(
                // Its own size and padding: a family page's rule for every button (a 48 px minimum,
                // 20 px sides) laid ten keys over each other.
                "QPushButton { background: %1; color: %wordMystery.ink%; border: 2px solid %2; border-radius: 12px;"
                " min-width: 0; min-height: 40px; padding: 0; }"
                "QPushButton:disabled { background: %1; color: %3; }"))
            .arg(fill.name(), border.name(), disabledInk.name()));
}

QSize WordMysteryKey::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The letter, the corner mark beside it, and the 2 px border.
    return {std::max(32, metrics.horizontalAdvance(text()) + 2 * 14 + 4), std::max(40, metrics.height() + 8)};
}

// The button is painted first and the mark last; the other way round the button's background would
// cover the mark.
void WordMysteryKey::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (m_state == State::untried)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont mark = font();
    mark.setPixelSize(11);
    painter.setFont(mark);
    painter.setPen(m_state == State::found ? QColor(WordMysteryColour::green) : QColor(WordMysteryColour::brown));
    // A 13 px box, 3 from the top and 3 from the right edge.
    painter.drawText(QRect(width() - 16, 3, 13, 13), Qt::AlignCenter, m_state == State::found ? QStringLiteral("✓") : QStringLiteral("✕"));
}

// a to z, then the word's other letters once each, sorted by code unit, so that a letter outside a
// to z can be guessed as well. An ê in the word, if isLetter() takes it, becomes the 27th key.
QStringList WordMysteryKeyboard::keysFor(const QString &word)
{
    QStringList keys;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        keys.append(QString(QChar::fromLatin1(letter)));
    QStringList extra;
    for (const QChar character : word) {
        const QString text(character);
        if (DiraziruController::isLetter(text) && !(character >= u'a' && character <= u'z') && !extra.contains(text))
            extra.append(text);
    }
    std::sort(extra.begin(), extra.end());
    return keys + extra;
}

// At the lower end of each step a key still gets over 40 px once the gaps of 7 are taken off: (540
// - 63) / 10 = 47, (380 - 42) / 7 = 48 and (285 - 35) / 6 = 41.
int WordMysteryKeyboard::columnsFor(int width)
{
    if (width >= 540)
        return 10;
    if (width >= 380)
        return 7;
    if (width >= 285)
        return 6;
    return 5;
}

// Sets the keys' states from the guesses made so far. A guessed letter is found when the word has
// it and tried when it does not; only untried keys are enabled, and these only while canGuess()
// holds.
WordMysteryKeyboard::WordMysteryKeyboard(DiraziruController &controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WordMysteryKeyboard"));
    const QString word = controller.engine().word();
    const QStringList &guessed = controller.engine().guessedLetters();
    const bool canGuess = controller.canGuess();
    // The click handlers may outlive the controller; the QPointer then turns null and a click does
    // nothing.
    QPointer<DiraziruController> game(&controller);
    for (const QString &letter : keysFor(word)) {
        WordMysteryKey::State state = WordMysteryKey::State::untried;
        if (guessed.contains(letter))
            state = word.contains(letter) ? WordMysteryKey::State::found : WordMysteryKey::State::tried;
        auto *key = new WordMysteryKey(letter, state, canGuess && state == WordMysteryKey::State::untried, this);
        connect(key, &QPushButton::clicked, this, [game, letter] {
            // canGuess() is asked again, since its answer may have changed after the keys were
            // made.
            if (game && game->canGuess())
                ErrorZone::launch(game->guess(letter));
        });
        m_keys.append(key);
    }
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(7);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A first arrangement, so that the grid holds the keys before a resize brings the real width.
    arrange(10);
}

// Keys fill the grid row by row: key 10 (k) stands at row 1, column 0 with ten columns and at row
// 1, column 3 with seven. `columns` must not be 0, as it is divided by.
void WordMysteryKeyboard::arrange(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget() takes a key out of the grid but does not delete it, so the same buttons go
    // back in at their new cells.
    for (WordMysteryKey *key : std::as_const(m_keys))
        m_grid->removeWidget(key);
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_grid->addWidget(m_keys.at(i), int(i / columns), int(i % columns));
}

void WordMysteryKeyboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(columnsFor(width()));
}

// --- the board ---------------------------------------------------------------------------------------

DiraziruGameContent::DiraziruGameContent(DiraziruController &controller, int width, QWidget *parent) : QWidget(parent), m_wide(width >= kWideFrom)
{
    setObjectName(QStringLiteral("DiraziruGameContent"));
    setMaximumWidth(1100);
    const ArcadeCopy copy = ArcadeCopy::of(this);
    // Captures `copy` by reference, so it is for use inside this constructor only and must not go
    // into a signal handler.
    const auto said = [&copy](const char *key, const ArcadeCopy::Values &values = {}) {
        return copy.text(QString::fromLatin1(key), values);
    };
    const int letters = controller.letterCount();
    const int found = controller.foundLetters();

    // The board panel; its parts stand under the board from the start, so they read its language.
    auto *board = new QWidget(this);
    auto *boardLayout = new QVBoxLayout(board);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->setSpacing(12);
    auto *heading = new QHBoxLayout();
    heading->addWidget(boardText(said("mystery.decode"), board, 13, true, WordMysteryColour::darkGreen));
    heading->addStretch(1);
    heading->addWidget(boardText(said("mystery.letters", {{QStringLiteral("count"), letters}}), board, 13, true,
                                 WordMysteryColour::darkGreen, QStringLiteral("letter-count")));
    boardLayout->addLayout(heading);
    m_slots = new WordMysteryWordSlots(controller, board);
    boardLayout->addWidget(m_slots);
    // A word with no letters shows an empty bar; dividing 0 by 0 would give NaN, which clamp()
    // does not catch.
    boardLayout->addWidget(wordMysteryBar(letters == 0 ? 0.0 : double(found) / letters, board, QStringLiteral("found-bar")));
    boardLayout->addWidget(
        boardText(said("mystery.found", {{QStringLiteral("found"), found}, {QStringLiteral("count"), letters}}), board,
                  14, false, WordMysteryColour::ink, QStringLiteral("found-line")));

    // The keyboard panel.
    auto *keys = new QWidget(this);
    auto *keysLayout = new QVBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    keysLayout->setSpacing(10);
    keysLayout->addWidget(boardText(said("mystery.choose"), keys, 18, true));
    QLabel *status =
        boardText(wordMysteryLine(controller.status(), copy), keys, 15, false, WordMysteryColour::darkGreen, QStringLiteral("zaz-status"));
    status->setAccessibleDescription(QStringLiteral("live"));
    keysLayout->addWidget(status);
    m_keyboard = new WordMysteryKeyboard(controller, keys);
    keysLayout->addWidget(m_keyboard);
    keysLayout->addWidget(boardText(said(m_wide ? "mystery.typeHint" : "mystery.colourHint"), keys, 12, false,
                                    WordMysteryColour::darkGreen, QStringLiteral("keyboard-hint")));

    // `side` has no parent yet, so the panels added to it get theirs when it joins the row or
    // column below.
    auto *side = new QVBoxLayout();
    side->setSpacing(16);
    side->addWidget(new WordMysteryPanel(board, 20));
    side->addWidget(new WordMysteryPanel(keys, 20));
    if (controller.finishing()) {
        auto *spinner = new QProgressBar(this);
        spinner->setObjectName(QStringLiteral("finishing-spinner"));
        // A range of 0 to 0 turns the bar into a busy indicator.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(160, 6);
        side->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (controller.error()) {
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(boardText(wordMysteryLine(*controller.error(), copy), box, 14, true, 0xFFB2452F, QStringLiteral("zaz-error")), 1);
        auto *retry = new QPushButton(said("mystery.retrySave"), box);
        retry->setFlat(true);
        retry->setFocusPolicy(Qt::NoFocus);
        QPointer<DiraziruController> game(&controller);
        // The controller may be gone by the time of the click.
        connect(retry, &QPushButton::clicked, this, [game] {
            if (game)
                ErrorZone::launch(game->retrySave());
        });
        row->addWidget(retry);
        side->addWidget(new WordMysteryPanel(box, 14));
    }

    // The wide form puts the intro, 320 wide, beside the play panels; the narrow one puts it above
    // them. m_wide was fixed by the width handed in, so a later resize does not change the form.
    if (m_wide) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        QWidget *introPanel = new WordMysteryPanel(intro(controller, nullptr), 20);
        introPanel->setFixedWidth(320);
        row->addWidget(introPanel, 0, Qt::AlignTop);
        row->addLayout(side, 1);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new WordMysteryPanel(intro(controller, nullptr), 16));
        column->addLayout(side);
    }
}

// One line each for the label, the clue if there is one, and the practice note when there is a
// selection but no reward session was issued.
QString DiraziruGameContent::contentLine(const DiraziruController &controller) const
{
    QStringList lines{controller.contentLabel()};
    if (const std::optional<QString> clue = controller.clue())
        lines.append(*clue);
    if (controller.selection() && !controller.rewardSessionIssued())
        lines.append(ArcadeCopy::of(this).text(QStringLiteral("mystery.practiceOnly")));
    return lines.join(QLatin1Char('\n'));
}

// Six hearts, filled from the left: 2 wrong guesses give 4 filled and 2 outlined. The clamp leaves
// none filled when `wrong` passes 6.
QWidget *DiraziruGameContent::hearts(int wrong, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("zaz-hearts"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const int left = std::clamp(6 - wrong, 0, 6);
    for (int i = 0; i < 6; ++i) {
        const bool filled = i < left;
        QLabel *heart = boardText(filled ? QStringLiteral("♥") : QStringLiteral("♡"), row, 24, false,
                                  filled ? WordMysteryColour::heart : WordMysteryColour::greyGreen);
        heart->setObjectName(filled ? QStringLiteral("heart-filled") : QStringLiteral("heart-outline"));
        layout->addWidget(heart);
    }
    layout->addStretch(1);
    if (m_wide)
        row->setAccessibleName(ArcadeCopy::of(this).text(QStringLiteral("mystery.chancesOf"), {{QStringLiteral("left"), left}}));
    return row;
}

// The constructor calls this with a null parent, so the copy is asked for through `this` and not
// through `panel`.
QWidget *DiraziruGameContent::intro(DiraziruController &controller, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const int wrong = controller.engine().wrongGuesses();
    // The same sum as in hearts(), so the text and the row of hearts agree.
    const int left = std::clamp(6 - wrong, 0, 6);
    const ArcadeCopy copy = ArcadeCopy::of(this);
    const auto said = [&copy](const char *key, const ArcadeCopy::Values &values = {}) {
        return copy.text(QString::fromLatin1(key), values);
    };
    const QString chances = said("mystery.chances", {{QStringLiteral("left"), left}});
    // Made before the branch, as both forms place it.
    QLabel *content = boardText(contentLine(controller), panel, 13, false, WordMysteryColour::darkGreen,
                                QStringLiteral("zaz-content"));
    if (m_wide) {
        layout->addWidget(mascot(240, panel), 0, Qt::AlignHCenter);
        layout->addWidget(boardText(said("mystery.lab"), panel, 12, true, WordMysteryColour::darkGreen));
        layout->addWidget(boardText(said("mystery.crack"), panel, 26, true));
        layout->addWidget(boardText(said("mystery.cheer"), panel, 15, false));
        layout->addWidget(hearts(wrong, panel));
        layout->addWidget(boardText(chances, panel, 14, true, WordMysteryColour::ink, QStringLiteral("zaz-chances")));
        auto *chips = new QHBoxLayout();
        chips->addWidget(new WordMysteryStat(said("mystery.xpEarned"), QString::number(controller.xp()),
                                             QStringLiteral("⭐"), QColor(WordMysteryColour::gold), panel));
        chips->addWidget(new WordMysteryStat(said("mystery.guesses"), QString::number(guessedLetterCount(controller)),
                                             QStringLiteral("🔎"), QColor(WordMysteryColour::mint), panel));
        layout->addLayout(chips);
        layout->addWidget(content);
        if (controller.resumed())
            layout->addWidget(boardText(said("mystery.resumed"), panel, 13, true, WordMysteryColour::green));
    } else {
        auto *top = new QHBoxLayout();
        auto *texts = new QVBoxLayout();
        texts->addWidget(boardText(said("mystery.crack"), panel, 22, true));
        texts->addWidget(boardText(said("mystery.oneLetter"), panel, 14, false));
        texts->addWidget(content);
        top->addLayout(texts, 1);
        top->addWidget(mascot(84, panel), 0, Qt::AlignTop);
        layout->addLayout(top);
        auto *lives = new QHBoxLayout();
        lives->addWidget(hearts(wrong, panel));
        lives->addWidget(boardText(chances, panel, 14, true, WordMysteryColour::ink, QStringLiteral("zaz-chances")));
        lives->addStretch(1);
        layout->addLayout(lives);
        QStringList facts{said("mystery.xpFact", {{QStringLiteral("xp"), controller.xp()}}),
                          said("mystery.guessesFact", {{QStringLiteral("count"), guessedLetterCount(controller)}})};
        if (controller.resumed())
            facts.append(said("mystery.resumed"));
        layout->addWidget(boardText(facts.join(QStringLiteral("  ·  ")), panel, 13, false, WordMysteryColour::darkGreen,
                                    QStringLiteral("zaz-facts")));
    }
    return panel;
}

// --- result card -------------------------------------------------------------------------------------

int WordMysteryResultCard::fallbackXp(const ArcadeGameResult &result)
{
    // Used when the result brings no reward data: 10 less one per wrong guess, not below 0, plus
    // 25 for a win or 10 for a loss. A win with 2 wrong gives 8 + 25 = 33, a loss with 6 wrong 4 +
    // 10 = 14.
    return std::max(0, 10 - result.wrongGuesses) + (result.won ? 25 : 10);
}

qint64 WordMysteryResultCard::secondsOf(qint64 durationMs)
{
    // Rounded up, so a started second counts: 1 ms gives 1, 1000 gives 1 and 1001 gives 2. Zero or
    // less gives 0.
    return durationMs <= 0 ? 0 : (durationMs + 999) / 1000;
}

bool WordMysteryResultCard::scalingIn() const
{
    // m_scale is made only when the card animates, hence the null check.
    return m_scale && m_scale->state() == QAbstractAnimation::Running;
}

// Picks one line, and the order of the checks matters: a saved word in an unfinished stage of 10
// comes before practice, practice before new rewards, and the computed XP is left for when none of
// them applies. A word of an unfinished stage thus shows no reward even if reward keys are
// present.
QWidget *WordMysteryResultCard::rewardLine(WordMysteryResultCardInputs &inputs, QWidget *parent)
{
    const QVariantMap &extra = inputs.result.extra;
    const ArcadeCopy copy = ArcadeCopy::of(parent);
    const auto goldBox = [parent](const QString &text) {
        QLabel *box = boardText(text, parent, 18, true, WordMysteryColour::ink, QStringLiteral("reward-line"));
        box->setAlignment(Qt::AlignCenter);
        box->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: %wordMystery.ink%; background: "
                                                    "%wordMystery.gold%; border-radius: 16px; padding: 10px 16px; }")));
        return box;
    };
    if (extra.value(QStringLiteral("stageWordCount")).toInt() == 10 && !extra.value(QStringLiteral("stageComplete")).toBool()) {
        QLabel *line =
            boardText(copy.text(QStringLiteral("mystery.wordSaved"),
                                {{QStringLiteral("number"), extra.value(QStringLiteral("stageWordNumber")).toInt()}}),
                      parent, 15, true, WordMysteryColour::darkGreen, QStringLiteral("reward-line"));
        line->setAlignment(Qt::AlignCenter);
        return line;
    }
    if (extra.value(QStringLiteral("practiceOnly")).toBool())
        return goldBox(copy.text(QStringLiteral("mystery.practiceComplete")));
    if (extra.value(QStringLiteral("newRewards")).toBool()) {
        ArcadeRewardSummaryController::Arguments arguments;
        const QString resultId = extra.value(QStringLiteral("rewardResultId")).toString();
        // The reward's own id is preferred; the session id stands in when it is empty.
        arguments.roundKey = resultId.isEmpty() ? extra.value(QStringLiteral("sessionId")).toString() : resultId;
        // Tells an absent value from a zero: a key that is missing, null or not a number gives
        // nullopt, while 0 stays 0.
        const auto integer = [&extra](const char *key) -> std::optional<qint64> {
            const QVariant value = extra.value(QLatin1String(key));
            bool ok = false;
            const qint64 number = value.toLongLong(&ok);
            return value.isValid() && !value.isNull() && ok ? std::optional<qint64>(number) : std::nullopt;
        };
        const auto text = [&extra](const char *key) -> std::optional<QString> {
            const QVariant value = extra.value(QLatin1String(key));
            return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        arguments.xpAwarded = integer("rewardXp");
        arguments.revezAwardedUnits = integer("revezAwardedUnits");
        arguments.reason = text("rewardReason");
        arguments.notice = text("rewardNotice");
        arguments.pending = extra.value(QStringLiteral("rewardPending")).toBool();
        arguments.afrikaans = extra.value(QStringLiteral("language")).toString() == QLatin1String("af");
        // A builder handed in replaces the standard summary. It gets the same arguments but no
        // parent; the layout the widget is added to gives it one.
        if (inputs.rewardSummary)
            return inputs.rewardSummary(arguments);
        return new ArcadeRewardSummary(arguments, parent);
    }
    return goldBox(QStringLiteral("+%1 XP").arg(fallbackXp(inputs.result)));
}

WordMysteryResultCard::WordMysteryResultCard(WordMysteryResultCardInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WordMysteryResultCard"));
    // 470 for the panel plus the shadow's 12 on each side: 494 in all.
    setMaximumWidth(470 + kResultCardShadow.left() + kResultCardShadow.right());
    // These refer into `inputs`, which ends with the constructor, so no signal handler may capture
    // them.
    const ArcadeGameResult &result = inputs.result;
    const QVariantMap &extra = result.extra;
    const bool stageComplete = extra.value(QStringLiteral("stageComplete")).toBool();
    const ArcadeCopy copy = ArcadeCopy::of(this);
    const auto said = [&copy](const char *key, const ArcadeCopy::Values &values = {}) {
        return copy.text(QString::fromLatin1(key), values);
    };

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel *picture = mascot(145, body);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    const auto centred = [layout](QLabel *label) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    };
    centred(boardText(said(result.won ? "mystery.won" : "mystery.lost"), body, 28, true, WordMysteryColour::ink,
                      QStringLiteral("result-title")));
    centred(boardText(said(result.won ? "mystery.wonLine" : "mystery.lostLine"), body, 15, false));
    centred(boardText(said("mystery.wordWas"), body, 12, true, WordMysteryColour::green));
    centred(boardText(extra.value(QStringLiteral("word")).toString().toUpper(), body, 30, true, WordMysteryColour::ink,
                      QStringLiteral("result-word")));
    layout->addWidget(rewardLine(inputs, body));

    auto *chips = new QHBoxLayout();
    // A finished stage shows the words solved out of 10, any other result the wrong guesses out of
    // 6.
    if (stageComplete)
        chips->addWidget(
            new WordMysteryStat(said("mystery.wordsSolved"),
                                QStringLiteral("%1 / 10").arg(extra.value(QStringLiteral("wordsSolved")).toInt()),
                                QStringLiteral("🏆"), QColor(WordMysteryColour::mint), body));
    else
        chips->addWidget(new WordMysteryStat(said("mystery.chancesUsed"),
                                             QStringLiteral("%1 / 6").arg(result.wrongGuesses), QStringLiteral("♥"),
                                             QColor(WordMysteryColour::peach), body));
    chips->addWidget(new WordMysteryStat(said("mystery.seconds"), QString::number(secondsOf(result.durationMs)),
                                         QStringLiteral("⏱"), QColor(WordMysteryColour::gold), body));
    layout->addLayout(chips);
    centred(boardText(said("mystery.xpResult", {{QStringLiteral("xp"), inputs.xp}}), body, 15, true,
                      WordMysteryColour::darkGreen, QStringLiteral("result-xp")));
    if (inputs.message)
        centred(boardText(wordMysteryLine(*inputs.message, copy), body, 14, true, 0xFFB2452F, QStringLiteral("result-message")));
    if (inputs.onRetryReport)
        layout->addWidget(new WordMysteryPlayButton(said("mystery.retryStage"), inputs.onRetryReport, body));
    if (inputs.resultPanelBuilder) {
        // The builder may return null, which adds nothing.
        if (QWidget *panel = inputs.resultPanelBuilder(body))
            layout->addWidget(panel);
    }
    layout->addWidget(new WordMysteryPlayButton(said(stageComplete ? "mystery.returnToStages" : "mystery.nextWord"), inputs.onNext, body));
    auto *finish = new QPushButton(said("mystery.finish"), body);
    finish->setFlat(true);
    finish->setFocusPolicy(Qt::NoFocus);
    finish->setFont(wordMysteryFont(15, true, body));
    // In the mystery's dark green on its white card: a family page's flat buttons take its light
    // violet, which read 2 : 1 there.
    finish->setStyleSheet(lookSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %wordMystery.darkGreen%;"
                                                   " padding: 6px 16px; }")));
    // A copy for the handler, because `inputs` is gone by the time of a click.
    const auto onFinish = inputs.onFinish;
    connect(finish, &QPushButton::clicked, this, [onFinish] {
        if (onFinish)
            onFinish();
    });
    layout->addWidget(finish, 0, Qt::AlignHCenter);

    auto *panel = new WordMysteryPanel(body, 24, this);
    // The card draws the panel's shadow itself: a blurred shadow effect is drawn again, blur and
    // all, on every frame of the grow-in, and took far longer than a frame.
    panel->setGraphicsEffect(nullptr);
    // Kept for paintEvent(), which draws the shadow around its geometry.
    m_panel = panel;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kResultCardShadow);
    outer->addWidget(panel);
    // With reduced motion on, the card stands at full size from the start.
    if (inputs.animate && !ReducedMotion::enabled()) {
        // Grows from 88 % of its size: the margins close in as the scale reaches 1.
        m_scale = new QVariantAnimation(this);
        m_scale->setDuration(400);
        m_scale->setStartValue(0.88);
        m_scale->setEndValue(1.0);
        m_scale->setEasingCurve(QEasingCurve::OutBack);
        connect(m_scale, &QVariantAnimation::valueChanged, this, [this, outer](const QVariant &value) {
            // OutBack overshoots 1.0 before it settles; without the max the margins would drop
            // below the room the shadow needs. At 0.88 a card 400 wide gets 24 more on each side.
            const double shrink = std::max(0.0, 1.0 - value.toDouble());
            const int dx = int(std::round(width() * shrink / 2));
            const int dy = int(std::round(height() * shrink / 2));
            outer->setContentsMargins(kResultCardShadow + QMargins(dx, dy, dx, dy));
        });
        m_scale->start();
    }
}

void WordMysteryResultCard::paintEvent(QPaintEvent *)
{
    if (!m_panel)
        return;
    // A soft shadow under the panel, 8 down: rings of fading ink, as the board's panels have.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF panel = QRectF(m_panel->geometry()).translated(0, 8);
    // The rings reach 2 to 12 px beyond the panel and overlap, so the ink is densest next to it
    // and fades outwards. With the shift of 8 the largest goes 12 to the sides, 4 above and 20
    // below, which are the margins in kResultCardShadow; a larger shadow needs larger margins.
    for (int ring = 6; ring >= 1; --ring) {
        painter.setBrush(roleAt(WordMysteryColour::ink, 9));
        const double grow = ring * 2.0;
        painter.drawRoundedRect(panel.adjusted(-grow, -grow, grow, grow), 28 + grow, 28 + grow);
    }
}

#include "moc_diraziru_board.cpp"
