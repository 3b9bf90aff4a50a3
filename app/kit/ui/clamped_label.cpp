/*
 * Wraps the full text with QTextLayout and gives QLabel a shortened copy with explicit line
 * breaks. m_full stays uncut, so a new width, font or line limit starts again from the whole text
 * and can bring elided words back.
 */
#include "kit/ui/clamped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

ClampedLabel::ClampedLabel(QString text, int maxLines, QWidget *parent)
    : QLabel(parent), m_full(std::move(text)), m_maxLines(maxLines)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(m_full);
}

void ClampedLabel::setFullText(QString text)
{
    m_full = std::move(text);
    setText(m_full);
    clamp();
}

void ClampedLabel::setMaxLines(int maxLines)
{
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    clamp();
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    clamp();
}

void ClampedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        clamp();
}

void ClampedLabel::clamp()
{
    const int width = contentsRect().width();
    // Before the label has a width there is nothing to wrap to; a later resize clamps the text.
    if (width <= 0)
        return;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_full, font());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3, two lines are kept as wrapped, then all remaining text is joined into
        // one line and elided if too wide.
        if (int(lines.size()) == m_maxLines - 1) {
            const QString rest = m_full.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_full.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QString shown = lines.join(QLatin1Char('\n'));
    if (shown != text())
        setText(shown);
}
