/*
 * Paints one arcade game as a card-shaped button and reports taps through a callback. The callback
 * given at construction decides how the tile behaves: with one it is enabled, focusable and grows
 * on hover, without one it is disabled and its pill says why. Hover and focus handlers only change
 * flags or the scale and ask for a repaint; paintEvent then works out colours, text and layout
 * from those members. The picture is decoded on first use and kept. The accessible name is stored
 * text, so it is rebuilt when the language or parent changes.
 */
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"

#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/zori/zori_colours.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Membership switches two things at once: art() adds "_v2" to the file name and taglineText() uses
// a line written for that game. An id added here therefore needs both the picture and a
// "kid.game." text.
const QStringList &kidLevelledGames()
{
    static const QStringList games = {"word_rocket",  "hangman",       "spelling_bee",     "memory_match",
                                      "cargo_recall", "space_radar",   "meteor_maths",     "alien_riddles",
                                      "colour_clash", "mission_supplies", "space_scan",    "story_detective"};
    return games;
}

constexpr qreal kKidTileRadius = 22;
constexpr qreal kKidTilePadding = 14;

// Lays `text` out in `width`, at most `maxLines` lines, the last cut with an ellipsis; returns the
// height used.
qreal kidTileDrawClamped(QPainter &painter, const QString &text, const QFont &font, const QPointF &topLeft, qreal width,
                  int maxLines)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        // createLine() returns an invalid line once the text is used up, so short text takes fewer
        // than maxLines.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last permitted line receives all the remaining text, not just what the layout
            // fitted, so that elidedText() has an overflow to cut. With two lines and a first line
            // covering characters 0 to 11, it gets everything from 12 on, and text that fits comes
            // back unchanged.
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        } else {
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    layout.endLayout();
    painter.setFont(font);
    qreal y = topLeft.y();
    for (const QString &line : lines) {
        // drawText() takes the baseline, hence the added ascent. Trimming drops the space left
        // where a line was broken.
        painter.drawText(QPointF(topLeft.x(), y + metrics.ascent()), line.trimmed());
        y += metrics.lineSpacing();
    }
    return y - topLeft.y();
}

} // namespace

KidGameTile::KidGameTile(ArcadeGameDefinition game, QString title, std::function<void()> onTap, bool preparing,
                         QWidget *parent)
    : QAbstractButton(parent), m_game(std::move(game)), m_title(std::move(title)), m_onTap(std::move(onTap)),
      m_preparing(preparing)
{
    setObjectName(QStringLiteral("kid-game-") + m_game.id);
    setAttribute(Qt::WA_Hover);
    // From here on the members are tested, since the constructor's parameters have been moved
    // from.
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setEnabled(bool(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    refreshAccessibleName();
}

KidGameTile::~KidGameTile() = default;

// "hangman" is in the levelled list and gives "hangman_v2.jpg"; an id outside it gives the plain
// id with ".jpg".
QString KidGameTile::art(const QString &gameId)
{
    const QString folder = QStringLiteral("assets/images/arcade/game_tiles/");
    return kidLevelledGames().contains(gameId) ? folder + gameId + QStringLiteral("_v2.jpg")
                                               : folder + gameId + QStringLiteral(".jpg");
}

ArcadeSymbol KidGameTile::categorySymbol(ArcadeCategory category)
{
    switch (category) {
    case ArcadeCategory::reading:
    case ArcadeCategory::words:
        return ArcadeSymbol::book;
    case ArcadeCategory::memory:
        return ArcadeSymbol::grid;
    case ArcadeCategory::maths:
    case ArcadeCategory::wordProblems:
        return ArcadeSymbol::calculator;
    case ArcadeCategory::focus:
    case ArcadeCategory::brain:
        return ArcadeSymbol::radar;
    case ArcadeCategory::logic:
    case ArcadeCategory::visual:
    case ArcadeCategory::auditory:
        return ArcadeSymbol::puzzle;
    }
    // Reached only by a value outside the cases above. Leaving out a default case lets the
    // compiler warn when a new category is not handled.
    return ArcadeSymbol::puzzle;
}

// Groups the categories exactly as categorySymbol() does, so a new category belongs in both
// switches.
QColor KidGameTile::categoryAccent(ArcadeCategory category)
{
    switch (category) {
    case ArcadeCategory::reading:
    case ArcadeCategory::words:
        return QColor::fromRgba(ZoriColour::learning);
    case ArcadeCategory::memory:
        return QColor::fromRgba(ZoriColour::accent);
    case ArcadeCategory::maths:
    case ArcadeCategory::wordProblems:
        return QColor::fromRgba(ZoriColour::rewards);
    case ArcadeCategory::focus:
    case ArcadeCategory::brain:
        return QColor::fromRgba(ZoriColour::child);
    case ArcadeCategory::logic:
    case ArcadeCategory::visual:
    case ArcadeCategory::auditory:
        return QColor::fromRgba(ArcadeColour::kidCategory);
    }
    return QColor::fromRgba(ArcadeColour::kidCategory);
}

QString KidGameTile::taglineText() const
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    if (kidLevelledGames().contains(m_game.id))
        return copy.text(QStringLiteral("kid.game.") + m_game.id);
    return copy.text(QStringLiteral("category.") + arcadeCategoryName(m_game.category));
}

// The preparing flag matters only without a callback; a tile that can be opened says "play" either
// way.
QString KidGameTile::pillText() const
{
    const ArcadeCopy copy = ArcadeCopy::of(this);
    if (m_onTap)
        return copy.text(QStringLiteral("play"));
    return copy.text(m_preparing ? QStringLiteral("kid.gettingReady") : QStringLiteral("kid.unavailable"));
}

// A null image from a failed decode is kept as well, so the file is not tried again on every
// paint. The reference points into the tile and must not outlive it.
const QImage &KidGameTile::artImage() const
{
    if (!m_art)
        m_art = StoreAssetImage::decodeAsset(art(m_game.id), kArtDecodeWidth);
    return *m_art;
}

bool KidGameTile::showsFallbackArt() const
{
    return artImage().isNull();
}

QColor KidGameTile::borderColour() const
{
    QColor colour = categoryAccent(m_game.category);
    if (!m_hovered && !m_focused)
        colour.setAlphaF(0.24);
    return colour;
}

qreal KidGameTile::borderWidth() const
{
    // Hover and focus both give the full accent colour, so the extra width is what tells focus
    // apart.
    return m_focused ? 2 : 1;
}

void KidGameTile::refreshAccessibleName()
{
    setAccessibleName(m_title + QStringLiteral(". ") + taglineText() + QStringLiteral(". ") + pillText());
}

void KidGameTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        refreshAccessibleName();
}

void KidGameTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void KidGameTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void KidGameTile::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_focused = true;
    update();
}

void KidGameTile::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focused = false;
    update();
}

void KidGameTile::setHovered(bool hovered)
{
    // A repeated state must not restart the animation.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const qreal target = hovered && m_onTap ? 1.012 : 1.0;
    // Stopped before either branch, so a running animation cannot overwrite the scale set below.
    if (m_grow)
        m_grow->stop();
    if (ReducedMotion::enabled()) {
        m_scale = target;
    } else if (m_scale != target) {
        if (!m_grow) {
            m_grow = new QVariantAnimation(this);
            m_grow->setDuration(140);
            connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_scale = value.toReal();
                update();
            });
        }
        // Starting from the current scale avoids a jump: a pointer leaving at 1.006 shrinks from
        // 1.006 to 1.0.
        m_grow->setStartValue(m_scale);
        m_grow->setEndValue(target);
        m_grow->start();
    }
    update();
}

void KidGameTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 2 pixel focus border straddles the frame, so this inset keeps its outer pixel inside the
    // widget at normal scale.
    const QRectF whole = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Moving the origin to the centre and back makes the card grow evenly on all sides.
    painter.translate(whole.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-whole.center());

    const QColor accent = categoryAccent(m_game.category);
    const ArcadeSymbol symbol = categorySymbol(m_game.category);
    QPainterPath frame;
    frame.addRoundedRect(whole, kKidTileRadius, kKidTileRadius);
    painter.fillPath(frame, QColor::fromRgba(ArcadeColour::kidCard));

    // Limits the rounded clip to the picture; if it stayed on, the outer half of the border would
    // be cut away.
    painter.save();
    painter.setClipPath(frame);
    // A 3:2 picture: 300 wide gives 200 high, so extra tile height goes to the text.
    const QRectF picture(whole.left(), whole.top(), whole.width(), whole.width() / 1.5);
    const QImage &image = artImage();
    if (!image.isNull()) {
        StoreAssetImage::drawFitted(painter, picture, image, ArtworkFit::cover);
    } else {
        QColor faded = accent;
        faded.setAlphaF(0.28);
        QLinearGradient blend(picture.topLeft(), picture.bottomRight());
        blend.setColorAt(0, faded);
        blend.setColorAt(1, QColor::fromRgba(kFallbackBase));
        // The gradient starts at 28 percent opacity and needs this base beneath it.
        painter.fillRect(picture, QColor::fromRgba(kFallbackBase));
        painter.fillRect(picture, blend);
        paintArcadeSymbol(painter, symbol, QRectF(picture.center() - QPointF(32, 32), QSizeF(64, 64)), accent);
    }
    painter.restore();

    const double scale = textScaleFactor(this);
    const qreal textWidth = whole.width() - 2 * kKidTilePadding;
    qreal y = picture.bottom() + 12;
    QFont titleFont = font();
    // setPixelSize() rejects sizes below 1, hence the floor. At text scale 1.5 the title is 27
    // pixels.
    titleFont.setPixelSize(qMax(1, int(std::lround(18 * scale))));
    titleFont.setWeight(QFont::ExtraBold);
    painter.setPen(Qt::white);
    // Advances by the height actually used, so the tagline moves up under a one-line title.
    y += kidTileDrawClamped(painter, m_title, titleFont, QPointF(whole.left() + kKidTilePadding, y), textWidth, 2) + 4;
    QFont taglineFont = font();
    taglineFont.setPixelSize(qMax(1, int(std::lround(13 * scale))));
    painter.setPen(QColor::fromRgba(ArcadeColour::haze));
    kidTileDrawClamped(painter, taglineText(), taglineFont, QPointF(whole.left() + kKidTilePadding, y), textWidth, 2);

    // Bottom row: the category symbol and the pill.
    const qreal rowHeight = 28 * scale;
    // Measured from the bottom edge, so the row stays put whether the title takes one line or two.
    const qreal rowTop = whole.bottom() - kKidTilePadding - rowHeight;
    paintArcadeSymbol(painter, symbol, QRectF(whole.left() + kKidTilePadding, rowTop + (rowHeight - 22) / 2, 22, 22), accent);
    QFont pillFont = font();
    pillFont.setPixelSize(qMax(1, int(std::lround(13 * scale))));
    pillFont.setBold(true);
    const QString pill = pillText();
    // The 36 extra pixels are 8 before the symbol, 16 for it, 4 between and 8 after the text. Text
    // 40 wide gives a 76 wide pill, and the 28 and 8 insets used for drawing leave exactly 40.
    const qreal pillWidth = QFontMetricsF(pillFont).horizontalAdvance(pill) + 16 + 20;
    const QRectF pillBox(whole.right() - kKidTilePadding - pillWidth, rowTop, pillWidth, rowHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_onTap ? accent : QColor::fromRgba(kUnavailablePill));
    painter.drawRoundedRect(pillBox, rowHeight / 2, rowHeight / 2);
    const QColor pillInk = m_onTap ? QColor::fromRgba(ArcadeColour::onChip) : QColor(Qt::white);
    paintArcadeSymbol(painter, m_onTap ? ArcadeSymbol::play : ArcadeSymbol::hourglass,
                      QRectF(pillBox.left() + 8, pillBox.center().y() - 8, 16, 16), pillInk);
    painter.setPen(pillInk);
    painter.setFont(pillFont);
    painter.drawText(pillBox.adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, pill);

    // Without clearing the pill's brush, drawPath() would fill the whole card over its contents.
    // Drawing the border last keeps it above the picture.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(borderColour(), borderWidth()));
    painter.drawPath(frame);
}
