#pragma once

#include <QLabel>
#include <QString>

// A plain-text, word-wrapped label of the family hub's pages, named for tests and styled when asked.
inline QLabel *zoriHubLabel(const QString &text, const QString &name, QWidget *parent, const QString &style = QString())
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}
