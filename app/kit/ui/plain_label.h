#pragma once

#include <QLabel>
#include <QString>

// A word-wrapped label that shows `text` as it stands (never as rich text), optionally named.
inline QLabel *plainLabel(const QString &text, QWidget *parent, const QString &objectName = QString())
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// As above, in a font of `pixelSize` pixels.
inline QLabel *plainLabel(const QString &text, QWidget *parent, const QString &objectName, int pixelSize, bool bold = false)
{
    QLabel *label = plainLabel(text, parent, objectName);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}
