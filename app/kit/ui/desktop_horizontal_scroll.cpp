#include "kit/ui/desktop_horizontal_scroll.h"
#include "kit/ui/see_through_page.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The offset change a wheel signal asks for, wheel-down and swipe-left positive: the pixel delta
// when the device gives one, else the angle delta in notches.
QPoint scrollStep(const QWheelEvent &event)
{
    if (!event.pixelDelta().isNull())
        return -event.pixelDelta();
    const QPoint angle = event.angleDelta();
    return QPoint(-angle.x() * DesktopHorizontalScroll::kWheelNotchPixels / QWheelEvent::DefaultDeltasPerStep,
                  -angle.y() * DesktopHorizontalScroll::kWheelNotchPixels / QWheelEvent::DefaultDeltasPerStep);
}

} // namespace

DesktopHorizontalScroll::DesktopHorizontalScroll(QWidget *child, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("DesktopHorizontalScroll"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    if (child)
        setSeeThroughPage(this, child);
}

void DesktopHorizontalScroll::wheelEvent(QWheelEvent *event)
{
    if (!widget()) {
        event->ignore();
        return;
    }
    const QPoint delta = scrollStep(*event);
    // An ordinary vertical wheel scrolls the strip sideways.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    if (step == 0) {
        event->ignore();
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    const int target = std::clamp(bar->value() + step, bar->minimum(), bar->maximum());
    // As Qt's own scroll areas do, a signal that moves nothing is left to the widgets around.
    if (target == bar->value()) {
        event->ignore();
        return;
    }
    bar->setValue(target);
    event->accept();
}

#include "moc_desktop_horizontal_scroll.cpp"
