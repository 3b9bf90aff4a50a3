/*
 * Turns stored reading texts into playable passages and scores the answers given on one. New
 * checks draw from the catalogue through current, while restore finds the passage of a saved check
 * again and falls back on the earlier texts that select picks. Both sources end up in the same
 * struct, so scoring and timing need not know where a passage came from. Question ids tie answers
 * to questions, and the skill name groups them for the accuracies.
 */
#include "features/arcade/hub/platform/assessments/arcade_reading_passage.h"

#include "features/arcade/hub/platform/data/arcade_check_text.h"
#include "core/app_exception.h"
#include "core/utils/ordered_json.h"
#include "core/utils/reading_timing.h"

#include <algorithm>

namespace {

// Three questions (the third asks for a word's meaning), then the two word matches.
ArcadeReadingPassage passageFromContent(const ArcadeCheckText &content)
{
    ArcadeReadingPassage passage{content.id, content.title, content.text, content.language, content.level, {}};
    for (qsizetype i = 0; i < content.questions.size(); ++i) {
        const QStringList &entry = content.questions.at(i);
        // An entry holds the prompt, then the right answer, then the other options. mid(1, 4)
        // starts at the answer, so the answer stands first among at most four options, and showing
        // the list in this order would give it away.
        passage.questions.append({QStringLiteral("question-%1").arg(i), entry.at(0), entry.at(1),
                                  i == 2 ? QStringLiteral("vocabulary") : QStringLiteral("comprehension"),
                                  entry.mid(1, 4)});
    }
    const QString prompt = content.language == QLatin1String("af") ? QStringLiteral("Kies presies dieselfde woord: ")
                                                                   : QStringLiteral("Choose the identical word: ");
    for (qsizetype i = 0; i < content.matches.size(); ++i) {
        const QStringList &words = content.matches.at(i);
        // The first word is the one named in the prompt, the answer and the first option at once.
        // The prefix keeps match-0 distinct from question-0, which accuracyFor needs because it
        // goes by id.
        passage.questions.append({QStringLiteral("match-%1").arg(i), prompt + words.at(0), words.at(0),
                                  QStringLiteral("word_recognition"), words});
    }
    return passage;
}

} // namespace

OrderedJsonObject ArcadeReadingAnswer::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("questionId"), questionId);
    json.insert(QStringLiteral("input"), input);
    json.insert(QStringLiteral("correct"), correct);
    json.insert(QStringLiteral("elapsedMs"), static_cast<qlonglong>(elapsedMs));
    return json;
}

int ArcadeReadingPassage::wordCount() const
{
    return ReadingTiming::countWords(text);
}

double ArcadeReadingPassage::accuracyFor(const QList<ArcadeReadingAnswer> &answers, const QString &skill) const
{
    int asked = 0;
    int right = 0;
    for (const ArcadeReadingQuestion &question : questions) {
        if (question.skill != skill)
            continue;
        ++asked;
        // Answers are paired by id, not by position, and an unanswered question still counts as
        // asked. With two questions of the skill and one right answer the result is 0.5.
        for (const ArcadeReadingAnswer &given : answers) {
            if (given.questionId == question.id && given.correct)
                ++right;
        }
    }
    return asked == 0 ? 0.0 : double(right) / double(asked);
}

bool ArcadeReadingPassage::hasSkill(const QString &skill) const
{
    return std::any_of(questions.cbegin(), questions.cend(),
                       [&](const ArcadeReadingQuestion &question) { return question.skill == skill; });
}

std::optional<int> ArcadeReadingPassage::selfTimedWpm(std::chrono::microseconds readingDuration) const
{
    // The cast drops the fraction, so 4,999,999 µs counts as 4 seconds and gives no speed, while
    // exactly 5 seconds passes.
    if (std::chrono::duration_cast<std::chrono::seconds>(readingDuration).count() < 5)
        return std::nullopt;
    return ReadingTiming::measuredWpm(readingDuration, wordCount());
}

ArcadeReadingPassage ArcadeReadingPassage::current(int level, const QString &language,
                                                   const QStringList &recentPassageIds)
{
    QList<ArcadeCheckText> candidates;
    for (const ArcadeCheckText &entry : ArcadeCheckText::catalogue()) {
        if (entry.language == language && entry.level == level)
            candidates.append(entry);
    }
    if (candidates.isEmpty())
        throw ArgumentError(QStringLiteral("Unsupported Reading Check selection."));
    // lastIndexOf gives -1 for an id that is not in the list, which sorts before every played one.
    // With recent ids A, B, A the keys are A 2, B 1 and C -1, so C is chosen; without C it would
    // be B. The sort has to be stable for equal keys to keep catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const ArcadeCheckText &a, const ArcadeCheckText &b) {
        return recentPassageIds.lastIndexOf(a.id) < recentPassageIds.lastIndexOf(b.id);
    });
    return passageFromContent(candidates.constFirst());
}

ArcadeReadingPassage ArcadeReadingPassage::restore(const QString &passageId, const QString &language, int level)
{
    for (const ArcadeCheckText &entry : ArcadeCheckText::catalogue()) {
        if (entry.id == passageId && entry.language == language && entry.level == level)
            return passageFromContent(entry);
    }
    // select goes by level and language alone, so the id has to be compared afterwards: at level 2
    // in "af" only yarla-moon-af-v1 is accepted here, and the garden id is refused.
    ArcadeReadingPassage earlier = select(level, language);
    if (earlier.passageId != passageId)
        throw FormatException(QStringLiteral("Unknown Reading Check content."));
    return earlier;
}

ArcadeReadingPassage ArcadeReadingPassage::select(int level, const QString &language)
{
    const QString story = level >= 3 ? QStringLiteral("garden") : QStringLiteral("moon");
    // A language that does not start with "af" falls back to English. Level 4 with "AF-za" gives
    // yarla-garden-af-v1.
    const QString code = language.toLower().startsWith(QLatin1String("af")) ? QStringLiteral("af") : QStringLiteral("en");
    const QString passageId = QStringLiteral("yarla-%1-%2-v1").arg(story, code);
    for (const ArcadeEarlierCheckText &entry : ArcadeEarlierCheckText::all()) {
        if (entry.passageId != passageId)
            continue;
        // Level and language are taken from the table entry, not from the arguments.
        ArcadeReadingPassage passage{entry.passageId, entry.title, entry.text, entry.language, entry.level, {}};
        for (const ArcadeEarlierCheckQuestion &question : entry.questions)
            passage.questions.append({question.id, question.prompt, question.answer, question.skill, question.options});
        return passage;
    }
    // Every story and language pair is in the table.
    throw StateError(QStringLiteral("Missing earlier reading passage ") + passageId);
}
