/*
 * Draws and animates a single card from a progress number, 0 for the back and 1 for the face,
 * which update() moves towards a target. Callers ask for a flip and wait on a shared result that
 * completeFlip() fires on arrival, on an instant flip or on removal. render() places a cached
 * picture of the side shown and has renderSide() rebuild it only when something it depends on has
 * changed. Taps are merely forwarded to the callback; the card never turns itself over.
 */
#include "features/arcade/memory/memory_card.h"

#include "features/arcade/hub/platform/games/cognitive_pattern_painter.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "features/services/game_kit/engine/scale_effect.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The arcade missions' pattern drawing, in its own colours (the card's teal is one of them).
void paintCognitivePattern(QPainter &painter, const QString &label, const QColor &, double side)
{
    CognitivePatternPainter(label).paint(painter, QRectF(0, 0, side, side));
}

// One painter is shared by all cards and created on first use. It is returned by reference so that
// setPatternPainter() can replace it in place.
MemoryCard::PatternPainter &patternPainterSlot()
{
    static MemoryCard::PatternPainter painter = paintCognitivePattern;
    return painter;
}

// Counts painter changes. Each cached picture remembers the count it was drawn under, which is how
// a card notices that its picture is out of date.
int &patternPainterCounter()
{
    static int generation = 0;
    return generation;
}

int patternPainterGeneration()
{
    return patternPainterCounter();
}

// Mixes channel by channel: t = 0 gives `from`, t = 1 gives `to`. Alpha is not carried over, so
// the result is opaque.
QColor memoryCardBlend(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

QColor memoryCardAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

std::unique_ptr<ScaleEffect> memoryCardScaleStep(double to, double seconds, QEasingCurve curve)
{
    return std::make_unique<ScaleEffect>(to, seconds, std::move(curve));
}

} // namespace

void MemoryCard::setPatternPainter(PatternPainter painter)
{
    // An empty function falls back to the default here, so drawFace() finds something to call.
    patternPainterSlot() = painter ? std::move(painter) : PatternPainter(paintCognitivePattern);
    ++patternPainterCounter();
}

MemoryCard::MemoryCard(QString pairKey, QString label, QImage faceImage, std::optional<QRectF> spriteRect,
                       QImage backImage, std::function<void(MemoryCard &)> onTap)
    : m_pairKey(std::move(pairKey)), m_label(std::move(label)), m_faceImage(std::move(faceImage)),
      m_spriteRect(spriteRect), m_backImage(std::move(backImage)), m_onTap(std::move(onTap))
{
    // Layer 40 lies above the burst's priority of 0, which keeps the particles beneath the cards.
    setPriority(kLayer);
}

QCoro::Task<> MemoryCard::onLoad()
{
    setTapArea(true);
    co_return;
}

void MemoryCard::onRemove()
{
    // The text layout and the picture can both be rebuilt from the label and images, so a removed
    // card does not hold on to them.
    m_labelLayout.reset();
    m_rendered = RenderedSide();
    // Whoever waits for this card's flip goes on (and sees the board is gone).
    completeFlip();
}

SharedResult<> MemoryCard::flipTo(double target, bool instant)
{
    // The target is set before the pending check below, so a request made in mid-flip redirects
    // the running turn even though it gets the earlier result back.
    m_flipTarget = target;
    if (instant) {
        m_flipProgress = target;
        // An instant flip also ends a running one, so whoever waits on the earlier result is
        // released too.
        completeFlip();
        SharedResult<> done;
        done.complete();
        return done;
    }
    if (m_pendingFlip)
        return *m_pendingFlip;
    if (std::abs(target - m_flipProgress) <= 0.001) {
        m_flipProgress = target;
        SharedResult<> done;
        done.complete();
        return done;
    }
    m_pendingFlip = SharedResult<>();
    return *m_pendingFlip;
}

void MemoryCard::completeFlip()
{
    if (!m_pendingFlip)
        return;
    SharedResult<> flip = *m_pendingFlip;
    // The member is emptied before the result completes, so a waiter that resumes at once sees the
    // card as no longer flipping and can start a new flip.
    m_pendingFlip.reset();
    flip.complete();
}

void MemoryCard::update(double dt)
{
    const double distance = m_flipTarget - m_flipProgress;
    if (std::abs(distance) > 0.001) {
        // Progress moves 16 units a second, a full turn in about 0.06 s. At 60 frames a second
        // that is 0.27, 0.53, 0.8 and then 1.0, as the last step is cut to the distance left.
        const double step = std::min(std::abs(distance), 16.0 * dt);
        m_flipProgress += distance > 0 ? step : -step;
        // Close to the target the value snaps to it exactly, so a resting card has progress 0 or 1
        // and is drawn at full width.
        if (std::abs(m_flipTarget - m_flipProgress) < 0.02) {
            m_flipProgress = m_flipTarget;
            completeFlip();
        }
    }
    // The pulse runs from 1 to 0 in about 0.36 s and stops there.
    m_mismatchPulse = std::clamp(m_mismatchPulse - 2.8 * dt, 0.0, 1.0);
}

void MemoryCard::tapBump()
{
    // Only the scale is animated, so the bump can run alongside the flip. The second step is
    // chained and returns the card to full size.
    auto down = memoryCardScaleStep(0.95, 0.06, ScaleEffect::easeOut());
    down->then(memoryCardScaleStep(1.0, 0.12, ScaleEffect::elasticEaseOut()));
    addEffect(std::move(down));
}

void MemoryCard::matchPop()
{
    auto up = memoryCardScaleStep(1.1, 0.1, ScaleEffect::easeOut());
    up->then(memoryCardScaleStep(1.0, 0.18, ScaleEffect::elasticEaseOut()));
    addEffect(std::move(up));
}

void MemoryCard::mismatchNope()
{
    auto nope = memoryCardScaleStep(0.96, 0.08, QEasingCurve(QEasingCurve::Linear));
    nope->reversing(0.12);
    addEffect(std::move(nope));
    // The border shows the miss through this value, which update() then lets fade.
    m_mismatchPulse = 1.0;
}

void MemoryCard::onTapDown(QPointF)
{
    // Only markMatched() sets m_revealed, so a card lying face up for the preview or as a first
    // pick still forwards its tap. The game has to turn such taps away by phase and flip progress.
    if (m_revealed || m_matched || m_pendingFlip)
        return;
    if (m_onTap)
        m_onTap(*this);
}

void MemoryCard::onHoverEnter()
{
    m_hovered = true;
    addEffect(memoryCardScaleStep(1.025, 0.1, ScaleEffect::easeOut()));
}

void MemoryCard::onHoverExit()
{
    m_hovered = false;
    addEffect(memoryCardScaleStep(1.0, 0.1, ScaleEffect::easeOut()));
}

QColor MemoryCard::textColour(const QString &label)
{
    static const QColor colours[] = {QColor(0x78, 0x50, 0xDB), QColor(0x28, 0x7E, 0x67), QColor(0xB9, 0x45, 0x66),
                                     QColor(0x35, 0x6A, 0xB4), QColor(0x9B, 0x63, 0x1A)};
    // The choice depends on the label alone, so both cards of a pair get the same colour: "A" is
    // 65 and takes entry 0, "C" is 67 and takes entry 2. An empty label takes entry 0.
    return colours[label.isEmpty() ? 0 : label.at(0).unicode() % 5];
}

void MemoryCard::render(QPainter &painter)
{
    const double w = size().width();
    const double h = size().height();
    if (w <= 0 || h <= 0)
        return;
    // The side shown is drawn once into a picture and reused until something on it changes; a
    // frame then only places 64 pictures, squeezed while a card turns.
    const bool face = m_flipProgress > 0.5;
    const QColor border = borderColour();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // This comparison must cover everything the drawing below depends on that can change; a new
    // input left out would leave an old picture on screen. The border is part of it, so the
    // picture is redrawn each frame while a miss fades, and again when hovering starts or ends.
    if (m_rendered.image.isNull() || m_rendered.face != face || m_rendered.matched != m_matched
        || m_rendered.border != border || m_rendered.size != size() || m_rendered.ratio != ratio
        || m_rendered.patternPainter != patternPainterGeneration()) {
        m_rendered = RenderedSide{renderSide(face, border, ratio), face, m_matched, border, size(), ratio,
                                  patternPainterGeneration()};
    }

    painter.save();
    // The width follows the cosine of the turn: full at progress 0 and 1, about 0.71 at 0.25 and
    // nothing at 0.5, where the side changes. The floor of 0.06 keeps a thin edge visible there.
    const double squeeze = std::max(std::abs(std::cos(std::numbers::pi * m_flipProgress)), 0.06);
    if (squeeze != 1.0 || scale() != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the middle and back makes the card narrow towards its centre line
    // instead of its left edge.
    painter.translate(w / 2, 0);
    painter.scale(squeeze, 1.0);
    painter.translate(-w / 2, 0);
    painter.drawImage(QRectF(-kRenderMargin, -kRenderMargin, w + 2 * kRenderMargin, h + kShadowOffset + 2 * kRenderMargin),
                      m_rendered.image);
    painter.restore();
}

QImage MemoryCard::renderSide(bool face, const QColor &border, qreal ratio)
{
    const double w = size().width();
    const double h = size().height();
    // The picture is larger than the card so that the shadow and the outer half of the border are
    // not cut off. An 80 x 96 card at ratio 2 needs 168 x 208 pixels. render() must place it with
    // the same margins.
    QImage image(int(std::ceil((w + 2 * kRenderMargin) * ratio)),
                 int(std::ceil((h + kShadowOffset + 2 * kRenderMargin) * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kRenderMargin, kRenderMargin);
    const double radius = std::min(0.16 * w, 20.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    painter.fillPath(shape.translated(0, kShadowOffset), QColor(0x66, 0x45, 0x9A, 0x30));
    if (face)
        drawFace(painter, shape);
    else
        drawBack(painter, shape);
    // The border comes last because the fill and the images would otherwise cover its inner half.
    painter.setPen(QPen(border, std::min(0.05 * w, 2.2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    return image;
}

void MemoryCard::drawBack(QPainter &painter, const QPainterPath &shape)
{
    const double w = size().width();
    const double h = size().height();
    QLinearGradient gradient(QPointF(0, 0), QPointF(w, h));
    gradient.setColorAt(0, QColor(0x45, 0x5E, 0xAC));
    gradient.setColorAt(1, QColor(0x18, 0x25, 0x44));
    painter.fillPath(shape, gradient);

    const double radius = std::min(0.16 * w, 20.0);
    painter.setPen(QPen(QColor(255, 255, 255, 0x55), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inner line sits 4 inside the edge with a radius smaller by 4. Below a width of 25 that
    // would turn negative, so it stops at 0.
    painter.drawRoundedRect(QRectF(4, 4, w - 8, h - 8), std::max(radius - 4, 0.0), std::max(radius - 4, 0.0));

    if (!m_backImage.isNull()) {
        const double inset = 0.09 * w;
        const QRectF box(inset, inset, w - 2 * inset, h - 2 * inset);
        QSizeF fitted = QSizeF(m_backImage.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.save();
        // The clip keeps the image's corners inside the rounded card.
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_backImage);
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD6, 0xE8, 0xFF, 0x55));
    // Without an image the back gets a grid of dots, 10 apart and starting 8 from the edge; a card
    // 80 wide has seven columns, at 8 to 68.
    for (double x = 8; x < w - 8; x += 10) {
        for (double y = 8; y < h - 8; y += 10)
            painter.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
}

void MemoryCard::drawFace(QPainter &painter, const QPainterPath &shape)
{
    const double w = size().width();
    const double h = size().height();
    painter.fillPath(shape, m_matched ? QColor(0xDD, 0xF7, 0xEC) : QColor(Qt::white));
    const QPointF centre(w / 2, h / 2);

    // The order decides what a card shows: a pattern label wins over an image, and text is used
    // only when there is neither.
    if (CognitivePattern::supports(m_label)) {
        const double side = 0.88 * std::min(w, h);
        if (const PatternPainter &paint = patternPainterSlot()) {
            painter.save();
            painter.translate(centre.x() - side / 2, centre.y() - side / 2);
            paint(painter, m_label, QColor(0x75, 0xE6, 0xCE), side);
            painter.restore();
        }
        return;
    }

    if (!m_faceImage.isNull()) {
        const double side = 0.86 * std::min(w, h);
        const QRectF square(centre.x() - side / 2, centre.y() - side / 2, side, side);
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A sprite rectangle picks out one part of the image and stretches it to the square. A
        // whole image is fitted with its proportions kept.
        if (m_spriteRect) {
            painter.drawImage(square, m_faceImage, *m_spriteRect);
        } else {
            const QSizeF fitted = QSizeF(m_faceImage.size()).scaled(square.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(),
                                     fitted.height()),
                              m_faceImage);
        }
        painter.restore();
        return;
    }

    const QColor colour = textColour(m_label);
    painter.setPen(Qt::NoPen);
    painter.setBrush(memoryCardAlpha(colour, int(std::lround(0.07 * 255))));
    painter.drawEllipse(centre, 0.38 * w, 0.38 * w);

    LessonFonts::ensureRegistered();
    QFont font(QStringLiteral("Sen"));
    font.setWeight(QFont::Bold);
    // Qt requires a pixel size above zero, hence the minimum of 1 for very narrow cards.
    font.setPixelSize(std::max(1, int(std::lround(0.6 * w))));
    // The label never changes, so the layout depends only on the width and survives redraws caused
    // by the border or a match.
    if (!m_labelLayout || m_labelLayoutWidth != w) {
        QStaticText text(m_label);
        // Plain text keeps a label containing markup characters from being read as rich text.
        text.setTextFormat(Qt::PlainText);
        text.setTextWidth(0.9 * w);
        text.setTextOption(QTextOption(Qt::AlignHCenter));
        text.prepare(QTransform(), font);
        m_labelLayout = text;
        m_labelLayoutWidth = w;
    }
    painter.setFont(font);
    painter.setPen(colour);
    const QSizeF textSize = m_labelLayout->size();
    painter.drawStaticText(QPointF(centre.x() - textSize.width() / 2, centre.y() - textSize.height() / 2), *m_labelLayout);
}

QColor MemoryCard::borderColour() const
{
    // A found pair outranks the miss colour, and the miss colour outranks hovering.
    if (m_matched)
        return QColor(0x62, 0xC8, 0xA3);
    if (m_mismatchPulse > 0)
        return memoryCardBlend(QColor(0xFF, 0xC4, 0xAD), QColor(0xFF, 0x9F, 0x87), m_mismatchPulse);
    return memoryCardBlend(QColor(0xD9, 0xCA, 0xF4), QColor(Qt::white), m_hovered ? 0.45 : 0.18);
}
