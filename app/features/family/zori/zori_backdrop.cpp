#include "features/family/zori/zori_backdrop.h"

#include "features/family/zori/zori_look.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

ZoriBackdrop::ZoriBackdrop(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("zori-backdrop"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

const QPixmap &ZoriBackdrop::gradientFor(const QSize &size)
{
    const qreal ratio = devicePixelRatioF();
    if (m_gradient.deviceIndependentSize().toSize() == size && qFuzzyCompare(m_gradient.devicePixelRatio(), ratio))
        return m_gradient;
    m_gradient = QPixmap(size * ratio);
    m_gradient.setDevicePixelRatio(ratio);
    const ZoriTheme &theme = ZoriLook::theme();
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0.0, theme.backdropStart);
    gradient.setColorAt(0.5, theme.backdropMiddle);
    gradient.setColorAt(1.0, theme.backdropEnd);
    QPainter painter(&m_gradient);
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    return m_gradient;
}

void ZoriBackdrop::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    const QPixmap &gradient = gradientFor(size());
    const qreal ratio = gradient.devicePixelRatio();
    painter.drawPixmap(QRectF(area), gradient,
                       QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}

#include "moc_zori_backdrop.cpp"
