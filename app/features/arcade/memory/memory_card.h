#pragma once

#include "core/async.h"
#include "features/services/game_kit/engine/game_component.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>

// One card of a memory board: face down until turned, drawn squeezed while it turns, with a
// small scale reaction to taps, pairs found and misses.
class MemoryCard : public GameComponent
{
public:
    static constexpr int kLayer = 40;

    // Draws a cognitive pattern label into a square of `side` pixels at the painter's origin:
    // `CognitivePatternPainter` unless a test sets another; none restores it. A pattern label is
    // never drawn as text.
    using PatternPainter = std::function<void(QPainter &painter, const QString &label, const QColor &colour, double side)>;
    static void setPatternPainter(PatternPainter painter);

    MemoryCard(QString pairKey, QString label, QImage faceImage, std::optional<QRectF> spriteRect, QImage backImage,
               std::function<void(MemoryCard &)> onTap);

    const QString &pairKey() const { return m_pairKey; }
    const QString &label() const { return m_label; }
    bool isMatched() const { return m_matched; }
    bool isRevealed() const { return m_revealed; }
    // Found pairs stay face up for good.
    void markMatched()
    {
        m_matched = true;
        m_revealed = true;
    }
    double flipProgress() const { return m_flipProgress; }
    double flipTarget() const { return m_flipTarget; }
    bool isFlipping() const { return m_pendingFlip.has_value(); }
    bool isHovered() const { return m_hovered; }
    double mismatchPulse() const { return m_mismatchPulse; }

    // Turns the card; the result completes when it arrives. A request during a flip changes the
    // target and shares that flip's result; a flip to the side the card rests on completes at once.
    SharedResult<> flipUp(bool instant = false) { return flipTo(1.0, instant); }
    SharedResult<> flipDown(bool instant = false) { return flipTo(0.0, instant); }

    void tapBump();
    void matchPop();
    void mismatchNope();

    QCoro::Task<> onLoad() override;
    void onRemove() override;
    void update(double dt) override;
    void render(QPainter &painter) override;
    void onTapDown(QPointF local) override;
    void onHoverEnter() override;
    void onHoverExit() override;

    // The colour of a text face: the first code unit of the label mod 5.
    static QColor textColour(const QString &label);

private:
    SharedResult<> flipTo(double target, bool instant);
    void completeFlip();
    void drawBack(QPainter &painter, const QPainterPath &shape);
    void drawFace(QPainter &painter, const QPainterPath &shape);
    QColor borderColour() const;
    QImage renderSide(bool face, const QColor &border, qreal ratio);

    static constexpr double kShadowOffset = 4;
    static constexpr double kRenderMargin = 2;

    struct RenderedSide
    {
        QImage image;
        bool face = false;
        bool matched = false;
        QColor border;
        QSizeF size;
        qreal ratio = 1;
        int patternPainter = 0;
    };

    QString m_pairKey;
    QString m_label;
    QImage m_faceImage;
    std::optional<QRectF> m_spriteRect;
    QImage m_backImage;
    std::function<void(MemoryCard &)> m_onTap;
    bool m_matched = false;
    bool m_revealed = false;
    double m_flipProgress = 0;
    double m_flipTarget = 0;
    std::optional<SharedResult<>> m_pendingFlip;
    bool m_hovered = false;
    double m_mismatchPulse = 0;
    std::optional<QStaticText> m_labelLayout;
    double m_labelLayoutWidth = -1;
    RenderedSide m_rendered;
};
