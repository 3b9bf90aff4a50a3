/*
 * Drives a ReadingReportEditor through line edits that the test creates, then reads back the
 * tested values, progress texts, errors and provenance it derives from them. Every test builds its
 * own EditorFixture, which hands the fields to the editor and keeps a second map of pointers to
 * them. A test changes a field through that map and asks the editor, or a label found by object
 * name, for the result. Lesson results and edited keys come in separately through setState.
 */
#include "test_environment.h"

#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/management/report_review_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The dialog's fields for an editor over an assessment tested at 42.6 WPM, 72.4 % and level 3,
// with only the position-in-space total recorded.
struct EditorFixture
{
    EditorFixture()
    {
        ReadingReportEditor::Inputs inputs;
        inputs.assessment = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("kid-1"), 3,
                                                       QStringLiteral("Ana"), AppLanguage::en);
        inputs.assessment.gradedReadingSpeed = 42.6;
        inputs.assessment.comprehensionScore = 72.4;
        inputs.assessment.readingLevelUsed = 3;
        inputs.assessment.spacialRelationsTotal = 12;
        // Every key gets a line edit except feedback, which is a plain text edit, and test_level,
        // which gets no field at all; testedValuesComeFromTheAssessment relies on that gap.
        for (const QString &key : ReportReviewDialog::fieldKeys()) {
            if (key != QLatin1String("feedback") && key != QLatin1String("test_level"))
                inputs.fields.insert(key, new QLineEdit(&holder));
        }
        inputs.feedback = new QPlainTextEdit(&holder);
        // The callback keeps a pointer to the fixture. The QWidget member prevents copying or
        // moving the fixture, so the pointer stays valid as long as the editor does.
        inputs.onFieldChanged = [this](const QString &key) { changed.append(key); };
        // Copied before the move below, which gives inputs away; set() needs the field pointers
        // afterwards.
        fields = inputs.fields;
        editor = std::make_unique<ReadingReportEditor>(std::move(inputs));
    }

    void set(const QString &key, const QString &text) { fields.value(key)->setText(text); }

    // Declared ahead of editor and so destroyed after it. The fields start out as children of this
    // widget, and Qt parentage deletes each one once even if the editor has taken it over.
    QWidget holder;
    QHash<QString, QLineEdit *> fields;
    QStringList changed;
    std::unique_ptr<ReadingReportEditor> editor;
};

} // namespace

class ReadingReportEditorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void progressAndValidationFollowTheTyping_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tested");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("error");
        // 42.6 is shown as 43. The gain is +7 whether rounding comes first (50 - 43) or last (50 -
        // 42.6 = 7.4).
        QTest::newRow("faster") << "current_wpm" << "50" << "43 WPM" << "+7 WPM" << "";
        QTest::newRow("equal") << "current_wpm" << " 43 " << "43 WPM" << "0 WPM" << "";
        QTest::newRow("letters") << "current_wpm" << "fast" << "43 WPM" << "—" << "Enter zero or more";
        // A negative number parses but is refused like letters are, so progress falls back to the
        // dash.
        QTest::newRow("negative") << "current_wpm" << "-4" << "43 WPM" << "—" << "Enter zero or more";
        QTest::newRow("level one below") << "current_level" << "2" << "3" << "-1 level" << "";
        QTest::newRow("level two above") << "current_level" << "5" << "3" << "+2 levels" << "";
        // Progress and validation are independent: 101 is refused as a percentage, yet its gain of
        // 29 points is still shown.
        QTest::newRow("comprehension above 100") << "current_comprehension" << "101" << "72%" << "+29 pp"
                                                 << "Enter 0–100";
        QTest::newRow("comprehension 100") << "current_comprehension" << "100" << "72%" << "+28 pp" << "";
        // An empty field is valid and merely has no progress to show.
        QTest::newRow("comprehension empty") << "current_comprehension" << "" << "72%" << "—" << "";
        // The empty tested column tells the test to skip the tested and progress checks, leaving
        // the whole-number rule to be checked.
        QTest::newRow("classes must be whole") << "classes" << "2.5" << "" << "" << "Enter zero or more";
    }

    void progressAndValidationFollowTheTyping()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, tested);
        QFETCH(QString, progress);
        QFETCH(QString, error);
        EditorFixture f;
        f.set(key, text);
        if (!tested.isEmpty()) {
            QCOMPARE(f.editor->testedText(key), tested);
            QCOMPARE(f.editor->progressText(key), progress);
            // The label has to follow a plain setText, without focus or a call to refresh it.
            QCOMPARE(f.editor->findChild<QLabel *>(QStringLiteral("progress-") + key)->text(), progress);
        }
        // Just one field is filled, so the overall verdict must agree with that field's error; the
        // fields left empty pass.
        QCOMPARE(f.editor->validate(), error.isEmpty());
        QCOMPARE(f.editor->fieldError(key), error);
    }

    void testedValuesComeFromTheAssessment()
    {
        EditorFixture f;
        QCOMPARE(f.editor->skillText(QStringLiteral("perception")), QStringLiteral("—"));
        QCOMPARE(f.editor->skillText(QStringLiteral("auditory")), QStringLiteral("—"));
        // toInt gives 0 for text that is no number, so this also rules out the dash shown for the
        // two skills without a total.
        QVERIFY(f.editor->skillText(QStringLiteral("position")).toInt() >= 1);
        QVERIFY(f.editor->findChild<QLineEdit *>(QStringLiteral("report-position_1")));
        QVERIFY(f.editor->findChild<QPlainTextEdit *>(QStringLiteral("report-feedback")));
        QVERIFY(!f.editor->findChild<QLineEdit *>(QStringLiteral("report-test_level")));
    }

    void aNarrowEditorShowsLabelledBlocks()
    {
        EditorFixture f;
        f.editor->resize(700, 900);
        f.editor->show();
        // The layout follows the widget's width, and Qt delivers resize events once the widget is
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        QVERIFY(f.editor->isWideLayout());
        QLineEdit *wpm = f.fields.value(QStringLiteral("current_wpm"));
        f.editor->resize(500, 900);
        // The switch lies somewhere between 500 and 700 pixels, and it may happen after resize
        // returns, hence the retry.
        QTRY_VERIFY(!f.editor->isWideLayout());
        // The same fields, moved into the blocks, still drive progress.
        QCOMPARE(f.editor->findChild<QLineEdit *>(QStringLiteral("report-current_wpm")), wpm);
        QVERIFY(wpm->isVisible());
        wpm->setText(QStringLiteral("50"));
        QCOMPARE(f.editor->findChild<QLabel *>(QStringLiteral("progress-current_wpm"))->text(), QStringLiteral("+7 WPM"));
        auto *position = f.editor->findChild<QLabel *>(QStringLiteral("tested-position"));
        // A narrow block has to carry its own caption, while the wide layout's label holds the
        // bare value, as the last check shows.
        QVERIFY(position->text().startsWith(QStringLiteral("Position in Space · Tested: ")));
        f.editor->resize(800, 900);
        QTRY_VERIFY(f.editor->isWideLayout());
        QCOMPARE(f.editor->findChild<QLabel *>(QStringLiteral("tested-position"))->text(), f.editor->skillText("position"));
    }

    void provenanceFollowsEditsAndLessons()
    {
        EditorFixture f;
        auto *useLatest = f.editor->findChild<QPushButton *>(QStringLiteral("use-latest-lesson-results"));
        f.set(QStringLiteral("current_wpm"), QStringLiteral("61"));
        // Until setState delivers progress there is nothing to take over, so the button is
        // disabled although a field has text.
        QVERIFY(!useLatest->isEnabled());
        QCOMPARE(f.editor->provenance(QStringLiteral("current_wpm")), QStringLiteral("Saved report value"));
        QCOMPARE(f.editor->provenance(QStringLiteral("current_level")), QStringLiteral("No recorded lesson result"));

        ReadingReportProgress progress;
        progress.currentReadingSpeed = 61;
        progress.currentLevel = 4;
        progress.onlineLevel = 5;
        // Across the three setState calls, the first flag brings up the refreshing status, the
        // second the failed-refresh status, the set names the edited keys, and the last flag
        // enables the fields.
        f.editor->setState(progress, true, false, {}, true);
        QVERIFY(useLatest->isEnabled());
        // The text is still 61, but it now equals the lesson's reading speed, so its provenance
        // changes.
        QCOMPARE(f.editor->provenance(QStringLiteral("current_wpm")), QStringLiteral("Latest lesson result"));
        // With both levels present, onlineLevel 5 wins over currentLevel 4.
        QCOMPARE(ReadingReportEditor::lessonValue(progress, QStringLiteral("current_level")), std::optional<qint64>(5));
        QCOMPARE(f.editor->findChild<QLabel *>(QStringLiteral("reading-editor-status"))->text(),
                 QStringLiteral("Refreshing lesson results…"));

        // Typing reports the key; an edited key says so whatever it holds.
        auto *level = f.fields.value(QStringLiteral("current_level"));
        f.editor->show();
        level->setFocus();
        // Real key events are needed here: the setText on current_wpm above left no entry in
        // changed, so the list holds this one key.
        QTest::keyClicks(level, QStringLiteral("5"));
        QCOMPARE(f.changed, QStringList{"current_level"});
        // The field holds 5, the same as the lesson level, yet being listed as edited takes
        // precedence.
        f.editor->setState(progress, false, true, {QStringLiteral("current_level")}, true);
        QCOMPARE(f.editor->provenance(QStringLiteral("current_level")), QStringLiteral("Edited for this report"));
        QCOMPARE(f.editor->findChild<QLabel *>(QStringLiteral("reading-editor-status"))->text(),
                 QStringLiteral("Latest results could not be refreshed. Saved results remain available."));
        f.editor->setState(progress, false, false, {}, false);
        QVERIFY(!level->isEnabled());
        QVERIFY(!useLatest->isEnabled());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReadingReportEditorTest)
#include "reading_report_editor_test.moc"
