/*
 * Paints a sky picture behind one child widget that fills the whole area. renderSky() works from
 * the size alone, with star places computed from their index, so the same size gives the same sky.
 * paintEvent() keeps the last picture and draws a new one only when the size has changed.
 */
#include "features/lessons/player/presentation/lesson_adventure_backdrop.h"

#include "kit/shared/lesson/lesson_look.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace {

QColor backdropWithAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

LessonAdventureBackdrop::LessonAdventureBackdrop(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child)
{
    // Qt no longer clears the background first, so paintEvent() has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

QPointF LessonAdventureBackdrop::starCentre(int index, const QSizeF &size)
{
    // The remainders scatter the stars without random numbers and stay below 1 as fractions. Star
    // 0 sits at 19/101 of the width and 7/97 of the height, star 1 at 92/101 and 38/97.
    return {double((73 * index + 19) % 101) / 101.0 * size.width(),
            double((31 * index + 7) % 97) / 97.0 * size.height()};
}

double LessonAdventureBackdrop::starRadius(int index)
{
    return index % 3 == 0 ? 2.0 : 1.0;
}

double LessonAdventureBackdrop::starOpacity(int index)
{
    return index % 3 == 0 ? 0.25 : 0.10;
}

QPixmap LessonAdventureBackdrop::renderSky(const QSize &size)
{
    // At least one pixel each way, because a painter cannot start on an empty pixmap.
    QPixmap sky(size.expandedTo(QSize(1, 1)));
    const double width = sky.width();
    const double height = sky.height();
    QPainter painter(&sky);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient night(0, 0, width, height);
    night.setColorAt(0.0, QColor::fromRgba(LessonColour::adventureNight));
    night.setColorAt(0.5, QColor::fromRgba(LessonColour::adventureDusk));
    night.setColorAt(1.0, QColor::fromRgba(LessonColour::adventureDawn));
    painter.fillRect(sky.rect(), night);

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kStarCount; ++i) {
        painter.setBrush(backdropWithAlpha(Qt::white, starOpacity(i)));
        const double radius = starRadius(i);
        painter.drawEllipse(starCentre(i, QSizeF(width, height)), radius, radius);
    }

    // The centre lies 10 pixels past the right edge, so only the left part of the disc and its
    // ring shows.
    const QPointF planet(width + 10, height * 0.27);
    painter.setBrush(backdropWithAlpha(LessonLook::success(), 0.09));
    painter.drawEllipse(planet, 110, 110);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(backdropWithAlpha(LessonLook::success(), 0.14), 3));
    painter.drawEllipse(planet, 75 / 2.0, 290 / 2.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(backdropWithAlpha(LessonLook::accent(), 0.18));
    painter.drawEllipse(QPointF(-25, height * 0.8), 140, 140);
    return sky;
}

void LessonAdventureBackdrop::paintEvent(QPaintEvent *)
{
    // Compares with the same enlarged size that renderSky() uses; otherwise a widget with no width
    // or height would never match its picture.
    if (m_sky.size() != size().expandedTo(QSize(1, 1))) {
        m_sky = renderSky(size());
        ++m_renders;
    }
    QPainter(this).drawPixmap(0, 0, m_sky);
}

#include "moc_lesson_adventure_backdrop.cpp"
