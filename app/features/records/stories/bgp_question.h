#pragma once

#include <QList>
#include <QString>

// One option of a played question: its upper-case letter ("A".."D") and text.
struct BgpOption
{
    QString letter;
    QString text;

    bool operator==(const BgpOption &) const = default;
};

// A comprehension question as a lesson plays it.
struct BgpQuestion
{
    QString prompt;              // with its number, as the file writes it ("1) Who ate the cake?")
    QList<BgpOption> options;    // in the order the letters first appeared; never empty
    QString answer;              // the answer line's rest, upper-cased (any text in tolerant mode)

    bool operator==(const BgpQuestion &) const = default;
};

// The questions of a ".BGP" text in file order. Tolerant mode drops what it cannot complete;
// strict mode throws FormatException on every deviation ("Missing comprehension answer.",
// "Invalid comprehension question order.", "Comprehension answer has no question.",
// "Duplicate comprehension option.", "Invalid comprehension answer or options.",
// "Invalid comprehension question count."). Both modes throw "Invalid comprehension file
// content." for a control character other than TAB, LF and CR, or U+FFFD.
QList<BgpQuestion> parseBgpQuestions(const QString &text, bool strict = false);
