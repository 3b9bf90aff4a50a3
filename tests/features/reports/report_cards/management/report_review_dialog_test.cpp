/*
 * Runs ReportReviewDialog against a fake backend and a fake report store, from loading a learner's
 * evaluations to queueing, printing or uploading a report. Each test first sets the evaluation
 * reply, then opens the dialog through openDialog, which waits for loading to end, and then works
 * its fields and buttons. With a queue the submission lands in m_queued and the test inspects it
 * there; without one the dialog carries out the action itself and reports through onSaved. The
 * workspace and the service are rebuilt for each test, while the fake backends object is shared by
 * them.
 */
#include "../report_workspace_support.h"
#include "test_environment.h"
#include "local/sample_pdf.h"
#include "../pdf_read_back.h"

#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "backend/session/session_scope_changes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// A learner's evaluation with a grade and a language, so it carries an assessment.
QJsonObject gradedEvaluation(const QString &slug)
{
    // The grade and the language together are what give the source an assessment, and with it an
    // editor in the dialog. The speed of 42.6 is the tested value that lessons are compared with.
    return QJsonObject{{"evaluationSlug", slug},
                       {"name", QStringLiteral("Evaluation ") + slug},
                       {"grade", 3},
                       {"fields", QJsonObject{{"language", "english"}, {"speed_reading", 42.6}, {"comprehension", 70}}}};
}

// Has the shape of the service's reply: the student with a grade of their own, beside the list of
// evaluations. An empty list is a valid reply and not a failure.
FakeReply evaluationList(const QList<QJsonObject> &items)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"slug", "z"}, {"grade", 3}}}, {"items", array}});
}

} // namespace

class ReportReviewDialogTest : public QObject
{
    Q_OBJECT
private:
    ReportCardBackends m_fakes;
    std::unique_ptr<WorkspaceFixture> m_f;
    // Dialogs hold this by reference, so it has to outlive each dialog opened in a test.
    std::unique_ptr<ReportManagementService> m_service;
    // Submissions handed over by dialogs opened with a queue, oldest first; init empties it.
    QList<ReportSubmission> m_queued;

    // Valid between init and cleanup, while m_f holds a fixture.
    WorkspaceFixture &f() { return *m_f; }

    // A review dialog of learner "kid-1" ("Ana") over the fakes, loaded.
    ReportReviewDialog *openDialog(ManagedReportType type, ReportReviewOptions options, bool queue = true)
    {
        // With queue set, any callback in options is replaced by one that records the submission.
        // Passing false leaves options alone, so the dialog runs the action itself.
        if (queue)
            options.queue = [this](const ReportSubmission &submission) { m_queued.append(submission); };
        auto *dialog = new ReportReviewDialog(workspaceLearner("kid-1", "Ana"), type, *m_service, std::move(options),
                                              f().screen.navigator.get());
        // The dialog deletes itself once closed. A test that looks at it after an action that
        // closes it has to hold a QPointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // A load that takes over 10 seconds gives a null pointer, which is why callers verify the
        // result before using it.
        if (!QTest::qWaitFor([dialog] { return !dialog->loading(); }, 10000))
            return nullptr;
        return dialog;
    }

    static QPushButton *button(ReportReviewDialog *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

    static bool actionsEnabled(ReportReviewDialog *dialog)
    {
        return button(dialog, "reviewSubmit")->isEnabled() && button(dialog, "reviewShare")->isEnabled()
               && button(dialog, "reviewPrint")->isEnabled();
    }

    void answerEvaluations(const QList<QJsonObject> &items)
    {
        // Has to be called before openDialog, because the dialog fetches this list while it loads.
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-1"), evaluationList(items));
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<WorkspaceFixture>(m_fakes);
        m_service = std::make_unique<ReportManagementService>();
        m_queued.clear();
    }

    void cleanup()
    {
        // The dialogs go with the navigator before the service they use.
        m_f.reset();
        m_service.reset();
    }

    void withoutEvaluationsNothingCanRun()
    {
        answerEvaluations({});
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, {});
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("reviewSource"))->count(), 0);
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("reviewNoSources"))->isVisible());
        QVERIFY(!actionsEnabled(dialog));
        // Having no evaluations is an ordinary state with its own label, so the error text stays
        // empty.
        QVERIFY(dialog->errorText().isEmpty());
    }

    void unconfirmedSavedReportsBlockEveryAction()
    {
        answerEvaluations({gradedEvaluation("ev-1")});
        // Makes the store refuse management, so the dialog cannot confirm which reports are
        // already saved.
        f().store.canManage = false;
        ReportReviewDialog *dialog = openDialog(ManagedReportType::evaluation, {});
        QVERIFY(dialog);
        // The evaluation itself loaded and was selected, which shows that the block comes from the
        // saved reports and not from a missing source.
        QVERIFY(dialog->selectedSource());
        QCOMPARE(dialog->errorText(),
                 QStringLiteral("Saved reports could not be confirmed. Close and retry before submitting."));
        QVERIFY(!actionsEnabled(dialog));
        // Goes past the disabled buttons: the action must refuse by itself and not rely on the
        // buttons being greyed out.
        awaitTask(dialog->runAction(ReportSubmission::kSubmit));
        QVERIFY(m_queued.isEmpty());
    }

    void aMissingChosenEvaluationIsNeverReplaced()
    {
        answerEvaluations({gradedEvaluation("ev-1"), gradedEvaluation("ev-2")});
        ReportReviewOptions options;
        // ev-9 is not among the two evaluations in the reply.
        options.selectedEvaluationSlug = QStringLiteral("ev-9");
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, options);
        QVERIFY(dialog);
        QVERIFY(!dialog->selectedSource());
        QCOMPARE(dialog->errorText(), QStringLiteral("The selected evaluation is unavailable. Choose a synced evaluation; "
                                                     "another was not selected automatically."));
        QVERIFY(!actionsEnabled(dialog));

        // A source without a saved card: the title names it and the change line shows.
        auto *chooser = dialog->findChild<QComboBox *>(QStringLiteral("reviewSource"));
        // Index 1 is the second evaluation, so the chooser keeps the order of the reply and puts
        // no placeholder row in front.
        QCOMPARE(chooser->itemText(1), QStringLiteral("Zentaro · Evaluation ev-2"));
        chooser->setCurrentIndex(1);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test
        // emits it to count as a choice.
        Q_EMIT chooser->activated(1);
        QVERIFY(actionsEnabled(dialog));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("reviewTitle"))->text(),
                 QStringLiteral("Reading Report · Evaluation ev-2"));
        QVERIFY(dialog->changed());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("reviewChanged"))->isVisible());
        QVERIFY(dialog->editor());
    }

    void theYearMustLieBetween2000And3000_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("valid");
        // Both limits are inclusive: 2000 and 3000 pass, while 1999 and 3001 do not.
        QTest::newRow("1999") << "1999" << false;
        QTest::newRow("2000") << "2000" << true;
        QTest::newRow("3000") << "3000" << true;
        QTest::newRow("3001") << "3001" << false;
        QTest::newRow("letters") << "20x5" << false;
    }

    void theYearMustLieBetween2000And3000()
    {
        QFETCH(QString, year);
        QFETCH(bool, valid);
        answerEvaluations({gradedEvaluation("ev-1")});
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, {});
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("reviewYear"))->setText(year);
        awaitTask(dialog->runAction(ReportSubmission::kSubmit));
        // The action is awaited above, so the queue already has its final size. An invalid year
        // has to stop the submission as well as show the error.
        QCOMPARE(m_queued.size(), valid ? 1 : 0);
        if (valid)
            QCOMPARE(m_queued.first().year, std::optional<qint64>(year.toLongLong()));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("reviewYearError"))->text(),
                 valid ? QString() : QStringLiteral("Enter a valid year"));
    }

    void lessonDrivenFieldsAreSubmittedEmptyUnlessTyped()
    {
        answerEvaluations({gradedEvaluation("ev-1")});
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, {});
        QVERIFY(dialog);
        QVERIFY(dialog->editor());
        auto *wpm = dialog->editor()->findChild<QLineEdit *>(QStringLiteral("report-current_wpm"));
        auto *level = dialog->editor()->findChild<QLineEdit *>(QStringLiteral("report-current_level"));
        level->setText(QStringLiteral("4")); // shown, not typed
        // Typing through key events is what adds the key to editedKeys; the setText on level does
        // not.
        wpm->setFocus();
        QTest::keyClicks(wpm, QStringLiteral("55"));
        QVERIFY(dialog->editedKeys().contains(QStringLiteral("current_wpm")));
        // Sharing closes the dialog, which then deletes itself; the QPointer turns null instead of
        // dangling.
        QPointer<ReportReviewDialog> alive(dialog);
        QTest::mouseClick(button(dialog, "reviewShare"), Qt::LeftButton);
        QTRY_COMPARE(m_queued.size(), 1);
        // Refers to an element inside m_queued. It is last read when copied into the options
        // below, before the next submission is appended and may move the elements.
        const ReportSubmission &queued = m_queued.first();
        QCOMPARE(queued.action, ReportSubmission::kGenerateShare);
        QCOMPARE(queued.fields.value("current_wpm"), QStringLiteral("55"));
        // The 4 on screen was not typed, so the field goes out empty and its key is listed as
        // lesson-driven instead.
        QCOMPARE(queued.fields.value("current_level"), QString());
        // current_wpm is the third such field; it is absent here because 55 was typed into it.
        QCOMPARE(queued.lessonDrivenKeys,
                 (QSet<QString>{QStringLiteral("current_comprehension"), QStringLiteral("current_level")}));
        QVERIFY(queued.rebuildPdf);
        // Queued only: the dialog closed and sent nothing itself.
        QTRY_VERIFY(!alive || !alive->isVisible());
        // Reading saved cards is fine, but a write to the report card paths would mean that the
        // dialog acted itself instead of leaving the work to the queue.
        for (const FakeRequest &request : f().screen.backend.requests()) {
            if (request.path.contains(QStringLiteral("/report-cards")))
                QVERIFY2(request.method == "GET", request.path.toUtf8());
        }

        // Opened again with that submission: the typed values come back, and the typed key stays edited.
        ReportReviewOptions again;
        again.queued = queued;
        ReportReviewDialog *reopened = openDialog(ManagedReportType::reading, again);
        QVERIFY(reopened);
        QCOMPARE(reopened->fieldText(QStringLiteral("current_wpm")), QStringLiteral("55"));
        QCOMPARE(reopened->editedKeys(), QSet<QString>{QStringLiteral("current_wpm")});
        // Gives up the typed values: no key counts as edited any more, so current_wpm goes out
        // empty the second time although 55 was submitted the first time.
        reopened->useLatestLessonResults();
        QVERIFY(reopened->editedKeys().isEmpty());
        awaitTask(reopened->runAction(ReportSubmission::kSubmit));
        QCOMPARE(m_queued.size(), 2);
        QCOMPARE(m_queued.last().fields.value("current_wpm"), QString());
    }

    void anAccountChangeWhilePrintingWaitsStopsBeforeTheDialog()
    {
        answerEvaluations({gradedEvaluation("ev-1")});
        // An approved card with a stored file, so that preview and print both have something to
        // download.
        f().store.add(approvedReadingCard("r1", "kid-1", "ev-1"));
        FakeReply held = FakeReply::raw(onePagePdf(), "application/pdf");
        // The reply waits until releaseHeld is called, which lets the test act in the middle of a
        // download.
        held.heldUntilReleased();
        f().screen.backend.overrideRoute("GET", QStringLiteral("/v1/app/students/kid-1/report-cards/r1/download"), held);
        ReportReviewOptions options;
        options.report = ReportCardRecord::fromJson(approvedReadingCard("r1", "kid-1", "ev-1"));
        int saved = 0;
        options.onSaved = [&saved](ReportCardRecord) { ++saved; };
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, options, false);
        QVERIFY(dialog);
        // Shared with the dialog so that its count of print requests can still be read afterwards.
        auto printer = std::make_shared<DeclinedPrinter>();
        dialog->setPrinter(printer);
        // Lets the lesson refresh finish first, so that the held requests counted next are the
        // downloads alone.
        QTRY_VERIFY(!dialog->refreshingLessons());
        // The preview of the saved file waits too: let it through first.
        QTRY_COMPARE(f().screen.backend.heldCount(), 1);
        f().screen.backend.releaseHeld();
        QTRY_VERIFY(dialog->previewBytes());

        QTest::mouseClick(button(dialog, "reviewPrint"), Qt::LeftButton);
        // Printing fetches the file again, and this second download is the one kept waiting during
        // the account change.
        QTRY_COMPARE(f().screen.backend.heldCount(), 1);
        QVERIFY(dialog->busy());
        // While an action runs, reject must not close the dialog.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        // The account changes while the file is still on its way, and then the download is let
        // through. The dialog has to notice the change before it hands the file to the printer.
        SessionScopeChanges::sessionChanged(true);
        f().screen.backend.releaseHeld();
        QTRY_COMPARE(dialog->notice(), ReportReviewDialog::kAccountChanged);
        QVERIFY(!dialog->busy());
        QCOMPARE(printer->asked, 0);
        QVERIFY(dialog->isVisible());
        // Being idle again is not enough: after an account change the actions stay disabled,
        // although the dialog remains open with its notice.
        QVERIFY(!actionsEnabled(dialog));
        // onSaved has run once even though nothing was printed.
        QCOMPARE(saved, 1);
        dialog->reject();
    }

    void submitWithoutAQueueGeneratesTheReadingReport_data()
    {
        QTest::addColumn<QString>("language");
        // Both languages are expected to give the same bilingual heading, so the rows share one
        // set of expected texts.
        QTest::newRow("Afrikaans") << "afrikaans";
        QTest::newRow("English") << "english";
    }

    // As the report card screen opens it: the dialog runs the action itself.
    void submitWithoutAQueueGeneratesTheReadingReport()
    {
        QFETCH(QString, language);
        QJsonObject evaluation = gradedEvaluation("ev-1");
        // toObject returns a copy, so the changed fields have to be inserted back into the
        // evaluation.
        QJsonObject fields = evaluation.value("fields").toObject();
        fields.insert("language", language);
        evaluation.insert("fields", fields);
        answerEvaluations({evaluation});
        QByteArray uploaded;
        // The handler writes to the local uploaded by reference, so uploads have to be over before
        // the test returns. The wait for the finished signal takes care of that.
        f().screen.backend.overrideRoute("PUT", QStringLiteral("/v1/app/students/kid-1/report-cards/*"),
                                         [&uploaded](const FakeRequest &request) {
                                             uploaded = request.body;
                                             // Takes the second last path segment, so the reply
                                             // carries the identifier the dialog chose: a path
                                             // ending in report-cards/abc/file would give abc.
                                             const QString id = request.path.section(QLatin1Char('/'), -2, -2);
                                             return FakeReply::json(QJsonObject{
                                                 {"item", QJsonObject{{"id", id},
                                                                      {"studentSlug", "kid-1"},
                                                                      {"reportType", "reading-report"},
                                                                      {"reviewManaged", true},
                                                                      {"storagePath", "reports/x.pdf"},
                                                                      {"contentRevision", 1},
                                                                      {"fileRevision", 1}}}});
                                         });
        QList<ReportCardRecord> saved;
        ReportReviewOptions options;
        options.onSaved = [&saved](ReportCardRecord card) { saved.append(card); };
        ReportReviewDialog *dialog = openDialog(ManagedReportType::reading, options, false);
        QVERIFY(dialog);
        // Typing starts after the lesson refresh, so a late result cannot arrive between the
        // edits.
        QTRY_VERIFY(!dialog->refreshingLessons());
        dialog->findChild<QLineEdit *>(QStringLiteral("reviewTerm"))->setText(QStringLiteral("2"));
        auto *wpm = dialog->editor()->findChild<QLineEdit *>(QStringLiteral("report-current_wpm"));
        wpm->setFocus();
        // Whatever the field already shows is selected, so 150 replaces it instead of being added
        // to it.
        wpm->selectAll();
        QTest::keyClicks(wpm, QStringLiteral("150"));
        auto *feedback = dialog->editor()->findChild<QPlainTextEdit *>(QStringLiteral("report-feedback"));
        feedback->setFocus();
        QTest::keyClicks(feedback, QStringLiteral("Reads with care."));
        // Attached before the click so that the signal cannot be missed. The recorded arguments
        // stay readable after the dialog has deleted itself.
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::mouseClick(button(dialog, "reviewSubmit"), Qt::LeftButton);
        // The longer limit covers the whole action started by the click, including making the PDF
        // and uploading it.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(saved.size(), 1);
        // Reads the text back from the bytes that were really uploaded, so the check covers the
        // path from typed field to finished document.
        const pdf_read_back::ReadBack pdf(uploaded);
        QVERIFY(pdf.isValid());
        const QString text = pdf.text();
        for (const QString &expected : {QStringLiteral("Basiese Leesvaardighede / Basic Reading Skills"),
                                        QStringLiteral("150 w.p.m"), QStringLiteral("Reads with care.")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing in " + text));
    }

    void theReportCardScreenGoesBack()
    {
        // Puts a plain page underneath so that going back has somewhere to land.
        ErrorZone::launch(f().screen.navigator->push(new QWidget));
        QWidget *below = f().screen.navigator->topPage();
        ErrorZone::launch(f().screen.navigator->pushNamed(QStringLiteral("/reportCard"),
                                                          QVariantMap{{"studentId", "kid-1"}}));
        QTRY_VERIFY(qobject_cast<ReportCardScreen *>(f().screen.navigator->topPage()));
        auto *back = f().screen.navigator->topPage()->findChild<QToolButton *>(QStringLiteral("pageBack"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        // Compared by pointer: going back has to uncover the same page, not build another one.
        QTRY_COMPARE(f().screen.navigator->topPage(), below);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReportReviewDialogTest)
#include "report_review_dialog_test.moc"
