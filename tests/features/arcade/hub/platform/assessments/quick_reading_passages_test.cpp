/*
 * Pins the reading passages and the three ways to get one. current() picks a catalogue entry from
 * the level, language and recent ids, restore() finds a passage again by its stored id, and
 * select() returns one of the earlier stories. The tests compare the raw tables with an expected
 * list, check the shape of the entries, and then check the questions built from them. Ids, wording
 * and option texts need to stay stable, because a stored result names its passage by id and its
 * answers are checked against the options again when read.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/assessments/arcade_reading_passage.h"
#include "features/arcade/hub/platform/data/arcade_check_text.h"
#include "core/app_exception.h"
#include "core/utils/reading_timing.h"

#include <QSet>
#include <QTest>

namespace {
// One expected catalogue row. The strings are UTF-8 literals, so the comparison decodes them with
// fromUtf8 to keep letters such as "á" and the curly apostrophe intact.
struct ExpectedEntry
{
    // Doubles as the failure label for checks that would otherwise not say which entry broke.
    const char *id;
    const char *language;
    int level;
    const char *title;
    // Just a prefix of the text, matched with startsWith, so it may stop in the middle of a
    // sentence. Changes further into a passage are not noticed through this field.
    const char *opening;
};

// The catalogue as it must stay: id, language, level, title and the passage's opening words.
const ExpectedEntry kExpectedCatalogue[] = {
        {"check-v2-en-1-bus", "en", 1, "The bus", "Sam has a red bag. He gets"},
        {"check-v2-en-1-hen", "en", 1, "In the yard", "A hen sits in a nest. The"},
        {"check-v2-en-1-rain", "en", 1, "Rain", "Rain taps on the roof. Mia puts"},
        {"check-v2-af-1-tas", "af", 1, "Die tas", "Jan het ’n blou tas. Hy sit"},
        {"check-v2-af-1-eend", "af", 1, "By die dam", "Die eend swem in die dam. Ben"},
        {"check-v2-af-1-sap", "af", 1, "Die beker", "Lina skink sap in"},
        {"check-v2-en-2-kite", "en", 2, "A windy day", "Lebo and Dad take a kite to"},
        {"check-v2-en-2-sandwich", "en", 2, "Lunch for two", "Ava makes two sandwiches. One has cheese"},
        {"check-v2-en-2-plant", "en", 2, "The thirsty plant", "The class plant leans to one side."},
        {"check-v2-af-2-brood", "af", 2, "Die laaste sny", "Zola maak vir haar en haar suster"},
        {"check-v2-af-2-pet", "af", 2, "Die verlore pet", "By die speelpark waai die wind Musa"},
        {"check-v2-af-2-saad", "af", 2, "In die pot", "Oupa gee vir Lien drie boontjies. Sy"},
        {"check-v2-en-3-library", "en", 3, "The book box", "The school placed a box of books"},
        {"check-v2-en-3-bridge", "en", 3, "A small crossing", "After heavy rain, water covered the path"},
        {"check-v2-en-3-bicycle", "en", 3, "The squeak", "Every time Theo turned his bicycle pedals,"},
        {"check-v2-af-3-biblioteek", "af", 3, "Boeke by die hek", "Die skool sit"},
        {"check-v2-af-3-tuin", "af", 3, "Die tuinpaadjie", "Ná ’n bui lê daar water op"},
        {"check-v2-af-3-fiets", "af", 3, "Die sagte band", "Op pad park toe merk Anja dat"},
        {"check-v2-en-4-shade", "en", 4, "Where to sit", "The school council wanted more comfortable seating"},
        {"check-v2-en-4-water", "en", 4, "A puzzling meter", "The community garden used much more water"},
        {"check-v2-en-4-poster", "en", 4, "Changing the message", "A club advertised a litter clean-up with"},
        {"check-v2-af-4-skadu", "af", 4, "Sitplek in die skadu", "Die leerderraad wil die binnehof se sitplekke"},
        {"check-v2-af-4-water", "af", 4, "Die meter beweeg", "Die gemeenskapstuin se waterverbruik styg skielik, hoewel"},
        {"check-v2-af-4-plakkaat", "af", 4, "’n Beter uitnodiging", "’n Klub se eerste skoonmaakplakkaat lui:"},
        {"check-v2-en-5-survey", "en", 5, "Whose opinion counts?", "A learner newspaper reported that most teenagers"},
        {"check-v2-en-5-trial", "en", 5, "The quieter corridor", "A school tested a quieter corridor policy"},
        {"check-v2-en-5-repair", "en", 5, "Repair or replace?", "A youth centre had to choose between"},
        {"check-v2-af-5-opname", "af", 5, "Wie se mening tel?", "Die skoolkoerant berig dat tieners verkies om"},
        {"check-v2-af-5-proef", "af", 5, "Die stiller gang", "’n Skool beproef twee weke lank ’n"},
        {"check-v2-af-5-herstel", "af", 5, "Herstel of vervang?", "’n Jeugsentrum moet besluit of sy ou"},
};

// Returns either the chosen id or the error message, which lets one expected column serve both
// outcomes. Only ArgumentError is turned into text; another exception type would escape and fail
// the test.
QString passageOrError(int level, const QString &language, const QStringList &recent)
{
    try {
        return ArcadeReadingPassage::current(level, language, recent).passageId;
    } catch (const ArgumentError &error) {
        return error.message();
    }
}

// Splits with ReadingTiming, the same helper that counts the words, and lowers the case so that a
// word opening a sentence can match. Punctuation must not stick to the words: "bag" occurs in the
// bus passage only as "bag.".
QStringList lowerWords(const QString &text)
{
    QStringList words;
    for (const QString &word : ReadingTiming::wordsIn(text))
        words.append(word.toLower());
    return words;
}
} // namespace

class QuickReadingPassagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rotation_data()
    {
        // Column names and types must agree with the QFETCH calls in rotation(). Plain literals in
        // the rows are stored as QString by Qt Test, so they fit the QString columns.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QString>("expected");
        const QString unsupported = QStringLiteral("Unsupported Reading Check selection.");
        const QString bus = QStringLiteral("check-v2-en-1-bus");
        const QString hen = QStringLiteral("check-v2-en-1-hen");
        const QString rain = QStringLiteral("check-v2-en-1-rain");
        // English level 1 holds bus, hen and rain in catalogue order. The rows walk through it:
        // nothing played gives bus, then hen, then rain, and after all three it wraps round to
        // bus.
        QTest::newRow("never played") << 1 << "en" << QStringList() << bus;
        QTest::newRow("after bus") << 1 << "en" << QStringList{bus} << hen;
        QTest::newRow("after bus, hen") << 1 << "en" << QStringList{bus, hen} << rain;
        QTest::newRow("after bus, hen, rain") << 1 << "en" << QStringList{bus, hen, rain} << bus;
        // A second lap behaves like the first: four plays, the last of them bus, lead to hen
        // again.
        QTest::newRow("after bus, hen, rain, bus") << 1 << "en" << QStringList{bus, hen, rain, bus} << hen;
        // Were the level 2 kite counted, two plays would lead to rain. The expected hen shows that
        // only plays from the chosen group move the rotation.
        QTest::newRow("other levels do not count")
            << 1 << "en" << QStringList{QStringLiteral("check-v2-en-2-kite"), bus} << hen;
        QTest::newRow("Afrikaans level 4") << 4 << "af" << QStringList() << "check-v2-af-4-skadu";
        QTest::newRow("de") << 1 << "de" << QStringList() << unsupported;
        // current() wants the exact code "af". The earlier stories are more lenient and accept a
        // regional code, as the moon story shows when restored with "af-ZA".
        QTest::newRow("af-ZA is not af") << 1 << "af-ZA" << QStringList() << unsupported;
        // Levels run from 1 to 5, so 6 and 0 are the nearest values outside on either side.
        QTest::newRow("level 6") << 6 << "en" << QStringList() << unsupported;
        QTest::newRow("level 0") << 0 << "af" << QStringList() << unsupported;
    }
    void rotation()
    {
        QFETCH(int, level);
        QFETCH(QString, language);
        QFETCH(QStringList, recent);
        QFETCH(QString, expected);
        // Compares an id or an error text, depending on the row.
        QCOMPARE(passageOrError(level, language, recent), expected);
    }

    void catalogueQuestionsAndMatches()
    {
        const ArcadeReadingPassage bus = ArcadeReadingPassage::current(1, QStringLiteral("en"), {});
        QStringList ids;
        QStringList skills;
        for (const ArcadeReadingQuestion &question : bus.questions) {
            ids.append(question.id);
            skills.append(question.skill);
        }
        // The passage lists its three questions first and its two word matches after them,
        // numbering each kind from 0. Stored answers refer to these ids by position, so neither
        // ids nor order may shift.
        QCOMPARE(ids, QStringList({"question-0", "question-1", "question-2", "match-0", "match-1"}));
        // Skills follow position: the third question is the vocabulary one and both matches test
        // word recognition. Accuracy per skill is worked out from these labels.
        QCOMPARE(skills, QStringList({"comprehension", "comprehension", "vocabulary", "word_recognition",
                                      "word_recognition"}));
        QCOMPARE(bus.questions.at(0).prompt, QStringLiteral("What colour is the bag?"));
        QCOMPARE(bus.questions.at(0).answer, QStringLiteral("Red"));
        QCOMPARE(bus.questions.at(0).options, QStringList({"Red", "Blue", "Green", "Black"}));
        // The prompt of a match is a fixed phrase plus the word to find, and the phrase follows
        // the passage language, as the Afrikaans prompts below show.
        QCOMPARE(bus.questions.at(3).prompt, QStringLiteral("Choose the identical word: bag"));
        QCOMPARE(bus.questions.at(4).options, QStringList({"bus", "but", "bun", "bud"}));
        QCOMPARE(bus.questions.at(4).answer, QStringLiteral("bus"));
        // Five words in each of the first two sentences and four in the last make 14, the figure
        // behind the reading speed.
        QCOMPARE(bus.wordCount(), 14);

        const ArcadeReadingPassage tas = ArcadeReadingPassage::current(1, QStringLiteral("af"), {});
        QCOMPARE(tas.passageId, QStringLiteral("check-v2-af-1-tas"));
        QCOMPARE(tas.questions.at(3).prompt, QStringLiteral("Kies presies dieselfde woord: tas"));
        QCOMPARE(tas.questions.at(4).prompt, QStringLiteral("Kies presies dieselfde woord: boek"));
        // A regional code is no catalogue language, but an earlier Afrikaans story still restores.
        const ArcadeReadingPassage moon =
            ArcadeReadingPassage::restore(QStringLiteral("yarla-moon-af-v1"), QStringLiteral("af-ZA"), 1);
        // The passage reports its own language, "af", and not the regional code it was asked for.
        QCOMPARE(moon.language, QStringLiteral("af"));
        QCOMPARE(moon.questions.at(3).prompt, QStringLiteral("Kies die woord: vuurpyl"));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("passageId");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        // Every refusal gives the same message, whether the id, the language or the level is at
        // fault.
        const QString unknown = QStringLiteral("Unknown Reading Check content.");
        QTest::newRow("catalogue entry") << "check-v2-en-3-bridge" << "en" << 3 << "check-v2-en-3-bridge";
        // A catalogue entry is found only when id, language and level all fit, so a right id at
        // the neighbouring level is still unknown.
        QTest::newRow("catalogue entry at another level") << "check-v2-en-3-bridge" << "en" << 2 << unknown;
        QTest::newRow("catalogue entry in another language") << "check-v2-en-3-bridge" << "af" << 3 << unknown;
        // Earlier stories cover a band of levels: the moon story is accepted at 2 and refused at
        // 3, while the garden story is accepted at 4 and 5.
        QTest::newRow("moon at level 2") << "yarla-moon-en-v1" << "en" << 2 << "yarla-moon-en-v1";
        QTest::newRow("moon at level 3") << "yarla-moon-en-v1" << "en" << 3 << unknown;
        QTest::newRow("garden af at level 4") << "yarla-garden-af-v1" << "af" << 4 << "yarla-garden-af-v1";
        // Case in the language code is ignored for the earlier stories, but the language itself
        // must fit, as the next row shows.
        QTest::newRow("garden af in AF") << "yarla-garden-af-v1" << "AF" << 5 << "yarla-garden-af-v1";
        QTest::newRow("garden en asked in af") << "yarla-garden-en-v1" << "af" << 3 << unknown;
        QTest::newRow("unknown id") << "check-v2-en-1-cat" << "en" << 1 << unknown;
        QTest::newRow("empty id") << "" << "en" << 1 << unknown;
    }
    void restore()
    {
        QFETCH(QString, passageId);
        QFETCH(QString, language);
        QFETCH(int, level);
        QFETCH(QString, expected);
        // Holds the passage id on success and the message on failure. restore() reports with
        // FormatException, unlike current(), which throws ArgumentError for a selection it does
        // not support.
        QString found;
        try {
            found = ArcadeReadingPassage::restore(passageId, language, level).passageId;
        } catch (const FormatException &error) {
            found = error.message();
        }
        QCOMPARE(found, expected);
    }

    void earlierPassagesKeepTheirOwnQuestions()
    {
        const ArcadeReadingPassage garden = ArcadeReadingPassage::select(4, QStringLiteral("af"));
        QCOMPARE(garden.passageId, QStringLiteral("yarla-garden-af-v1"));
        // Asked for level 4, select() hands out the garden story, which keeps its own level of 3.
        // Code that needs the requested level cannot read it back from the passage.
        QCOMPARE(garden.level, 3);
        QCOMPARE(garden.title, QStringLiteral("Yarla se ruimtetuin"));
        QCOMPARE(garden.questions.size(), 6);
        // Earlier stories carry six questions with ids of their own, not the question-N and
        // match-N pattern of the catalogue.
        QCOMPARE(garden.questions.at(4).id, QStringLiteral("recognise-garden"));
        QCOMPARE(garden.questions.at(4).prompt, QStringLiteral("Kies die woord: ruimtestasie"));
        QCOMPARE(garden.questions.at(4).answer, QStringLiteral("ruimtestasie"));
        QCOMPARE(garden.questions.at(1).skill, QStringLiteral("comprehension"));
        // A regional code is reduced to its language here, so "en-GB" finds the English story.
        const ArcadeReadingPassage moon = ArcadeReadingPassage::select(2, QStringLiteral("en-GB"));
        QCOMPARE(moon.passageId, QStringLiteral("yarla-moon-en-v1"));
        QCOMPARE(moon.text, QStringLiteral("Yarla flies to the moon in a red rocket. She takes a book and two apples. On "
                                           "the moon she sees a little star on a rock. Yarla draws the star in her "
                                           "book. Then she eats one apple and flies home."));
        QCOMPARE(moon.questions.at(1).prompt, QStringLiteral("How many apples remain after Yarla eats one?"));
        // The passage mentions two apples and one eaten, so "One" is right. Here the right choice
        // stands second, so code must compare with answer and not assume the first option.
        QCOMPARE(moon.questions.at(1).options, QStringList({"None", "One", "Two", "Three"}));
        QCOMPARE(moon.questions.at(4).options, QStringList({"look", "boot", "cook", "book"}));
        // The apostrophe in "plant’s" is the curly U+2019. A straight one would look much the same
        // but fail this comparison.
        QCOMPARE(ArcadeReadingPassage::select(3, QStringLiteral("en")).text,
                 QString::fromUtf8("Yarla planted a small garden inside the space station. Each morning she watered "
                                   "the plants and switched on the lights. One day she noticed that a plant\u2019s "
                                   "leaves were drooping. The soil was dry, so she added extra water. By evening "
                                   "the leaves stood tall again. Yarla wrote her discovery in a green book so the "
                                   "next crew could care for the garden too."));
    }

    void catalogueTablesKeepTheirShape()
    {
        const QList<ArcadeCheckText> &catalogue = ArcadeCheckText::catalogue();
        // Two languages, five levels and three passages each make 30. QCOMPARE leaves the test on
        // a mismatch, so this also keeps the index into kExpectedCatalogue within bounds.
        QCOMPARE(catalogue.size(), 30);
        // Lowest and highest word count per level, both inclusive; the bus passage with 14 words
        // lies within 10 to 20. The step from level 4 to 5 leaves a gap, so a text of 100 words
        // fits neither.
        const QMap<int, QPair<int, int>> wordRange = {{1, {10, 20}}, {2, {28, 42}}, {3, {50, 70}}, {4, {70, 90}},
                                                       {5, {110, 120}}};
        for (qsizetype i = 0; i < catalogue.size(); ++i) {
            const ArcadeCheckText &entry = catalogue.at(i);
            // Rows are paired by index, so a reordered catalogue fails even when its content is
            // unchanged. The order matters because the rotation starts with the first entry of a
            // group.
            const ExpectedEntry &expected = kExpectedCatalogue[i];
            const char *id = expected.id;
            QCOMPARE(entry.id, QString::fromUtf8(expected.id));
            QCOMPARE(entry.language, QString::fromUtf8(expected.language));
            QCOMPARE(entry.level, expected.level);
            QCOMPARE(entry.title, QString::fromUtf8(expected.title));
            QVERIFY2(entry.text.startsWith(QString::fromUtf8(expected.opening)), id);
            const int words = ReadingTiming::countWords(entry.text);
            QVERIFY2(words >= wordRange[entry.level].first && words <= wordRange[entry.level].second,
                     qPrintable(QStringLiteral("%1: %2 words").arg(entry.id).arg(words)));

            QCOMPARE(entry.questions.size(), 3);
            for (const QStringList &question : entry.questions) {
                // A question row is the prompt, the right answer and three wrong choices, in that
                // order.
                QCOMPARE(question.size(), 5);
                QVERIFY2(!question.at(0).isEmpty(), id);
                // The set drops duplicates, so fewer than four means that two choices read the
                // same. The prompt at index 0 is left out by starting one further on.
                QVERIFY2(QSet<QString>(question.cbegin() + 1, question.cend()).size() == 4, id);
            }
            const ArcadeReadingPassage passage =
                ArcadeReadingPassage::restore(entry.id, entry.language, entry.level);
            // Ties the raw row to the built question: index 1 of the row becomes the answer, and
            // the next check finds that answer first among the options.
            QCOMPARE(passage.questions.at(2).answer, entry.questions.at(2).at(1));
            QCOMPARE(passage.questions.at(2).options.constFirst(), passage.questions.at(2).answer);

            const QStringList passageWords = lowerWords(entry.text);
            QCOMPARE(entry.matches.size(), 2);
            for (const QStringList &match : entry.matches) {
                QCOMPARE(match.size(), 4);
                // Four distinct spellings are needed; a repeated word would make two choices look
                // equally right.
                QVERIFY2(QSet<QString>(match.cbegin(), match.cend()).size() == 4, id);
                // The word to find is the first in its row and has to occur in the passage, so the
                // learner has already met it. Both sides are lowered before comparing.
                QVERIFY2(passageWords.contains(match.constFirst().toLower()),
                         qPrintable(entry.id + QStringLiteral(": ") + match.constFirst()));
            }
        }
    }

    void shippedEntriesStayVerbatim()
    {
        // Fetched by id while the raw row is fetched by index 0; matching content from both shows
        // that they lead to the same entry.
        const ArcadeReadingPassage bus =
            ArcadeReadingPassage::restore(QStringLiteral("check-v2-en-1-bus"), QStringLiteral("en"), 1);
        const ArcadeCheckText &busText = ArcadeCheckText::catalogue().at(0);
        QCOMPARE(busText.text, QStringLiteral("Sam has a red bag. He gets on a bus. Mum waves to Sam."));
        // The choices are compared word for word because a stored answer is read back only if its
        // input is still among the options. Renaming "Dad" would make older results with that
        // input unreadable.
        QCOMPARE(busText.questions,
                 QList<QStringList>({{"What colour is the bag?", "Red", "Blue", "Green", "Black"},
                                     {"Who waves to Sam?", "Mum", "A dog", "A cat", "Dad"},
                                     {"Which word means a thing for carrying your books?", "Bag", "Bus", "Bed",
                                      "Bat"}}));
        QCOMPARE(busText.matches, QList<QStringList>({{"bag", "big", "bug", "bad"}, {"bus", "but", "bun", "bud"}}));
        QCOMPARE(bus.title, QStringLiteral("The bus"));

        // Index 3 follows the three English level 1 entries, so it is the first Afrikaans one. The
        // id check confirms that before the text is compared.
        const ArcadeCheckText &tas = ArcadeCheckText::catalogue().at(3);
        QCOMPARE(tas.id, QStringLiteral("check-v2-af-1-tas"));
        QCOMPARE(tas.text, QString::fromUtf8("Jan het \u2019n blou tas. Hy sit sy boek in die tas. Ouma wag by die hek."));
        QCOMPARE(tas.questions,
                 QList<QStringList>({{"Watter kleur is die tas?", "Blou", "Rooi", "Geel", "Groen"},
                                     {"Waar wag Ouma?", "By die hek", "Op die bed", "In die bus", "By die dam"},
                                     {QString::fromUtf8("Waarin kan jy jou boeke dra?"), QString::fromUtf8("\u2019n Tas"),
                                      QString::fromUtf8("\u2019n Pot"), QString::fromUtf8("\u2019n Kam"),
                                      QString::fromUtf8("\u2019n Bal")}}));
        QCOMPARE(tas.matches,
                 QList<QStringList>({{"tas", "das", "tros", "tasie"}, {"boek", "broek", "koek", "hoek"}}));

        // The moon and garden stories, each in English and Afrikaans.
        QCOMPARE(ArcadeEarlierCheckText::all().size(), 4);
        QCOMPARE(ArcadeReadingPassage::select(1, QStringLiteral("af")).text,
                 QString::fromUtf8("Yarla vlieg na die maan in \u2019n rooi vuurpyl. Sy neem \u2019n boek en twee "
                                   "appels saam. Op die maan sien sy \u2019n klein ster op \u2019n klip. Yarla teken "
                                   "die ster in haar boek. Daarna eet sy een appel en vlieg huis toe."));
        // Level 5 leads to the same garden story as levels 3 and 4.
        QCOMPARE(ArcadeReadingPassage::select(5, QStringLiteral("af")).text,
                 QString::fromUtf8("Yarla het \u2019n klein tuin in die ruimtestasie geplant. Elke oggend het sy die "
                                   "plante water gegee en die ligte aangeskakel. Een dag het sy gesien dat \u2019n "
                                   "plant se blare hang. Die grond was droog, daarom het sy ekstra water gegee. Teen "
                                   "die aand was die blare weer regop. Yarla het haar ontdekking in \u2019n groen boek "
                                   "geskryf sodat die volgende bemanning ook die tuin kon versorg."));
    }
};

// The .moc include belongs after the class: it holds the generated code for the Q_OBJECT declared
// in this .cpp file.
KESTROVA_GUILESS_TEST_MAIN(QuickReadingPassagesTest)
#include "quick_reading_passages_test.moc"
