/*
 * Cuts the text into blocks and turns the complete ones into questions. A block opens at a
 * numbered line and closes at its "@" line or at the next numbered line; lines outside a block are
 * skipped. The patterns are built once and shared by later calls.
 */
#include "features/records/stories/bgp_parser.h"

#include "features/records/stories/story_text.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace {
const QRegularExpression &editorQuestionStart()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+[.)]"));
    return pattern;
}

const QRegularExpression &editorOption()
{
    // The mark after the letter is optional, so "a cake" reads as option A with the text "cake".
    static const QRegularExpression pattern(QStringLiteral("^([a-dA-D])[).]?") + story_text::kPatternSpace + QStringLiteral("*"));
    return pattern;
}

// `lines` are trimmed and not empty; the first is the question start.
std::optional<CentreStoryQuestion> editorQuestionOf(const QStringList &lines)
{
    QStringList promptLines;
    QMap<QString, QString> options; // sorted by letter
    std::optional<QString> answer;
    for (const QString &line : lines) {
        if (line.startsWith(u'@')) {
            answer = story_text::trim(QStringView(line).mid(1)).toUpper();
            break;
        }
        // Inserting a letter again replaces its earlier text.
        if (const QRegularExpressionMatch option = editorOption().match(line); option.hasMatch())
            options.insert(option.captured(1).toUpper(), story_text::trim(QStringView(line).mid(option.capturedEnd(0))));
        else if (options.isEmpty())
            promptLines.append(line);
    }
    if (!answer || options.isEmpty() || promptLines.isEmpty())
        return std::nullopt;
    // keys() and values() of a QMap share one ascending order, so a position among the letters is
    // also the position among the options: with B and D given, "@D" yields index 1.
    const QStringList letters = options.keys();
    const qsizetype correctIndex = letters.indexOf(*answer);
    if (correctIndex < 0)
        return std::nullopt;
    // The number can go from the first prompt line without a test: a block starts with its
    // numbered line, and a line starting with a digit is neither an option nor an answer.
    promptLines.first().remove(editorQuestionStart());
    CentreStoryQuestion question;
    question.prompt = story_text::trim(promptLines.join(u'\n'));
    question.options = options.values();
    question.correctIndex = correctIndex;
    return question;
}
} // namespace

QList<CentreStoryQuestion> BgpParser::parseToCentreQuestions(const QString &text)
{
    QList<CentreStoryQuestion> questions;
    QStringList block;
    bool open = false;
    const auto closeBlock = [&] {
        if (std::optional<CentreStoryQuestion> question = editorQuestionOf(std::exchange(block, {})))
            questions.append(std::move(*question));
    };
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = story_text::trim(rawLine);
        if (line.isEmpty())
            continue;
        if (editorQuestionStart().match(line).hasMatch()) {
            // A block still filled here has met no "@" line, so closing it yields no question and
            // just clears it for the next one.
            if (!block.isEmpty())
                closeBlock();
            open = true;
        }
        if (!open)
            continue;
        block.append(line);
        if (line.startsWith(u'@')) {
            closeBlock();
            open = false;
        }
    }
    if (!block.isEmpty())
        closeBlock();
    return questions;
}
