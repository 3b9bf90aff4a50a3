#pragma once

#include "kit/shared/arcade/arcade_colours.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;
class QVariantAnimation;

// The flight of ten mint stars out of the burst's centre at progress t (0..1), fading as they go.
class MintStarPainter
{
public:
    static constexpr QRgb kMint = ArcadeColour::practiceAccent;

    explicit MintStarPainter(qreal progress = 0) : m_progress(progress) {}

    qreal progress() const { return m_progress; }
    // How far the stars are from the centre in an area `width` wide.
    static qreal distance(qreal progress, qreal width);
    static qreal opacity(qreal progress);
    // Nothing at t ≤ 0 or t ≥ 1.
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const MintStarPainter &previous) const { return previous.m_progress != m_progress; }

private:
    qreal m_progress;
};

// The practice XP a saved mission granted, counted up on a mint card while stars fly out. Below
// 1 XP it is an empty box of no size. Screen readers hear one line, "+<xp> practice XP".
class ArcadePracticeXpBurst : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kMint = MintStarPainter::kMint;
    static constexpr QRgb kCard = ArcadeColour::practiceBurstCard;
    static constexpr int kRadius = 22;

    ArcadePracticeXpBurst(qint64 xp, bool afrikaans, QWidget *parent = nullptr, int flightMs = 1500);

    qint64 xp() const { return m_xp; }
    // Low XP, animations turned down, or accessible navigation.
    bool reduced() const;
    bool launched() const { return m_launched; }
    qreal progress() const { return m_progress; }
    // round(xp × e(t)).
    qint64 shownNumber() const;
    // The ease-out cubic curve the number counts along.
    static qreal ease(qreal t);
    QString label() const;
    QLabel *textLabel() const { return m_text; }
    QWidget *stars() const { return m_stars; }
    const MintStarPainter &starPainter() const;
    // The running flight; null before it starts and when it was skipped.
    QVariantAnimation *flight() const { return m_flight; }
    // Every time the star layer was actually painted.
    int starPaints() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void launch();
    void setProgress(qreal t);

    qint64 m_xp;
    bool m_afrikaans;
    int m_flightMs;
    bool m_launched = false;
    qreal m_progress = 0;
    QVariantAnimation *m_flight = nullptr;
    QWidget *m_visual = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_stars = nullptr;
};
