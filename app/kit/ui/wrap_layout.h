/*
 * Flows items into lines at their size hints. One routine, arrange, breaks the lines and returns
 * the height they take; with place set it also moves the items, so measuring and placing follow
 * the same breaks.
 */
#pragma once

#include "kit/ui/arranged_layout.h"

#include <algorithm>
#include <optional>

// Items side by side `gap` apart, wrapping when a line is full, lines `lineGap` apart (`gap` when
// not given); each line keeps to the start or the end of the space, or is centred.
class WrapLayout : public ArrangedLayout
{
public:
    enum class LineAlign { start, centre, end };

    WrapLayout(QWidget *parent, int gap, LineAlign align = LineAlign::start, std::optional<int> lineGap = {})
        : ArrangedLayout(parent), m_gap(gap), m_lineGap(lineGap.value_or(gap)), m_align(align)
    {
    }

    void setLineAlign(LineAlign align)
    {
        if (align == m_align)
            return;
        m_align = align;
        invalidate();
    }
    LineAlign lineAlign() const { return m_align; }

    QSize sizeHint() const override
    {
        // The preferred size is a single unwrapped line: hints 40 and 30 wide with a gap of 10
        // give 80.
        int width = 0;
        int height = 0;
        for (QLayoutItem *item : items()) {
            const QSize hint = item->sizeHint();
            width += (width > 0 ? m_gap : 0) + hint.width();
            height = std::max(height, hint.height());
        }
        return {width, height};
    }
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : items())
            size = size.expandedTo(item->sizeHint());
        return size;
    }

protected:
    int arrange(const QRect &rect, bool place) const override
    {
        int y = rect.y();
        qsizetype start = 0;
        const QList<QLayoutItem *> &all = items();
        while (start < all.size()) {
            qsizetype end = start;
            int lineWidth = 0;
            int lineHeight = 0;
            while (end < all.size()) {
                const QSize hint = all.at(end)->sizeHint();
                const int next = lineWidth + (end > start ? m_gap : 0) + hint.width();
                // The first item of a line is taken even when too wide, so each pass moves on and
                // the loop ends. With width 100, gap 10 and items 40, 40 and 30 wide, the line
                // reaches 90; the third would make 130, so it starts the next line.
                if (end > start && next > rect.width())
                    break;
                lineWidth = next;
                lineHeight = std::max(lineHeight, hint.height());
                ++end;
            }
            if (place) {
                // An overwide item would leave negative room; clamping keeps it at the left edge
                // under every alignment.
                const int room = std::max(0, rect.width() - lineWidth);
                int x = rect.x() + (m_align == LineAlign::end ? room : m_align == LineAlign::centre ? room / 2 : 0);
                for (qsizetype i = start; i < end; ++i) {
                    const QSize hint = all.at(i)->sizeHint();
                    all.at(i)->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                    x += hint.width() + m_gap;
                }
            }
            // The last line adds no gap, so the returned height ends at its bottom.
            y += lineHeight + (end < all.size() ? m_lineGap : 0);
            start = end;
        }
        return y - rect.y();
    }

private:
    int m_gap;
    int m_lineGap;
    LineAlign m_align;
};
