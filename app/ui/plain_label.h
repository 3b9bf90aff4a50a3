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
