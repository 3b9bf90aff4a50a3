#pragma once

#include <QPixmap>
#include <QWidget>

// The plain backdrop of the staff dashboards: a flat warm off-white in the classic look, else the
// space garden picture on dark navy under a veil that darkens towards the bottom. It follows the
// look of the nearest dashboard scope and takes no input.
class ZoraluneBackdrop : public QWidget
{
    Q_OBJECT
public:
    static const QColor kClassicColour;
    static const QColor kNavy;

    explicit ZoraluneBackdrop(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture scaled to cover the current size, made again only when the size changes.
    QPixmap m_covering;
};
