/*
 * Feeds small documents to the readers of Dir-aziru content, word lists and saved stages, and
 * checks what they accept and which error they give. The helpers build a document that reads, a
 * case then alters one part of it, and contentErrorOf() turns the exception into a string to
 * compare, so an empty string means the document was taken. Two tests read the shipped assets
 * instead, so an edit to those assets can fail here. The last tests cover the counts a stage
 * derives from its guesses and the JSON of a game result.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "features/arcade/diraziru/diraziru_stage_round.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/exact_json.h"

#include <QTest>
#include <QVariantList>

#include <functional>

namespace {
// Ten distinct words, the number a stage demands, each of three different letters, so a solved
// word takes three guesses. Tests address them by position: 0 is "cat", 3 is "hat" and 9 is "map".
const QStringList kStageWords{"cat", "dog", "sun", "hat", "bed", "pig", "cup", "hen", "bus", "map"};

// The message of the error `call` throws, prefixed by its kind; "" when it throws none.
QString contentErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TypeError &) {
        return QStringLiteral("TypeError");
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

QVariantMap bandWords(const QString &language, int band, const QStringList &words)
{
    QVariantList entries;
    for (const QString &word : words)
        entries.append(QVariantMap{{"text", word}, {"clue", QStringLiteral("Clue of %1.").arg(word)}});
    return {{"language", language}, {"band", band}, {"words", entries}};
}

// Appends one letter to the stem, counting from "a": wordsCalled("w", 16) gives "wa" to "wp".
// Counts above 26 would run past "z" into characters that are no letters.
QStringList wordsCalled(const QString &stem, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(stem + QString(QChar(u'a' + i)));
    return words;
}

// A content file whose "en" band 2 is `band`, beside an "af" band 2 that always reads.
QString contentWith(const QVariant &band, const QVariant &version = QStringLiteral("arcade-diraziru-v1"))
{
    // The second band has sixteen valid words, so a refusal comes from the version or from the
    // band under test.
    const QVariantList bands{band, bandWords("af", 2, wordsCalled("af", 16))};
    return QString::fromUtf8(ExactJson::write(QVariantMap{{"version", version}, {"bands", bands}}));
}

// Guesses that finish `word` with no wrong letter.
QVariantList solving(const QString &word)
{
    // A letter that occurs twice in the word is added once, because a saved stage with a repeated
    // guess is refused.
    QVariantList letters;
    for (const QChar character : word) {
        if (!letters.contains(QString(character)))
            letters.append(QString(character));
    }
    return letters;
}

// A saved stage at `index` whose earlier words are solved and whose later words are untouched.
QVariantMap stageAt(int index)
{
    // Starts from what a new stage writes, so the fields not named here keep the form the class
    // itself gives them. For index 3 the first three lists become the letters of "cat", "dog" and
    // "sun"; the index has to stay below 10 for the result to be readable.
    DiraziruStageRound stage(kStageWords);
    QVariantMap document = stage.toJson();
    QVariantList guesses = document.value("guesses").toList();
    for (int i = 0; i < index; ++i)
        guesses[i] = solving(kStageWords.at(i));
    document.insert("guesses", guesses);
    document.insert("index", index);
    return document;
}

QVariantMap withGuesses(QVariantMap document, int word, const QVariantList &letters)
{
    QVariantList guesses = document.value("guesses").toList();
    guesses[word] = letters;
    document.insert("guesses", guesses);
    return document;
}

QVariantMap withElapsed(QVariantMap document, int word, const QVariant &ms)
{
    QVariantList elapsed = document.value("elapsed").toList();
    elapsed[word] = ms;
    document.insert("elapsed", elapsed);
    return document;
}
} // namespace

class DiraziruContentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { AssetManifestCache::resetForTesting(); }

    // --- the selection ---------------------------------------------------------------------

    void selectionRefusals_data()
    {
        // Languages are matched in lower case and levels run from 1 to 5, so 0 and 6 are the
        // nearest refused values. Each row pairs one bad part with a good one.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("level");
        QTest::newRow("upper-case language") << "EN" << 1;
        QTest::newRow("another language") << "de" << 3;
        QTest::newRow("level 0") << "en" << 0;
        QTest::newRow("level 6") << "af" << 6;
    }

    void selectionRefusals()
    {
        QFETCH(QString, language);
        QFETCH(int, level);
        QCOMPARE(contentErrorOf([&] { ArcadeDiraziruSelection(language, level); }),
                 QStringLiteral("Invalid Dir-aziru content selection"));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, ArcadeDiraziruSelection::forPlayer(language, level));
    }

    void selectionKeyAndLabel()
    {
        const ArcadeDiraziruSelection english(QStringLiteral("en"), 2);
        QCOMPARE(english.key(), QStringLiteral("arcade-diraziru-v1:en:2"));
        QCOMPARE(english.label(), QStringLiteral("English · Practice step 2"));
        const ArcadeDiraziruSelection afrikaans(QStringLiteral("af"), 3);
        QCOMPARE(afrikaans.key(), QStringLiteral("arcade-diraziru-v1:af:3"));
        QCOMPARE(afrikaans.label(), QStringLiteral("Afrikaans · Practice step 3"));

        // The player's age, school grade and own language must not shift the chosen content: this
        // child is marked "en", yet the selection stays "af" step 3, the same as with no player
        // data at all.
        const QVariantMap child{{"age", 4}, {"school_grade", "Grade 7"}, {"language", "en"}};
        QCOMPARE(ArcadeDiraziruSelection::forPlayer(QStringLiteral("af"), 3, child), afrikaans);
        QCOMPARE(ArcadeDiraziruSelection::forPlayer(QStringLiteral("af"), 3, QVariantMap{{"age", 15}}), afrikaans);
        QCOMPARE(ArcadeDiraziruSelection::forPlayer(QStringLiteral("af"), 3), afrikaans);
    }

    // --- the banded content ----------------------------------------------------------------

    void decodeRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QStringList sixteen = wordsCalled("w", 16);
        QTest::newRow("sixteen words read") << contentWith(bandWords("en", 2, sixteen)) << "";
        // A band must occur exactly once for its language. Two objects and none give the same
        // error, even though either of the two would read alone.
        QTest::newRow("two objects for one band")
            << QString::fromUtf8(ExactJson::write(QVariantMap{
                   {"version", "arcade-diraziru-v1"},
                   {"bands", QVariantList{bandWords("en", 2, sixteen), bandWords("en", 2, wordsCalled("x", 16))}}}))
            << "Content band";
        QTest::newRow("no object for the band") << contentWith(bandWords("en", 3, sixteen)) << "Content band";
        QTest::newRow("fifteen words") << contentWith(bandWords("en", 2, wordsCalled("w", 15))) << "Insufficient content";
        // The bad word is a seventeenth entry, so sixteen good ones remain, which is enough. The
        // band is refused all the same: a bad entry is not skipped.
        QTest::newRow("a capital letter") << contentWith(bandWords("en", 2, sixteen + QStringList{"Apple"})) << "Invalid Arcade word";
        QTest::newRow("a space") << contentWith(bandWords("en", 2, sixteen + QStringList{"ice cream"})) << "Invalid Arcade word";
        QTest::newRow("a repeated word") << contentWith(bandWords("en", 2, sixteen + QStringList{"wc"})) << "Invalid Arcade word";
        QVariantMap spacesClue = bandWords("en", 2, sixteen);
        QVariantList words = spacesClue.value("words").toList();
        // "pear" replaces "we" and is a valid, new word, which leaves the blank clue as the one
        // reason for refusal.
        words[4] = QVariantMap{{"text", "pear"}, {"clue", "   "}};
        spacesClue.insert("words", words);
        QTest::newRow("a clue of spaces") << contentWith(spacesClue) << "Invalid Arcade word";
        QTest::newRow("a wrong version") << contentWith(bandWords("en", 2, sixteen), "arcade-diraziru-v2") << "Content version";
        QTest::newRow("bands not an array")
            << QString::fromUtf8(ExactJson::write(QVariantMap{{"version", "arcade-diraziru-v1"}, {"bands", QVariantMap{}}}))
            << "TypeError";
        QVariantMap numberText = bandWords("en", 2, sixteen);
        words = numberText.value("words").toList();
        words[0] = QVariantMap{{"text", 7}, {"clue", "Seven."}};
        numberText.insert("words", words);
        QTest::newRow("a text that is a number") << contentWith(numberText) << "TypeError";
        QTest::newRow("no JSON") << "{\"version\":" << "Unreadable content";
    }

    void decodeRefusals()
    {
        QFETCH(QString, text);
        QTEST(contentErrorOf([&] { ArcadeDiraziruSelection(QStringLiteral("en"), 2).decode(text); }), "error");
    }

    void decodeKeepsOrderAndClues()
    {
        // These five words are not in alphabetical order, so sorting them would show. Eleven more
        // bring the band to the required sixteen.
        const QStringList words{"zebra", "apple", "mango", "ølfe", "kêr"};
        QVariantMap band = bandWords("en", 2, words + wordsCalled("w", 11));
        QVariantList entries = band.value("words").toList();
        // Spaces around a clue are kept, although a clue of nothing but spaces is refused, and an
        // unknown key such as "note" does no harm.
        entries[0] = QVariantMap{{"text", "zebra"}, {"clue", "  Stripes, not spots. "}, {"note", "ignored"}};
        band.insert("words", entries);
        const DiraziruClues clues = ArcadeDiraziruSelection(QStringLiteral("en"), 2).decode(contentWith(band));
        QCOMPARE(clues.words().mid(0, 5), words);
        QCOMPARE(clues.size(), 16);
        QCOMPARE(clues.clue(QStringLiteral("zebra")), QStringLiteral("  Stripes, not spots. "));
        QCOMPARE(clues.clue(QStringLiteral("kêr")), QStringLiteral("Clue of kêr."));
        QVERIFY(!clues.clue(QStringLiteral("pear")));
    }

    void shippedContentReads()
    {
        const QString text = AssetManifestCache::loadText(QStringLiteral("assets/data/diraziru_arcade_v1.json"));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("af")}) {
            double shorter = 0;
            for (int level = 1; level <= 5; ++level) {
                const DiraziruClues clues = ArcadeDiraziruSelection(language, level).decode(text);
                // Shipped bands must hold at least four words more than the decoder's minimum of
                // sixteen. A failed check leaves the test here, before the division by the size.
                QVERIFY2(clues.size() >= 20, qPrintable(language + QString::number(level)));
                double letters = 0;
                for (const QString &word : clues.words())
                    letters += word.size();
                // Each band's words are longer, on average, than the band below.
                QVERIFY2(letters / clues.size() > shorter, qPrintable(language + QString::number(level)));
                shorter = letters / clues.size();
            }
        }
    }

    // --- the word lists --------------------------------------------------------------------

    void shippedWordListsRead()
    {
        for (const QString &path : {QStringLiteral("assets/HANGL/LISTE.TXT"), QStringLiteral("assets/HANGL/LIST.TXT"),
                                    QStringLiteral("assets/HANGH/LISTE.TXT"), QStringLiteral("assets/HANGH/LIST.TXT")}) {
            const QStringList words = diraziru::readWordList(AssetManifestCache::loadText(path));
            QVERIFY2(words.size() >= 20, qPrintable(path));
            for (const QString &word : words)
                QCOMPARE(word, word.trimmed().toLower());
        }
    }

    void wordListLines()
    {
        // Traced line by line: "  Ice Cream \r" becomes "ice cream"; "123", the empty line and
        // "-?-" hold no letter and drop out; " ice cream\r" and "voël" repeat earlier lines. The
        // order of first appearance stays, and a mark inside a word, as in "x-ray", is kept.
        const QString text = QStringLiteral("  Ice Cream \r\nbal\n123\n\n ice cream\r\n-?-\nVOËL\nvoël\nx-ray\n");
        QCOMPARE(diraziru::readWordList(text), (QStringList{"ice cream", "bal", "voël", "x-ray"}));
    }

    void letters_data()
    {
        // isLetter() takes capitals as well, isContentLetter() only lower case, and that is the
        // sole difference between the two among these rows.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("contentLetter");
        QTest::newRow("a") << "a" << true << true;
        QTest::newRow("capital E") << "E" << true << false;
        QTest::newRow("ë") << "ë" << true << true;
        QTest::newRow("capital Ê") << "Ê" << true << false;
        QTest::newRow("ÿ") << "ÿ" << true << true;
        QTest::newRow("ß is not among them") << "ß" << false << false;
        // The division sign lies between "ö" and "ø" in Unicode, so a plain range from "à" to "ÿ"
        // would wrongly let it in.
        QTest::newRow("division sign") << "÷" << false << false;
        QTest::newRow("digit") << "7" << false << false;
        QTest::newRow("hyphen") << "-" << false << false;
        QTest::newRow("two letters") << "ab" << false << false;
        QTest::newRow("nothing") << "" << false << false;
    }

    void letters()
    {
        QFETCH(QString, text);
        QTEST(diraziru::isLetter(text), "letter");
        QTEST(text.size() == 1 && diraziru::isContentLetter(text.front()), "contentLetter");
    }

    // --- the stage -------------------------------------------------------------------------

    void stageDocuments_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("error");
        // The cases rest on one shape: words before the index are finished, the word at the index
        // may be under way, and words after it have no guesses. Here "h" hits in "hat" and "q"
        // misses.
        QTest::newRow("in the fourth word") << withGuesses(stageAt(3), 3, {"h", "q"}) << "";
        QTest::newRow("an unfinished second word before index 3")
            << withGuesses(stageAt(3), 1, {"d"}) << "Skipped stage word";
        QTest::newRow("guesses on the sixth word at index 3")
            << withGuesses(stageAt(3), 5, {"p"}) << "Invalid stage word";
        QTest::newRow("a letter after a solved word")
            << withGuesses(stageAt(1), 0, {"c", "a", "t", "x"}) << "Guesses after completion";
        // None of the six letters is in "cat", and six misses end a word. A stage moves past a
        // lost word as well as a solved one.
        QTest::newRow("a lost word counts as finished")
            << withGuesses(stageAt(1), 0, {"b", "d", "e", "f", "g", "h"}) << "";
        // The limit is inclusive: 86,400,000 reads and one more does not.
        QTest::newRow("elapsed 86,400,001") << withElapsed(stageAt(2), 1, qint64(86'400'001)) << "Invalid stage word";
        QTest::newRow("elapsed 86,400,000") << withElapsed(stageAt(2), 1, qint64(86'400'000)) << "";
        QTest::newRow("a negative elapsed time") << withElapsed(stageAt(2), 0, -1) << "Invalid stage word";
        QTest::newRow("an elapsed time with a fraction") << withElapsed(stageAt(2), 0, 1.5) << "Invalid stage word";
        QTest::newRow("a repeated letter") << withGuesses(stageAt(0), 0, {"c", "c"}) << "Invalid stage word";
        QTest::newRow("a capital letter") << withGuesses(stageAt(0), 0, {"C"}) << "Invalid stage word";
        QTest::newRow("two letters in one guess") << withGuesses(stageAt(0), 0, {"ca"}) << "Invalid stage word";
        QVariantMap version = stageAt(0);
        version.insert("version", 2);
        QTest::newRow("a wrong version") << version << "Invalid stage checkpoint";
        QVariantMap index = stageAt(0);
        index.insert("index", 10);
        QTest::newRow("index 10") << index << "Invalid stage checkpoint";
        QVariantMap nineTimes = stageAt(0);
        nineTimes.insert("elapsed", nineTimes.value("elapsed").toList().mid(0, 9));
        QTest::newRow("nine elapsed times") << nineTimes << "Invalid stage checkpoint";
        // Too few words, or a repeated one, give the error about ten distinct words instead of the
        // checkpoint error, which covers the version, the index and the number of elapsed times.
        QVariantMap nineWords = stageAt(0);
        nineWords.insert("words", nineWords.value("words").toList().mid(0, 9));
        QTest::newRow("nine words") << nineWords << "A Diraziru stage needs ten distinct words.";
        QVariantMap twice = stageAt(0);
        QVariantList words = twice.value("words").toList();
        words[9] = "cat";
        twice.insert("words", words);
        QTest::newRow("a word twice") << twice << "A Diraziru stage needs ten distinct words.";
    }

    void stageDocuments()
    {
        QFETCH(QVariantMap, document);
        QTEST(contentErrorOf([&] { DiraziruStageRound::fromJson(document); }), "error");
    }

    void stageProgress()
    {
        DiraziruStageRound stage = DiraziruStageRound::fromJson(stageAt(9));
        QCOMPARE(stage.solved(), 9);
        QVERIFY(!stage.complete());
        stage.guesses[9] = QStringList{"m", "a"};
        QVERIFY(!stage.complete());
        // Replacing the three hits on "cat" by six misses turns it into a lost word. The stage
        // still completes once "map" is solved, as it asks for finished words, and solved() is
        // then 8 + 1 = 9.
        stage.guesses[0] = QStringList{"b", "d", "e", "f", "g", "h"};
        stage.guesses[9].append(QStringLiteral("p"));
        QVERIFY(stage.complete());
        QCOMPARE(stage.solved(), 9);
        // Counts the guesses of all ten words: six for the lost "cat", three for each of the eight
        // words between, three for "map", 33 in all.
        QCOMPARE(stage.evidenceLength(), 6 + 8 * 3 + 3);
        stage.elapsed[2] = 1200;
        stage.elapsed[9] = 800;
        QCOMPARE(stage.durationMs(), qint64(2000));

        // Goes through JSON text and not just a map, so the numbers must survive writing and
        // parsing as well.
        const std::optional<QVariant> stored = ExactJson::parse(ExactJson::write(stage.toJson()));
        QVERIFY(stored);
        const DiraziruStageRound read = DiraziruStageRound::fromJson(stored->toMap());
        QCOMPARE(read.toJson(), stage.toJson());
        QCOMPARE(read.words(), kStageWords);
        QCOMPARE(read.index, 9);
        QCOMPARE(read.elapsed.at(2), qint64(1200));
    }

    void stageEngineShowsMarks()
    {
        QStringList words = kStageWords;
        // The engine opens the hyphen by itself: it lists "-" before "x" although the stage stored
        // just "x", and does not count it as a wrong guess.
        words[0] = QStringLiteral("x-ray");
        DiraziruStageRound stage(words);
        stage.guesses[0] = QStringList{"x"};
        const GuessingGameEngine engine = stage.engineAt(0);
        QCOMPARE(engine.guessedLetters(), (QStringList{"-", "x"}));
        QCOMPARE(engine.wrongGuesses(), 0);
    }

    void gameResultJson()
    {
        const ArcadeGameResult result{true, 2, 4500, {{"word", "cat"}}};
        QCOMPARE(result.toJson(), (QVariantMap{{"won", true}, {"wrongGuesses", 2}, {"durationMs", qint64(4500)},
                                               {"extra", QVariantMap{{"word", "cat"}}}}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(DiraziruContentTest)
#include "diraziru_content_test.moc"
