#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_sky_painter.h"

#include <QPixmap>
#include <QWidget>

// The galaxy backdrop behind the game screens; the dashboards' plain backdrop of the same name
// lives at global scope, so this one carries its folder's namespace.
namespace zoralune {

// The space garden picture covering the area and the expedition's sky over it, with the child on
// top. The picture and sky are painted once per size and kept.
class ZoraluneBackdrop : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 1280;

    ZoraluneBackdrop(QWidget *child, const ZoraluneExpedition &expedition, bool light, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    const ZoraluneSkyPainter &sky() const { return m_sky; }
    // How many times the picture and sky were laid out for a new size.
    int layersMade() const { return m_layersMade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    ZoraluneSkyPainter m_sky;
    QPixmap m_layer;
    int m_layersMade = 0;
};

} // namespace zoralune
