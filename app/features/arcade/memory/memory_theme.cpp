/*
 * Supplies the shared look of the memory game: its font, its line icons, and the backdrop, panel,
 * buttons and stat tiles its screens are built from. The widgets take their content and callbacks
 * in the constructor and paint their own surfaces, with colours from MemoryColour. Buttons given
 * an empty callback disable themselves and are painted faded. The audio buttons are the one part
 * that follows outside state: they are rebuilt whenever the controller reports a change.
 */
#include "features/arcade/memory/memory_theme.h"

#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "core/error_zone.h"
#include "kit/ui/star_path.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace memory_look {

QString fontFamily()
{
    return QStringLiteral("Sen");
}

QFont font(double pixelSize, QFont::Weight weight, const QWidget *widget)
{
    return LessonFonts::font(fontFamily(), pixelSize, weight, widget);
}

namespace {

// Shared by the music icons, so the crossed-out one is exactly the same note with a slash over it.
// The brush is left filled afterwards; the slash is a line, which ignores it.
void mtNote(QPainter &painter, const QColor &colour)
{
    painter.drawLine(QPointF(10, 17), QPointF(10, 5));
    painter.drawLine(QPointF(10, 5), QPointF(18, 3));
    painter.drawLine(QPointF(18, 3), QPointF(18, 15));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(7.5, 17.5), 2.5, 2);
    painter.drawEllipse(QPointF(15.5, 15.5), 2.5, 2);
}

// Fills the body and then clears the brush, so that strokes added by the caller start without a
// fill.
void mtSpeakerBody(QPainter &painter, const QColor &colour)
{
    QPainterPath body;
    body.moveTo(4, 9);
    body.lineTo(8, 9);
    body.lineTo(13, 5);
    body.lineTo(13, 19);
    body.lineTo(8, 15);
    body.lineTo(4, 15);
    body.closeSubpath();
    painter.setBrush(colour);
    painter.drawPath(body);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

// Most of the drawing lambdas hold the colour by reference, so they have to run before this call
// returns.
QIcon icon(Icon kind, const QColor &colour)
{
    switch (kind) {
    case Icon::back:
        return LessonIcons::arrowBack(colour);
    case Icon::play:
        return LessonIcons::play(colour);
    case Icon::check:
        return LessonIcons::check(colour);
    case Icon::lock:
        return LessonIcons::drawn(colour, [](QPainter &p) {
            p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
            // Qt measures arc angles in sixteenths of a degree, counterclockwise from three
            // o'clock, so this is the upper half of the ellipse. It ends at (8, 10) and (16, 10),
            // where the two short lines carry it down to the body at 11.
            p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
            p.drawLine(QPointF(8, 10), QPointF(8, 11));
            p.drawLine(QPointF(16, 10), QPointF(16, 11));
        });
    case Icon::musicNote:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) { mtNote(p, colour); });
    case Icon::musicOff:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            mtNote(p, colour);
            p.drawLine(QPointF(3, 3), QPointF(21, 21));
        });
    case Icon::speaker:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            mtSpeakerBody(p, colour);
            // Both waves sweep from -60 to 60 degrees, the side facing away from the speaker, and
            // both are centred on height 12 like the body.
            p.drawArc(QRectF(12, 8, 6, 8), -60 * 16, 120 * 16);
            p.drawArc(QRectF(12, 5, 10, 14), -60 * 16, 120 * 16);
        });
    case Icon::speakerOff:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            mtSpeakerBody(p, colour);
            p.drawLine(QPointF(16, 9), QPointF(21, 15));
            p.drawLine(QPointF(21, 9), QPointF(16, 15));
        });
    case Icon::timer:
        return LessonIcons::drawn(colour, [](QPainter &p) {
            p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
            p.drawLine(QPointF(12, 13.5), QPointF(12, 9));
            p.drawLine(QPointF(9.5, 3), QPointF(14.5, 3));
        });
    case Icon::tap:
        return LessonIcons::drawn(colour, [](QPainter &p) {
            p.drawRoundedRect(QRectF(9, 4, 4, 12), 2, 2);
            p.drawRoundedRect(QRectF(7, 11, 11, 10), 3, 3);
        });
    case Icon::sparkles:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            p.setBrush(colour);
            p.drawPath(starPath(QPointF(10, 13), 7, 4, 0.3));
            p.drawPath(starPath(QPointF(18, 6), 3.5, 4, 0.3));
        });
    case Icon::target:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
            p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
            p.setBrush(colour);
            p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
        });
    case Icon::star:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            p.setBrush(colour);
            p.drawPath(starPath(QPointF(12, 12.5), 10, 5, 0.45));
        });
    case Icon::image:
        return LessonIcons::drawn(colour, [](QPainter &p) {
            p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
            p.drawEllipse(QPointF(9, 10), 1.6, 1.6);
            p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 13), QPointF(14, 16), QPointF(20, 11)}));
        });
    case Icon::text:
        return LessonIcons::drawn(colour, [](QPainter &p) {
            p.drawPolyline(QPolygonF({QPointF(5, 19), QPointF(10, 5), QPointF(15, 19)}));
            p.drawLine(QPointF(7, 14), QPointF(13, 14));
            p.drawLine(QPointF(17, 13), QPointF(20, 13));
        });
    case Icon::zida:
        return LessonIcons::drawn(colour, [&colour](QPainter &p) {
            QPainterPath bolt;
            bolt.moveTo(13, 2);
            bolt.lineTo(5, 13);
            bolt.lineTo(11, 13);
            bolt.lineTo(10, 22);
            bolt.lineTo(19, 10);
            bolt.lineTo(13, 10);
            bolt.closeSubpath();
            p.setBrush(colour);
            p.drawPath(bolt);
        });
    }
    // Reached only by a value outside the cases above, which gets a null icon.
    return {};
}

} // namespace memory_look

namespace mlook = memory_look;

MemoryBackdrop::MemoryBackdrop(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("memory-backdrop"));
    QPalette palette = this->palette();
    // Setting a role without a colour group covers the active, inactive and disabled groups alike.
    // Child widgets inherit these colours unless they set their own.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor::fromRgba(MemoryColour::darkPurple));
    setPalette(palette);
    setFont(memory_look::font(15, QFont::Normal, this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The memory game's expedition is part of the built-in table.
    const ZoraluneExpedition expedition = ZoraluneExpedition::find(QStringLiteral("memory_match")).value();
    m_galaxy = new zoralune::ZoraluneBackdrop(child, expedition, true, this);
    // The layout holds the galaxy only; the child was handed to it above, and m_child just
    // remembers which widget that was.
    layout->addWidget(m_galaxy);
}

MemoryPanel::MemoryPanel(QWidget *child, int padding, QColor colour, QWidget *parent)
    : QFrame(parent), m_colour(colour)
{
    auto *layout = new QVBoxLayout(this);
    // Room below for the shadow.
    layout->setContentsMargins(padding, padding, padding, padding + 6);
    // A null child gives an empty panel with its margins in place.
    if (child)
        layout->addWidget(child);
}

void MemoryPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side leaves room for the outer half of the 2-pixel border. The bottom
    // gives up 6 more, the same amount the layout reserves for the shadow.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -7);
    QColor shadow = QColor::fromRgba(MemoryColour::purple);
    // Three faint copies, at alpha 18, 13 and 8 and shifted down by 2, 4 and 6 pixels, overlap
    // into a soft edge that is darkest next to the card. The last shift uses up the 6 pixels
    // reserved below.
    for (int i = 0; i < 3; ++i) {
        shadow.setAlpha(18 - i * 5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.translated(0, 2 + i * 2), kRadius, kRadius);
    }
    // Painted last so the card covers the shadow copies and only their lower rim shows.
    painter.setBrush(m_colour);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRoundedRect(card, kRadius, kRadius);
}

MemoryIconButton::MemoryIconButton(mlook::Icon icon, const QString &tooltip, std::function<void()> onPressed, bool active,
                                   QWidget *parent)
    : QToolButton(parent), m_active(active), m_onPressed(std::move(onPressed))
{
    setIcon(memory_look::icon(icon, active ? QColor(Qt::white) : QColor::fromRgba(MemoryColour::darkPurple)));
    setIconSize(QSize(24, 24));
    setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as the name assistive technology reads.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Tests the member, since the parameter has been moved from by now.
    setEnabled(bool(m_onPressed));
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void MemoryIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The style's own painting is replaced, so the disabled state has to be shown here.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setPen(QPen(QColor::fromRgba(MemoryColour::lilac), 1));
    painter.setBrush(m_active ? QColor::fromRgba(MemoryColour::purple) : QColor(Qt::white));
    // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const QRect iconRect(QPoint(0, 0), iconSize());
    // Shifts the icon's rectangle so both centres coincide. In a 48 by 48 button the integer
    // centres are 23 and 11, which puts the 24-pixel icon at 12.
    icon().paint(&painter, iconRect.translated(rect().center() - iconRect.center()));
}

MemoryAudioButtons::MemoryAudioButtons(GameAudioController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // A null controller is accepted: nothing is connected, and the first rebuild shows both
    // buttons off and disabled.
    if (controller)
        connect(controller, &GameAudioController::changed, this, &MemoryAudioButtons::rebuild);
    rebuild();
}

// Replaces both buttons with new ones that match the controller's present state. It runs once from
// the constructor and again on each change.
void MemoryAudioButtons::rebuild()
{
    // The old buttons may be running the click that led here.
    for (MemoryIconButton *old : {m_music, m_effects}) {
        if (!old)
            continue;
        m_layout->removeWidget(old);
        // deleteLater waits for the event loop, so the old button is hidden now to keep it from
        // showing beside its replacement.
        old->hide();
        old->deleteLater();
    }
    GameAudioController *controller = m_controller.data();
    const bool loaded = controller && controller->isLoaded();
    const bool music = controller && controller->musicEnabled();
    const bool effects = controller && controller->effectsEnabled();
    std::function<void()> toggleMusic;
    std::function<void()> toggleEffects;
    // Until the controller is loaded the callbacks stay empty, which makes the new buttons
    // disabled.
    if (loaded) {
        // The callbacks hold a guarded pointer because the controller may be destroyed while the
        // buttons live on; a click then does nothing.
        QPointer<GameAudioController> guarded = controller;
        toggleMusic = [guarded] {
            if (guarded)
                ErrorZone::launch(guarded->toggleMusic(), guarded);
        };
        toggleEffects = [guarded] {
            if (guarded)
                ErrorZone::launch(guarded->toggleEffects(), guarded);
        };
    }
    // The icon shows the present state, while the tooltip names what a click will do.
    m_music = new MemoryIconButton(music ? mlook::Icon::musicNote : mlook::Icon::musicOff,
                                   music ? QStringLiteral("Turn music off") : QStringLiteral("Turn music on"),
                                   toggleMusic, music, this);
    m_effects = new MemoryIconButton(effects ? mlook::Icon::speaker : mlook::Icon::speakerOff,
                                     effects ? QStringLiteral("Turn sound effects off")
                                             : QStringLiteral("Turn sound effects on"),
                                     toggleEffects, effects, this);
    m_music->setObjectName(QStringLiteral("memory-music"));
    m_effects->setObjectName(QStringLiteral("memory-effects"));
    m_layout->addWidget(m_music);
    m_layout->addWidget(m_effects);
}

MemoryPlayButton::MemoryPlayButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QPushButton(label, parent), m_onPressed(std::move(onPressed))
{
    setFont(memory_look::font(18, QFont::Bold, this));
    setIcon(memory_look::icon(mlook::Icon::play, Qt::white));
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    // As with the icon button, the member is tested because the parameter is already moved from.
    setEnabled(bool(m_onPressed));
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

QSize MemoryPlayButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 24 is the icon and the 64 covers the 10-pixel gap plus 27 pixels on either side. The
    // height grows past 56 only when a text line is taller than 28 pixels; the ledge is added
    // below the face in both cases.
    return QSize(metrics.horizontalAdvance(text()) + 24 + 64, std::max(56, metrics.height() + 28) + kLedgeHeight);
}

QSize MemoryPlayButton::minimumSizeHint() const
{
    // Does not depend on the label, so a layout may make the button narrower than its hint.
    return QSize(120, 56 + kLedgeHeight);
}

void MemoryPlayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The darker base starts one ledge height down and is painted first, so what the face leaves
    // uncovered shows as the ledge.
    const QRectF base = QRectF(rect()).adjusted(0, kLedgeHeight, 0, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(MemoryColour::ledge));
    painter.drawRoundedRect(base, 20, 20);
    // Released, the face stops a ledge height above the bottom. Pressed, its top drops by one
    // pixel less than that and its bottom reaches the widget's edge, so the ledge disappears and
    // the button looks pushed in.
    const QRectF face = QRectF(rect()).adjusted(0, down ? kLedgeHeight - 1 : 0, 0, down ? 0 : -kLedgeHeight);
    painter.setBrush(QColor::fromRgba(MemoryColour::purple));
    painter.drawRoundedRect(face, 20, 20);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int total = iconSize().width() + 10 + textWidth;
    // Icon, gap and text are centred as one group. On a face 200 wide with a label of 100 the
    // group is 24 + 10 + 100 = 134, so the icon starts at 33 and the text at 67.
    const double left = face.center().x() - total / 2.0;
    const QRectF iconRect(left, face.center().y() - iconSize().height() / 2.0, iconSize().width(), iconSize().height());
    icon().paint(&painter, iconRect.toRect());
    painter.setPen(Qt::white);
    painter.setFont(font());
    // The two spare pixels keep rounding from clipping the last letter.
    painter.drawText(QRectF(iconRect.right() + 10, face.top(), textWidth + 2, face.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

MemoryStat::MemoryStat(mlook::Icon icon, const QString &label, const QString &value, QColor colour, QWidget *parent)
    : QFrame(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    row->setSpacing(8);
    auto *glyph = new QLabel(this);
    // Rendered once to a fixed 22-pixel pixmap, so the icon does not follow later colour changes.
    glyph->setPixmap(memory_look::icon(icon, QColor::fromRgba(MemoryColour::darkPurple)).pixmap(22, 22));
    row->addWidget(glyph);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_value = new QLabel(value, this);
    // Plain text, so a value or label containing markup is shown literally.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(memory_look::font(20, QFont::Bold, this));
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(memory_look::font(12, QFont::Normal, this));
    column->addWidget(m_value);
    column->addWidget(m_label);
    row->addLayout(column);
}

QString MemoryStat::value() const
{
    // The label widget is the only place the text is kept, so what is returned is what is shown.
    return m_value->text();
}

QString MemoryStat::label() const
{
    return m_label->text();
}

void MemoryStat::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    // Drawn without an outline, so the tile can fill its rectangle to the edge with no inset.
    // QFrame's own painting is not called, so no frame appears around it.
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
