/*
 * Gathers texts from the descendants of a widget, taking one text from each by its kind and
 * dropping empty ones at the end. The root itself is not among them.
 */
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// Every non-empty text `root` shows now: its visible labels, buttons and fields' placeholders.
inline QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to the root, so this works even when the root was never
        // shown.
        if (!widget->isVisibleTo(root))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->placeholderText();
    }
    texts.removeAll(QString());
    return texts;
}
