#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;
class QRectF;

// The arcade library's line symbols, drawn in code in one colour.
enum class ArcadeSymbol
{
    book,
    grid,
    calculator,
    radar,
    puzzle,
    rocket,
    play,
    hourglass,
    lock,
    travelExplore,
    school,
    upcoming,
};

// Draws the symbol scaled into `box`; the painter is left as it was found.
void paintArcadeSymbol(QPainter &painter, ArcadeSymbol symbol, const QRectF &box, const QColor &colour);
QIcon arcadeSymbolIcon(ArcadeSymbol symbol, const QColor &colour);

// A fixed square showing one symbol, ignored by screen readers.
class ArcadeSymbolView : public QWidget
{
    Q_OBJECT
public:
    ArcadeSymbolView(ArcadeSymbol symbol, const QColor &colour, int size, QWidget *parent = nullptr);

    ArcadeSymbol symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ArcadeSymbol m_symbol;
    QColor m_colour;
};
