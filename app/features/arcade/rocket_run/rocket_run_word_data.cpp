/*
 * Supplies the passages of the rocket game from two sources: a compiled list and a JSON content
 * file. Reading goes down one level at a time, from file to passage to challenge, and a broken
 * rule at any level throws PassageRefused, which abandons the file. loadReadingSamples() is where
 * such errors end as a log line, so its callers receive a usable list either way. The selection
 * functions then filter that list by level, language and story. comparableWords() and
 * trimmedWord() define what counts as the same word, both for the check of the targets and for
 * callers outside.
 */
#include "features/arcade/rocket_run/rocket_run_word_data.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace rocket_run_words {

const QString kRefusal = QStringLiteral("Invalid rocket run passage");

// The entry that broke a rule, for the one log line of a refused file (-1: the file as a whole).
class PassageRefused : public FormatException
{
public:
    // The base exception carries the general message, while index and reason are kept apart for
    // loadReadingSamples() to log. The index counts from 0.
    PassageRefused(int index, QString reason) : FormatException(kRefusal), m_index(index), m_reason(std::move(reason)) {}
    int index() const { return m_index; }
    const QString &reason() const { return m_reason; }

private:
    int m_index;
    QString m_reason;
};

// Builds a compiled passage from ids. An id that matches nothing raises no error here and leaves
// the default level or story in place, so the ids in mockWordData() must exist in the model lists.
// The language is the first one listed, which requires that list not to be empty.
ReadingSample sample(const QString &levelId, const QString &storyId, const QString &text, QList<WordChallenge> challenges)
{
    ReadingSample made;
    made.text = text;
    for (const GameLevel &level : rocketRunLevels())
        if (level.id == levelId)
            made.level = level;
    made.language = rocketRunLanguages().constFirst();
    for (const StoryInfo &story : rocketRunStories())
        if (story.id == storyId)
            made.story = story;
    made.challenges = std::move(challenges);
    return made;
}

// Strips from both ends whatever is neither letter nor digit, then folds case: "Zedevudav."
// becomes "zedevudav". Marks inside a word stay, so "don't" keeps its apostrophe. A piece made of
// punctuation alone comes out empty.
QString trimmedWord(const QString &word)
{
    qsizetype first = 0;
    qsizetype last = word.size();
    while (first < last && !word.at(first).isLetterOrNumber())
        ++first;
    // Stops at first, so the length passed to mid() cannot become negative.
    while (last > first && !word.at(last - 1).isLetterOrNumber())
        --last;
    return word.mid(first, last - first).toCaseFolded();
}

// One lookup for three lists whose key fields have different names; the caller passes the field as
// a member pointer. The first match is returned as a copy, and an empty optional tells the caller
// that the id is unknown.
template<typename T>
std::optional<T> findById(const QList<T> &list, const QString &id, QString T::*field)
{
    for (const T &item : list)
        if (item.*field == id)
            return item;
    return std::nullopt;
}

WordChallenge readChallenge(const QJsonValue &value, const QStringList &words, int index)
{
    // Reading members from a value that is not an object is harmless, since toObject() then gives
    // an empty one. The test below can therefore check everything together.
    const QJsonObject object = value.toObject();
    const QJsonValue target = object.value(QLatin1String("target"));
    const QJsonValue options = object.value(QLatin1String("options"));
    if (!value.isObject() || !target.isString() || !options.isArray())
        throw PassageRefused(index, QStringLiteral("a challenge needs a target and a list of options"));
    WordChallenge challenge;
    challenge.target = target.toString();
    // The target is compared in its trimmed, folded form, so "meteors" is found in a text that
    // begins with "Meteors". A target of two words separated by a space is refused, because the
    // list holds single words.
    if (challenge.target.trimmed().isEmpty() || !words.contains(trimmedWord(challenge.target)))
        throw PassageRefused(index, QStringLiteral("the target \"%1\" does not stand in the passage").arg(challenge.target));
    const QJsonArray list = options.toArray();
    if (list.size() != 4)
        throw PassageRefused(index, QStringLiteral("a challenge needs four options"));
    QSet<QString> seen;
    for (const QJsonValue &option : list) {
        if (!option.isString() || option.toString().trimmed().isEmpty())
            throw PassageRefused(index, QStringLiteral("an option is not a word"));
        // Options are compared exactly as written, so two that differ only in case count as
        // different.
        if (seen.contains(option.toString()))
            throw PassageRefused(index, QStringLiteral("the option \"%1\" stands twice").arg(option.toString()));
        seen.insert(option.toString());
        challenge.options.append(option.toString());
    }
    // The file must list the right answer first, spelled exactly like the target. Here, unlike in
    // the search of the passage, case and punctuation count.
    if (challenge.options.constFirst() != challenge.target)
        throw PassageRefused(index, QStringLiteral("the target is not the first option"));
    return challenge;
}

ReadingSample readPassage(const QJsonValue &value, int index)
{
    if (!value.isObject())
        throw PassageRefused(index, QStringLiteral("an entry is not an object"));
    const QJsonObject object = value.toObject();
    const auto level = findById(rocketRunLevels(), object.value(QLatin1String("level")).toString(), &GameLevel::id);
    const auto language = findById(rocketRunLanguages(), object.value(QLatin1String("language")).toString(), &LanguageOption::code);
    const auto story = findById(rocketRunStories(), object.value(QLatin1String("story")).toString(), &StoryInfo::id);
    // All three ids must be known. A missing or non-string id is looked up as an empty string.
    if (!level || !language || !story)
        throw PassageRefused(index, QStringLiteral("unknown level, language or story"));
    ReadingSample passage;
    passage.text = object.value(QLatin1String("text")).toString();
    // A missing text, or one that is not a string, also reads as empty and is refused here.
    if (passage.text.trimmed().isEmpty())
        throw PassageRefused(index, QStringLiteral("the text is empty"));
    passage.level = *level;
    passage.language = *language;
    passage.story = *story;
    const QJsonArray challenges = object.value(QLatin1String("challenges")).toArray();
    // A missing or wrongly typed list reads as an empty array, so this count refuses it as well.
    if (challenges.size() != 2)
        throw PassageRefused(index, QStringLiteral("a passage needs exactly two challenges"));
    // Split once per passage and shared by both challenges.
    const QStringList words = comparableWords(passage.text);
    for (const QJsonValue &challenge : challenges)
        passage.challenges.append(readChallenge(challenge, words, index));
    return passage;
}

QList<ReadingSample> readPassages(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Reading the member before looking at the error is fine: after a failed parse the document is
    // empty and the value undefined, which the next test turns away.
    const QJsonValue passages = document.object().value(QLatin1String("passages"));
    if (error.error != QJsonParseError::NoError || !passages.isArray())
        throw PassageRefused(-1, QStringLiteral("not a passage file"));
    QList<ReadingSample> read;
    const QJsonArray list = passages.toArray();
    // The first entry that throws ends the loop and discards the passages read before it.
    for (int index = 0; index < list.size(); ++index)
        read.append(readPassage(list.at(index), index));
    return read;
}

} // namespace rocket_run_words

const QList<ReadingSample> &mockWordData()
{
    // Built on the first call and shared by reference afterwards. Each challenge lists its target
    // as the first option, the order readChallenge() demands of the content file.
    static const QList<ReadingSample> samples{
        rocket_run_words::sample(QStringLiteral("easy"), QStringLiteral("story1"),
               QStringLiteral("Yarla the cow straps into her silver rocket and checks the fuel."),
               {{QStringLiteral("rocket"), {QStringLiteral("rocket"), QStringLiteral("pocket"), QStringLiteral("bucket"), QStringLiteral("rocketship")}},
                {QStringLiteral("fuel"), {QStringLiteral("fuel"), QStringLiteral("feel"), QStringLiteral("full"), QStringLiteral("foil")}}}),
        rocket_run_words::sample(QStringLiteral("medium"), QStringLiteral("story1"),
               QStringLiteral("A gentle hum fills the cabin as stars sparkle outside the window."),
               {{QStringLiteral("stars"), {QStringLiteral("stars"), QStringLiteral("starts"), QStringLiteral("scars"), QStringLiteral("stairs")}},
                {QStringLiteral("window"), {QStringLiteral("window"), QStringLiteral("widow"), QStringLiteral("widow"), QStringLiteral("wind")}}}),
        rocket_run_words::sample(QStringLiteral("medium"), QStringLiteral("story2"),
               QStringLiteral("Meteors streak by as Yarla plots a faster course to Zedevudav."),
               {{QStringLiteral("meteors"), {QStringLiteral("meteors"), QStringLiteral("maters"), QStringLiteral("meters"), QStringLiteral("meteor")}},
                {QStringLiteral("course"), {QStringLiteral("course"), QStringLiteral("coarse"), QStringLiteral("cause"), QStringLiteral("curse")}}}),
        rocket_run_words::sample(QStringLiteral("hard"), QStringLiteral("story2"),
               QStringLiteral("The engines roar louder, but Yarla stays calm and counts her breaths."),
               {{QStringLiteral("engines"), {QStringLiteral("engines"), QStringLiteral("engine"), QStringLiteral("engineers"), QStringLiteral("ingest")}},
                {QStringLiteral("breaths"), {QStringLiteral("breaths"), QStringLiteral("breathes"), QStringLiteral("breads"), QStringLiteral("breeds")}}}),
    };
    return samples;
}

QList<ReadingSample> loadReadingSamples(const QString &key)
{
    QList<ReadingSample> samples = mockWordData();
    try {
        // The file is read and checked in full before append() runs, so an exception leaves the
        // list with just the compiled passages.
        samples.append(rocket_run_words::readPassages(AssetManifestCache::loadText(key)));
    } catch (const rocket_run_words::PassageRefused &refused) {
        // A negative index means the file as a whole, so the key alone is named. Otherwise the
        // text reads like "entry 3 of" and the key.
        const QString where = refused.index() < 0 ? key : QStringLiteral("entry %1 of %2").arg(refused.index()).arg(key);
        qCWarning(lcWordGames).noquote() << QStringLiteral("[rocket_run] %1: %2 (%3)").arg(rocket_run_words::kRefusal, where, refused.reason());
    } catch (...) {
        qCWarning(lcWordGames).noquote() << QStringLiteral("[rocket_run] %1: %2 unreadable (%3)")
                                                .arg(rocket_run_words::kRefusal, key, describeError(std::current_exception()));
    }
    return samples;
}

const QList<ReadingSample> &builtInReadingSamples()
{
    // The result is kept even if the file was refused, so a failed read is not tried again during
    // the run.
    static const QList<ReadingSample> samples = loadReadingSamples();
    return samples;
}

QList<ReadingSample> getSamplesFor(const QList<ReadingSample> &samples, const GameLevel &level,
                                   const LanguageOption &language, const StoryInfo &story)
{
    QList<ReadingSample> chosen;
    // Ids and codes are compared, not whole objects, so a level with a changed title still
    // matches. No match gives an empty list, which callers have to expect.
    for (const ReadingSample &candidate : samples)
        if (candidate.level.id == level.id && candidate.language.code == language.code && candidate.story.id == story.id)
            chosen.append(candidate);
    return chosen;
}

QList<ReadingSample> getSamplesFor(const GameLevel &level, const LanguageOption &language, const StoryInfo &story)
{
    return getSamplesFor(builtInReadingSamples(), level, language, story);
}

QStringList comparableWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    // A piece without any letter or digit, such as a dash standing alone, is dropped and does not
    // count as a word. "Meteors streak by" gives "meteors", "streak" and "by".
    for (const QString &piece : text.split(space, Qt::SkipEmptyParts))
        if (const QString word = rocket_run_words::trimmedWord(piece); !word.isEmpty())
            words.append(word);
    return words;
}
