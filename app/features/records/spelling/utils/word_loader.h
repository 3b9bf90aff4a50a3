#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Spelling list files (".SPL"): one word or short phrase per line.

// The cleaned lines of a spelling list, in file order, repeats kept: without the end-of-file tail,
// trimmed, blank lines dropped, and a last line that repeats the one before (ignoring case)
// dropped once. Throws FormatException "Invalid spelling file content." when a line holds a
// control character other than TAB, LF and CR, or U+FFFD.
QStringList parseLegacySplWords(const QString &text);

// The words a lesson uses: the first 10 distinct lines of the cleaned list (compared ignoring
// case), each as first written. Throws like parseLegacySplWords.
QStringList parseSplWords(const QString &text);

// The lesson words of a story's spelling list: `splPath` when not empty, else the built-in list
// "assets/VLAK<level>/<STORY>.SPL" for Afrikaans ("afr…", "vlak…") or "assets/LEVEL<level>/<STORY>.SPL".
QCoro::Task<QStringList> loadWordsFromSplFile(QString language, QString story, QString splPath, QString level);
