#pragma once

#include <QScrollArea>

#include <functional>

class QLabel;

// A scroll area that runs its refresh action once when pulled past its top: a wheel turned
// upwards (or a drag downwards) beyond kThreshold while already at the top. A small busy mark
// shows until the owner calls setRefreshing(false); pulling again while it shows does nothing.
class FamilyPullRefresh : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kThreshold = 120;

    explicit FamilyPullRefresh(std::function<void()> onRefresh, QWidget *parent = nullptr);

    bool isRefreshing() const { return m_refreshing; }
    void setRefreshing(bool refreshing);
    QLabel *busyMark() const { return m_busy; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void pull(int by);

    std::function<void()> m_onRefresh;
    QLabel *m_busy;
    bool m_refreshing = false;
    int m_pulled = 0;
    int m_dragStart = -1;
};
