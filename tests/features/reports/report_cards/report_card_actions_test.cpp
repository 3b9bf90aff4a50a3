/*
 * Runs the report card screen's actions (delete, change status, share, download, preview) against
 * a fake backend and checks the requests, dialogs, snack bar texts and pages that follow. Each
 * test begins with the "kid-a" screen opened by init(), with recorded dialogs and a desktop
 * launcher that only notes the revealed paths. A test sets its backend routes first, then awaits
 * the action, or launches it when a sheet or page has to be used while the action is still
 * running. cleanup() closes what is left open and waits for the remaining tasks.
 */
#include "report_card_screen_support.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "backend/session/session_scope_changes.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "platform/desktop_files.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

namespace {
// Ends with a slash so that a card id or the wildcard "*" can be appended. The list itself is
// requested without that slash.
const QString kCardPath = QStringLiteral("/v1/app/students/kid-a/report-cards/");

// The slug matches the screen opened in init(), and the report type is what makes dialogs and
// messages speak of a "reading report". Other fields keep their defaults until a test sets them.
ReportCardRecord actionCard(const QString &id, const QString &title = QStringLiteral("Term report"))
{
    ReportCardRecord card;
    card.id = id;
    card.title = title;
    card.studentSlug = QStringLiteral("kid-a");
    card.reportType = QStringLiteral("reading-report");
    return card;
}


// The Content-Disposition name is where the tests' expected file names come from, in the share
// sheet, the Downloads folder and the cache.
FakeReply namedPdfReply(const QByteArray &name)
{
    FakeReply reply = FakeReply::raw(onePagePdf(), "application/pdf");
    reply.header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return reply;
}

// For "c1" this gives /v1/app/students/kid-a/report-cards/c1/download, which the wildcard route
// kCardPath + "*" is meant to cover too.
QString downloadPath(const QString &id)
{
    return kCardPath + id + QStringLiteral("/download");
}

// The share sheet now open, if any.
QDialog *openShareSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed sheet can remain a hidden top-level widget until it is deleted, so the name
        // alone would not prove that a sheet is open.
        if (widget->objectName() == QLatin1String("shareSheet") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// Answers the launcher with success. As a coroutine of its own it lets the lambda in init() record
// the path at once and return this task.
QCoro::Task<bool> revealAnswered()
{
    co_return true;
}

// Shape of the answer to a PATCH: the updated card wrapped in "item".
FakeReply cardReply(const QString &id)
{
    return FakeReply::json(QJsonObject{{"item", QJsonObject{{"id", id}, {"studentSlug", "kid-a"}, {"title", "T"},
                                                            {"reportType", "reading-report"}}}});
}
} // namespace

class ReportCardActionsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_f because the fixture is built on these backends. Members are destroyed in
    // reverse order, so the fixture goes first.
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    std::shared_ptr<RecordingReportCardDialogs> m_dialogs;
    // Plain pointer to the screen that m_f opened. It is set again in each init() and must not be
    // used once m_f has been reset.
    ReportCardScreen *m_screen = nullptr;
    QStringList m_revealed;
    // Launches `task` as a screen action would; the flag turns true once it has ended, however it
    // ends. (Counting the running tasks would also count the screen's own loads, which end at
    // their own time.)
    static std::shared_ptr<bool> launchTracked(QCoro::Task<> task)
    {
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing on purpose: its closure is a temporary that is gone after
        // this statement, while parameters live on in the coroutine frame. Task and flag are
        // therefore passed as arguments.
        ErrorZone::launch([](QCoro::Task<> inner, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            // Set up before the await, so the flag also turns true when the inner task throws or
            // the coroutine is destroyed.
            const auto mark = qScopeGuard([flag] { *flag = true; });
            co_await std::move(inner);
        }(std::move(task), done));
        return done;
    }

    // Refers to the screen from init(). Tests that open a second screen go through that screen's
    // own state().
    ReportCardScreenState &state() { return *m_screen->state(); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_dialogs = std::make_shared<RecordingReportCardDialogs>();
        m_screen = m_f->open("kid-a", m_dialogs);
        // The refresh button becomes enabled once the first load is over; starting earlier would
        // mix that load with the test's own requests.
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
        m_revealed.clear();
        // Keeps the real desktop out of the tests: opening a URL just reports success, and a
        // reveal request is noted in m_revealed.
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{[](const QUrl &) { return true; },
                                                                   [this](QString path) {
                                                                       m_revealed.append(path);
                                                                       return revealAnswered();
                                                                   }});
        // Both folders must be empty because the tests check exact file names. A leftover "Term
        // report.pdf" would push the numbering past "(2)".
        QDir(ReportCardFileService::cacheDirectory(QStringLiteral("kid-a"))).removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).removeRecursively();
    }

    void cleanup()
    {
        // A share action waits for its sheet to close, so a sheet left open by a failed test would
        // keep the task count below from reaching zero.
        if (QDialog *sheet = openShareSheet())
            sheet->reject();
        DesktopFiles::resetLauncherForTesting();
        ReportReviewDialog::setOpeningHookForTesting({});
        m_f.reset();
        // Comes after the fixture is gone, so tasks tied to the screen can end and none reaches
        // into the next test.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    // Runs the same deletion twice. Without a prepared answer the dialog counts as declined and no
    // DELETE is sent; with one true answer the request goes out and the success message appears.
    void deletingOneCard()
    {
        m_f->backend.overrideRoute("DELETE", kCardPath + "*", FakeReply::json(QJsonObject{}));
        // The title consists of blanks only, so the question falls back to "this report" in place
        // of a name.
        awaitTask(state().deleteSharedReportCard(actionCard("c1", "  ")));
        QCOMPARE(m_dialogs->titles(), QStringList{"Delete Reading Report?"});
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Delete \"this report\" from this student? This will remove the saved PDF too."));
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 0);

        m_dialogs->answers = {true};
        awaitTask(state().deleteSharedReportCard(actionCard("c1")));
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 1);
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Reading report deleted."));
    }

    void deletingTheSelection()
    {
        m_f->backend.overrideRoute("DELETE", kCardPath + "*", FakeReply::json(QJsonObject{}));
        const QList<ReportCardRecord> listed{actionCard("c1"), actionCard("c2"), actionCard("c3")};
        // The screen keeps only listed cards selected.
        QJsonArray items;
        for (const ReportCardRecord &card : listed)
            items.append(QJsonObject{{"id", card.id}, {"studentSlug", "kid-a"}, {"title", card.title}});
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kCardsRoute),
                                   FakeReply::json(QJsonObject{{"items", items}, {"canManage", true}}));
        state().refreshReportCard();
        // The cards have to be in the list before they are toggled, otherwise the selection would
        // not hold.
        QTRY_COMPARE(state().prepareView().sharedReports.size(), 3);
        state().toggleSharedSelectionMode();
        state().toggleSharedReport("c1");
        state().toggleSharedReport("c2");
        m_dialogs->answers = {true};
        awaitTask(state().deleteSelectedSharedReports(listed));
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Delete 2 selected reading reports from this student? This will remove the saved PDFs too."));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("2 reading reports deleted."));
        // Success leaves selection mode and empties the selection, which is why the second half
        // has to switch the mode on again.
        QVERIFY(!state().sharedSelectionMode() && state().selectedSharedReports().isEmpty());

        // The second delete fails: the first stays deleted, the selection stays, no list reload.
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
        // Only c2 is made to fail. The wildcard route from the start of the test still answers for
        // c1.
        m_f->backend.overrideRoute("DELETE", kCardPath + "c2", FakeReply::empty(500));
        state().toggleSharedSelectionMode();
        state().toggleSharedReport("c1");
        state().toggleSharedReport("c2");
        // Taken right before the action, so the comparison at the end shows that a failed deletion
        // requests no new list.
        const int lists = m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards"));
        m_dialogs->answers = {true};
        awaitTask(state().deleteSelectedSharedReports(listed));
        // One request from each run: c1 was sent before c2 failed.
        QCOMPARE(m_f->backend.requestCount("DELETE", kCardPath + "c1"), 2);
        // Only the prefix is fixed here; the rest is the text of the error.
        QVERIFY(m_f->navigator->snackBarMessage().startsWith(QStringLiteral("Could not delete selected reading reports: ")));
        QCOMPARE(state().selectedSharedReports(), (QSet<QString>{"c1", "c2"}));
        QCOMPARE(m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards")), lists);
    }

    // Publishing a review-managed card must go through the review dialog without a PATCH, whereas
    // archiving the same card is sent directly.
    void publishingAReviewManagedCardOpensTheReview()
    {
        m_f->backend.overrideRoute("PATCH", kCardPath + "*", cardReply("c1"));
        QList<std::pair<ManagedReportType, QString>> opened;
        // Runs for each review dialog that opens. It notes the type and card id, then rejects the
        // dialog so that the awaited action can finish.
        ReportReviewDialog::setOpeningHookForTesting([&opened](ReportReviewDialog &dialog) {
            opened.append({dialog.type(), dialog.existing() ? dialog.existing()->id : QString()});
            QCOMPARE(dialog.student().key, QStringLiteral("kid-a"));
            dialog.reject();
        });
        ReportCardRecord card = actionCard("c1");
        card.reviewManaged = true;
        awaitTask(state().updateSharedReportStatus(card, "published", true));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first, ManagedReportType::reading);
        QCOMPARE(opened.first().second, QStringLiteral("c1"));
        QCOMPARE(m_f->backend.requestCount("PATCH", kCardPath + "c1"), 0);

        // The card is still review-managed, so it is the target status that decides between dialog
        // and request.
        awaitTask(state().updateSharedReportStatus(card, "archived", false));
        QCOMPARE(m_f->backend.requestCount("PATCH", kCardPath + "c1"), 1);
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Report card updated."));

        // No managed type: nothing opens.
        for (const char *type : {"uploaded-pdf", "Reading-Report"}) {
            // The type is matched exactly, including case: "Reading-Report" is not taken for
            // "reading-report".
            card.reportType = QLatin1String(type);
            awaitTask(state().reviewOriginalReport(card));
        }
        QCOMPARE(opened.size(), 1);
    }

    void sharingAndDownloadingACard()
    {
        m_f->backend.overrideRoute("GET", downloadPath("c1"), namedPdfReply("Term report.pdf"));
        // Launched, not awaited: the action ends only after the sheet is closed, and the test has
        // to close it.
        const auto shared = launchTracked(state().shareSharedReportCard(actionCard("c1")));
        // Checked without waiting, since the task runs up to its first suspension during the
        // launch. The busy message must therefore be shown before the download begins.
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Preparing report card to share..."));
        QVERIFY(m_f->navigator->snackBarIsBusy());
        QTRY_VERIFY(openShareSheet());
        QCOMPARE(openShareSheet()->findChild<QLabel *>("shareText")->text(), QStringLiteral("Term report"));
        QCOMPARE(openShareSheet()->findChild<QLabel *>("shareFileName")->text(), QStringLiteral("Term report.pdf"));
        QVERIFY(m_f->navigator->snackBarMessage().isEmpty());
        openShareSheet()->findChild<QPushButton *>("shareClose")->click();
        // Closing the sheet is what lets the share action end.
        QTRY_VERIFY(*shared);

        // A second download lands beside the first under a free name; "Take Me There" reveals it.
        m_dialogs->answers = {true};
        awaitTask(state().downloadSharedReportCardToDevice(actionCard("c1")));
        QCOMPARE(m_dialogs->titles(), QStringList{"Download Complete"});
        QCOMPARE(m_dialogs->asked.first().text, QStringLiteral("Report card downloaded"));
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // Sharing already saved "Term report.pdf" in Downloads, so this download becomes "Term
        // report (2).pdf".
        QTRY_COMPARE(m_revealed, QStringList{QDir(downloads).filePath("Term report (2).pdf")});
        QVERIFY(QFileInfo::exists(QDir(downloads).filePath("Term report.pdf")));

        // "Close" reveals nothing; failures carry their prefix.
        awaitTask(state().downloadSharedReportCardToDevice(actionCard("c1")));
        // The single true answer was used up by the download before, so this dialog is declined
        // and the count stays at 1.
        QCOMPARE(m_revealed.size(), 1);
        // The "message" field of the error answer ends up behind the prefix of whichever action
        // failed.
        m_f->backend.overrideRoute("GET", downloadPath("c1"),
                                   FakeReply::json(QJsonObject{{"message", "Report file missing"}}, 404));
        awaitTask(state().downloadSharedReportCardToDevice(actionCard("c1")));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Could not download report card: Report file missing"));
        awaitTask(state().shareSharedReportCard(actionCard("c1")));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Could not share report card: Report file missing"));
        QVERIFY(!openShareSheet());
    }

    void viewingACardOnline()
    {
        m_f->backend.overrideRoute("GET", downloadPath("c1"), namedPdfReply("Server name.pdf"));
        // A blank title makes the page use "Report Preview", while the file name still comes from
        // the server.
        const auto viewing = launchTracked(state().openSharedReportCard(actionCard("c1", "  ")));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Loading report preview..."));
        QVERIFY(m_f->navigator->snackBarIsBusy());
        SharedReportPdfPreviewScreen *page = nullptr;
        // The assignment inside the check is repeated with each poll, so page stays null until the
        // preview is on top and is usable right after.
        QTRY_VERIFY((page = qobject_cast<SharedReportPdfPreviewScreen *>(m_f->navigator->topPage())));
        QCOMPARE(page->title(), QStringLiteral("Report Preview"));
        QCOMPARE(page->fileName(), QStringLiteral("Server name.pdf"));
        QVERIFY(m_f->navigator->snackBarMessage().isEmpty());
        QTRY_VERIFY(page->isReady());
        // Cached files are named card id, underscore, server name. viewingACardOffline relies on
        // such a file being there.
        QCOMPARE(QDir(ReportCardFileService::cacheDirectory("kid-a")).entryList(QDir::Files),
                 QStringList{"c1_Server name.pdf"});

        // The page's buttons reuse the downloaded bytes, without a busy message.
        QTest::mouseClick(page->shareButton(), Qt::LeftButton);
        QTRY_VERIFY(openShareSheet());
        QVERIFY(m_f->navigator->snackBarMessage().isEmpty());
        openShareSheet()->reject();
        m_dialogs->answers = {true};
        // Downloading writes a second file next to the one from sharing, hence "(2)" in the
        // revealed path.
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // Sharing saved the first copy.
        QTRY_COMPARE(m_revealed, QStringList{QDir(downloads).filePath("Server name (2).pdf")});
        QVERIFY(m_f->navigator->snackBarMessage().isEmpty());
        // One request serves the preview, the sharing and the download together.
        QCOMPARE(m_f->backend.requestCount("GET", downloadPath("c1")), 1);

        // Closing the page ends the action.
        m_f->navigator->pop();
        // The action stays suspended for as long as its page is open, so the flag can turn only
        // after the pop.
        QTRY_VERIFY(*viewing);
        QCOMPARE(m_f->navigator->topPage(), m_screen);
    }

    void viewingACardOffline()
    {
        // Cached by an earlier view.
        m_f->backend.overrideRoute("GET", downloadPath("c1"), namedPdfReply("Server name.pdf"));
        // The cache has to be filled within this test because init() empties it. This leaves
        // "c1_Server name.pdf" behind.
        const auto earlier = launchTracked(state().openSharedReportCard(actionCard("c1")));
        QTRY_VERIFY(qobject_cast<SharedReportPdfPreviewScreen *>(m_f->navigator->topPage()));
        m_f->navigator->pop();
        QTRY_VERIFY(*earlier);

        ReportCardScreenOptions options;
        // Limits how long the preview waits for the server. With the hanging route below, the
        // saved copy is used after 300 ms.
        options.previewLimit = std::chrono::milliseconds(300);
        auto *quick = m_f->open("kid-a", m_dialogs, options);
        m_f->backend.overrideRoute("GET", kCardPath + "*", FakeReply::hang());
        ReportCardRecord card = actionCard("c1", "Term report");
        // The surrounding blanks are trimmed for the page, giving "Stored name.pdf". The share
        // sheet further down shows the cache file's own name instead.
        card.fileName = QStringLiteral("  Stored name.pdf ");
        ErrorZone::launch(quick->state()->openSharedReportCard(card));
        SharedReportPdfPreviewScreen *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<SharedReportPdfPreviewScreen *>(m_f->navigator->topPage())));
        QCOMPARE(page->title(), QStringLiteral("Term report"));
        QCOMPARE(page->fileName(), QStringLiteral("Stored name.pdf"));
        QTRY_VERIFY(page->isReady());

        // Its buttons hand the saved copy to the desktop.
        QTest::mouseClick(page->shareButton(), Qt::LeftButton);
        QTRY_VERIFY(openShareSheet());
        // The saved copy is shared as a bare file, without the card title that the online path
        // adds as text.
        QVERIFY(!openShareSheet()->findChild<QLabel *>("shareText"));
        QCOMPARE(openShareSheet()->findChild<QLabel *>("shareFileName")->text(), QStringLiteral("c1_Server name.pdf"));
        openShareSheet()->reject();
        m_f->navigator->pop();
        QTRY_COMPARE(m_f->navigator->topPage(), quick);

        // Never viewed on this computer.
        ErrorZone::launch(quick->state()->openSharedReportCard(actionCard("c2")));
        QTRY_COMPARE(m_f->navigator->snackBarMessage(),
                     QStringLiteral("This report is not saved on this device yet. Connect to the internet and try again."));
        // No cached file exists for c2, so after the limit only the message appears and no page is
        // opened.
        QCOMPARE(m_f->navigator->topPage(), quick);
    }

    // A preview whose screen is closed during the download has to end quietly, without opening a
    // page or showing the offline message.
    void closingTheScreenWhileAPreviewLoads()
    {
        ReportCardScreenOptions options;
        options.previewLimit = std::chrono::milliseconds(300);
        auto *quick = m_f->open("kid-a", m_dialogs, options);
        // pop() below takes whatever page is on top, so the second screen must have arrived there
        // first.
        QTRY_COMPARE(m_f->navigator->topPage(), quick);
        m_f->backend.overrideRoute("GET", kCardPath + "*", FakeReply::hang());
        const auto viewing = launchTracked(quick->state()->openSharedReportCard(actionCard("c2")));
        // Waits until the download request has reached the backend, so the screen is closed in the
        // middle of loading and not before it.
        QTRY_COMPARE(m_f->backend.requestCount("GET", downloadPath("c2")), 1);
        m_f->navigator->pop();
        QTRY_VERIFY(*viewing);
        QCOMPARE(m_f->navigator->topPage(), m_screen);
        // This text would be the normal result of a hanging download for an uncached card, but its
        // screen is gone by now.
        QVERIFY(m_f->navigator->snackBarMessage() != QStringLiteral(
                    "This report is not saved on this device yet. Connect to the internet and try again."));
    }

    void viewReportOnTheTile()
    {
        const QJsonObject withFile{{"id", "c1"}, {"studentSlug", "kid-a"}, {"title", "Term report"},
                                   {"reportType", "reading-report"}, {"storagePath", "cards/c1.pdf"}};
        // Has no storagePath, which is what leaves "View report" disabled on its tile.
        const QJsonObject withoutFile{{"id", "c2"}, {"studentSlug", "kid-a"}, {"title", "Draft"}};
        m_f->backend.overrideRoute(
            "GET", QLatin1String(ReportCardScreenFixture::kCardsRoute),
            FakeReply::json(QJsonObject{{"items", QJsonArray{withFile, withoutFile}}, {"canManage", true}}));
        m_f->backend.overrideRoute("GET", downloadPath("c1"), namedPdfReply("Term report.pdf"));
        // The tiles belong to the shared segment, so it is selected before the list is loaded
        // again.
        state().setSegment("shared");
        state().refreshReportCard();
        QTRY_COMPARE(m_screen->content()->findChildren<SharedReportCardTile *>().size(), 2);
        const QList<SharedReportCardTile *> tiles = m_screen->content()->findChildren<SharedReportCardTile *>();
        // Dereferences the search result directly, so it may only be called with the id of a
        // listed card. The tiles are collected after both have appeared.
        const auto tileOf = [&tiles](const QString &id) {
            return *std::find_if(tiles.begin(), tiles.end(), [&id](SharedReportCardTile *tile) { return tile->card().id == id; });
        };
        // A card without a file has nothing to show.
        QVERIFY(!tileOf("c2")->action("View report")->isEnabled());
        QVERIFY(tileOf("c1")->action("View report")->isEnabled());
        QTest::mouseClick(tileOf("c1")->action("View report"), Qt::LeftButton);
        SharedReportPdfPreviewScreen *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<SharedReportPdfPreviewScreen *>(m_f->navigator->topPage())));
        QCOMPARE(page->title(), QStringLiteral("Term report"));
        m_f->navigator->pop();
        QTRY_COMPARE(m_f->navigator->topPage(), m_screen);
    }

    void theContentIsAtMost1200Wide()
    {
        QWidget *frame = m_screen->content();
        QVERIFY(frame && frame->objectName() == QLatin1String("ReportContent"));
        // The frame's first direct child is the column whose width is limited; the frame itself
        // follows the window.
        QWidget *column = frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
        QVERIFY(column);
        m_f->navigator->resize(1700, 760);
        // The window is wide enough for the limit to apply. The spare width is split between both
        // sides, and one pixel of difference is allowed for an odd remainder.
        QTRY_COMPARE(column->width(), 1200);
        // Centred: as much room on either side.
        QVERIFY(qAbs(column->x() - (frame->width() - column->x() - column->width())) <= 1);
        m_f->navigator->resize(1000, 760);
        QTRY_VERIFY(m_screen->content()->width() <= 1000);
        // Looked up again after the resize, so the check does not depend on the earlier column
        // widget still being the current one.
        column = m_screen->content()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
        // Below the limit the column fills the content less 32 pixels, for example 968 in a
        // content 1000 wide.
        QTRY_COMPARE(column->width(), m_screen->content()->width() - 32);
    }

    void theGeneratorScopeAndStudent()
    {
        // Must pass without throwing while the session is unchanged; the same check on the other
        // screen is expected to throw at the end.
        state().checkGeneratorScope();
        // Without learner or centre rows the session's centre name is used.
        QCOMPARE(state().reportCentreName(), state().sessionCentreName().trimmed());
        // No student row exists for "kid-a", so the grade is unset. This differs from "kid-b"
        // below, whose row holds an empty grade and gives an empty string.
        QCOMPARE(state().generatorStudent().grade, std::nullopt);

        // Inserted before the screen for "kid-b" is opened, so that its load finds the row.
        m_f->side->exec(QStringLiteral("INSERT INTO students (slug, name, studentNumber, school_grade, learning_language, "
                                       "franchise_id, online_level) VALUES ('kid-b', 'Bea', 'kid-b', '', 'en', 1, '4')"));
        auto *other = m_f->open("kid-b", m_dialogs);
        QTRY_VERIFY(other->state()->studentRow().has_value());
        QCOMPARE(other->state()->generatorStudent().grade, std::optional<QString>(QString()));
        QCOMPARE(other->state()->generatorStudent().name, QStringLiteral("Bea"));

        // From here on the open screen belongs to an earlier session, and its generator check must
        // refuse with a StateError.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY_THROWS_EXCEPTION(StateError, other->state()->checkGeneratorScope());
    }
};

// These tests click buttons and search top-level widgets, so they need a QApplication, unlike
// tests that run without a GUI.
KESTROVA_WIDGET_TEST_MAIN(ReportCardActionsTest)
#include "report_card_actions_test.moc"
