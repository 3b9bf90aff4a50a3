/*
 * Makes word-wrapped labels in the theme's text colours, with headings built on top of plain lines
 * so that both share the same wrapping and colour handling.
 */
#pragma once

#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/zori/zori_look.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

// The text lines the learning plan's files build its page from.

inline QLabel *plLine(const QString &text, QWidget *parent, const QString &name = {}, bool muted = false)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setWordWrap(true);
    keepTextColour(label, muted ? ZoriLook::theme().mutedText : ZoriLook::theme().text);
    return label;
}

inline QLabel *plHeading(const QString &text, QWidget *parent, int pixels, const QString &name = {})
{
    QLabel *label = plLine(text, parent, name);
    // Starts from the label's own font, so only size and weight change and the family is kept.
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    return label;
}
