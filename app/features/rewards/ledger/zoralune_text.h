#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// A plain-text label of the journey's pages: its pixel size, weight and colour.
inline QLabel *zoraluneText(const QString &text, QWidget *parent, int pixelSize, bool bold = false,
                            const QColor &colour = Qt::white)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
