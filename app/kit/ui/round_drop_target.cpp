/*
 * Draws a round bin that swells while a map card hovers over it and passes a dropped card's data
 * to a callback. The drag handlers switch the hover flag, which moves one progress value between 0
 * and 1, by animation where blur is allowed and at once where it isn't. Size, border, fill and
 * glow are worked out from that value whenever they are needed, so they stay in step with one
 * another.
 */
#include "kit/ui/round_drop_target.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/adaptive_card_shadow.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/ui_capabilities.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Both sizes leave the same 15 pixel ring around the picture: (120 - 90) / 2 at rest and (140 -
// 110) / 2 under a hover.
constexpr qreal kIdlePicture = 90;
constexpr qreal kHoverPicture = 110;
constexpr qreal kIdleBorderAlpha = 0.6;
constexpr qreal kHoverBorderAlpha = 0.9;
constexpr qreal kIdleFillAlpha = 0.15;
constexpr qreal kHoverFillAlpha = 0.3;
constexpr qreal kBorderWidth = 3;
constexpr qreal kLabelGap = 6;
// Room around the circle for its shadows, which would otherwise be cut at the widget's edge.
constexpr qreal kSideMargin = 24;
constexpr qreal kTopMargin = 16;
constexpr qreal kBottomMargin = 8;

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

// Replaces the alpha rather than scaling it, so a caller that wants to fade a colour passes its
// present alpha times a share.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// Built-in pictures are named by their asset key ("assets/images/..."), compiled in under ":/".
QPixmap loadPicture(const QString &assetPath)
{
    // An empty path gives a null pixmap, which paintEvent() leaves out: the bin is then a plain
    // tinted circle.
    if (assetPath.isEmpty())
        return {};
    if (assetPath.startsWith(QLatin1Char(':')) || assetPath.startsWith(QLatin1Char('/')))
        return QPixmap(assetPath);
    return QPixmap(QStringLiteral(":/") + assetPath);
}

QFont labelFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

RoundDropTarget::RoundDropTarget(QString label, QString imageAssetPath, QColor color, AcceptCallback onAccept,
                                 QWidget *parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_picture(loadPicture(imageAssetPath)),
      m_color(std::move(color)),
      m_onAccept(std::move(onAccept)),
      m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("RoundDropTarget"));
    setAcceptDrops(true);
    // The bold font is set on the widget itself, so the metrics behind sizeHint() and
    // labelHeight() measure the same text the painter draws.
    setFont(labelFont(font()));

    // The card shadow is painted around the circle's shape, as the shared card shadow describes it.
    const std::unique_ptr<QGraphicsDropShadowEffect> cardShadow(adaptiveCardShadow());
    // Only the effect's values are kept; the effect is not installed on the widget and is
    // destroyed when the constructor ends.
    m_cardShadow = Shadow{cardShadow->color(), cardShadow->offset(), cardShadow->blurRadius(), 0};
    m_glow = UiCapabilities::allowBlur() ? Shadow{withAlpha(m_color, 0.25), QPointF(0, 2), 12, 3}
                                         : Shadow{withAlpha(m_color, 0.12), QPointF(0, 2), 4, 0};

    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
}

qreal RoundDropTarget::circleDiameter() const
{
    return lerp(kIdleDiameter, kHoverDiameter, m_progress);
}

bool RoundDropTarget::animating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

int RoundDropTarget::labelHeight() const
{
    return fontMetrics().height();
}

QSize RoundDropTarget::sizeHint() const
{
    // At rest the circle asks for 120 + 2 * 24 = 168 pixels of width, under a full hover for 188;
    // a longer label widens it further.
    const qreal circleWidth = circleDiameter() + 2 * kSideMargin;
    const int labelWidth = fontMetrics().horizontalAdvance(m_label) + 8;
    const qreal height = kTopMargin + circleDiameter() + kLabelGap + labelHeight() + kBottomMargin;
    return QSize(qMax(qCeil(circleWidth), labelWidth), qCeil(height));
}

// The top edge stays put, so the circle grows sideways and downwards and pushes the label down
// with it.
QRectF RoundDropTarget::circleRect() const
{
    const qreal diameter = circleDiameter();
    return QRectF((width() - diameter) / 2, kTopMargin, diameter, diameter);
}

void RoundDropTarget::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    const qreal target = hovering ? 1 : 0;
    m_animation->stop();
    if (!UiCapabilities::allowBlur()) {
        setProgress(target);
        return;
    }
    // Starts from the progress reached so far: a card that leaves at 0.4 shrinks the bin from
    // there, without a jump to the full hover look.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void RoundDropTarget::setProgress(qreal progress)
{
    // A fuzzy comparison doesn't work against 0, which is the resting value, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    // The size hint depends on the progress, so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

void RoundDropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!MapDragPayload::fromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setHovering(true);
}

void RoundDropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    // The payload was checked on entry, and the hover flag carries that answer through the moves.
    if (!m_hovering) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void RoundDropTarget::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHovering(false);
    event->accept();
}

void RoundDropTarget::dropEvent(QDropEvent *event)
{
    const std::optional<QVariantMap> payload = MapDragPayload::fromMimeData(event->mimeData());
    // A drop isn't followed by a leave event, so the hover look has to end here, also for a
    // payload that is refused.
    setHovering(false);
    if (!payload) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_onAccept)
        m_onAccept(*payload);
}

void RoundDropTarget::paintCircleShadow(QPainter &painter, const QRectF &circle, const Shadow &shadow)
{
    // Skips the glow at rest, when its alpha has been scaled down to 0.
    if (shadow.color.alpha() == 0)
        return;
    const QPointF centre = circle.center() + shadow.offset;
    const qreal radius = circle.width() / 2 + shadow.spread;
    // A blurred disc: its edge falls off as the normal distribution's tail, two sigmas each side.
    const qreal sigma = qMax<qreal>(shadow.blurRadius / 2, 0.5);
    // For the full blurred glow on a 140 pixel circle: radius 70 + 3 = 73, sigma 12 / 2 = 6, outer
    // 73 + 12 = 85. Half the colour's alpha is left at 73 / 85, about 0.86 of the way out, and
    // none at the rim.
    const qreal outer = radius + 2 * sigma;
    static constexpr std::array<std::pair<qreal, qreal>, 5> kFalloff{
        {{-2, 0.977}, {-1, 0.841}, {0, 0.5}, {1, 0.159}, {2, 0}}};
    QRadialGradient gradient(centre, outer);
    gradient.setColorAt(0, shadow.color);
    for (const auto &[sigmas, share] : kFalloff) {
        // Gradient stops must lie in 0..1; the lower bound matters when the blur is wide beside
        // the radius.
        const qreal at = qMax<qreal>(radius + sigmas * sigma, 0) / outer;
        gradient.setColorAt(at, withAlpha(shadow.color, shadow.color.alphaF() * share));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

void RoundDropTarget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = circleRect();

    paintCircleShadow(painter, circle, m_cardShadow);
    // The glow grows in with the hover look.
    Shadow glow = m_glow;
    // Halfway through, an alpha of 0.25 becomes 0.125, and the offset, blur and spread are halved
    // too.
    glow.color = withAlpha(glow.color, glow.color.alphaF() * m_progress);
    glow.offset *= m_progress;
    glow.blurRadius *= m_progress;
    glow.spread *= m_progress;
    paintCircleShadow(painter, circle, glow);

    painter.setPen(QPen(withAlpha(m_color, lerp(kIdleBorderAlpha, kHoverBorderAlpha, m_progress)), kBorderWidth));
    painter.setBrush(withAlpha(m_color, lerp(kIdleFillAlpha, kHoverFillAlpha, m_progress)));
    // A pen is centred on its outline, so moving in by half its width, 1.5 pixels, keeps the whole
    // border inside the circle.
    const qreal inset = kBorderWidth / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));

    if (!m_picture.isNull()) {
        const qreal size = lerp(kIdlePicture, kHoverPicture, m_progress);
        const QRectF pictureRect(circle.center().x() - size / 2, circle.center().y() - size / 2, size, size);
        QPainterPath clip;
        clip.addEllipse(pictureRect);
        painter.save();
        painter.setClipPath(clip);
        // The picture covers the circle without distortion: 200 x 100 in a 90 pixel square becomes
        // 180 x 90, and the clip cuts 45 pixels off each side.
        const QSizeF scaled = QSizeF(m_picture.size()).scaled(pictureRect.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(pictureRect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                           m_picture, QRectF(m_picture.rect()));
        // Lifts the round clip, which would otherwise cut off the label below.
        painter.restore();
    }

    const QRectF labelRect(0, circle.bottom() + kLabelGap, width(), labelHeight());
    const DashboardViewScope::Look look = DashboardViewScope::of(this);
    if (look.palette->isClassic()) {
        painter.setPen(look.palette->textStrong);
    } else {
        // The shadow copy goes first, one pixel lower, so that the white words land on top of it.
        painter.setPen(QColor::fromRgba(DashboardColour::dropLabelShadow));
        painter.drawText(labelRect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, m_label);
        painter.setPen(Qt::white);
    }
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, m_label);
}

#include "moc_round_drop_target.cpp"
