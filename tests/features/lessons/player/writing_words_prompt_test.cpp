/*
 * Tests the dialog that asks a learner to write the lesson's words, along with the lookup of those
 * words. Each test builds a player through the shared harness, starts the prompt as a task, clicks
 * in the dialog while the task is suspended, and then awaits its answer. The answer is true only
 * when the section was marked as completed. The lesson's saved progress and the results table are
 * compared with that answer, including when the row cannot be written.
 */
#include "lesson_dialog_harness.h"
#include "log_capture.h"

#include "core/values/lesson_sections.h"
#include "features/lessons/player/lesson_writing_and_adjust.h"
#include "features/lessons/player/lesson_writing_dialogs.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "features/lessons/player/presentation/section_reward_feedback_builder.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

// Position of the writing section in the list of finished sections that saved().done() returns.
int wwpWritingIndex()
{
    return lessonSectionProgressIndex(LessonSection::writing);
}

} // namespace

class WritingWordsPromptTest : public QObject
{
    Q_OBJECT

private:
    LessonDialogHarness m_h;

    // Valid only after makePlayer() has run in the current test, because it goes through the
    // harness's player.
    LessonWritingAndAdjust &writing() { return m_h.player->writingAndAdjust(); }

    // Counts through the side connection, so it sees what was really committed and not what the
    // player believes it stored.
    int resultRows()
    {
        return m_h.side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'write_words_done'")).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_h.dir.isValid());
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/writing_bundle"));
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    void init() { m_h.start(); }
    void cleanup() { m_h.stop(); }

    // The language picks both the folder word and its case-blind match: AFRIKAANS gives VLAK3,
    // English gives LEVEL3. The story is put in capitals and loses its own extension, so frog.spl
    // becomes FROG.SPL and not FROG.SPL.SPL.
    void assetPath_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("path");
        QTest::newRow("english") << QStringLiteral("English") << QStringLiteral("Story12") << QStringLiteral("assets/LEVEL3/STORY12.SPL");
        QTest::newRow("extension dropped") << QStringLiteral("English") << QStringLiteral("frog.spl")
                                           << QStringLiteral("assets/LEVEL3/FROG.SPL");
        QTest::newRow("afrikaans") << QStringLiteral("AFRIKAANS") << QStringLiteral("kat") << QStringLiteral("assets/VLAK3/KAT.SPL");
    }

    void assetPath()
    {
        QFETCH(QString, language);
        QFETCH(QString, story);
        QFETCH(QString, path);
        QCOMPARE(LessonWritingAndAdjust::resolveSpellingAssetPath(language, QStringLiteral("3"), story), path);
    }

    // The centre list first, then the built-in one in capitals, then in small letters.
    void wordSources_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("centreList");
        QTest::addColumn<bool>("centreReadable");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("warning");
        const QStringList english{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")};
        QTest::newRow("centre list") << QStringLiteral("English") << QStringLiteral("Lower") << true << true
                                     << QStringList{QStringLiteral("pen"), QStringLiteral("ink")} << QString();
        // A centre list that cannot be read is no dead end: a warning is logged and the built-in
        // words are used.
        QTest::newRow("unreadable centre list")
            << QStringLiteral("English") << QStringLiteral("Lower") << true << false << english
            << QStringLiteral("⚠️ Failed to load custom SPL ");
        QTest::newRow("built-in in small letters") << QStringLiteral("English") << QStringLiteral("lower") << false << false
                                                   << english << QString();
        QTest::newRow("afrikaans") << QStringLiteral("Afrikaans") << QStringLiteral("Lower") << false << false
                                   << QStringList{QStringLiteral("kat"), QStringLiteral("hond")} << QString();
        // When no source has a list the result is empty rather than an error, and the warning
        // names the path that was tried, in capitals.
        QTest::newRow("no list") << QStringLiteral("English") << QStringLiteral("Missing") << false << false << QStringList()
                                 << QStringLiteral("Could not load spelling words from assets/LEVEL3/MISSING.SPL: ");
    }

    void wordSources()
    {
        QFETCH(QString, language);
        QFETCH(QString, story);
        QFETCH(bool, centreList);
        QFETCH(bool, centreReadable);
        QFETCH(QStringList, words);
        QFETCH(QString, warning);
        LessonPlayerState &state = m_h.makePlayer({QStringLiteral("writing")});
        // The words are looked up when loadSpellingWords() is called, so changing the state after
        // the player was made still takes effect.
        state.language = language;
        state.story = story;
        if (centreList) {
            const QString path = m_h.dir.filePath(QStringLiteral("centre.SPL"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("pen\nink\n");
            file.close();
            state.splPath = path;
            // The unreadable case is a path to a file that has been deleted. It is written and
            // closed first, so both cases share the same steps up to here.
            if (!centreReadable)
                QVERIFY(QFile::remove(path));
        }
        LogCapture log;
        QCOMPARE(awaitTask(writing().loadSpellingWords()), words);
        if (!warning.isEmpty())
            QVERIFY(log.contains(warning));
        // The centre warning must appear in exactly one case, a list that is set but unreadable.
        // Without a centre list centreReadable has no effect, so those rows must stay silent.
        QCOMPARE(log.contains(QStringLiteral("Failed to load custom SPL")), centreList && !centreReadable);
    }

    void closeWritesNothing_data()
    {
        QTest::addColumn<bool>("withSpelling");
        QTest::newRow("with spelling") << true;
        QTest::newRow("without spelling") << false;
    }

    // Closing the dialog answers false, adds no row and leaves the section open. The spelling
    // button is there only if the lesson has a spelling section.
    void closeWritesNothing()
    {
        QFETCH(bool, withSpelling);
        m_h.makePlayer(withSpelling ? QStringList{QStringLiteral("writing"), QStringLiteral("spelling")}
                                    : QStringList{QStringLiteral("writing")});
        // The task is kept and not awaited yet, because it cannot finish before a button is
        // clicked. Awaiting it here would wait for a click that never comes.
        auto task = writing().openWritingWordsPrompt();
        auto *prompt = m_h.dialog<WritingWordsDialog>();
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Write your words — Lower"));
        QCOMPARE(prompt->wordList()->count(), 3);
        QCOMPARE(prompt->wordList()->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(prompt->wordList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(prompt->button(QStringLiteral("Open Spelling")) != nullptr, withSpelling);
        QTest::mouseClick(prompt->button(QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
        QCOMPARE(resultRows(), 0);
        QVERIFY(!m_h.saved().done().value(wwpWritingIndex()));
    }

    // Going on to spelling finishes the spelling section but not the writing one, so the prompt
    // still answers false and logs no writing row.
    void openSpellingOpensTheSpellingPage()
    {
        m_h.makePlayer({QStringLiteral("writing"), QStringLiteral("spelling")});
        // The value the spelling route gives back when it is opened, so no real spelling page has
        // to be worked through.
        m_h.results.insert(QStringLiteral("/spelling"), true);
        auto task = writing().openWritingWordsPrompt();
        auto *prompt = m_h.dialog<WritingWordsDialog>();
        QVERIFY(prompt);
        QTest::mouseClick(prompt->button(QStringLiteral("Open Spelling")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(m_h.opened.contains(QStringLiteral("/spelling")));
        QVERIFY(m_h.saved().done().value(lessonSectionProgressIndex(LessonSection::spelling)));
        QVERIFY(!m_h.saved().done().value(wwpWritingIndex()));
        QCOMPARE(resultRows(), 0);
    }

    // An empty word list can be completed too, and a failed row write must not cost the learner
    // the finished section.
    void markAsCompleted_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("rowFails");
        QTest::addColumn<int>("words");
        QTest::newRow("three words") << QStringLiteral("Lower") << false << 3;
        QTest::newRow("no list") << QStringLiteral("Missing") << false << 0;
        QTest::newRow("row write fails") << QStringLiteral("Lower") << true << 3;
    }

    void markAsCompleted()
    {
        QFETCH(QString, story);
        QFETCH(bool, rowFails);
        QFETCH(int, words);
        LessonPlayerState &state = m_h.makePlayer({QStringLiteral("writing")});
        state.story = story;
        // The label differs from the story on purpose of the row check below: the stored row must
        // hold the story, not the label.
        state.storyLabel = QStringLiteral("My story");
        // With the table renamed, the insert has no results table to go to and fails. This is done
        // after the player was made, so only the later write is hit.
        if (rowFails)
            QVERIFY(m_h.side->exec(QStringLiteral("ALTER TABLE results RENAME TO results_gone")));
        LogCapture log;
        auto task = writing().openWritingWordsPrompt();
        auto *prompt = m_h.dialog<WritingWordsDialog>();
        QVERIFY(prompt);
        // Without words there is no list widget at all, just a label, while the button to complete
        // stays available.
        if (words == 0) {
            QVERIFY(!prompt->wordList());
            auto *empty = prompt->findChild<QLabel *>(QStringLiteral("writingEmpty"));
            QVERIFY(empty);
            QCOMPARE(empty->text(), QStringLiteral("No words found in the spelling file."));
        }
        QTest::mouseClick(prompt->button(QStringLiteral("Mark as Completed")), Qt::LeftButton);

        auto *result = m_h.dialog<WritingResultDialog>();
        QVERIFY(result);
        LessonResultPanel *panel = result->panel();
        QCOMPARE(panel->eyebrowText(), QStringLiteral("Write words"));
        QCOMPARE(panel->headlineText(), QStringLiteral("Words worth celebrating!"));
        QCOMPARE(panel->messageText(), QStringLiteral("Writing practice complete. Keep those words growing!"));
        QVERIFY(panel->rewardBuilder() && panel->rewardBuilder()->feedback());
        QCOMPARE(panel->rewardBuilder()->feedback()->message(), QStringLiteral("Section saved · Practice only; rewards unavailable."));
        QCOMPARE(panel->metrics().size(), 1);
        // Shows the number of words in the list and not the number ticked: nothing is ticked here
        // and the first row still shows 3.
        QCOMPARE(panel->metrics().first()->value(), QString::number(words));
        QCOMPARE(panel->metrics().first()->caption(), QStringLiteral("Words in this lesson"));
        // It opens showing its button; Escape goes back to the lesson as the button does.
        auto *back = result->findChild<QPushButton *>();
        QVERIFY(back);
        QCOMPARE(back->text(), QStringLiteral("Back to lesson"));
        QTRY_VERIFY(back->isVisible());
        // The button's corner is mapped into the dialog's coordinates, because its own geometry is
        // relative to its parent. The whole button must lie inside the dialog without scrolling.
        QVERIFY(result->rect().contains(QRect(back->mapTo(result, QPoint(0, 0)), back->size())));
        // The dialog may be deleted when it closes. The guarded pointer then turns null, where the
        // plain one would be left dangling.
        const QPointer<WritingResultDialog> closing = result;
        QTest::keyClick(result, Qt::Key_Escape);
        QVERIFY(awaitTask(std::move(task)));
        QVERIFY(!closing || !closing->isVisible());

        // Checked in every case, since the section counts as done even when its row could not be
        // written.
        QVERIFY(m_h.saved().done().value(wwpWritingIndex()));
        QCOMPARE(log.contains(QStringLiteral("Failed to log write_words_done: ")), rowFails);
        // After a failed write there is no table of this name left to query.
        if (!rowFails) {
            const QList<QVariantMap> rows = m_h.side->rows(QStringLiteral("SELECT * FROM results WHERE type = 'write_words_done'"));
            QCOMPARE(rows.size(), 1);
            const QVariantMap row = rows.first();
            QCOMPARE(row.value(QStringLiteral("student_slug")).toString(), QStringLiteral("amy"));
            QCOMPARE(row.value(QStringLiteral("story")).toString(), story);
            // The row records that the practice was done, not how well: the score is 1.0 for three
            // words and for none, and both question counts stay 0.
            QCOMPARE(row.value(QStringLiteral("score")).toDouble(), 1.0);
            QCOMPARE(row.value(QStringLiteral("session_id")).toString(), m_h.player->steps().sessionId());
            QCOMPARE(row.value(QStringLiteral("total_questions")).toInt(), 0);
            QCOMPARE(row.value(QStringLiteral("correct_answers")).toInt(), 0);
        }
    }
};

// As the class with Q_OBJECT is defined in this source file, its moc output has to be included
// after it.
KESTROVA_WIDGET_TEST_MAIN(WritingWordsPromptTest)
#include "writing_words_prompt_test.moc"
