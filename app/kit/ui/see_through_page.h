#pragma once

#include <QScrollArea>
#include <QWidget>

// How the page of a see-through scroll area takes its size.
enum class SeeThroughSize {
    // The page fills the viewport and grows with what it holds (scrolling past its minimum size):
    // a page filled after it was placed still gets its room.
    followArea,
    // The page keeps the size its owner gives it (a strip wider than the area, scrolled by code).
    ownSize,
};

// The one way to put `page` in `area`: the page shows over whatever lies behind the area, in every
// look. setWidget() turns the page's own background fill on (it would paint the window's grey over
// a backdrop), so that fill and the viewport's are cleared after it; a page that asked for a fill of
// its own before keeps it.
inline void setSeeThroughPage(QScrollArea *area, QWidget *page, SeeThroughSize size = SeeThroughSize::followArea)
{
    const bool ownFill = page && page->autoFillBackground();
    area->setWidgetResizable(size == SeeThroughSize::followArea);
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    if (page)
        page->setAutoFillBackground(ownFill);
}
