#pragma once

#include <QWidget>

class QPainter;

// Three stars left to right, the first `count` filled gold with a glow, the rest outlined. The
// control it belongs to announces the count, so the row itself carries no accessible text.
class ArcadeStars : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kGap = 2;

    explicit ArcadeStars(int count, int size = 18, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int starSize() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints the row with its top left at `origin`.
    static void paintRow(QPainter &painter, const QPointF &origin, int count, int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_size;
};
