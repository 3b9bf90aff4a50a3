/*
 * Runs the report workspace's generate, print and share batches against a fake backend and
 * compares each entry's message, status and code with what the user should see. A test seeds
 * learners and saved cards through openLearners, which opens the workspace, waits for it to load,
 * installs the scripted printer and selects everybody. Batches are then either awaited to the end
 * through runBatch or launched without waiting, so the busy state can be inspected midway. Held
 * backend replies freeze a run at a known point until the test releases them. Outcomes are read
 * from the state's last result and message, the printer's job list and the fake store.
 */
#include "report_workspace_support.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "platform/desktop_files.h"
#include "backend/session/session_scope_changes.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <deque>

namespace {

// Answers from a script: true prints, false is a cancelled print dialog.
class ScriptedPrinter : public ReportPrinter
{
public:
    // Used up from the front, one per print call. Left empty, every job prints, so tests that
    // don't care about cancelling set nothing.
    std::deque<bool> answers;
    // Names of the jobs offered to the printer, cancelled ones included, because the name is
    // recorded before the answer is read.
    QStringList jobs;

    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString name, QPointer<QWidget>) override
    {
        jobs.append(name);
        // The empty check must come first: front() on an empty deque is undefined behaviour.
        const bool answer = answers.empty() || answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
};

// Starts from an approved card tied to evaluation ev-1 and replaces its term and year. The term is
// stored as a JSON string, the year as a number.
QJsonObject readingCard(const QString &id, const QString &slug, const QString &term, int year)
{
    QJsonObject card = approvedReadingCard(id, slug, "ev-1");
    card.insert("term", term);
    card.insert("year", year);
    return card;
}

// Keeps the order of the entries, so comparing the list checks the order of the outcomes as well
// as their wording.
QStringList batchMessages(const ReportBatchResult &result)
{
    QStringList messages;
    for (const ReportBatchEntry &entry : result.entries)
        messages.append(entry.message);
    return messages;
}

} // namespace

// Qt Test calls the private slots itself, with init and cleanup around every test and every data
// row; a slot ending in _data supplies the rows for the test of the same name.
class ReportBatchRunTest : public QObject
{
    Q_OBJECT
private:
    // Passed to every new fixture and kept for the whole run. Declared before m_f, so it is
    // destroyed after it.
    ReportCardBackends m_fakes;
    // Null outside the span from init to cleanup; f() dereferences it without a check.
    std::unique_ptr<WorkspaceFixture> m_f;
    // Shared with the workspace state, so a test can script answers and read the jobs after the
    // state has taken the printer.
    std::shared_ptr<ScriptedPrinter> m_printer;

    WorkspaceFixture &f() { return *m_f; }

    // Learners kid-1 … kid-n, each with the evaluation ev-1 chosen and synced.
    ReportManagementWorkspaceState &openLearners(int count, const QList<QJsonObject> &cards = {})
    {
        // Counts from 1, so learner kid-2 owns evaluation card e2. Routes and cards are set up
        // before the workspace opens, so the first load already sees them.
        for (int i = 1; i <= count; ++i) {
            const QString key = QStringLiteral("kid-%1").arg(i);
            f().store.add(selectedEvaluationCard(QStringLiteral("e%1").arg(i), key, "ev-1"));
            f().screen.backend.overrideRoute("GET", zentaroListPath(key), zentaroEvaluations({"ev-1"}));
        }
        for (const QJsonObject &card : cards)
            f().store.add(card);
        f().open(workspaceLearners(count));
        // Spins the event loop for up to ten seconds. QVERIFY would need a plain return, which a
        // function returning a reference cannot do, so a failed load aborts the run.
        if (!QTest::qWaitFor([this] { return f().loaded(); }, 10000))
            qFatal("the workspace did not load");
        f().state().setPrinter(m_printer);
        f().state().selectAll();
        return f().state();
    }

    // Returns only when the batch has finished, so the last result can be read straight
    // afterwards. Don't use it while a reply the batch needs is held: the release would never be
    // reached.
    void runBatch(const QString &action)
    {
        awaitTask(f().state().batch(action));
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<WorkspaceFixture>(m_fakes);
        m_printer = std::make_shared<ScriptedPrinter>();
    }

    void cleanup()
    {
        // The launcher is static and may still hold a lambda that captured a finished test's local
        // variables by reference, so it has to go even when that test failed early.
        DesktopFiles::resetLauncherForTesting();
        m_f.reset();
    }

    // Each refused row spoils one field and keeps the other good, so the refusal can only come
    // from that field. Term 12 would slip past a check that looked at the first digit alone; 1899
    // and 2201 are refused years at either end.
    void generatingNeedsATermAndAYear_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("starts");
        QTest::newRow("term 5") << "5" << "2025" << false;
        QTest::newRow("term 12") << "12" << "2025" << false;
        QTest::newRow("no term") << "" << "2025" << false;
        QTest::newRow("year 1899") << "3" << "1899" << false;
        QTest::newRow("year 2201") << "3" << "2201" << false;
        QTest::newRow("no year") << "3" << "" << false;
        QTest::newRow("term 3 of 2025") << "3" << "2025" << true;
    }

    void generatingNeedsATermAndAYear()
    {
        QFETCH(QString, term);
        QFETCH(QString, year);
        QFETCH(bool, starts);
        ReportManagementWorkspaceState &state = openLearners(1);
        state.setTerm(term);
        state.setYearText(year);
        state.selectAll();
        // Loading may already have fetched this list, so the count is taken as a baseline and a
        // refused batch must leave it unchanged.
        const int listed = f().requests("GET", QStringLiteral("/v1/app/students/kid-1/report-cards"));
        // Launched rather than awaited, because the checks below look at the state straight after
        // the call: a refusal must already show its message, and an accepted batch must already be
        // busy.
        ErrorZone::launch(state.batch(ReportManagementWorkspaceState::kGenerate));
        if (!starts) {
            QCOMPARE(*state.message(),
                     QStringLiteral("Choose Term 1–4 and a year above before generating reports on this computer."));
            QVERIFY(!state.busy());
            QCOMPARE(f().requests("GET", QStringLiteral("/v1/app/students/kid-1/report-cards")), listed);
            return;
        }
        QVERIFY(state.busy());
        QCOMPARE(*state.message(), QStringLiteral("Preparing Generate for 1 students…"));
        QVERIFY(!f().button(QStringLiteral("report-generate"))->isEnabled());
        // Lets the accepted batch finish before cleanup destroys the fixture it works on.
        QTRY_VERIFY(!state.busy());
    }

    void aCurrentFileIsKeptAndSavedOnThisComputer()
    {
        int opened = 0;
        QString openedPath;
        // Stands in for the desktop: it counts the calls, keeps the path and reports success.
        DesktopFiles::setLauncherForTesting({[&opened, &openedPath](const QUrl &url) {
                                                 ++opened;
                                                 openedPath = url.toLocalFile();
                                                 return true;
                                             },
                                             {}});
        // The saved card matches the term and year chosen below, so generating finds a current
        // report instead of having to create one.
        ReportManagementWorkspaceState &state = openLearners(1, {readingCard("r1", "kid-1", "3", 2025)});
        state.setTerm(QStringLiteral("3"));
        state.setYearText(QStringLiteral("2025"));
        state.selectAll();
        runBatch(ReportManagementWorkspaceState::kGenerate);
        QVERIFY(state.lastResult());
        QCOMPARE(batchMessages(*state.lastResult()),
                 QStringList{"Already saved — the existing PDF was kept. Saved on this computer: 2025 · Term 3."});
        QCOMPARE(*state.message(), QStringLiteral("Generate — 1 completed · 0 no linked parent · 0 failed · 0 skipped"));
        QVERIFY(state.savedFolder());
        QVERIFY(QFileInfo(*state.savedFolder()).isDir());
        QVERIFY(!QDir(*state.savedFolder()).entryList(QDir::Files).isEmpty());
        // No POST means no new report was created; the kept one still counts as completed in the
        // summary above.
        QCOMPARE(f().requests("POST", QStringLiteral("/v1/app/students/kid-1/report-cards")), 0);

        // "Take me there" hands the folder to the desktop; a folder that went gives the message.
        QTest::mouseClick(f().button(QStringLiteral("report-take-me-there")), Qt::LeftButton);
        QTRY_COMPARE(opened, 1);
        QCOMPARE(QFileInfo(openedPath).absoluteFilePath(), QFileInfo(*state.savedFolder()).absoluteFilePath());
        // The launcher would still report success, so the message that follows can only come from
        // the folder being gone.
        QDir(*state.savedFolder()).removeRecursively();
        awaitTask(state.openSavedFolder());
        QCOMPARE(*state.message(), QStringLiteral("The saved folder could not be opened. Your PDFs remain in Kestrova "
                                                  "Reports in the app’s Documents folder."));
    }

    void aCancelledPrintStopsTheQueue()
    {
        ReportManagementWorkspaceState &state =
            openLearners(3, {readingCard("r1", "kid-1", "1", 2025), readingCard("r2", "kid-2", "1", 2025),
                             readingCard("r3", "kid-3", "1", 2025)});
        // kid-1 takes true and prints, kid-2 takes false and cancels, and the third answer is
        // never used. Had the queue gone on, kid-3 would have printed and its entry would not be
        // skipped.
        m_printer->answers = {true, false, true};
        runBatch(ReportManagementWorkspaceState::kPrint);
        const ReportBatchResult &result = *state.lastResult();
        QCOMPARE(result.entries.size(), 3);
        QCOMPARE(result.entries.at(0).status, ReportBatchStatus::succeeded);
        QCOMPARE(result.entries.at(0).message, QStringLiteral("The device reported printing completed."));
        QCOMPARE(result.entries.at(1).status, ReportBatchStatus::cancelled);
        QCOMPARE(result.entries.at(1).message, QStringLiteral("Printing was cancelled. This report was not printed."));
        QCOMPARE(result.entries.at(1).code, std::optional<QString>("PRINT_CANCELLED"));
        QCOMPARE(result.entries.at(2).status, ReportBatchStatus::skipped);
        QCOMPARE(result.entries.at(2).message, QStringLiteral("The print queue was cancelled. This report was not printed."));
        QCOMPARE(result.entries.at(2).code, std::optional<QString>("BATCH_STOPPED"));
        QVERIFY(result.message().endsWith(QStringLiteral(" · 1 cancelled")));
        // Two jobs, not three: the cancelled one reached the printer, the skipped one did not.
        QCOMPARE(m_printer->jobs.size(), 2);
        QCOMPARE(result.entries.at(0).identity.description(),
                 QStringLiteral("Learner 1 · Reading Report · Evaluation …ev-1 · Reading Report · Term 1 · 2025"));
    }

    // The two rows stop the batch at different stages: while a report is being downloaded, and
    // earlier, while the learners' card lists are still being read.
    void stoppingFinishesTheCurrentReport_data()
    {
        QTest::addColumn<bool>("whilePreparing");
        QTest::newRow("during the second job") << false;
        QTest::newRow("while preparing") << true;
    }

    void stoppingFinishesTheCurrentReport()
    {
        QFETCH(bool, whilePreparing);
        QList<QJsonObject> cards;
        for (int i = 1; i <= 4; ++i)
            cards.append(readingCard(QStringLiteral("r%1").arg(i), QStringLiteral("kid-%1").arg(i), "3", 2025));
        ReportManagementWorkspaceState &state = openLearners(4, cards);
        state.setTerm(QStringLiteral("3"));
        state.setYearText(QStringLiteral("2025"));
        state.selectAll();
        // When preparing, the held reply is kid-2's card list with report r2 and evaluation e2;
        // otherwise it is the PDF download of r2. Either way the run freezes at the second
        // learner.
        FakeReply held = whilePreparing ? FakeReply::json(QJsonObject{{"items", QJsonArray{cards.at(1), selectedEvaluationCard("e2", "kid-2", "ev-1")}},
                                                                       {"canManage", true}})
                                        : FakeReply::raw(onePagePdf(), "application/pdf");
        held.heldUntilReleased();
        f().screen.backend.overrideRoute("GET",
                                         whilePreparing ? QStringLiteral("/v1/app/students/kid-2/report-cards")
                                                        : QStringLiteral("/v1/app/students/kid-2/report-cards/r2/download"),
                                         held);
        ErrorZone::launch(state.batch(ReportManagementWorkspaceState::kGenerate));
        // One held request proves the batch has reached the chosen point; pressing stop sooner
        // would test a different stage.
        QTRY_COMPARE(f().screen.backend.heldCount(), 1);
        auto *stop = f().button(QStringLiteral("report-stop"));
        QVERIFY(stop);
        QCOMPARE(stop->text(), QStringLiteral("Stop generating"));
        QTest::mouseClick(stop, Qt::LeftButton);
        // Stopping is only a request at this point: the batch stays busy until the held reply is
        // released, and the button is disabled against a second press.
        QCOMPARE(*state.message(), ReportManagementWorkspaceState::kStopping);
        QCOMPARE(f().button(QStringLiteral("report-stop"))->text(), QStringLiteral("Stopping…"));
        QVERIFY(!f().button(QStringLiteral("report-stop"))->isEnabled());
        f().screen.backend.releaseHeld();
        QTRY_VERIFY(!state.busy());
        const QStringList messages = batchMessages(*state.lastResult());
        // The two texts tell apart learners who were never prepared and prepared jobs that were
        // not run.
        const QString notStarted = QStringLiteral("Stopped by you. This report was not started.");
        const QString kept = QStringLiteral("Stopped by you. Saved reports were kept; this report was not started.");
        if (whilePreparing) {
            // Learners 3 and 4 were never prepared; the two prepared jobs were not run.
            QCOMPARE(messages, (QStringList{notStarted, notStarted, kept, kept}));
            // Kid-1 was prepared before the stop, yet its report was not downloaded, so jobs wait
            // until preparing is over.
            QCOMPARE(f().store.downloads(QStringLiteral("r1")), 0);
        } else {
            QCOMPARE(messages.size(), 4);
            // The second download was under way when stop was pressed, so it completes and is
            // reported as saved; only r3 and r4 are left out.
            QVERIFY(messages.at(1).startsWith(QStringLiteral("Already saved")));
            QCOMPARE(messages.mid(2), (QStringList{kept, kept}));
        }
        QVERIFY(state.message()->startsWith(QStringLiteral("Stopped — ")));
    }

    void printingWithoutATermTakesEveryTermAndFailuresAreLinesOfTheirOwn()
    {
        ReportManagementWorkspaceState &state =
            openLearners(3, {readingCard("r1", "kid-1", "1", 2025), readingCard("r2", "kid-1", "2", 2025)});
        // kid-3 chose no evaluation: a preparing failure; kid-2 has nothing saved.
        f().store.cards.removeIf([](const QJsonObject &card) { return card.value("id").toString() == QLatin1String("e3"); });
        // The card was removed behind the workspace's back, so it has to reload before the batch
        // can see kid-3 without an evaluation.
        awaitTask(state.load());
        state.selectAll();
        runBatch(ReportManagementWorkspaceState::kPrint);
        const ReportBatchResult &result = *state.lastResult();
        // Four entries come from three learners. Outcomes settled while preparing lead, kid-2 then
        // kid-3, followed by kid-1's two printed terms.
        QCOMPARE(batchMessages(result),
                 (QStringList{"No saved report for this selection. Generate reports first.",
                              "Choose one synced evaluation on this student’s Evaluation Report button first.",
                              "The device reported printing completed.", "The device reported printing completed."}));
        // Having nothing saved is a skip, while a missing evaluation is a failure, which gives 2
        // completed, 1 failed and 1 skipped.
        QCOMPARE(result.entries.at(1).status, ReportBatchStatus::skipped);
        QCOMPARE(m_printer->jobs.size(), 2);
        QCOMPARE(*state.message(), QStringLiteral("Print — 2 completed · 0 no linked parent · 1 failed · 1 skipped"));
    }

    void aMissingParentIsCountedApart()
    {
        ReportManagementWorkspaceState &state =
            openLearners(2, {readingCard("r1", "kid-1", "1", 2025), readingCard("r2", "kid-2", "1", 2025)});
        // Set after the workspace has loaded, so the missing parent comes to light only when
        // sharing is tried.
        f().store.withoutParent.insert(QStringLiteral("kid-2"));
        runBatch(ReportManagementWorkspaceState::kShare);
        const ReportBatchResult &result = *state.lastResult();
        QCOMPARE(result.entries.at(0).message, QStringLiteral("Shared with this student’s linked parent(s)."));
        QCOMPARE(result.entries.at(1).code, std::optional<QString>("NO_LINKED_PARENT"));
        QCOMPARE(result.missingParent(), 1);
        // An entry without a linked parent has its own count and must not be added to the failures
        // as well.
        QCOMPARE(result.failed(), 0);
        QVERIFY(f().store.card(QStringLiteral("r1")).value("visibleToParents").toBool());
    }

    void nothingStartsWhileASubmissionIsPending()
    {
        ReportManagementWorkspaceState &state = openLearners(1, {readingCard("r1", "kid-1", "1", 2025)});
        // Holding the reply to the PATCH keeps the submission pending for as long as the checks
        // need.
        FakeReply held = FakeReply::json(QJsonObject{{"item", selectedEvaluationCard("e1", "kid-1", "ev-1")}});
        held.heldUntilReleased();
        f().screen.backend.overrideRoute("PATCH", QStringLiteral("/v1/app/students/kid-1/report-cards/e1"), held);
        ReportSubmission submission{state.students().at(0), ManagedReportType::evaluation, {}, ReportSubmission::kSubmit,
                                    QString(), std::nullopt, std::nullopt,
                                    ReportCardRecord::fromJson(selectedEvaluationCard("e1", "kid-1", "ev-1")), {}, false, {}};
        StudentEvaluation evaluation;
        evaluation.evaluationSlug = QStringLiteral("ev-1");
        submission.source.evaluation = evaluation;
        submission.source.synced = true;
        state.enqueue(submission);
        QTRY_COMPARE(f().screen.backend.heldCount(), 1);
        QVERIFY(!f().button(QStringLiteral("report-print"))->isEnabled());
        // Calls the batch directly, past the disabled button, to show that the state itself
        // refuses. It must return at once, since the held reply is released only afterwards.
        runBatch(ReportManagementWorkspaceState::kPrint);
        QVERIFY(m_printer->jobs.isEmpty());
        f().screen.backend.releaseHeld();
        QTRY_VERIFY(!state.anyPending());
        QVERIFY(f().button(QStringLiteral("report-print"))->isEnabled());
    }
};

// The moc include below is required because a class with Q_OBJECT is defined in this source file
// rather than in a header.
KESTROVA_WIDGET_TEST_MAIN(ReportBatchRunTest)
#include "report_batch_run_test.moc"
