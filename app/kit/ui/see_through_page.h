#pragma once

#include <QScrollArea>
#include <QWidget>

// The one way to put `page` in `area`: the page shows over whatever lies behind the area, in every
// look. setWidget() turns the page's own background fill on (it would paint the window's grey over
// a backdrop), so that fill and the viewport's are cleared after it; a page that asked for a fill of
// its own before keeps it.
inline void setSeeThroughPage(QScrollArea *area, QWidget *page)
{
    const bool ownFill = page && page->autoFillBackground();
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    if (page)
        page->setAutoFillBackground(ownFill);
}
