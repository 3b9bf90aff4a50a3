/*
 * Opens the report card info form on a real screen and checks what it shows, what a save keeps and
 * when a save is refused. A dialog test starts updateReportCardInfoForSession() without awaiting
 * it, polls until form() finds the dialog, edits and closes it, and then awaits the held task for
 * the saved session or nullopt. Outcomes are read from that return value, from the local database
 * through stored() and from the number of publish requests the fake backend received. The last
 * tests check tones, names and progress texts without a dialog.
 */
#include "report_card_screen_support.h"
#include "session_change.h"
#include "test_environment.h"

#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/management/reading_report_progress_charts.h"
#include "features/reports/report_cards/report_card_info_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace info_form_test {

const QString kEvaluationList = QStringLiteral("/v1/app/students/kid-a/zentaro-evaluations");
const QString kPublish = QStringLiteral("/v1/app/students/kid-a/assessment-publish");

// The tested values 95 WPM, 70 % and level 3 are the base of the progress texts expected below,
// for example 110 - 95 = +15. No auditory total is set here, and the first test relies on that.
EvaluationSession formAssessment(const QString &id, const QString &student = QStringLiteral("kid-a"))
{
    EvaluationSession session = EvaluationSession::initial(id, student, 3, QStringLiteral("Ana Smit"), AppLanguage::en);
    session.gradedReadingSpeed = 95;
    session.comprehensionScore = 70;
    session.readingLevelUsed = 3;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 8;
    session.spacialRelationsTotal = 6;
    session.infoNoClasses = 6;
    session.infoFeedback = QStringLiteral("Reads with care.");
    // The first three keys fill form fields. The key "other" is one no test edits, so a save can
    // be checked for keeping it.
    session.infoExtras = {{"position_1", "2"}, {"position_2", "2"}, {"aim_level", "5"}, {"other", "kept"}};
    session.lastUpdated = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    return session;
}

QStringList labelsUnder(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}


class ReportCardInfoFormTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_f, which is built on it, so it is destroyed last. It serves the whole run,
    // while m_f and m_screen are replaced in init() for each test.
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    ReportCardScreen *m_screen = nullptr;

    ReportCardScreenState &state() { return *m_screen->state(); }

    // Four completed lessons; with `reading`, the last one read 110 WPM with 80 % comprehension.
    void addLessons(bool reading)
    {
        for (int day = 1; day <= 4; ++day) {
            const QString session = QStringLiteral("s%1").arg(day);
            const QString date = QStringLiteral("2025-03-0%1T10:00:00").arg(day);
            m_f->side->exec(QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, date_taken, "
                                           "total_questions, correct_answers, score) "
                                           "VALUES ('kid-a', ?, 'lesson_done', 'Story', ?, 0, 0, 0)"),
                            {session, date});
            if (reading) {
                // The speeds are 90, 100, 110 and 110, as day 4 gives 80 + 40 - 10. Their average
                // would be 102.5, so a detected 110 is not an average. Sharing the session id
                // keeps the 12 rows at 4 classes.
                m_f->side->exec(QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, date_taken, "
                                               "reading_wpm, total_questions, correct_answers, score) "
                                               "VALUES ('kid-a', ?, 'reading', 'Story', ?, ?, 0, 0, 0)"),
                                {session, date, 80 + day * 10 - (day == 4 ? 10 : 0)});
                m_f->side->exec(QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, score, "
                                               "date_taken, total_questions, correct_answers) "
                                               "VALUES ('kid-a', ?, 'comprehension', 'Story', 80, ?, 5, 4)"),
                                {session, date});
            }
        }
    }

    // Skips hidden dialogs, because a closed one can stay in the object tree until Qt deletes it.
    // Returns nullptr until the form is open, so callers poll it first.
    ReportCardInfoDialog *form() const
    {
        for (ReportCardInfoDialog *dialog : m_f->navigator->window()->findChildren<ReportCardInfoDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Sends key events one character at a time, so the field emits textEdited as it does for a
    // user, which setText() would not. Typing 120 passes through 1 and 12.
    static void retype(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    std::optional<EvaluationSession> stored(const QString &id)
    {
        return awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession(id));
    }

private Q_SLOTS:
    // The routes are set before open(), so the first load already gets these answers. Waiting for
    // the refresh button keeps that load from mixing with the requests of the test.
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_f->addStudent("kid-a", "Ana Smit");
        m_f->backend.overrideRoute("GET", kEvaluationList,
                                   FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}}}, {"items", QJsonArray{}}}));
        m_f->backend.overrideRoute("POST", kPublish,
                                   FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "ev-9"}, {"syncStatus", "fully_synced"}}));
        m_screen = m_f->open("kid-a", std::make_shared<RecordingReportCardDialogs>());
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
    }

    // The fixture goes first, then the number of running tasks has to fall to zero. Without the
    // wait a coroutine left from one test could still run during the next.
    void cleanup()
    {
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void progressFollowsTheCurrentValuesAndChartsTheAims()
    {
        addLessons(true);
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(formAssessment("e-1")));
        // The task is held and not awaited here: it ends when the form closes, so awaiting it now
        // would leave no chance to work the form.
        QCoro::Task<std::optional<EvaluationSession>> run = state().updateReportCardInfoForSession(formAssessment("e-1"));
        QTRY_VERIFY(form());
        ReportCardInfoDialog *dialog = form();
        QCOMPARE(dialog->detected()->text(),
                 QStringLiteral("Detected from play sessions: 4 classes \u2022 110 WPM \u2022 80% comprehension"));
        QCOMPARE(dialog->testedCell(ReportInfoMetric::readingSpeed)->text(), QStringLiteral("95"));
        QCOMPARE(dialog->testLevelField()->text(), QStringLiteral("3"));
        QVERIFY(dialog->testLevelField()->isReadOnly());
        QCOMPARE(dialog->classesField()->text(), QStringLiteral("6"));
        QCOMPARE(dialog->aimField(ReportInfoMetric::level)->text(), QStringLiteral("5"));
        QCOMPARE(dialog->bandField("position", 1)->text(), QStringLiteral("2"));
        // The tested points show only for domains the assessment scored.
        QVERIFY(!dialog->domainTestedCell("perception")->text().isEmpty());
        // The assessment has no auditory total, so the cell stays empty instead of showing 0.
        QVERIFY(dialog->domainTestedCell("auditory")->text().isEmpty());
        // Current starts from the lessons: 110 against 95 tested.
        QCOMPARE(dialog->currentField(ReportInfoMetric::readingSpeed)->text(), QStringLiteral("110"));
        QCOMPARE(dialog->progressField(ReportInfoMetric::readingSpeed)->text(), QStringLiteral("+15"));

        retype(dialog->currentField(ReportInfoMetric::readingSpeed), "120");
        QCOMPARE(dialog->progressField(ReportInfoMetric::readingSpeed)->text(), QStringLiteral("+25"));
        // A percentage above 100 clears the progress instead of showing +80. The 65 typed next
        // gives 65 - 70 = -5.
        retype(dialog->currentField(ReportInfoMetric::comprehension), "150");
        QCOMPARE(dialog->progressField(ReportInfoMetric::comprehension)->text(), QString());
        retype(dialog->currentField(ReportInfoMetric::comprehension), "65");
        QCOMPARE(dialog->progressField(ReportInfoMetric::comprehension)->text(), QStringLiteral("-5"));
        // A word before the number is accepted for a level: 5 is read, and 5 - 3 gives +2.
        retype(dialog->currentField(ReportInfoMetric::level), "Level 5");
        QCOMPARE(dialog->progressField(ReportInfoMetric::level)->text(), QStringLiteral("+2"));

        // Checked before the aim is typed, so that the caption found afterwards must come from the
        // edit and not from the stored extras.
        QVERIFY(!labelsUnder(dialog->charts()).contains(QStringLiteral("Aim: 200 WPM")));
        retype(dialog->aimField(ReportInfoMetric::readingSpeed), "200");
        QVERIFY2(labelsUnder(dialog->charts()).contains(QStringLiteral("Aim: 200 WPM")),
                 qPrintable(labelsUnder(dialog->charts()).join('|')));
        // The redrawn charts take the old ones' place on the open form.
        QVERIFY(dialog->charts()->isVisibleTo(dialog));
        // Counted straight after the redraw, so the old charts must already have left the dialog.
        // A deletion put off to the event loop would make this 2.
        QCOMPARE(dialog->findChildren<ReadingReportProgressCharts *>().size(), 1);

        // Cancel: nothing is kept.
        const QPointer<ReportCardInfoDialog> closing(dialog);
        // The guarded pointer turns null when the dialog is destroyed. That may come later than
        // the end of the task, so it is polled below.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(run)), std::nullopt);
        QTRY_VERIFY(!closing);
        QCOMPARE(stored("e-1")->infoCurrentReadingSpeed, std::nullopt);
        QCOMPARE(m_f->backend.requestCount("POST", kPublish), 0);
    }

    void theDetectedLineWithoutReadingRows()
    {
        addLessons(false);
        QCoro::Task<std::optional<EvaluationSession>> run = state().updateReportCardInfoForSession(formAssessment("e-1"));
        QTRY_VERIFY(form());
        QCOMPARE(form()->detected()->text(), QStringLiteral("Detected from play sessions: 4 classes"));
        form()->reject();
        QCOMPARE(awaitTask(std::move(run)), std::nullopt);
    }

    void savingALocalAssessment_data()
    {
        QTest::addColumn<int>("publishStatus");
        QTest::addRow("published") << 200;
        QTest::addRow("publish refused") << 500;
    }

    // Mixes valid, padded, cleared and non-numeric input in one save. Both rows expect the same
    // stored values: a publish answered with 500 changes the sync status and nothing else.
    void savingALocalAssessment()
    {
        QFETCH(int, publishStatus);
        if (publishStatus != 200)
            m_f->backend.overrideRoute("POST", kPublish, FakeReply::json(QJsonObject{{"error", "down"}}, publishStatus));
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(formAssessment("e-1")));
        QCoro::Task<std::optional<EvaluationSession>> run = state().updateReportCardInfoForSession(formAssessment("e-1"));
        QTRY_VERIFY(form());
        ReportCardInfoDialog *dialog = form();
        retype(dialog->currentField(ReportInfoMetric::comprehension), "77");
        QCOMPARE(dialog->progressField(ReportInfoMetric::comprehension)->text(), QStringLiteral("+7"));
        retype(dialog->currentField(ReportInfoMetric::readingSpeed), "abc");
        retype(dialog->bandField("sequence", 3), " 3 ");
        // An emptied band field removes its key from the extras; no empty string is stored.
        dialog->bandField("position", 2)->clear();
        dialog->classesField()->clear();
        dialog->commentField()->setPlainText(QStringLiteral("  Much better.  "));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        const std::optional<EvaluationSession> saved = awaitTask(std::move(run));
        QVERIFY(saved);

        const std::optional<EvaluationSession> row = stored("e-1");
        // The returned session and the row read back get the same checks, so a value that reached
        // just one of them is noticed.
        for (const EvaluationSession &session : {*saved, *row}) {
            QCOMPARE(session.infoExtras.value("sequence_3"), QStringLiteral("3"));
            QVERIFY(!session.infoExtras.contains("position_2"));
            QCOMPARE(session.infoExtras.value("position_1"), QStringLiteral("2"));
            QCOMPARE(session.infoExtras.value("other"), QStringLiteral("kept"));
            // The form shows +7, but the extras hold the number without its plus sign.
            QCOMPARE(session.infoExtras.value("progress_comprehension"), QStringLiteral("7"));
            QCOMPARE(session.infoCurrentComprehension, std::optional<double>(77));
            QCOMPARE(session.infoCurrentReadingSpeed, std::nullopt);
            QCOMPARE(session.infoNoClasses, std::nullopt);
            QCOMPARE(session.infoTestLevel, std::optional<int>(3));
            QCOMPARE(session.infoFeedback, QStringLiteral("Much better."));
        }
        // A refused publish is not repeated within the save, so both rows count one request.
        QCOMPARE(m_f->backend.requestCount("POST", kPublish), 1);
        QCOMPARE(saved->syncStatus, publishStatus == 200 ? QStringLiteral("synced") : QStringLiteral("failed"));
    }

    // An evaluation listed by the server is handled differently from a local assessment: the save
    // updates the copy held in sources(), writes no local row and publishes nothing.
    void savingAnEvaluationKeepsItInTheSources()
    {
        QJsonObject fields{{"language", "english"}, {"form_perception", 9}, {"sequence", 8}, {"auditory", 7},
                           {"spacial_relations", 6}, {"speed_reading", 95}};
        m_f->backend.overrideRoute(
            "GET", kEvaluationList,
            FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}}},
                                        {"items", QJsonArray{QJsonObject{{"evaluationSlug", "ev-1"}, {"name", "Eval A"},
                                                                         {"grade", 3}, {"fields", fields}}}}}));
        const QList<EvaluationSession> listed = awaitTask(state().availableGeneratorSessions());
        QCOMPARE(listed.size(), 1);
        QCoro::Task<std::optional<EvaluationSession>> run = state().updateReportCardInfoForSession(listed.first());
        QTRY_VERIFY(form());
        retype(form()->aimField(ReportInfoMetric::readingSpeed), "140");
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        const std::optional<EvaluationSession> saved = awaitTask(std::move(run));
        QVERIFY(saved);
        QCOMPARE(saved->infoExtras.value("aim_reading_speed"), QStringLiteral("140"));
        QCOMPARE(stored("ev-1"), std::nullopt);
        QCOMPARE(m_f->backend.requestCount("POST", kPublish), 0);
        const std::optional<ReportSource> source = state().sources().value("ev-1");
        QVERIFY(source && source->synced && source->evaluation);
        QCOMPARE(source->evaluationName, QStringLiteral("Eval A"));
        QCOMPARE(source->assessment->infoExtras.value("aim_reading_speed"), QStringLiteral("140"));
    }

    // The first row changes the account while the form is open. The second hands an assessment of
    // kid-b to a screen opened for kid-a.
    void aChangedAccountOrLearnerSavesNothing_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("error");
        QTest::addRow("signed out") << true << "kid-a"
                                    << kSessionChangedOutcome;
        QTest::addRow("another learner") << false << "kid-b" << "The selected student changed. Reopen the report.";
    }

    void aChangedAccountOrLearnerSavesNothing()
    {
        QFETCH(bool, signOut);
        QFETCH(QString, student);
        QFETCH(QString, error);
        QCoro::Task<std::optional<EvaluationSession>> run =
            state().updateReportCardInfoForSession(formAssessment("e-2", student));
        QTRY_VERIFY(form());
        // Comes after the form is visible, so that the check made on saving is what gets tested,
        // not one made on opening.
        if (signOut)
            SessionScopeChanges::sessionChanged(true);
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // The task's exception comes out of awaitTask(). The changed session is recognised by its
        // type, the changed learner by the message of the StateError.
        try {
            awaitTask(std::move(run));
            QFAIL("the form saved");
        } catch (const SessionChangedError &) {
            QCOMPARE(kSessionChangedOutcome, error);
        } catch (const StateError &failure) {
            QCOMPARE(failure.message(), error);
        }
        QCOMPARE(stored("e-2"), std::nullopt);
        // Built from the row's student, so that a publish for kid-b would be counted too.
        QCOMPARE(m_f->backend.requestCount("POST", QStringLiteral("/v1/app/students/") + student + "/assessment-publish"), 0);
    }

    void toneAndName()
    {
        for (const auto &[id, tone] : {std::pair{"", 0x2563EB}, std::pair{"  ", 0x2563EB}, std::pair{"ab", 0xEA580C},
                                       std::pair{"a", 0x0F766E}}) {
            EvaluationSession session = formAssessment("e-1", QLatin1String(id));
            // A QColor made from a QRgb ignores the alpha byte, so the six-digit values compare
            // equal to opaque colours.
            QCOMPARE(ReportCardScreenState::reportCardInfoTone(session), QColor(QRgb(tone)));
        }
        // A blank name is filled from the learner's row and trimmed to "Ann". An unknown learner
        // falls back to the id, and a name already set is kept.
        m_f->addStudent("kid-c", "  Ann ");
        EvaluationSession unnamed = formAssessment("e-1", "kid-c");
        unnamed.studentName = QStringLiteral("  ");
        QCOMPARE(awaitTask(state().hydrateReportCardStudentName(unnamed)).studentName, QStringLiteral("Ann"));
        unnamed.studentId = QStringLiteral("kid-z");
        QCOMPARE(awaitTask(state().hydrateReportCardStudentName(unnamed)).studentName, QStringLiteral("kid-z"));
        QCOMPARE(awaitTask(state().hydrateReportCardStudentName(formAssessment("e-1", "kid-c"))).studentName,
                 QStringLiteral("Ana Smit"));
    }

    // The metric is cast back to ReportInfoMetric in the test, and -1 in the tested column stands
    // for no tested value.
    void progressTexts_data()
    {
        QTest::addColumn<int>("metric");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("tested");
        QTest::addColumn<QString>("progress");
        QTest::addRow("gain") << 0 << " 120 " << 95 << "+25";
        QTest::addRow("no change") << 0 << "95" << 95 << "0";
        // 90.4 - 95 is -4.6, shown as the whole number -5.
        QTest::addRow("loss") << 0 << "90.4" << 95 << "-5";
        QTest::addRow("not a number") << 0 << "fast" << 95 << "";
        QTest::addRow("negative") << 0 << "-3" << 95 << "";
        QTest::addRow("over 100 percent") << 1 << "101" << 70 << "";
        QTest::addRow("level word") << 2 << "vlak 4" << 3 << "+1";
        QTest::addRow("no tested value") << 2 << "4" << -1 << "";
    }

    void progressTexts()
    {
        QFETCH(int, metric);
        QFETCH(QString, current);
        QFETCH(int, tested);
        QFETCH(QString, progress);
        QCOMPARE(reportInfoProgressText(static_cast<ReportInfoMetric>(metric), current,
                                        tested < 0 ? std::nullopt : std::optional<int>(tested)),
                 progress);
        // These parser checks do not use the row, so they repeat with each one. A change may carry
        // a sign; a negative count is refused.
        QCOMPARE(parseReportInfoChange(" +7 "), std::optional<int>(7));
        QCOMPARE(parseReportInfoCount("-1"), std::nullopt);
        QCOMPARE(parseReportInfoCount(" 4 "), std::optional<int>(4));
    }
};

} // namespace info_form_test

using ReportCardInfoFormTest = info_form_test::ReportCardInfoFormTest;

// The class with Q_OBJECT sits in a .cpp file, so its moc output is included below; without it the
// test slots would not link.
KESTROVA_WIDGET_TEST_MAIN(ReportCardInfoFormTest)
#include "report_card_info_form_test.moc"
