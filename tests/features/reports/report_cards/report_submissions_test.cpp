/*
 * Drives report submissions through a workspace of two learners on fake backends, and checks what
 * the state, the status buttons, the results card and the dialogs show afterwards. A submission is
 * queued with enqueue, runs while the event loop turns, and ends as a line in the last batch
 * result. The workspace tests therefore wait until the learner is no longer pending before they
 * read the outcome. A failed submission is kept for the next review dialog, which handedOn
 * intercepts. The remaining tests build a button, a results card, a key, a card list or a print
 * job directly and need no workspace.
 */
#include "report_workspace_support.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "await_task.h"
#include "core/kestrova_application.h"
#include "features/reports/report_cards/management/report_batch_results.h"
#include "features/reports/report_cards/management/report_status_button.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_submission.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The existing card decides which stored card is written to: "e2" for learner "a|b" ends in a
// PATCH to students/a|b/report-cards/e2. The default "e1" is Ann's card from openWorkspace, so
// pass the id for any other learner.
ReportSubmission evaluationSubmission(const ReportStudent &learner, const QString &title,
                                      const QString &cardId = QStringLiteral("e1"))
{
    // This is positional aggregate initialisation, so a field added to or moved within
    // ReportSubmission shifts the values here and in aSubmissionIsKeyedByLearnerAndType.
    ReportSubmission submission{learner, ManagedReportType::evaluation, {}, ReportSubmission::kSubmit, title,
                                QStringLiteral("1"), 2025, std::nullopt, {}, false, {}};
    StudentEvaluation evaluation;
    evaluation.evaluationSlug = QStringLiteral("ev-1");
    evaluation.name = QStringLiteral("Evaluation ev-1");
    submission.source.evaluation = evaluation;
    submission.source.evaluationName = evaluation.name;
    submission.source.synced = true;
    ReportCardRecord card;
    card.id = cardId;
    card.studentSlug = learner.key;
    card.reportType = QStringLiteral("evaluation-report");
    card.sourceEvaluationSlug = QStringLiteral("ev-1");
    submission.existing = card;
    return submission;
}

// Only the id and studentId identify the card here; the title is just a marker that shows which
// copy ended up where.
ReportCardRecord submissionCard(const QString &id, const QString &studentId, const QString &title)
{
    ReportCardRecord card;
    card.id = id;
    card.studentId = studentId;
    card.title = title;
    return card;
}

// Keeps the order of the list, so comparing the titles checks positions as well as content.
QStringList submissionTitles(const QList<ReportCardRecord> &cards)
{
    QStringList titles;
    for (const ReportCardRecord &card : cards)
        titles.append(card.title);
    return titles;
}

} // namespace

// QTest carries the values of a data table as QVariant, so both enums need a metatype before
// addColumn and QFETCH can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ManagedReportType)
Q_DECLARE_METATYPE(ReportStatusButton::Glyph)

class ReportSubmissionsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_f because members are destroyed in reverse order: the fixture is built on
    // these backends and must go first.
    ReportCardBackends m_fakes;
    std::unique_ptr<WorkspaceFixture> m_f;

    // A centre workspace over the learners "a" and "a|b", both with an evaluation report.
    WorkspaceFixture &openWorkspace()
    {
        m_f = std::make_unique<WorkspaceFixture>(m_fakes);
        // Both cards are in the store before open, so the first load already finds them. A card
        // added later needs another load, as in aCancelledPrintEndsAsACancelledLine.
        m_f->store.add(selectedEvaluationCard("e1", "a", "ev-1"));
        m_f->store.add(selectedEvaluationCard("e2", "a|b", "ev-1"));
        m_f->open({workspaceLearner("a", "Ann"), workspaceLearner("a|b", "Abe")});
        // QVERIFY would expand to a plain return, which does not compile in a function that
        // returns a reference, so a failed load aborts the run instead.
        if (!QTest::qWaitFor([this] { return m_f->loaded(); }, 10000))
            qFatal("the workspace did not load");
        return *m_f;
    }

    // The queued submission the next review dialog of the learner and type is given.
    std::optional<ReportSubmission> handedOn(const ReportStudent &learner, ManagedReportType type)
    {
        // Stays empty both when the dialog had nothing queued and when no dialog opened.
        std::optional<ReportSubmission> queued;
        // The hook writes to a local variable by reference, so it has to be removed before this
        // method returns.
        ReportReviewDialog::setOpeningHookForTesting([&queued](ReportReviewDialog &dialog) {
            queued = dialog.options().queued;
            // Rejecting the dialog as it opens lets the awaited open finish without anyone
            // pressing a button.
            dialog.reject();
        });
        awaitTask(m_f->state().open(learner, type));
        ReportReviewDialog::setOpeningHookForTesting({});
        return queued;
    }

private Q_SLOTS:
    // QTest calls this after each test, also a failed one, so no workspace lives on into the next
    // test.
    void cleanup() { m_f.reset(); }

    // A submission's key joins learner and type with a bar, as in "a|b|reading-skills-test".
    // Looking for keys that start with "a|" would therefore also find those of learner "a|b", and
    // Ann would wrongly seem busy with Abe's work.
    void aPendingLearnerIsMatchedOnItsOwnKey()
    {
        WorkspaceFixture &f = openWorkspace();
        const ReportStudent ann = f.state().students().at(0);
        const ReportStudent abe = f.state().students().at(1);
        // The reply is held back so that the submission stays pending while the checks below look
        // at it. The route must be in place before enqueue sends the request.
        FakeReply held = FakeReply::json(QJsonObject{{"item", selectedEvaluationCard("e2", "a|b", "ev-1")}});
        held.heldUntilReleased();
        f.screen.backend.overrideRoute("PATCH", QStringLiteral("/v1/app/students/a|b/report-cards/e2"), held);
        f.state().enqueue(evaluationSubmission(abe, QStringLiteral("First"), QStringLiteral("e2")));
        // Compared without waiting, so enqueue has to set this message before it returns.
        QCOMPARE(f.message(), QStringLiteral("Abe · Evaluation Report: preparing…"));
        // Once one reply is held, the request has reached the backend and the submission is truly
        // in progress.
        QTRY_COMPARE(f.screen.backend.heldCount(), 1);
        QVERIFY(f.state().isPending(QStringLiteral("a|b"), ManagedReportType::evaluation));
        QVERIFY(!f.state().hasPending(QStringLiteral("a")));
        // Row 0 is Ann and row 1 is Abe. A pending submission disables Abe's other buttons too,
        // but only the button of the submitted type shows that it is preparing.
        QVERIFY(f.workspace->statusButton(0, ManagedReportType::reading)->isEnabled());
        QVERIFY(!f.workspace->statusButton(1, ManagedReportType::reading)->isEnabled());
        QVERIFY(f.workspace->statusButton(1, ManagedReportType::evaluation)->isPreparing());
        QVERIFY(!f.workspace->statusButton(1, ManagedReportType::reading)->isPreparing());

        // A second submission for the same learner and type changes nothing.
        f.state().enqueue(evaluationSubmission(abe, QStringLiteral("Second"), QStringLiteral("e2")));
        QCOMPARE(f.state().storedSubmission(QStringLiteral("a|b"), ManagedReportType::evaluation)->title,
                 QStringLiteral("First"));
        // While one type is pending, opening another type for the same learner is also refused.
        QVERIFY(!awaitTask(f.state().open(abe, ManagedReportType::skills)));
        f.screen.backend.releaseHeld();
        QTRY_VERIFY(!f.state().hasPending(QStringLiteral("a|b")));
        // One PATCH in total shows that the second submission was neither sent nor queued for
        // later.
        QCOMPARE(f.requests("PATCH", QStringLiteral("/v1/app/students/a|b/report-cards/e2")), 1);
        QCOMPARE(f.message(), QStringLiteral("Abe · Evaluation Report: Evaluation Ready · Evaluation ev-1 selected for "
                                             "Reading Report and Reading Skills Test."));
        QVERIFY(!f.state().storedSubmission(QStringLiteral("a|b"), ManagedReportType::evaluation));
        // The submitted card leads the list; the other learner's card of the same id stays.
        QCOMPARE(f.state().reports().first().studentSlug, QStringLiteral("a|b"));
        // Still two reports: the answered card took the place of the old e2 instead of being added
        // to it.
        QCOMPARE(f.state().reports().size(), 2);
        QVERIFY(f.workspace->statusButton(0, ManagedReportType::evaluation)->isEnabled());
        QVERIFY(f.state().selection(ann));
    }

    void aFailedSubmissionIsHandedToTheNextDialogAndAppendedToTheResults()
    {
        WorkspaceFixture &f = openWorkspace();
        const ReportStudent ann = f.state().students().at(0);
        // An earlier results card (of a check) takes the submission lines.
        f.screen.backend.overrideRoute("GET", zentaroListPath("a"), FakeReply::empty(500));
        // Ann's list answers with status 500 and Abe's offers ev-1, so the check leaves two lines,
        // of which one counts as succeeded below.
        f.screen.backend.overrideRoute("GET", zentaroListPath("a|b"), zentaroEvaluations({"ev-1"}));
        f.state().setReportType(ManagedReportType::evaluation);
        awaitTask(f.state().selectReady());
        QCOMPARE(f.state().lastResult()->entries.size(), 2);

        // The store fails requests for card e1 until the set is cleared further down.
        f.store.failing.insert(QStringLiteral("e1"));
        f.state().enqueue(evaluationSubmission(ann, QStringLiteral("Typed title")));
        QTRY_VERIFY(!f.state().hasPending(QStringLiteral("a")));
        // Submission lines go to the end of the existing result, so the newest one is the last:
        // two lines from the check plus this one make three.
        const ReportBatchEntry failed = f.state().lastResult()->entries.last();
        QCOMPARE(f.state().lastResult()->entries.size(), 3);
        QCOMPARE(failed.status, ReportBatchStatus::failed);
        QCOMPARE(f.message(), QStringLiteral("Ann · Evaluation Report: ") + failed.message);
        QCOMPARE(f.workspace->resultsCard()->titles().size(), 3);
        // After a failure the whole submission is kept, so the title that was typed is still there
        // when the dialog opens again.
        const std::optional<ReportSubmission> kept = handedOn(ann, ManagedReportType::evaluation);
        QVERIFY(kept);
        QCOMPARE(kept->title, QStringLiteral("Typed title"));
        // The kept submission belongs to one learner and one type; the reading dialog of the same
        // learner gets nothing.
        QVERIFY(!handedOn(ann, ManagedReportType::reading));

        f.store.failing.clear();
        f.state().enqueue(evaluationSubmission(ann, QStringLiteral("Typed title")));
        QTRY_VERIFY(!f.state().hasPending(QStringLiteral("a")));
        QCOMPARE(f.state().lastResult()->entries.size(), 4);
        // Four lines now: two from the check, the failure and the new attempt. The two that
        // succeeded are one line of the check and the new attempt; the earlier failure stays
        // listed.
        QCOMPARE(f.state().lastResult()->succeeded(), 2);
        QVERIFY(f.workspace->resultsCard()->result().message().startsWith(QStringLiteral("2 completed")));
        // Success discards the kept submission, so the next dialog starts without one.
        QVERIFY(!handedOn(ann, ManagedReportType::evaluation));
    }

    void aCancelledPrintEndsAsACancelledLine()
    {
        WorkspaceFixture &f = openWorkspace();
        f.store.add(approvedReadingCard("r1", "a", "ev-1"));
        // The card was added after the workspace had loaded, so the state knows it only after this
        // second load.
        awaitTask(f.state().load());
        auto printer = std::make_shared<DeclinedPrinter>();
        f.state().setPrinter(printer);
        const ReportStudent ann = f.state().students().at(0);
        // The helper fills in an evaluation submission; the type, the action and the existing card
        // are replaced below to make it a reading report that is generated and printed.
        ReportSubmission submission = evaluationSubmission(ann, QStringLiteral("Reading Report"));
        submission.type = ManagedReportType::reading;
        submission.action = ReportSubmission::kGeneratePrint;
        // Taken from the state rather than built by hand, so that it is the loaded card r1 and not
        // the helper's e1.
        submission.existing = f.state().report(ann, ManagedReportType::reading);
        QVERIFY(submission.existing);
        f.state().enqueue(submission);
        QTRY_VERIFY(!f.state().hasPending(QStringLiteral("a")));
        QCOMPARE(printer->asked, 1);
        QCOMPARE(printer->lastJob, submission.existing->effectiveFileName());
        const ReportBatchEntry line = f.state().lastResult()->entries.last();
        // Declining to print is an outcome of its own and not a failure. The message joins both
        // steps: the report became "Ready", then printing was cancelled.
        QCOMPARE(line.status, ReportBatchStatus::cancelled);
        QCOMPARE(line.message, QStringLiteral("Ready · Printing was cancelled."));
        QCOMPARE(line.code, std::optional<QString>("PRINT_CANCELLED"));
        QCOMPARE(f.message(), QStringLiteral("Ann · Reading Report: Ready · Printing was cancelled."));
        // The cancelled print does not undo the report: it stays ready, and its file was fetched
        // once.
        QVERIFY(f.state().ready(ann, ManagedReportType::reading));
        QCOMPARE(f.store.downloads(QStringLiteral("r1")), 1);
    }

    void theStatusButtonReadsItsState_data()
    {
        QTest::addColumn<ManagedReportType>("type");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<QString>("state");
        QTest::addColumn<ReportStatusButton::Glyph>("glyph");
        QTest::addColumn<bool>("teal");
        using G = ReportStatusButton::Glyph;
        // The values must follow the order and types of the columns; QTest turns a string literal
        // into a QString. In these first three rows the type picks the glyph, while the text is
        // the same.
        QTest::newRow("evaluation to review") << ManagedReportType::evaluation << false << false << "View & edit"
                                              << G::evaluationCloud << false;
        QTest::newRow("reading to review") << ManagedReportType::reading << false << false << "View & edit"
                                           << G::readingBook << false;
        QTest::newRow("skills to review") << ManagedReportType::skills << false << false << "View & edit"
                                          << G::skillsCheck << false;
        QTest::newRow("ready") << ManagedReportType::reading << true << false << "Ready" << G::readyCheck << true;
        QTest::newRow("preparing") << ManagedReportType::skills << false << true << "Preparing…" << G::hourglass
                                   << false;
        // Both flags at once: preparing wins for the text and the glyph, while teal still follows
        // ready.
        QTest::newRow("preparing and ready") << ManagedReportType::evaluation << true << true << "Preparing…"
                                             << G::hourglass << true;
    }

    void theStatusButtonReadsItsState()
    {
        QFETCH(ManagedReportType, type);
        QFETCH(bool, ready);
        QFETCH(bool, preparing);
        QFETCH(QString, state);
        QFETCH(ReportStatusButton::Glyph, glyph);
        QFETCH(bool, teal);
        int presses = 0;
        // The third argument enables the button. It is true for the preparing rows as well, so the
        // click below reaches the callback in every row.
        ReportStatusButton button(type, ready, true, preparing, [&presses] { ++presses; });
        QCOMPARE(button.text(), reportTypeLabel(type));
        QCOMPARE(button.stateText(), state);
        QCOMPARE(button.glyph(), glyph);
        // The teal column does not name a colour: it says whether the border and the glyph share
        // one, which holds just for the ready rows.
        QCOMPARE(button.border() == button.glyphColour(), teal);
        // QColor stores its channels as integers, so 0.08 may come back slightly off and is
        // compared with a tolerance. The next check uses rgb(), which leaves the alpha out.
        QVERIFY(qAbs(button.background().alphaF() - 0.08f) < 0.001f);
        QCOMPARE(button.background().rgb(), ReportStatusButton::typeColour(type).rgb());
        button.click();
        QCOMPARE(presses, 1);
    }

    void aDisabledStatusButtonDoesNothing()
    {
        int presses = 0;
        ReportStatusButton button(ManagedReportType::reading, false, false, false, [&presses] { ++presses; });
        // A simulated mouse click goes to the middle of the widget, so the button gets its real
        // size and is shown first.
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 0);
    }

    void replacingPutsTheCardFirstAndDropsOnlyItsOwnCopy()
    {
        // Card ids repeat between learners here, so a copy counts as the same only if id and
        // learner both match. Replacing r1 of kid-a removes "old" and leaves r1 of kid-b alone.
        const QList<ReportCardRecord> reports{submissionCard("r1", "kid-a", "old"), submissionCard("r2", "kid-a", "other"),
                                              submissionCard("r1", "kid-b", "same id, other learner")};
        QCOMPARE(submissionTitles(withReplacedReport(reports, submissionCard("r1", "kid-a", "new"))),
                 (QStringList{"new", "other", "same id, other learner"}));
        // r9 matches no card, so nothing is dropped and the three titles become four, with the new
        // one first.
        QCOMPARE(submissionTitles(withReplacedReport(reports, submissionCard("r9", "kid-a", "added"))),
                 (QStringList{"added", "old", "other", "same id, other learner"}));
    }

    void aSubmissionIsKeyedByLearnerAndType()
    {
        ReportSubmission submission{ReportStudent(QStringLiteral("a|b"), QStringLiteral("Ann"), {}, {}, {}, {}),
                                    ManagedReportType::skills, {}, QStringLiteral("Generate & Print"), QString(),
                                    std::nullopt, std::nullopt, std::nullopt, {}, false, {}};
        submission.source.evaluationName = QStringLiteral("Term 1 check");
        // The bar inside the learner key is not escaped, so the learner cannot be read back by
        // cutting the key at its first bar.
        QCOMPARE(submission.key(), QStringLiteral("a|b|reading-skills-test"));
        const ReportBatchIdentity identity = submission.identity();
        QCOMPARE(identity.description(), QStringLiteral("Ann · Term 1 check · Reading Skills Test"));
        QCOMPARE(identity.action.toString(), QStringLiteral("Generate & Print"));
    }

    void theResultsCardListsEveryLine()
    {
        ReportBatchResult result;
        result.entries.append({ReportBatchIdentity{"Ann", "Check", "Reading Report", QStringLiteral("Submit")},
                               ReportBatchStatus::succeeded, "Submitted · Ready", std::nullopt});
        // Bob's line has an empty evaluation name. The title leaves that part out together with
        // its separator, giving "Bob · Reading Report".
        result.entries.append({ReportBatchIdentity{"Bob", "", "Reading Report", QStringLiteral("Generate & Print")},
                               ReportBatchStatus::cancelled, "Ready · Printing was cancelled.",
                               QStringLiteral("PRINT_CANCELLED")});
        ReportBatchResults card(result);
        QVERIFY(card.isOpen());
        QCOMPARE(card.titles(), (QStringList{"Ann · Check · Reading Report", "Bob · Reading Report"}));
        // A detail line is the action, then the message, then the code in brackets if there is
        // one; Ann's line has no code and ends after the message.
        QCOMPARE(card.details(), (QStringList{"Submit · Submitted · Ready",
                                              "Generate & Print · Ready · Printing was cancelled. (PRINT_CANCELLED)"}));
        QVERIFY(card.findChild<QLabel *>() != nullptr);
        // The summary label is searched for by its text, so the test does not depend on where it
        // sits in the card.
        bool summaryShown = false;
        for (const QLabel *label : card.findChildren<QLabel *>())
            summaryShown = summaryShown || label->text() == result.message();
        QVERIFY(summaryShown);
        QCOMPARE(ReportBatchResults::statusColour(ReportBatchStatus::cancelled),
                 ReportBatchResults::statusColour(ReportBatchStatus::failed));
        // The card starts open, so one click on its header closes it.
        card.findChild<QToolButton *>(QStringLiteral("report-batch-results-header"))->click();
        QVERIFY(!card.isOpen());
    }

    void printingBytesAnswersWhetherThePagesWerePrinted()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        // True means that the pages were printed; a printer that declines gives false without an
        // exception.
        QVERIFY(awaitTask(ReportPrinter::printBytes(std::make_shared<FileReportPrinter>(path), onePagePdf(),
                                                    QStringLiteral("Report.pdf"), nullptr)));
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!awaitTask(ReportPrinter::printBytes(std::make_shared<DeclinedPrinter>(), onePagePdf(),
                                                     QStringLiteral("Report.pdf"), nullptr)));
        bool refused = false;
        try {
            // This printer would answer false for a readable PDF, so the exception can only come
            // from the broken bytes.
            awaitTask(ReportPrinter::printBytes(std::make_shared<DeclinedPrinter>(), QByteArray("%PDF broken"),
                                                QStringLiteral("Report.pdf"), nullptr));
        } catch (const AppException &) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

// The macro supplies main for this class. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp.
KESTROVA_WIDGET_TEST_MAIN(ReportSubmissionsTest)
#include "report_submissions_test.moc"
