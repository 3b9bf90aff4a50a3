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

void ZoriBackdrop::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    // Filled straight into the exposed area: a kept full-size copy costs a window-sized buffer,
    // and filling it once is slower than the first frame it serves.
    const ZoriTheme &theme = ZoriLook::theme();
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0.0, theme.backdropStart);
    gradient.setColorAt(0.5, theme.backdropMiddle);
    gradient.setColorAt(1.0, theme.backdropEnd);
    QPainter painter(this);
    painter.fillRect(event->rect(), gradient);
}

#include "moc_zori_backdrop.cpp"
