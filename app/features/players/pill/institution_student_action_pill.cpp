/*
 * Shows a learner as a selectable card in one of two forms chosen at construction: a painted pill,
 * or a plain widget hosting an InstitutionWorkspaceRow that does the drawing. A set m_workspaceRow
 * is how the pill's other methods know to step aside. Width changes reach arrange(), which moves
 * the actions between layouts; palette and selection changes reach applyLook() or setSelected(),
 * and in the pill ease from the look on screen to the new one. Clicking the pill's toggle only
 * calls the owner's callback; the mark changes when the owner calls setSelected().
 */
#include "features/players/pill/institution_student_action_pill.h"

#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/tinted_icon.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/role_alpha.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

bool pillTextIsBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QColor pillWithAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

QColor pillMix(const QColor &from, const QColor &to, qreal t)
{
    // t = 0 gives from and t = 1 gives to, alpha included: 0.2 to 1.0 at t = 0.25 gives 0.4. t
    // itself is not clamped.
    auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    QColor out;
    out.setRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                lerp(from.alphaF(), to.alphaF()));
    return out;
}

QColor pillShadowColour(const DashboardPalette &palette)
{
    return palette.isClassic() ? roleAt(DashboardColour::slate900, 28) : roleAt(DashboardColour::shade, 70);
}

// A soft shadow under a rounded rectangle, drawn as a few widening translucent outlines.
void paintSoftShadow(QPainter &painter, const QRectF &card, qreal radius, const QColor &colour, qreal depth)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // Widest layer first, each with a quarter of the alpha, so the layers add up towards the card
    // and fade outwards. With depth 4 the outermost grows 2 to each side, starts 2 lower and ends
    // 4 lower, which makes the shadow fall downwards.
    const int steps = 4;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = depth * i / steps;
        QColor layer = colour;
        layer.setAlphaF(float(colour.alphaF() / steps));
        painter.setBrush(layer);
        painter.drawRoundedRect(card.adjusted(-grow / 2, grow / 2, grow / 2, grow), radius + grow / 2,
                                radius + grow / 2);
    }
    painter.restore();
}

QWidget *wrapGroup(const QList<QWidget *> &widgets, bool alignEnd, QWidget *parent, ActionWrapLayout **layoutOut)
{
    // Null entries are skipped, so a list of nothing but nulls still gives an empty group.
    // alignEnd sets the starting alignment; a caller that changes it later asks for the layout
    // through layoutOut.
    auto *group = new QWidget(parent);
    auto *layout = new ActionWrapLayout(group, alignEnd);
    for (QWidget *widget : widgets) {
        if (widget)
            layout->addWidget(widget);
    }
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (layoutOut)
        *layoutOut = layout;
    return group;
}

} // namespace

// ---- DashboardChip ----

DashboardChip::DashboardChip(const QString &label, const QColor &colour, bool dense, QWidget *parent)
    : QWidget(parent), m_label(label), m_colour(colour), m_dense(dense)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// sizeHint() measures and paintEvent() draws with this one font, so the label fits the chip's
// fixed size.
QFont DashboardChip::chipFont() const
{
    QFont chipFont = font();
    chipFont.setPixelSize(fontPixelSize());
    chipFont.setBold(true);
    return chipFont;
}

QSize DashboardChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    const int padX = m_dense ? 8 : 10;
    const int padY = m_dense ? 3 : 5;
    // A dense label 60 wide gives 60 + 2 * 8 + 2 = 78; the height adds 3 above and below the
    // font's own.
    return {metrics.horizontalAdvance(m_label) + 2 * padX + 2, metrics.height() + 2 * padY};
}

void DashboardChip::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.borderFor(m_colour, 0.55), 1));
    painter.setBrush(palette.surfaceFor(m_colour, 0.18));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(chipFont());
    painter.setPen(palette.chipForeground());
    // Drawn as text, never as markup: labels come from data.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

// ---- DashboardActionOrb ----

DashboardActionOrb::DashboardActionOrb(const QColor &colour, const QIcon &icon, std::function<void()> action,
                                       const QString &tooltip, int size, int iconSize, QWidget *parent)
    : QAbstractButton(parent), m_colour(colour), m_diameter(size), m_iconSize(iconSize)
{
    setIcon(icon);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function throws, so an orb without an action simply does nothing.
        if (action)
            action();
    });
}

// Paints from back to front: the dark lower rim, the face, the ring, the glyph and last the focus
// mark. All of it stays inside the fixed square, since a widget cannot paint beyond its own
// rectangle.
void DashboardActionOrb::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = m_diameter;
    const QRectF circle(0.5, 0.5, side - 1, side - 1);
    const bool pressed = isDown();
    const bool hovered = underMouse();

    if (palette.isClassic()) {
        // The shadow sits inside the orb's own square: a darker lower rim.
        painter.setPen(Qt::NoPen);
        painter.setBrush(pillShadowColour(palette));
        painter.drawEllipse(circle.adjusted(0, 1.5, 0, 0));
        painter.setBrush(palette.orbSurfaceFor(m_colour));
        painter.setPen(QPen(palette.borderFor(m_colour, hovered ? 0.8 : 0.55), 1));
        painter.drawEllipse(circle.adjusted(0, 0, 0, -1.5));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(pillWithAlpha(m_colour.darker(180), 0.45));
        painter.drawEllipse(circle.adjusted(0, 2, 0, 0));
        QLinearGradient gloss(circle.topLeft(), circle.bottomRight());
        gloss.setColorAt(0, pillMix(m_colour, Qt::white, pressed ? 0.15 : 0.35));
        gloss.setColorAt(0.5, m_colour);
        gloss.setColorAt(1, pillMix(m_colour, Qt::black, 0.3));
        painter.setBrush(gloss);
        painter.setPen(QPen(pillWithAlpha(Qt::white, hovered ? 0.55 : 0.35), 1));
        painter.drawEllipse(circle.adjusted(0, 0, 0, -2));
        const QRectF shine(side * 0.2, side * 0.14, side * 0.3, side * 0.2);
        // The radius is half the ellipse's width, so the light fades to nothing at its left and
        // right ends. With side 40 the ellipse starts at 8, 5.6 and measures 12 by 8.
        QRadialGradient highlight(shine.center(), shine.width() / 2);
        highlight.setColorAt(0, pillWithAlpha(Qt::white, 0.55));
        highlight.setColorAt(1, pillWithAlpha(Qt::white, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight);
        painter.drawEllipse(shine);
    }

    const QColor foreground = palette.chipForeground();
    const qreal ringSide = side - 10;
    // Raised by 1 because the face ends 1.5 or 2 above the circle's bottom. With side 40 the ring
    // is 30 wide and starts at 5, 4, so its centre, and the glyph's, lies at 20, 19.
    const QRectF ring((side - ringSide) / 2, (side - ringSide) / 2 - 1, ringSide, ringSide);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pillWithAlpha(foreground, 0.22), 1));
    painter.drawEllipse(ring);
    const QPixmap glyph = tintedIconPixmap(icon(), m_iconSize, foreground, devicePixelRatioF());
    if (!glyph.isNull()) {
        const QPointF topLeft(ring.center().x() - m_iconSize / 2.0, ring.center().y() - m_iconSize / 2.0);
        // The source is the pixmap's full pixel rectangle and the target a square in widget units,
        // so a denser pixmap adds detail without growing the glyph.
        painter.drawPixmap(QRectF(topLeft, QSizeF(m_iconSize, m_iconSize)), glyph, QRectF(glyph.rect()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette.accent, 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -2.5));
    }
}

// ---- PillSelectionToggle ----

PillSelectionToggle::PillSelectionToggle(bool selected, const QString &name, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Select ") + name);
    // A click must not flip the mark by itself: after construction m_selected changes only in
    // setSelected(), so the mark shows what the owner decided.
    setCheckable(false);
}

void PillSelectionToggle::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void PillSelectionToggle::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph((kSide - kGlyph) / 2.0, (kSide - kGlyph) / 2.0, kGlyph, kGlyph);
    if (m_selected) {
        const QColor fill = palette.isClassic() ? palette.accent : QColor(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(glyph.adjusted(0.5, 0.5, -0.5, -0.5));
        QPainterPath tick;
        // The tick's corners are fractions of the glyph, so it scales with kGlyph: down to its
        // lowest point at 0.68, then up to the right end at 0.34.
        tick.moveTo(glyph.left() + kGlyph * 0.27, glyph.top() + kGlyph * 0.52);
        tick.lineTo(glyph.left() + kGlyph * 0.44, glyph.top() + kGlyph * 0.68);
        tick.lineTo(glyph.left() + kGlyph * 0.74, glyph.top() + kGlyph * 0.34);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.isClassic() ? QColor(Qt::white) : palette.background, 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.textMuted, 1.6));
        painter.drawEllipse(glyph.adjusted(1, 1, -1, -1));
    }
}

// ---- InstitutionStudentActionPill ----

InstitutionStudentActionPill::InstitutionStudentActionPill(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("institutionStudentActionPill"));
    // The layout is settled here for good. The row gets copies, and m_options stays behind because
    // setSelected() compares against it.
    if (m_options.workspaceLayout) {
        InstitutionWorkspaceRow::Options row;
        row.name = m_options.name;
        row.studentId = m_options.studentId;
        row.avatar = m_options.avatar;
        row.title = m_options.workspaceTitle;
        row.subtitle = m_options.subtitle;
        row.statusChip = statusChipFor(m_options);
        row.chips = m_options.chips;
        row.actions = m_options.actions;
        row.actionsKey = m_options.actionsKey;
        row.selected = m_options.selected;
        row.onToggleSelected = m_options.onToggleSelected;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_workspaceRow = new InstitutionWorkspaceRow(std::move(row), this);
        layout->addWidget(m_workspaceRow);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        buildPill();
    }
    followScope();
}

InstitutionStudentActionPill::~InstitutionStudentActionPill() = default;

// Gives the orb no parent: it belongs to the caller until it is placed in a widget, for example
// through Options::actions.
DashboardActionOrb *InstitutionStudentActionPill::buildActionOrb(const QColor &colour, const QIcon &icon,
                                                                 std::function<void()> action,
                                                                 const QString &tooltip, int size, int iconSize)
{
    return new DashboardActionOrb(colour, icon, std::move(action), tooltip, size, iconSize);
}

DashboardChip *InstitutionStudentActionPill::buildChip(const QString &label, const QColor &colour, bool dense)
{
    return new DashboardChip(label, colour, dense);
}

DashboardChip *InstitutionStudentActionPill::statusChipFor(const Options &options)
{
    if (pillTextIsBlank(options.statusLabel))
        return nullptr;
    return buildChip(*options.statusLabel, options.statusColor.value_or(options.tone), false);
}

PlayerAvatar *InstitutionStudentActionPill::avatarView() const
{
    return m_workspaceRow ? m_workspaceRow->avatarView() : m_avatar;
}

PlayerIdentity *InstitutionStudentActionPill::identityView() const
{
    return m_workspaceRow ? m_workspaceRow->identityView() : m_identity;
}

// Builds the widgets in reading order: toggle, avatar, text column. The actions group is created
// but placed nowhere until arrange() at the end picks its layout.
void InstitutionStudentActionPill::buildPill()
{
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *outer = new QVBoxLayout(this);
    // The bottom margin includes kSpaceBelow, the strip paintEvent() keeps free under the card for
    // its shadow.
    outer->setContentsMargins(14, 12, 16, 12 + kSpaceBelow);
    outer->setSpacing(8);
    m_rowLayout = new QHBoxLayout();
    m_rowLayout->setSpacing(12);
    outer->addLayout(m_rowLayout);
    m_belowLayout = new QVBoxLayout();
    m_belowLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_belowLayout);

    if (m_options.onToggleSelected) {
        m_selectionToggle = new PillSelectionToggle(m_options.selected, m_options.name, this);
        connect(m_selectionToggle, &QAbstractButton::clicked, this, [onToggle = m_options.onToggleSelected] {
            onToggle();
        });
        m_rowLayout->addWidget(m_selectionToggle, 0, Qt::AlignVCenter);
    }
    m_avatar = new PlayerAvatar(m_options.studentId, m_options.avatar, m_options.name, kAvatarSize, this);
    m_rowLayout->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout();
    column->setSpacing(4);
    m_identity = new PlayerIdentity(m_options.studentId, m_options.name, true, this);
    column->addWidget(m_identity);
    m_statusChip = statusChipFor(m_options);
    if (m_statusChip) {
        m_statusChip->setParent(this);
        column->addWidget(m_statusChip, 0, Qt::AlignLeft);
    }
    if (!pillTextIsBlank(m_options.subtitle)) {
        m_subtitle = new ClampedLabel(*m_options.subtitle, 2, this);
        m_subtitle->setObjectName(QStringLiteral("pillSubtitle"));
        QFont subtitleFont = m_subtitle->font();
        subtitleFont.setPixelSize(12);
        m_subtitle->setFont(subtitleFont);
        column->addWidget(m_subtitle);
    }
    if (!m_options.chips.isEmpty()) {
        m_chipsGroup = wrapGroup(m_options.chips, false, this, nullptr);
        m_chipsGroup->setObjectName(QStringLiteral("pillChips"));
        column->addWidget(m_chipsGroup);
    }
    m_rowLayout->addLayout(column, 1);

    if (!m_options.actions.isEmpty()) {
        m_actionsGroup = wrapGroup(m_options.actions, true, this, nullptr);
        m_actionsGroup->setObjectName(QStringLiteral("pillActions"));
        if (m_options.actionsKey)
            m_options.actionsKey->attach(m_actionsGroup);
    }
    // The real width is not known yet, so this starts from the widest case; resizeEvent() corrects
    // it. The first call has no earlier height and therefore does not animate.
    arrange(kMaxWidth);
}

// Chooses between actions beside the text and actions below it. From kCompactActionCount actions
// on they stay below at any width; with fewer, the width decides.
void InstitutionStudentActionPill::arrange(int width)
{
    if (!m_actionsGroup)
        return;
    const bool compact = m_options.actions.size() >= kCompactActionCount || width < kCompactBelowWidth;
    // Each step of the height animation resizes the card and so comes back here. Returning while
    // the mode is unchanged keeps those steps from restarting the animation.
    if (m_arranged && compact == m_compact)
        return;
    const int before = m_arranged ? height() : 0;
    m_arranged = true;
    m_compact = compact;
    m_rowLayout->removeWidget(m_actionsGroup);
    m_belowLayout->removeWidget(m_actionsGroup);
    if (compact)
        m_belowLayout->addWidget(m_actionsGroup);
    else
        m_rowLayout->addWidget(m_actionsGroup, 0, Qt::AlignVCenter);
    // Placed now, not on the next pass of the event loop, so no frame shows the old arrangement.
    layout()->activate();
    // moveHeightFrom() reads sizeHint(), which must already reflect the new arrangement.
    moveHeightFrom(before);
}

bool InstitutionStudentActionPill::isResizing() const
{
    return m_heightAnimation && m_heightAnimation->state() == QAbstractAnimation::Running;
}

// Eases the card from its height on screen to the one its content now asks for, say 96 to 132, by
// fixing the height at each step. before is 0 on the first arrangement, which means no movement.
void InstitutionStudentActionPill::moveHeightFrom(int before)
{
    const int after = sizeHint().height();
    if (before <= 0 || before == after || !isVisible() || ReducedMotion::enabled()) {
        if (isResizing())
            m_heightAnimation->stop();
        // stop() before the end does not emit finished(), so the limits set by the last step are
        // lifted here; otherwise the card would stay at that height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    if (!m_heightAnimation) {
        m_heightAnimation = new QVariantAnimation(this);
        m_heightAnimation->setDuration(kAnimationMs);
        m_heightAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setFixedHeight(value.toInt()); });
        // At the end the size policy sizes the card again, so later content changes still fit.
        connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] {
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        });
    }
    // arrange() passes the current height, so a switch in the middle of a move carries on from
    // there instead of jumping.
    m_heightAnimation->stop();
    m_heightAnimation->setStartValue(before);
    m_heightAnimation->setEndValue(after);
    m_heightAnimation->start();
}

// For the owner to report the selection. It never calls onToggleSelected, so a callback may call
// it without looping.
void InstitutionStudentActionPill::setSelected(bool selected)
{
    if (selected == m_options.selected)
        return;
    m_options.selected = selected;
    if (m_workspaceRow) {
        m_workspaceRow->setSelected(selected);
        return;
    }
    if (m_selectionToggle)
        m_selectionToggle->setSelected(selected);
    moveLookTo(targetLook());
}

// The palette is looked up from this widget. ParentChange reaches only the widget that was moved,
// so Show covers the case where an ancestor was moved.
bool InstitutionStudentActionPill::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return QWidget::event(event);
}

void InstitutionStudentActionPill::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_workspaceRow)
        arrange(width());
}

void InstitutionStudentActionPill::followScope()
{
    DashboardViewScope::follow(this, m_scope, [this] { applyLook(); });
    applyLook();
}

void InstitutionStudentActionPill::applyLook()
{
    if (m_workspaceRow)
        return;
    setTextColour(m_subtitle, DashboardViewScope::paletteOf(this).text);
    moveLookTo(targetLook());
}

// Works out the look for the present palette, tone and selection without touching what is shown.
// An invalid tone falls back to the palette's accent.
InstitutionStudentActionPill::Look InstitutionStudentActionPill::targetLook() const
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    const QColor tone = m_options.tone.isValid() ? m_options.tone : palette.accent;
    const bool selected = m_options.selected;
    Look look;
    look.borderWidth = selected ? 1.5 : 1.1;
    look.shadowDepth = selected ? 9 : 4;
    if (palette.isClassic()) {
        look.fillStart = palette.surface;
        look.fillEnd = palette.surface;
        look.border = palette.borderFor(selected ? palette.accent : tone, selected ? 0.9 : 0.5);
        look.shadow = pillShadowColour(palette);
        if (selected)
            look.shadow.setAlphaF(look.shadow.alphaF() * 1.6f);
    } else {
        // The tone tints the look's dark card: a see-through tint took whatever lay behind the pill
        // (the roster's backdrop, a light page) and left its light texts unreadable on it.
        look.fillStart = pillMix(palette.surface, tone, selected ? 0.34 : 0.22);
        // The far corner takes less tone, which gives the gradient. A surface channel of 0.10 and
        // a tone of 0.60 give 0.21 at the start and 0.16 here, or 0.27 and 0.20 when selected.
        look.fillEnd = pillMix(palette.surface, tone, selected ? 0.20 : 0.12);
        look.border = selected ? pillWithAlpha(Qt::white, 0.9) : palette.borderFor(tone, 0.55);
        look.shadow = pillWithAlpha(tone, selected ? 0.42 : 0.26);
    }
    return look;
}

// The look at this moment of the animation. At progress 0.5 of a selection the border is 1.3 wide,
// between 1.1 and 1.5, and the shadow 6.5 deep, between 4 and 9.
InstitutionStudentActionPill::Look InstitutionStudentActionPill::shownLook() const
{
    if (m_progress >= 1)
        return m_toLook;
    const qreal t = m_progress;
    Look look;
    look.fillStart = pillMix(m_fromLook.fillStart, m_toLook.fillStart, t);
    look.fillEnd = pillMix(m_fromLook.fillEnd, m_toLook.fillEnd, t);
    look.border = pillMix(m_fromLook.border, m_toLook.border, t);
    look.borderWidth = m_fromLook.borderWidth + (m_toLook.borderWidth - m_fromLook.borderWidth) * t;
    look.shadow = pillMix(m_fromLook.shadow, m_toLook.shadow, t);
    look.shadowDepth = m_fromLook.shadowDepth + (m_toLook.shadowDepth - m_fromLook.shadowDepth) * t;
    return look;
}

void InstitutionStudentActionPill::moveLookTo(const Look &target)
{
    // There is nothing to ease from before the first look, and nothing to see while hidden or with
    // reduced motion, so the target is taken at once. A running animation is stopped first, or its
    // next step would overwrite m_progress.
    if (!m_lookKnown || ReducedMotion::enabled() || !isVisible()) {
        if (m_animation)
            m_animation->stop();
        m_lookKnown = true;
        m_fromLook = target;
        m_toLook = target;
        m_progress = 1;
        update();
        return;
    }
    // Must be read before m_toLook and m_progress change: it freezes the half-moved look, so a
    // second change in mid-animation starts from what is on screen.
    m_fromLook = shownLook();
    m_toLook = target;
    m_progress = 0;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            update();
        });
    }
    // start() does nothing on a running animation, so the stop is what takes it back to the
    // beginning.
    m_animation->stop();
    m_animation->start();
}

// Reads the moving look, so during an animation the value is an in-between one. The workspace
// layout has no card here and gives an invalid colour.
QColor InstitutionStudentActionPill::cardBorderColour() const
{
    return m_workspaceRow ? QColor() : shownLook().border;
}

qreal InstitutionStudentActionPill::cardBorderWidth() const
{
    return m_workspaceRow ? 0 : shownLook().borderWidth;
}

void InstitutionStudentActionPill::paintEvent(QPaintEvent *)
{
    if (m_workspaceRow)
        return;
    const Look look = shownLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the border plus 1 of margin: 1.55 for a border of 1.1, 1.75 for 1.5. The bottom edge
    // rises by a further kSpaceBelow - 2 to leave room for the shadow.
    const qreal inset = look.borderWidth / 2 + 1;
    const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset - kSpaceBelow + 2);
    paintSoftShadow(painter, card, kRadius, look.shadow, look.shadowDepth);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, look.fillStart);
    fill.setColorAt(1, look.fillEnd);
    painter.setBrush(fill);
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.drawRoundedRect(card, kRadius, kRadius);
}

// ---- InstitutionWorkspaceRow ----

InstitutionWorkspaceRow::InstitutionWorkspaceRow(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("institutionWorkspaceRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Identity, text and actions are separate widgets, so arrange() can move each as a block.
    m_identityPart = new QWidget(this);
    auto *identityRow = new QHBoxLayout(m_identityPart);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(12);
    if (m_options.onToggleSelected) {
        m_checkBox = new QCheckBox(m_identityPart);
        // Set before the connection, so the starting state does not call the callback. Unlike the
        // pill's toggle, the checkbox flips itself on a click.
        m_checkBox->setChecked(m_options.selected);
        m_checkBox->setAccessibleName(QStringLiteral("Select ") + m_options.name);
        connect(m_checkBox, &QCheckBox::toggled, this, [onToggle = m_options.onToggleSelected] { onToggle(); });
        identityRow->addWidget(m_checkBox, 0, Qt::AlignVCenter);
    }
    m_avatar = new PlayerAvatar(m_options.studentId, m_options.avatar, m_options.name, kAvatarSize, m_identityPart);
    identityRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_identity = new PlayerIdentity(m_options.studentId, m_options.name, true, m_identityPart);
    identityRow->addWidget(m_identity, 1);

    m_textPart = new QWidget(this);
    auto *text = new QVBoxLayout(m_textPart);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(6);
    if (!pillTextIsBlank(m_options.title)) {
        m_title = new QLabel(*m_options.title, m_textPart);
        m_title->setObjectName(QStringLiteral("workspaceTitle"));
        // Plain text keeps a title that contains markup from being rendered as rich text.
        m_title->setTextFormat(Qt::PlainText);
        m_title->setWordWrap(true);
        QFont titleFont = m_title->font();
        titleFont.setPixelSize(16);
        titleFont.setBold(true);
        m_title->setFont(titleFont);
        text->addWidget(m_title);
    }
    if (!pillTextIsBlank(m_options.subtitle)) {
        m_subtitle = new QLabel(*m_options.subtitle, m_textPart);
        m_subtitle->setObjectName(QStringLiteral("workspaceSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setWordWrap(true);
        QFont subtitleFont = m_subtitle->font();
        subtitleFont.setPixelSize(12);
        m_subtitle->setFont(subtitleFont);
        text->addWidget(m_subtitle);
    }
    QList<QWidget *> chips;
    if (m_options.statusChip)
        chips.append(m_options.statusChip);
    chips.append(m_options.chips);
    if (!chips.isEmpty()) {
        m_chipsGroup = wrapGroup(chips, false, m_textPart, nullptr);
        m_chipsGroup->setObjectName(QStringLiteral("workspaceChips"));
        text->addWidget(m_chipsGroup);
    }
    text->addStretch(1);

    if (!m_options.actions.isEmpty()) {
        // The layout is kept because arrange() changes the alignment with the width.
        m_actionsGroup = wrapGroup(m_options.actions, true, this, &m_actionsLayout);
        m_actionsGroup->setObjectName(QStringLiteral("workspaceActions"));
        if (m_options.actionsKey)
            m_options.actionsKey->attach(m_actionsGroup);
    }
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("workspaceDivider"));
    m_divider->setFixedHeight(1);
    // The line is this widget's filled background; applyLook() gives it its colour.
    m_divider->setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(12);
    m_topRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_topRow->setSpacing(16);
    outer->addLayout(m_topRow);
    outer->addWidget(m_divider);
    m_bottom = new QVBoxLayout();
    m_bottom->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_bottom);

    // The width here is only a starting value, and resizeEvent() arranges again. followScope()
    // needs the divider to exist, because applyLook() uses it.
    arrange(widthClassFor(width(), textScaleFactor(this)));
    followScope();
}

// Larger text needs more room, so the scale can lower the class: width 1100 is wide at scale 1.0,
// medium at 1.3 and narrow at 1.5. Below 650 it is narrow at any scale.
InstitutionWorkspaceRow::WidthClass InstitutionWorkspaceRow::widthClassFor(int width, double textScale)
{
    if (width >= 1000 && textScale <= 1.2)
        return WidthClass::wide;
    if (width >= 650 && textScale <= 1.4)
        return WidthClass::medium;
    return WidthClass::narrow;
}

void InstitutionWorkspaceRow::arrange(WidthClass widthClass)
{
    if (m_arranged && widthClass == m_widthClass)
        return;
    m_arranged = true;
    m_widthClass = widthClass;
    // Takes each part out of whichever layout holds it; the widgets themselves live on. Adding the
    // parts afresh also keeps their order of identity, text, actions in both directions.
    for (QWidget *part : {m_identityPart, m_textPart, m_actionsGroup}) {
        if (part) {
            m_topRow->removeWidget(part);
            m_bottom->removeWidget(part);
        }
    }
    const bool wide = widthClass == WidthClass::wide;
    m_topRow->setDirection(widthClass == WidthClass::narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In the wide class the actions column has a fixed width, and identity and text share the rest
    // 3 to 4. The other classes use equal stretches.
    m_topRow->addWidget(m_identityPart, wide ? 3 : 1, Qt::AlignTop);
    m_topRow->addWidget(m_textPart, wide ? 4 : 1);
    // The line separates the upper parts from actions below them, so it goes when there are no
    // actions or they stand beside the text.
    m_divider->setVisible(!wide && m_actionsGroup);
    if (m_actionsGroup) {
        m_actionsLayout->setAlignEnd(widthClass != WidthClass::narrow);
        if (wide) {
            m_actionsGroup->setFixedWidth(kActionsColumnWidth);
            m_topRow->addWidget(m_actionsGroup, 0, Qt::AlignVCenter);
        } else {
            // setFixedWidth() above set both limits; both must be lifted when leaving the wide
            // class, or the actions would keep the column's width.
            m_actionsGroup->setMinimumWidth(0);
            m_actionsGroup->setMaximumWidth(QWIDGETSIZE_MAX);
            m_bottom->addWidget(m_actionsGroup);
        }
    }
    if (layout())
        layout()->activate();
}

void InstitutionWorkspaceRow::setSelected(bool selected)
{
    if (selected == m_options.selected)
        return;
    m_options.selected = selected;
    if (m_checkBox) {
        // Without the blocker setChecked() would emit toggled and call the owner's callback for a
        // change the owner made itself.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(selected);
    }
    update();
}

bool InstitutionWorkspaceRow::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return QWidget::event(event);
}

void InstitutionWorkspaceRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(widthClassFor(width(), textScaleFactor(this)));
}

void InstitutionWorkspaceRow::followScope()
{
    DashboardViewScope::follow(this, m_scope, [this] { applyLook(); });
    applyLook();
}

void InstitutionWorkspaceRow::applyLook()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    setTextColour(m_title, palette.textStrong);
    setTextColour(m_subtitle, palette.text);
    // palette() gives a read-only palette, so a copy is changed and set back. Window is the role
    // that the automatic background fill uses.
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, palette.border);
    m_divider->setPalette(line);
    update();
}

void InstitutionWorkspaceRow::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border grows inwards: the box moves in by half the pen width, and the layout margins do
    // not change, so selecting shifts no content.
    const qreal width = m_options.selected ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (m_options.selected) {
        painter.setBrush(palette.surfaceFor(palette.accent, 0.18));
        painter.setPen(QPen(palette.accent, width));
    } else {
        painter.setBrush(palette.isClassic() ? palette.surfaceRaised : palette.tile);
        painter.setPen(QPen(palette.border, width));
    }
    painter.drawRoundedRect(box, kRadius, kRadius);
}

#include "moc_institution_student_action_pill.cpp"
