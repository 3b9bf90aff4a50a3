#pragma once

#include "features/arcade/spelling_bee/bee_words.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Where a bee's words come from: the words the arcade hands in (they replace every other source),
// else the built-in expert list, or a level's garden packs and lesson spelling lists, whose story
// texts lend each word an example sentence. The catalogue and each selection's words are built on
// first use and kept for the repository's life. Calls may outlive the repository.
class BeeWordRepository
{
public:
    static const QString kGardenFile;
    static const QString kExpertFile;
    static constexpr int kRoundSize = 10;

    // With `contentWords`, every selection answers those words; `contentSelection` (default: the
    // default selection) names their language and level.
    explicit BeeWordRepository(std::optional<QList<BeeWord>> contentWords = std::nullopt,
                               std::optional<BeeSelection> contentSelection = std::nullopt);

    // Stories by level, then name. Format errors of the garden file ("Garden vocabulary version",
    // "Garden vocabulary") reach the caller.
    QCoro::Task<QList<BeeStory>> catalog() const;
    // The selection's words, each spelling once. A missing or malformed expert file or spelling
    // list fails the call; a missing story text only leaves the sentences empty.
    QCoro::Task<QList<BeeWord>> words(BeeSelection selection) const;
    // At most ten of the selection's words in a fresh random order; "No spelling words in this
    // selection" when it has none.
    QCoro::Task<QList<BeeWord>> shuffledRound(BeeSelection selection) const;

    // The word lines of one spelling list, in file order, each spelling once.
    static QStringList parseWords(const QString &text);

private:
    struct Data;
    static QCoro::Task<QList<BeeStory>> catalogOf(std::shared_ptr<Data> data);
    static QCoro::Task<QList<BeeWord>> wordsOf(std::shared_ptr<Data> data, BeeSelection selection);

    std::shared_ptr<Data> m_data;
};
