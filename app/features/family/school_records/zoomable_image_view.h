#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

// A picture fitted into its space at first, then zoomed with the wheel and panned by dragging.
class ZoomableImageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ZoomableImageView(const QImage &image, QWidget *parent = nullptr);

    // 1 while the picture is fitted; the zoom relative to the fitted size otherwise.
    double zoom() const { return m_zoom; }
    void zoomBy(double factor);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fit();

    QGraphicsPixmapItem *m_item = nullptr;
    double m_zoom = 1;
};
