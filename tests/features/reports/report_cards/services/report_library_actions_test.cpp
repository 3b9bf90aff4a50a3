/*
 * Drives the actions of the institution report panel, such as downloading, previewing, sharing,
 * publishing and deleting, against a fake store of cards. Each test fills the store, opens the
 * panel through LibraryFixture, starts an action directly or by a button, and then checks the
 * store, the panel's state and the snack bar message. Actions that wait for the user are launched
 * in ErrorZone so that the test can go on and close the sheet or page. Caches and shared files
 * live on disk, so init clears them before each test, and cleanup waits until no launched
 * operation is left.
 */
#include "report_library_support.h"

#include "features/reports/report_cards/services/report_card_file_service.h"
#include "platform/desktop_files.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QToolButton>

#include <algorithm>

namespace {

// Looks for a visible window only, so a sheet that was closed but not yet destroyed counts as
// gone. It returns null when there is none, and callers poll it with QTRY_VERIFY.
QDialog *libraryShareSheet()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("shareSheet") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

ReportCardRecord libraryRecord(const QJsonObject &json)
{
    return ReportCardRecord::fromJson(json);
}

} // namespace

class ReportLibraryActionsTest : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, while the fixture built on it is replaced for each test.
    // Being declared first, it is also destroyed after the fixture.
    ReportCardBackends m_fakes;
    std::unique_ptr<LibraryFixture> m_f;
    QTemporaryDir m_documents;

    // QTRY_VERIFY leaves with a plain return, which would not compile in a function that returns a
    // pointer, so it runs inside a lambda. After a timeout the failure is recorded, but the panel
    // is still returned and the test continues.
    InstitutionReportCardsPanel *openLoaded()
    {
        InstitutionReportCardsPanel *panel = m_f->open();
        [&] { QTRY_VERIFY(panel->loaded()); }();
        return panel;
    }

    QString message() const { return m_f->screen.navigator->snackBarMessage(); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<LibraryFixture>(m_fakes);
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .rmpath(QStringLiteral("REPORT_CARD_CACHE"));
        // Removes the cache together with its files, which rmpath above cannot do because it
        // deletes empty directories only. A PDF left from an earlier test would spoil the download
        // counts.
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/REPORT_CARD_CACHE"))
            .removeRecursively();
        // sharingTwiceKeepsBothCopies compares the complete file list of this folder, so an
        // earlier "x.pdf" would change the numbering it expects.
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).removeRecursively();
    }

    void cleanup()
    {
        // A sheet still open after a failed check would keep its share operation waiting, and the
        // wait for running operations below would then time out.
        if (QDialog *sheet = libraryShareSheet())
            sheet->reject();
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void aPdfIsDownloadedOncePerRevisionAndNamedFromTheCache()
    {
        QJsonObject card = libraryCard("r1", "kid-a", "Alice");
        card.insert("storagePath", "reports/one.pdf");
        m_f->store.add(card);
        InstitutionReportCardsPanel *panel = openLoaded();

        // The first call goes to the server and the second is answered from disk with the same
        // bytes, so the counter stays at 1.
        const ReportCardBinaryFile first = awaitTask(panel->downloadBinary(libraryRecord(card)));
        QCOMPARE(first.fileName, QStringLiteral("ReportCard.pdf"));
        const ReportCardBinaryFile again = awaitTask(panel->downloadBinary(libraryRecord(card)));
        QCOMPARE(again.bytes, first.bytes);
        QCOMPARE(m_f->store.downloads("r1"), 1);

        // The storage path is part of what identifies a cached PDF. Changing it makes the stored
        // copy unusable for this card and brings the count to 2.
        card.insert("storagePath", "reports/two.pdf");
        awaitTask(panel->downloadBinary(libraryRecord(card)));
        QCOMPARE(m_f->store.downloads("r1"), 2);

        // A damaged cached copy falls back to the download.
        card.insert("fileName", "Named.pdf");
        ReportCardRecord named = libraryRecord(card);
        const ReportCardCache scope = awaitTask(ReportCardCache::forStudent(QStringLiteral("kid-a")));
        // The owner and file keys must be the ones the panel itself uses. With other keys the
        // planted file would never be looked at, and the fallback would not be tested.
        const QString owner = InstitutionReportCardsPanel::pdfOwnerKey(scope.scope(), QStringLiteral("c1"), "kid-a");
        ReportCardFileService files;
        // The three bytes "%PD" are shorter than the PDF signature "%PDF", so the panel must
        // reject this copy, download again and reach a count of 3.
        awaitTask(files.cacheDownloadedFile({QStringLiteral("x.pdf"), "%PD"}, InstitutionReportCardsPanel::pdfFileKey(named), owner));
        QCOMPARE(awaitTask(panel->downloadBinary(named)).bytes, m_f->store.pdf);
        QCOMPARE(m_f->store.downloads("r1"), 3);
        // Served from the cache, a named report keeps its own name.
        QCOMPARE(awaitTask(panel->downloadBinary(named)).fileName, QStringLiteral("Named.pdf"));
        QCOMPARE(m_f->store.downloads("r1"), 3);
    }

    void aNonPdfDownloadFailsTheViewWithTheServersMessage()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice"));
        InstitutionReportCardsPanel *panel = openLoaded();
        // The reply has a success status but carries JSON instead of a PDF, so the failure is
        // found from the content.
        m_f->screen.backend.overrideRoute("GET", "/v1/app/students/kid-a/report-cards/r1/download",
                                          FakeReply::json(QJsonObject{{"message", "File missing"}}));
        // The operation ends normally although the download failed: the error goes to the snack
        // bar and is not thrown to the caller.
        awaitTask(panel->openPreview(libraryRecord(m_f->store.card("r1"))));
        QCOMPARE(message(), QStringLiteral("Could not open report card: File missing"));
    }

    void viewReportOpensThePreviewAndBackReturns()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice"));
        InstitutionReportCardsPanel *panel = openLoaded();
        // The rows may appear later than the loaded state, and at(0) below needs one to exist.
        QTRY_COMPARE(panel->rows().size(), 1);
        QAbstractButton *view = nullptr;
        for (auto *orb : panel->rows().at(0)->findChildren<DashboardActionOrb *>()) {
            if (orb->toolTip() == QLatin1String("View report"))
                view = orb;
        }
        QVERIFY(view);
        view->click();
        QTRY_VERIFY(qobject_cast<InstitutionReportPdfPreviewScreen *>(m_f->screen.navigator->topPage()));
        auto *page = qobject_cast<InstitutionReportPdfPreviewScreen *>(m_f->screen.navigator->topPage());
        QCOMPARE(page->title(), QStringLiteral("Report r1"));
        page->findChild<QToolButton *>(QStringLiteral("previewBack"))->click();
        QTRY_COMPARE(m_f->screen.navigator->topPage(), panel);

        // The preview's Back ends the view operation.
        auto ended = std::make_shared<bool>(false);
        // The task and the flag are passed as parameters because a coroutine keeps its parameters
        // in its own frame. Captures would belong to the temporary lambda, which is gone once the
        // launch statement ends.
        ErrorZone::launch([](QCoro::Task<> view, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(view);
            *done = true;
        }(panel->openPreview(libraryRecord(m_f->store.card("r1"))), ended));
        QTRY_VERIFY(qobject_cast<InstitutionReportPdfPreviewScreen *>(m_f->screen.navigator->topPage()));
        // The operation has to stay pending while the preview is open, otherwise the check after
        // maybePop would prove nothing.
        QVERIFY(!*ended);
        QVERIFY(m_f->screen.navigator->maybePop());
        QTRY_VERIFY(*ended);
        // The preview was opened twice but downloaded once, so the second opening came from the
        // cache.
        QCOMPARE(m_f->store.downloads("r1"), 1);
    }

    void sharingTwiceKeepsBothCopies()
    {
        QJsonObject card = libraryCard("r1", "kid-a", "Alice");
        card.insert("fileName", "x.pdf");
        m_f->store.add(card);
        InstitutionReportCardsPanel *panel = openLoaded();
        for (int round = 0; round < 2; ++round) {
            // Launched and not awaited, because the operation stays open with the sheet and the
            // test itself must close it.
            ErrorZone::launch(panel->shareReport(libraryRecord(card)));
            QTRY_VERIFY(libraryShareSheet());
            QCOMPARE(libraryShareSheet()->findChild<QLabel *>("shareText")->text(), QStringLiteral("Report r1"));
            libraryShareSheet()->reject();
            // Waits for the first sheet to go, since the next round would otherwise find it and
            // take it for its own.
            QTRY_VERIFY(!libraryShareSheet());
        }
        const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        // The second share must not overwrite the first, so the same name is stored as "x
        // (2).pdf".
        QCOMPARE(downloads.entryList(QDir::Files, QDir::Name), (QStringList{"x (2).pdf", "x.pdf"}));
    }

    void publishingShowsToParentsAndDraftHidesInTheirOwnRoute()
    {
        // An id and a slug with "/" stay single segments of their own route.
        QJsonObject card = libraryCard("a/../b", "kid/x", "Alice");
        m_f->store.add(card);
        InstitutionReportCardsPanel *panel = openLoaded();
        awaitTask(panel->updateReportStatus(libraryRecord(card), QStringLiteral("published"), true));
        QCOMPARE(message(), QStringLiteral("Report card updated."));
        // The panel's reload after the change may already be on its way.
        const QList<FakeRequest> requests = m_f->screen.backend.requests();
        // Searches from the newest request backwards, because a reload's GET may already follow
        // the PATCH and the last entry cannot be relied on.
        const auto patch = std::find_if(requests.crbegin(), requests.crend(),
                                        [](const FakeRequest &request) { return request.method == "PATCH"; });
        QVERIFY(patch != requests.crend());
        // Each slash inside an id is escaped, so "a/../b" becomes a%2F..%2Fb. Left raw, the dots
        // would be a step up and the change would reach another route.
        QCOMPARE(patch->rawPath, QByteArray("/v1/app/students/kid%2Fx/report-cards/a%2F..%2Fb"));
        QCOMPARE(m_f->store.card("a/../b").value("visibleToParents").toBool(), true);
        QCOMPARE(m_f->store.card("a/../b").value("status").toString(), QStringLiteral("published"));
        awaitTask(panel->updateReportStatus(libraryRecord(card), QStringLiteral("draft"), false));
        QCOMPARE(m_f->store.card("a/../b").value("visibleToParents").toBool(), false);
        // The centre's saved list follows the change.
        const ReportCardCache centre = awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:c1")));
        // Waits for the reload to show the draft before the saved rows are read, as they are
        // refreshed in the background.
        QTRY_COMPARE(panel->reports().at(0).status, QStringLiteral("draft"));
        QCOMPARE(centre.rows(QStringLiteral("institution-reports")).at(0).value("status").toString(),
                 QStringLiteral("draft"));
    }

    void aBulkPublishStopsAtTheFirstFailure()
    {
        for (int index = 1; index <= 5; ++index)
            m_f->store.add(libraryCard(QStringLiteral("r%1").arg(index), QStringLiteral("kid-%1").arg(index),
                                       QStringLiteral("Kid %1").arg(index)));
        // r3 is in the middle, so the test can tell cards handled before the failure from those
        // after it.
        m_f->store.failing.insert(QStringLiteral("r3"));
        InstitutionReportCardsPanel *panel = openLoaded();
        panel->button(QStringLiteral("Select"))->click();
        panel->button(QStringLiteral("Select all"))->click();
        const int loads = m_f->centreLoads();
        panel->button(QStringLiteral("Publish (5)"))->click();
        QTRY_VERIFY(message().startsWith(QStringLiteral("Could not update selected reports: ")));
        QStringList statuses;
        for (int index = 1; index <= 5; ++index)
            statuses.append(m_f->store.card(QStringLiteral("r%1").arg(index)).value("status").toString());
        // The cards are updated one after another in order. r1 and r2 stay published without being
        // rolled back, and r4 and r5 are never tried.
        QCOMPARE(statuses, (QStringList{"published", "published", "draft", "draft", "draft"}));
        // The selection and the mode survive the failure, so the same button can be used again at
        // once. No reload happens either.
        QCOMPARE(panel->selection().size(), 5);
        QVERIFY(panel->isSelecting());
        QCOMPARE(m_f->centreLoads(), loads);

        // Without the failure the run ends selecting, empties the selection and refreshes.
        m_f->store.failing.clear();
        panel->button(QStringLiteral("Publish (5)"))->click();
        QTRY_COMPARE(message(), QStringLiteral("5 report cards published."));
        QVERIFY(!panel->isSelecting());
        QVERIFY(panel->selection().isEmpty());
        // The successful run reloads once for the whole batch, not once for each of the five
        // cards.
        QTRY_COMPARE(m_f->centreLoads(), loads + 1);
    }

    void aBulkDeleteOfOneSpeaksInTheSingularAndDismissingDeletesNothing()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice"));
        m_f->store.add(libraryCard("r2", "kid-b", "Bob"));
        InstitutionReportCardsPanel *panel = openLoaded();
        panel->setSelecting(true);
        panel->toggleSelected(QStringLiteral("r1"));

        // No answer has been queued, so the question counts as dismissed. Nothing is deleted and
        // no message appears.
        awaitTask(panel->deleteSelected(panel->selectedReports()));
        QCOMPARE(m_f->confirm->titles, QStringList{"Delete selected reports?"});
        QCOMPARE(m_f->confirm->texts.last(),
                 QStringLiteral("Delete 1 selected reading report? This removes the saved PDFs too."));
        QCOMPARE(m_f->store.cards.size(), 2);
        QCOMPARE(message(), QString());

        // Confirms this one delete. The single-card delete further down gets no confirmation,
        // which is why r2 is still in the store at the end.
        m_f->confirm->answers = {true};
        awaitTask(panel->deleteSelected(panel->selectedReports()));
        QCOMPARE(message(), QStringLiteral("Reading report deleted."));
        QCOMPARE(m_f->store.cards.size(), 1);
        QTRY_COMPARE(panel->reports().size(), 1);
        QVERIFY(panel->selection().isEmpty());

        // One report's delete names it.
        awaitTask(panel->deleteReport(libraryRecord(m_f->store.card("r2"))));
        QCOMPARE(m_f->confirm->texts.last(), QStringLiteral("Delete \"Report r2\"? This removes the saved PDF too."));
        QCOMPARE(m_f->store.cards.size(), 1);
    }

    void anOperationEndingAfterThePanelWentShowsNothing()
    {
        m_f->store.add(libraryCard("r1", "kid-a", "Alice"));
        InstitutionReportCardsPanel *panel = openLoaded();
        m_f->screen.backend.overrideRoute("PATCH", "/v1/app/students/*",
                                          FakeReply::json(QJsonObject{{"item", libraryCard("r1", "kid-a", "Alice")}})
                                              .after(std::chrono::milliseconds(200)));
        auto ended = std::make_shared<bool>(false);
        ErrorZone::launch([](QCoro::Task<> change, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await std::move(change);
            *done = true;
        }(panel->updateReportStatus(libraryRecord(m_f->store.card("r1")), QStringLiteral("archived"), false), ended));
        // Seeing the progress message proves that the operation has begun. It is then cleared, so
        // any text found at the end must have been shown after the panel went.
        QTRY_COMPARE(message(), QStringLiteral("Updating report card..."));
        m_f->screen.navigator->clearSnackBars();
        QVERIFY(m_f->screen.navigator->pop());
        // Delivers pending deleteLater requests now, so the panel is really destroyed while its
        // operation is still waiting. If it still exists after that, it is deleted directly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_f->panel)
            delete m_f->panel.data();
        // The operation must run to its end without the panel and neither hang nor touch it, and
        // only then does the empty message mean anything.
        QTRY_VERIFY(*ended);
        QCOMPARE(message(), QString());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReportLibraryActionsTest)
#include "report_library_actions_test.moc"
