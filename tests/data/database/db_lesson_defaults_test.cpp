/*
 * Runs lesson-name and lesson-settings helpers against a small catalogue held in Qt resources and
 * compares their results with fixed values. The early cases turn free text into story slugs and
 * file codes. The next ones look up the files of a level and choose defaults from them. The last
 * ones pass whole settings rows through the normalizer, which brings slugs, codes and defaults
 * together. Every case starts from the same catalogue, and cases that need an empty one install it
 * themselves.
 */
#include "await_task.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"
#include "platform/assets/video_asset_controller_factory.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/story_slugs.h"
#include "core/utils/json_read.h"

#include <QTest>

namespace {

// The fixture bundle (lesson_catalogue.qrc): LEVEL1 holds Banana (SPL, TXT, BGP) and apple (SPL,
// txt in lower case); LEVEL10 and a lower-case "level2" folder sit beside it; VLAK1 holds DIEBEER;
// the reading sets are ML52, ml53 and the unknown ML60; the spelling lists PS3, DE2, DE10, DA1, DA7.
const QString kCatalogue = QStringLiteral(":/lesson_catalogue");
// A root that the cases use as an empty catalogue, to see which values remain when no lesson files
// are found.
const QString kNoCatalogue = QStringLiteral(":/no_such_catalogue");
// Stands for a missing optional in comparisons, so that a missing value and an empty string do not
// look alike: nullopt shows as this text, an optional holding "" shows as "".
const QString kNone = QStringLiteral("<none>");

// A change of root goes together with both resets, so that nothing looked up under the former root
// can answer for the new one. Use this helper rather than setting the root alone.
void installCatalogue(const QString &root)
{
    AssetManifestCache::setBundleRootForTesting(root);
    StudentAssetUtils::resetForTesting();
    VideoAssetControllerFactory::resetForTesting();
}

QString shown(const std::optional<QString> &value)
{
    return value ? *value : kNone;
}

// Flattens the defaults into the order of the "expected" column of lessonDefaults_data: story,
// reading, spelling, sight words. The reading set is a plain string, so it takes no marker.
QStringList shown(const StudentLessonDefaults &defaults)
{
    return {shown(defaults.story), defaults.perceptReading, shown(defaults.perceptSpelling),
            shown(defaults.perceptSpellingAdv)};
}

} // namespace

class DbLessonDefaultsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each test function, so a row that
    // installed the empty catalogue does not affect the next one.
    void init() { installCatalogue(kCatalogue); }
    void cleanupTestCase() { installCatalogue({}); }

    // A slug is upper case without blanks, extension, bracketed parts or a level marker at the
    // end. "My Cat - Level 2.txt" loses ".txt", then " - Level 2", and "My Cat" becomes MYCAT.
    // Text with nothing left, such as "Level 3", gives an empty slug, and so do bare digits.
    void storySlug_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension and bracket") << "The Lion (new).txt" << "THELION";
        QTest::newRow("en dash level marker") << QStringLiteral("my cat \u2013 Level 12") << "MYCAT";
        QTest::newRow("hyphen level marker and extension") << "My Cat - Level 2.txt" << "MYCAT";
        QTest::newRow("trailing level without dash") << "Frog level3" << "FROG";
        QTest::newRow("only a level") << "Level 3" << "";
        QTest::newRow("placeholder kept") << "Story 7" << "STORY7";
        QTest::newRow("digits only") << "2024" << "";
        QTest::newRow("every bracket") << "A (x) B (y).SPL" << "AB";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("only an extension") << ".Txt" << "";
        // U+0663 is a digit in Unicode but not in ASCII, so the ending does not count as a level
        // marker. Only the blanks go, and the hyphen stays in the slug.
        QTest::newRow("non-ASCII digits are no level number") << QStringLiteral("Cat - Level \u0663") << QStringLiteral("CAT-LEVEL\u0663");
    }
    void storySlug()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeStorySlug(text), expected);
    }

    // The flag decides whether a placeholder counts as a name: "Story12" gives STORY12 with false
    // and an empty code with true. "Level 2 Words" passes even with true, so a name that merely
    // contains a level is no placeholder.
    void lessonFileCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rejectGeneric");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and extension") << "ml 51.SPL" << false << "ML51";
        QTest::newRow("placeholder kept") << "Story12" << false << "STORY12";
        QTest::newRow("placeholder rejected") << "Story12" << true << "";
        QTest::newRow("level words stay") << "Level 2 Words" << true << "LEVEL2WORDS";
        QTest::newRow("bracket") << " ml52 (copy).txt " << true << "ML52";
        QTest::newRow("only a bracket") << "(copy)" << false << "";
        QTest::newRow("blank") << "" << false << "";
    }
    void lessonFileCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, rejectGeneric);
        QFETCH(QString, expected);
        QCOMPARE(normalizeLessonFileCode(text, rejectGeneric), expected);
    }

    // Level "1" must match its folder name in full: LEVEL10 also begins with LEVEL1, yet only the
    // two stories of LEVEL1 come back. Paths begin with "assets/" and not with the resource root,
    // and keep the letter case of the stored files.
    void storyFilesOfALevel()
    {
        const QList<StoryAssetFiles> english = awaitTask(StudentAssetUtils::getStoryFiles(QStringLiteral("English"), QStringLiteral("1")));
        QCOMPARE(english.size(), 2);
        // Banana comes before apple because upper-case letters sort first here. The defaults use
        // another order, see lessonDefaults_data.
        QCOMPARE(english[0].story, QStringLiteral("Banana"));
        QCOMPARE(english[0].spl, QStringLiteral("assets/LEVEL1/Banana.SPL"));
        QCOMPARE(shown(english[0].txt), QStringLiteral("assets/LEVEL1/Banana.TXT"));
        QCOMPARE(shown(english[0].bgp), QStringLiteral("assets/LEVEL1/Banana.BGP"));
        QCOMPARE(english[1].story, QStringLiteral("apple"));
        QCOMPARE(shown(english[1].txt), QStringLiteral("assets/LEVEL1/apple.txt"));
        // A story needs no companion files to be listed; one that is absent is a missing optional,
        // not an empty path.
        QCOMPARE(shown(english[1].bgp), kNone);

        // The language selects the folder family: Afrikaans level 1 is read from VLAK1, so none of
        // the English stories may appear.
        const QList<StoryAssetFiles> afrikaans = awaitTask(StudentAssetUtils::getStoryFiles(QStringLiteral("Afrikaans"), QStringLiteral("1")));
        QCOMPARE(afrikaans.size(), 1);
        QCOMPARE(afrikaans[0].story, QStringLiteral("DIEBEER"));
        // "af" is no language name: English content.
        QCOMPARE(awaitTask(StudentAssetUtils::getStoryFiles(QStringLiteral("af"), QStringLiteral("10"))).value(0).story,
                 QStringLiteral("Zebra"));
        // The folder is matched in its exact letter case.
        QVERIFY(awaitTask(StudentAssetUtils::getStoryFiles(QStringLiteral("English"), QStringLiteral("2"))).isEmpty());
    }

    void lessonDefaults_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("expected");   // story, reading, spelling, sight words
        // Sorting ignores letter case (apple before Banana); a sight-word list may sort first of all
        // spelling lists; DE10 sorts before DE2.
        QTest::newRow("English level 1") << kCatalogue << "English" << "1" << QStringList{"apple", "ML52", "DA1", "DE10"};
        // Sight words come from the DE lists for English and from the DA lists for Afrikaans. DA1
        // is also the first of all spelling lists, so one file fills both places here.
        QTest::newRow("Afrikaans level 1") << kCatalogue << "Afrikaans" << "1" << QStringList{"DIEBEER", "ML52", "DA1", "DA1"};
        // Only the story depends on the level. The reading set and both spelling lists are the
        // same as for level 1.
        QTest::newRow("level without stories") << kCatalogue << "English" << "5" << QStringList{kNone, "ML52", "DA1", "DE10"};
        // The reading set has a built-in fallback, ML51, while the other three stay missing. ML51
        // is not in the fixture, so it cannot be mistaken for a catalogue result.
        QTest::newRow("empty catalogue") << kNoCatalogue << "English" << "1" << QStringList{kNone, "ML51", kNone, kNone};
    }
    void lessonDefaults()
    {
        QFETCH(QString, root);
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QStringList, expected);
        // Replaces the catalogue set by init(), and must come before resolve() reads it.
        installCatalogue(root);
        QCOMPARE(shown(awaitTask(StudentLessonDefaults::resolve(language, level))), expected);
    }

    // A known path comes back in its stored spelling, which matters because resource paths are
    // case-sensitive. An unknown path comes back unchanged instead of empty, so the result alone
    // does not prove that the file exists.
    void assetPathsResolveInAnyLetterCase()
    {
        QCOMPARE(awaitTask(VideoAssetControllerFactory::resolveAssetPath(QStringLiteral("ASSETS/level1/APPLE.spl"))),
                 QStringLiteral("assets/LEVEL1/apple.SPL"));
        QCOMPARE(awaitTask(VideoAssetControllerFactory::resolveAssetPath(QStringLiteral("assets/LEVEL9/None.SPL"))),
                 QStringLiteral("assets/LEVEL9/None.SPL"));
    }

    // Each row lists only the input keys and the output keys that matter to it. Output keys left
    // out of "expected" are not checked.
    void normalizedRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariantMap>("expected");   // compared as text

        // STORY4 is a placeholder and counts as no story, so "the bear" is taken from the older
        // key and stored as its slug. The label had no value and gets the same text.
        QTest::newRow("placeholder story takes the older key's story")
            << QVariantMap{{"online_story", "STORY4"}, {"last_story_slug", "the bear"}}
            << QVariantMap{{"online_story", "THEBEAR"}, {"online_story_label", "THEBEAR"}};
        // "Level 2" normalizes to an empty slug and is passed over. "Frog.txt" gives FROG, so
        // last_story_slug is not used although it holds a real story.
        QTest::newRow("first older key with a story wins")
            << QVariantMap{{"online_story", ""}, {"story_slug", "Level 2"}, {"online_story_slug", "Frog.txt"},
                           {"last_story_slug", "the bear"}}
            << QVariantMap{{"online_story", "FROG"}};
        QTest::newRow("a real story is kept as written")
            << QVariantMap{{"online_story", "the fox"}, {"last_story_slug", "the bear"}}
            << QVariantMap{{"online_story", "the fox"}, {"online_story_label", "the fox"}};
        // The bracket must not reach the slug, but it tells the reader which version is meant. The
        // trimmed full text is therefore kept as the label.
        QTest::newRow("bracketed name becomes slug and label")
            << QVariantMap{{"online_story", " The Bear (Afrikaans) "}}
            << QVariantMap{{"online_story", "THEBEAR"}, {"online_story_label", "The Bear (Afrikaans)"}};
        // A label equal to the slug says nothing more than the slug, so the fuller bracketed name
        // takes its place. The next row shows that a label with its own wording wins.
        QTest::newRow("bracketed name replaces a label equal to its slug")
            << QVariantMap{{"online_story", "The Bear (Afrikaans)"}, {"online_story_label", "THEBEAR"}}
            << QVariantMap{{"online_story_label", "The Bear (Afrikaans)"}};
        QTest::newRow("bracketed name keeps an own label")
            << QVariantMap{{"online_story", "The Bear (Afrikaans)"}, {"online_story_label", "Die Beer"}}
            << QVariantMap{{"online_story_label", "Die Beer"}};
        QTest::newRow("built-in reading set as file code")
            << QVariantMap{{"online_percep_reading", "ml53.txt"}} << QVariantMap{{"online_percep_reading", "ML53"}};
        // ML60 does exist in the fixture, so a file in the catalogue is not enough: the set must
        // also be one the code knows. The replacement is ML52, the catalogue default.
        QTest::newRow("unknown reading set gets the default")
            << QVariantMap{{"online_percep_reading", "ML60"}} << QVariantMap{{"online_percep_reading", "ML52"}};
        QTest::newRow("placeholder reading set gets the default")
            << QVariantMap{{"online_percep_reading", "STORY3"}} << QVariantMap{{"online_percep_reading", "ML52"}};
        QTest::newRow("spelling files as codes")
            << QVariantMap{{"online_percep_spelling", "ps 3.spl"}, {"online_percep_spelling_adv", "de 2 (old)"}}
            << QVariantMap{{"online_percep_spelling", "PS3"}, {"online_percep_spelling_adv", "DE2"}};
        // Blank text, a null value and an absent key are all filled alike. The values match the
        // "English level 1" row of lessonDefaults_data.
        QTest::newRow("blanks filled from the defaults")
            << QVariantMap{{"online_story", "  "}, {"online_percep_spelling", QVariant()}}
            << QVariantMap{{"learning_language", "English"}, {"online_language", "English"}, {"online_level", "1"},
                           {"online_story", "apple"}, {"online_story_label", "apple"}, {"online_percep_reading", "ML52"},
                           {"online_percep_spelling", "DA1"}, {"online_percep_spelling_adv", "DE10"}};
        QTest::newRow("Afrikaans defaults")
            << QVariantMap{{"learning_language", "afr"}}
            << QVariantMap{{"learning_language", "Afrikaans"}, {"online_language", "Afrikaans"},
                           {"online_story", "DIEBEER"}, {"online_percep_spelling_adv", "DA1"}};
        // The blank online language is filled from the learning language after that has become
        // English, not from the raw "isiZulu".
        QTest::newRow("unknown language is English")
            << QVariantMap{{"learning_language", "isiZulu"}, {"online_language", " "}}
            << QVariantMap{{"learning_language", "English"}, {"online_language", "English"}};
        QTest::newRow("own online language kept")
            << QVariantMap{{"learning_language", "Afrikaans"}, {"online_language", "English"}}
            << QVariantMap{{"online_language", "English"}};
        // Level 14 is the upper limit, so 20 becomes 14. Text that holds no number falls back to
        // level 1 in the next row.
        QTest::newRow("level clamped") << QVariantMap{{"online_level", "20"}} << QVariantMap{{"online_level", "14"}};
        QTest::newRow("level unreadable") << QVariantMap{{"online_level", "Grade R"}} << QVariantMap{{"online_level", "1"}};
        QTest::newRow("level as a number") << QVariantMap{{"online_level", 3}} << QVariantMap{{"online_level", "3"}};
        // A missing default story is written to the row as empty text. The unrelated id key passes
        // through with its value.
        QTest::newRow("level without stories keeps story and label empty")
            << QVariantMap{{"online_level", "5"}, {"id", 7}}
            << QVariantMap{{"online_story", ""}, {"online_story_label", ""}, {"online_percep_reading", "ML52"}, {"id", "7"}};
    }
    void normalizedRow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariantMap, expected);
        // Keeps the contents as they were before the call, so that the last check can show that
        // the caller's map was not changed.
        const QVariantMap given = row;
        const QVariantMap normalized = awaitTask(LearnerSettingsRows::normalizeStudentLessonDefaults(row));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(textOf(normalized.value(it.key())), textOf(it.value()));
        QCOMPARE(row, given);
    }

    // With no catalogue the unknown ML60 falls back to the built-in ML51, where the full fixture
    // gives ML52. Story, label and spelling have no such fallback and read as blank text.
    void emptyCatalogueRowKeepsNoStory()
    {
        installCatalogue(kNoCatalogue);
        const QVariantMap normalized = awaitTask(LearnerSettingsRows::normalizeStudentLessonDefaults({{"online_percep_reading", "ML60"}}));
        QCOMPARE(textOf(normalized.value("online_story")), QString());
        QCOMPARE(textOf(normalized.value("online_story_label")), QString());
        QCOMPARE(textOf(normalized.value("online_percep_reading")), QStringLiteral("ML51"));
        QCOMPARE(textOf(normalized.value("online_percep_spelling")), QString());
    }
};

// Q_OBJECT is used in a source file, so the .moc include below must follow the class; without it
// the meta-object is undefined and the program does not link.
KESTROVA_GUILESS_TEST_MAIN(DbLessonDefaultsTest)
#include "db_lesson_defaults_test.moc"
