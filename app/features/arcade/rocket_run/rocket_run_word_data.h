#pragma once

#include "features/arcade/rocket_run/rocket_run_models.h"

#include <QList>
#include <QString>

// Where the authored passages ship among the built-in assets.
inline constexpr char kRocketRunPassagesKey[] = "assets/data/rocket_run/passages_v1.json";

// The four passages compiled into the program, in their fixed order.
const QList<ReadingSample> &mockWordData();

// The compiled passages followed by those of the content file `key`, in file order. A file that
// cannot be read or breaks a rule is refused whole (one warning naming its first bad entry), and
// then only the compiled passages are answered.
QList<ReadingSample> loadReadingSamples(const QString &key = QString::fromLatin1(kRocketRunPassagesKey));

// The game's passage list: loadReadingSamples() of the shipped file, read on the first call and
// kept for the run.
const QList<ReadingSample> &builtInReadingSamples();

// The passages of `samples` for one choice, in list order.
QList<ReadingSample> getSamplesFor(const QList<ReadingSample> &samples, const GameLevel &level,
                                   const LanguageOption &language, const StoryInfo &story);
QList<ReadingSample> getSamplesFor(const GameLevel &level, const LanguageOption &language, const StoryInfo &story);

// The words of a passage as the reader compares them: split at white space, punctuation at either
// end dropped, case folded.
QStringList comparableWords(const QString &text);
