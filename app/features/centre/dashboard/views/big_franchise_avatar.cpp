/*
 * Paints a round centre badge and places three round buttons on an arc under it, with one painted
 * look for the classic palette and one for the colourful palette. The avatar creates the buttons
 * as its children at fixed angles and hands them copies of its callbacks, while it keeps the badge
 * callback for its own mouse handling. Palettes are looked up again at paint time, so a repaint is
 * enough to show another look. The avatar and its buttons have fixed sizes, so positions are
 * worked out once, at construction.
 */
#include "features/centre/dashboard/views/big_franchise_avatar.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {
// The orbit's centre (140, 102) is the centre of badgeCircle: half of the 280 pixel side and half
// of the 204 pixel diameter. A change to either size has to be carried over here, or the arc no
// longer follows the badge.
constexpr double kOrbitRadius = 116;
constexpr double kOrbitCentreX = 140;
constexpr double kOrbitCentreY = 102;
constexpr int kOrbitIcon = 22;
constexpr int kBadgeInset = 6;
constexpr int kNotificationDot = 11;
constexpr int kNotificationDotInset = 5;

// Loaded on first use and then kept, because a QPixmap needs the GUI application to exist, which
// isn't certain while globals are set up. A picture that can't be loaded gives a null pixmap,
// which paintEvent tests for.
const QPixmap &bigFranchiseBadgePixmap()
{
    static const QPixmap s_badge(QStringLiteral(":/assets/images/centre_badge.png"));
    return s_badge;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Moves each channel by `amount` towards `other`: 0 keeps the colour, 1 gives the other. A red of
// 0.5 mixed with white at 0.24 becomes 0.5 + 0.5 * 0.24 = 0.62. The result is opaque, whatever
// alpha came in.
QColor mixedWith(const QColor &colour, const QColor &other, double amount)
{
    return QColor::fromRgbF(float(colour.redF() + (other.redF() - colour.redF()) * amount),
                            float(colour.greenF() + (other.greenF() - colour.greenF()) * amount),
                            float(colour.blueF() + (other.blueF() - colour.blueF()) * amount));
}

// The shadow is one flat ellipse without blur, grown by `spread` and moved down by `dy`. With
// spread 4 and dy 6 it reaches 4 pixels past the sides and 10 past the bottom, but starts 2 below
// the top. It leaves the painter with no pen and the shadow's brush, so callers must set both
// before they draw the circle over it.
void paintSoftShadow(QPainter &painter, const QRectF &circle, const QColor &colour, double spread, double dy)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(circle.adjusted(-spread, -spread + dy, spread, spread + dy));
}
} // namespace

AvatarOrbitAction::AvatarOrbitAction(DashboardIcon icon, std::function<void()> onTap, const QColor &accent,
                                     const QString &label, bool showDot, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_onTap(std::move(onTap)), m_accent(accent), m_showDot(showDot)
{
    setObjectName(QStringLiteral("avatarOrbitAction"));
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kSide, kSide);
    // QAbstractButton sends clicked for the mouse and for the space key alike, so both ways run
    // the action. An empty callback makes the press do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void AvatarOrbitAction::setShowDot(bool showDot)
{
    if (showDot == m_showDot)
        return;
    m_showDot = showDot;
    update();
}

void AvatarOrbitAction::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle is 45 pixels wide and keeps 2.5 free on each side, which leaves room for the
    // focus ring.
    const QRectF circle(2.5, 2.5, kSide - 5, kSide - 5);
    if (palette.isClassic()) {
        paintSoftShadow(painter, circle, QColor::fromRgba(DashboardColour::orbitShadow), 0.5, 1.5);
        painter.setBrush(palette.orbSurfaceFor(m_accent));
        painter.setPen(QPen(withAlpha(m_accent, 0.24), 1.1));
        painter.drawEllipse(circle);
    } else {
        paintSoftShadow(painter, circle, withAlpha(m_accent, 0.22), 1.5, 2.0);
        QLinearGradient fill(circle.topLeft(), circle.bottomRight());
        fill.setColorAt(0.0, mixedWith(m_accent, Qt::white, 0.24));
        fill.setColorAt(0.46, m_accent);
        fill.setColorAt(0.70, m_accent);
        fill.setColorAt(1.0, mixedWith(m_accent, Qt::black, 0.42));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor::fromRgba(DashboardColour::orbitRim), 1.1));
        painter.drawEllipse(circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(DashboardColour::orbitGloss));
        painter.drawEllipse(QRectF(10, 8, 14, 14));
    }
    if (hasFocus()) {
        // The brush must be cleared first, or the ring would be filled with the brush of the last
        // shape and cover the button.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.accent, 1.5, Qt::DotLine));
        painter.drawEllipse(circle.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
    const QColor glyphColour = palette.isClassic() ? palette.chipForeground() : QColor(Qt::white);
    dashboardIcon(m_icon, glyphColour)
        .paint(&painter, QRect((kSide - kOrbitIcon) / 2, (kSide - kOrbitIcon) / 2, kOrbitIcon, kOrbitIcon));
    if (m_showDot) {
        // Spans 34 to 45 across (50 - 5 - 11 = 34) and 5 to 16 down. It is drawn last so that it
        // lies over the circle and the icon.
        const QRectF dot(kSide - kNotificationDotInset - kNotificationDot, kNotificationDotInset, kNotificationDot,
                         kNotificationDot);
        const QColor red = QColor::fromRgba(DashboardColour::orbitNoticeDot);
        paintSoftShadow(painter, dot, withAlpha(red, 0.42), 2, 0);
        painter.setBrush(red);
        painter.setPen(QPen(QColor::fromRgba(DashboardColour::orbitNoticeRing), 1.0));
        painter.drawEllipse(dot);
    }
}

BigFranchiseAvatar::BigFranchiseAvatar(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("bigFranchiseAvatar"));
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    // The angles 120, 90 and 60 put Notifications on the left, Settings in the middle and Edit
    // Centre on the right. The English labels given here are replaced further down by the texts
    // read through KestrovaCopy.
    m_notifications = avatarOrbitAction(DashboardIcon::notifications, m_actions.notifications,
                                        QColor::fromRgba(DashboardColour::orbitNotifications),
                                        QStringLiteral("Notifications"), 120);
    m_settings = avatarOrbitAction(DashboardIcon::tune, m_actions.settings,
                                   QColor::fromRgba(DashboardColour::warningAmber), QStringLiteral("Settings"), 90);
    m_editCentre = avatarOrbitAction(DashboardIcon::autoFix, m_actions.editCentre,
                                     QColor::fromRgba(DashboardColour::orbitEditCentre),
                                     QStringLiteral("Edit Centre"), 60);
    m_notifications->setObjectName(QStringLiteral("orbitNotifications"));
    m_settings->setObjectName(QStringLiteral("orbitSettings"));
    m_editCentre->setObjectName(QStringLiteral("orbitEditCentre"));
    // Sets a button's text, tooltip and accessible name from one key, once now and again through
    // the watch. The reader holds copies of the pointer and the key, since it outlives this
    // constructor call.
    const auto says = [](QAbstractButton *orbit, const QString &key) {
        const auto read = [orbit, key] {
            const QString label = KestrovaCopy::of(orbit).text(key);
            orbit->setText(label);
            orbit->setToolTip(label);
            orbit->setAccessibleName(label);
        };
        read();
        LanguageReread::watch(orbit, read);
    };
    says(m_notifications, QStringLiteral("centre.notifications"));
    says(m_settings, QStringLiteral("centreSettings.title"));
    says(m_editCentre, QStringLiteral("centre.editCentre"));
}

// Screen y grows downwards, so positive angles lie below the centre. At 90 the button's centre is
// (140, 218) and its corner (115, 193). At 120 the corner is 140 - 58 - 25 = 57 across and about
// 102 + 100.5 - 25 = 177.5 down. Half the button's side is taken off because move() wants the
// corner.
QPointF BigFranchiseAvatar::avatarOrbitPosition(double angle)
{
    const double theta = angle * std::numbers::pi / 180.0;
    const double half = AvatarOrbitAction::kSide / 2.0;
    return {kOrbitRadius * std::cos(theta) + kOrbitCentreX - half, kOrbitRadius * std::sin(theta) + kOrbitCentreY - half};
}

AvatarOrbitAction *BigFranchiseAvatar::avatarOrbitAction(DashboardIcon icon, std::function<void()> action,
                                                         const QColor &accent, const QString &label, double angle)
{
    auto *orbit = new AvatarOrbitAction(icon, std::move(action), accent, label, false, this);
    orbit->move(avatarOrbitPosition(angle).toPoint());
    return orbit;
}

void BigFranchiseAvatar::setShowNotificationDot(bool show)
{
    m_notifications->setShowDot(show);
}

// Gives x = (280 - 204) / 2 = 38 and y = 0, so the badge spans 38 to 242 across and touches the
// top edge.
QRect BigFranchiseAvatar::badgeCircle() const
{
    return {(kSide - kBadgeDiameter) / 2, 0, kBadgeDiameter, kBadgeDiameter};
}

void BigFranchiseAvatar::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The inset of 0.8 is half of the 1.6 pixel outline, which a painter centres on the edge, so
    // the outline stays inside the badge's square.
    const QRectF circle = QRectF(badgeCircle()).adjusted(0.8, 0.8, -0.8, -0.8);
    if (palette.isClassic()) {
        paintSoftShadow(painter, circle, QColor(0, 0, 0, 22), 1, 3);
        painter.setBrush(palette.surface);
        painter.setPen(QPen(palette.border, 1.6));
    } else {
        paintSoftShadow(painter, circle, QColor(0x38, 0xBD, 0xF8, 40), 4, 6);
        paintSoftShadow(painter, circle, QColor(0xF4, 0x72, 0xB6, 30), 2, 2);
        // The fill is translucent, so the two shadows painted before it tint the disc as well as
        // its rim.
        QLinearGradient fill(circle.topLeft(), circle.bottomRight());
        fill.setColorAt(0.0, QColor(0x38, 0xBD, 0xF8, 82));
        fill.setColorAt(0.5, QColor(0xA7, 0x8B, 0xFA, 56));
        fill.setColorAt(1.0, QColor(0xF4, 0x72, 0xB6, 51));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor(255, 255, 255, 51), 1.6));
    }
    painter.drawEllipse(circle);
    const QPixmap &badge = bigFranchiseBadgePixmap();
    if (!badge.isNull()) {
        const QRectF inner = circle.adjusted(kBadgeInset, kBadgeInset, -kBadgeInset, -kBadgeInset);
        QPainterPath clip;
        clip.addEllipse(inner);
        // The clip stays on until the painter ends, so anything to be drawn outside the inner
        // circle has to come before it. The picture is scaled to the circle's square and loses its
        // corners.
        painter.setClipPath(clip);
        painter.drawPixmap(inner.toRect(), badge);
    }
}

// Accepting the press makes this widget the one that gets the release. Another button pressed
// while the left one is held clears m_pressed, so that tap is dropped.
void BigFranchiseAvatar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A tap needs a left press and a left release inside the widget; dragging out before letting go
// cancels it. The test uses the whole square, so the area around the circle counts too. m_pressed
// is cleared before the action runs, so no old press is left behind.
void BigFranchiseAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_actions.badge)
        m_actions.badge();
}
