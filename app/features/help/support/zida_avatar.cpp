/*
 * Paints the robot picture and lays a drawn face over it, with one animation value between 0 and 1
 * deciding how that face looks. The setters, the show and hide events and application state
 * changes lead to syncMotion(), which starts, loops or rests the animation. Each new animation
 * value asks for a repaint, and paintEvent() turns the current value into positions through
 * zidaFaceAt(). Values 0 and 1 both give the resting face, so a finished greeting and a stopped
 * loop look alike.
 */
#include "features/help/support/zida_avatar.h"

#include "kit/ui/gaussian_blur.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/shared/help/help_colours.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kPictureWidth = 384;
const QColor kLineColour = QColor::fromRgba(HelpColour::avatarLine);
const QColor kGlowColour = QColor::fromRgba(HelpColour::avatarGlow);
const QColor kCheekColour = QColor::fromRgba(HelpColour::avatarCheek);

// Decoded once per process; a missing picture leaves the face alone.
const QImage &robotPicture()
{
    static const QImage picture = [] {
        QImageReader reader(QStringLiteral(":/assets/images/zida_robot.png"));
        const QSize full = reader.size();
        // A missing picture has no valid size, and read() then returns a null image, which
        // paintEvent() tests for. Otherwise the height follows the width: 768 x 1000 is kept as
        // 384 x 500. The max() saves a very flat picture from a height of 0.
        if (full.isValid() && full.width() > 0)
            reader.setScaledSize(QSize(kPictureWidth, std::max(1, full.height() * kPictureWidth / full.width())));
        reader.setQuality(100);
        return reader.read();
    }();
    return picture;
}

QRectF centredRect(qreal x, qreal y, qreal width, qreal height)
{
    return {x - width / 2, y - height / 2, width, height};
}

} // namespace

ZidaFace zidaFaceAt(qreal t)
{
    ZidaFace face;
    const qreal a = t * std::numbers::pi;
    face.talking = t > 0 && t < 1;
    // The sine makes two full swings per run and is 0 at both ends, so the pulse starts and ends
    // at its resting 0.5 and a loop restarts without a jump. At t = 0.125 it peaks at 1.
    face.pulse = face.talking ? (std::sin(4 * a) + 1) / 2 : 0.5;
    // In a run of 2400 ms this shuts the eyes once, from about 1056 to 1176 ms.
    face.blinking = face.talking && t > 0.44 && t < 0.49;
    face.glowOpacity = 0.2 * face.pulse + 0.18;
    face.antennaCentre = QPointF(0.492, 0.055);
    face.antennaRadius = 0.012 * face.pulse + 0.033;
    const qreal eyeHeight = face.blinking ? 0.013 : 0.078;
    face.eyes = {centredRect(0.40, 0.345, 0.055, eyeHeight), centredRect(0.58, 0.345, 0.055, eyeHeight)};
    // Just over half the eye's width of 0.055, so an open eye gets fully round ends.
    face.eyeRadius = 0.028;
    if (face.talking) {
        for (int i = 0; i < 5; ++i) {
            // Neighbouring bars are 0.85 radians apart, which sends a wave along the mouth, six
            // swings per run. Heights stay between 0.012 and 0.046: at t = 0.125 the first bar's
            // sine is -1 and it stands at 0.012.
            const qreal height = ((std::sin(0.85 * i + 12 * a) + 1) / 2) * 0.034 + 0.012;
            face.mouthBars.append(centredRect(0.432 + 0.03 * i, 0.437, 0.018, height));
        }
    }
    face.mouthBarRadius = 0.009;
    face.restFrom = QPointF(0.426, 0.425);
    face.restControl = QPointF(0.492, 0.488);
    face.restTo = QPointF(0.558, 0.425);
    face.restWidth = 0.014;
    face.cheeks = {QPointF(0.352, 0.412), QPointF(0.632, 0.412)};
    face.cheekRadius = 0.018;
    return face;
}

ZidaAvatar::ZidaAvatar(int size, bool greeting, bool speaking, bool animated, QWidget *parent)
    : QWidget(parent), m_size(std::max(size, 1)), m_greeting(greeting), m_speaking(speaking), m_animated(animated)
{
    setObjectName(QStringLiteral("zida-avatar"));
    setFixedSize(m_size, m_size);
    setAttribute(Qt::WA_TranslucentBackground);
    hideFromScreenReaders(this);
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    // At construction an inactive application still counts as foreground; after a state change,
    // ApplicationActive alone does.
    m_foreground = state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ZidaAvatar::didChangeAppLifecycleState);
}

void ZidaAvatar::setGreeting(bool greeting)
{
    if (greeting == m_greeting)
        return;
    m_greeting = greeting;
    syncMotion();
}

void ZidaAvatar::setSpeaking(bool speaking)
{
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    syncMotion();
}

void ZidaAvatar::setAnimated(bool animated)
{
    if (animated == m_animated)
        return;
    m_animated = animated;
    syncMotion();
}

void ZidaAvatar::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_foreground = state == Qt::ApplicationActive;
    syncMotion();
}

bool ZidaAvatar::isMoving() const
{
    return m_motion && m_motion->state() == QAbstractAnimation::Running;
}

qreal ZidaAvatar::motionValue() const
{
    // After a greeting has run out this stays at 1, which zidaFaceAt() draws as the resting face.
    return m_motion ? m_motion->currentValue().toReal() : 0.0;
}

QSize ZidaAvatar::sizeHint() const
{
    return {m_size, m_size};
}

void ZidaAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set before syncMotion(), which returns at once while it is false.
    m_built = true;
    syncMotion();
}

void ZidaAvatar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncMotion();
}

// Created on first use and owned by the widget, so callers need no null check.
QVariantAnimation *ZidaAvatar::motion()
{
    if (!m_motion) {
        m_motion = new QVariantAnimation(this);
        m_motion->setStartValue(0.0);
        m_motion->setEndValue(1.0);
        m_motion->setDuration(kMotionMs);
        connect(m_motion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    return m_motion;
}

void ZidaAvatar::rest()
{
    QVariantAnimation *controller = motion();
    controller->stop();
    // stop() keeps the current time. Without the jump back to 0, a loop halted at 0.3 would leave
    // the face frozen in mid-word.
    controller->setCurrentTime(0);
    m_looping = false;
}

// Safe to call after any change, since it compares the wanted state with m_played and m_looping
// and leaves a matching run alone. Speaking wins over greeting; when speech ends while a greeting
// is still set, the greeting plays if it has not yet done so, else the face rests.
void ZidaAvatar::syncMotion()
{
    // Before it is first shown the avatar has no motion to keep in step, and a greeting is not due.
    if (!m_built)
        return;
    const bool allowed = m_animated && m_foreground && isVisible() && !ReducedMotion::enabled();
    if (allowed && (m_greeting || m_speaking)) {
        if (!m_speaking) {
            if (!m_played) {
                m_played = true;
                m_looping = false;
                QVariantAnimation *controller = motion();
                // start() does nothing on a running animation, so a speaking loop must be stopped
                // before the single run can begin at 0.
                controller->stop();
                controller->setLoopCount(1);
                controller->start();
            } else if (m_looping) {
                rest();
            }
        } else if (!m_looping) {
            // Cuts into a greeting that is still playing. The flag keeps later calls from
            // restarting the loop.
            m_looping = true;
            QVariantAnimation *controller = motion();
            controller->stop();
            controller->setLoopCount(-1);
            controller->start();
        }
        return;
    }
    rest();
    // A greeting that falls due while motion is not allowed is used up: turning animation on later
    // does not play it.
    if (m_greeting)
        m_played = true;
}

void ZidaAvatar::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal side = m_size;
    const QImage &picture = robotPicture();
    if (!picture.isNull())
        painter.drawImage(QRectF(0, 0, side, side), picture);

    const ZidaFace face = zidaFaceAt(motionValue());

    // The glow is drawn apart and softened, so that only the lights bleed, not the picture.
    const qreal ratio = devicePixelRatioF();
    // The glow is built in device pixels to stay sharp on dense screens: a side of 50 at ratio
    // 1.25 gives 62.5, rounded up to 63.
    QImage glow(QSize(qCeil(side * ratio), qCeil(side * ratio)), QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is blurred and replaced.
        QPainter glowPainter(&glow);
        glowPainter.setRenderHint(QPainter::Antialiasing);
        glowPainter.scale(side * ratio, side * ratio);
        glowPainter.setPen(Qt::NoPen);
        QColor colour = kGlowColour;
        colour.setAlphaF(float(face.glowOpacity));
        glowPainter.setBrush(colour);
        glowPainter.drawEllipse(face.antennaCentre, face.antennaRadius, face.antennaRadius);
        for (const QRectF &eye : face.eyes)
            glowPainter.drawRoundedRect(eye, face.eyeRadius, face.eyeRadius);
    }
    glow = gaussianBlurred(glow, 0.012 * side * ratio);
    // Without the ratio the image would be drawn at its pixel size, twice too large on a 2x
    // screen.
    glow.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), glow);

    // From here on coordinates and pen widths are fractions of the side, as ZidaFace gives them;
    // the two images above needed the unscaled painter.
    painter.scale(side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLineColour);
    for (const QRectF &eye : face.eyes)
        painter.drawRoundedRect(eye, face.eyeRadius, face.eyeRadius);
    if (face.talking) {
        for (const QRectF &bar : face.mouthBars)
            painter.drawRoundedRect(bar, face.mouthBarRadius, face.mouthBarRadius);
    } else {
        QPainterPath smile(face.restFrom);
        smile.quadTo(face.restControl, face.restTo);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kLineColour, face.restWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(smile);
        // Takes the smile's pen away again, or the cheeks would get an outline.
        painter.setPen(Qt::NoPen);
    }
    QColor cheek = kCheekColour;
    cheek.setAlphaF(0.6f);
    painter.setBrush(cheek);
    for (const QPointF &centre : face.cheeks)
        painter.drawEllipse(centre, face.cheekRadius, face.cheekRadius);
}

#include "moc_zida_avatar.cpp"
