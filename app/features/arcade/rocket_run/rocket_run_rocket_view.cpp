/*
 * Draws the rocket and animates it through three numbers: m_alignment for height, m_scale for the
 * entrance and m_shift for the sideways shake. Each has its own animation, which writes the number
 * and asks for a repaint. capsuleRect() combines the three into one rectangle, and paintEvent()
 * derives the whole picture from it. setRocket() moves the rocket, while showEvent() runs the
 * entrance once. With reduced motion on, the rocket jumps to its place and the entrance is
 * skipped.
 */
#include "features/arcade/rocket_run/rocket_run_rocket_view.h"

#include "kit/ui/reduced_motion.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

RocketRunRocketView::RocketRunRocketView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RocketRunRocketView"));
    // Clicks pass through to whatever lies beneath the rocket.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The extra 24 pixels leave the capsule some room to travel even at the smallest height.
    setMinimumHeight(kCapsuleHeight + 24);

    m_move = new QVariantAnimation(this);
    m_move->setDuration(250);
    m_move->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_alignment = value.toDouble();
        update();
    });

    m_scaleIn = new QVariantAnimation(this);
    m_scaleIn->setDuration(220);
    m_scaleIn->setStartValue(0.96);
    m_scaleIn->setEndValue(1.0);
    m_scaleIn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scaleIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });

    // Three swings each way that die down within 200 ms.
    m_shake = new QVariantAnimation(this);
    m_shake->setDuration(200);
    m_shake->setStartValue(0.0);
    m_shake->setEndValue(1.0);
    connect(m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // The sine runs through three periods while (1 - t) shrinks it. At t = 1/12 the first
        // swing reaches 6 * 11/12 = 5.5 pixels, and at t = 1 the shift is 0, so the rocket ends
        // centred.
        m_shift = 6.0 * std::sin(2 * std::numbers::pi * 3 * t) * (1 - t);
        update();
    });
}

double RocketRunRocketView::alignmentFor(double rocketHeight)
{
    // Height 0 gives 1 (bottom), 0.2 gives 0.6 and 1 gives -1 (top). Heights outside 0 to 1 are
    // held at the nearer end, so the capsule does not leave its track.
    return std::clamp(1.0 - 2.0 * rocketHeight, -1.0, 1.0);
}

void RocketRunRocketView::setRocket(double rocketHeight, bool passageAnswered)
{
    // Stored before the early return, because showEvent() reads it even when the height has not
    // changed. To affect the entrance shake it must be set before the first show.
    m_answered = passageAnswered;
    if (rocketHeight == m_height)
        return;
    m_height = rocketHeight;
    const double target = alignmentFor(rocketHeight);
    m_move->stop();
    // A hidden view has no glide to show, so it takes its new place at once and appears there.
    if (ReducedMotion::enabled() || !isVisible()) {
        m_alignment = target;
        update();
        return;
    }
    // A glide cut short by a new height goes on from where the rocket is now, not from its last
    // target.
    m_move->setStartValue(m_alignment);
    m_move->setEndValue(target);
    m_move->start();
}

void RocketRunRocketView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before the reduced-motion test, so the entrance is not made up for on a later show if
    // that setting changes.
    m_shownOnce = true;
    if (ReducedMotion::enabled())
        return;
    // Matches the animation's start value, so no frame is painted at full size before it begins.
    m_scale = 0.96;
    m_scaleIn->start();
    if (!m_answered)
        m_shake->start();
}

QRectF RocketRunRocketView::capsuleRect() const
{
    const double w = kCapsuleWidth * m_scale;
    const double h = kCapsuleHeight * m_scale;
    // As an alignment places a child: -1 puts its top at the top, 1 its bottom at the bottom.
    const double centreY = kCapsuleHeight / 2.0 + (height() - kCapsuleHeight) * (1 + m_alignment) / 2.0;
    const double centreX = width() / 2.0 + m_shift;
    return {centreX - w / 2, centreY - h / 2, w, h};
}

void RocketRunRocketView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const double radius = capsule.width() / 2;

    // A soft glow: rings fading outwards.
    painter.setPen(Qt::NoPen);
    // The rings reach 20, 15, 10 and 5 pixels beyond the capsule. Their thin colour adds up where
    // they overlap, so the glow is strongest next to the edge. Widening the radius by the same
    // spread keeps the curves parallel.
    for (int ring = 4; ring >= 1; --ring) {
        const double spread = ring * 5.0;
        painter.setBrush(QColor::fromRgba(qRgba(34, 211, 238, 22)));
        painter.drawRoundedRect(capsule.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }

    QLinearGradient fill(capsule.topLeft(), capsule.bottomRight());
    fill.setColorAt(0, QColor(0x67, 0xe8, 0xf9));
    fill.setColorAt(1, QColor(0x08, 0x91, 0xb2));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor::fromRgba(qRgba(255, 255, 255, 140)), 1.5));
    painter.drawRoundedRect(capsule, radius, radius);

    // The rocket: a white body with a window and two fins, pointing up.
    const QPointF c = capsule.center();
    // The rocket's coordinates are laid out for a capsule 90 wide, so this factor shrinks it along
    // with the capsule: at scale 0.96 it is 0.96.
    const double s = capsule.width() / 90.0;
    QPainterPath body;
    body.moveTo(c + QPointF(0, -40 * s));
    body.cubicTo(c + QPointF(16 * s, -26 * s), c + QPointF(14 * s, 10 * s), c + QPointF(10 * s, 24 * s));
    body.lineTo(c + QPointF(-10 * s, 24 * s));
    body.cubicTo(c + QPointF(-14 * s, 10 * s), c + QPointF(-16 * s, -26 * s), c + QPointF(0, -40 * s));
    QPainterPath fins;
    fins.moveTo(c + QPointF(-11 * s, 6 * s));
    fins.lineTo(c + QPointF(-22 * s, 28 * s));
    fins.lineTo(c + QPointF(-9 * s, 22 * s));
    fins.closeSubpath();
    fins.moveTo(c + QPointF(11 * s, 6 * s));
    fins.lineTo(c + QPointF(22 * s, 28 * s));
    fins.lineTo(c + QPointF(9 * s, 22 * s));
    fins.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf9, 0x73, 0x16));
    // Fins and tail are painted before the body, which then covers their inner edges.
    painter.drawPath(fins);
    painter.drawEllipse(QRectF(c.x() - 5 * s, c.y() + 24 * s, 10 * s, 12 * s));
    painter.setBrush(Qt::white);
    painter.drawPath(body);
    painter.setBrush(QColor::fromRgba(ArcadeColour::missionDeep));
    painter.drawEllipse(c + QPointF(0, -12 * s), 6 * s, 6 * s);
}

#include "moc_rocket_run_rocket_view.cpp"
