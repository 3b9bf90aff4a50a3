#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The built-in sentences of word_rocket: five levels of ten for English and for Afrikaans. An
// item is five texts: a sentence holding "___" once, the word that fills it, then three wrong
// words; the four words all differ.
class ArcadeWordContent
{
public:
    ArcadeWordContent() = delete;

    // The ten items of a level in table order. The language must be exactly "en" or "af" and the
    // difficulty 1 to 5; throws ArgumentError("Unsupported vocabulary selection.") otherwise. The
    // list is shared and never changes.
    static const QList<QStringList> &forDifficulty(const QString &language, int difficulty);
};

// The per-language tables behind the content: each gives its 50 items, level by level.
namespace arcade_word_tables {
using WordRow = const char *[5];

QList<QStringList> englishItems();
QList<QStringList> afrikaansItems();
QList<QStringList> items(const WordRow *rows, qsizetype count);
} // namespace arcade_word_tables
