/*
 * Builds spelling rounds from bundled assets: the catalogue comes from matching asset paths
 * against the spelling-list pattern and from the garden file, and a selection then picks stories
 * from it and gathers their words. Both results are cached in one shared Data object, which the
 * static coroutines hold by shared_ptr across their awaits. Garden words enter that object as a
 * by-product of building the catalogue, so word assembly awaits the catalogue first. A cache is
 * filled only after its build succeeds, so an error leaves it empty and the next call tries again.
 */
#include "features/arcade/spelling_bee/bee_word_repository.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

const QString BeeWordRepository::kGardenFile = QStringLiteral("assets/data/spelling_bee/arcade_garden_v1.json");
const QString BeeWordRepository::kExpertFile = QStringLiteral("assets/data/spelling_bee/expert_words.json");

namespace {
const QString kGardenPathPrefix = QStringLiteral("arcade://garden-v1/");
constexpr qsizetype kLongestWord = 80;
constexpr qsizetype kLongestSentence = 280;

const QRegularExpression &spellingListPattern()
{
    // Captures the folder kind, the level number and the file name without its suffix:
    // "assets/VLAK2/DIE_HOND.spl" gives VLAK, 2 and DIE_HOND. [^/]+ keeps lists in deeper folders
    // out.
    static const QRegularExpression s_pattern(QStringLiteral("^assets/(LEVEL|VLAK)(\\d+)/([^/]+)\\.spl$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return s_pattern;
}

// The name a child sees for a lesson list: THE_BIG_DOG -> "The big dog".
QString storyNameOf(QString fileName)
{
    QString name = fileName.replace(QLatin1Char('_'), QLatin1Char(' ')).toLower();
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

// Answers Undefined for malformed text, for an empty file (the wrapper then holds nothing) and for
// several values side by side such as "1,2"; the callers' type checks turn that into their own
// errors.
QJsonValue parseJsonFile(const QString &key)
{
    QString text = AssetManifestCache::loadText(key);
    // A byte order mark left in place would end up inside the wrapper, where the JSON parser
    // refuses it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Wrapped, so that any value parses and its type can be checked.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text.toUtf8() + ']');
    return wrapped.isArray() && wrapped.array().size() == 1 ? wrapped.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

// Words in first-insertion order, one per spelling.
class WordCollection
{
public:
    // A new spelling is added; a known one is replaced only to gain an example sentence.
    void add(const BeeWord &word, bool preferSentence)
    {
        const QString key = word.key();
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd()) {
            m_index.insert(key, m_words.size());
            m_words.append(word);
        } else if (preferSentence && m_words.at(*found).sentence.isEmpty() && !word.sentence.isEmpty()) {
            // Replacing in place keeps the word's first position, so the positions held in m_index
            // stay valid.
            m_words[*found] = word;
        }
    }
    QList<BeeWord> words() const { return m_words; }

private:
    QList<BeeWord> m_words;
    QHash<QString, qsizetype> m_index;
};

// The sentences of a lesson's story text; none when the story cannot be read.
QStringList storySentences(const QString &spellingListPath)
{
    static const QRegularExpression s_listSuffix(QStringLiteral("\\.spl$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression s_whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression s_sentenceEnd(QStringLiteral("(?<=[.!?]) "));
    QString text;
    try {
        text = AssetManifestCache::loadText(QString(spellingListPath).replace(s_listSuffix, QStringLiteral(".TXT")));
    } catch (const AppException &) {
        return {};
    }
    // Collapsing white space first lets a sentence run over a line break and leaves one space to
    // split on; the lookbehind keeps the end mark. "A dog ran.\nIt barked!" gives "A dog ran." and
    // "It barked!".
    return text.replace(s_whiteSpace, QStringLiteral(" ")).split(s_sentenceEnd);
}

// The first fitting sentence in story order wins; the result is empty when none fits. Length is
// counted in UTF-16 units before trimming.
QString exampleSentence(const QStringList &sentences, const QString &word)
{
    for (const QString &sentence : sentences) {
        if (sentence.size() <= kLongestSentence && beeSentenceHoldsWord(sentence, word))
            return sentence.trimmed();
    }
    return {};
}

struct GardenPacks
{
    QList<BeeStory> stories;
    QHash<QString, QList<BeeWord>> words;
};

GardenPacks readGardenPacks()
{
    const QJsonValue root = parseJsonFile(BeeWordRepository::kGardenFile);
    const QJsonValue version = root.toObject().value(QLatin1String("version"));
    // A malformed file arrives here as an empty object, so its version is Undefined and it is
    // refused by the same check.
    if (!version.isDouble() || version.toDouble() != 1)
        throw FormatException(QStringLiteral("Garden vocabulary version"));
    const auto invalid = [] { return FormatException(QStringLiteral("Garden vocabulary")); };
    const QJsonValue packs = root.toObject().value(QLatin1String("packs"));
    if (!packs.isArray())
        throw invalid();
    GardenPacks garden;
    for (const QJsonValue &value : packs.toArray()) {
        const QJsonObject pack = value.toObject();
        const QString path = pack.value(QLatin1String("path")).toString();
        const QJsonArray words = pack.value(QLatin1String("words")).toArray();
        const QJsonValue level = pack.value(QLatin1String("level"));
        // The prefix keeps garden paths apart from asset paths, which wordsOf() relies on when it
        // looks a story up in gardenWords. A "words" value that is no array reads as an empty one
        // and is refused too.
        if (!path.startsWith(kGardenPathPrefix) || words.isEmpty() || !level.isDouble())
            throw invalid();
        QList<BeeWord> packWords;
        QSet<QString> keys;
        for (const QJsonValue &word : words) {
            packWords.append(BeeWord::fromJson(word));
            // A spelling may stand only once within a pack but may recur in another;
            // WordCollection then keeps the first.
            if (keys.contains(packWords.last().key()))
                throw invalid();
            keys.insert(packWords.last().key());
        }
        garden.words.insert(path, packWords);
        garden.stories.append({path, pack.value(QLatin1String("language")).toString(), pack.value(QLatin1String("name")).toString(),
                               static_cast<int>(level.toDouble())});
    }
    return garden;
}

QList<BeeWord> readExpertWords(const QString &language)
{
    const QJsonValue root = parseJsonFile(BeeWordRepository::kExpertFile);
    const QJsonValue list = root.toObject().value(language);
    // A language absent from the file gives an empty list, while a value that is present but no
    // array, null included, is an error.
    if (!root.isObject() || !(list.isArray() || list.isUndefined()))
        throw FormatException(QStringLiteral("Invalid expert words"));
    QList<BeeWord> words;
    for (const QJsonValue &word : list.toArray())
        words.append(BeeWord::fromJson(word));
    return words;
}
} // namespace

// Shared by the repository and its running calls. When contentWords is set, even to an empty list,
// the three caches below it are never used. catalog and gardenWords are filled together, and
// assembled is keyed by BeeSelection::key().
struct BeeWordRepository::Data
{
    std::optional<QList<BeeWord>> contentWords;
    BeeSelection contentSelection;
    std::optional<QList<BeeStory>> catalog;
    QHash<QString, QList<BeeWord>> gardenWords;
    QHash<QString, QList<BeeWord>> assembled;
};

BeeWordRepository::BeeWordRepository(std::optional<QList<BeeWord>> contentWords, std::optional<BeeSelection> contentSelection)
    : m_data(std::make_shared<Data>())
{
    m_data->contentWords = std::move(contentWords);
    m_data->contentSelection = contentSelection.value_or(BeeSelection());
}

QCoro::Task<QList<BeeStory>> BeeWordRepository::catalog() const
{
    return catalogOf(m_data);
}

QCoro::Task<QList<BeeWord>> BeeWordRepository::words(BeeSelection selection) const
{
    return wordsOf(m_data, std::move(selection));
}

QCoro::Task<QList<BeeStory>> BeeWordRepository::catalogOf(std::shared_ptr<Data> data)
{
    if (data->contentWords) {
        co_return QList<BeeStory>{{QStringLiteral("native"), data->contentSelection.language, QStringLiteral("Arcade words"),
                                   data->contentSelection.level}};
    }
    if (data->catalog)
        co_return QList<BeeStory>(*data->catalog);

    const QStringList keys = co_await AssetManifestCache::assetKeys();
    QList<BeeStory> stories;
    for (const QString &key : keys) {
        const QRegularExpressionMatch match = spellingListPattern().match(key);
        if (!match.hasMatch())
            continue;
        const bool afrikaans = match.captured(1).compare(QLatin1String("VLAK"), Qt::CaseInsensitive) == 0;
        stories.append({key, afrikaans ? QStringLiteral("af-ZA") : QStringLiteral("en-ZA"), storyNameOf(match.captured(3)),
                        match.captured(2).toInt()});
    }
    GardenPacks garden;
    // Without the bundled file there are simply no garden stories; with it, a broken file fails
    // the whole catalogue, lesson lists included.
    if (keys.contains(kGardenFile))
        garden = readGardenPacks();
    stories.append(garden.stories);
    // Stable, so stories equal in level and name keep their asset order, with lesson lists ahead
    // of garden packs.
    std::stable_sort(stories.begin(), stories.end(), [](const BeeStory &a, const BeeStory &b) {
        return a.level != b.level ? a.level < b.level : a.name < b.name;
    });
    data->catalog = stories;
    data->gardenWords = garden.words;
    co_return stories;
}

QCoro::Task<QList<BeeWord>> BeeWordRepository::wordsOf(std::shared_ptr<Data> data, BeeSelection selection)
{
    if (data->contentWords)
        co_return QList<BeeWord>(*data->contentWords);
    const QString key = selection.key();
    if (const auto found = data->assembled.constFind(key); found != data->assembled.constEnd())
        co_return QList<BeeWord>(*found);

    WordCollection collection;
    if (selection.expert) {
        for (const BeeWord &word : readExpertWords(selection.language))
            collection.add(word, false);
    } else {
        const QList<BeeStory> stories = co_await catalogOf(data);
        for (const BeeStory &story : stories) {
            // A selection without a story takes every story of its language and level.
            if (story.language != selection.language || story.level != selection.level
                || (selection.story && story.path != *selection.story))
                continue;
            // A garden path names no asset file, so its words come from memory and the path must
            // not reach loadText().
            if (const auto garden = data->gardenWords.constFind(story.path); garden != data->gardenWords.constEnd()) {
                for (const BeeWord &word : *garden)
                    collection.add(word, false);
                continue;
            }
            const QStringList lines = parseWords(AssetManifestCache::loadText(story.path));
            const QStringList sentences = storySentences(story.path);
            for (const QString &line : lines) {
                BeeWord word;
                word.text = line;
                word.source = story.name;
                word.sentence = exampleSentence(sentences, line);
                // A word first met without a sentence is replaced by a later story's entry that
                // has one, source name included.
                collection.add(word, true);
            }
        }
    }
    const QList<BeeWord> words = collection.words();
    data->assembled.insert(key, words);
    co_return words;
}

QCoro::Task<QList<BeeWord>> BeeWordRepository::shuffledRound(BeeSelection selection) const
{
    QList<BeeWord> round = co_await wordsOf(m_data, std::move(selection));
    if (round.isEmpty())
        throw FormatException(QStringLiteral("No spelling words in this selection"));
    QRandomGenerator generator = QRandomGenerator::securelySeeded();
    // The round shares its storage with the cached list until this write detaches it, so the
    // cached order stays as it was.
    std::shuffle(round.begin(), round.end(), generator);
    co_return round.mid(0, kRoundSize);
}

QStringList BeeWordRepository::parseWords(const QString &text)
{
    // The first character must be a letter, which drops blank lines, numbers and headings such as
    // "#3". Combining marks, spaces, apostrophes and hyphens may follow. The ranges leave out ×
    // and ÷, which lie among the accented letters.
    static const QRegularExpression s_wordLine(
        QStringLiteral("^[a-zA-ZÀ-ÖØ-öø-ÿĀ-ž][a-zA-ZÀ-ÖØ-öø-ÿĀ-ž\\x{0300}-\\x{036f} '’ʼ-]*$"));
    QStringList words;
    QSet<QString> seen;
    for (const QString &rawLine : QString(text).remove(QChar(0xFEFF)).split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return that splitting at line feeds leaves behind.
        const QString line = rawLine.trimmed();
        if (line.size() > kLongestWord || !s_wordLine.match(line).hasMatch())
            continue;
        // Duplicates are judged by the normalized spelling but the line is kept as written: "Dog"
        // followed by "dog" yields "Dog".
        const QString key = normalizeBeeSpelling(line);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        words.append(line);
    }
    return words;
}
