#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFrame>
#include <QTextEdit>

class QPainter;

// The instrument panel of the galaxy board: the child in a dark, nearly opaque panel with a border
// in the expedition colour at 42 % and a faint glow of it.
class ZoraluneInstrument : public QFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kFill = ArcadeColour::instrumentFill;

    ZoraluneInstrument(const ZoraluneExpedition &expedition, QWidget *child, QWidget *parent = nullptr);

    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
};

// The radar scope behind a prompt: three circles at 0.65, 0.82 and 1.0 of half the shorter side
// and four 18-unit ticks pointing inwards from the middle of each edge, at 24 % of the colour.
class ZoraluneScopePainter
{
public:
    explicit ZoraluneScopePainter(QColor colour) : m_colour(std::move(colour)) {}

    static QList<qreal> circleRadii(const QSizeF &size);
    // The four ticks as lines from the edge inwards.
    static QList<QLineF> ticks(const QSizeF &size);

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ZoraluneScopePainter &previous) const { return m_colour != previous.m_colour; }

private:
    QColor m_colour;
};

// A 180 × 180 scope with a prompt in its middle.
class ZoraluneScope : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 180;

    ZoraluneScope(const QColor &colour, QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoraluneScopePainter m_painter;
};

// Plain text with a line height (a multiple of the font's), read-only, as tall as its text; the
// text is never read as markup. Selectable only when asked.
class ZoraluneText : public QTextEdit
{
    Q_OBJECT
public:
    ZoraluneText(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour, qreal lineHeight,
                 Qt::Alignment alignment, bool selectable, QWidget *parent = nullptr);

    qreal lineHeight() const { return m_lineHeight; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal m_lineHeight;
};
