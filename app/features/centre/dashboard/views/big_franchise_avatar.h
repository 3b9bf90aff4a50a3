#pragma once

#include "kit/shared/dashboard/dashboard_icons.h"

#include <QAbstractButton>
#include <QPointF>

#include <functional>

// One round action on the arc under the centre badge: a 50 × 50 circle with its icon in the
// accent's tint, its label as tooltip, and an optional red dot at its top right.
class AvatarOrbitAction : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSide = 50;

    AvatarOrbitAction(DashboardIcon icon, std::function<void()> onTap, const QColor &accent, const QString &label,
                      bool showDot = false, QWidget *parent = nullptr);

    bool showsDot() const { return m_showDot; }
    void setShowDot(bool showDot);
    QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DashboardIcon m_icon;
    std::function<void()> m_onTap;
    QColor m_accent;
    bool m_showDot;
};

// The large centre badge of the dashboard's header: a 280 × 280 area with the badge picture in a
// circle at its top and the Notifications, Settings and Edit Centre actions on an arc below it.
// A press on the area outside the actions runs the badge action.
class BigFranchiseAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 280;
    static constexpr int kBadgeDiameter = 204;

    struct Actions
    {
        std::function<void()> notifications;
        std::function<void()> settings;
        std::function<void()> editCentre;
        // A press on the badge itself.
        std::function<void()> badge;
    };

    explicit BigFranchiseAvatar(Actions actions, QWidget *parent = nullptr);

    // The top left corner of an orbit action at `angle` degrees (clockwise on screen, 90° straight
    // below the badge) on the arc of radius 116 around (140, 102).
    static QPointF avatarOrbitPosition(double angle);

    void setShowNotificationDot(bool show);
    AvatarOrbitAction *notificationsAction() const { return m_notifications; }
    AvatarOrbitAction *settingsAction() const { return m_settings; }
    AvatarOrbitAction *editCentreAction() const { return m_editCentre; }
    QRect badgeCircle() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    AvatarOrbitAction *avatarOrbitAction(DashboardIcon icon, std::function<void()> action, const QColor &accent,
                                         const QString &label, double angle);

    Actions m_actions;
    AvatarOrbitAction *m_notifications;
    AvatarOrbitAction *m_settings;
    AvatarOrbitAction *m_editCentre;
    bool m_pressed = false;
};
