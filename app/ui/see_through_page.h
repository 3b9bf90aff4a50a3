#pragma once

#include <QScrollArea>
#include <QWidget>

// Shows `page` in `area` over whatever lies behind the area. setWidget() turns the page's own
// background fill on, so the page's fill and the viewport's are cleared after it.
inline void setSeeThroughPage(QScrollArea *area, QWidget *page)
{
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
}
