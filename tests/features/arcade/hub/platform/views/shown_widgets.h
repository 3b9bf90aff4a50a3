#pragma once

// What a screen under test shows: the texts and buttons that appear when its window does.

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// The texts of the labels named `name` below `root` that show when its window does.
inline QStringList shownTexts(const QWidget *root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>(name)) {
        if (label->isVisibleTo(root->window()))
            found.append(label->text());
    }
    return found;
}

// The first button named `name` below `root` that shows when its window does, with `text` when given.
template <typename Button = QAbstractButton>
Button *shownButton(const QWidget *root, const QString &name, const QString &text = QString())
{
    for (Button *button : root->findChildren<Button *>(name)) {
        if (button->isVisibleTo(root->window()) && (text.isEmpty() || button->text() == text))
            return button;
    }
    return nullptr;
}
