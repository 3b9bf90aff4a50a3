#pragma once

#include <QChar>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;

// Paints one galaxy symbol (●, ▲, ■, ◆ or ★) filled in one colour, centred in an area; any other
// character is painted as the triangle.
class ZoraluneSymbolPainter
{
public:
    ZoraluneSymbolPainter(QChar symbol, QColor colour) : m_symbol(symbol), m_colour(std::move(colour)) {}

    QChar symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }

    // The symbol's outline in `area`: r = 0.43 × the shorter side, angles clockwise from the right.
    static QPainterPath shape(QChar symbol, const QRectF &area);
    void paint(QPainter &painter, const QRectF &area) const;
    bool shouldRepaint(const ZoraluneSymbolPainter &previous) const
    {
        return m_symbol != previous.m_symbol || m_colour != previous.m_colour;
    }

private:
    QChar m_symbol;
    QColor m_colour;
};

// A text of galaxy symbols drawn as shapes, one square cell per character in centred rows that
// wrap. Screen readers hear the whole group as one label of the symbols' names.
class ZoraluneSymbols : public QWidget
{
    Q_OBJECT
public:
    static const QChar kCircle;
    static const QChar kTriangle;
    static const QChar kSquare;
    static const QChar kDiamond;
    static const QChar kStar;

    ZoraluneSymbols(const QString &text, const QString &language, qreal size, const QColor &colour,
                    QWidget *parent = nullptr);

    // Not empty, only the five symbols, "?" and white space, and at least one symbol.
    static bool supports(const QString &text);
    // The symbol's spoken name ("af" exactly for Afrikaans); any other character is itself.
    static QString name(QChar symbol, const QString &language);
    // The names of the text's characters (white space left out) joined with ", ".
    static QString spokenText(const QString &text, const QString &language);
    // The top-left corners of `count` cells of `size` laid in centred rows within `width`,
    // 0.18 × size apart in a row and 8 apart between rows.
    static QList<QPointF> cellPositions(int count, qreal size, qreal width);

    QString cells() const { return m_cells; }
    qreal cellSize() const { return m_size; }
    QColor colour() const { return m_colour; }
    QList<QRectF> cellRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_cells;
    qreal m_size;
    QColor m_colour;
    // One painted cell per character, made again only when the pixel ratio changes.
    QList<QPixmap> m_layers;
    qreal m_layerRatio = 0;
};
