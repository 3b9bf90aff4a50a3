/*
 * Draws the character with QPainter from two inputs: the fixed size and a phase that a looping
 * animation moves from 0 to 1. Each animation tick stores the phase and requests a repaint, and
 * the paint handler derives the float, blink and sparkles from it without keeping other state.
 * Showing the widget starts the loop and hiding it stops it, so a hidden avatar costs no repaints.
 */
#include "features/support/zida_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The blink covers phases 0.9 to 0.94, so it lasts 0.04 × 3200 = 128 ms of each loop.
constexpr int kLoopMs = 3200;
} // namespace

ZidaAvatar::ZidaAvatar(int size, QWidget *parent) : ZidaAvatar(size, Options{}, parent) {}

// A size of zero or less becomes 1, which keeps the painted radii positive.
ZidaAvatar::ZidaAvatar(int size, Options options, QWidget *parent)
    : QWidget(parent), m_size(std::max(size, 1)), m_options(options), m_loop(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("zida-avatar"));
    setFixedSize(m_size, m_size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Both ends must be doubles, because an animation between two ints yields whole numbers only
    // and the motion would jump.
    m_loop->setStartValue(0.0);
    m_loop->setEndValue(1.0);
    m_loop->setDuration(kLoopMs);
    m_loop->setLoopCount(-1);
    connect(m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

bool ZidaAvatar::isAnimating() const
{
    return m_loop->state() == QAbstractAnimation::Running;
}

QSize ZidaAvatar::sizeHint() const
{
    return {m_size, m_size};
}

void ZidaAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!isAnimating())
        m_loop->start();
}

void ZidaAvatar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_loop->stop();
}

void ZidaAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    const qreal wave = std::sin(m_phase * 2 * std::numbers::pi);
    // The y axis points down, so a positive wave lowers the character: at size 100 its centre
    // moves between y = 43 and y = 49.
    const QPointF centre(s / 2, s * 0.46 + wave * s * 0.03);
    const qreal radius = s * 0.3;

    if (m_options.glow) {
        QRadialGradient halo(centre, radius * 1.6);
        halo.setColorAt(0.0, QColor(185, 166, 255, 120));
        halo.setColorAt(1.0, QColor(185, 166, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(centre, radius * 1.6, radius * 1.6);
    }
    if (m_options.shadow) {
        const qreal spread = radius * (0.85 - wave * 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawEllipse(QPointF(s / 2, s * 0.9), spread, s * 0.035);
    }

    QRadialGradient body(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.5);
    body.setColorAt(0.0, QColor(0xD9, 0xCF, 0xFF));
    body.setColorAt(0.6, QColor(0x9C, 0x86, 0xF2));
    body.setColorAt(1.0, QColor(0x5B, 0x4B, 0xC4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(centre, radius, radius);

    // Antenna with a teal tip.
    painter.setPen(QPen(QColor(0x5B, 0x4B, 0xC4), std::max(1.0, s * 0.015), Qt::SolidLine, Qt::RoundCap));
    const QPointF top = centre - QPointF(0, radius);
    const QPointF tip = top + QPointF(radius * 0.25, -radius * 0.35);
    painter.drawLine(top, tip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0xC4, 0xB6));
    painter.drawEllipse(tip, s * 0.03, s * 0.03);

    // Eyes that blink briefly once per loop.
    const bool blinking = m_phase > 0.9 && m_phase < 0.94;
    // For size 100 the vertical eye radius drops from 4.8 to 0.9 pixels.
    const qreal eyeHeight = blinking ? radius * 0.03 : radius * 0.16;
    painter.setBrush(QColor(0x1B, 0x14, 0x3A));
    for (const qreal side : {-1.0, 1.0})
        painter.drawEllipse(centre + QPointF(side * radius * 0.35, -radius * 0.05), radius * 0.1, eyeHeight);

    QPainterPath smile;
    smile.moveTo(centre + QPointF(-radius * 0.25, radius * 0.3));
    smile.quadTo(centre + QPointF(0, radius * 0.48), centre + QPointF(radius * 0.25, radius * 0.3));
    painter.setPen(QPen(QColor(0x1B, 0x14, 0x3A), std::max(1.0, s * 0.014), Qt::SolidLine, Qt::RoundCap));
    // The dark eye brush is still set here and would fill the curve if it were not cleared.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(smile);

    if (m_options.sparkles) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        const QPointF spots[] = {{0.18, 0.2}, {0.84, 0.3}, {0.78, 0.74}};
        for (std::size_t i = 0; i < std::size(spots); ++i) {
            // Shifting each spot by a third of the loop keeps them out of step. The pulse runs
            // from 0 to 1, so at size 100 a radius swings between 1.2 and 2.4.
            const qreal pulse = 0.5 + 0.5 * std::sin((m_phase + i / 3.0) * 2 * std::numbers::pi);
            painter.drawEllipse(QPointF(spots[i].x() * s, spots[i].y() * s), s * 0.012 * (1 + pulse), s * 0.012 * (1 + pulse));
        }
    }
}

#include "moc_zida_avatar.cpp"
