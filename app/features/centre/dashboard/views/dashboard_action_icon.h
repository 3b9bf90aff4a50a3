#pragma once

#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/help/support/coachmark_runner.h"

#include <QAbstractButton>

#include <functional>

class QLabel;
class QVariantAnimation;

// One tab button of the centre dashboard's header: a 60 × 60 tile holding the icon, with the label
// under it. A press anywhere on it runs its action. It carries its tour anchor.
class DashboardActionIcon : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kTileSide = 60;
    static constexpr int kSelectionAnimationMs = 200;

    DashboardActionIcon(DashboardIcon icon, const QString &label, std::function<void()> onTap, bool selected,
                        CoachmarkTarget anchor, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QLabel *labelWidget() const { return m_label; }
    const CoachmarkTarget &anchor() const { return m_anchor; }
    // How far the tile's look has moved towards selected (1) or not (0).
    qreal selectionProgress() const { return m_progress; }
    // Runs while the look changes; at once (no animation) when motion is reduced.
    QVariantAnimation *selectionAnimation() const { return m_animation; }

    // Follows the look of the nearest dashboard scope.
    void applyLook();

    QSize sizeHint() const override;
    // Where the tile draws its symbol, in the tile's own coordinates.
    QRect symbolRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor accentColour() const;
    // The symbol's colour on the chosen tile's accent fill.
    QColor symbolOnAccent() const;

    DashboardIcon m_icon;
    std::function<void()> m_onTap;
    bool m_selected;
    CoachmarkTarget m_anchor;
    QLabel *m_label;
    qreal m_progress;
    QVariantAnimation *m_animation;
};
