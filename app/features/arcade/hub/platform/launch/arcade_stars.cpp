/*
 * Draws a row of three star slots, either as a widget or, through the static paintRow, with a
 * painter the caller already holds.
 */
#include "features/arcade/hub/platform/launch/arcade_stars.h"

#include "features/arcade/hub/platform/presentation/arcade_launch_backdrop.h"

#include <QPainter>

#include <algorithm>

ArcadeStars::ArcadeStars(int count, int size, QWidget *parent)
    : QWidget(parent), m_count(std::clamp(count, 0, 3)), m_size(std::max(size, 1))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ArcadeStars::sizeHint() const
{
    // Three stars and the two gaps between them: at size 18 that is 3 * 18 + 2 * 2 = 58 wide and
    // 18 high.
    return QSize(3 * m_size + 2 * kGap, m_size);
}

void ArcadeStars::paintRow(QPainter &painter, const QPointF &origin, int count, int size)
{
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(origin.x() + i * (size + kGap) + size / 2.0, origin.y() + size / 2.0);
        paintLaunchStar(painter, centre, size, i < count);
    }
}

void ArcadeStars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRow(painter, QPointF(0, 0), m_count, m_size);
}
