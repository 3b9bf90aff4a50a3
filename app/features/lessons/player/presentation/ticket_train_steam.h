#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <vector>

class QPainter;

// How the farm-train picture fills the stage: fitted to the width (narrow windows) or covering it.
enum class TicketPictureFit
{
    fitWidth,
    cover,
};

// Where the whole 1536×1024 picture lands in a canvas of `canvas`, aligned to the bottom centre
// (parts may fall outside the canvas).
QRectF ticketPictureRect(QSizeF canvas, TicketPictureFit fit);

struct SteamCircle
{
    QPointF centre;
    double radius = 0;
};

struct SteamPuff
{
    int index = 0;
    double opacity = 0;
    double blurSigma = 0;
    std::array<SteamCircle, 3> circles;
};

// The puffs rising from the chimney at animation value `t` (none unless 0 < t < 1).
std::vector<SteamPuff> ticketSteamPuffs(double t, QSizeF canvas, TicketPictureFit fit);

// Draws the puffs of one animation value; equal painters draw the same picture.
class SteamPainter
{
public:
    SteamPainter(double t, TicketPictureFit fit) : m_t(t), m_fit(fit) {}

    void paint(QPainter &painter, QSizeF canvas) const;
    bool operator==(const SteamPainter &other) const = default;

private:
    double m_t;
    TicketPictureFit m_fit;
};

// The steam over the stage's picture: one burst of puffs each time another ride is completed.
// It takes no input and is hidden from assistive technology.
class TicketTrainSteam : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBurstMs = 3200;

    TicketTrainSteam(int completedRides, TicketPictureFit fit, QWidget *parent = nullptr);

    void setCompletedRides(int completedRides);
    void setFit(TicketPictureFit fit);
    int completedRides() const { return m_rides; }
    TicketPictureFit fit() const { return m_fit; }

    double value() const { return m_t; }
    bool isRunning() const;
    // The burst's animation once one has run (null before); tests step it.
    QVariantAnimation *animation() const { return m_animation; }
    // How many bursts were started.
    int burstCount() const { return m_bursts; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void burst();

    int m_rides;
    TicketPictureFit m_fit;
    double m_t = 0;
    int m_bursts = 0;
    QPointer<QVariantAnimation> m_animation;
};
