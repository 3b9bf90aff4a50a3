#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class DashboardViewScope;
class QLabel;
class QProgressBar;
class QToolButton;

// The header card of a staff dashboard section: icon, title and refresh button, subtitle, metric
// tiles, a status line, and a thin busy bar while refreshing. Drawn in the look of the nearest
// dashboard scope.
class DashboardSectionIntro : public QWidget
{
    Q_OBJECT
public:
    struct Metric
    {
        int count = 0;
        QIcon icon;
        QString label;
    };

    static constexpr int kTileSpacing = 10;
    // From this width of the tile area on, all tiles share one row.
    static constexpr int kOneRowWidth = 440;

    DashboardSectionIntro(QString title, QString subtitle, QIcon icon, QList<Metric> metrics, QString statusLine,
                          bool refreshing = false, QWidget *parent = nullptr);

    void setMetrics(QList<Metric> metrics);
    void setStatusLine(const QString &statusLine);
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }

Q_SIGNALS:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followScope();
    void applyLook();
    void rebuildTiles();

    QIcon m_icon;
    QList<Metric> m_metrics;
    bool m_refreshing;
    QPointer<DashboardViewScope> m_scope;

    QLabel *m_iconLabel;
    QLabel *m_title;
    QToolButton *m_refreshButton;
    QLabel *m_subtitle;
    QWidget *m_tiles;
    QLabel *m_statusIcon;
    QLabel *m_status;
    QProgressBar *m_progress;
};
