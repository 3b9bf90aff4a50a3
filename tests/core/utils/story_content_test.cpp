/*
 * Checks the story, reading and spelling files that go with the application rather than code on
 * its own. Each test asks StudentAssetUtils which names exist, builds or receives the asset keys,
 * loads the text through AssetManifestCache and runs it through the parsers the features use.
 * initTestCase runs before the others and resets the two asset helpers. Because counts, names and
 * lengths are fixed here, adding or renaming an asset means changing these expectations as well.
 */
#include "await_task.h"

#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/student_asset_utils.h"
#include "data/database/story_slugs.h"
#include "features/records/spelling/utils/word_loader.h"
#include "features/records/stories/bgp_parser.h"
#include "features/records/stories/bgp_question.h"

#include "test_environment.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QRegularExpression kStoryName(QStringLiteral("^[A-Z][A-Z0-9]*$"));
// The start anchor belongs to the first alternative only. STORY12 is caught as a whole name, while
// LEVEL followed by digits is caught at the end of any name, such as BIGLEVEL3.
const QRegularExpression kPlaceholderName(QStringLiteral("^STORY[0-9]+$|LEVEL[0-9]+$"));
// Matches a line that begins with a number and a closing bracket, such as "3)". It is applied to
// lines already split apart, so it needs no multiline option.
const QRegularExpression kQuestionLine(QStringLiteral("^[0-9]+\\)"));

// Lowercasing first makes "Bear" and "bear" one word, so a result below the list's length means a
// repeat that differs at most in case.
int distinctIgnoringCase(const QStringList &words)
{
    QSet<QString> seen;
    for (const QString &word : words)
        seen.insert(word.toLower());
    return int(seen.size());
}

// Only letters, digits, TAB and LF; no byte-order mark.
void verifyPlainText(const QString &key, const QString &text)
{
    // A byte-order mark needs its own check because U+FEFF would pass the range test in the loop.
    // A failure here returns from this helper only, and the calling test goes on to its next
    // statement.
    QVERIFY2(!text.startsWith(QChar(0xFEFF)), qPrintable(key));
    // Any character from U+0020 up passes except DEL and U+FFFD, the mark a decoder leaves for
    // bytes it couldn't read. A carriage return fails, so the files must use plain LF line ends.
    for (const QChar c : text)
        QVERIFY2(c == u'\n' || c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c != QChar(0xFFFD)), qPrintable(key));
}

} // namespace

class StoryContentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this once before the first test function, so both resets happen before any test
    // asks for an asset.
    void initTestCase()
    {
        AssetManifestCache::setBundleRootForTesting({});
        StudentAssetUtils::resetForTesting();
    }

    void stories_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("count");
        // Level 1 also holds the rocket mission's own story in each language.
        for (int level = 1; level <= 6; ++level) {
            const int count = level == 1 ? 3 : 2;
            QTest::addRow("English %d", level) << "English" << QString::number(level) << count;
            QTest::addRow("Afrikaans %d", level) << "Afrikaans" << QString::number(level) << count;
        }
    }
    void stories()
    {
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(int, count);
        // The folder name follows the language: level 2 is assets/LEVEL2 for English and
        // assets/VLAK2 for Afrikaans.
        const QString folder = (language == QLatin1String("English") ? QStringLiteral("assets/LEVEL") : QStringLiteral("assets/VLAK")) + level;
        const QList<StoryAssetFiles> stories = awaitTask(StudentAssetUtils::getStoryFiles(language, level));
        QCOMPARE(stories.size(), count);
        for (const StoryAssetFiles &files : stories) {
            const QString &name = files.story;
            QVERIFY2(kStoryName.match(name).hasMatch() && !kPlaceholderName.match(name).hasMatch(), qPrintable(name));
            // The name must already be in normalised form, so that a slug made from it equals the
            // name of the file.
            QCOMPARE(normalizeStorySlug(name), name);
            QCOMPARE(files.spl, folder + QLatin1Char('/') + name + QStringLiteral(".SPL"));
            // The text and question files are optional in the struct. Comparing with a filled
            // optional also proves they are present, which the dereferences below depend on.
            QCOMPARE(files.txt, std::optional<QString>(folder + QLatin1Char('/') + name + QStringLiteral(".TXT")));
            QCOMPARE(files.bgp, std::optional<QString>(folder + QLatin1Char('/') + name + QStringLiteral(".BGP")));

            const QString text = AssetManifestCache::loadText(*files.txt);
            const QString spl = AssetManifestCache::loadText(files.spl);
            const QString bgp = AssetManifestCache::loadText(*files.bgp);
            verifyPlainText(*files.txt, text);
            verifyPlainText(files.spl, spl);
            verifyPlainText(*files.bgp, bgp);

            // One blank line between paragraphs is allowed, two are not, and neither are two
            // spaces in a row.
            QVERIFY2(!text.contains(QStringLiteral("  ")) && !text.contains(QStringLiteral("\n\n\n")), qPrintable(name));
            const qsizetype words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
            // The target grows by 40 words a level, from 80 at level 1 to 280 at level 6. The
            // window is wider above than below: level 1 accepts 55 to 120 words.
            const int target = 80 + 40 * (level.toInt() - 1);
            QVERIFY2(words >= target - 25 && words <= target + 40, qPrintable(QStringLiteral("%1: %2 words").arg(name).arg(words)));

            const QStringList spellingWords = parseSplWords(spl);
            QCOMPARE(spellingWords.size(), 10);
            QCOMPARE(distinctIgnoringCase(spellingWords), 10);
            // This is a substring search, so a spelling word also counts as present when it is
            // part of a longer word in the story.
            for (const QString &word : spellingWords)
                QVERIFY2(text.contains(word, Qt::CaseInsensitive), qPrintable(name + QStringLiteral(": ") + word));

            QList<BgpQuestion> questions;
            // Strict reading reports bad input by throwing. Catching it here turns that into a
            // failure that names the story.
            try {
                questions = parseBgpQuestions(bgp, true);
            } catch (...) {
                QFAIL(qPrintable(name + QStringLiteral(": strict question reader failed")));
            }
            QVERIFY(questions.size() >= 3 && questions.size() <= 5);
            // Counts the numbered lines straight from the file, independently of both parsers.
            // Comparing all three counts shows up a question that either parser dropped or split.
            const qsizetype numbered = bgp.split(QLatin1Char('\n')).filter(kQuestionLine).size();
            const QList<CentreStoryQuestion> centre = BgpParser::parseToCentreQuestions(bgp);
            QCOMPARE(centre.size(), numbered);
            QCOMPARE(centre.size(), questions.size());
            for (const CentreStoryQuestion &question : centre) {
                QVERIFY(question.options.size() >= 2);
                for (const QString &option : question.options)
                    QVERIFY(!option.trimmed().isEmpty());
            }
        }
    }

    void readingSets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("marker");   // a word only its language uses often
        QTest::newRow("ML51") << "ML51" << "the";
        QTest::newRow("ML52") << "ML52" << "die";
        QTest::newRow("ML53") << "ML53" << "the";
    }
    void readingSets()
    {
        QFETCH(QString, name);
        QFETCH(QString, marker);
        QVERIFY(awaitTask(StudentAssetUtils::getPerceptReadingStories()).contains(name));
        const QString key = QStringLiteral("assets/PERSEP/Preading/") + name + QStringLiteral(".TXT");
        const QString text = AssetManifestCache::loadText(key);
        verifyPlainText(key, text);
        // Trimming first lets the file end in newlines; a blank line inside the text would mean a
        // second passage.
        QVERIFY(!text.trimmed().contains(QStringLiteral("\n\n")));   // one passage
        // The apostrophe is kept inside words. Without the Unicode option \w covers ASCII only, so
        // an accented letter also acts as a separator in this count.
        const QStringList words = text.toLower().split(QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts);
        QVERIFY(words.size() >= 40 && words.size() <= 80);
        QVERIFY(words.count(marker) >= 3);
        // The marker of the other language may not occur even once, so an English passage can't
        // use "die", not even as a verb.
        QVERIFY(!words.contains(marker == QLatin1String("the") ? QStringLiteral("die") : QStringLiteral("the")));
        for (const QString &line : text.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 40, qPrintable(line));
    }

    void spellingLists()
    {
        const QStringList all = awaitTask(StudentAssetUtils::getPerceptSpellingStories());
        QCOMPARE(all, (QStringList{"DA1", "DA2", "DA3", "DE1", "DE2", "DE3", "PS1", "PS2"}));
        // The advanced lists are the full list split by language. PS1 and PS2 belong to neither,
        // so they appear only in the full list.
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptSpellingAdvStories("Afrikaans")), (QStringList{"DA1", "DA2", "DA3"}));
        QCOMPARE(awaitTask(StudentAssetUtils::getPerceptSpellingAdvStories("English")), (QStringList{"DE1", "DE2", "DE3"}));
        for (const QString &name : all) {
            const QString key = QStringLiteral("assets/PERSEP/Pspelling/") + name + QStringLiteral(".SPL");
            const QString text = AssetManifestCache::loadText(key);
            verifyPlainText(key, text);
            // These lists go through the legacy reader, not the one used for the stories' spelling
            // files, and need at least ten entries with no repeats in any case.
            const QStringList lines = parseLegacySplWords(text);
            QVERIFY2(lines.size() >= 10 && distinctIgnoringCase(lines) == lines.size(), qPrintable(name));
        }
    }

    void lessonDefaults_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("sightWords");
        QTest::newRow("English") << "English" << "DE1";
        QTest::newRow("Afrikaans") << "Afrikaans" << "DA1";
    }
    void lessonDefaults()
    {
        QFETCH(QString, language);
        QFETCH(QString, sightWords);
        const StudentLessonDefaults defaults = awaitTask(StudentLessonDefaults::resolve(language, QStringLiteral("1")));
        // Only the presence of a story is required, so the choice can change without breaking this
        // test; the other defaults are pinned by name.
        QVERIFY(defaults.story.has_value());
        QCOMPARE(defaults.perceptReading, QStringLiteral("ML51"));
        // The plain spelling default is DA1 for both languages, while the advanced one below
        // follows the language.
        QCOMPARE(defaults.perceptSpelling, std::optional<QString>(QStringLiteral("DA1")));
        QCOMPARE(defaults.perceptSpellingAdv, std::optional<QString>(sightWords));
    }
};

KESTROVA_GUILESS_TEST_MAIN(StoryContentTest)
#include "story_content_test.moc"
