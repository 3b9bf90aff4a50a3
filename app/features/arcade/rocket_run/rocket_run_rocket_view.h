#pragma once

#include <QWidget>

class QVariantAnimation;

// The rocket run's rocket: a glowing cyan capsule, centred across, whose place up and down follows
// the rocket's height (ground at the bottom, 1 at the top), gliding to each new place. When first
// shown it scales in, and shakes while the passage on show has no right answer yet.
class RocketRunRocketView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCapsuleWidth = 90;
    static constexpr int kCapsuleHeight = 150;

    explicit RocketRunRocketView(QWidget *parent = nullptr);

    void setRocket(double rocketHeight, bool passageAnswered);
    double rocketHeight() const { return m_height; }
    // -1 at the top of the view, 1 at the bottom.
    static double alignmentFor(double rocketHeight);
    // Where the capsule is drawn now.
    QRectF capsuleRect() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_height = 0.2;
    bool m_answered = true;
    bool m_shownOnce = false;
    double m_alignment = alignmentFor(0.2);
    double m_scale = 1.0;
    double m_shift = 0.0;
    QVariantAnimation *m_move = nullptr;
    QVariantAnimation *m_scaleIn = nullptr;
    QVariantAnimation *m_shake = nullptr;
};
