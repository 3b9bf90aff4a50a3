#pragma once

#include "kit/shared/arcade/arcade_colours.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

class QPainter;

// The launch screens' star field: 70 faint dots from a generator of fixed seed, so the field is
// the same on every paint of every screen. It never asks to repaint.
class ArcadeStarsPainter
{
public:
    static constexpr int kDots = 70;
    static constexpr quint32 kSeed = 24;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ArcadeStarsPainter &) const { return false; }
};

// The burst of a passed stage at progress t: 32 rounded bars flying out and fading; nothing at
// t <= 0 or t >= 1.
class ArcadeBurstPainter
{
public:
    static constexpr int kPieces = 32;

    explicit ArcadeBurstPainter(double progress) : m_progress(progress) {}

    double progress() const { return m_progress; }
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ArcadeBurstPainter &previous) const { return previous.m_progress != m_progress; }

private:
    double m_progress;
};

// The dark diagonal gradient (#192044, #0B1025, #102D38) of the launch screens with the star
// field over it and the child on top.
class ArcadeLaunchBackdrop : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kTop = ArcadeColour::launchTop;
    static constexpr QRgb kMiddle = ArcadeColour::stage;
    static constexpr QRgb kBottom = ArcadeColour::launchBottom;

    explicit ArcadeLaunchBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
};

// The burst over the whole area at a given progress; every press and touch passes through.
class ArcadeUnlockBurst : public QWidget
{
    Q_OBJECT

public:
    explicit ArcadeUnlockBurst(double progress = 0.0, QWidget *parent = nullptr);

    double progress() const { return m_painter.progress(); }
    // Repaints only when the progress changes.
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ArcadeBurstPainter m_painter;
};

class QScrollArea;

// A frameless, see-through scroll area around `content`, for pages on the launch backdrop.
QScrollArea *launchScrollArea(QWidget *content);

// A five-pointed star of `size` centred on `centre`: filled gold (#FFD477) with a soft glow, or
// outlined in grey-blue (#586381).
void paintLaunchStar(QPainter &painter, const QPointF &centre, double size, bool filled);
