#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QPainter;

// Paints a mission's route: a track of eight stops, lit up to the progress, shaped after the game,
// with a rocket at the progress pointing right.
class ZoraluneRoutePainter
{
public:
    static constexpr int kStops = 8;
    static constexpr qreal kInset = 26;
    static constexpr qreal kRocketLift = 29;

    ZoraluneRoutePainter(QString gameId, QColor colour, qreal progress)
        : m_gameId(std::move(gameId)), m_colour(std::move(colour)), m_progress(progress)
    {
    }

    qreal progress() const { return m_progress; }

    // Geometry of an area `size`: the track's height, the centre of stop k, the rocket's centre,
    // and the opacity of stop k at `progress`.
    static qreal trackY(const QSizeF &size) { return size.height() * 0.52; }
    static QPointF stopCentre(int k, const QSizeF &size);
    static QPointF rocketCentre(qreal progress, const QSizeF &size);
    static qreal stopOpacity(int k, qreal progress) { return progress > qreal(k) / kStops ? 0.95 : 0.30; }

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ZoraluneRoutePainter &previous) const
    {
        return m_gameId != previous.m_gameId || m_colour != previous.m_colour || m_progress != previous.m_progress;
    }

private:
    void paintStop(QPainter &painter, const QPointF &centre, const QColor &colour) const;
    void paintRocket(QPainter &painter, const QPointF &centre) const;

    QString m_gameId;
    QColor m_colour;
    qreal m_progress;
};

// The route across the full width, `height` high, at position / 8 of the way. Decorative: hidden
// from screen readers.
class ZoraluneRoute : public QWidget
{
    Q_OBJECT
public:
    ZoraluneRoute(const ZoraluneExpedition &expedition, int position, qreal height, QWidget *parent = nullptr);

    // position / 8 within 0 … 1.
    static qreal progressFor(int position);
    const ZoraluneRoutePainter &painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoraluneRoutePainter m_painter;
    QPixmap m_layer;
};
