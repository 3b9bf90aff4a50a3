#pragma once

#include <QBrush>
#include <QColor>
#include <QMargins>
#include <QPen>
#include <QWidget>

#include <optional>

class QPainterPath;

// A frosted panel: its child inside a rounded, lightly filled decoration. When blur is allowed
// the content behind the panel shows through blurred and the panel is clipped to its rounded
// rectangle; in low-power mode the fill is more opaque and nothing is blurred.
class AdaptiveGlassContainer : public QWidget
{
    Q_OBJECT
public:
    // Replaces fill, border and radius as a whole.
    struct Decoration
    {
        QBrush fill;
        QPen border = Qt::NoPen;
        qreal radius = 0;
    };

    struct Options
    {
        qreal radius = 16;
        QMargins padding = QMargins(16, 16, 16, 16);
        QMargins margin;
        std::optional<QColor> fillColor;
        std::optional<QColor> borderColor;
        qreal blurSigma = 12;
        std::optional<Decoration> decoration;
        // False: blurred even in low-power mode, for the few panels that always want it.
        bool followLowPower = true;
    };

    explicit AdaptiveGlassContainer(QWidget *child, Options options, QWidget *parent = nullptr);
    explicit AdaptiveGlassContainer(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    const Options &options() const { return m_options; }
    // The decoration actually drawn (the given one, or the one made from the options).
    Decoration effectiveDecoration() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF panelRect() const;
    QPainterPath panelPath() const;
    QRect backdropArea() const;
    QImage backdrop(const QRect &area) const;
    void updateMask();
    bool blurs() const;

    QWidget *m_child;
    Options m_options;
};
