#pragma once

#include <QLabel>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

// Lets every word-wrapped label under `root` wrap a long unbroken word (a pasted link, say) inside
// its box instead of widening the whole page to that word: such words get break chances between
// their characters, and no label asks for more than one character's width as its minimum. Labels
// whose text can be selected keep their text as it is (a copy must not carry the break chances).
inline void wrapLongWords(QWidget *root)
{
    static constexpr int kLongWord = 24;
    // A break chance put in before ends a word, so a label shown again is left as it is.
    static const QRegularExpression longRun(QStringLiteral("[^\\s\\x{200B}]{%1,}").arg(kLongWord));
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->wordWrap())
            continue;
        label->setMinimumWidth(1);
        if (label->textFormat() != Qt::PlainText || label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
            continue;
        const QString text = label->text();
        if (!longRun.match(text).hasMatch())
            continue;
        QString broken;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator runs = longRun.globalMatch(text); runs.hasNext();) {
            const QRegularExpressionMatch match = runs.next();
            broken += text.mid(from, match.capturedStart() - from);
            const QString word = match.captured();
            for (qsizetype i = 0; i < word.size(); ++i) {
                // Never inside a surrogate pair.
                if (i > 0 && i % 8 == 0 && !word.at(i).isLowSurrogate())
                    broken += QChar(0x200B);
                broken += word.at(i);
            }
            from = match.capturedEnd();
        }
        broken += text.mid(from);
        if (label->accessibleName().isEmpty())
            label->setAccessibleName(text);
        label->setText(broken);
    }
}
