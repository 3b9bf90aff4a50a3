/*
 * Supplies the parts the assessment chart pages are built from: chip rows, score pickers, tiles, a
 * one-minute stopwatch, cards, a legend, a total field and the scrolling frame. Values flow down
 * through setValues() from page to card to row, and choices travel back up as signals carrying a
 * position and a value. The input widgets show the value last given to them: a click restores the
 * old look and only reports the wish, so the owner has to pass the new value down again. Positions
 * index one list for the whole page, and a widget reads its share from it.
 */
#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"

#include "kit/ui/reduced_motion.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace detail {

namespace {

// Tiles and legend share these colours, so the legend matches what the tiles show. They are
// written into style sheets through name(), which gives #rrggbb without the alpha part.
const QColor kMarkedFill = QColor::fromRgba(DashboardColour::markedFill);
const QColor kMarkedBorder = QColor::fromRgba(DashboardColour::markedBorder);
const QColor kUnmarkedFill = QColor::fromRgba(DashboardColour::unmarkedFill);
const QColor kUnmarkedBorder = QColor::fromRgba(DashboardColour::unmarkedBorder);
// Used for chips and for the empty places beside them, so score columns line up between cards. The
// chips' 19px radius is half of this and makes them round; change both together.
constexpr int kChipSize = 38;
constexpr int kTileSize = 52;

// Plain text format keeps text with angle brackets from being read as markup.
QLabel *chartLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString tileStyle(const QColor &fill, const QColor &border, const QColor &text)
{
    return QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 10px; color: %3;"
                          " font-weight: bold; }")
        .arg(fill.name(), border.name(), text.name());
}

} // namespace

// Any language other than af gets the English text.
QString chartText(AppLanguage language, const QString &english, const QString &afrikaans)
{
    return language == AppLanguage::af ? afrikaans : english;
}

// setText() moves the cursor and clears the undo history, so a field that already holds the stored
// text is left alone. That is the usual case when a typed value comes back from the owner.
void keepFieldText(QLineEdit *field, const QString &stored)
{
    if (field->text() == stored)
        return;
    field->setText(stored);
    field->setCursorPosition(int(stored.size()));
}

ChoiceChipRow::ChoiceChipRow(const QStringList &objectNames, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int index = 0; index < objectNames.size(); ++index) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(objectNames.at(index));
        chip->setCheckable(true);
        chip->setMinimumSize(56, 36);
        chip->setStyleSheet(lookSheet(QStringLiteral("QPushButton { border: 1px solid %dashboard.unmarkedBorder%; "
                                                     "border-radius: 18px; background: white; padding: 4px 14px; }"
                                                     " QPushButton:checked { background: %dashboard.markedFill%; "
                                                     "color: white; border-color: %dashboard.markedBorder%; }")));
        // Qt has already toggled the chip when clicked arrives, so the stored selection is put
        // back before the signal goes out. With chip 0 selected, a click on chip 1 shows chip 0
        // again and emits chosen(1); chip 1 lights up when the owner calls setSelected(1). A click
        // on the selected chip is reported as well.
        connect(chip, &QPushButton::clicked, this, [this, index] {
            setSelected(m_selected);
            Q_EMIT chosen(index);
        });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch(1);
}

void ChoiceChipRow::setLabels(const QStringList &labels)
{
    // value() gives an empty text for a missing label, so a short list blanks the remaining chips.
    for (int index = 0; index < m_chips.size(); ++index)
        m_chips.at(index)->setText(labels.value(index));
}

// An index that matches no chip, such as -1, clears the row. setChecked() does not emit clicked,
// so this cannot set off another choice.
void ChoiceChipRow::setSelected(int index)
{
    m_selected = index;
    for (int n = 0; n < m_chips.size(); ++n)
        m_chips.at(n)->setChecked(n == index);
}

// --- score chips ---------------------------------------------------------------------------------

ChartAScorePicker::ChartAScorePicker(int position, int count, int places, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // count is the number of scores including 0, and places is the width of the row in chips. With
    // count 5 and places 11 the row has chips 0 to 4 followed by 6 empty places; with places no
    // larger than count there are none.
    for (int value = 0; value < std::max(count, places); ++value) {
        if (value >= count) {
            auto *place = new QWidget(this);
            place->setFixedSize(kChipSize, kChipSize);
            row->addWidget(place);
            continue;
        }
        auto *chip = new QPushButton(QString::number(value), this);
        chip->setObjectName(QStringLiteral("chip_%1_%2").arg(position).arg(value));
        chip->setCheckable(true);
        chip->setFixedSize(kChipSize, kChipSize);
        chip->setStyleSheet(lookSheet(QStringLiteral(
            "QPushButton { border: 1px solid %dashboard.unmarkedBorder%; border-radius: 19px; background: white; }"
            " QPushButton:checked { background: %dashboard.markedFill%; color: white; border-color: "
            "%dashboard.markedBorder%; }")));
        connect(chip, &QPushButton::clicked, this, [this, value] {
            // The page shows the stored value; a click never changes the look on its own.
            setScore(m_score);
            Q_EMIT scoreChosen(value);
        });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    row->addStretch(1);
    setScore(0);
}

// A score without a chip leaves the whole row unchecked. The score is kept so that a click can
// restore it.
void ChartAScorePicker::setScore(int score)
{
    m_score = score;
    for (int value = 0; value < m_chips.size(); ++value)
        m_chips.at(value)->setChecked(value == score);
}

// --- tiles ---------------------------------------------------------------------------------------

TileRow::TileRow(int firstPosition, int count, QWidget *parent) : QWidget(parent), m_firstPosition(firstPosition)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // n counts within this row and position within the page's list. With firstPosition 5, the tile
    // at n = 2 is named tile_7, reads entry 7 and reports position 7, but shows the number 3.
    for (int n = 0; n < count; ++n) {
        const int position = firstPosition + n;
        auto *tile = new QPushButton(this);
        tile->setObjectName(QStringLiteral("tile_%1").arg(position));
        tile->setCheckable(true);
        tile->setFixedSize(kTileSize, kTileSize);
        // The repaint undoes the toggle Qt made on the click. The signal asks for the opposite of
        // the stored value: 0 for a marked tile, 1 for an unmarked one.
        connect(tile, &QPushButton::clicked, this, [this, n, position] {
            const bool marked = m_values.value(n) == 1;
            paintTile(m_tiles.at(n), marked, false);
            Q_EMIT tileTapped(position, marked ? 0 : 1);
        });
        row->addWidget(tile);
        m_tiles.append(tile);
        // -1 means no value yet; the setValues() call below replaces it with 0 without starting an
        // animation.
        m_values.append(-1);
    }
    row->addStretch(1);
    setValues({});
}

void TileRow::setValues(const QList<int> &displayInputs)
{
    for (int n = 0; n < m_tiles.size(); ++n) {
        // An entry beyond the end of the list reads as 0, so a short or empty list shows unmarked
        // tiles.
        const int value = displayInputs.value(m_firstPosition + n);
        // Only a switch between marked and unmarked animates. Going from 0 to 1 does, while being
        // given 1 again does not.
        const bool changed = m_values.at(n) != -1 && (m_values.at(n) == 1) != (value == 1);
        m_values[n] = value;
        paintTile(m_tiles.at(n), value == 1, changed);
    }
}

void TileRow::paintTile(QPushButton *tile, bool marked, bool animate)
{
    // The number comes from the place in m_tiles, so a tile must be appended there before it is
    // painted; the constructor therefore paints after its loop.
    const int number = m_tiles.indexOf(tile) + 1;
    tile->setText(QStringLiteral("%1\n%2").arg(number).arg(marked ? QStringLiteral("\u2713") : QStringLiteral("\u2212")));
    tile->setChecked(marked);
    tile->setAccessibleName(QString::number(number));
    const QColor fill = marked ? kMarkedFill : kUnmarkedFill;
    const QColor border = marked ? kMarkedBorder : kUnmarkedBorder;
    const QColor text = marked ? QColor(Qt::white) : QColor::fromRgba(DashboardColour::unmarkedText);
    // Without animation, or with reduced motion on, the final look is set in one step.
    if (!animate || ReducedMotion::enabled()) {
        tile->setStyleSheet(tileStyle(fill, border, text));
        return;
    }
    // An animated tile has just flipped, so the fade starts from the fill of the other state.
    // Border, text and check mark change at once; only the fill moves.
    const QColor from = marked ? kUnmarkedFill : kMarkedFill;
    auto *animation = new QVariantAnimation(tile);
    animation->setDuration(160);
    animation->setStartValue(from);
    animation->setEndValue(fill);
    // The tile is both the animation's parent and the connection's context, so deleting the tile
    // mid-fade ends both. Otherwise the animation deletes itself when it stops.
    connect(animation, &QVariantAnimation::valueChanged, tile, [tile, border, text](const QVariant &value) {
        tile->setStyleSheet(tileStyle(value.value<QColor>(), border, text));
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- chart A's stopwatch -------------------------------------------------------------------------

ChartAHeader::ChartAHeader(const QString &title, std::chrono::milliseconds tickInterval, QWidget *parent)
    : QWidget(parent), m_tickInterval(std::max(tickInterval, std::chrono::milliseconds(0)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = chartLabel(QStringLiteral("cardTitle"), this);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    m_time = chartLabel(QStringLiteral("stopwatchTime"), this);
    m_time->setStyleSheet(lookSheet(QStringLiteral(
        "background: %dashboard.timeChip%; color: %dashboard.timeChipText%; border-radius: 10px; padding: 2px 10px;")));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("stopwatchButton"));
    // A non-null m_timer is what "running" means throughout this class: here it picks start or
    // stop, and in redraw() the button's text.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_timer)
            stopStopwatch();
        else
            startStopwatch();
    });
    row->addWidget(m_title, 1);
    row->addWidget(m_time);
    row->addWidget(m_button);
    setTitle(title);
    redraw();
}

ChartAHeader::~ChartAHeader()
{
    cancel();
}

void ChartAHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

// Harmless when nothing runs. The timer is deleted later rather than at once because tick() can
// call this from inside the timer's own timeout signal. The labels are not refreshed here, so
// callers that stay on screen follow up with redraw().
void ChartAHeader::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void ChartAHeader::startStopwatch()
{
    // Clearing an earlier timer first means that two timers can never count down together.
    cancel();
    m_remainingSeconds = kSeconds;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    // One tick takes off one shown second whatever the interval is, so a short interval makes the
    // whole minute pass faster. The constructor has raised a negative interval to 0.
    m_timer->setInterval(m_tickInterval);
    connect(m_timer, &QTimer::timeout, this, &ChartAHeader::tick);
    m_timer->start();
    redraw();
}

// The remaining time is left as it was, so the label keeps the moment of stopping; the next start
// goes back to the full time.
void ChartAHeader::stopStopwatch()
{
    cancel();
    redraw();
}

void ChartAHeader::tick()
{
    // Covers a header that is no longer shown but whose timer still fires: the countdown stops and
    // the time stays where it was.
    if (!isVisible()) {
        cancel();
        redraw();
        return;
    }
    // At 2 a tick leaves 1 and goes on. At 1 it stops the timer and sets 0, so the end shows as
    // 0:00 with the start button back and no further tick.
    if (m_remainingSeconds > 1)
        --m_remainingSeconds;
    else {
        cancel();
        m_remainingSeconds = 0;
    }
    redraw();
}

void ChartAHeader::redraw()
{
    // Seconds are padded to two digits: 60 gives 1:00 and 5 gives 0:05.
    m_time->setText(QStringLiteral("%1:%2").arg(m_remainingSeconds / 60).arg(m_remainingSeconds % 60, 2, 10, QLatin1Char('0')));
    m_button->setText(m_timer ? QStringLiteral("Stop") : QStringLiteral("Start 1 min"));
}

void ChartAHeader::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, such as minimising, and lets the countdown
    // run on. A hide made by the program, such as leaving the page, stops it.
    if (!event->spontaneous() && m_timer)
        stopStopwatch();
    QWidget::hideEvent(event);
}

// --- cards ---------------------------------------------------------------------------------------

ChartCard::ChartCard(QWidget *parent) : QFrame(parent)
{
    // The style selector uses this name, so the border applies to the card and not to the labels
    // inside it.
    setObjectName(QStringLiteral("chartCard"));
    setStyleSheet(lookSheet(QStringLiteral(
        "QFrame#chartCard { background: white; border: 1px solid %dashboard.line%; border-radius: 14px; }")));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(14, 12, 14, 12);
    m_body->setSpacing(10);
    m_title = chartLabel(QStringLiteral("cardTitle"), this);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    m_body->addWidget(m_title);
}

void ChartCard::setTitle(const QString &title)
{
    m_title->setText(title);
    // An empty title hides its label, so the layout leaves no gap above the card's content.
    m_title->setVisible(!title.isEmpty());
}

GroupCard::GroupCard(int firstPosition, int count, bool chartA, std::chrono::milliseconds stopwatchTick,
                     QWidget *parent)
    : ChartCard(parent), m_firstPosition(firstPosition)
{
    // A card takes one of two forms for its whole life: stopwatch and picker for chart A, or a row
    // of tiles. count matters only for the tiles; chart A takes one entry, scored 0 to 10, hence
    // 11 chips.
    if (chartA) {
        m_header = new ChartAHeader(QString(), stopwatchTick, this);
        body()->addWidget(m_header);
        m_picker = new ChartAScorePicker(firstPosition, 11, 11, this);
        // The picker reports only a score, so the card adds its position. The tile row below
        // already reports page positions and is connected straight through.
        connect(m_picker, &ChartAScorePicker::scoreChosen, this,
                [this](int value) { Q_EMIT inputChosen(m_firstPosition, value); });
        body()->addWidget(m_picker);
    } else {
        m_tiles = new TileRow(firstPosition, count, this);
        connect(m_tiles, &TileRow::tileTapped, this, &GroupCard::inputChosen);
        body()->addWidget(m_tiles);
    }
}

void GroupCard::setValues(const QString &title, const QList<int> &displayInputs)
{
    // The header marks the chart A form. It shows the title itself, beside the stopwatch, so the
    // card's own title label is emptied and hidden.
    if (m_header) {
        ChartCard::setTitle(QString());
        m_header->setTitle(title);
        m_picker->setScore(displayInputs.value(m_firstPosition));
    } else {
        ChartCard::setTitle(title);
        m_tiles->setValues(displayInputs);
    }
}

// maximum + 1 because 0 is a score too. The row is padded to 11 places: a maximum of 4 gives chips
// 0 to 4 and 6 empty places, so cards with different maximums stay aligned.
SequenceGroupCard::SequenceGroupCard(int position, int maximum, QWidget *parent)
    : ChartCard(parent), m_position(position), m_picker(new ChartAScorePicker(position, maximum + 1, 11, this))
{
    connect(m_picker, &ChartAScorePicker::scoreChosen, this, [this](int value) { Q_EMIT inputChosen(m_position, value); });
    body()->addWidget(m_picker);
}

void SequenceGroupCard::setValues(const QString &title, const QList<int> &displayInputs)
{
    setTitle(title);
    m_picker->setScore(displayInputs.value(m_position));
}

SpacialChartCard::SpacialChartCard(int firstPosition, int count, QWidget *parent)
    : ChartCard(parent), m_tiles(new TileRow(firstPosition, count, this))
{
    // The row reports positions in the page's list, so its signal passes on unchanged.
    connect(m_tiles, &TileRow::tileTapped, this, &SpacialChartCard::inputChosen);
    body()->addWidget(m_tiles);
}

void SpacialChartCard::setValues(const QString &title, const QList<int> &displayInputs)
{
    setTitle(title);
    m_tiles->setValues(displayInputs);
}

// Both arguments are maximum + 1, so this row ends at its last chip without empty places: a
// maximum of 3 gives just 0, 1, 2 and 3.
AuditoryStepCard::AuditoryStepCard(int position, int maximum, QWidget *parent)
    : ChartCard(parent), m_position(position), m_picker(new ChartAScorePicker(position, maximum + 1, maximum + 1, this))
{
    connect(m_picker, &ChartAScorePicker::scoreChosen, this, [this](int value) { Q_EMIT inputChosen(m_position, value); });
    body()->addWidget(m_picker);
}

void AuditoryStepCard::setValues(const QString &title, const QList<int> &displayInputs)
{
    setTitle(title);
    m_picker->setScore(displayInputs.value(m_position));
}

// --- legend --------------------------------------------------------------------------------------

LegendChip::LegendChip(const QString &objectName, const QString &fill, const QString &textColour, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 4px 14px;").arg(fill, textColour));
}

// The wrong chip's text colour is a lone placeholder that lookSheet() turns into a colour before
// it goes into the chip's style.
Legend::Legend(QWidget *parent)
    : QWidget(parent),
      m_correct(new LegendChip(QStringLiteral("legendCorrect"), kMarkedFill.name(), QStringLiteral("white"), this)),
      m_wrong(new LegendChip(QStringLiteral("legendWrong"), kUnmarkedFill.name(),
                             lookSheet(QStringLiteral("%dashboard.unmarkedText%")), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_correct);
    row->addWidget(m_wrong);
    row->addStretch(1);
}

void Legend::setLanguage(AppLanguage language)
{
    m_correct->setText(chartText(language, QStringLiteral("Correct"), QStringLiteral("Korrek")));
    m_wrong->setText(chartText(language, QStringLiteral("Wrong"), QStringLiteral("Verkeerd")));
}

// --- the total -----------------------------------------------------------------------------------

ManualTotalField::ManualTotalField(bool zeroWhenAbsent, QWidget *parent)
    : QWidget(parent)
    , m_label(chartLabel(QStringLiteral("totalFieldLabel"), this))
    , m_field(new QLineEdit(this))
    , m_zeroWhenAbsent(zeroWhenAbsent)
{
    m_field->setObjectName(QStringLiteral("totalField"));
    m_label->setBuddy(m_field);
    // Only a hint for on-screen keyboards; other text can still arrive, so the handler below
    // parses it.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_label);
    column->addWidget(m_field);
    // Reacts to typing only, not to setValues(). Text that is no whole number, such as "" or
    // "12a", sends nothing, so clearing the field leaves the owner's total as it is. The number
    // goes out as typed; the maximum appears only in the label.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int total = text.trimmed().toInt(&ok);
        if (ok)
            Q_EMIT totalOverridden(total);
    });
}

void ManualTotalField::setValues(AppLanguage language, std::optional<int> total, int maximum)
{
    m_label->setText(chartText(language, QStringLiteral("Enter total"), QStringLiteral("Voer totaal in"))
                     + QStringLiteral(" / ") + QString::number(maximum));
    // A missing total shows as 0 or as an empty field, depending on the flag given at
    // construction.
    if (!total && m_zeroWhenAbsent)
        total = 0;
    // Typing "07" sends 7, and when 7 comes back the field is rewritten as "7" because the texts
    // differ.
    keepFieldText(m_field, total ? QString::number(*total) : QString());
}

Footer::Footer(bool zeroWhenAbsent, QWidget *parent)
    : QWidget(parent)
    , m_total(chartLabel(QStringLiteral("summaryTotal"), this))
    , m_band(chartLabel(QStringLiteral("summaryBand"), this))
    , m_totalField(new ManualTotalField(zeroWhenAbsent, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("summaryPanel"));
    summary->setStyleSheet(lookSheet(
        QStringLiteral("QFrame#summaryPanel { background: %dashboard.summaryPanel%; border-radius: 12px; }")));
    auto *row = new QHBoxLayout(summary);
    QFont font = m_total->font();
    font.setBold(true);
    m_total->setFont(font);
    m_band->setFont(font);
    row->addWidget(m_total, 1);
    row->addWidget(m_band);
    column->addWidget(summary);
    column->addWidget(m_totalField);
    connect(m_totalField, &ManualTotalField::totalOverridden, this, &Footer::totalOverridden);
}

void Footer::setValues(AppLanguage language, std::optional<int> total, int maximum, const QString &band)
{
    // The summary shows a missing total as 0 whatever the field below does. With no total, a
    // maximum of 36 and no band, it reads "Total: 0 / 36" and "Band: -".
    m_total->setText(chartText(language, QStringLiteral("Total"), QStringLiteral("Totaal")) + QStringLiteral(": ")
                     + QString::number(total.value_or(0)) + QStringLiteral(" / ") + QString::number(maximum));
    m_band->setText(QStringLiteral("Band: ") + (band.isEmpty() ? QStringLiteral("-") : band));
    m_totalField->setValues(language, total, maximum);
}

// --- the frame -----------------------------------------------------------------------------------

QVBoxLayout *scrollingPageColumn(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    setSeeThroughPage(scroll, content);
    return column;
}

// Scales the label's current size, so a 10 point font becomes 14. A second call on the same label
// would enlarge it again.
void enlargePageTitle(QLabel *title)
{
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
}

ChartPageFrame::ChartPageFrame(bool withLegend, bool zeroWhenAbsent, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = scrollingPageColumn(this);
    QWidget *content = column->parentWidget();

    m_title = chartLabel(QStringLiteral("pageTitle"), content);
    enlargePageTitle(m_title);
    m_help = chartLabel(QStringLiteral("pageHelp"), content);
    m_help->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_help);
    if (withLegend) {
        m_legend = new Legend(content);
        column->addWidget(m_legend);
    }
    // The cards have a layout of their own between the heading and the footer, so they can be
    // cleared and added again without disturbing the order of the page. The stretch at the end
    // keeps a short page at the top.
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(12);
    column->addLayout(m_cards);
    m_footer = new Footer(zeroWhenAbsent, content);
    column->addWidget(m_footer);
    column->addStretch(1);
}

void ChartPageFrame::setTexts(AppLanguage language, const QString &title, const QString &help)
{
    m_title->setText(title);
    m_help->setText(help);
    // Pages made without a legend leave this null.
    if (m_legend)
        m_legend->setLanguage(language);
}

void ChartPageFrame::clearCards()
{
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are dealt with. The card is hidden at once because deleteLater() waits for the event
    // loop, which also lets a card's own signal lead here. Hiding a visible chart A card stops its
    // running stopwatch.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
}

void ChartPageFrame::addCard(QWidget *card)
{
    // The layout gives the card the scrolled content as its parent, so a card made without one is
    // owned from here on. Cards appear in the order they are added.
    m_cards->addWidget(card);
}

} // namespace detail
