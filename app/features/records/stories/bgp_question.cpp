/*
 * Reads the questions a lesson plays in one pass over the lines, with a tolerant and a strict
 * mode. The line loop decides where a question starts and ends and checks numbering and order,
 * while PlayedBlock collects the raw lines and judges their content when closed. Strict mode
 * throws at the first deviation it meets, so it returns either the full list or nothing.
 */
#include "features/records/stories/bgp_question.h"

#include "core/app_exception.h"
#include "features/records/stories/story_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
constexpr qsizetype kMaxPlayedTextLength = 4096;
constexpr qsizetype kMaxPlayedQuestions = 200;

[[noreturn]] void failPlayedFile(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

const QRegularExpression &playedQuestionStart()
{
    // Accepts "3)", "3." and "* 3 )" alike and captures just the digits, which the strict order
    // check needs.
    static const QRegularExpression pattern(QStringLiteral("^(?:\\*") + story_text::kPatternSpace + QStringLiteral("*)?([0-9]+)")
                                            + story_text::kPatternSpace + QStringLiteral("*[.)]"));
    return pattern;
}

const QRegularExpression &playedOption()
{
    // The mark is required, and a dot must not be followed by a second one: "a. cake" is an
    // option, but "a... cake" stays ordinary text.
    static const QRegularExpression pattern(QStringLiteral("^([a-dA-D])(?:\\)|\\.(?!\\.))") + story_text::kPatternSpace
                                            + QStringLiteral("*"));
    return pattern;
}

// The lines of one question as the file gave them (untrimmed), turned into a question on close.
class PlayedBlock
{
public:
    void add(const QString &line) { m_lines.append(line); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The block's question, if it is complete; empties the block.
    std::optional<BgpQuestion> close(bool strict)
    {
        // The block is emptied before any check can throw or return early, so its lines cannot
        // leak into the next question.
        const QStringList lines = std::exchange(m_lines, {});
        QString prompt;
        QList<BgpOption> options;
        // Index of the option that takes continuation lines; -1 means that no option has come yet
        // and text still belongs to the prompt.
        qsizetype lastOption = -1;
        std::optional<QString> answer;
        for (const QString &line : lines) {
            const QString trimmed = story_text::trim(line);
            if (trimmed.startsWith(u'@')) {
                answer = story_text::trim(QStringView(trimmed).mid(1)).toUpper();
                break;
            }
            if (const QRegularExpressionMatch option = playedOption().match(trimmed); option.hasMatch()) {
                const QString letter = option.captured(1).toUpper();
                QString optionText = story_text::trim(QStringView(trimmed).mid(option.capturedEnd(0)));
                const auto seen = std::find_if(options.cbegin(), options.cend(), [&](const BgpOption &o) { return o.letter == letter; });
                // For a new letter this equals options.size(), which is the index the append below
                // gives it, so one assignment covers both cases.
                lastOption = seen - options.cbegin();
                if (seen == options.cend()) {
                    options.append({letter, std::move(optionText)});
                } else {
                    if (strict)
                        failPlayedFile("Duplicate comprehension option.");
                    // In tolerant mode the later text wins, and continuation lines now go to this
                    // option again, even if other letters came in between.
                    options[lastOption].text = std::move(optionText); // keeps its first position
                }
                continue;
            }
            if (lastOption < 0) {
                // Untrimmed, so inner prompt lines keep their indentation; only the whole prompt is trimmed.
                if (!prompt.isEmpty())
                    prompt += u'\n';
                prompt += line;
            } else {
                // Appending to trimmed text a trimmed, non-empty line leaves nothing to trim but
                // the LF in front of an empty option; done in place, long options stay linear.
                QString &optionText = options[lastOption].text;
                // A bare "b)" followed by "blue" gives "blue", without a leading line feed.
                if (optionText.isEmpty()) {
                    optionText = trimmed;
                } else {
                    optionText += u'\n';
                    optionText += trimmed;
                }
            }
        }
        prompt = story_text::trim(prompt);
        if (strict) {
            // Strict mode wants at least two options, each with text. Lengths count UTF-16 code
            // units, as QString::size() does, and exactly 4096 still passes.
            const bool optionsValid = options.size() >= 2 && std::all_of(options.cbegin(), options.cend(), [](const BgpOption &o) {
                return !o.text.isEmpty() && o.text.size() <= kMaxPlayedTextLength;
            });
            const bool answerValid = answer && std::any_of(options.cbegin(), options.cend(), [&](const BgpOption &o) {
                return o.letter == *answer;
            });
            if (!answerValid || !optionsValid || prompt.isEmpty() || prompt.size() > kMaxPlayedTextLength)
                failPlayedFile("Invalid comprehension answer or options.");
        }
        // Tolerant mode stops at this weaker test: one option is enough, and the answer need not
        // match an option letter, so callers have to expect an answer that names none.
        if (!answer || options.isEmpty() || prompt.isEmpty())
            return std::nullopt;
        return BgpQuestion{prompt, options, *answer};
    }

private:
    QStringList m_lines;
};
} // namespace

QList<BgpQuestion> parseBgpQuestions(const QString &text, bool strict)
{
    // The end-of-file tail comes off first, so the character check judges only the text that is
    // left.
    const QString body = story_text::withoutEndOfFileTail(text);
    if (story_text::hasForbiddenCharacter(body))
        failPlayedFile("Invalid comprehension file content.");

    QList<BgpQuestion> questions;
    PlayedBlock block;
    bool open = false;
    const auto closeBlock = [&] {
        if (std::optional<BgpQuestion> question = block.close(strict))
            questions.append(std::move(*question));
    };
    for (const QString &line : body.split(u'\n')) {
        const QString trimmed = story_text::trim(line);
        if (trimmed.isEmpty())
            continue;
        if (const QRegularExpressionMatch start = playedQuestionStart().match(trimmed); start.hasMatch()) {
            if (strict) {
                // An open question here has had no "@" line. This is tested before the number, so
                // a missing answer is reported as such even if the numbering is wrong too.
                if (open)
                    failPlayedFile("Missing comprehension answer.");
                bool isNumber = false;
                const qlonglong number = start.capturedView(1).toLongLong(&isNumber);
                // The pattern lets only digits through, so the conversion fails just for numbers
                // too large for 64 bits, such as twenty nines.
                if (!isNumber)
                    throw FormatException(QStringLiteral("Invalid radix-10 number: ") + start.captured(1));
                // In strict mode a closed block has either added a question or thrown, so the list
                // size gives the next number: after two questions only 3 is accepted, though "03"
                // passes as well.
                if (number != questions.size() + 1)
                    failPlayedFile("Invalid comprehension question order.");
            }
            // Reached with a filled block only in tolerant mode, which drops the unanswered
            // question and goes on.
            if (!block.isEmpty())
                closeBlock();
            open = true;
        }
        // Text before the first question or between an answer and the next number is ignored in
        // both modes; just a stray "@" line fails in strict mode.
        if (!open) {
            if (strict && trimmed.startsWith(u'@'))
                failPlayedFile("Comprehension answer has no question.");
            continue;
        }
        // The raw line is stored, not the trimmed one, because close() keeps the indentation
        // inside a prompt.
        block.add(line);
        if (trimmed.startsWith(u'@')) {
            closeBlock();
            open = false;
        }
    }
    if (!block.isEmpty()) {
        if (strict)
            failPlayedFile("Missing comprehension answer.");
        closeBlock();
    }
    if (strict && (questions.isEmpty() || questions.size() > kMaxPlayedQuestions))
        failPlayedFile("Invalid comprehension question count.");
    return questions;
}
