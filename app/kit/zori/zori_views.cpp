/*
 * Builds the family pages' small widgets from plain labels, tinted icons and custom painting.
 * Composed widgets arrange their labels in layouts, while the panel, the orb and the coin draw
 * themselves, reading shared colours at paint time. Colours put into style sheets and icon labels
 * are fixed at construction instead. Decorative parts are hidden from screen readers, so the
 * containing widget's accessible name has to carry the meaning. Where a widget takes a callback,
 * it is copied into the click connection.
 */
#include "kit/zori/zori_views.h"

#include "kit/zori/zori_accessible.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_press.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_scale.h"
#include "kit/zori/zori_colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// Works on its own copy, so a theme colour passed in is unchanged. The alpha replaces the colour's
// previous alpha; it does not multiply it.
QColor zoriAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// The parent must not be null, because its pixel ratio decides the pixmap's resolution. The pixmap
// is made once and does not follow later theme changes.
QLabel *zoriIconLabel(const QIcon &icon, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(zoriTintedPixmap(icon, size, colour, parent->devicePixelRatioF()));
    hideFromScreenReaders(label);
    return label;
}
} // namespace

ParentSurface::ParentSurface(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("parent-surface"));
    ZoriLook::applyTo(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZoriBackdrop(child, this));
}

ZoriPanel::ZoriPanel(QWidget *child, const QColor &accent, int inset, QWidget *parent) : QFrame(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("zori-panel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_column->setSpacing(10);
    // A null child leaves the column empty for a subclass to fill, as ZoriEmpty does through
    // column().
    if (child)
        m_column->addWidget(child);
}

void ZoriPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the centre of the 1 wide border on pixel centres, which keeps
    // straight edges sharp and inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor surface = ZoriLook::theme().card;
    QLinearGradient tint(area.topLeft(), area.bottomRight());
    // Mixed per channel into one colour instead of painting a translucent layer. A surface channel
    // of 1.0 with an accent channel of 0.2 gives 0.94 + 0.012 = 0.952.
    tint.setColorAt(0, QColor::fromRgbF(surface.redF() * 0.94f + m_accent.redF() * 0.06f,
                                        surface.greenF() * 0.94f + m_accent.greenF() * 0.06f,
                                        surface.blueF() * 0.94f + m_accent.blueF() * 0.06f));
    tint.setColorAt(1, surface);
    QPainterPath path;
    path.addRoundedRect(area, kRadius, kRadius);
    painter.fillPath(path, tint);
    painter.setPen(QPen(zoriAlpha(m_accent, 0.19), 1));
    // The painter has no brush set, so this draws the outline and leaves the gradient visible.
    painter.drawPath(path);
}

ZoriSection::ZoriSection(const QString &title, const QString &actionLabel, std::function<void()> onAction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zori-section"));
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 20, 0, 10);
    m_row->setSpacing(8);
    m_heading = plainLabel(QString(), this, QStringLiteral("zori-section-title"));
    markHeading(m_heading);
    m_heading->setText(title);
    m_heading->setAccessibleName(title);
    m_heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    m_row->addWidget(m_heading, 1);
    // Without a callback there is no button, even if a label was given, and actionButton() stays
    // null.
    if (onAction) {
        const QString label = actionLabel.trimmed().isEmpty() ? QStringLiteral("See all") : actionLabel;
        // A button reads a single & as a shortcut marker. Doubling it makes "Arts & Crafts" appear
        // as written, while the accessible name below keeps the undoubled text.
        m_action = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        m_action->setObjectName(QStringLiteral("zori-section-action"));
        m_action->setFlat(true);
        m_action->setAccessibleName(label);
        connect(m_action, &QPushButton::clicked, this, [onAction] { onAction(); });
        m_row->addWidget(m_action, 0, Qt::AlignVCenter);
    }
}

bool ZoriSection::stacked() const
{
    return m_row->direction() == QBoxLayout::TopToBottom;
}

// Run on show as well as on resize, because the text scale can change while the width does not. At
// scale 1.5 a width of 400 stacks; a width of 480, or a scale of exactly 1.4, stays side by side.
void ZoriSection::relayout()
{
    const bool stack = stacksAt(width(), textScaleFactor(this));
    m_row->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In the stacked direction the left alignment keeps the button at its natural width; without
    // an alignment it would stretch across the section.
    if (m_action)
        m_row->setAlignment(m_action, stack ? Qt::AlignLeft : Qt::AlignVCenter);
}

void ZoriSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ZoriSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

ZoriNotice::ZoriNotice(const QString &message, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("zori-notice"));
    const QColor learning = ZoriLook::theme().learning;
    // The object name selector confines the border and background to the frame, so the labels
    // inside don't inherit them. HexArgb is needed because the default colour name drops the alpha
    // and would give a solid fill.
    setStyleSheet(QStringLiteral("#zori-notice { background: %1; border: 1px solid %2; border-radius: 18px; }")
                      .arg(zoriAlpha(learning, 0.10).name(QColor::HexArgb), zoriAlpha(learning, 0.30).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(zoriIconLabel(zoriIcon(QStringLiteral("info")), 22, learning, this), 0, Qt::AlignTop);
    m_text = plainLabel(message, this, QStringLiteral("zori-notice-text"));
    row->addWidget(m_text, 1);
    setAccessibleName(message);
}

QString ZoriNotice::message() const
{
    return m_text->text();
}

void ZoriNotice::setMessage(const QString &message)
{
    // Setting the same message again is silent, so callers can repeat it without screen readers
    // hearing it twice.
    if (message == m_text->text())
        return;
    m_text->setText(message);
    // The name has to change before announce(), because the alert points at this widget and a
    // reader may fetch its name in response.
    setAccessibleName(message);
    announce();
}

void ZoriNotice::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    announce();
}

// The signal goes out whether or not assistive technology is running, and carries the text held by
// the label at that moment.
void ZoriNotice::announce()
{
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(m_text->text());
}

ZoriEmpty::ZoriEmpty(const QString &title, const QString &message, const QIcon &icon, QWidget *parent)
    : ZoriPanel(nullptr, ZoriLook::theme().accent, 16, parent)
{
    setObjectName(QStringLiteral("zori-empty"));
    column()->addWidget(zoriIconLabel(icon, 26, ZoriLook::theme().accent, this));
    QLabel *heading = plainLabel(title, this, QStringLiteral("zori-empty-title"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    column()->addWidget(heading);
    column()->addWidget(plainLabel(message, this, QStringLiteral("zori-empty-text")));
}

// The button itself paints nothing: a child panel supplies the look, and the button supplies the
// click, focus and accessible name. A missing callback leaves the row disabled.
ZoriDestination::ZoriDestination(const QString &title, const QString &subtitle, const QIcon &icon,
                                 const QColor &accent, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("zori-destination"));
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setEnabled(bool(onTap));
    setCursor(Qt::PointingHandCursor);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 10);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *badge = zoriIconLabel(icon, 22, accent, content);
    // Enlarges the 22 label to 40 while the pixmap keeps its size, centred. The radius of 20 is
    // half of 40, which makes the background a circle.
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(zoriAlpha(accent, 0.18).name(QColor::HexArgb)));
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    QLabel *heading = plainLabel(title, content, QStringLiteral("zori-destination-title"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(heading);
    QLabel *line = plainLabel(subtitle, content, QStringLiteral("zori-destination-subtitle"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ZoriLook::theme().mutedText.name()));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(zoriIconLabel(zoriIcon(QStringLiteral("chevron_right")), 20, ZoriLook::theme().mutedText, content));
    // The button already gives title and subtitle as its name and description; leaving these
    // labels exposed would have them read twice.
    for (QLabel *label : {heading, line})
        hideFromScreenReaders(label);
    m_panel = new ZoriPanel(content, accent, 14, this);
    // Lets presses pass through the panel and everything in it, so the whole card acts as one
    // button.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(m_panel);
}

QSize ZoriDestination::sizeHint() const
{
    return layout()->sizeHint();
}

// Empty on purpose: QAbstractButton leaves painting pure virtual, and the child panel does the
// drawing.
void ZoriDestination::paintEvent(QPaintEvent *)
{
}

// m_selection starts at its final value, so an orb created as selected appears that way without
// animating. The avatar becomes a child that ignores the mouse, leaving clicks to the orb, and it
// gets its geometry in resizeEvent().
ZoriOrb::ZoriOrb(const QIcon &icon, const QString &label, const QColor &accent, bool selected, int size,
                 std::function<void()> onTap, QWidget *avatar, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_accent(accent), m_selected(selected), m_size(size), m_avatar(avatar),
      m_selection(selected ? 1.0 : 0.0)
{
    setObjectName(QStringLiteral("zori-orb"));
    markSelectableButton(this, selected);
    setText(label);
    setAccessibleName(label);
    setEnabled(bool(onTap));
    setFixedSize(size, size);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    if (m_avatar) {
        m_avatar->setParent(this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromScreenReaders(m_avatar);
    }
    m_press = new ZoriPressScale(this, 0.94, 110);
    m_select = new QVariantAnimation(this);
    connect(m_select, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toReal();
        update();
    });
}

// Starts from the current value, not from 0 or 1, so a change in mid-animation doesn't jump: an
// orb deselected at 0.6 runs from 0.6 down to 0. When the motion setting gives no duration, the
// end value applies at once.
void ZoriOrb::animateSelection(qreal to)
{
    m_select->stop();
    const int ms = ZoriLook::motion(this, 180);
    if (ms <= 0) {
        m_selection = to;
        update();
        return;
    }
    m_select->setStartValue(m_selection);
    m_select->setEndValue(to);
    m_select->setDuration(ms);
    m_select->start();
}

qreal ZoriOrb::pressScale() const
{
    return m_press->scale();
}

// isSelected() and the accessible state change immediately, while selection() and the painted ring
// follow over the animation.
void ZoriOrb::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    markSelectableButton(this, selected);
    animateSelection(selected ? 1.0 : 0.0);
}

QSize ZoriOrb::sizeHint() const
{
    return QSize(m_size, m_size);
}

void ZoriOrb::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_avatar)
        m_avatar->setGeometry(rect().adjusted(4, 4, -4, -4));
}

void ZoriOrb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZoriTheme &theme = ZoriLook::theme();
    // Pressing shrinks the drawing, not the widget, so the click area and layout stay put. A 100
    // orb at scale 0.94 draws a 94 circle starting at 3, 3.
    const qreal size = m_size * m_press->scale();
    const QRectF circle((width() - size) / 2.0, (height() - size) / 2.0, size, size);
    QRadialGradient gradient(circle.center(), size / 2);
    gradient.setColorAt(0, zoriAlpha(m_accent, 0.35 + 0.35 * m_selection));
    gradient.setColorAt(1, theme.card);
    painter.setBrush(gradient);
    // The ring's colour switches halfway through the animation, while its width grows smoothly
    // from 1 to 2.
    const QColor ring = m_selection > 0.5 ? theme.child : zoriAlpha(m_accent, 0.40);
    const qreal ringWidth = 1.0 + m_selection;
    painter.setPen(QPen(ring, ringWidth));
    // The stroke is centred on the ellipse's edge, so insetting by the ring's width keeps its
    // outer half from being clipped.
    painter.drawEllipse(circle.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth));
    if (!m_avatar) {
        // At least 1, so that a tiny orb never asks for an empty pixmap. A circle of 94 gives
        // 37.6, rounded to 38.
        const int iconSize = std::max(1, int(std::round(size * 0.40)));
        painter.drawPixmap(QPointF(circle.center().x() - iconSize / 2.0, circle.center().y() - iconSize / 2.0),
                           zoriTintedPixmap(m_icon, iconSize, theme.text, devicePixelRatioF()));
    }
}

ZoriCoin::ZoriCoin(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setObjectName(QStringLiteral("zori-coin"));
    setFixedSize(size, size);
    hideFromScreenReaders(this);
}

void ZoriCoin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim is 2 wide and extends 1 beyond the ellipse, so this inset leaves room for it and for
    // smoothing.
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(ZoriColour::coinTop));
    gradient.setColorAt(1, QColor::fromRgba(ZoriColour::coinBottom));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor::fromRgba(ZoriColour::coinRim), 2));
    painter.drawEllipse(circle);
    const int iconSize = std::max(1, int(std::round(m_size * 0.55)));
    painter.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0),
                       zoriTintedPixmap(zoriIcon(QStringLiteral("sparkle")), iconSize,
                                        QColor::fromRgba(ZoriColour::coinIcon), devicePixelRatioF()));
}

// One flag picks colour, icon and wording together, so they can't disagree; all are fixed at
// construction.
ZoriWorldLabel::ZoriWorldLabel(bool revezWorld, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zori-world-label"));
    const ZoriTheme &theme = ZoriLook::theme();
    const QColor colour = revezWorld ? theme.revez : theme.accent;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(zoriIconLabel(zoriIcon(revezWorld ? QStringLiteral("rocket") : QStringLiteral("sparkle")), 16, colour, this));
    m_text = plainLabel(revezWorld ? QStringLiteral("Zoralune · Revez") : QStringLiteral("Family Solar System · Reduz"), this,
                        QStringLiteral("zori-world-label-text"));
    m_text->setWordWrap(false);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colour.name()));
    row->addWidget(m_text);
    row->addStretch(1);
}

QString ZoriWorldLabel::text() const
{
    return m_text->text();
}
