/*
 * Checks how StudentAssetUtils finds the story files of a level and the perceptual lists, first in
 * a bundled resource folder and then in directories on disk. The bundle root and the search
 * directories are process-wide settings, so init() sets them again before each test and
 * cleanupTestCase() clears them at the end. A test that wants the disk search writes a small tree
 * into a temporary folder and points the search at it. Story results are mostly flattened to text,
 * so one comparison covers names, paths and order.
 */
#include "await_task.h"
#include "log_capture.h"

#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture bundle (story_catalogue.qrc): LEVEL1 holds Frog.SPL and frog.txt, LEVEL3 both
// FROG.spl and Frog.SPL, LEVEL4 only ONLY.TXT and ONLY.BGP; LEVEL10 and a lower-case "level1"
// folder sit beside them. Reading texts ML52, ML54 and ml51; spelling lists da3, DA10, DA2, DE1, PS1.
const QString kCatalogueRoot = QStringLiteral(":/story_catalogue");
// The tests expect no entries under this root, which drives the empty-bundle case.
const QString kNoBundle = QStringLiteral(":/no_such_bundle");

// The reset comes after the root change, so that the next lookup reads the new root and not what
// an earlier test left loaded.
void installCatalogueBundle(const QString &root)
{
    AssetManifestCache::setBundleRootForTesting(root);
    StudentAssetUtils::resetForTesting();
}

// "name|spl|txt|bgp" with "-" for a missing file.
QStringList describe(const QList<StoryAssetFiles> &stories)
{
    QStringList out;
    // The spelling list path is used directly while text and questions are optional. A story with
    // just a spelling list therefore reads "HEN|<path>/HEN.SPL|-|-".
    for (const StoryAssetFiles &files : stories)
        out.append(QStringList{files.story, files.spl, files.txt.value_or(QStringLiteral("-")), files.bgp.value_or(QStringLiteral("-"))}
                       .join(QLatin1Char('|')));
    return out;
}

// Creates the parent folders first, so tests can name a deep path straight away. A failed QVERIFY
// leaves this helper but not the calling test, which is still marked as failed.
void writeFile(const QString &path, const QByteArray &content = "word\n")
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class StoryCatalogueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        installCatalogueBundle(kCatalogueRoot);
        // An invalid QTemporaryDir has no usable path, so the search would not be pointed at an
        // empty folder.
        QVERIFY(m_emptyDir.isValid());
        // The disk search finds nothing unless a test gives it directories.
        StudentAssetUtils::setSearchDirectoriesForTesting(m_emptyDir.path(), m_emptyDir.path());
    }
    void cleanupTestCase()
    {
        // m_emptyDir is deleted together with this object, so the search must stop pointing at it.
        StudentAssetUtils::setSearchDirectoriesForTesting({}, {});
        installCatalogueBundle({});
    }

    void storiesFromTheManifest_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("expected");
        const QStringList level1{QStringLiteral("Frog|assets/LEVEL1/Frog.SPL|assets/LEVEL1/frog.txt|-")};
        // Frog.SPL and frog.txt differ in case yet form one story. It takes its name from the
        // spelling list, and both paths keep the case of the files.
        QTest::newRow("level 1, not level 10 nor assets/level1") << "English" << "1" << level1;
        // The short code "af" gets the same LEVEL1 answer as "English"; the full word "Afrikaans"
        // is what selects another folder.
        QTest::newRow("af is not Afrikaans") << "af" << "1" << level1;
        // FROG.spl and Frog.SPL are the same story when case is ignored. "FROG" sorts first
        // because 'R' comes before 'r' by character code, so its name and path win.
        QTest::newRow("two letter cases, one story named after the first key")
            << "English" << "3" << QStringList{QStringLiteral("FROG|assets/LEVEL3/FROG.spl|-|-")};
        // A story needs a spelling list: ONLY.TXT and ONLY.BGP together still give nothing.
        QTest::newRow("text and questions without a spelling list") << "English" << "4" << QStringList();
        // "01" is not reduced to "1", so LEVEL1 does not match.
        QTest::newRow("level kept as given") << "English" << "01" << QStringList();
        QTest::newRow("no Afrikaans folder") << "Afrikaans" << "1" << QStringList();
    }
    void storiesFromTheManifest()
    {
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QStringList, expected);
        // The disk search is pointed at an empty folder here, so whatever is returned comes from
        // the bundle.
        QCOMPARE(describe(awaitTask(StudentAssetUtils::getStoryFiles(language, level))), expected);
    }

    void perceptualLists()
    {
        // Sorting ignores case, which puts ml51 before ML52; by character code the capitals would
        // come first. ML54 is in the bundle but is left out of the list.
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptReadingStories()), (QStringList{"ml51", "ML52"}));
        // Numbers are compared as text, so DA10 comes before DA2, and da3 takes its place among
        // the capitals.
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptSpellingStories()), (QStringList{"DA10", "DA2", "da3", "DE1", "PS1"}));
        // "Afrikaans" selects the DA lists and "af" falls to the DE list, the same rule on the
        // full word as for stories. PS1 appears in neither.
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptSpellingAdvStories("Afrikaans")), (QStringList{"DA10", "DA2", "da3"}));
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptSpellingAdvStories("af")), QStringList{"DE1"});
    }

    void ancestorCandidates_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("up to the root") << "/a/b/" << QStringList{"/a/b/f", "/a/f", "/f"};
        // "." is dropped and "c/.." cancels out, so the walk starts from /a/b.
        QTest::newRow("normalised start") << "/a/./c/../b" << QStringList{"/a/b/f", "/a/f", "/f"};
        QStringList twelve;
        QString deep;
        for (int i = 1; i <= 15; ++i)
            deep += QStringLiteral("/d%1").arg(i);
        // Builds the expected paths from the deepest folder upwards: depths 15 down to 4 are 15 -
        // 4 + 1 = 12 entries, so /d1/d2/d3 and above are not reached.
        for (int i = 15; i >= 4; --i) {
            QString path;
            for (int j = 1; j <= i; ++j)
                path += QStringLiteral("/d%1").arg(j);
            twelve.append(path + QStringLiteral("/f"));
        }
        QTest::newRow("twelve directories at most") << deep << twelve;
    }
    void ancestorCandidates()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, expected);
        // Candidates are compared as text; the test creates none of these folders.
        QCOMPARE(StudentAssetUtils::ancestorAssetDirCandidates(start, QStringLiteral("f")), expected);
    }

    // The bundle has no LEVEL2, so the answer has to come from disk. The working folder is
    // root/a/b/c, and three steps up the search reaches root, which holds assets/LEVEL2.
    void diskFallbackFromANestedWorkingFolder()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString levelDir = tmp.path() + QStringLiteral("/root/assets/LEVEL2");
        // Three spellings of one name must group into a single story named after the .SPL file,
        // while notes.md is ignored.
        writeFile(levelDir + QStringLiteral("/Cat.SPL"));
        writeFile(levelDir + QStringLiteral("/cat.TXT"));
        writeFile(levelDir + QStringLiteral("/CAT.bgp"));
        writeFile(levelDir + QStringLiteral("/notes.md"));
        QVERIFY(QDir().mkpath(levelDir + QStringLiteral("/Dir.spl")));   // a folder is no story
        writeFile(tmp.path() + QStringLiteral("/outside/bird-list"));
        // The link target has no .spl ending, so the story must be recognised, named and reported
        // by the link and not by the file behind it.
        QVERIFY(QFile::link(tmp.path() + QStringLiteral("/outside/bird-list"), levelDir + QStringLiteral("/Bird.spl")));
        const QString working = tmp.path() + QStringLiteral("/root/a/b/c");
        QVERIFY(QDir().mkpath(working));
        StudentAssetUtils::setSearchDirectoriesForTesting(m_emptyDir.path(), working);

        LogCapture log;
        const QStringList stories = describe(awaitTask(StudentAssetUtils::getStoryFiles("English", "2")));
        QCOMPARE(stories, (QStringList{QStringLiteral("Bird|%1/Bird.spl|-|-").arg(levelDir),
                                       QStringLiteral("Cat|%1/Cat.SPL|%1/cat.TXT|%1/CAT.bgp").arg(levelDir)}));
        QCOMPARE(log.count(QStringLiteral("🧩 asset resolution: disk fallback loaded 2 stories from ") + levelDir), 1);

        // Never cached: a story added later is found by the next call.
        writeFile(levelDir + QStringLiteral("/Dog.SPL"));
        QCOMPARE(awaitTask(StudentAssetUtils::getStoryFiles("English", "2")).size(), 3);
    }

    // The working folder has the level but just a text file in it. The search must go on to the
    // engine folder beside the executable instead of stopping at the first level folder that
    // exists.
    void diskFallbackSkipsACandidateWithoutSpellingLists()
    {
        QTemporaryDir working;
        QTemporaryDir executable;
        QVERIFY(working.isValid() && executable.isValid());
        writeFile(working.path() + QStringLiteral("/assets/VLAK4/HEN.TXT"));
        const QString engineDir = executable.path() + QLatin1Char('/') + StudentAssetUtils::kEngineAssetDirectory
            + QStringLiteral("/assets/VLAK4");
        writeFile(engineDir + QStringLiteral("/HEN.SPL"));
        StudentAssetUtils::setSearchDirectoriesForTesting(executable.path(), working.path());

        QCOMPARE(describe(awaitTask(StudentAssetUtils::getStoryFiles("Afrikaans", "4"))),
                 QStringList{QStringLiteral("HEN|%1/HEN.SPL|-|-").arg(engineDir)});
    }

    void diskFallbackLevels_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("leading zero kept") << "01" << QStringList{"Owl"};
        // Joined unchecked, this would become assets/LEVEL1/../x, which is assets/x and holds a
        // story.
        QTest::newRow("parent segment") << "1/../x" << QStringList();
        // LEVEL1000 exists with a story in it, so an empty answer shows that the level was refused
        // and not merely absent. The blank row does the same with the folder LEVEL.
        QTest::newRow("four digits") << "1000" << QStringList();
        QTest::newRow("blank") << "" << QStringList();
    }
    void diskFallbackLevels()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, expected);
        QTemporaryDir working;
        QVERIFY(working.isValid());
        writeFile(working.path() + QStringLiteral("/assets/LEVEL01/Owl.SPL"));
        writeFile(working.path() + QStringLiteral("/assets/LEVEL1000/Owl.SPL"));
        writeFile(working.path() + QStringLiteral("/assets/LEVEL/Owl.SPL"));
        // LEVEL1 has to exist for "LEVEL1/../x" to resolve on the file system.
        QVERIFY(QDir().mkpath(working.path() + QStringLiteral("/assets/LEVEL1")));
        writeFile(working.path() + QStringLiteral("/assets/x/Evil.SPL"));
        StudentAssetUtils::setSearchDirectoriesForTesting(m_emptyDir.path(), working.path());

        QStringList names;
        for (const StoryAssetFiles &files : awaitTask(StudentAssetUtils::getStoryFiles("English", level)))
            names.append(files.story);
        QCOMPARE(names, expected);
    }

    void emptyBundleAnswersEmptyAndLogsTheFallbackOnce()
    {
        installCatalogueBundle(kNoBundle);
        LogCapture log;
        // The second round repeats the same calls, so the counts of 1 below show that an empty
        // result is remembered too and not loaded and logged again.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(awaitTask(StudentAssetUtils::getStoryFiles("English", "1")).isEmpty());
            QVERIFY(awaitTask(StudentAssetUtils::getPerceptReadingStories()).isEmpty());
            QVERIFY(awaitTask(StudentAssetUtils::getPerceptSpellingStories()).isEmpty());
            QVERIFY(awaitTask(StudentAssetUtils::getPerceptSpellingAdvStories("Afrikaans")).isEmpty());
        }
        QCOMPARE(log.count(QStringLiteral("🧩 asset resolution: fallback runtime asset list with 0 entries")), 1);
        QCOMPARE(log.count(QStringLiteral("🧩 asset resolution: fallback runtime manifest with 0 entries")), 1);
        // The disk search did run over empty folders, but it logs nothing when it finds no
        // stories.
        QCOMPARE(log.count(QStringLiteral("disk fallback")), 0);

        const StudentLessonDefaults defaults = awaitTask(StudentLessonDefaults::resolve("English", "1"));
        QVERIFY(!defaults.story && !defaults.perceptSpelling && !defaults.perceptSpellingAdv);
        // The reading text has a fixed default, so it stays set when the lists are empty; the
        // other three have none.
        QCOMPARE(defaults.perceptReading, QStringLiteral("ML51"));
    }

private:
    // Kept as a member so that the folder outlives the tests that hand its path to the search.
    QTemporaryDir m_emptyDir;
};

KESTROVA_GUILESS_TEST_MAIN(StoryCatalogueTest)
#include "story_catalogue_test.moc"
