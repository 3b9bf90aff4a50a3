#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

// A label of the support chat. Texts come from the service and from people: they are always shown
// as they stand, never as markup, links or pictures.
inline QLabel *supportChatLabel(const QString &text, const char *name, QWidget *parent, int pixels = 0, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (pixels > 0 || bold) {
        QFont font = label->font();
        if (pixels > 0)
            font.setPixelSize(pixels);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}
