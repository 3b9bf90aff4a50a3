#include "kit/zori/zori_backdrop.h"

#include "kit/zori/zori_look.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

ZoriBackdrop::ZoriBackdrop(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("zori-backdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void ZoriBackdrop::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect() & rect();
    if (area.isEmpty())
        return;
    const ZoriTheme &theme = ZoriLook::theme();
    const qreal w = width();
    const qreal h = height();
    QLinearGradient gradient(QPointF(0, 0), QPointF(w, h));
    gradient.setColorAt(0.0, theme.backdropStart);
    gradient.setColorAt(0.5, theme.backdropMiddle);
    gradient.setColorAt(1.0, theme.backdropEnd);

    // Along the diagonal every row is the row above it moved h / w pixels to the left, so one
    // long row is drawn with the gradient and each row of the area is copied from it: drawing
    // the gradient pixel by pixel over the whole window would cost several times as much.
    const auto shiftOf = [w, h](int y) { return qRound(y * h / w); };
    const int firstShift = shiftOf(area.top());
    const int lastShift = shiftOf(area.bottom());
    const int rowLength = area.width() + lastShift - firstShift;
    QPainter painter(this);
    // A narrow, tall area would need a row far longer than itself, and on a scaled screen the
    // copied rows would be stretched: both are filled directly.
    if (rowLength > 4 * area.width() || !qFuzzyCompare(devicePixelRatioF(), 1.0)) {
        painter.fillRect(area, gradient);
        return;
    }
    QImage row(rowLength, 1, QImage::Format_RGB32);
    {
        QPainter rowPainter(&row);
        // Row pixel i stands for window pixel (area.left() + firstShift + i, 0).
        rowPainter.translate(-(area.left() + firstShift), 0);
        rowPainter.fillRect(QRectF(area.left() + firstShift, 0, row.width(), 1), gradient);
    }
    for (int y = area.top(); y <= area.bottom(); ++y)
        painter.drawImage(QPoint(area.left(), y), row, QRect(shiftOf(y) - firstShift, 0, area.width(), 1));
}

#include "moc_zori_backdrop.cpp"
