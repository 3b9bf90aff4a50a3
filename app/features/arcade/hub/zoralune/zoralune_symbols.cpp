/*
 * Turns a short text of symbols into drawn shapes and a spoken label. The widget strips white
 * space once, at construction, and each remaining character becomes one square cell. Painting and
 * the height for a width share one wrapping calculation, so the space asked for matches what is
 * drawn. Each cell is painted into its own pixmap, and a resize only moves those pixmaps.
 */
#include "features/arcade/hub/zoralune/zoralune_symbols.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

const QChar ZoraluneSymbols::kCircle = QChar(0x25CF);
const QChar ZoraluneSymbols::kTriangle = QChar(0x25B2);
const QChar ZoraluneSymbols::kSquare = QChar(0x25A0);
const QChar ZoraluneSymbols::kDiamond = QChar(0x25C6);
const QChar ZoraluneSymbols::kStar = QChar(0x2605);

namespace {
// Used by both cellPositions() and sizeHint(); the two must agree, or the preferred width would no
// longer hold the cells in one row.
constexpr qreal kSymbolGapFactor = 0.18;
constexpr qreal kSymbolRowGap = 8;

// The question mark is left out on purpose: supports() allows it but does not count it as a
// symbol.
bool isGalaxySymbol(QChar c)
{
    return c == ZoraluneSymbols::kCircle || c == ZoraluneSymbols::kTriangle || c == ZoraluneSymbols::kSquare
           || c == ZoraluneSymbols::kDiamond || c == ZoraluneSymbols::kStar;
}

// With y growing downwards, -90 degrees points to the top and 90 to the bottom.
QPointF symbolPolar(const QPointF &centre, qreal radius, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

// `corners` must not be empty, because first() is read unchecked; the callers here pass three,
// four or ten points.
QPainterPath symbolPolygon(const QList<QPointF> &corners)
{
    QPainterPath path;
    path.moveTo(corners.first());
    for (qsizetype i = 1; i < corners.size(); ++i)
        path.lineTo(corners.at(i));
    path.closeSubpath();
    return path;
}

QString symbolsWithoutSpace(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if (!c.isSpace())
            kept.append(c);
    }
    return kept;
}
} // namespace

// The size follows the shorter side, so a shape keeps its proportions in an oblong area. In a 100
// by 100 area r is 43 and the square's side 75.25.
QPainterPath ZoraluneSymbolPainter::shape(QChar symbol, const QRectF &area)
{
    const QPointF centre = area.center();
    const qreal r = 0.43 * std::min(area.width(), area.height());
    QPainterPath path;
    if (symbol == ZoraluneSymbols::kCircle) {
        path.addEllipse(centre, r, r);
    } else if (symbol == ZoraluneSymbols::kSquare) {
        const qreal side = 1.75 * r;
        path.addRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
    } else if (symbol == ZoraluneSymbols::kDiamond) {
        path = symbolPolygon({symbolPolar(centre, r, -90), symbolPolar(centre, r, 0), symbolPolar(centre, r, 90), symbolPolar(centre, r, 180)});
    } else if (symbol == ZoraluneSymbols::kStar) {
        QList<QPointF> corners;
        // Ten corners 36 degrees apart, starting at the top, alternate between the tips at r and
        // the notches at 0.46 r.
        for (int k = 0; k < 10; ++k)
            corners.append(symbolPolar(centre, k % 2 == 0 ? r : 0.46 * r, k * 36.0 - 90));
        path = symbolPolygon(corners);
    } else {
        // Also the fallback for an unknown character. The corners are equally far from the centre,
        // so the triangle reaches r above it but only r / 2 below.
        path = symbolPolygon({symbolPolar(centre, r, -90), symbolPolar(centre, r, 30), symbolPolar(centre, r, 150)});
    }
    return path;
}

void ZoraluneSymbolPainter::paint(QPainter &painter, const QRectF &area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawPath(shape(m_symbol, area));
    painter.restore();
}

ZoraluneSymbols::ZoraluneSymbols(const QString &text, const QString &language, qreal size, const QColor &colour,
                                 QWidget *parent)
    : QWidget(parent), m_cells(symbolsWithoutSpace(text)), m_size(size), m_colour(colour)
{
    setAccessibleName(spokenText(text, language));
    // Cells wrap, so the height depends on the width; the policy tells layouts to take that into
    // account.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Empty text and a lone "?" give false, as no symbol was seen; "●▲?" gives true, and "●a" gives
// false at the letter.
bool ZoraluneSymbols::supports(const QString &text)
{
    bool symbol = false;
    for (const QChar c : text) {
        if (isGalaxySymbol(c))
            symbol = true;
        else if (c != QLatin1Char('?') && !c.isSpace())
            return false;
    }
    return symbol;
}

QString ZoraluneSymbols::name(QChar symbol, const QString &language)
{
    const bool af = language == QLatin1String("af");
    if (symbol == kCircle)
        return af ? QStringLiteral("sirkel") : QStringLiteral("circle");
    if (symbol == kTriangle)
        return af ? QStringLiteral("driehoek") : QStringLiteral("triangle");
    if (symbol == kSquare)
        return af ? QStringLiteral("vierkant") : QStringLiteral("square");
    if (symbol == kDiamond)
        return af ? QStringLiteral("diamant") : QStringLiteral("diamond");
    if (symbol == kStar)
        return af ? QStringLiteral("ster") : QStringLiteral("star");
    if (symbol == QLatin1Char('?'))
        return af ? QStringLiteral("wat volg?") : QStringLiteral("what comes next?");
    return QString(symbol);
}

// In English "● ▲ ?" becomes "circle, triangle, what comes next?".
QString ZoraluneSymbols::spokenText(const QString &text, const QString &language)
{
    QStringList names;
    for (const QChar c : symbolsWithoutSpace(text))
        names.append(name(c, language));
    return names.join(QStringLiteral(", "));
}

// For 5 cells of size 50 in width 200 the gap is 9 and three fit in a row. The first row is 168
// wide and starts at x = 16; the second holds two, starts at x = 45.5 and lies at y = 58.
QList<QPointF> ZoraluneSymbols::cellPositions(int count, qreal size, qreal width)
{
    QList<QPointF> positions;
    if (count <= 0 || size <= 0)
        return positions;
    const qreal gap = kSymbolGapFactor * size;
    // A row of n cells has only n - 1 gaps, so one gap is added to the width before dividing. At
    // least one cell per row keeps the loop advancing when the width is smaller than a cell; x0 is
    // then negative and the cell sticks out on both sides.
    const int perRow = std::max(1, int(std::floor((width + gap) / (size + gap))));
    for (int start = 0, row = 0; start < count; start += perRow, ++row) {
        const int inRow = std::min(perRow, count - start);
        const qreal rowWidth = inRow * size + (inRow - 1) * gap;
        const qreal x0 = (width - rowWidth) / 2;
        for (int i = 0; i < inRow; ++i)
            positions.append(QPointF(x0 + i * (size + gap), row * (size + kSymbolRowGap)));
    }
    return positions;
}

QList<QRectF> ZoraluneSymbols::cellRects() const
{
    QList<QRectF> rects;
    for (const QPointF &at : cellPositions(int(m_cells.size()), m_size, width()))
        rects.append(QRectF(at, QSizeF(m_size, m_size)));
    return rects;
}

// Prefers a single row: 5 cells of size 50 ask for 286 by 50.
QSize ZoraluneSymbols::sizeHint() const
{
    const qsizetype count = m_cells.size();
    const qreal width = count * m_size + std::max<qsizetype>(0, count - 1) * kSymbolGapFactor * m_size;
    return QSize(int(std::ceil(width)), int(std::ceil(m_size)));
}

// One cell is the narrowest useful width, since the rest can wrap below it.
QSize ZoraluneSymbols::minimumSizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(m_cells.isEmpty() ? 0 : side, m_cells.isEmpty() ? 0 : side);
}

// The last cell is in the lowest row, so its bottom edge is the total height: 108 for 5 cells of
// size 50 in width 200.
int ZoraluneSymbols::heightForWidth(int width) const
{
    const QList<QPointF> positions = cellPositions(int(m_cells.size()), m_size, width);
    return positions.isEmpty() ? 0 : int(std::ceil(positions.last().y() + m_size));
}

void ZoraluneSymbols::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // On the first paint the stored ratio is still 0, so the cells are rendered then. Text, size
    // and colour have no setters, so they need no check here.
    if (m_layers.size() != m_cells.size() || m_layerRatio != ratio) {
        m_layers.clear();
        m_layerRatio = ratio;
        const int side = int(std::ceil(m_size * ratio));
        for (const QChar c : std::as_const(m_cells)) {
            QPixmap layer(side, side);
            layer.fill(Qt::transparent);
            // Lets the cell be painted in logical units: size 50 at ratio 1.5 fills a pixmap of 75
            // pixels.
            layer.setDevicePixelRatio(ratio);
            QPainter cell(&layer);
            const QRectF area(0, 0, m_size, m_size);
            // Drawn as text, because shape() would turn it into a triangle.
            if (c == QLatin1Char('?')) {
                QFont mark(QStringLiteral("Sen"));
                // A font's pixel size must be above zero, so tiny cells are held at 1; size 40
                // gives 34.
                mark.setPixelSize(std::max(1, int(std::round(0.85 * m_size))));
                mark.setWeight(QFont::ExtraBold);
                cell.setRenderHint(QPainter::TextAntialiasing);
                cell.setFont(mark);
                cell.setPen(m_colour);
                cell.drawText(area, Qt::AlignCenter, QStringLiteral("?"));
            } else {
                ZoraluneSymbolPainter(c, m_colour).paint(cell, area);
            }
            // Painting ends before the pixmap is copied into the list.
            cell.end();
            m_layers.append(layer);
        }
    }
    const QList<QRectF> rects = cellRects();
    for (qsizetype i = 0; i < rects.size() && i < m_layers.size(); ++i)
        painter.drawPixmap(rects.at(i).topLeft(), m_layers.at(i));
}

#include "moc_zoralune_symbols.cpp"
