#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"

#include <QPixmap>
#include <QWidget>

// A crew member's picture in a square, fitted inside without cropping. The picture is decoded
// once per crew member and the scaled pixmap is kept between paints.
class ZoraluneCrewPortrait : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 384;

    ZoraluneCrewPortrait(ZoraluneCrew crew, qreal size, QWidget *parent = nullptr);

    ZoraluneCrew crew() const { return m_crew; }
    bool showsFallback() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoraluneCrew m_crew;
    qreal m_size;
    QPixmap m_scaled;
};
