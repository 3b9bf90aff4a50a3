/*
 * Paints a reward card whose badges, rays and comets all follow one progress value, m_t, from 0 to
 * 1. New feedback first goes through refresh(), which sets the height and the accessible name;
 * once the widget is visible, decideFlight() either runs the animation or jumps to the resting
 * card. A single layout calculation, metrics(), serves the height, the badge rectangles and the
 * painting, so whatever changes the texts or fonts must be followed by refresh(). With no burst to
 * show, the widget has no height and paints nothing.
 */
#include "features/rewards/ledger/rewards/section_reward_burst.h"
#include "kit/ui/star_path.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/shared/revez_text.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/role_alpha.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBurstPadding = 20.0;
constexpr double kBurstGap = 12.0;

double burstClamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Cubic ease-out: fast at first, then slowing. Halfway through, 0.5 gives 1 - 0.125 = 0.875.
double burstDecelerate(double v)
{
    const double u = 1.0 - v;
    return 1.0 - u * u * u;
}

QPainterPath burstStarPath(QPointF centre, double outer)
{
    return starPath(centre, outer, 4, 0.3);
}

// Replaces the colour's own alpha instead of multiplying it.
QColor burstWithAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(burstClamp01(opacity)));
    return colour;
}

QFont burstFont(const QString &family, double pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

// Layout for one width. A badge rectangle stays empty when its amount is not above zero, and
// paintEvent() skips the badge on that sign.
struct SectionRewardBurst::Metrics
{
    QFont titleFont;
    QFont subtitleFont;
    QFont badgeFont;
    QRectF title;
    QRectF subtitle;
    QRectF xpBadge;
    QRectF revezBadge;
    double height = 0;
};

SectionRewardBurst::SectionRewardBurst(QWidget *parent, int flightMs)
    : QWidget(parent)
    , m_flightMs(flightMs)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A coin image that cannot be loaded or decoded leaves m_coin null, and paintBadge() then
    // draws the SVG coin instead.
    try {
        m_coin = QImage::fromData(AssetManifestCache::loadAsset(QStringLiteral("assets/images/arcade/revez_coin.png")));
    } catch (const AppException &) {
        m_coin = QImage();
    }
    refresh();
}

SectionRewardBurst::~SectionRewardBurst() = default;

void SectionRewardBurst::setFeedback(std::optional<SectionRewardFeedback> feedback)
{
    m_feedback = std::move(feedback);
    refresh();
    // While hidden, the flight is left undecided; showEvent() decides it, so the animation is not
    // spent where nobody sees it.
    if (isVisible())
        decideFlight();
}

void SectionRewardBurst::setAfrikaans(bool afrikaans)
{
    if (m_afrikaans == afrikaans)
        return;
    m_afrikaans = afrikaans;
    refresh();
}

bool SectionRewardBurst::showsBurst() const
{
    return m_feedback && m_feedback->showsBurst();
}

bool SectionRewardBurst::isPendingFeedback() const
{
    return m_feedback && m_feedback->isPending();
}

QString SectionRewardBurst::title() const
{
    if (isPendingFeedback())
        return m_afrikaans ? QStringLiteral("Afdeling voltooi!") : QStringLiteral("Section complete!");
    return m_afrikaans ? QStringLiteral("Belonings ontsluit!") : QStringLiteral("Rewards unlocked!");
}

QString SectionRewardBurst::subtitle() const
{
    if (isPendingFeedback())
        return m_afrikaans ? QStringLiteral("Geskatte belonings · Beskikbaar ná sinkronisering")
                           : QStringLiteral("Estimated rewards · Available after sync");
    return m_afrikaans ? QStringLiteral("Jy het dit verdien!") : QStringLiteral("You earned this!");
}

qint64 SectionRewardBurst::xpAmount() const
{
    if (!m_feedback)
        return 0;
    return isPendingFeedback() ? m_feedback->pendingXp() : m_feedback->xpAwarded();
}

qint64 SectionRewardBurst::revezAmount() const
{
    if (!m_feedback)
        return 0;
    return isPendingFeedback() ? m_feedback->pendingRevezUnits() : m_feedback->revezAwardedUnits();
}

// Speaks the final amounts at once, even while the painted figures are still counting up.
QString SectionRewardBurst::announcement() const
{
    return QStringLiteral("%1 +%2 XP, +%3 Revez. %4")
        .arg(title(), QString::number(xpAmount()), revezText(revezAmount()), subtitle());
}

// Stacks title, badges and subtitle downwards from y = 20. At width 320 and text scale 1 the inner
// width is 280 and a badge is (280 - 12) / 2 = 134 wide: two badges start at x = 20 and 166, a
// single one is centred at x = 93.
SectionRewardBurst::Metrics SectionRewardBurst::metrics(double width) const
{
    Metrics m;
    const double scale = textScaleFactor(this);
    m.titleFont = burstFont(LessonLook::displayFamily(), 22 * scale, true);
    m.subtitleFont = burstFont(LessonLook::textFamily(), 12 * scale, false);
    m.badgeFont = burstFont(LessonLook::textFamily(), 14 * scale, true);

    const double inner = std::max(0.0, width - 2 * kBurstPadding);
    const int wrap = Qt::AlignHCenter | Qt::TextWordWrap;
    double y = kBurstPadding;
    // The huge height leaves the wrapped text free to take as many lines as it needs.
    const double titleHeight = QFontMetricsF(m.titleFont).boundingRect(QRectF(0, 0, inner, 1e6), wrap, title()).height();
    m.title = QRectF(kBurstPadding, y, inner, titleHeight);
    y += titleHeight + kBurstGap;

    // On a narrow card or with strongly enlarged text, the badges go one above the other at full
    // inner width.
    const bool sideBySide = width >= 300 && scale <= 1.4;
    const double badgeWidth = sideBySide ? (inner - kBurstGap) / 2 : inner;
    // Icon over amount, so a half-width badge still fits "+0.125 Revez".
    const double badgeHeight = 10 + 40 + 4 + QFontMetricsF(m.badgeFont).height() + 10;
    const bool xp = xpAmount() > 0;
    const bool revez = revezAmount() > 0;
    if (sideBySide) {
        const int count = (xp ? 1 : 0) + (revez ? 1 : 0);
        double x = kBurstPadding + (inner - (count * badgeWidth + (count - 1) * kBurstGap)) / 2;
        if (xp) {
            m.xpBadge = QRectF(x, y, badgeWidth, badgeHeight);
            x += badgeWidth + kBurstGap;
        }
        if (revez)
            m.revezBadge = QRectF(x, y, badgeWidth, badgeHeight);
        // With no badge there is no row to skip, and the subtitle follows the title directly.
        if (count > 0)
            y += badgeHeight + kBurstGap;
    } else {
        if (xp) {
            m.xpBadge = QRectF(kBurstPadding, y, badgeWidth, badgeHeight);
            y += badgeHeight + kBurstGap;
        }
        if (revez) {
            m.revezBadge = QRectF(kBurstPadding, y, badgeWidth, badgeHeight);
            y += badgeHeight + kBurstGap;
        }
    }

    const double subtitleHeight =
        QFontMetricsF(m.subtitleFont).boundingRect(QRectF(0, 0, inner, 1e6), wrap, subtitle()).height();
    m.subtitle = QRectF(kBurstPadding, y, inner, subtitleHeight);
    // Rounded up because callers cast the height to int; cutting the fraction off would shave the
    // bottom padding.
    m.height = std::ceil(y + subtitleHeight + kBurstPadding);
    return m;
}

QRectF SectionRewardBurst::xpBadgeRect() const
{
    return showsBurst() ? metrics(width()).xpBadge : QRectF();
}

QRectF SectionRewardBurst::revezBadgeRect() const
{
    return showsBurst() ? metrics(width()).revezBadge : QRectF();
}

QSize SectionRewardBurst::sizeHint() const
{
    if (!showsBurst())
        return QSize(0, 0);
    // A widget not yet laid out may be very narrow, which would wrap the texts into a far too tall
    // hint. resizeEvent() sets the height for the real width later.
    const int w = std::max(width(), 320);
    return QSize(w, static_cast<int>(metrics(w).height));
}

QSize SectionRewardBurst::minimumSizeHint() const
{
    return showsBurst() ? QSize(0, height()) : QSize(0, 0);
}

void SectionRewardBurst::refresh()
{
    setFixedHeight(showsBurst() ? static_cast<int>(metrics(width()).height) : 0);
    const QString name = showsBurst() ? announcement() : QString();
    // Setting the name notifies assistive technology, so a refresh that leaves the text as it was
    // stays silent.
    if (accessibleName() != name)
        setAccessibleName(name);
    updateGeometry();
    update();
}

bool SectionRewardBurst::isFlying() const
{
    return m_flight && m_flight->state() == QAbstractAnimation::Running;
}

// Runs a flight at most once for each token in a row. A new token plays if takeFlight() grants it
// and motion is not reduced; a known token leaves the current state alone, unless reduced motion
// now asks for the end state.
void SectionRewardBurst::decideFlight()
{
    if (!m_feedback)
        return;
    const bool reduced = ReducedMotion::enabled();
    const std::shared_ptr<RewardFlight> token = m_feedback->flight();
    if (token != m_lastToken) {
        m_lastToken = token;
        // takeFlight() stands first so that it is called under reduced motion too; swapping the
        // operands would skip the call.
        if (m_feedback->takeFlight() && !reduced) {
            if (!m_flight) {
                m_flight = new QVariantAnimation(this);
                m_flight->setStartValue(0.0);
                m_flight->setEndValue(1.0);
                m_flight->setDuration(m_flightMs);
                connect(m_flight, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                    m_t = value.toDouble();
                    update();
                });
            }
            // New feedback may arrive during a running flight, so the old run is stopped and
            // progress goes back to 0 before the restart.
            m_flight->stop();
            m_t = 0.0;
            m_flight->start();
            update();
            return;
        }
    } else if (!reduced) {
        return;
    }
    // Reached when the flight was not granted or motion is reduced: the card goes straight to its
    // resting state.
    finishFlight();
}

void SectionRewardBurst::finishFlight()
{
    if (m_flight)
        m_flight->stop();
    // At 1 the badges sit in place with full amounts, and paintEvent() leaves out rays and comets.
    m_t = 1.0;
    update();
}

void SectionRewardBurst::motionSettingsChanged()
{
    if (isVisible())
        decideFlight();
}

void SectionRewardBurst::seekFlightForTesting(double t)
{
    // Stopped first, or the next animation tick would overwrite the chosen progress.
    if (m_flight)
        m_flight->stop();
    m_t = burstClamp01(t);
    update();
}

void SectionRewardBurst::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The layout is brought up to date before the flight starts, since feedback or width may have
    // changed while hidden.
    refresh();
    decideFlight();
}

void SectionRewardBurst::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_flight) {
        m_flight->stop();
        delete m_flight.data();
    }
    // A later show with the same token makes decideFlight() return early, so progress must already
    // be at the end; otherwise the card would reappear frozen in mid-flight.
    m_t = 1.0;
}

void SectionRewardBurst::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (showsBurst()) {
        // A new width can wrap the texts differently and so change the height. setFixedHeight()
        // can bring another resize event, but metrics() depends on the width alone, so the
        // comparison ends the loop.
        const int wanted = static_cast<int>(metrics(width()).height);
        if (height() != wanted)
            setFixedHeight(wanted);
    }
}

void SectionRewardBurst::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refresh();
}

void SectionRewardBurst::paintEvent(QPaintEvent *)
{
    if (!showsBurst())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics(width());

    // Inset by 1 so that the 2 wide border, centred on the outline, is not cut off at the widget's
    // edge.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0.0, QColor::fromRgba(LessonColour::rewardCardTop));
    gradient.setColorAt(1.0, QColor::fromRgba(LessonColour::rewardCardBottom));
    painter.setPen(QPen(LessonLook::revezGold(), 2));
    painter.setBrush(gradient);
    painter.drawRoundedRect(card, 24, 24);

    painter.setPen(Qt::white);
    painter.setFont(m.titleFont);
    painter.drawText(m.title, Qt::AlignHCenter | Qt::TextWordWrap, title());
    painter.setPen(QColor::fromRgba(LessonColour::cardText));
    painter.setFont(m.subtitleFont);
    painter.drawText(m.subtitle, Qt::AlignHCenter | Qt::TextWordWrap, subtitle());

    // The badges wait until m_t = 0.22 and arrive at 0.77. At m_t = 0.495 the linear part is 0.5,
    // which eases to c = 0.875.
    const double c = burstDecelerate(burstClamp01((m_t - 0.22) / 0.55));
    painter.setFont(m.badgeFont);
    if (!m.xpBadge.isEmpty())
        paintBadge(painter, m.xpBadge, true, c);
    if (!m.revezBadge.isEmpty())
        paintBadge(painter, m.revezBadge, false, c);

    if (m_t < 1.0)
        paintStars(painter);
}

// The arrival value c drives place, size, opacity and figure together. At c = 0 the badge is 48 to
// the side (XP left, Revez right), 24 higher, at 0.7 of its size and nearly transparent; at c = 1
// it fills its rest rectangle.
void SectionRewardBurst::paintBadge(QPainter &painter, const QRectF &rest, bool xp, double c) const
{
    const QColor colour = xp ? LessonLook::success() : LessonLook::revezGold();
    double swell = 1.0;
    // Half a sine wave, so the swell begins and ends at 1 without a jump; its peak is 1.08 at m_t
    // = 0.74.
    if (m_t > 0.6 && m_t < 0.88)
        swell = 1.0 + 0.08 * std::sin(M_PI * (m_t - 0.6) / 0.28);
    const double scale = (0.7 + 0.3 * c) * swell;
    const double side = xp ? -1.0 : 1.0;

    painter.save();
    const QPointF centre = rest.center();
    // The origin moves to the badge's centre, so scaling grows it from the middle and the boxes
    // below are laid out around zero.
    painter.translate(centre.x() + side * 48 * (1 - c), centre.y() - 24 * (1 - c));
    painter.scale(scale, scale);
    painter.setOpacity(0.15 + 0.85 * c);
    const QRectF box(-rest.width() / 2, -rest.height() / 2, rest.width(), rest.height());

    if (m_t < 1.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(burstWithAlpha(colour, 0.35 * (1.0 - m_t)));
        painter.drawRoundedRect(box.adjusted(-8, -8, 8, 8), 24, 24);
    }
    painter.setPen(QPen(colour, 2));
    painter.setBrush(roleAt(LessonColour::veil, 28));
    painter.drawRoundedRect(box, 16, 16);

    // The 10 above, 40 of icon and 4 of gap repeat the badge height sum in metrics(); change both
    // together or the amount no longer fits.
    const QRectF icon(-20, box.top() + 10, 40, 40);
    if (xp) {
        QPixmap sparkle = QIcon(QStringLiteral(":/assets/images/icons/sparkle.svg")).pixmap(QSize(32, 32));
        {
            // SourceIn keeps the icon's shape and replaces its colour. The inner block ends this
            // painter before the pixmap is drawn.
            QPainter tint(&sparkle);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(sparkle.rect(), colour);
        }
        painter.drawPixmap(icon.adjusted(4, 4, -4, -4).toRect(), sparkle);
    } else {
        painter.save();
        painter.translate(icon.center());
        // The coin makes three quarters of a turn on its way in and stands upright at c = 1.
        painter.rotate(-270.0 * (1.0 - c));
        const QRectF local(-20, -20, 40, 40);
        if (!m_coin.isNull())
            painter.drawImage(local, m_coin);
        else
            QIcon(QStringLiteral(":/assets/images/icons/coin.svg")).paint(&painter, local.toRect());
        painter.restore();
    }

    const qint64 amount = xp ? xpAmount() : revezAmount();
    // The figure counts up with the arrival: an amount of 40 shows 35 at c = 0.875 and 40 at c =
    // 1. Revez is rounded in its units, before being turned into text.
    const qint64 shown = std::llround(static_cast<double>(amount) * c);
    const QString text = xp ? QStringLiteral("+%1 XP").arg(shown) : QStringLiteral("+%1 Revez").arg(revezText(shown));
    painter.setPen(colour);
    painter.drawText(QRectF(box.left() + 6, icon.bottom() + 4, box.width() - 12, box.bottom() - icon.bottom() - 8),
                     Qt::AlignHCenter | Qt::AlignTop, text);
    painter.restore();
}

// Draws a ring, 24 rays and two comets over the card. Spread e is complete at t = 0.8, while fade
// f starts at 0.45 and reaches 0 at t = 1, so nothing vanishes abruptly when paintEvent() stops
// calling this.
void SectionRewardBurst::paintStars(QPainter &painter) const
{
    const double t = m_t;
    const double w = width();
    const double h = height();
    const double e = burstDecelerate(burstClamp01(t / 0.8));
    const double f = 1.0 - burstClamp01((t - 0.45) / 0.55);
    const QColor gold = LessonLook::revezGold();
    const QColor green = LessonLook::success();
    const QPointF centre(w / 2, h * 0.48);

    painter.save();
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(burstWithAlpha(gold, 0.24 * f), 2 * (1 - t)));
    const double ring = 0.6 * std::min(w, h) * e + 8;
    painter.drawEllipse(centre, ring, ring);

    // Added to both ends of a ray, so the whole ray sinks, slowly at first: 8 at e = 0.5 and 32 at
    // e = 1.
    const double drop = 32 * e * e;
    // The tail trails the tip by 0.14 of the way: at e = 0.5 a ray spans 0.36 to 0.5. Early on,
    // the tail is held at the centre.
    const double startReach = std::max(0.0, e - 0.14);
    for (int i = 0; i < 24; ++i) {
        // Steps of 15 degrees from -60 to 285 cover the full circle once.
        const double angle = qDegreesToRadians(i * 15.0 - 60.0);
        // Reach varies from 0.72 to 1.02 in a cycle of four, so the tips do not form an even oval.
        const double g = 0.72 + 0.1 * (i % 4);
        const double dx = std::cos(angle) * 0.55 * w * g;
        const double dy = std::sin(angle) * 0.55 * h * g;
        const QPointF tip(centre.x() + dx * e, centre.y() + dy * e + drop);
        const QPointF start(centre.x() + dx * startReach, centre.y() + dy * startReach + drop);
        const QColor colour = i % 2 == 1 ? gold : green;
        const bool major = i % 3 == 0;
        QLinearGradient fade(start, tip);
        fade.setColorAt(0.0, burstWithAlpha(colour, 0.0));
        fade.setColorAt(1.0, burstWithAlpha(colour, f));
        painter.setPen(QPen(QBrush(fade), major ? 3.0 : 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(start, tip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(burstWithAlpha(colour, f));
        if (major)
            painter.drawPath(burstStarPath(tip, (4 + (i % 4)) * f));
        else
            painter.drawEllipse(tip, 2 * f, 2 * f);
    }

    for (int k = 0; k < 2; ++k) {
        // Each comet flies for 0.7 of the progress, the second starting 0.14 later: they end at t
        // = 0.7 and 0.84. Outside its own span a comet is not drawn.
        const double p = (t - 0.14 * k) / 0.7;
        if (p <= 0.0 || p >= 1.0)
            continue;
        // The path starts 20 left of the widget and ends 20 right of it, with a control point
        // above the top edge, so the comet enters and leaves out of sight on an arc.
        const QPointF from(-20, h * (k == 0 ? 0.7 : 0.3));
        const QPointF to(w + 20, h * (k == 0 ? 0.2 : 0.7));
        const QPointF control(w * 0.45, -0.15 * h);
        const double q = 1 - p;
        const QPointF head = q * q * from + 2 * q * p * control + p * p * to;
        // Derivative of the quadratic Bézier curve above, which gives the flight direction the
        // tail is laid against.
        QPointF tangent = 2 * q * (control - from) + 2 * p * (to - control);
        const double length = std::hypot(tangent.x(), tangent.y());
        // A zero-length tangent has no direction; a fixed one avoids dividing by zero.
        tangent = length > 0 ? tangent / length : QPointF(1, 0);
        const QColor colour = k == 0 ? gold : green;
        for (int j = 0; j < 8; ++j) {
            const double strength = 1.0 - j / 9.0;
            // Segments start 6 apart but are 7 long, so they overlap and leave no gaps. Strength
            // falls from 1 at the head to 2/9 at the eighth, thinning and fading the tail.
            const QPointF segStart = head - tangent * (6.0 * j);
            painter.setPen(QPen(burstWithAlpha(colour, strength * f), strength * 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(segStart, segStart - tangent * 7.0);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(burstWithAlpha(colour, f));
        painter.drawPath(burstStarPath(head, 7));
    }
    painter.restore();
}

#include "moc_section_reward_burst.cpp"
