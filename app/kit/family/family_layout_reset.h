#pragma once

#include <QLayout>
#include <QWidget>

// Empties `layout` before a page redraws itself: its widgets are hidden at once and deleted later
// (a click handler that led here may still be running on one of them).
inline void resetFamilyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0))
    {
        if (QWidget *widget = item->widget())
        {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
