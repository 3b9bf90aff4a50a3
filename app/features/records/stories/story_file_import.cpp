/*
 * Turns the picked files into the parts of one story, or refuses the whole pick.
 * StoryFileImport::parse takes the files in order and puts each through the same gates: kind,
 * repeated kind, size, strict UTF-8, readable text. Only then does the kind decide where the
 * trimmed text goes: story name and text, spelling list, or questions that are checked again after
 * parsing. A failed check throws, so a partly filled result never reaches the caller.
 */
#include "features/records/stories/story_file_import.h"

#include "core/app_exception.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/story_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <stdexcept>

namespace {
const QString kImportWrongKind = QStringLiteral("Choose TXT, SPL, or BGP files.");
const QString kImportDuplicateKind = QStringLiteral("Choose only one file of each type.");
const QString kImportTooLarge = QStringLiteral("Each file must be 1 MB or smaller.");
const QString kImportNotUtf8 = QStringLiteral("Save your files as UTF-8 text, then try again.");
const QString kImportUnreadable = QStringLiteral("Files must contain readable, non-empty text.");
// Used when the parser itself throws; kImportBadQuestions covers questions that were parsed but
// fail the checks made afterwards.
const QString kImportReaderFault = QStringLiteral("Each BGP question needs at least two options and a valid @ answer.");
const QString kImportBadQuestions = QStringLiteral("Each BGP question needs options and a valid @ answer.");
const QString kImportNothing = QStringLiteral("Choose a file to import.");

QString importBaseName(const QString &fileName)
{
    // Without a "/", lastIndexOf gives -1 and the whole name is kept from position 0.
    return fileName.mid(fileName.lastIndexOf(u'/') + 1);
}

// Index of the extension's "." in `base`, or -1: a leading "." alone does not start one.
qsizetype importExtensionDot(const QString &base)
{
    const qsizetype dot = base.lastIndexOf(u'.');
    // "notes.txt" gives 5; ".txt" has its dot at 0 and gives -1, so parse refuses it as a file
    // without a kind.
    return dot > 0 ? dot : -1;
}

QString importDecodeStrict(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end ("Caf" and Latin-1 0xE9) is an error, not a
    // remainder kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // decode() is lazy and the conversion to QString does the work, so hasError() must be asked
    // after this line. A leading byte-order mark stays in the text for parse to remove.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(kImportNotUtf8);
    return text;
}

bool importIsLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// Lines whose first non-white characters are digits and "." or ")". Each line is matched on its
// own, with white space that stops at the line's end, so a long run of blank lines stays linear;
// the count equals that of the multi-line search, whose white space may run on into the next line.
qsizetype importNumberedLineCount(const QString &text)
{
    static const QRegularExpression numbered(
        QStringLiteral("[\\t\\x{0B}\\f \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*[0-9]+[.)]"));
    qsizetype count = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !importIsLineEnd(text.at(end)))
            ++end;
        // "\r\n" counts as two line ends with an empty line between them, which the length test
        // skips. The match is tied to the line's start: "1. A\r\n2) B" counts 2, while "Q1. A"
        // counts 0.
        if (end > start
            && numbered.match(text.mid(start, end - start), 0, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption)
                   .hasMatch())
            ++count;
        start = end + 1;
    }
    return count;
}

QList<CentreStoryQuestion> importQuestions(const QString &text)
{
    QList<CentreStoryQuestion> questions;
    try {
        questions = BgpParser::parseToCentreQuestions(text);
    } catch (const std::logic_error &) {
        // Only logic errors from the parser become a message for staff; other exception types pass
        // through as they are.
        throw FormatException(kImportReaderFault);
    }
    // Comparing with the numbered lines catches a question the parser left out: three numbered
    // lines but two parsed questions refuse the file instead of losing one.
    if (questions.isEmpty() || questions.size() != importNumberedLineCount(text))
        throw FormatException(kImportBadQuestions);
    for (const CentreStoryQuestion &question : std::as_const(questions)) {
        if (question.options.size() < 2)
            throw FormatException(kImportBadQuestions);
        for (const QString &option : question.options) {
            if (story_text::trim(option).isEmpty())
                throw FormatException(kImportBadQuestions);
        }
    }
    return questions;
}

// Blank lines are dropped. Text from parse is already trimmed and not empty, so its first line
// gives at least one word.
QStringList importSpellingLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList words;
    for (const QString &line : text.split(lineEnd)) {
        QString word = story_text::trim(line);
        if (!word.isEmpty())
            words.append(std::move(word));
    }
    return words;
}
} // namespace

StoryFileImport StoryFileImport::parse(const Files &files)
{
    StoryFileImport result;
    QStringList seenKinds;
    for (const auto &[fileName, bytes] : files) {
        const QString base = importBaseName(fileName);
        const qsizetype dot = importExtensionDot(base);
        const QString kind = dot < 0 ? QString() : base.mid(dot).toLower();
        if (kind != QLatin1String(".txt") && kind != QLatin1String(".spl") && kind != QLatin1String(".bgp"))
            throw FormatException(kImportWrongKind);
        if (seenKinds.contains(kind))
            throw FormatException(kImportDuplicateKind);
        seenKinds.append(kind);
        // The limit is inclusive and counts raw bytes; testing it here keeps an oversized file
        // from being decoded at all.
        if (bytes.size() > kMaxFileBytes)
            throw FormatException(kImportTooLarge);

        QString decoded = importDecodeStrict(bytes);
        if (decoded.startsWith(QChar(0xFEFF)))
            decoded.remove(0, 1);
        const QString text = story_text::trim(decoded);
        // trim does not treat U+0000 as white space, so one anywhere in the text is still found
        // here.
        if (text.isEmpty() || text.contains(QChar(0)))
            throw FormatException(kImportUnreadable);

        if (kind == QLatin1String(".txt")) {
            // Only the last extension is cut and underscores become spaces: "The_Red_Fox.txt"
            // gives "The Red Fox".
            result.storyName = base.left(dot).replace(u'_', u' ');
            result.storyText = text;
        } else if (kind == QLatin1String(".spl")) {
            result.spellingWords = importSpellingLines(text);
        } else {
            result.questions = importQuestions(text);
        }
    }
    if (files.isEmpty())
        throw FormatException(kImportNothing);
    return result;
}
