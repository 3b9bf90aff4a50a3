#pragma once

#include "features/rewards/ledger/zoralune_progress.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;
class QWidget;

// The reveal's backdrop: a glow, four rings, a fixed field of stars and, past 0.4, gold rays, all
// drawn from the animation value t.
class DiscoverySky : public QWidget
{
    Q_OBJECT
public:
    explicit DiscoverySky(QWidget *parent = nullptr);

    qreal value() const { return m_value; }
    // Repaints only when t changes.
    void setValue(qreal t);
    static void paint(QPainter &painter, const QRectF &area, qreal t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_value = 0;
};

// The lead discovery's art as the reveal animates it.
class ZoraluneRevealArt : public QWidget
{
    Q_OBJECT
public:
    ZoraluneRevealArt(const ZoraluneRule &rule, int size, QWidget *parent = nullptr);

    // v: the reveal animation's value.
    void setAnimationValue(qreal v);
    void setSide(int size);
    qreal scale() const;
    qreal opacity() const;
    QColor tint() const;
    // easeOutCubic(clamp((v − 0.25) / 0.75, 0, 1)).
    static qreal progressOf(qreal v);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoraluneRule m_rule;
    QImage m_picture;
    qreal m_t = 0;
};

// The full-screen page that announces new discoveries one XP group at a time. It closes with the
// world id to explore (a QString) or with no result.
class ZoraluneReveal : public QWidget
{
    Q_OBJECT
public:
    // Records one group as seen; its failure keeps the group on show.
    using Acknowledge = std::function<QCoro::Task<>(QList<ZoraluneRule>)>;

    ZoraluneReveal(QList<QList<ZoraluneRule>> groups, Acknowledge acknowledge, QWidget *parent = nullptr);
    ~ZoraluneReveal() override;

    // "<title up to its first ’> joins your crew".
    static QString crewLabel(const QString &title);

    int index() const { return m_index; }
    bool isBusy() const { return m_busy; }
    QString counterText() const;
    QString leadRuleId() const;
    QStringList cardTexts() const;
    QPushButton *mainButton() const { return m_main; }
    QPushButton *laterButton() const { return m_later; }
    ZoraluneRevealArt *art() const { return m_art; }
    DiscoverySky *sky() const { return m_sky; }
    qreal animationValue() const { return m_animationValue; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showGroup();
    int artSide() const;
    void setBusy(bool busy);
    void setAnimationValue(qreal v);
    void closeWith(const QVariant &result);
    QCoro::Task<> ack(bool leave);

    QList<QList<ZoraluneRule>> m_groups;
    Acknowledge m_acknowledge;
    int m_index = 0;
    bool m_busy = false;
    bool m_closing = false;
    bool m_started = false;
    int m_revision = 0;
    qreal m_animationValue = 0;
    QVariantAnimation *m_animation = nullptr;
    DiscoverySky *m_sky = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_groupColumn = nullptr;
    QWidget *m_groupBox = nullptr;
    ZoraluneRevealArt *m_art = nullptr;
    QLabel *m_counter = nullptr;
    QList<QLabel *> m_cardLabels;
    QPushButton *m_main = nullptr;
    QPushButton *m_later = nullptr;
};
