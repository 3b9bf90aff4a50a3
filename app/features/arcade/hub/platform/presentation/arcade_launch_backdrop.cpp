/*
 * Paints the decoration of the launch screens: a gradient with dots, a burst driven by a progress
 * value, and single stars. The painter classes hold no widget state and draw into whatever size
 * they are given; the widgets here only pass on their own size. Nothing in this code runs a clock,
 * so the burst moves only as its owner calls setProgress.
 */
#include "features/arcade/hub/platform/presentation/arcade_launch_backdrop.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/role_alpha.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

void ArcadeStarsPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // A new generator for each paint restarts the same number sequence. Positions are fractions of
    // the size, so a resize spreads the dots without changing their opacity or radius.
    QRandomGenerator random(kSeed);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        // Each dot takes four numbers in the order opacity, x, y, radius; reordering these lines
        // would change the whole field. Opacity runs from 0.08 to 0.28 and radius from 0.6 to 1.6.
        const double opacity = 0.08 + 0.2 * random.generateDouble();
        const double x = random.generateDouble() * size.width();
        const double y = random.generateDouble() * size.height();
        const double radius = 0.6 + random.generateDouble();
        QColor white(Qt::white);
        white.setAlphaF(float(opacity));
        painter.setBrush(white);
        painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    painter.restore();
}

void ArcadeBurstPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double t = m_progress;
    // Written as a negated comparison so that NaN also draws nothing.
    if (!(t > 0.0) || t >= 1.0)
        return;
    static const QColor colours[] = {QColor::fromRgba(ArcadeColour::lit), QColor::fromRgba(ArcadeColour::star),
                                     QColor::fromRgba(ArcadeColour::lilac), QColor(Qt::white)};
    const double shortest = std::min(size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(1.0 - t);
    for (int i = 0; i < kPieces; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kPieces;
        // The pieces start on a ring of radius 30. With a shorter side of 400 and t = 0.5 the
        // distance is 400 * 0.5 * 0.48 + 30 = 126, and the last term below adds a fall of 25.
        const double distance = shortest * t * 0.48 + 30.0;
        const QPointF centre(size.width() / 2.0 + std::cos(angle) * distance,
                             0.38 * size.height() + std::sin(angle) * distance + 100.0 * t * t);
        const double length = i % 2 == 1 ? 9.0 : 5.0;
        painter.save();
        painter.translate(centre);
        // Each bar starts pointing along its flight direction and turns by up to 3 radians;
        // rotate() wants degrees.
        painter.rotate((angle + 3.0 * t) * 180.0 / std::numbers::pi);
        painter.setBrush(colours[i % 4]);
        painter.drawRoundedRect(QRectF(-length / 2.0, -2.0, length, 4.0), 2.0, 2.0);
        painter.restore();
    }
    painter.restore();
}

ArcadeLaunchBackdrop::ArcadeLaunchBackdrop(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void ArcadeLaunchBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0.0, QColor(kTop));
    gradient.setColorAt(0.5, QColor(kMiddle));
    gradient.setColorAt(1.0, QColor(kBottom));
    painter.fillRect(rect(), gradient);
    ArcadeStarsPainter().paint(painter, size());
}

ArcadeUnlockBurst::ArcadeUnlockBurst(double progress, QWidget *parent) : QWidget(parent), m_painter(progress)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ArcadeUnlockBurst::setProgress(double progress)
{
    const ArcadeBurstPainter next(progress);
    // The comparison needs the old painter, so it comes before the assignment.
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = next;
    if (repaint)
        update();
}

void ArcadeUnlockBurst::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, size());
}

void paintLaunchStar(QPainter &painter, const QPointF &centre, double size, bool filled)
{
    // Without a positive size there is no shape to draw.
    if (size <= 0.0)
        return;
    QPainterPath star;
    const double outer = size / 2.0;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between the two radii. The first is at -90
        // degrees, which is the top because y grows downwards. A size of 40 gives radii of 20 and
        // 9.
        const double angle = -std::numbers::pi / 2.0 + i * std::numbers::pi / 5.0;
        const double radius = i % 2 == 0 ? outer : inner;
        const QPointF point(centre.x() + std::cos(angle) * radius, centre.y() + std::sin(angle) * radius);
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        // The glow reaches 1.3 times the outer radius, beyond the nominal size: a star of 40 glows
        // out to 26 px from its centre, so callers should leave room around it.
        QRadialGradient glow(centre, outer * 1.3);
        glow.setColorAt(0.0, roleAt(ArcadeColour::star, 0x66));
        glow.setColorAt(1.0, roleAt(ArcadeColour::star, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, outer * 1.3, outer * 1.3);
        painter.setBrush(QColor::fromRgba(ArcadeColour::star));
        painter.drawPath(star);
    } else {
        painter.setBrush(Qt::NoBrush);
        // The line scales with the star but stays at least 1 px wide: size 40 gives about 3.3.
        painter.setPen(QPen(QColor::fromRgba(ArcadeColour::launchStarLine), std::max(1.0, size / 12.0)));
        painter.drawPath(star);
    }
    painter.restore();
}

QScrollArea *launchScrollArea(QWidget *content)
{
    // Created without a parent, so the caller must take ownership by placing it in a layout or
    // giving it one.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    setSeeThroughPage(scroll, content);
    return scroll;
}
