// Feeds arbitrary file text through both modes of the question play reader, the editor's reader
// and writer, and the spelling list cleaners, and checks what must hold for any input.
#include "core/app_exception.h"
#include "features/spelling/utils/word_loader.h"
#include "features/stories/bgp_parser.h"
#include "features/stories/bgp_question.h"
#include "features/stories/bgp_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void require(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    QList<BgpQuestion> tolerant;
    bool tolerantRead = false;
    try {
        tolerant = parseBgpQuestions(text, false);
        tolerantRead = true;
    } catch (const FormatException &) {
    }
    try {
        const QList<BgpQuestion> strict = parseBgpQuestions(text, true);
        // Whatever strict mode accepts, tolerant mode reads the same way.
        require(tolerantRead && strict == tolerant && !strict.isEmpty() && strict.size() <= 200);
    } catch (const FormatException &) {
    }

    // The editor never fails, and what it read survives being written and read again.
    const QList<CentreStoryQuestion> edited = BgpParser::parseToCentreQuestions(text);
    const QString written = BgpWriter::build(edited);
    require(BgpParser::parseToCentreQuestions(written) == edited);
    try {
        (void)parseBgpQuestions(written, true);
    } catch (const FormatException &) {
    }

    try {
        const QStringList cleaned = parseLegacySplWords(text);
        const QStringList words = parseSplWords(text);
        require(words.size() <= 10 && words.size() <= cleaned.size());
        for (const QString &word : cleaned)
            require(!word.isEmpty());
    } catch (const FormatException &) {
    }
    return 0;
}
