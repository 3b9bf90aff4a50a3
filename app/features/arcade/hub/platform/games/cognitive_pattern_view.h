#pragma once

#include "features/arcade/hub/platform/games/cognitive_pattern_painter.h"

#include <QWidget>

// A cognitive pattern shown in a square of a given side. Assistive technology reads it as an image
// named by its description; a text that is not a pattern shows an empty square named by the text.
class CognitivePatternView : public QWidget
{
    Q_OBJECT
public:
    CognitivePatternView(const QString &reference, const QString &language, int side, QWidget *parent = nullptr);

    const QString &reference() const { return m_painter.text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CognitivePatternPainter m_painter;
};
