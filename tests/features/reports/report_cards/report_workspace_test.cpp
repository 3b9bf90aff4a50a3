/*
 * Drives the report workspace through its real widgets against a fake backend and checks loading,
 * paging, selection, language, evaluation checks, account changes and review dialogs. A typical
 * test fills the store or overrides a route, opens the workspace, waits for the first load, then
 * clicks or types and compares the state with the text on screen. Requests finish through the
 * event loop, so results that depend on one are awaited with the QTRY macros, while effects
 * expected at once use the plain ones. The fixture is rebuilt around each test function and each
 * data row.
 */
#include "copy_table_english.h"
#include "report_workspace_support.h"
#include "test_environment.h"

#include "backend/session/session_scope_changes.h"
#include "features/reports/report_cards/management/report_workspace_lines.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The whole centre's card list. One learner's cards come from a path below that learner instead.
const QString kCentreCards = QStringLiteral("/v1/app/report-cards");

// A QSet has no defined order, so the keys are sorted before they are compared with a fixed list.
QStringList sortedKeys(const QSet<QString> &keys)
{
    QStringList list(keys.cbegin(), keys.cend());
    list.sort();
    return list;
}

// Every text `root` shows: labels, buttons, tips, fields' placeholders and drop-down items.
QStringList everyText(const QWidget *root)
{
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // Asks whether the widget would show if root itself were shown, so parts hidden inside the
        // workspace are skipped whatever the state of the window.
        if (!widget->isVisibleTo(root))
            continue;
        // Tips and accessible names are taken from each widget that passes, whatever its class;
        // many of these entries are empty strings.
        texts << widget->toolTip() << widget->accessibleName();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        else if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->placeholderText();
        else if (const auto *choice = qobject_cast<const QComboBox *>(widget)) {
            // All the items are read, not just the current one, since a closed drop-down would
            // otherwise hide an untranslated choice.
            for (int at = 0; at < choice->count(); ++at)
                texts << choice->itemText(at);
        }
    }
    return texts;
}

} // namespace

class ReportWorkspaceTest : public QObject
{
    Q_OBJECT
private:
    // The backends live as long as the test object, while the fixture that signs in on top of them
    // is replaced for each run.
    ReportCardBackends m_fakes;
    std::unique_ptr<WorkspaceFixture> m_f;

    WorkspaceFixture &f() { return *m_f; }

    // Keys are added to what the field already holds, which some tests rely on. A failed QVERIFY
    // here leaves only this helper: the test goes on, but is recorded as failed.
    void type(const QString &field, const QString &text)
    {
        auto *edit = f().shownChild<QLineEdit>(field);
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    void init() { m_f = std::make_unique<WorkspaceFixture>(m_fakes); }
    // Destroying the fixture here, before the next init(), also clears the dialog hook.
    void cleanup() { m_f.reset(); }

    // The first row's key contains slashes and dots. Sent unescaped it would spread over several
    // path segments, so the expected path has each "/" as %2F.
    void oneLearnerLoadsItsOwnCardsAndSeveralTheCentre_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("centreLoads");
        QTest::addColumn<QString>("learnerPath");
        QTest::newRow("one learner, key kept in one segment")
            << QStringList{"a/../b"} << 0 << QStringLiteral("/v1/app/students/a%2F..%2Fb/report-cards");
        QTest::newRow("several learners") << QStringList{"kid-1", "kid-2"} << 1 << QString();
        QTest::newRow("no learner") << QStringList{} << 1 << QString();
    }

    void oneLearnerLoadsItsOwnCardsAndSeveralTheCentre()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, centreLoads);
        QFETCH(QString, learnerPath);
        // The card belongs to the learner of the first row, so only that row checks the loaded
        // card and its text.
        f().store.add(selectedEvaluationCard("e1", "a/../b", "ev-1", "Term check"));
        QList<ReportStudent> learners;
        for (const QString &key : keys)
            learners.append(workspaceLearner(key, QStringLiteral("Name ") + key));
        f().open(learners);
        QTRY_VERIFY(f().loaded());
        QCOMPARE(f().requests("GET", kCentreCards), centreLoads);
        int ownLoads = 0;
        // The raw path is compared because the decoded one would no longer show whether the key's
        // slashes were escaped.
        for (const FakeRequest &request : f().screen.backend.requests()) {
            if (!learnerPath.isEmpty() && QString::fromUtf8(request.rawPath) == learnerPath)
                ++ownLoads;
        }
        // Exactly one load of the learner's own list is expected in the first row. In the other
        // rows the path is empty, nothing is counted, and 0 is compared with 0.
        QCOMPARE(ownLoads, learnerPath.isEmpty() ? 0 : 1);
        if (!learnerPath.isEmpty()) {
            QCOMPARE(f().state().reports().size(), 1);
            QCOMPARE(f().text(QStringLiteral("selected-evaluation-text")),
                     QStringLiteral("Evaluation Ready · Term check"));
        }
        QVERIFY(f().message().isEmpty());
    }

    // Runs three loads in a row: one without manage rights, one with them, and one that fails. The
    // failed one must leave both the cards and the rights of the second in place.
    void aFailedLoadKeepsTheListAndTheAccessLineFollowsCanManage()
    {
        f().store.add(selectedEvaluationCard("e1", "kid-1", "ev-1"));
        f().store.canManage = false;
        f().open(workspaceLearners(2));
        QTRY_VERIFY(f().loaded());
        QCOMPARE(f().text(QStringLiteral("report-access")),
                 QStringLiteral("Centre staff access is required. No report changes are enabled."));
        // Without the right to manage, the selection row is gone altogether, while tick boxes and
        // status buttons stay but are disabled.
        QVERIFY(!f().shownChild(QStringLiteral("report-selection-row")));
        QVERIFY(!f().workspace->selectBox(0)->isEnabled());
        QVERIFY(!f().workspace->statusButton(0, ManagedReportType::reading)->isEnabled());

        f().store.canManage = true;
        QTest::mouseClick(f().shownChild<QToolButton>(QStringLiteral("report-refresh")), Qt::LeftButton);
        QTRY_VERIFY(f().state().canManage());
        QVERIFY(!f().shownChild(QStringLiteral("report-access")));
        QVERIFY(f().workspace->statusButton(0, ManagedReportType::reading)->isEnabled());

        // From here on the centre's list answers 500 with no body, so the next refresh has nothing
        // new to show.
        f().screen.backend.overrideRoute("GET", kCentreCards, FakeReply::empty(500));
        QTest::mouseClick(f().shownChild<QToolButton>(QStringLiteral("report-refresh")), Qt::LeftButton);
        QTRY_COMPARE(f().message(), QStringLiteral("Reports could not be refreshed. Retry when connected."));
        // The single card from the earlier load is still there, and so is the right to manage: an
        // error is not read as an empty list or as lost access.
        QCOMPARE(f().state().reports().size(), 1);
        QVERIFY(f().state().canManage());
    }

    // 26 learners are one more than a page of 25 holds, which gives the smallest list with a
    // second page: 25 cards, then 1.
    void pagingFiltersAndSelection()
    {
        f().open(workspaceLearners(26));
        QTRY_VERIFY(f().loaded());
        QCOMPARE(f().workspace->cards().size(), 25);
        QCOMPARE(f().text(QStringLiteral("report-page")), QStringLiteral("Page 1 of 2"));
        QVERIFY(!f().button(QStringLiteral("report-previous"))->isEnabled());
        QTest::mouseClick(f().button(QStringLiteral("report-next")), Qt::LeftButton);
        QCOMPARE(f().text(QStringLiteral("report-page")), QStringLiteral("Page 2 of 2"));
        QCOMPARE(f().workspace->cards().size(), 1);
        QVERIFY(!f().button(QStringLiteral("report-next"))->isEnabled());

        // "Select All" takes every page.
        QTest::mouseClick(f().button(QStringLiteral("report-select-all")), Qt::LeftButton);
        // All 26 are selected although only one card is on the page now showing.
        QCOMPARE(f().state().selected().size(), 26);
        QCOMPARE(f().text(QStringLiteral("report-selected-count")), QStringLiteral("26 selected"));
        QVERIFY(f().shownChild(QStringLiteral("report-selection-note")));

        // Term and year empty the selection and keep the page.
        type(QStringLiteral("report-term"), QStringLiteral(" 2 "));
        // The blanks around the typed "2" are dropped before the term reaches the state.
        QCOMPARE(f().state().term(), QStringLiteral("2"));
        QVERIFY(f().state().selected().isEmpty());
        // The state counts pages from 0, so 1 is the page the label calls "Page 2 of 2".
        QCOMPARE(f().state().page(), 1);
        // The selection is filled again first; otherwise the year check below would pass on a
        // selection that the term had already emptied.
        QTest::mouseClick(f().button(QStringLiteral("report-select-all")), Qt::LeftButton);
        // The "x" does not get into the year: the keys 2, 0, x, 2, 5 end as 2025.
        type(QStringLiteral("report-year"), QStringLiteral("20x25"));
        QCOMPARE(f().state().year(), std::optional<qint64>(2025));
        QVERIFY(f().state().selected().isEmpty());
        QCOMPARE(f().state().page(), 1);

        // A tick selects one learner; "Clear" empties the selection.
        f().workspace->selectBox(0)->click();
        // Box 0 is the first card of the page on show. On the second page that is learner 26, not
        // learner 1.
        QCOMPARE(sortedKeys(f().state().selected()), QStringList{"kid-26"});
        QTest::mouseClick(f().button(QStringLiteral("report-clear")), Qt::LeftButton);
        QVERIFY(f().state().selected().isEmpty());

        // Searching goes back to the first page; no match shows the empty line and no paging.
        type(QStringLiteral("report-find"), QStringLiteral("LEARNER 2"));
        // The search ignores case, as the capitals still find "Learner 2". The 8 matches fit on
        // one page, so the paging row goes away as well.
        QCOMPARE(f().state().page(), 0);
        QCOMPARE(f().workspace->cards().size(), 8); // 2, 20–26
        QVERIFY(!f().shownChild(QStringLiteral("report-paging")));
        // The field now reads "LEARNER 2x", since typing adds to the earlier text, and no learner
        // matches.
        type(QStringLiteral("report-find"), QStringLiteral("x"));
        QCOMPARE(f().workspace->cards().size(), 0);
        QCOMPARE(f().text(QStringLiteral("report-no-students")), QStringLiteral("No students match this search."));
        QVERIFY(!f().shownChild(QStringLiteral("report-paging")));
    }

    // Under an Afrikaans page every text of the workspace is Afrikaans, the selection's and the
    // paging's too; a change of the page's language reads them all again.
    void theWorkspaceSpeaksItsPagesLanguage()
    {
        // The language choice is kept in a settings file inside a temporary folder, so the test
        // neither reads nor changes the user's own preferences.
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        // The page is built by hand here instead of through open(), because the language scope has
        // to wrap the page before it is pushed.
        ErrorZone::launch(f().screen.navigator->push(new QWidget));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *scope = new KestrovaLanguageScope(page, nullptr, &preferences);
        // Afrikaans is chosen before the workspace exists, so its very first texts are already
        // made under that language.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        // Both sections get a factory for an empty label, which adds no text of its own to the
        // search for English further down.
        f().workspace = new ReportManagementWorkspace(workspaceLearners(26), nullptr, nullptr, page,
                                                      [] { return new QLabel; }, [] { return new QLabel; });
        column->addWidget(f().workspace);
        // The scope is pushed rather than the page, as it holds the page.
        ErrorZone::launch(f().screen.navigator->push(scope));
        // Visibility is awaited too, because the lookups by name find nothing while the workspace
        // is hidden.
        QTRY_VERIFY(f().loaded() && f().workspace->isVisible());
        QTest::mouseClick(f().button(QStringLiteral("report-select-all")), Qt::LeftButton);
        // Generate without a term: the state keeps its line in English, the page shows it in Afrikaans.
        QTest::mouseClick(f().button(QStringLiteral("report-generate")), Qt::LeftButton);
        // The state's message is compared directly and the label separately, which shows that
        // translation happens on display and not where the line is stored.
        QCOMPARE(*f().state().message(),
                 QStringLiteral("Choose Term 1–4 and a year above before generating reports on this computer."));
        QCOMPARE(f().message(), QStringLiteral("Kies kwartaal 1–4 en ’n jaar hierbo voordat jy verslae op hierdie rekenaar skep."));
        QCOMPARE(f().text(QStringLiteral("report-workspace-title")), QStringLiteral("Rapportkaarte en assesserings"));
        QCOMPARE(f().text(QStringLiteral("report-selected-count")), QStringLiteral("26 gekies"));
        QCOMPARE(f().text(QStringLiteral("report-page")), QStringLiteral("Bladsy 1 van 2"));
        // Comparing with an empty list, rather than testing for emptiness, lets a failure report
        // the differing text.
        QCOMPARE(englishCopyTexts(everyText(f().workspace)), QStringList());

        // The texts are compared straight after the switch without waiting, so the workspace has
        // to reread them during this call. The label, the page line, a button, a drop-down item
        // and a placeholder each stand for one kind of text.
        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        QCOMPARE(f().text(QStringLiteral("report-workspace-title")), QStringLiteral("Report Cards & Assessments"));
        QCOMPARE(f().text(QStringLiteral("report-page")), QStringLiteral("Page 1 of 2"));
        QCOMPARE(f().button(QStringLiteral("report-select-all"))->text(), QStringLiteral("Select All"));
        QCOMPARE(f().shownChild<QComboBox>(QStringLiteral("report-type"))->itemText(0), QStringLiteral("Evaluation Report"));
        QCOMPARE(f().shownChild<QLineEdit>(QStringLiteral("report-find"))->placeholderText(), QStringLiteral("Find student"));
    }

    // The state's lines, whole or written from parts, read in Afrikaans as they are shown; the
    // parts that are names or numbers stay, a line of no known form stays as it is.
    void composedLinesReadInAfrikaans_data()
    {
        // Each row pairs an English line with its Afrikaans form. Fixed words are translated while
        // names, counts and years pass through: "Term 3 · 2024" becomes "kwartaal 3 · 2024". The
        // last row has no known form and must come back unchanged.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "Reports could not be refreshed. Retry when connected."
                               << "Verslae kon nie verfris word nie. Probeer weer wanneer jy gekoppel is.";
        QTest::newRow("preparing") << "Preparing Share to Parents for 3 students…" << "Deel met ouers: berei tans 3 leerders voor…";
        QTest::newRow("running") << "Print: Ann Lee · Term test" << "Druk: Ann Lee · Term test";
        QTest::newRow("ended, stopped")
            << "Stopped — 1 completed · 0 no linked parent · 2 failed · 0 skipped · 1 cancelled"
            << "Gestop — 1 voltooi · 0 sonder gekoppelde ouer · 2 misluk · 0 oorgeslaan · 1 gekanselleer";
        QTest::newRow("reviewed") << "Ann · Reading Skills Test: Ready · Shared to linked parents in Kestrova."
                                  << "Ann · Leesvaardigheidstoets: Gereed · Met gekoppelde ouers in Kestrova gedeel.";
        // Only the report type is known here. The service's own words after the colon are kept as
        // they came.
        QTest::newRow("reviewed, service's words") << "Ann · Reading Report: Server said no" << "Ann · Leesverslag: Server said no";
        QTest::newRow("generated and saved")
            << "Generated draft. Open View & Edit and Submit to mark it Ready. Saved on this computer: 2025 · Term 2."
            << "Konsep geskep. Maak Bekyk en wysig oop en dien dit in om dit as gereed te merk. Op hierdie rekenaar gestoor: "
               "2025 · kwartaal 2.";
        QTest::newRow("report label") << "Evaluation Report · Term 3 · 2024" << "Evalueringsverslag · kwartaal 3 · 2024";
        QTest::newRow("source") << "Reading Report · Evaluation …abc123" << "Leesverslag · Evaluering …abc123";
        QTest::newRow("generation problem")
            << "This evaluation needs a recorded grade and language before generating a Kestrova report."
            << "Hierdie evaluering moet ’n aangetekende graad en taal hê voordat ’n Kestrova-verslag geskep kan word.";
        // Two levels are translated in one line: the learner and report type in front, then the
        // whole problem text behind the colon.
        QTest::newRow("reviewed, generation problem")
            << "Ann · Reading Skills Test: Complete the four reading-skills scores in the evaluation first. Missing scores "
               "will not be filled with zero."
            << "Ann · Leesvaardigheidstoets: Voltooi eers die vier leesvaardigheidstellings in die evaluering. Ontbrekende "
               "tellings word nie met nul ingevul nie.";
        // Three parts are nested here: the report type, the step that failed and the error with
        // its number. The 503 is carried over into the translated sentence.
        QTest::newRow("reviewed, failed step")
            << "Ann · Reading Report: Generate PDF: Server returned HTTP 503. Refresh saved reports before retrying."
            << "Ann · Leesverslag: Skep PDF: Die bediener het HTTP 503 teruggestuur. Verfris gestoorde verslae voordat jy "
               "weer probeer.";
        QTest::newRow("failed step, service's words") << "Upload PDF: Bucket full" << "Laai PDF op: Bucket full";
        QTest::newRow("service's code") << "No linked parent. Link this learner to the parent account, then share again. "
                                           "The report is still saved."
                                        << "Geen gekoppelde ouer nie. Koppel hierdie leerder aan die ouerrekening en deel "
                                           "dan weer. Die verslag bly gestoor.";
        QTest::newRow("unknown") << "Something else happened." << "Something else happened.";
    }

    void composedLinesReadInAfrikaans()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        // The same line is then read in English, where it must come back exactly as it went in,
        // known form or not.
        QCOMPARE(reportWorkspaceLine(line, KestrovaCopy(QStringLiteral("af"))), shown);
        QCOMPARE(reportWorkspaceLine(line, KestrovaCopy(QStringLiteral("en"))), line);
    }

    void twentyFiveLearnersNeedNoPaging()
    {
        // 25 is the largest count that still fits on one page, so this guards the limit from below
        // where the 26 learners guard it from above.
        f().open(workspaceLearners(25));
        QTRY_VERIFY(f().loaded());
        QCOMPARE(f().workspace->cards().size(), 25);
        QVERIFY(!f().shownChild(QStringLiteral("report-paging")));
    }

    // Before the evaluations are fetched, a saved choice is enough to count as ready. After the
    // fetch the chosen slug must be in the list, and a refresh drops that knowledge again.
    void anUnfetchedLearnerCountsReadyUntilItsEvaluationsAreChecked()
    {
        f().store.add(selectedEvaluationCard("e1", "kid-1", "ev-1"));
        // The card names "ev-1" but the list holds only "ev-2", so the check will contradict the
        // card once it runs.
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-1"), zentaroEvaluations({"ev-2"}));
        f().open(workspaceLearners(2));
        QTRY_VERIFY(f().loaded());
        // The learners are copied out, so the same values can be asked about again after the state
        // has changed.
        const ReportStudent first = f().state().students().at(0);
        const ReportStudent second = f().state().students().at(1);
        QVERIFY(f().state().ready(first, ManagedReportType::evaluation));
        QVERIFY(!f().state().ready(second, ManagedReportType::evaluation));
        // The text is looked up inside the learner's own part, because each learner has a label
        // with this same object name.
        QCOMPARE(f().shownChild(QStringLiteral("selected-evaluation-kid-1"))->findChild<QLabel *>("selected-evaluation-text")->text(),
                 QStringLiteral("Evaluation Ready · Selected Zentaro evaluation"));
        QCOMPARE(f().shownChild(QStringLiteral("selected-evaluation-kid-2"))->findChild<QLabel *>("selected-evaluation-text")->text(),
                 QStringLiteral("Choose a synced evaluation first"));

        // The synced list no longer holds the evaluation: it needs a refresh.
        auto *box = f().shownChild<QComboBox>(QStringLiteral("report-type"));
        // Changing the index in code does not emit activated(), which Qt sends for a user's
        // choice. The signal is therefore emitted by hand, or the state would not learn of the new
        // type.
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        QCOMPARE(f().state().reportType(), ManagedReportType::evaluation);
        QTest::mouseClick(f().button(QStringLiteral("report-select-ready")), Qt::LeftButton);
        // Fetched sources alone do not mean that the run is over, so the end of the busy state is
        // awaited as well before readiness is read.
        QTRY_VERIFY(f().state().hasSources(QStringLiteral("kid-1")));
        QTRY_VERIFY(!f().state().busy());
        QVERIFY(!f().state().ready(first, ManagedReportType::evaluation));
        QVERIFY(f().state().selected().isEmpty());
        QCOMPARE(f().shownChild(QStringLiteral("selected-evaluation-kid-1"))->findChild<QLabel *>("selected-evaluation-text")->text(),
                 QStringLiteral("Evaluation needs refresh · Selected Zentaro evaluation"));

        // The refresh forgets the fetched list during the click itself. Learner 1 still has the
        // saved card, so with nothing left to contradict it the report counts as ready again.
        QTest::mouseClick(f().shownChild<QToolButton>(QStringLiteral("report-refresh")), Qt::LeftButton);
        QVERIFY(!f().state().hasSources(QStringLiteral("kid-1")));
        // The loading flag is already down right after the click, so waiting for loaded() would
        // not show when this refresh has finished.
        QVERIFY(!f().state().loading());
        QVERIFY(f().state().ready(first, ManagedReportType::evaluation));
    }

    // Four learners have the same saved choice but get four different answers: two errors, a list
    // with the evaluation and a list without it. Only the third may be selected, and only the
    // first two count as failures.
    void selectReadyLeavesOutFailedChecks()
    {
        for (int i = 1; i <= 4; ++i)
            f().store.add(selectedEvaluationCard(QStringLiteral("e%1").arg(i), QStringLiteral("kid-%1").arg(i), "ev-1"));
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-1"), FakeReply::empty(500));
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-2"), FakeReply::empty(503));
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-3"), zentaroEvaluations({"ev-1"}));
        f().screen.backend.overrideRoute("GET", zentaroListPath("kid-4"), zentaroEvaluations({"ev-9"}));
        f().open(workspaceLearners(4));
        QTRY_VERIFY(f().loaded());
        f().state().setReportType(ManagedReportType::evaluation);
        // Started without waiting for its end, so the busy text and the disabled controls can be
        // seen before the replies arrive.
        ErrorZone::launch(f().state().selectReady());
        QVERIFY(f().state().busy());
        QCOMPARE(f().message(), QStringLiteral("Checking synced Zentaro evaluations…"));
        QVERIFY(!f().button(QStringLiteral("report-select-all"))->isEnabled());
        QVERIFY(!f().shownChild<QComboBox>(QStringLiteral("report-type"))->isEnabled());
        QTRY_VERIFY(!f().state().busy());
        QCOMPARE(sortedKeys(f().state().selected()), QStringList{"kid-3"});
        // The filter for ready reports is on after the run, along with the selection.
        QVERIFY(f().state().readyOnly());
        QCOMPARE(f().message(), QStringLiteral("2 Zentaro checks failed; those reports were not selected."));
        QVERIFY(f().workspace->resultsCard());
        const ReportBatchResult &result = f().workspace->resultsCard()->result();
        // Learner 4 is not counted: that check worked and simply did not find the evaluation. So 2
        // failed, 1 was selected and 1 was left out.
        QCOMPARE(result.failed(), 2);
        // The failures are listed as results with the learner and the step, starting with learner
        // 1.
        QCOMPARE(result.entries.first().identity.description(), QStringLiteral("Learner 1 · Zentaro evaluations"));
        QCOMPARE(result.entries.first().identity.action.toString(), QStringLiteral("Check sync"));

        // Reading types select at once, without asking the network.
        const int asked = int(f().screen.backend.requests().size());
        // The request count is taken before the type changes, so a request caused by either the
        // change or the selection would show up. The selection ends empty because the store holds
        // no reading reports.
        f().state().setReportType(ManagedReportType::reading);
        awaitTask(f().state().selectReady());
        QVERIFY(f().state().selected().isEmpty());
        QCOMPARE(int(f().screen.backend.requests().size()), asked);
    }

    // Loads and selects first, so that there is something to lose when the session changes.
    void anAccountChangeEmptiesAndLocksTheWorkspace()
    {
        f().store.add(selectedEvaluationCard("e1", "kid-1", "ev-1"));
        f().open(workspaceLearners(2));
        QTRY_VERIFY(f().loaded());
        QTest::mouseClick(f().button(QStringLiteral("report-select-all")), Qt::LeftButton);
        // The signal is sent directly and the checks follow without waiting: cards, selection and
        // access must be gone before the event loop runs again.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(f().message(), QStringLiteral("The active account changed. Reopen reports from the current Centre."));
        QVERIFY(f().state().reports().isEmpty());
        QVERIFY(f().state().selected().isEmpty());
        // This state is no longer current, and the message asks for the reports to be reopened
        // instead of loading the new account's data into it.
        QVERIFY(!f().state().current());
        QCOMPARE(f().text(QStringLiteral("report-access")),
                 QStringLiteral("Centre staff access is required. No report changes are enabled."));
        QVERIFY(!f().workspace->statusButton(0, ManagedReportType::evaluation)->isEnabled());

        // Nothing reaches the network any more; the filters still answer.
        const int loads = f().requests("GET", kCentreCards);
        // The refresh button is still there to click, but the request count must not move, and the
        // emptied list stays empty.
        QTest::mouseClick(f().shownChild<QToolButton>(QStringLiteral("report-refresh")), Qt::LeftButton);
        QCOMPARE(f().requests("GET", kCentreCards), loads);
        QVERIFY(f().state().reports().isEmpty());
        // The same condition shows up in two ways: check() throws, while opening a review just
        // ends with false and no dialog.
        QVERIFY_THROWS_EXCEPTION(StateError, f().state().check());
        QVERIFY(!awaitTask(f().state().open(f().state().students().at(0), ManagedReportType::reading)));
        // Searching works on the learners handed over at the start, so it needs no session: one of
        // the two remains.
        type(QStringLiteral("report-find"), QStringLiteral("Learner 2"));
        QCOMPARE(f().workspace->cards().size(), 1);
    }

    // Three learners are selected, the first dialog is accepted and the second rejected.
    // Acceptance leads on to the next learner, rejection ends the walk, so the third is never
    // opened.
    void viewAndEditWalksTheSelectionWhileDialogsCloseWithTrue()
    {
        f().store.add(selectedEvaluationCard("e1", "kid-2", "ev-7"));
        f().open(workspaceLearners(4));
        QTRY_VERIFY(f().loaded());
        for (int index : {0, 1, 3})
            f().workspace->selectBox(index)->click();
        // Typing a term empties the selection, so the same boxes are ticked again afterwards.
        // Without the second loop there would be nothing to walk through.
        type(QStringLiteral("report-term"), QStringLiteral("3"));
        for (int index : {0, 1, 3})
            f().workspace->selectBox(index)->click();
        QStringList seen;
        QList<ReportReviewOptions> given;
        // The hook closes each dialog as it opens, so the walk runs without a user. The list size
        // tells the dialogs apart: 1 during the first, 2 during the second.
        ReportReviewDialog::setOpeningHookForTesting([&seen, &given](ReportReviewDialog &dialog) {
            seen.append(dialog.student().key);
            given.append(dialog.options());
            if (seen.size() == 1)
                dialog.accept();
            else
                dialog.reject();
        });
        QTest::mouseClick(f().button(QStringLiteral("report-view-edit")), Qt::LeftButton);
        // The walk goes on from one dialog to the next through the event loop, so its end is
        // awaited before the lists are read.
        QTRY_VERIFY(!f().state().reviewing());
        QCOMPARE(seen, (QStringList{"kid-1", "kid-2"}));
        // The position counts within the 3 selected learners, not within all 4 on the page.
        QCOMPARE(given.at(0).position, std::optional<QString>("1 of 3"));
        QCOMPARE(given.at(1).position, std::optional<QString>("2 of 3"));
        // The second learner's saved card supplies the chosen evaluation, and the typed term is
        // passed on as the default.
        QCOMPARE(given.at(1).selectedEvaluationSlug, std::optional<QString>("ev-7"));
        QCOMPARE(given.at(1).defaultTerm, QStringLiteral("3"));
        QCOMPARE(given.at(1).savedCards.size(), 1);
        QVERIFY(!given.at(1).queued);
        QVERIFY(given.at(1).queue);
        QVERIFY(f().button(QStringLiteral("report-view-edit"))->isEnabled());

        // A status button opens one dialog, without a position.
        seen.clear();
        given.clear();
        // Index 2 is learner 3, who was not in the selection: a status button works for its own
        // card alone.
        QTest::mouseClick(f().workspace->statusButton(2, ManagedReportType::skills), Qt::LeftButton);
        QTRY_COMPARE(seen, QStringList{"kid-3"});
        QVERIFY(!given.at(0).position);
    }

    // Leaves a dialog open on purpose and then removes the page below it, to check the order in
    // which they go away.
    void anOpenReviewGoesWithTheWorkspace()
    {
        f().open(workspaceLearners(1));
        QTRY_VERIFY(f().loaded());
        QPointer<ReportReviewDialog> open;
        // This hook only remembers the dialog and does not close it. The guarded pointer turns
        // null once the dialog is deleted.
        ReportReviewDialog::setOpeningHookForTesting([&open](ReportReviewDialog &dialog) { open = &dialog; });
        QTest::mouseClick(f().workspace->statusButton(0, ManagedReportType::reading), Qt::LeftButton);
        QTRY_VERIFY(open);
        // The dialog works with the workspace's service: closing the page closes it too.
        f().screen.navigator->pop();
        // Deletion may come later than the pop, so both pointers are awaited. The workspace
        // pointer turns null only when the object is really gone, not when it is merely hidden.
        QTRY_VERIFY(!f().workspace);
        QTRY_VERIFY(!open);
    }

    // The factories count their calls, which shows when a section builds its view and whether an
    // old view is used again.
    void theSectionsMakeTheirViewsOnlyWhenOpened()
    {
        int libraries = 0;
        int histories = 0;
        f().open(workspaceLearners(1),
                 [&libraries]() -> QWidget * {
                     ++libraries;
                     return new QLabel(QStringLiteral("library"));
                 },
                 [&histories]() -> QWidget * {
                     ++histories;
                     return new QLabel(QStringLiteral("history"));
                 });
        QTRY_VERIFY(f().loaded());
        QCOMPARE(libraries, 0);
        QCOMPARE(histories, 0);
        QVERIFY(!f().workspace->library());
        auto *toggle = f().shownChild<QToolButton>(QStringLiteral("report-library-section-toggle"));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Saved report library & uploaded PDFs"));
        // In a button's text a single "&" marks a shortcut key, so it is doubled to appear once.
        // The accessible name is read as it stands and keeps the single one.
        QCOMPARE(toggle->text(), QStringLiteral("Saved report library && uploaded PDFs"));
        toggle->click();
        QCOMPARE(libraries, 1);
        // The view is built during the click, but being visible may take until the section has
        // been laid out, hence the wait.
        QTRY_VERIFY(f().workspace->library() && f().workspace->library()->isVisible());
        QCOMPARE(histories, 0);
        toggle->click();
        // Closing the section lets go of the view instead of hiding it, so opening it again calls
        // the factory a second time.
        QVERIFY(!f().workspace->library());
        toggle->click();
        QCOMPARE(libraries, 2);
        // The two sections are independent: opening the history makes one history view and leaves
        // the library count alone.
        f().shownChild<QToolButton>(QStringLiteral("report-history-section-toggle"))->click();
        QCOMPARE(histories, 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it, or its meta-object code would not be compiled in.
KESTROVA_WIDGET_TEST_MAIN(ReportWorkspaceTest)
#include "report_workspace_test.moc"
