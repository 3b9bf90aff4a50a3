#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Paints a cognitive pattern text: a square grid of dark cells, each with its teal shape, yellow
// dot and bars, laid from the top-left corner of the area.
class CognitivePatternPainter
{
public:
    explicit CognitivePatternPainter(QString text) : m_text(std::move(text)) {}

    const QString &text() const { return m_text; }

    // Paints into `area`: the cell side is the area's shorter side divided by the grid side. A
    // text that is not a pattern paints nothing. Leaves the painter's state as it found it.
    void paint(QPainter &painter, const QRectF &area) const;

    // Whether this painter draws something other than `previous`: only the text decides.
    bool shouldRepaint(const CognitivePatternPainter &previous) const { return m_text != previous.m_text; }

private:
    QString m_text;
};
