#pragma once

#include <QScrollArea>

class QWheelEvent;

// A horizontally scrolling strip for the desktop: the scroll bar (the strip's controller,
// horizontalScrollBar()) is always shown and draggable, and a mouse wheel or trackpad scrolls the
// strip sideways.
class DesktopHorizontalScroll : public QScrollArea
{
    Q_OBJECT
public:
    // One notch of a wheel without pixel deltas, in logical pixels.
    static constexpr int kWheelNotchPixels = 40;

    explicit DesktopHorizontalScroll(QWidget *child, QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
