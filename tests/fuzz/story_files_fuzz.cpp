// Feeds arbitrary file text through both modes of the question play reader, the editor's reader
// and writer, the spelling list cleaners and the story file import, and checks what must hold for
// any input.
#include "core/app_exception.h"
#include "features/records/spelling/utils/word_loader.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/bgp_question.h"
#include "features/records/stories/bgp_writer.h"
#include "features/records/stories/story_file_import.h"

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

    // The import refuses only with a FormatException. The first byte picks the file name (a
    // length, then that many bytes), the rest is the file.
    const size_t nameSize = size > 0 ? data[0] % 16u : 0;
    if (size > 0 && 1 + nameSize <= size) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(nameSize));
        const QByteArray bytes(reinterpret_cast<const char *>(data + 1 + nameSize), static_cast<qsizetype>(size - 1 - nameSize));
        for (const QString &fileName : {name, name + QStringLiteral(".bgp"), name + QStringLiteral(".SPL"), name + QStringLiteral(".txt")}) {
            try {
                const StoryFileImport imported = StoryFileImport::parse({{fileName, bytes}});
                require(imported.storyText || imported.spellingWords || imported.questions);
                if (imported.questions)
                    require(!imported.questions->isEmpty());
                if (imported.storyText)
                    require(!imported.storyText->isEmpty() && imported.storyName.has_value());
            } catch (const FormatException &) {
            }
        }
    }
    return 0;
}
