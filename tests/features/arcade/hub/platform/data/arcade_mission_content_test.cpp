/*
 * Checks the story and vocabulary content in English and Afrikaans, both for its exact wording and
 * for rules that each item must keep. Stories come from ArcadeStoryContent as three tiers of eight
 * items, and vocabulary from ArcadeWordContent as five levels of ten. The structural tests walk
 * every item, the table tests compare answers by position, and the selection tests cover which
 * difficulty and language values are accepted or refused. Expected lists run parallel to the
 * content tables, so reordering items in a table means reordering the lists here too.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_story_content.h"
#include "features/arcade/hub/platform/data/arcade_word_content.h"
#include "core/app_exception.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// Language codes in the form both content classes accept; the vocabulary lookup takes no other
// spelling of them.
const QStringList kContentLanguages{"en", "af"};

// The 24 items of a language, tier by tier.
QList<ArcadeStoryItem> allStoryItems(const QString &language)
{
    // Difficulties 1, 3 and 5 each open a new tier, while 2 and 4 repeat tiers 1 and 2, so asking
    // for all five would bring duplicates. Each tier fills eight places, which lets the tests work
    // out the tier from the index.
    return ArcadeStoryContent::forDifficulty(1, language) + ArcadeStoryContent::forDifficulty(3, language)
        + ArcadeStoryContent::forDifficulty(5, language);
}

int sentenceCount(const QString &passage)
{
    // A sentence ends at a full stop, exclamation mark or question mark, with an optional closing
    // quote, followed by white space or the end of the text. "Yarla wears a blue hat. Her bag is
    // red." gives 2, while the point in "3.5" is not counted. An abbreviation followed by a space
    // would count as an end.
    static const QRegularExpression end(QStringLiteral("[.!?][”’\"]?(?=\\s|$)"));
    int count = 0;
    for (QRegularExpressionMatchIterator it = end.globalMatch(passage); it.hasNext(); it.next())
        ++count;
    return count;
}

// Runs the callable and turns an ArgumentError into its message, so accepted and refused
// selections can be checked by the same code. No error gives an empty string, and any other
// exception type passes through and fails the test.
template<typename Read>
QString contentErrorOf(Read read)
{
    try {
        read();
    } catch (const ArgumentError &error) {
        return error.message();
    }
    return QString();
}

// The key of an id: "en-t1-hat" gives "t1-hat".
QString storyKey(const QString &id)
{
    // Skips the two-letter language code and the hyphen, so an id with a longer code would give a
    // wrong key.
    return id.mid(3);
}
} // namespace

class ArcadeMissionContentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Both languages must hold the same story key with the same skill at the same index, so item n
    // in one language is the counterpart of item n in the other.
    void storyTablesMirrorEachOther()
    {
        const QList<ArcadeStoryItem> english = allStoryItems("en");
        const QList<ArcadeStoryItem> afrikaans = allStoryItems("af");
        // The sizes are checked first because the loop below reads indexes 0 to 23 with at(),
        // which requires them to exist.
        QCOMPARE(english.size(), 24);
        QCOMPARE(afrikaans.size(), 24);
        const QStringList keys{"t1-hat",      "t1-plant",   "t1-book",   "t1-moon",     "t1-key",    "t1-empty",
                               "t1-pack",     "t1-lamp",    "t2-cart",   "t2-fragile",  "t2-label",  "t2-message",
                               "t2-mud",      "t2-rescue",  "t2-picnic", "t2-window",   "t3-solar",  "t3-seeds",
                               "t3-supplies", "t3-note",    "t3-log",    "t3-return",   "t3-predict", "t3-water"};
        const QStringList skills{"comprehension", "comprehension", "comprehension", "comprehension", "comprehension",
                                 "vocabulary",    "sequencing",    "vocabulary",    "comprehension", "vocabulary",
                                 "sequencing",    "comprehension", "inference",     "vocabulary",    "sequencing",
                                 "comprehension", "inference",     "sequencing",    "vocabulary",    "inference",
                                 "comprehension", "sequencing",    "vocabulary",    "inference"};
        for (int i = 0; i < 24; ++i) {
            QCOMPARE(english.at(i).id, "en-" + keys.at(i));
            QCOMPARE(afrikaans.at(i).id, "af-" + keys.at(i));
            QCOMPARE(english.at(i).skill, skills.at(i));
            QCOMPARE(afrikaans.at(i).skill, skills.at(i));
        }
    }

    void storyItemsAreWellFormed()
    {
        // Every passage must name at least one of these people. The match is a case-sensitive
        // substring search, so the spelling has to be identical in both languages.
        const QStringList people{"Yarla", "Neo", "Sam", "Zara", "Amina", "Lerato"};
        for (const QString &language : kContentLanguages) {
            const QList<ArcadeStoryItem> items = allStoryItems(language);
            for (int i = 0; i < items.size(); ++i) {
                const ArcadeStoryItem &item = items.at(i);
                QVERIFY2(!item.passage.isEmpty() && !item.question.isEmpty() && !item.explanation.isEmpty(),
                         qPrintable(item.id));
                QCOMPARE(item.options.size(), 4);
                // The correct answer is stored as the first of the four options, so code that
                // presents them in table order would always show it first.
                QCOMPARE(item.options.first(), item.answer);
                QCOMPARE(item.options.count(item.answer), 1);
                // A set drops duplicates, so a size of 4 means that no two options are the same
                // text. The comparison is case-sensitive.
                QCOMPARE(QSet<QString>(item.options.cbegin(), item.options.cend()).size(), 4);
                const int sentences = sentenceCount(item.passage);
                // Integer division gives the tier: indexes 0 to 7 are tier 1, 8 to 15 tier 2 and
                // 16 to 23 tier 3.
                const int tier = i / 8 + 1;
                // Passage length depends on the tier: exactly 2 sentences in tier 1, exactly 4 in
                // tier 2, and 3 to 6 in tier 3. The en-t3-water passage has 5, for example.
                QVERIFY2(tier == 1 ? sentences == 2 : tier == 2 ? sentences == 4 : sentences >= 3 && sentences <= 6,
                         qPrintable(QStringLiteral("%1: %2 sentences").arg(item.id).arg(sentences)));
                // The id must agree with the position. At index 8 in English the tier is 2, so the
                // id has to start with "en-t2-".
                QVERIFY2(item.id.startsWith(QStringLiteral("%1-t%2-").arg(language).arg(tier)), qPrintable(item.id));
                QVERIFY2(std::any_of(people.cbegin(), people.cend(),
                                     [&](const QString &person) { return item.passage.contains(person); }),
                         qPrintable(item.id));
            }
        }
    }

    void storyRowsGivenInFull()
    {
        // The values are filled in by position: id, passage, question, answer, explanation, skill,
        // options. The first six are all strings, so two of them swapped would still compile, and
        // only the comparison below would show it.
        const ArcadeStoryItem englishHat{"en-t1-hat",
                                         "Yarla wears a blue hat. Her bag is red.",
                                         "What colour is Yarla’s hat?",
                                         "Blue",
                                         "The first sentence says Yarla wears a blue hat. Red describes her bag.",
                                         "comprehension",
                                         {"Blue", "Red", "Green", "Yellow"}};
        const ArcadeStoryItem afrikaansHat{"af-t1-hat",
                                           "Yarla dra ’n blou hoed. Haar sak is rooi.",
                                           "Watter kleur is Yarla se hoed?",
                                           "Blou",
                                           "Die eerste sin sê Yarla dra ’n blou hoed. Rooi beskryf haar sak.",
                                           "comprehension",
                                           {"Blou", "Rooi", "Groen", "Geel"}};
        const ArcadeStoryItem cart{
            "en-t2-cart",
            "Yarla’s cart would not roll. A stone was stuck under one wheel. She removed the stone. Now the cart "
            "rolled along the path.",
            "Why could the cart roll again?",
            "Yarla removed the stone",
            "The stone blocked the wheel. The cart rolled after Yarla removed that stone.",
            "comprehension",
            {"Yarla removed the stone", "Yarla painted the wheel", "The path became shorter", "The cart grew bigger"}};
        const ArcadeStoryItem water{
            "en-t3-water",
            "Yarla filled a water tank for the garden. While she worked, she noticed a loose tap dripping onto the "
            "floor. The tank’s water level slowly fell even though nobody watered the plants. Yarla tightened the "
            "tap, and the dripping stopped. The water level then stayed steady.",
            "What would probably have happened if Yarla had left the tap loose?",
            "The tank would keep losing water",
            "The tank’s level fell while the tap dripped. Fixing the tap stopped that loss.",
            "inference",
            {"The tank would keep losing water", "The tank would make more water",
             "The plants would move into the tank", "The floor would become dry by itself immediately"}};
        // Index 0 is the first item of tier 1, 8 the first of tier 2 and 23 the last of tier 3.
        // Comparing whole items covers the question, explanation and wrong options as well as the
        // answer.
        QCOMPARE(allStoryItems("en").at(0), englishHat);
        QCOMPARE(allStoryItems("af").at(0), afrikaansHat);
        QCOMPARE(allStoryItems("en").at(8), cart);
        QCOMPARE(allStoryItems("en").at(23), water);
    }

    void storyAnswersFollowTheTable()
    {
        // Answers in item order, so entry 8 belongs to en-t2-cart and entry 23 to en-t3-water. The
        // Afrikaans list below follows the same order.
        const QStringList english{"Blue", "A plant", "A book", "The moon", "Behind a pot", "Nothing inside",
                                  "Pack her bag", "Giving lots of light", "Yarla removed the stone", "Easy to break",
                                  "Wiped the panel clean", "New batteries", "She walked through wet soil",
                                  "Helped it get to safety", "They placed the cups", "To keep the air inside",
                                  "The cover blocked the sunlight", "Filling the pot with soil",
                                  "Items needed for the trip", "To help the new crew open the door",
                                  "One long green flash", "Yarla waited for the green light",
                                  "Expected something to happen using a clue", "The tank would keep losing water"};
        const QStringList afrikaans{"Blou", "’n Plant", "’n Boek", "Die maan", "Agter ’n pot", "Niks binne-in nie",
                                    "Pak haar sak", "Gee baie lig", "Yarla het die klip verwyder", "Kan maklik breek",
                                    "Die paneel skoongevee", "Nuwe batterye", "Sy het deur nat grond geloop",
                                    "Gehelp om veilig te wees", "Hulle het die bekers neergesit",
                                    "Om die lug binne te hou", "Die bedekking het die sonlig gekeer",
                                    "Die pot met grond vul", "Dinge wat hulle vir die reis nodig het",
                                    "Om die nuwe bemanning te help om die deur oop te maak", "Een lang groen flits",
                                    "Yarla het vir die groen lig gewag", "Met ’n leidraad verwag dat iets gaan gebeur",
                                    "Die tenk sou aanhou water verloor"};
        QStringList got;
        for (const ArcadeStoryItem &item : allStoryItems("en"))
            got.append(item.answer);
        QCOMPARE(got, english);
        // The list is reused for the second language; without this it would hold 48 answers and
        // could not match.
        got.clear();
        for (const ArcadeStoryItem &item : allStoryItems("af"))
            got.append(item.answer);
        QCOMPARE(got, afrikaans);
        QCOMPARE(allStoryItems("en").at(1).question, QStringLiteral("What does Neo give water to?"));
        // Index 14 is t2-picnic, the seventh item of tier 2.
        QCOMPARE(allStoryItems("en").at(14).question,
                 QStringLiteral("What happened after they spread the mat, but before they brought the snacks?"));
    }

    void wordItemsFollowTheTable()
    {
        // One list per level, with level 1 at index 0, and in each list the ten correct words in
        // item order.
        const QStringList english[] = {
            {"mat", "cup", "egg", "ball", "swim", "head", "tail", "eyes", "bed", "wings"},
            {"cool", "hear", "dry", "grow", "close", "map", "nothing", "tie", "broke", "boat"},
            {"carefully", "generous", "dark", "later", "frozen", "clear", "compared", "noisy", "rest", "cross"},
            {"leak", "accuracy", "conflicting", "sparingly", "evidence", "permanent", "legible", "blocked", "consistent",
             "voluntary"},
            {"representative", "controversial", "inconclusive", "final", "causation", "acknowledged", "scrutiny",
             "peripheral", "speculative", "incompatible"}};
        const QStringList afrikaans[] = {
            {"mat", "beker", "eier", "bal", "swem", "kop", "stert", "ore", "bed", "vlerke"},
            {"afkoel", "hoor", "handdoek", "groei", "toemaak", "kaart", "niks", "vasmaak", "stukke", "boot"},
            {"versigtig", "vrygewig", "donker", "later", "smelt", "duidelik", "vergelyk", "hoor", "ruskans", "oorsteek"},
            {"uitlek", "akkuraatheid", "teenstrydig", "spaarsaam", "bewyse", "blywende", "leesbaar", "ompad",
             "dieselfde", "vrywillig"},
            {"verteenwoordigend", "impliseer", "afdoende", "finaal", "oorsaaklike", "verdoesel", "ondersoek",
             "bykomstige", "spekulatief", "onversoenbaar"}};
        // The complete first item of each level: the sentence with its gap, the correct word, then
        // three wrong words.
        const QStringList firstEnglish[] = {
            {"The cat sits on the ___.", "mat", "map", "man", "mud"},
            {"The soup is hot, so I wait for it to ___.", "cool", "cook", "coil", "call"},
            {"The path was slippery after the rain, so we walked ___.", "carefully", "carelessly", "noisily", "quickly"},
            {"The damaged container was not watertight; water began to ___ through a crack.", "leak", "leap", "linger",
             "lift"},
            {"The sample came from only one class, so the conclusion may not be ___ of the whole school.",
             "representative", "responsible", "reversible", "responsive"}};
        const QStringList firstAfrikaans[] = {
            {"Die kat slaap op die ___.", "mat", "man", "mes", "mop"},
            {"Die pap is warm. Ek wag dat dit ___.", "afkoel", "afval", "afrol", "afloop"},
            {"Die paadjie is glad ná die reën. Ons stap ___.", "versigtig", "haastig", "luidrugtig", "slaperig"},
            {"Die kraak in die houer laat water ___.", "uitlek", "uitklim", "uitwaai", "uitskryf"},
            {"Slegs een klas is ondervra. Die steekproef is moontlik nie ___ van die hele skool nie.",
             "verteenwoordigend", "verantwoordelik", "veranderlik", "vergelykbaar"}};
        for (int level = 1; level <= 5; ++level) {
            for (const QString &language : kContentLanguages) {
                // The arguments here are language then level, the reverse of the story lookup.
                // Vocabulary also has a separate table for each of the five levels, where stories
                // fold five difficulties into three tiers.
                const QList<QStringList> &items = ArcadeWordContent::forDifficulty(language, level);
                const QStringList &answers = language == "en" ? english[level - 1] : afrikaans[level - 1];
                // This size check guards first() and at(i) below, which both need the items to be
                // there.
                QCOMPARE(items.size(), 10);
                QCOMPARE(items.first(), language == "en" ? firstEnglish[level - 1] : firstAfrikaans[level - 1]);
                for (int i = 0; i < 10; ++i) {
                    const QStringList &item = items.at(i);
                    QCOMPARE(item.size(), 5);
                    QCOMPARE(item.at(1), answers.at(i));
                    // The gap must appear exactly once. QString::count() includes overlapping
                    // matches, so a gap of four underscores counts as 2 and fails too.
                    QCOMPARE(item.at(0).count(QStringLiteral("___")), 1);
                    // Dropping the sentence leaves the correct word and the three wrong ones,
                    // which must all differ.
                    const QStringList words = item.mid(1);
                    QVERIFY2(QSet<QString>(words.cbegin(), words.cend()).size() == 4, qPrintable(item.join('|')));
                }
            }
        }
    }

    void selections_data()
    {
        QTest::addColumn<bool>("story");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("language");
        // The id of the first item given, or empty when refused.
        QTest::addColumn<QString>("first");
        QTest::newRow("story 1") << true << 1 << "en" << "en-t1-hat";
        // Difficulty 2 gives the same first story as difficulty 1, and 4 the same tier as 3; only
        // 5 reaches tier 3.
        QTest::newRow("story 2 is tier 1") << true << 2 << "en" << "en-t1-hat";
        QTest::newRow("story 3") << true << 3 << "en" << "en-t2-cart";
        QTest::newRow("story 4") << true << 4 << "af" << "af-t2-cart";
        QTest::newRow("story 5") << true << 5 << "en" << "en-t3-solar";
        QTest::newRow("story 0") << true << 0 << "en" << "";
        QTest::newRow("story 6") << true << 6 << "en" << "";
        // The story lookup ignores letter case and accepts a region after either an underscore or
        // a hyphen.
        QTest::newRow("story af_ZA") << true << 1 << "af_ZA" << "af-t1-hat";
        QTest::newRow("story EN-za") << true << 1 << "EN-za" << "en-t1-hat";
        QTest::newRow("story AF") << true << 1 << "AF" << "af-t1-hat";
        QTest::newRow("story fr") << true << 1 << "fr" << "";
        // The language part has to be exactly a known code: "afr" is refused although it begins
        // with "af".
        QTest::newRow("story afr") << true << 1 << "afr" << "";
        QTest::newRow("story empty") << true << 1 << "" << "";
        QTest::newRow("words en 1") << false << 1 << "en" << "The cat sits on the ___.";
        QTest::newRow("words af 5") << false << 5 << "af" << "Slegs een klas is ondervra. Die steekproef is moontlik nie ___ van die hele skool nie.";
        // The vocabulary lookup is stricter than the story lookup: "AF" and "en-ZA" are refused
        // here, while stories accept codes of that kind.
        QTest::newRow("words AF") << false << 1 << "AF" << "";
        QTest::newRow("words en-ZA") << false << 1 << "en-ZA" << "";
        QTest::newRow("words 0") << false << 0 << "en" << "";
        QTest::newRow("words 6") << false << 6 << "af" << "";
    }
    void selections()
    {
        QFETCH(bool, story);
        QFETCH(int, difficulty);
        QFETCH(QString, language);
        QFETCH(QString, first);
        QString got;
        // The read happens inside the callable, so if it throws, got is never assigned and stays
        // empty, which is what a refused row expects in the next check.
        const QString error = contentErrorOf([&] {
            got = story ? ArcadeStoryContent::forDifficulty(difficulty, language).first().id
                        : ArcadeWordContent::forDifficulty(language, difficulty).first().first();
        });
        QCOMPARE(got, first);
        // The expected error depends on the row: none when an id or sentence is expected,
        // otherwise the story message or the vocabulary message, according to which lookup was
        // called.
        QCOMPARE(error, first.isEmpty() ? story ? QStringLiteral("Unsupported Radur Avezereda language or difficulty.")
                                                : QStringLiteral("Unsupported vocabulary selection.")
                                        : QString());
        if (story && !first.isEmpty())
            QCOMPARE(storyKey(got), storyKey(first));
    }

    void tablesAreShared()
    {
        // Addresses are compared, not contents, so both lookups must return a reference to one
        // lasting table instead of a fresh copy. Difficulties 1 and 2, and "en" and "EN-ZA", have
        // to lead to the very same list.
        QCOMPARE(&ArcadeStoryContent::forDifficulty(1, "en"), &ArcadeStoryContent::forDifficulty(2, "EN-ZA"));
        QCOMPARE(&ArcadeWordContent::forDifficulty("af", 3), &ArcadeWordContent::forDifficulty("af", 3));
    }
};

// As the test class sits in this .cpp file, its generated .moc code is included last, once the
// full class is known.
KESTROVA_GUILESS_TEST_MAIN(ArcadeMissionContentTest)
#include "arcade_mission_content_test.moc"
