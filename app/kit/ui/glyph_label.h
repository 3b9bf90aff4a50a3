#pragma once

#include <QLabel>

// A label showing one emoji or symbol, never wrapped. A colour emoji is a picture the font engine
// decodes each time the text is shaped; this label measures a glyph once per font and margins for
// the whole program and paints it from a kept picture, so neither a layout pass nor a repaint shapes
// it again. text() is the glyph as given.
class GlyphLabel : public QLabel
{
public:
    explicit GlyphLabel(const QString &glyph, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString measureKey() const;
};
