/*
 * Draws the strip above a memory board from one MemoryHudData value. The constructor builds the
 * widgets with blank figures, connects the notifier's signal to redraw() and then calls redraw()
 * once itself, so the first figures do not wait for a change. redraw() gets its texts from the
 * static timeText(), prompt() and rewardText(), which depend on their arguments alone, and hands
 * the share of matched pairs to the progress bar. The level, the card mode and the reward flags
 * are fixed at construction.
 */
#include "features/arcade/memory/memory_hud_overlay.h"

#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/flagship_text.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace mlook = memory_look;

MemoryHudProgressBar::MemoryHudProgressBar(int height, QWidget *parent) : QWidget(parent), m_height(height)
{
    setObjectName(QStringLiteral("memory-hud-progress"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Values outside 0 to 1 are clamped, so 1.2 is stored as 1. An unchanged fraction asks for no
// repaint, which helps because redraw() calls this for every published value, even when just the
// clock moved.
void MemoryHudProgressBar::setFraction(double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    update();
}

// The lilac track spans the whole widget and the purple part is painted over its left side: a
// fraction of 0.375 on a bar 400 wide gives 150. At 0 the purple part is skipped. A radius of half
// the height rounds the ends fully.
void MemoryHudProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(QColor::fromRgba(MemoryColour::lilac));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (m_fraction > 0) {
        painter.setBrush(QColor::fromRgba(MemoryColour::purple));
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), radius, radius);
    }
}

namespace {
constexpr QRgb kCaptionPurple = MemoryColour::caption;
} // namespace

// The compact flag is used up here and in pill() to choose margins, spacing and font sizes, so a
// change of layout needs a new overlay.
MemoryHudOverlay::MemoryHudOverlay(MemoryHudNotifier *hud, std::function<void()> onBack, int level,
                                   GameAudioController *audio, MemoryCardMode cardMode, bool rewardAtFinish,
                                   bool practice, bool compact, QWidget *parent)
    : QWidget(parent), m_hud(hud), m_cardMode(cardMode), m_rewardAtFinish(rewardAtFinish), m_practice(practice),
      m_compact(compact)
{
    setObjectName(QStringLiteral("memory-hud"));
    const QColor ink = QColor::fromRgba(MemoryColour::darkPurple);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    m_back = new MemoryIconButton(mlook::Icon::back, QStringLiteral("Save and return to levels"), std::move(onBack), false);
    m_back->setObjectName(QStringLiteral("memory-hud-back"));
    top->addWidget(m_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    if (!compact) {
        auto *title = new FlagshipText(QStringLiteral("MEMORY MATCH"),
                                       {mlook::font(12, QFont::Bold, this), QColor::fromRgba(MemoryColour::purple)});
        title->setObjectName(QStringLiteral("memory-hud-title"));
        titles->addWidget(title);
    }
    auto *levelLine = new FlagshipText(QStringLiteral("Level ") + QString::number(level), {mlook::font(20, QFont::Bold, this), ink});
    levelLine->setObjectName(QStringLiteral("memory-hud-level"));
    titles->addWidget(levelLine);
    top->addLayout(titles, 1);
    m_audio = new MemoryAudioButtons(audio);
    top->addWidget(m_audio);
    column->addLayout(top);
    column->addSpacing(compact ? 4 : 10);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    // pill() stores the label for its figure in the last argument, so m_time, m_moves and m_pairs
    // are null until these three calls have run.
    pills->addWidget(pill(QStringLiteral("memory-hud-time"), int(mlook::Icon::timer), QStringLiteral("TIME"), m_time), 1);
    pills->addWidget(pill(QStringLiteral("memory-hud-moves"), int(mlook::Icon::tap), QStringLiteral("MOVES"), m_moves), 1);
    pills->addWidget(pill(QStringLiteral("memory-hud-pairs"), int(mlook::Icon::sparkles), QStringLiteral("PAIRS"), m_pairs), 1);
    column->addLayout(pills);
    column->addSpacing(compact ? 4 : 12);

    m_bar = new MemoryHudProgressBar(compact ? 4 : 8);
    column->addWidget(m_bar);
    column->addSpacing(compact ? 4 : 8);

    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    m_prompt = new FlagshipText(QString(), {mlook::font(14, QFont::DemiBold, this), ink});
    m_prompt->setObjectName(QStringLiteral("memory-hud-prompt"));
    status->addWidget(m_prompt, 1);
    auto *zida = new QLabel;
    zida->setPixmap(mlook::icon(mlook::Icon::zida, QColor::fromRgba(MemoryColour::gold)).pixmap(18, 18));
    zida->setAccessibleName(QString());
    status->addWidget(zida);
    m_reward = new FlagshipText(QString(), {mlook::font(14, QFont::Bold, this), ink});
    m_reward->setObjectName(QStringLiteral("memory-hud-reward"));
    status->addWidget(m_reward);
    column->addLayout(status);

    auto *panel = new MemoryPanel(content, compact ? 10 : 16);
    panel->setMaximumWidth(kMaximumWidth);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // redraw() writes to the labels and the bar made above, so it must not run earlier. Without a
    // notifier it gets default data and shows 0:00, 0 moves and 0/0.
    if (hud)
        connect(hud, &MemoryHudNotifier::changed, this, &MemoryHudOverlay::redraw);
    redraw(hud ? hud->value() : MemoryHudData{});
}

// Builds one rounded box with an icon and a figure over a caption. The figure starts blank and is
// returned through the value reference for redraw() to fill, while the returned frame goes into
// the caller's layout.
QWidget *MemoryHudOverlay::pill(const QString &objectName, int iconKind, const QString &caption, QLabel *&value)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName + QStringLiteral("-pill"));
    // QLabel derives from QFrame, so a plain QFrame rule would also style the labels inside. The
    // object name limits the rule to this frame and must be set before it is read here.
    frame->setStyleSheet(lookSheet(QStringLiteral("QFrame#%1 { background: %memory.lilac%; border-radius: 14px; }"))
                             .arg(frame->objectName()));
    auto *column = new QVBoxLayout(frame);
    const int vertical = m_compact ? 4 : 8;
    column->setContentsMargins(10, vertical, 10, vertical);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addStretch();
    auto *glyph = new QLabel;
    glyph->setPixmap(mlook::icon(mlook::Icon(iconKind), QColor::fromRgba(MemoryColour::purple)).pixmap(18, 18));
    line->addWidget(glyph);
    value = new FlagshipText(
        QString(), {mlook::font(m_compact ? 16 : 18, QFont::Bold, this), QColor::fromRgba(MemoryColour::darkPurple)});
    value->setObjectName(objectName);
    line->addWidget(value);
    line->addStretch();
    column->addLayout(line);
    QFont small = mlook::font(10, QFont::Bold, this);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    // The small caption needs a deeper purple than the icons to be read on the lilac pill.
    auto *label = new FlagshipText(caption, {small, QColor::fromRgba(kCaptionPurple)});
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
    return frame;
}

// 125 seconds give 2:05 and 3600 give 60:00, as there is no hours part. A negative time counts as
// 0.
QString MemoryHudOverlay::timeText(int elapsedSeconds)
{
    const int seconds = std::max(0, elapsedSeconds);
    return QString::number(seconds / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The cases are tried in order: a running preview hides the other prompts, then comes the finished
// board, then the hint for the card mode.
QString MemoryHudOverlay::prompt(const MemoryHudData &data, MemoryCardMode cardMode)
{
    // Rounding up keeps the countdown from showing 0s while the preview still runs: 2.1 shows 3s
    // and 0.4 shows 1s.
    if (data.previewSecondsLeft > 0)
        return QStringLiteral("Take a peek! ") + QString::number(qint64(std::ceil(data.previewSecondsLeft))) + QLatin1Char('s');
    // The test for totalPairs keeps an empty board, with 0 of 0 pairs, from being announced as
    // finished.
    if (data.totalPairs > 0 && data.matchedPairs == data.totalPairs)
        return QStringLiteral("You found every pair!");
    if (cardMode == MemoryCardMode::letters)
        return QStringLiteral("Find the same letter");
    return QStringLiteral("Find a matching picture");
}

// Practice wins over a reward at the finish, and the earned figure shows when neither flag is set.
QString MemoryHudOverlay::rewardText(const MemoryHudData &data, bool practice, bool rewardAtFinish)
{
    if (practice)
        return QStringLiteral("Practice");
    if (rewardAtFinish)
        return QStringLiteral("Reward at finish");
    return QString::number(data.xp) + QStringLiteral(" REVEZ");
}

void MemoryHudOverlay::redraw(const MemoryHudData &data)
{
    m_time->setText(timeText(data.elapsedSeconds));
    m_moves->setText(QString::number(data.moves));
    m_pairs->setText(QString::number(data.matchedPairs) + QLatin1Char('/') + QString::number(data.totalPairs));
    // 3 of 8 pairs give 0.375. A board without pairs gives 0 instead of a division by zero.
    m_bar->setFraction(data.totalPairs > 0 ? double(data.matchedPairs) / data.totalPairs : 0.0);
    m_prompt->setText(prompt(data, m_cardMode));
    m_reward->setText(rewardText(data, m_practice, m_rewardAtFinish));
}
