/*
 * Draws the sign-in screen's small visual parts: line icons, a button with a busy indicator and a
 * message banner. Each icon starts in drawGlyph as strokes on a fixed grid, is scaled by
 * AuthGlyphs::pixmap, and is cached by AuthGlyphs::icon with a dimmed disabled version. The busy
 * button derives its animation from two facts, busy and visible, and paints the arc at the angle
 * last reported. The banner draws its icon lazily through the same pixmap path and is visible only
 * while it holds a message.
 */
#include "screens/auth_screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVariantAnimation>

#include <map>
#include <tuple>

namespace {
// Glyphs are drawn on a 24-unit grid.
void drawGlyph(QPainter &p, AuthGlyph glyph, const QColor &colour)
{
    // The width is in grid units and scales with the painter: at size 20 a stroke is 2 * 20 / 24,
    // about 1.7 logical pixels.
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case AuthGlyph::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        // The dot is filled instead of outlined. The painter is left in this state, which is fine
        // as long as it draws a single glyph.
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
        break;
    case AuthGlyph::mail:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF{QPointF(3.5, 7), QPointF(12, 13), QPointF(20.5, 7)});
        break;
    case AuthGlyph::lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // QPainter::drawArc counts in sixteenths of a degree, anticlockwise from three o'clock.
        // This upper half ends at mid-height of its box, 3.5 + 12 / 2 = 9.5, and the two short
        // lines carry it down to the body at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
        break;
    case AuthGlyph::eye:
    case AuthGlyph::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (glyph == AuthGlyph::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case AuthGlyph::person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14, 15, 13), 0, 180 * 16);
        break;
    case AuthGlyph::verified: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(20, 5.5);
        shield.cubicTo(20, 13, 17, 18.5, 12, 21.5);
        shield.cubicTo(7, 18.5, 4, 13, 4, 5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawPolyline(QPolygonF{QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)});
        break;
    }
    case AuthGlyph::restart:
        // From 100 degrees a sweep of 290 ends at 390, which is 30, leaving a gap of 70 degrees at
        // the upper right. The arrowhead sits at the 100-degree end.
        p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
        p.drawPolyline(QPolygonF{QPointF(6.5, 2.5), QPointF(9.5, 4.5), QPointF(7, 7.5)});
        break;
    case AuthGlyph::face:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawArc(QRectF(8, 9, 8, 7), 200 * 16, 140 * 16);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(9, 9.5), 1.2, 1.2);
        p.drawEllipse(QPointF(15, 9.5), 1.2, 1.2);
        break;
    case AuthGlyph::location: {
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        pin.cubicTo(6, 15, 5, 12, 5, 9.5);
        // QPainterPath takes whole degrees, unlike drawArc. The negative sweep runs clockwise over
        // the top, from (5, 9.5) to (19, 9.5), where the next curve goes on.
        pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        pin.cubicTo(19, 12, 18, 15, 12, 21.5);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case AuthGlyph::google: {
        QFont font;
        font.setBold(true);
        font.setPixelSize(19);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("G"));
        break;
    }
    }
}
} // namespace

QPixmap AuthGlyphs::pixmap(AuthGlyph glyph, const QColor &colour, int size)
{
    // Twice the pixels at a device ratio of 2 keeps the logical size: for size 20 the pixmap is 40
    // by 40, and the scale of 20 / 24 fits the grid into 20 units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    drawGlyph(painter, glyph, colour);
    return pixmap;
}

QIcon AuthGlyphs::icon(AuthGlyph glyph, const QColor &colour, int size)
{
    // The screen asks for the same few icons on every change of its state (and both forms share
    // most of them): each is drawn once and then shared. Pixmaps live on the GUI thread only.
    static std::map<std::tuple<int, quint64, int>, QIcon> s_drawn;
    // The key holds the colour with its alpha, so two shades that differ only in opacity get
    // separate entries.
    const std::tuple<int, quint64, int> key(int(glyph), quint64(colour.rgba64()), size);
    if (const auto found = s_drawn.find(key); found != s_drawn.end())
        return found->second;
    QIcon icon(pixmap(glyph, colour, size));
    QColor dimmed = colour;
    // The opacity is replaced, not multiplied. Supplying a disabled pixmap keeps Qt from
    // generating its own greyed one.
    dimmed.setAlphaF(0.4f);
    icon.addPixmap(pixmap(glyph, dimmed, size), QIcon::Disabled);
    s_drawn.emplace(key, icon);
    return icon;
}

AuthBusyButton::AuthBusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_indicator(palette().buttonText().color()), m_spin(new QVariantAnimation(this))
{
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // Loops until stopped, one turn every 900 ms.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

void AuthBusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    syncSpin();
    update();
}

void AuthBusyButton::syncSpin()
{
    // A hidden button does not keep the animation running; if it is still busy when shown again,
    // the spin resumes.
    if (m_busy && isVisible())
        m_spin->start();
    else
        m_spin->stop();
}

void AuthBusyButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    syncSpin();
}

void AuthBusyButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    // Qt updates the visible flag before it delivers show and hide events, so syncSpin already
    // reads the new state here.
    syncSpin();
}

void AuthBusyButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the style option loses its label and icon; the button's own text() stays, and the frame
    // is drawn as usual.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = 18;
    const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.setPen(QPen(m_indicator, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Positive angles run anticlockwise, so the minus sign makes the arc turn clockwise. It spans
    // 270 degrees and leaves a quarter open.
    painter.drawArc(box, int(-m_angle * 16), 270 * 16);
}

AuthBanner::AuthBanner(const QString &textName, const QColor &colour, QWidget *parent)
    : QFrame(parent), m_colour(colour), m_icon(new QLabel), m_text(new QLabel)
{
    // The name must be set before the style sheet, whose selector is built from objectName().
    setObjectName(textName + QStringLiteral("-box"));
    QColor tint = colour;
    tint.setAlphaF(0.14f);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, %5); border: 1px solid %6; border-radius: 10px; }"
                                 "QFrame#%1 QLabel { color: %6; background: transparent; border: none; }")
                      .arg(objectName())
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alphaF())
                      .arg(colour.name()));
    m_icon->setAlignment(Qt::AlignTop);
    m_text->setObjectName(textName);
    // Markup in a message is shown literally instead of being interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    hide();
}

void AuthBanner::setMessage(const std::optional<QString> &message)
{
    // Most banners are never shown: the icon is drawn the first time one is.
    if (message && m_icon->pixmap().isNull())
        m_icon->setPixmap(AuthGlyphs::pixmap(AuthGlyph::info, m_colour, 20));
    // No message clears the label and hides the box, so message() returns an empty string. A
    // present but empty string still shows the box.
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString AuthBanner::message() const
{
    return m_text->text();
}

#include "moc_auth_screen_widgets.cpp"
