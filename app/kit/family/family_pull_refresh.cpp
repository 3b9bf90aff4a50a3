/*
 * Turns wheel steps and drags at the top of a scroll area into a pull distance and starts a
 * refresh when it reaches kThreshold. Both paths end in pull(), which works on m_pulled and
 * m_refreshing together with setRefreshing(). The owner has to call setRefreshing(false) when
 * done, as pulls are ignored until then.
 */
#include "kit/family/family_pull_refresh.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

FamilyPullRefresh::FamilyPullRefresh(std::function<void()> onRefresh, QWidget *parent)
    : QScrollArea(parent)
    , m_onRefresh(std::move(onRefresh))
    , m_busy(new QLabel(QStringLiteral("⟳"), this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_busy->setObjectName(QStringLiteral("pull-refresh-busy"));
    m_busy->setAccessibleName(tr("Refreshing"));
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->setFixedSize(28, 28);
    m_busy->hide();
}

void FamilyPullRefresh::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_pulled = 0;
    m_busy->move((width() - m_busy->width()) / 2, 8);
    m_busy->setVisible(refreshing);
    if (refreshing)
        m_busy->raise();
}

void FamilyPullRefresh::pull(int by)
{
    if (verticalScrollBar()->value() > verticalScrollBar()->minimum() || by <= 0)
    {
        m_pulled = 0;
        return;
    }
    if (m_refreshing)
        return;
    m_pulled += by;
    if (m_pulled < kThreshold)
        return;
    // Set before the action runs, so an action that finishes at once and calls
    // setRefreshing(false) leaves the mark hidden.
    setRefreshing(true);
    if (m_onRefresh)
        m_onRefresh();
}

void FamilyPullRefresh::wheelEvent(QWheelEvent *event)
{
    const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    if (atTop && event->angleDelta().y() > 0)
    {
        pull(event->angleDelta().y());
        event->accept();
        return;
    }
    m_pulled = 0;
    QScrollArea::wheelEvent(event);
}

void FamilyPullRefresh::mousePressEvent(QMouseEvent *event)
{
    m_dragStart = event->position().toPoint().y();
    m_pulled = 0;
    QScrollArea::mousePressEvent(event);
}

void FamilyPullRefresh::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragStart >= 0)
    {
        const int y = event->position().toPoint().y();
        // pull() adds up, but a move gives the whole distance since the press, so the sum
        // restarts: moves to 50 and then 90 count as 90, not 140.
        m_pulled = 0;
        pull(y - m_dragStart);
    }
    QScrollArea::mouseMoveEvent(event);
}

void FamilyPullRefresh::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragStart = -1;
    QScrollArea::mouseReleaseEvent(event);
}
