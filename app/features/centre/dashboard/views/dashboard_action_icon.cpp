/*
 * Draws a tab button as a rounded tile with a symbol and a label below, and moves its look between
 * unselected and selected. setSelected changes the flag and starts the animation, whose values
 * land in m_progress, and paintEvent mixes its colours from that number. The label's weight and
 * colour don't take part in the mix: applyLook switches them at once. After a change of palette
 * applyLook has to be called, since a repaint alone doesn't recolour the label.
 */
#include "features/centre/dashboard/views/dashboard_action_icon.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kActionIconGap = 6;
constexpr int kActionIconLabelHeight = 20;
constexpr int kActionIconWidth = 104;
constexpr int kActionIconGlyph = 32;

// Centres the tile across the button and keeps half a pixel free above it for the outline. A width
// of 104 gives x = 22, y = 0.5 and a side of 59.
QRectF tileRect(int width)
{
    constexpr int side = DashboardActionIcon::kTileSide;
    return {(width - side) / 2.0, 0.5, side - 1.0, side - 1.0};
}
} // namespace

DashboardActionIcon::DashboardActionIcon(DashboardIcon icon, const QString &label, std::function<void()> onTap,
                                         bool selected, CoachmarkTarget anchor, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_onTap(std::move(onTap))
    , m_selected(selected)
    , m_anchor(std::move(anchor))
    , m_label(new QLabel(label, this))
    , m_progress(selected ? 1.0 : 0.0)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(kSelectionAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The one place where a running animation reaches the painting. The OutCubic curve stays
    // between 0 and 1, which the colour mix relies on; a curve that overshoots would give channels
    // outside the valid range.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    setObjectName(QStringLiteral("dashboardActionIcon"));
    // The button's text isn't painted by paintEvent; the child label shows it. It is still set so
    // that the button itself carries its name.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_label->setObjectName(QStringLiteral("dashboardActionIconLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lets mouse events on the label go to the button under it, so tile and label act as one
    // target.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setGeometry(0, kTileSide + kActionIconGap, kActionIconWidth, kActionIconLabelHeight);
    if (m_anchor)
        m_anchor->attach(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setFixedSize(sizeHint());
    applyLook();
}

// Comes to 104 × 86: the 60 pixel tile, a gap of 6 and 20 for the label.
QSize DashboardActionIcon::sizeHint() const
{
    return {kActionIconWidth, kTileSide + kActionIconGap + kActionIconLabelHeight};
}

void DashboardActionIcon::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    const qreal target = m_selected ? 1.0 : 0.0;
    if (ReducedMotion::enabled()) {
        m_progress = target;
    } else {
        // Starts from the progress on show and not from the far end, so a change of mind midway
        // doesn't jump: deselected at 0.6, the tile runs from 0.6 back to 0. The old run is
        // stopped above so that it can't go on writing m_progress.
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    applyLook();
}

QColor DashboardActionIcon::accentColour() const
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    // Deep purple (0x673AB7) reads at about 2 : 1 on the dark starfield the label sits on, so the
    // colourful look takes the palette's light violet for the icon and the label.
    return palette.isClassic() ? palette.textStrong : palette.accentSecondary;
}

void DashboardActionIcon::applyLook()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QFont font = m_label->font();
    font.setBold(m_selected);
    m_label->setFont(font);
    setTextColour(m_label, m_selected ? accentColour() : palette.text);
    update();
}

void DashboardActionIcon::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect(width());
    const QColor accent = accentColour();
    const qreal t = m_progress;
    // Mixes alpha along with the colour channels, because palette colours may be see-through.
    const auto blend = [t](const QColor &from, const QColor &to) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
    };
    // The shadow fades in and sinks with the progress: at 0.5 it has half its alpha and lies 1.5
    // pixels lower, at 1 it lies 3 lower. It is painted first so that the tile covers it.
    if (t > 0) {
        painter.setPen(Qt::NoPen);
        QColor shadow = QColor::fromRgba(DashboardColour::liftShadow);
        shadow.setAlpha(int(shadow.alpha() * t));
        painter.setBrush(shadow);
        painter.drawRoundedRect(tile.translated(0, 3 * t), 16, 16);
    }
    // The chosen tab's tile is filled with the accent, its symbol drawn on it in the colour that reads
    // there: a tint alone read like the other tiles.
    painter.setBrush(blend(palette.tile, accent));
    painter.setPen(QPen(blend(palette.border, accent), 1.0 + t));
    painter.drawRoundedRect(tile, 16, 16);
    if (hasFocus()) {
        painter.setPen(QPen(palette.accent, 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(-3, -3, 3, 3), 18, 18);
    }
    dashboardIcon(m_icon, blend(palette.text, symbolOnAccent())).paint(&painter, symbolRect());
}

// For a width of 104 the tile's centre is (51.5, 30), cut to (51, 30), which gives a 32 pixel
// square at (35, 14), counted from the button's corner.
QRect DashboardActionIcon::symbolRect() const
{
    const QPointF centre = tileRect(width()).center();
    return {int(centre.x()) - kActionIconGlyph / 2, int(centre.y()) - kActionIconGlyph / 2, kActionIconGlyph, kActionIconGlyph};
}

QColor DashboardActionIcon::symbolOnAccent() const
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    // The classic accent is dark and takes the white of a tile; the colourful one is a light violet,
    // on which the tile's see-through white drew its symbol at 1.1 : 1, so it takes the page's navy.
    return palette.isClassic() ? palette.tile : palette.background;
}
