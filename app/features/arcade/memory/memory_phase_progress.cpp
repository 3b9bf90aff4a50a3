/*
 * Builds the phase row of a timed challenge and paints each chip by hand. The row's constructor
 * works out card counts from the challenge rules and hands every chip finished numbers, so a chip
 * knows nothing of those rules. A chip fixes its texts and font when it is built; sizeHint and
 * paintEvent both measure with that font, so their paddings must change together.
 */
#include "features/arcade/memory/memory_phase_progress.h"

#include "features/arcade/memory/memory_theme.h"
#include "kit/ui/wrap_layout.h"

#include <QPainter>

MemoryPhaseProgress::MemoryPhaseProgress(const MemoryTimedChallenge &challenge, bool afrikaans, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("memory-phase-progress"));
    // Every chip is worked out first, so a refused challenge leaves no half-built row.
    QList<int> cards;
    // A pair is two cards, so a phase of 6 pairs is shown as 12 cards.
    for (int phase = 1; phase <= 3; ++phase)
        cards.append(2 * MemoryTimedChallenge(challenge.rulesVersion(), challenge.step(), phase).pairs());
    auto *layout = new WrapLayout(this, 8, WrapLayout::LineAlign::centre);
    for (int phase = 1; phase <= 3; ++phase)
        layout->addWidget(new MemoryPhaseChip(phase, cards.at(phase - 1), phase == challenge.phase(), afrikaans, this));
}

MemoryPhaseChip::MemoryPhaseChip(int phase, int cards, bool current, bool afrikaans, QWidget *parent)
    : QWidget(parent), m_current(current),
      m_title((afrikaans ? QStringLiteral("Fase ") : QStringLiteral("Phase ")) + QString::number(phase)),
      m_cards(QString::number(cards) + (afrikaans ? QStringLiteral(" kaarte") : QStringLiteral(" cards")))
{
    setObjectName(QStringLiteral("memory-phase-preview-") + QString::number(phase));
    setAccessibleName(m_title + QStringLiteral(", ") + m_cards);
    setFont(memory_look::font(14, QFont::Bold, this));
}

QSize MemoryPhaseChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(m_title), metrics.horizontalAdvance(m_cards));
    return QSize(width + 28, 2 * metrics.height() + 16);
}

void MemoryPhaseChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline inside the widget, where it would otherwise be
    // cut at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(MemoryColour::purple));
    } else {
        painter.setPen(QPen(QColor::fromRgba(MemoryColour::phaseLine), 1));
        painter.setBrush(QColor::fromRgba(MemoryColour::lilac));
    }
    painter.drawRoundedRect(box, 14, 14);
    painter.setPen(m_current ? QColor(Qt::white) : QColor::fromRgba(MemoryColour::darkPurple));
    const QFontMetrics metrics(font());
    painter.setFont(font());
    QRectF top = box.adjusted(0, 8, 0, 0);
    top.setHeight(metrics.height());
    painter.drawText(top, Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    QFont small = font();
    small.setBold(false);
    painter.setFont(small);
    painter.drawText(top.translated(0, metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter, m_cards);
}
