// The word games' saved rounds and the word mystery's content come from storage and from files
// that may have been edited: reading them must never crash or fail in a way nobody handles, and a
// stage that reads must read again from what it writes.
#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "features/arcade/diraziru/diraziru_stage_round.h"
#include "features/arcade/spelling_bee/bee_round.h"
#include "core/utils/exact_json.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void wordGameBeeRound(const QVariantMap &document)
{
    try {
        BeeRound::fromJson(QJsonObject::fromVariantMap(document));
    } catch (const FormatException &) {
    }
}

void wordGameStage(const QVariantMap &document)
{
    try {
        const DiraziruStageRound stage = DiraziruStageRound::fromJson(document);
        const std::optional<QVariant> stored = ExactJson::parse(ExactJson::write(stage.toJson()));
        if (!stored || DiraziruStageRound::fromJson(stored->toMap()).toJson() != stage.toJson())
            std::abort();
        if (stage.solved() > DiraziruStageRound::kWordCount || stage.evidenceLength() > 10 * DiraziruStageRound::kMostGuesses)
            std::abort();
    } catch (const FormatException &) {
    }
}

void wordGameContent(const QString &text)
{
    for (const ArcadeDiraziruSelection &selection :
         {ArcadeDiraziruSelection(QStringLiteral("en"), 1), ArcadeDiraziruSelection(QStringLiteral("af"), 5)}) {
        try {
            const DiraziruClues clues = selection.decode(text);
            if (clues.size() < ArcadeDiraziruSelection::kMinimumBandWords)
                std::abort();
            for (const QString &word : clues.words()) {
                if (!diraziru::isContentWord(word) || clues.clue(word).value_or(QString()).trimmed().isEmpty())
                    std::abort();
            }
        } catch (const FormatException &) {
        } catch (const TypeError &) {
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap document = value->toMap();
    wordGameBeeRound(document);
    wordGameStage(document);
    wordGameContent(QString::fromUtf8(bytes));
    return 0;
}
