/*
 * Builds the dashboard's larger pieces out of labels, chips and buttons: a hero card, a launchpad
 * of action tiles, a responsive tile grid and a panel that folds open. Backgrounds, borders and
 * arrows are painted by hand, and most text colours are looked up again in the paint handlers so
 * that they follow the dashboard's current look. Layouts depend on width: the hero and the grid
 * rearrange themselves in their resize handlers. Motion goes through one helper that gives zero
 * milliseconds under reduced motion, and each animation's caller then sets the end state directly.
 * The folding panel builds its body on the first opening, and its header reads the panel's state
 * for the arrow and for assistive technology.
 */
#include "features/student/dashboard/zoralune_views.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "kit/ui/glyph_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/wrapped_label.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// fromRgba() keeps the alpha held in the packed colour, which the QColor(QRgb) constructor would
// drop.
const QColor kViewsTeal = QColor::fromRgba(DashboardColour::sectionReading);
const QColor kViewsGold = QColor::fromRgba(DashboardColour::revezGold);
const QColor kViewsViolet = QColor::fromRgba(DashboardColour::shopAccent);
const QColor kViewsNavy = QColor::fromRgba(DashboardColour::missionNight);
const QColor kViewsSlate = QColor::fromRgba(DashboardColour::slate700);

bool viewsClassic(const QWidget *widget)
{
    return DashboardViewScope::of(widget).mode == DashboardViewMode::classic;
}

// A pixel size of 0 keeps the font's own size, and an empty family keeps the label's own font. A
// named family starts from a fresh QFont instead, so nothing of the label's font carries over.
// Bold is set either way, so the default clears it.
QLabel *viewsLabel(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false,
                   const QString &family = QString())
{
    auto *label = new WrappedLabel(text, parent);
    QFont font = family.isEmpty() ? label->font() : QFont(family);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// An emoji or symbol in a font of `pixelSize` pixels, measured and drawn once for all its labels.
QLabel *viewsGlyph(const QString &glyph, QWidget *parent, int pixelSize)
{
    auto *label = new GlyphLabel(glyph, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(false);
    label->setFont(font);
    return label;
}

// Mixes each channel in a straight line and returns an opaque colour: amount 0 gives `base`, 1
// gives `top`. With 0.38, a channel of 0 over a base of 1 becomes 0.62. Keep the amount within
// 0..1, the range QColor::fromRgbF() expects of the result.
QColor blendOver(const QColor &top, qreal amount, const QColor &base)
{
    return QColor::fromRgbF(base.redF() + (top.redF() - base.redF()) * amount,
                            base.greenF() + (top.greenF() - base.greenF()) * amount,
                            base.blueF() + (top.blueF() - base.blueF()) * amount);
}

// Callers must treat 0 as "jump to the end": they skip the animation and set the final value
// themselves, since nothing else will write it.
int motionMs(int ms)
{
    return ReducedMotion::enabled() ? 0 : ms;
}

// Reads the look on each paint, so a repaint is enough after a switch. The half-pixel inset
// centres the one-pixel border on whole pixels and keeps it inside the widget.
void drawViewsCard(QWidget *widget, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(viewsClassic(widget) ? QColor::fromRgba(DashboardColour::missionLineClassic) : kViewsSlate, 1));
    painter.setBrush(zoraluneSurface(widget));
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// The header row of a settings panel: one button for the keyboard and assistive technology.
class ZoraluneSettingsPanelHeader : public QAbstractButton
{
public:
    // The panel is both the parent, which owns the header, and the source of the expanded state.
    // The header keeps no flag of its own, only the arrow's angle.
    ZoraluneSettingsPanelHeader(ZoraluneSettingsPanel *panel, const QString &title, const QString &subtitle,
                                const QString &eyebrow, const QString &icon, const QColor &accent)
        : QAbstractButton(panel), m_panel(panel), m_accent(accent)
    {
        setObjectName(QStringLiteral("zoralune-settings-header"));
        setAccessibleName(title + QStringLiteral(" settings"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 16, 18, 16);
        row->setSpacing(14);
        m_icon = viewsGlyph(icon, this, 24);
        m_icon->setAlignment(Qt::AlignCenter);
        m_icon->setFixedSize(52, 58);
        row->addWidget(m_icon);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        m_eyebrow = new ZoraluneEyebrow(eyebrow, this);
        m_title = viewsLabel(title, this, 20, true);
        m_subtitle = viewsLabel(subtitle, this, 13);
        texts->addWidget(m_eyebrow);
        texts->addWidget(m_title);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        // Keeps the texts clear of the arrow, which is painted and so takes no room in the layout.
        // Its strokes lie between 36 and 24 pixels from the right edge.
        row->addSpacing(30);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(180.0);
        // The animation only moves the number; the arrow is drawn from m_angle at the next paint.
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toReal();
            update();
        });
    }

    // Starts from the current angle, not from 0 or 180, so a click during a turn reverses it
    // without a jump: closing at 70 degrees runs from 70 back to 0.
    void turn(bool open)
    {
        m_turn->stop();
        m_turn->setDuration(motionMs(ZoraluneSettingsPanel::kAnimationMs));
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(open ? 180.0 : 0.0);
        // With no duration the animation is not started, so the final angle is written here.
        if (m_turn->duration() == 0) {
            m_angle = open ? 180.0 : 0.0;
            update();
        } else {
            m_turn->start();
        }
    }
    qreal angle() const { return m_angle; }
    // Reads the panel's live state. The QPointer turns null when the panel is destroyed, and the
    // answer is then false.
    bool expanded() const { return m_panel && m_panel->isExpanded(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool classic = viewsClassic(this);
        const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
        // The labels are recoloured on each paint because the look can change while the header
        // exists.
        setTextColour(m_icon, classic ? kViewsNavy : m_accent);
        setTextColour(m_eyebrow, classic ? QColor::fromRgba(DashboardColour::missionEyebrowClassic) : m_accent);
        setTextColour(m_title, palette.textStrong);
        setTextColour(m_subtitle, palette.textMuted);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = m_accent;
        wash.setAlphaF(0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        // The tinted square belongs to the header, not to the icon label. Child widgets are drawn
        // after their parent, so the glyph lands on top of it.
        painter.drawRoundedRect(QRectF(m_icon->geometry()), 16, 16);
        // QAbstractButton draws nothing by itself, so the keyboard focus ring has to be painted
        // here.
        if (hasFocus()) {
            painter.setPen(QPen(m_accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 20, 20);
        }
        // Moves the origin to the arrow's centre first, so that the rotation turns it in place.
        // The points form a downward arrow at 0 degrees, which points up at 180.
        painter.translate(width() - 30, height() / 2.0);
        painter.rotate(m_angle);
        painter.setPen(QPen(palette.textMuted, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(-6, -3), QPointF(0, 3), QPointF(6, -3)}));
    }

private:
    QPointer<ZoraluneSettingsPanel> m_panel;
    QColor m_accent;
    QLabel *m_icon = nullptr;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QVariantAnimation *m_turn = nullptr;
    qreal m_angle = 0;
};

namespace {

// Tells assistive technology that the header opens and closes a region.
class SettingsHeaderAccessible : public QAccessibleWidget
{
public:
    // The Button role is given explicitly, and QAccessibleWidget supplies the rest, such as the
    // name set on the header.
    explicit SettingsHeaderAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The cast holds because the factory below creates this interface for that header type
        // only. Collapsed is then set as the exact opposite, so the two flags cannot contradict
        // each other.
        state.expanded = static_cast<ZoraluneSettingsPanelHeader *>(widget())->expanded();
        state.collapsed = !state.expanded;
        return state;
    }
};

// Qt offers a factory the class names along an object's meta-object chain. The header has no
// Q_OBJECT macro, so it is reported as QAbstractButton, and that is the name to match. Adding the
// macro would put another name in front of it.
QAccessibleInterface *settingsHeaderAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QAbstractButton") || !object || !object->isWidgetType())
        return nullptr;
    // Many other buttons arrive under the same class name, so the real C++ type decides. Returning
    // null leaves those to the other factories.
    auto *header = dynamic_cast<ZoraluneSettingsPanelHeader *>(static_cast<QWidget *>(object));
    return header ? new SettingsHeaderAccessible(header) : nullptr;
}

} // namespace

// Icon and text are fixed at construction, and the minimum width and accessible name are derived
// from the text. A new text therefore needs a new chip, which is how the hero updates its own.
ZoraluneChip::ZoraluneChip(const QString &icon, const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(6);
    auto *iconLabel = viewsGlyph(icon, this, 14);
    setTextColour(iconLabel, kViewsTeal);
    m_label = viewsLabel(label, this, 13, true);
    m_label->setWordWrap(false);
    // The chip asks for its whole text (an ignored width left it an icon and a first word) and may
    // still be narrowed where the row has less room.
    m_label->setMinimumWidth(1);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextColour(m_label, Qt::white);
    row->addWidget(iconLabel);
    row->addWidget(m_label, 1);
    // Maximum lets the chip shrink below its size hint but not grow past it, so spare room in a
    // row goes to the row's stretch.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Half of the text's own width is the floor: a text 120 pixels wide gives a chip of at least
    // 60. It has to be measured after the label's font is set.
    setMinimumWidth(m_label->fontMetrics().horizontalAdvance(label) / 2);
    setAccessibleName(label);
}

QString ZoraluneChip::text() const
{
    return m_label->text();
}

void ZoraluneChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kViewsSlate);
    // A radius of half the height rounds the ends into full semicircles at whatever height the
    // chip gets.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
}

// The palette is taken from the parent once, during construction, so the parent should already sit
// under the view scope whose colours the heading is to use.
ZoraluneSectionHeading::ZoraluneSectionHeading(const QString &eyebrow, const QString &title, const QString &text,
                                               QWidget *parent)
    : QWidget(parent)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new ZoraluneEyebrow(eyebrow, this));
    auto *titleLabel = viewsLabel(title, this, 30, true);
    setTextColour(titleLabel, palette.textStrong);
    column->addWidget(titleLabel);
    auto *line = viewsLabel(text, this);
    setTextColour(line, palette.textMuted);
    column->addWidget(line);
}

// Takes over `picture` and `identity` by making them children of the picture column; either may be
// null and is then left out.
ZoraluneHero::ZoraluneHero(const QString &name, const QString &story, const QString &level,
                           std::function<void()> onPlay, bool starting, QWidget *picture, QWidget *identity,
                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zoralune-hero"));
    m_textColumn = new QWidget(this);
    auto *text = new QVBoxLayout(m_textColumn);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(8);
    m_eyebrow = new ZoraluneEyebrow(QStringLiteral("KESTROVA • A UNIVERSE OF DISCOVERY"), m_textColumn);
    text->addWidget(m_eyebrow);
    m_adventures = viewsLabel(QStringLiteral("The Adventures"), m_textColumn, 36, false, QStringLiteral("Kids"));
    m_ofName = viewsLabel(QString(), m_textColumn, 36, false, QStringLiteral("Kids"));
    text->addWidget(m_adventures);
    text->addWidget(m_ofName);
    m_yarla = viewsLabel(QStringLiteral("With Yarla, the cleverest cow in the Zoralune."), m_textColumn, 15, true);
    text->addWidget(m_yarla);
    m_ready = viewsLabel(QString(), m_textColumn, 15);
    text->addWidget(m_ready);
    m_chips = new QHBoxLayout();
    m_chips->setSpacing(8);
    text->addLayout(m_chips);
    // The callback is moved on to the journey button, and the hero keeps no copy. `starting` sets
    // whether that button begins in its busy state.
    m_button = new ZoraluneJourneyButton(std::move(onPlay), starting, m_textColumn);
    text->addWidget(m_button);
    text->addStretch(1);

    m_pictureColumn = new QWidget(this);
    auto *pictures = new QVBoxLayout(m_pictureColumn);
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->setSpacing(12);
    if (picture) {
        picture->setParent(m_pictureColumn);
        pictures->addWidget(picture, 0, Qt::AlignHCenter);
    }
    if (identity) {
        // The name card takes the hero's look: its colourful texts are white, which the classic
        // hero's near-white card would hide.
        identity->setParent(m_pictureColumn);
        pictures->addWidget(identity, 0, Qt::AlignHCenter);
    }
    pictures->addStretch(1);

    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    // The texts come after the columns because setTexts() writes to labels and the chip row made
    // above. arrange() then fills the outer layout, which has no items until that call.
    setTexts(name, story, level);
    arrange();
}

// Used by the constructor and for later changes alike. A name made only of spaces counts as empty,
// so the title then reads "of Explorer" and the greeting starts "Ready, Explorer?".
void ZoraluneHero::setTexts(const QString &name, const QString &story, const QString &level)
{
    const QString trimmed = name.trimmed();
    m_name = trimmed.isEmpty() ? QStringLiteral("Explorer") : trimmed;
    m_ofName->setText(QStringLiteral("of ") + m_name);
    m_ready->setText(QStringLiteral("Ready, %1?\nThere’s a whole universe to learn.").arg(m_name));
    // The chips are replaced rather than edited, since their minimum width and accessible name
    // come from the text they were built with. Deleting a widget also takes it out of its layout.
    delete m_levelChip;
    delete m_storyChip;
    m_levelChip = new ZoraluneChip(QStringLiteral("🌐"), QStringLiteral("Level ") + level, m_textColumn);
    m_storyChip = new ZoraluneChip(QStringLiteral("📖"), story.isEmpty() ? QStringLiteral("Choose your next story") : story,
                                   m_textColumn);
    m_chips->addWidget(m_levelChip);
    m_chips->addWidget(m_storyChip);
    m_chips->addStretch(1);
}

void ZoraluneHero::setStarting(bool starting)
{
    m_button->setBusy(starting);
}

void ZoraluneHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Switches between two columns from 720 pixels and a single stack below that. It runs on every
// resize, so it must return early while the form stays the same.
void ZoraluneHero::arrange()
{
    const bool wide = width() >= 720;
    // m_arranged forces the first pass: without it, a hero that starts narrow could match the
    // stored form and leave its layout empty.
    if (m_arranged && wide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = wide;
    // Both columns are taken out first because their order differs: text then picture when wide,
    // picture then text when stacked.
    m_layout->removeWidget(m_textColumn);
    m_layout->removeWidget(m_pictureColumn);
    const int margin = wide ? 36 : 24;
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(wide ? 28 : 20);
    if (wide) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        // The stretch factors share the width 6 to 5. At 720 pixels, margins of 36 on both sides
        // and a gap of 28 leave 620, or about 338 and 282, as far as the columns' own size limits
        // allow.
        m_layout->addWidget(m_textColumn, 6);
        m_layout->addWidget(m_pictureColumn, 5);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->addWidget(m_pictureColumn, 0, Qt::AlignHCenter);
        m_layout->addWidget(m_textColumn);
    }
    const int titleSize = wide ? 56 : 36;
    for (QLabel *label : {m_adventures, m_ofName}) {
        // Starts from the label's current font, so only the size changes and the family chosen at
        // construction stays.
        QFont font = label->font();
        font.setPixelSize(titleSize);
        label->setFont(font);
    }
}

void ZoraluneHero::paintEvent(QPaintEvent *)
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    setTextColour(m_adventures, palette.textStrong);
    setTextColour(m_ofName, palette.textStrong);
    setTextColour(m_ready, palette.text);
    setTextColour(m_eyebrow, zoraluneTextAccent(this, kViewsTeal));
    setTextColour(m_yarla, zoraluneTextAccent(this, kViewsGold));
    drawViewsCard(this, 28);
}

// The texts live in two places: the button's own text and accessible fields, and the labels that
// are seen. Keep them together. updateGeometry() is needed because the size hint depends on the
// labels.
void ZoraluneCrewAction::setTexts(const QString &title, const QString &subtitle)
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    updateGeometry();
}

// Name and description are set on the button itself, so assistive technology gets the tile as one
// control. The visible texts are separate child labels.
ZoraluneCrewAction::ZoraluneCrewAction(const QString &title, const QString &subtitle, const QString &icon,
                                       const QColor &accent, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_accent(accent), m_onTap(std::move(onTap))
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(196);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    auto *iconLabel = viewsGlyph(icon, this, 22);
    iconLabel->setObjectName(QStringLiteral("crew-icon"));
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setFixedSize(48, 48);
    // Its accent square is painted with the tile: a fill left to the label's palette came out in
    // the platform's white once the dashboard's style sheets reached the label.
    m_icon = iconLabel;
    column->addWidget(iconLabel);
    column->addStretch(1);
    m_title = viewsLabel(title, this, 19, true, QStringLiteral("Sen"));
    m_subtitle = viewsLabel(subtitle, this, 13, false, QStringLiteral("Sen"));
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // Lets the pointer pass through the labels, so hover, press and click reach the button
    // wherever the tile is touched.
    for (QLabel *label : {iconLabel, m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_scaleAnimation = new QVariantAnimation(this);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        update();
    });
    m_litAnimation = new QVariantAnimation(this);
    connect(m_litAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lit = value.toReal();
        update();
    });
    // The press effect follows the button's own signals, so the pointer, Space and click() all
    // produce it.
    connect(this, &QAbstractButton::pressed, this, [this] { animateTo(m_scaleAnimation, kPressedScale); });
    connect(this, &QAbstractButton::released, this, [this] { animateTo(m_scaleAnimation, 1.0); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a tile without an action has to be checked for
        // here.
        if (m_onTap)
            m_onTap();
    });
}

// The width is a fixed wish of 240. The height follows the tile's layout but does not go below
// 196, and the grid reads it to choose its row height.
QSize ZoraluneCrewAction::sizeHint() const
{
    return QSize(240, std::max(196, QAbstractButton::sizeHint().height()));
}

// Serves both animations. The one passed in decides which value is moved, and anything other than
// the scale animation is taken as the lit one. It starts from the present value: if the pointer
// leaves while m_lit is 0.4, the fade runs from 0.4 to 0.
void ZoraluneCrewAction::animateTo(QVariantAnimation *animation, qreal target)
{
    animation->stop();
    const int ms = motionMs(kTransitionMs);
    qreal &current = animation == m_scaleAnimation ? m_scale : m_lit;
    // The handlers that normally store the value and repaint do not run here, so both steps are
    // done directly.
    if (ms == 0) {
        current = target;
        update();
        return;
    }
    animation->setDuration(ms);
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

// The target is read from isLit() at the time of the call, so the enter, leave and focus handlers
// must change their flag before calling this.
void ZoraluneCrewAction::litChanged()
{
    animateTo(m_litAnimation, isLit() ? 1.0 : 0.0);
}

void ZoraluneCrewAction::keyPressEvent(QKeyEvent *event)
{
    // QAbstractButton reacts to Space but not to Return or Enter, so those are added here. click()
    // emits pressed, released and clicked, so the action runs through the same connection as a
    // mouse click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ZoraluneCrewAction::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    litChanged();
    QAbstractButton::enterEvent(event);
}

void ZoraluneCrewAction::leaveEvent(QEvent *event)
{
    m_hovered = false;
    litChanged();
    QAbstractButton::leaveEvent(event);
}

void ZoraluneCrewAction::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    litChanged();
    QAbstractButton::focusInEvent(event);
}

void ZoraluneCrewAction::focusOutEvent(QFocusEvent *event)
{
    m_focused = false;
    litChanged();
    QAbstractButton::focusOutEvent(event);
}

void ZoraluneCrewAction::paintEvent(QPaintEvent *)
{
    const bool classic = viewsClassic(this);
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    setTextColour(m_title, palette.textStrong);
    setTextColour(m_subtitle, palette.text);
    const QColor base = classic ? QColor(Qt::white) : kViewsNavy;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets by half of the 1.5 pixel border so that its outer edge is not cut off.
    const QRectF full = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // Moving the centre to the origin and back makes the tile shrink towards its middle rather
    // than its top left corner. Only painted shapes are scaled; the labels are child widgets and
    // keep their size.
    painter.translate(full.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-full.center());
    QLinearGradient gradient(full.topLeft(), full.bottomRight());
    // The accent's share in the top left corner grows from 12 % at rest to 23 % when fully lit,
    // fading to the plain base at the bottom right.
    gradient.setColorAt(0, blendOver(m_accent, 0.12 + 0.11 * m_lit, base));
    gradient.setColorAt(1, base);
    const QColor unlitBorder = blendOver(m_accent, 0.38, base);
    const QColor litBorder = classic ? kViewsNavy : m_accent;
    // The border does not blend: it changes colour halfway through the transition.
    painter.setPen(QPen(m_lit >= 0.5 ? litBorder : unlitBorder, 1.5));
    painter.setBrush(gradient);
    painter.drawRoundedRect(full, 22, 22);
    // The arrow at the far end of the icon row slides up and right by 12 % of its size when lit.
    const qreal arrowSize = 22;
    // Fully lit, this is 0.12 × 22 = 2.64 pixels, added to x and taken from y. At rest the arrow
    // runs from 40 up to 26 pixels below the tile's top edge.
    const qreal slide = 0.12 * arrowSize * m_lit;
    const QPointF origin(full.right() - 20 - arrowSize + slide, full.top() + 33 - slide);
    painter.setPen(QPen(!classic && m_lit > 0.5 ? m_accent : palette.textMuted, 2, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawLine(origin + QPointF(4, arrowSize - 4 - 11), origin + QPointF(arrowSize - 4, 4 - 11));
    painter.drawPolyline(QPolygonF({origin + QPointF(9, 4 - 11), origin + QPointF(arrowSize - 4, 4 - 11),
                                    origin + QPointF(arrowSize - 4, arrowSize - 9 - 11)}));
    // The icon's square stands where the (unscaled) label lies.
    painter.resetTransform();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    painter.drawRoundedRect(QRectF(m_icon->geometry()), 12, 12);
}

// Takes ownership of the tiles by making them children. There is no QLayout here: arrange() places
// them, and heightForWidth() tells a surrounding layout how tall the grid must be.
ZoraluneCrewActionGrid::ZoraluneCrewActionGrid(QList<QWidget *> views, QWidget *parent)
    : QWidget(parent), m_views(std::move(views))
{
    for (QWidget *view : std::as_const(m_views))
        view->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Four columns need both 1000 pixels and a text scale up to 19 / 14, about 1.36. At 1100 pixels a
// scale of 1.0 gives 14 and four columns, while 1.5 gives 21 and falls to two. The tiny addend
// absorbs rounding at the limit. The result is at least 1, so callers may divide by it.
int ZoraluneCrewActionGrid::columnsFor(int width, double textScale)
{
    if (width >= 1000 && 14.0 * textScale <= 19.0 + 1e-9)
        return 4;
    if (width >= 520)
        return 2;
    return 1;
}

// Must use the same columns, row height and gap as arrange(), or the tiles would not fit the
// height asked for.
int ZoraluneCrewActionGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width, textScaleFactor(this));
    // Rounds up, so a partly filled row counts: five tiles in two columns give (5 + 2 - 1) / 2 = 3
    // rows. An empty grid gives 0 rows and a height of 0.
    const int rows = int((m_views.size() + columns - 1) / columns);
    int rowHeight = 196;
    for (QWidget *view : m_views)
        rowHeight = std::max(rowHeight, view->sizeHint().height());
    return rows == 0 ? 0 : rows * rowHeight + (rows - 1) * kGap;
}

QSize ZoraluneCrewActionGrid::sizeHint() const
{
    // Before the grid has a width, 480 stands in, which is below 520 and so gives a single column.
    const int w = width() > 0 ? width() : 480;
    return QSize(w, heightForWidth(w));
}

void ZoraluneCrewActionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ZoraluneCrewActionGrid::arrange()
{
    m_columns = columnsFor(width(), textScaleFactor(this));
    // Gaps are taken off before dividing, and a width smaller than the gaps gives 0 instead of a
    // negative size. Pixels left over by the division stay empty at the right.
    const int cell = std::max(0, (width() - kGap * (m_columns - 1)) / m_columns);
    int rowHeight = 196;
    // All rows share the height of the tallest tile, so one long subtitle raises every row.
    for (QWidget *view : std::as_const(m_views))
        rowHeight = std::max(rowHeight, view->sizeHint().height());
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        const int row = int(i / m_columns);
        const int column = int(i % m_columns);
        m_views.at(i)->setGeometry(column * (cell + kGap), row * (rowHeight + kGap), cell, rowHeight);
    }
    const int wanted = heightForWidth(width());
    // Makes the surrounding layout reserve the full height. This can cause another resize, which
    // calls arrange() again; the comparison ends that cycle once the height is settled.
    if (minimumHeight() != wanted)
        setMinimumHeight(wanted);
}

ZoraluneArcadeLaunchpad::ZoraluneArcadeLaunchpad(std::function<void()> onPlay, std::function<void()> onStore,
                                                 std::function<void()> onWallet, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    auto *eyebrow = new ZoraluneEyebrow(QStringLiteral("EXPLORER LAUNCHPAD"), this);
    column->addWidget(eyebrow);
    auto *title = viewsLabel(QStringLiteral("Play, collect and make the Zoralune yours."), this, 30, false,
                             QStringLiteral("Kids"));
    column->addWidget(title);
    auto *line = viewsLabel(QStringLiteral("Choose where your next adventure begins."), this);
    column->addWidget(line);
    // The heading follows the look: a switch to the classic view recolours it at once.
    const auto colour = [this, eyebrow, title, line] {
        const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
        setTextColour(eyebrow, zoraluneTextAccent(this, kViewsTeal));
        setTextColour(title, palette.textStrong);
        setTextColour(line, palette.textMuted);
    };
    // Runs once for the starting colours, then again at each mode change. If no scope is found
    // above the launchpad, these first colours stay.
    colour();
    if (DashboardViewScope *scope = DashboardViewScope::nearest(this))
        connect(scope, &DashboardViewScope::modeChanged, this, colour);
    column->addSpacing(8);

    struct Card
    {
        const char *key;
        QString title;
        QString subtitle;
        QString icon;
        QColor accent;
        std::function<void()> action;
    };
    // Each callback is moved into its card and copied from there into its tile, so the list can go
    // when the constructor ends.
    const QList<Card> cards = {
        {"student-arcade-play", QStringLiteral("Arcade Play"), QStringLiteral("Jump into games and keep building your XP."),
         QStringLiteral("🎮"), kViewsTeal, std::move(onPlay)},
        {"student-arcade-store", QStringLiteral("Student's Store"),
         QStringLiteral("Spend Revez on avatars, skins, badges and themes."), QStringLiteral("🛍"), kViewsViolet,
         std::move(onStore)},
        {"student-revez-wallet", QStringLiteral("My Revez Wallet"),
         QStringLiteral("See earned Revez, spending, XP and achievements."), QStringLiteral("👛"), kViewsGold,
         std::move(onWallet)},
    };
    QList<QWidget *> views;
    for (const Card &card : cards) {
        // Created without a parent; the grid adopts the tiles below and deletes them with itself.
        auto *action = new ZoraluneCrewAction(card.title, card.subtitle, card.icon, card.accent, card.action);
        action->setObjectName(QString::fromLatin1(card.key));
        views.append(action);
    }
    m_grid = new ZoraluneCrewActionGrid(views, this);
    column->addWidget(m_grid);
}

void ZoraluneArcadeLaunchpad::paintEvent(QPaintEvent *)
{
    drawViewsCard(this, 28);
}

ZoraluneSettingsPanel::ZoraluneSettingsPanel(const QString &title, const QString &subtitle, const QString &eyebrow,
                                             const QString &icon, const QColor &accent, BodyBuilder bodyBuilder,
                                             QWidget *alwaysVisible, QWidget *parent)
    : QWidget(parent), m_title(title), m_builder(std::move(bodyBuilder)), m_alwaysVisible(alwaysVisible)
{
    // A function-local static runs its initialiser once, so the factory is installed a single time
    // however many panels are made. It stands before the header is created so that it is in place
    // when Qt first asks for the header's interface.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(settingsHeaderAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ZoraluneSettingsPanelHeader(this, title, subtitle, eyebrow, icon, accent);
    column->addWidget(m_header);
    // This holder is a sibling of the body holder, so its content stays in view while the panel is
    // closed.
    if (alwaysVisible) {
        auto *holder = new QWidget(this);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(18, 0, 18, 12);
        alwaysVisible->setParent(holder);
        holderLayout->addWidget(alwaysVisible);
        column->addWidget(holder);
    }
    m_bodyHolder = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyHolder);
    m_bodyLayout->setContentsMargins(18, 4, 18, 18);
    m_bodyHolder->hide();
    column->addWidget(m_bodyHolder);
    m_heightAnimation = new QVariantAnimation(this);
    // The opening is animated through the maximum height: the holder is capped, and the column
    // gives it no more than that.
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_bodyHolder->setMaximumHeight(value.toInt());
    });
    // Emitted when the animation reaches its end, not when stop() cuts it short, so a reversed
    // movement does not trigger the old ending. After opening, the cap is lifted so the body can
    // grow later; after closing, hiding takes its controls out of the tab order.
    connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_expanded)
            m_bodyHolder->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_bodyHolder->hide();
    });
    connect(m_header, &QAbstractButton::clicked, this, &ZoraluneSettingsPanel::headerClicked);
}

QAbstractButton *ZoraluneSettingsPanel::header() const
{
    return m_header;
}

void ZoraluneSettingsPanel::headerClicked()
{
    // Focus inside the panel is dropped before closing, so a field being edited gets its focus-out
    // event while it is still visible.
    if (m_expanded) {
        QWidget *focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    setExpanded(!m_expanded);
}

// Does nothing on an open panel, whereas setExpanded(true) would play the opening again from zero
// height and repeat the signal.
void ZoraluneSettingsPanel::reveal()
{
    if (!m_expanded)
        setExpanded(true);
}

void ZoraluneSettingsPanel::setExpanded(bool expanded)
{
    if (expanded && !m_built) {
        // Set before the builder runs, so the builder is called at most once, even if it returns
        // null or leads back into this method.
        m_built = true;
        if (m_builder) {
            m_body = m_builder(m_bodyHolder);
            if (m_body)
                m_bodyLayout->addWidget(m_body);
        }
    }
    // Must change before the animation and the accessibility event below, because the finished
    // handler and the header's expanded() both read it.
    m_expanded = expanded;
    m_header->turn(expanded);
    m_heightAnimation->stop();
    const int ms = motionMs(kAnimationMs);
    // Measured after the builder has run, so the first opening already takes the new body into
    // account.
    const int full = m_bodyHolder->sizeHint().height();
    if (expanded) {
        m_bodyHolder->show();
        if (ms == 0) {
            // Also undoes a cap of 0 that an earlier animated closing may have left behind.
            m_bodyHolder->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_heightAnimation->setDuration(ms);
            m_heightAnimation->setStartValue(0);
            m_heightAnimation->setEndValue(full);
            // Capped at zero before the animation starts, so the body does not flash at full
            // height.
            m_bodyHolder->setMaximumHeight(0);
            m_heightAnimation->start();
        }
    } else if (ms == 0) {
        m_bodyHolder->hide();
    } else {
        m_heightAnimation->setDuration(ms);
        // Starts from the height now on screen, not the full one, so closing a panel that has
        // opened only to 100 pixels runs from 100 to 0.
        m_heightAnimation->setStartValue(m_bodyHolder->height());
        m_heightAnimation->setEndValue(0);
        m_heightAnimation->start();
    }
    // The flags here mark which states changed, not their new values, so both are true for opening
    // and closing alike. The new values are read from the header's interface.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(m_header, changed);
    QAccessible::updateAccessibility(&event);
    Q_EMIT expandedChanged(expanded);
}

void ZoraluneSettingsPanel::paintEvent(QPaintEvent *)
{
    drawViewsCard(this, 24);
}

#include "moc_zoralune_views.cpp"
