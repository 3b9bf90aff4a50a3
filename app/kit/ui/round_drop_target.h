#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QVariantAnimation;

// The round picture "bin" that staff drag learner cards onto: it grows while a card hovers over
// it and hands the dropped card's data to its owner. Only map payloads (MapDragPayload) are taken.
class RoundDropTarget : public QWidget
{
    Q_OBJECT
public:
    using AcceptCallback = std::function<void(const QVariantMap &)>;

    static constexpr int kIdleDiameter = 120;
    static constexpr int kHoverDiameter = 140;
    static constexpr int kAnimationMs = 180;

    RoundDropTarget(QString label, QString imageAssetPath, QColor color, AcceptCallback onAccept,
                    QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    bool hovering() const { return m_hovering; }
    // The circle's diameter now, in logical pixels; between the two looks while animating.
    qreal circleDiameter() const;
    bool animating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shadow
    {
        QColor color;
        QPointF offset;
        qreal blurRadius = 0;
        qreal spread = 0;
    };

    void setHovering(bool hovering);
    void setProgress(qreal progress);
    QRectF circleRect() const;
    int labelHeight() const;
    static void paintCircleShadow(QPainter &painter, const QRectF &circle, const Shadow &shadow);

    QString m_label;
    QPixmap m_picture;
    QColor m_color;
    AcceptCallback m_onAccept;
    Shadow m_cardShadow;
    Shadow m_glow;
    bool m_hovering = false;
    // 0 for the idle look, 1 for the hover look.
    qreal m_progress = 0;
    QVariantAnimation *m_animation = nullptr;
};
