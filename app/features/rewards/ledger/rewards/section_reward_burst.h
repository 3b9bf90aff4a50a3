#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

// The celebration card of an awarded (or celebrated pending) section reward: a title, counting
// XP and Revez badges and a subtitle, with a star flight that plays at most once per award. It
// takes no space when the feedback shows no burst, and takes no input.
class SectionRewardBurst : public QWidget
{
    Q_OBJECT

public:
    explicit SectionRewardBurst(QWidget *parent = nullptr, int flightMs = 2200);
    ~SectionRewardBurst() override;

    void setFeedback(std::optional<SectionRewardFeedback> feedback);
    void setAfrikaans(bool afrikaans);
    const std::optional<SectionRewardFeedback> &feedback() const { return m_feedback; }

    bool showsBurst() const;
    QString title() const;
    QString subtitle() const;
    // What assistive technology reads: both amounts always named.
    QString announcement() const;
    qint64 xpAmount() const;
    qint64 revezAmount() const;

    // Where each badge rests once the flight has ended; empty when that badge is not shown.
    QRectF xpBadgeRect() const;
    QRectF revezBadgeRect() const;
    // Whether the Revez badge draws the coin picture (else the coin icon).
    bool hasCoinPicture() const { return !m_coin.isNull(); }

    // Flight position from 0 to 1; 1 is the finished picture.
    double flightProgress() const { return m_t; }
    bool isFlying() const;
    // Runs the flight decision again, for a change of the motion or accessibility settings.
    void motionSettingsChanged();
    // Tests: stop the flight at `t`.
    void seekFlightForTesting(double t);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Metrics;
    Metrics metrics(double width) const;
    bool isPendingFeedback() const;
    void decideFlight();
    void finishFlight();
    void refresh();
    void paintBadge(QPainter &painter, const QRectF &rest, bool xp, double c) const;
    void paintStars(QPainter &painter) const;

    std::optional<SectionRewardFeedback> m_feedback;
    bool m_afrikaans = false;
    int m_flightMs;
    double m_t = 1.0;
    QPointer<QVariantAnimation> m_flight;
    std::shared_ptr<RewardFlight> m_lastToken;
    QImage m_coin;
};
