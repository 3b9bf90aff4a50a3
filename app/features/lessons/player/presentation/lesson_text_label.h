#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// A wrapped plain-text label of the lesson screens (their texts may come from content files, so
// they are never read as markup).
inline QLabel *lessonTextLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}
