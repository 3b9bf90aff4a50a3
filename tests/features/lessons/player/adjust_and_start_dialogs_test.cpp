/*
 * Checks the speed dialogs that stand before spelling practice and the sight words, from the
 * opening call to what is left behind afterwards. Each dialog test seeds the player state through
 * the shared harness, starts the opening task, works the dialog while that task waits, then awaits
 * its result. The outcome is read in up to four places: the live state, the saved progress, the
 * arguments the route was opened with, and rows in the side database. Seeding must come before the
 * opening call, because the dialog takes its first values from the state.
 */
#include "lesson_dialog_harness.h"
#include "log_capture.h"

#include "features/lessons/player/lesson_writing_and_adjust.h"
#include "features/lessons/player/lesson_writing_dialogs.h"
#include "features/lessons/player/presentation/flash_speed_adjuster.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

class AdjustAndStartDialogsTest : public QObject
{
    Q_OBJECT

private:
    LessonDialogHarness m_h;

    // Looked up through the harness at each call, so no reference outlives the stop and start
    // between tests.
    LessonWritingAndAdjust &adjust() { return m_h.player->writingAndAdjust(); }

    // Types a speed as a user would and checks that the dialog's choice follows. A failing
    // QCOMPARE here leaves only this helper; the calling test runs on.
    void typeMs(FlashTimeDialog *dialog, int ms)
    {
        QLineEdit *field = dialog->adjuster()->field();
        // The typed digits must replace the speed already shown; without the selection 800 would
        // be added to the existing 500.
        field->selectAll();
        QTest::keyClicks(field, QString::number(ms));
        QCOMPARE(dialog->choice().ms, ms);
    }

    int selectedFileRows()
    {
        return m_h.side->value(QStringLiteral("SELECT COUNT(*) FROM selected_files")).toInt();
    }
    // Counts one kind of queued operation only, so other entries in the queue do not disturb the
    // result.
    int outboxRows()
    {
        return m_h.side->value(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'SAVE_SELECTED_FILE'")).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_h.dir.isValid());
        // Set once before the first test and kept until cleanupTestCase, so each test reads its
        // assets from the same bundle.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/writing_bundle"));
    }

    void cleanupTestCase() { AssetManifestCache::setBundleRootForTesting(QString()); }

    // Runs before every data row, not just every test function, so rows never share a player.
    void init() { m_h.start(); }
    void cleanup() { m_h.stop(); }

    // The dialog shows speeds from 10 to 2500: a stored 5 appears as 10, 4000 as 2500, and 300 is
    // left alone.
    void practiceStartsClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("below") << 5 << 10;
        QTest::newRow("above") << 4000 << 2500;
        QTest::newRow("inside") << 300 << 300;
    }

    void practiceStartsClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        m_h.makePlayer({QStringLiteral("practice_spelling")}).practiceSpellingMs = stored;
        // The task is held, not awaited, since it cannot finish until a button is clicked further
        // down.
        auto task = adjust().openPracticeSpelling();
        auto *dialog = m_h.dialog<FlashTimeDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Practice Spelling Speed"));
        QCOMPARE(dialog->adjuster()->duration(), shown);
        // Spelling practice has no file to choose, so the file list is null here, unlike in the
        // sight word dialog.
        QVERIFY(!dialog->files());
        QTest::mouseClick(dialog->button(QStringLiteral("Cancel")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(m_h.opened.isEmpty());
        // Clamping touches only what is shown. After Cancel the state still holds the stored 5 or
        // 4000, and nothing reaches the saved progress.
        QCOMPARE(m_h.player->state().practiceSpellingMs, stored);
        QCOMPARE(m_h.saved().practiceSpellingMs(), std::optional<qint64>());
    }

    void practiceConfirmedIsKeptAndOpens()
    {
        m_h.makePlayer({QStringLiteral("practice_spelling")}).practiceSpellingMs = 500;
        // Lets the opened route answer true, which the task then hands back; homeTaskOpensAtOnce
        // adds no such answer and expects false.
        m_h.results.insert(QStringLiteral("/spelling"), true);
        auto task = adjust().openPracticeSpelling();
        auto *dialog = m_h.dialog<FlashTimeDialog>();
        QVERIFY(dialog);
        typeMs(dialog, 800);
        QTest::mouseClick(dialog->button(QStringLiteral("Start Practice")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        // The confirmed 800 must agree in the live state, the saved progress and the route
        // arguments.
        QCOMPARE(m_h.player->state().practiceSpellingMs, 800);
        QCOMPARE(m_h.saved().practiceSpellingMs(), std::optional<qint64>(800));
        QCOMPARE(m_h.opened.value(QStringLiteral("/spelling")).value(QStringLiteral("spellingMs")).toInt(), 800);
    }

    // With a home task set, both activities open without a dialog and with the stored speeds
    // unclamped: 4000 is passed on although the dialog would show 2500.
    void homeTaskOpensAtOnce()
    {
        LessonPlayerState &state = m_h.makePlayer({QStringLiteral("practice_spelling"), QStringLiteral("perceptual_spelling_adv")});
        state.homeTaskId = QStringLiteral("T7");
        state.practiceSpellingMs = 4000;
        state.perceptSpellingAdvMs = 3000;
        state.perceptSpellingAdvFile = QStringLiteral("DA2");
        // Awaiting straight away works only because no dialog appears; with one, nobody would
        // click it.
        QVERIFY(!awaitTask(adjust().openPracticeSpelling()));
        QVERIFY(!awaitTask(adjust().openPerceptSpellingAdvancedAdjustAndStart()));
        QCOMPARE(m_h.opened.value(QStringLiteral("/spelling")).value(QStringLiteral("spellingMs")).toInt(), 4000);
        const QVariantMap sight = m_h.opened.value(QStringLiteral("/perceptSpellingAdvanced"));
        QCOMPARE(sight.value(QStringLiteral("spellingMs")).toInt(), 3000);
        QCOMPARE(sight.value(QStringLiteral("story")).toString(), QStringLiteral("DA2"));
        // The set file is used for the launch but not recorded as a choice of the learner.
        QCOMPARE(selectedFileRows(), 0);
    }

    void sightWordFiles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("selected");
        QTest::newRow("afrikaans") << QStringLiteral("Afrikaans") << QString()
                                   << QStringList{QStringLiteral("DA1"), QStringLiteral("DA2")} << QStringLiteral("DA1");
        // A language with no catalogue entries still offers one file, so the list is never empty.
        QTest::newRow("english, empty catalogue") << QStringLiteral("English") << QString() << QStringList{QStringLiteral("DE1")}
                                                  << QStringLiteral("DE1");
        // The current file is trimmed and put in front of the catalogue: " cu5 " gives cu5, DA1,
        // DA2 with cu5 selected.
        QTest::newRow("current outside the catalogue")
            << QStringLiteral("Afrikaans") << QStringLiteral(" cu5 ")
            << QStringList{QStringLiteral("cu5"), QStringLiteral("DA1"), QStringLiteral("DA2")} << QStringLiteral("cu5");
        // A current file that the catalogue already lists is selected in place and not added a
        // second time.
        QTest::newRow("current listed") << QStringLiteral("Afrikaans") << QStringLiteral("DA2")
                                        << QStringList{QStringLiteral("DA1"), QStringLiteral("DA2")} << QStringLiteral("DA2");
    }

    void sightWordFiles()
    {
        QFETCH(QString, language);
        QFETCH(QString, current);
        QFETCH(QStringList, files);
        QFETCH(QString, selected);
        LessonPlayerState &state = m_h.makePlayer({QStringLiteral("perceptual_spelling_adv")});
        state.language = language;
        // A null value leaves the state's file unset, which is how the first two rows reach the
        // default choice.
        if (!current.isNull())
            state.perceptSpellingAdvFile = current;
        state.perceptSpellingAdvMs = 5;
        auto task = adjust().openPerceptSpellingAdvancedAdjustAndStart();
        auto *dialog = m_h.dialog<FlashTimeDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("B.A.B.E.s (Sight Words)"));
        QStringList offered;
        for (int i = 0; i < dialog->files()->count(); ++i)
            offered << dialog->files()->itemText(i);
        QCOMPARE(offered, files);
        QCOMPARE(dialog->files()->currentText(), selected);
        // The stored 5 is raised to 10, the same lower bound as in spelling practice.
        QCOMPARE(dialog->adjuster()->duration(), 10);
        QTest::mouseClick(dialog->button(QStringLiteral("Cancel")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
        QVERIFY(m_h.opened.isEmpty());
        QCOMPARE(selectedFileRows(), 0);
        QCOMPARE(m_h.saved().perceptSpellingAdvMs(), std::optional<qint64>());
    }

    void sightWordsConfirmedAreKept_data()
    {
        QTest::addColumn<bool>("withSlug");
        QTest::newRow("with slug") << true;
        QTest::newRow("without slug") << false;
    }

    void sightWordsConfirmedAreKept()
    {
        QFETCH(bool, withSlug);
        LessonPlayerState &state = m_h.makePlayer({QStringLiteral("perceptual_spelling_adv")});
        state.language = QStringLiteral("Afrikaans");
        // Clears both sources of a learner slug; an id of blanks counts as none.
        if (!withSlug) {
            state.student.clear();
            state.studentId = QStringLiteral("  ");
        }
        m_h.results.insert(QStringLiteral("/perceptSpellingAdvanced"), true);
        auto task = adjust().openPerceptSpellingAdvancedAdjustAndStart();
        auto *dialog = m_h.dialog<FlashTimeDialog>();
        QVERIFY(dialog);
        dialog->files()->setCurrentText(QStringLiteral("DA2"));
        typeMs(dialog, 650);
        QTest::mouseClick(dialog->button(QStringLiteral("Start B.A.B.E.s")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));

        QCOMPARE(state.perceptSpellingAdvFile, std::optional<QString>(QStringLiteral("DA2")));
        QCOMPARE(state.perceptSpellingAdvMs, 650);
        const PlayProgressState saved = m_h.saved();
        QCOMPARE(saved.perceptSpellingAdvFile(), std::optional<QString>(QStringLiteral("DA2")));
        QCOMPARE(saved.perceptSpellingAdvMs(), std::optional<qint64>(650));
        const QVariantMap opened = m_h.opened.value(QStringLiteral("/perceptSpellingAdvanced"));
        QCOMPARE(opened.value(QStringLiteral("story")).toString(), QStringLiteral("DA2"));
        QCOMPARE(opened.value(QStringLiteral("spellingMs")).toInt(), 650);
        // The launch and the saved progress work with or without a slug. Only the selected_files
        // row and its queue entry need one, so both counts drop to 0 together.
        QCOMPARE(selectedFileRows(), withSlug ? 1 : 0);
        QCOMPARE(outboxRows(), withSlug ? 1 : 0);
        if (withSlug) {
            // first() needs a row to exist, which the count compared above has settled.
            const QVariantMap row = m_h.side->rows(QStringLiteral("SELECT * FROM selected_files")).first();
            QCOMPARE(row.value(QStringLiteral("feature")).toString(), QStringLiteral("percept_spelling_adv"));
            QCOMPARE(row.value(QStringLiteral("file_name")).toString(), QStringLiteral("DA2"));
            QCOMPARE(row.value(QStringLiteral("language")).toString(), QStringLiteral("Afrikaans"));
            QCOMPARE(row.value(QStringLiteral("student_slug")).toString(), QStringLiteral("amy"));
            QCOMPARE(row.value(QStringLiteral("speed_ms")).toInt(), 650);
        }
    }

    void failedSelectedFileWriteOnlyLogs()
    {
        m_h.makePlayer({QStringLiteral("perceptual_spelling_adv")});
        // Makes every insert into selected_files fail inside SQLite, while other tables stay
        // writable.
        QVERIFY(m_h.side->exec(QStringLiteral("CREATE TRIGGER block_choice BEFORE INSERT ON selected_files "
                                              "BEGIN SELECT RAISE(ABORT, 'blocked'); END")));
        LogCapture log;
        awaitTask(adjust().persistBabeLaunchSettings(QStringLiteral("DE1"), 300));
        QVERIFY(log.contains(QStringLiteral("Failed to persist B.A.B.E.s selection locally: ")));
        // The progress is kept even though the selection failed, and no queue entry is left for a
        // row that was never written.
        QCOMPARE(m_h.saved().perceptSpellingAdvMs(), std::optional<qint64>(300));
        QCOMPARE(outboxRows(), 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file.
KESTROVA_WIDGET_TEST_MAIN(AdjustAndStartDialogsTest)
#include "adjust_and_start_dialogs_test.moc"
