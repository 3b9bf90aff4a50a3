/*
 * Checks how spelling words are selected, normalized, read from JSON and word lists, and put
 * together by BeeWordRepository. The first tests work on plain values; the next point
 * AssetManifestCache at small test bundles with known words and known defects; the last read the
 * shipped files. The bundle root is global state: a test sets it before it uses a repository, and
 * cleanup clears it again. A repository builds its catalogue once, so each test creates its own.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/arcade/spelling_bee/bee_word_repository.h"
#include "features/arcade/spelling_bee/bee_words.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <functional>

namespace {
const QString kWordsBundle = QStringLiteral(":/bee_words");

// Runs the call and returns the message of the AppException it throws, or an empty string when it
// throws none. Any other exception passes through and fails the test.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// Leaves expert at its default. Slots that have a local variable named level must call this as
// ::level.
BeeSelection level(const QString &language, int number, std::optional<QString> story = std::nullopt)
{
    BeeSelection selection;
    selection.language = language;
    selection.level = number;
    selection.story = std::move(story);
    return selection;
}

// The level is a mere filler, because an expert selection's key holds "expert" where the number
// would stand.
BeeSelection expertOf(const QString &language)
{
    BeeSelection selection = level(language, 1);
    selection.expert = true;
    return selection;
}

// For comparing words whose order is random. Repeated spellings fall together, so a set as large
// as its list also proves that no word occurs twice.
QSet<QString> spellingsOf(const QList<BeeWord> &words)
{
    QSet<QString> spellings;
    for (const BeeWord &word : words)
        spellings.insert(word.text);
    return spellings;
}

// Keeps order and repeats, for tests where a word's place in the list matters.
QStringList textsOf(const QList<BeeWord> &words)
{
    QStringList texts;
    for (const BeeWord &word : words)
        texts.append(word.text);
    return texts;
}

QString longWord(int letters)
{
    return QString(letters, QLatin1Char('a'));
}
} // namespace

class BeeWordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test, failed ones included, so the tests of the shipped files do not read a
    // test bundle.
    void cleanup() { AssetManifestCache::setBundleRootForTesting({}); }

    // --- selections and words ------------------------------------------------------------------

    void selectionKeysAndLabels_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        // A key is the language, the level and the story joined by bars, with "all" when no story
        // is chosen.
        QTest::newRow("afrikaans level") << "af-ZA" << 4 << "" << false << "af-ZA|4|all" << "Vlak 4";
        // The level is still 4 here, but "expert" replaces it in the key, so expert selections of
        // one language share a key whatever their level.
        QTest::newRow("afrikaans expert") << "af-ZA" << 4 << "" << true << "af-ZA|expert|all" << "Meesterby";
        QTest::newRow("english story") << "en-ZA" << 3 << "assets/LEVEL3/MARKET.SPL" << false << "en-ZA|3|assets/LEVEL3/MARKET.SPL"
                                       << "Level 3";
        QTest::newRow("english expert") << "en-ZA" << 1 << "" << true << "en-ZA|expert|all" << "Expert hive";
    }

    void selectionKeysAndLabels()
    {
        QFETCH(QString, language);
        QFETCH(int, level);
        QFETCH(QString, story);
        QFETCH(bool, expert);
        // An empty story column stands for no story. The qualified name is needed because the
        // fetched variable hides the helper function.
        BeeSelection selection = ::level(language, level, story.isEmpty() ? std::nullopt : std::optional<QString>(story));
        selection.expert = expert;
        QTEST(selection.key(), "key");
        QTEST(selection.label(), "label");
        QCOMPARE(BeeSelection::fromJson(selection.toJson()), selection);
    }

    void selectionReadsLeniently()
    {
        const BeeSelection defaults;
        QCOMPARE(defaults.key(), QStringLiteral("en-ZA|1|all"));
        // The story is written as an explicit null. A missing key would read as undefined, for
        // which isNull is false.
        QVERIFY(defaults.toJson().value(QLatin1String("story")).isNull());

        // Each field is wrong in its own way: "af" is not one of the language codes and becomes
        // en-ZA, 6.9 is cut to 6, a number is no story, and the text "true" is not a boolean.
        const BeeSelection read = BeeSelection::fromJson(QJsonDocument::fromJson(
            "{\"language\":\"af\",\"level\":6.9,\"story\":7,\"expert\":\"true\"}").object());
        QCOMPARE(read, level(QStringLiteral("en-ZA"), 6));
        QCOMPARE(BeeSelection::fromJson({}), defaults);
        const BeeSelection afrikaans =
            BeeSelection::fromJson(QJsonDocument::fromJson("{\"language\":\"af-ZA\",\"story\":\"a\",\"expert\":true}").object());
        QVERIFY(afrikaans.afrikaans());
        // No level was given, so it falls back to 1 while the valid fields are kept.
        QCOMPARE(afrikaans.level, 1);
        QCOMPARE(afrikaans.story, std::optional<QString>(QStringLiteral("a")));
        QVERIFY(afrikaans.expert);
    }

    void normalizeBeeSpelling_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("normalized");
        // The curly apostrophe becomes a plain one, the no-break space an ordinary space, the ends
        // are trimmed and capitals lowered.
        QTest::newRow("spaces and capitals") << "  Don\u2019t\u00A0Stop  " << "don't stop";
        QTest::newRow("other apostrophes") << "o\u2018clock ma\u02BCam" << "o'clock ma'am";
        // The byte-order mark disappears without leaving a space, and the en dash becomes a
        // hyphen.
        QTest::newRow("byte-order mark and dash") << "\uFEFFwell\u2013known" << "well-known";
        QTest::newRow("white-space runs") << "ice \t\n cream" << "ice cream";
        QTest::newRow("decomposed acute") << "cafe\u0301" << "caf\u00E9";
        QTest::newRow("decomposed diaeresis and circumflex") << "ree\u0308n mo\u0302re" << "re\u00EBn m\u00F4re";
        // Composition covers chosen pairs only: n with a tilde becomes one character, while a with
        // a tilde stays as two. Full Unicode composition would join both, so it cannot simply
        // replace this function.
        QTest::newRow("cedilla and tilde") << "garc\u0327on ma\u0303n\u0303" << "gar\u00E7on ma\u0303\u00F1";
        // The capital is lowered as well as composed, so E with a combining grave ends as the
        // single small letter.
        QTest::newRow("grave") << "E\u0300" << "\u00E8";
    }

    void normalizeBeeSpelling()
    {
        QFETCH(QString, spelling);
        // The slot has the same name as the function it tests, hence the leading colons.
        QTEST(::normalizeBeeSpelling(spelling), "normalized");
    }

    void wordsAcceptTheirSpellingsAndAlternatives()
    {
        BeeWord apple;
        apple.text = QStringLiteral("Apple");
        apple.alternatives = {QStringLiteral("Appel")};
        for (const QString &answer : {QStringLiteral("apple"), QStringLiteral("  APPLE "), QStringLiteral("appel"), QStringLiteral("APPEL")})
            QVERIFY2(apple.accepts(answer), qPrintable(answer));
        // One letter missing or one too many is wrong, and an empty answer is not accepted either.
        for (const QString &answer : {QStringLiteral("aple"), QStringLiteral("apples"), QString()})
            QVERIFY2(!apple.accepts(answer), qPrintable(answer));

        BeeWord cafe;
        cafe.text = QStringLiteral("caf\u00E9");
        // The accent may be typed as a separate combining mark, because both sides are normalized
        // before they are compared.
        QVERIFY(cafe.accepts(QStringLiteral("cafe\u0301")));
    }

    void wordJson()
    {
        // A null source and a missing sentence both read as empty text, and the alternatives keep
        // only their strings: from "bea", 2 and null just "bea" remains.
        const BeeWord read = BeeWord::fromJson(QJsonDocument::fromJson(
            "{\"text\":\"Bee\",\"source\":null,\"clue\":\"buzz\",\"alternatives\":[\"bea\",2,null],\"audio\":{\"wordUrl\":\"https://r/x\"}}").object());
        QCOMPARE(read.text, QStringLiteral("Bee"));
        QCOMPARE(read.source, QString());
        QCOMPARE(read.sentence, QString());
        QCOMPARE(read.alternatives, QStringList{QStringLiteral("bea")});
        QVERIFY(read.audio);
        QCOMPARE(BeeWord::fromJson(read.toJson()), read);

        // Audio has to be an object. A bare address is ignored without making the whole word
        // invalid.
        const BeeWord noAudio = BeeWord::fromJson(QJsonDocument::fromJson("{\"text\":\"Bee\",\"audio\":\"https://r/x\"}").object());
        QVERIFY(!noAudio.audio);
        QVERIFY(!noAudio.toJson().contains(QLatin1String("audio")));
        // The five text fields are written even when empty, and audio only when present.
        // QJsonObject returns its keys sorted, which gives this order.
        QCOMPARE(noAudio.toJson().keys(), (QStringList{"alternatives", "clue", "sentence", "source", "text"}));

        // The text is the one field a word cannot do without.
        QCOMPARE(failureOf([] { BeeWord::fromJson(QJsonDocument::fromJson("{\"sentence\":\"A bee.\"}").object()); }),
                 QStringLiteral("Invalid bee word"));
        QCOMPARE(failureOf([] { BeeWord::fromJson(QJsonValue(QStringLiteral("bee"))); }), QStringLiteral("Invalid bee word"));
    }

    void parseWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // The three lines differ only in case, line ending and trailing space, so they count as
        // one spelling and the first form is kept.
        QTest::newRow("one spelling once") << "cat\nCat\r\ncat \n" << QStringList{"cat"};
        // A line must begin with a letter, which rules out the digit, the hyphen and the
        // apostrophe. 80 letters are the most a word may have, so the one with 81 is dropped.
        QTest::newRow("lines skipped") << "1cat\n-dog\n\n'twas\n" + longWord(81) + "\n" + longWord(80) + "\n"
                                       << QStringList{longWord(80)};
        // Words come back as written: the combining accent and the curly apostrophe are still
        // there, and only the byte-order mark is gone. Normalizing is left to the comparison of
        // answers.
        QTest::newRow("letters, accents, apostrophes, hyphens")
            << "\uFEFFreën\nmo\u0302re\nice cream\nDon\u2019t\nwell-known\nna\u00EFve\n"
            << QStringList{"reën", "mo\u0302re", "ice cream", "Don\u2019t", "well-known", "na\u00EFve"};
        // One wrong mark discards the whole line; "cat!" is not shortened to "cat".
        QTest::newRow("other marks") << "cat!\nca_t\nhe said \"hi\"\nx2\n" << QStringList{};
    }

    void parseWords()
    {
        QFETCH(QString, text);
        QTEST(BeeWordRepository::parseWords(text), "words");
    }

    // --- the repository over a test bundle -----------------------------------------------------

    void catalogueOfListsAndPacks()
    {
        AssetManifestCache::setBundleRootForTesting(kWordsBundle);
        const BeeWordRepository repository;
        const QList<BeeStory> stories = awaitTask(repository.catalog());
        // Lists and garden packs share one order, so Garden test stands between Barn dance and No
        // story. A list's title follows its file name: APPLE_FARM.SPL gives "Apple farm". The
        // lower-case ending .spl is accepted too.
        const QList<BeeStory> expected{
            {QStringLiteral("assets/LEVEL2/APPLE_FARM.SPL"), QStringLiteral("en-ZA"), QStringLiteral("Apple farm"), 2},
            {QStringLiteral("assets/LEVEL2/BARN_DANCE.SPL"), QStringLiteral("en-ZA"), QStringLiteral("Barn dance"), 2},
            {QStringLiteral("arcade://garden-v1/test-en-2"), QStringLiteral("en-ZA"), QStringLiteral("Garden test"), 2},
            {QStringLiteral("assets/LEVEL2/no_story.spl"), QStringLiteral("en-ZA"), QStringLiteral("No story"), 2},
            {QStringLiteral("assets/VLAK2/PLAAS.SPL"), QStringLiteral("af-ZA"), QStringLiteral("Plaas"), 2},
            {QStringLiteral("arcade://garden-v1/test-af-9"), QStringLiteral("af-ZA"), QStringLiteral("Tuin toets"), 9},
        };
        QCOMPARE(stories, expected);
        // Built once: a new bundle changes nothing for this repository.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/bee_bad_version"));
        QCOMPARE(awaitTask(repository.catalog()), expected);
    }

    void levelWordsWithTheirSentences()
    {
        AssetManifestCache::setBundleRootForTesting(kWordsBundle);
        const BeeWordRepository repository;
        const QList<BeeWord> words = awaitTask(repository.words(level(QStringLiteral("en-ZA"), 2)));
        // Apple farm's hen keeps its place, with Barn dance's sentence; the garden's "Cow" is
        // Barn dance's cow.
        QCOMPARE(textsOf(words), (QStringList{"hen", "pig", "cow", "bee", "rain"}));
        // The source moves along with the sentence, so a word names the story its sentence comes
        // from, not the list that first held it.
        QCOMPARE(words.at(0).source, QStringLiteral("Barn dance"));
        QCOMPARE(words.at(0).sentence, QStringLiteral("A hen sat by the barn!"));
        // Not "pigeon", and not the sentence over 280 characters.
        QCOMPARE(words.at(1).sentence, QStringLiteral("The pig is pink."));
        QCOMPARE(words.at(2).sentence, QStringLiteral("The cow said moo."));
        // "bee" comes from the garden pack, and its clue and audio survive the merge with the
        // plain lists.
        QCOMPARE(words.at(3).clue, QStringLiteral("buzz"));
        QVERIFY(words.at(3).audio);
        // A list without a story text.
        QCOMPARE(words.at(4).source, QStringLiteral("No story"));
        QCOMPARE(words.at(4).sentence, QString());

        // Restricted to Apple farm, the hen has no sentence: the one seen above came from Barn
        // dance, which is now outside the selection.
        const QList<BeeWord> oneStory =
            awaitTask(repository.words(level(QStringLiteral("en-ZA"), 2, QStringLiteral("assets/LEVEL2/APPLE_FARM.SPL"))));
        QCOMPARE(textsOf(oneStory), (QStringList{"hen", "pig"}));
        QCOMPARE(oneStory.at(0).sentence, QString());
        QCOMPARE(textsOf(awaitTask(repository.words(level(QStringLiteral("af-ZA"), 2)))), QStringList{"koei"});

        const QList<BeeWord> expert = awaitTask(repository.words(expertOf(QStringLiteral("en-ZA"))));
        QCOMPARE(textsOf(expert), QStringList{"rhythm"});
        // A variant spelling listed among the word's alternatives counts as correct, whatever its
        // capitals.
        QVERIFY(expert.at(0).accepts(QStringLiteral("Rythm")));
    }

    void roundsAndEmptySelections()
    {
        AssetManifestCache::setBundleRootForTesting(kWordsBundle);
        const BeeWordRepository repository;
        const QList<BeeWord> round = awaitTask(repository.shuffledRound(level(QStringLiteral("en-ZA"), 2)));
        // The selection has only five words, fewer than a full round, so all of them are used and
        // none is repeated to fill it up.
        QCOMPARE(round.size(), 5);
        QCOMPARE(spellingsOf(round), (QSet<QString>{"hen", "pig", "cow", "bee", "rain"}));
        // Neither selection has words in the test bundle. A round cannot be empty, so the caller
        // gets an exception to show instead of an empty list.
        for (const BeeSelection &empty : {level(QStringLiteral("en-ZA"), 7), expertOf(QStringLiteral("af-ZA"))}) {
            QCOMPARE(failureOf([&] { awaitTask(repository.shuffledRound(empty)); }),
                     QStringLiteral("No spelling words in this selection"));
        }
    }

    void handedInWordsReplaceEverySource()
    {
        AssetManifestCache::setBundleRootForTesting(kWordsBundle);
        QList<BeeWord> handed;
        // Gives worda to wordl, twelve distinct spellings, which is more than one round takes.
        for (int i = 0; i < 12; ++i)
            handed.append(BeeWord{QStringLiteral("word%1").arg(QChar(u'a' + i)), {}, {}, {}, {}, {}});
        const BeeWordRepository repository(handed, level(QStringLiteral("af-ZA"), 5));
        // The catalogue shrinks to a single entry that takes its language and level from the
        // selection handed in.
        QCOMPARE(awaitTask(repository.catalog()),
                 (QList<BeeStory>{{QStringLiteral("native"), QStringLiteral("af-ZA"), QStringLiteral("Arcade words"), 5}}));
        // The handed words come back in full and in order even for selections of another language
        // or level, or for experts.
        for (const BeeSelection &selection : {level(QStringLiteral("en-ZA"), 2), expertOf(QStringLiteral("en-ZA"))})
            QCOMPARE(awaitTask(repository.words(selection)), handed);
        const QList<BeeWord> round = awaitTask(repository.shuffledRound(level(QStringLiteral("en-ZA"), 2)));
        QCOMPARE(round.size(), BeeWordRepository::kRoundSize);
        // As many different spellings as words, so the draw did not take any word twice.
        QCOMPARE(spellingsOf(round).size(), BeeWordRepository::kRoundSize);
    }

    void badFilesReachTheCaller_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<bool>("expert");
        QTest::addColumn<QString>("error");
        // The first two rows expect only the beginning of the message, since the check compares
        // prefixes.
        QTest::newRow("garden path outside its scheme") << ":/bee_bad_prefix" << false << "Garden vocabulary";
        QTest::newRow("two words alike") << ":/bee_bad_twins" << false << "Garden vocabulary";
        QTest::newRow("garden version 2") << ":/bee_bad_version" << false << "Garden vocabulary version";
        // The same bundle serves two rows: its garden file has a version that is refused, and it
        // has no expert file at all. The expert flag decides which of the two is met.
        QTest::newRow("no expert file") << ":/bee_bad_version" << true << "Unable to load asset: \"assets/data/spelling_bee/expert_words.json\"";
    }

    void badFilesReachTheCaller()
    {
        QFETCH(QString, bundle);
        QFETCH(bool, expert);
        QFETCH(QString, error);
        AssetManifestCache::setBundleRootForTesting(bundle);
        const BeeWordRepository repository;
        const BeeSelection selection = expert ? expertOf(QStringLiteral("en-ZA")) : level(QStringLiteral("en-ZA"), 1);
        // If nothing is thrown, failureOf returns an empty string, which does not start with the
        // expected text, so a missing failure also fails the test.
        QVERIFY(failureOf([&] { awaitTask(repository.words(selection)); }).startsWith(error));
    }

    // --- the shipped files ---------------------------------------------------------------------

    void shippedWordsCoverEveryLevel()
    {
        // No bundle root is set here, so the repository reads the files that ship with the app.
        const BeeWordRepository repository;
        const QList<BeeStory> stories = awaitTask(repository.catalog());
        QVERIFY(!stories.isEmpty());
        for (const QString &language : {QStringLiteral("en-ZA"), QStringLiteral("af-ZA")}) {
            // Two languages with 13 levels each make 26 selections, and each must offer at least
            // 10 words. The message names the one that falls short.
            for (int number = 1; number <= 13; ++number) {
                const QList<BeeWord> words = awaitTask(repository.words(level(language, number)));
                QVERIFY2(words.size() >= 10, qPrintable(QStringLiteral("%1 level %2").arg(language).arg(number)));
            }
            QVERIFY(awaitTask(repository.words(expertOf(language))).size() >= 30);
        }
    }

    void shippedSentencesHoldTheirWords()
    {
        QList<BeeWord> words;
        // Read directly instead of through the repository, which merges words and may replace
        // their sentences, so each entry is checked as it stands in its file.
        const QJsonObject garden = QJsonDocument::fromJson(AssetManifestCache::loadText(BeeWordRepository::kGardenFile).toUtf8()).object();
        for (const QJsonValue &pack : garden.value(QLatin1String("packs")).toArray()) {
            for (const QJsonValue &word : pack.toObject().value(QLatin1String("words")).toArray())
                words.append(BeeWord::fromJson(word));
        }
        const QJsonObject expert = QJsonDocument::fromJson(AssetManifestCache::loadText(BeeWordRepository::kExpertFile).toUtf8()).object();
        // The expert file's top-level keys are the languages, each with its own array of words.
        for (const QString &language : expert.keys()) {
            for (const QJsonValue &word : expert.value(language).toArray())
                words.append(BeeWord::fromJson(word));
        }
        // Unreadable JSON would give an empty object and leave the loop below with nothing to
        // check, so the count is tested first.
        QVERIFY(words.size() > 300);
        for (const BeeWord &word : words) {
            // The sentence must contain the word itself, not merely a longer word that begins with
            // it, as "pigeon" does with "pig".
            QVERIFY2(beeSentenceHoldsWord(word.sentence, word.text), qPrintable(word.text + QStringLiteral(": ") + word.sentence));
            QVERIFY2(!word.clue.isEmpty(), qPrintable(word.text));
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(BeeWordsTest)
#include "bee_words_test.moc"
