/*
 * Breaks items into lines by their size hints and sets each one at its hinted size. One walk in
 * arrange() serves both measuring and placing, so the height it returns fits the positions it
 * gives.
 */
#pragma once

#include "ui/arranged_layout.h"

#include <algorithm>

// Items side by side, 8 apart both ways, wrapping when a line is full; each line keeps to the start
// or the end of the space.
class ActionWrapLayout : public ArrangedLayout
{
public:
    static constexpr int kGap = 8;

    ActionWrapLayout(QWidget *parent, bool alignEnd) : ArrangedLayout(parent), m_alignEnd(alignEnd) {}

    void setAlignEnd(bool alignEnd)
    {
        if (alignEnd == m_alignEnd)
            return;
        m_alignEnd = alignEnd;
        invalidate();
    }
    bool alignEnd() const { return m_alignEnd; }

    // The size of all items on one line: two items 100 and 60 wide give a width of 168.
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (QLayoutItem *item : items()) {
            const QSize hint = item->sizeHint();
            width += (width > 0 ? kGap : 0) + hint.width();
            height = std::max(height, hint.height());
        }
        return {width, height};
    }
    // Room for the widest and the tallest item, so that one item per line fits across.
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : items())
            size = size.expandedTo(item->sizeHint());
        return size;
    }

protected:
    // With width 200 and items 90, 80 and 60 wide, the second makes 178 and stays; the third would
    // make 246 and starts a new line.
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
                const int next = lineWidth + (end > start ? kGap : 0) + hint.width();
                // The first item of a line is taken even when too wide; otherwise `end` would stay
                // at `start` and the outer loop would not finish.
                if (end > start && next > rect.width())
                    break;
                lineWidth = next;
                lineHeight = std::max(lineHeight, hint.height());
                ++end;
            }
            if (place) {
                // An overlong line starts at the left edge, not before it.
                int x = m_alignEnd ? rect.x() + std::max(0, rect.width() - lineWidth) : rect.x();
                for (qsizetype i = start; i < end; ++i) {
                    const QSize hint = all.at(i)->sizeHint();
                    all.at(i)->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                    x += hint.width() + kGap;
                }
            }
            y += lineHeight + (end < all.size() ? kGap : 0);
            start = end;
        }
        return y - rect.y();
    }

private:
    bool m_alignEnd;
};
