/*
 * Drives the school progress screen through a real navigator and controller against a fake family
 * service, and checks the widgets, the navigation depth and the requests that reached the service.
 * Each test fills the service with records, files or queued replies before it opens the screen,
 * because opening starts the first load. openScreen() returns after that load has settled, and
 * later actions need their own wait, since requests, dialogs and page changes finish
 * asynchronously. init() and cleanup() build and take down the session, the navigator and the
 * platform channel around each test.
 */
#include "await_task.h"
#include "../fake_reply_rows.h"
#include "family_test_session.h"
#include "school_records_fixture.h"
#include "school_widget_helpers.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "core/error_zone.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_record_editor.h"
#include "features/family/school_records/school_records_controller.h"
#include "features/family/school_records/school_report_file_view.h"
#include "platform/method_channel.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {
const QString kScreenPath = QStringLiteral("/f1/players/p1/school-records-v1");
// A single plain path segment, which the file request needs;
// aRecordIdThatIsNotOneSegmentFetchesNothing() puts \"../\" in front of it to break that.
const QString kRecordId = QStringLiteral("11111111-2222-4333-8444-555555555555");

// A saved record whose report file is `bytes` (or claims to be, with `claimed` bytes).
QJsonObject recordWithFile(const QString &id, const QByteArray &bytes, qint64 claimed = -1)
{
    // Any negative `claimed` means the real size, so a claim of zero bytes would be kept as zero.
    QJsonObject record = schoolRecord(id);
    record.insert("hasFile", true);
    // The digest is taken from `bytes` whatever size is claimed. Size and content can therefore be
    // made wrong independently: through `claimed` here, or by serving other bytes from the
    // service.
    record.insert("attachment", QJsonObject{{"fileName", "report.pdf"},
                                            {"contentType", "application/pdf"},
                                            {"bytes", claimed < 0 ? qint64(bytes.size()) : claimed},
                                            {"sha256", QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}});
    return record;
}

} // namespace

// The service, the secure storage and the bus are plain members that last for the whole run, while
// the session and the navigator are made anew for each test.
class SchoolProgressScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    // Declared before the session that is built on it, so it is destroyed later, as members go in
    // reverse order.
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    MethodChannelBus m_bus;

    // Opens the screen on top of the blank page from init(), which makes the depth 2. With
    // parentMode false the screen is in its staff form. The load must succeed, because waitIdle()
    // waits for loaded(); a test of a failing first load pushes the screen itself.
    SchoolProgressScreen *openScreen(bool parentMode = true)
    {
        auto *screen = new SchoolProgressScreen("Ava", kScreenPath, "en", parentMode);
        // This is a plain function and cannot await the push, so the task is launched and
        // waitIdle() does the waiting.
        ErrorZone::launch(m_navigator->push(screen));
        waitIdle(screen);
        return screen;
    }

    // Waits until the controller has loaded and has no work running, then lets the rebuilt widgets
    // settle so that lookups find the current ones.
    void waitIdle(SchoolProgressScreen *screen)
    {
        // Gives a load that was just launched time to start. Without it the condition could still
        // hold from the previous load and the wait would end too early.
        QTest::qWait(20);
        // On a timeout the macro returns from the enclosing function. Inside the lambda that ends
        // just the lambda, so the widgets are still settled afterwards.
        [&] { QTRY_VERIFY(screen->controller()->loaded() && !screen->controller()->busy()); }();
        settleWidgets();
    }

    // Prefers a button that is visible within `root`, since a name can occur more than once. If
    // all matches are hidden it returns the first of them, and it returns null when no button has
    // the name.
    QPushButton *button(QWidget *root, const QString &name)
    {
        const QList<QPushButton *> all = root->findChildren<QPushButton *>(name);
        for (QPushButton *candidate : all) {
            if (candidate->isVisibleTo(root))
                return candidate;
        }
        return all.isEmpty() ? nullptr : all.first();
    }

    // Answers the confirmation dialog that is open.
    void answer(bool yes)
    {
        // Hidden dialogs are skipped because one that was already answered may still be a child of
        // the navigator when the next opens; aPendingArchiveIsRetriedOrRemoved() answers three in
        // a row.
        const auto shownDialog = [this]() -> QDialog * {
            for (QDialog *candidate : m_navigator->findChildren<QDialog *>("school-confirm")) {
                if (candidate->isVisible())
                    return candidate;
            }
            return nullptr;
        };
        QDialog *dialog = nullptr;
        // The macro evaluates its expression again until it holds, so the assignment inside it
        // keeps searching and leaves the dialog in the variable once it appears.
        [&] { QTRY_VERIFY((dialog = shownDialog()) != nullptr); }();
        dialog->findChild<QPushButton *>(yes ? "confirm-yes" : "confirm-cancel")->click();
    }

private Q_SLOTS:
    void init()
    {
        // The session comes first, so it is in place before any screen can send a request.
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // A blank page at the bottom gives the depths the tests count on: 1 for this page, 2 with
        // the progress screen, 3 with the file view above it.
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(900, 1000);
        m_navigator->show();
        // Stands in for the platform's report reader. Whatever method is called, it answers with
        // one recognised row on page 1, so a report attached in the editor can be read without a
        // device.
        m_bus.setHandler(QStringLiteral("kestrova/school-report"), [](MethodCall) -> QCoro::Task<QVariant> {
            co_return QVariantMap{{"version", 1}, {"rows", QVariantList{QVariantMap{{"text", "Mathematics 75%"}, {"page", 1}}}}};
        });
        MethodChannelBus::setCurrent(&m_bus);
    }

    void cleanup()
    {
        // The navigator goes first because its pages still use the session and the channel. After
        // the widgets have settled, the bus is unregistered, and the session is dropped last.
        m_navigator.reset();
        settleWidgets();
        MethodChannelBus::setCurrent(nullptr);
        m_session.reset();
    }

    // An empty list has to lead somewhere: the overview shows its invitation, no cards are built,
    // and the add button is enabled and opens the editor.
    void noRecordsShowsTheOverviewOnly()
    {
        SchoolProgressScreen *screen = openScreen();
        QVERIFY(screen->findChild<QLabel *>("overview-heading"));
        QCOMPARE(screen->findChild<QLabel *>("overview-heading")->text(), QStringLiteral("A picture of their progress"));
        QVERIFY(screen->findChildren<QWidget *>("school-record-card").isEmpty());
        QVERIFY(button(screen, "add-school-record")->isEnabled());
        button(screen, "add-school-record")->click();
        QTRY_VERIFY(m_navigator->topPage()->findChild<SchoolRecordEditor *>());
    }

    // A pasted link is one long word: it wraps inside its card and the page keeps its width.
    void aLongWordStaysInsideThePage()
    {
        const QString link = QStringLiteral("https://school.example.org/reports/") + QString(400, QLatin1Char('x'));
        // The subject and the title are unbroken words as well, 90 and 110 letters, so the results
        // and the card heading are tested along with the notes.
        QJsonObject record = datedSchoolRecord("r1", "2026-03-01", {schoolEntry(QString(90, QLatin1Char('M')), percentage(72))});
        record.insert("notes", link);
        record.insert("title", QString(110, QLatin1Char('T')));
        m_service.schoolRecords = {record};
        m_navigator->resize(1280, 800);
        SchoolProgressScreen *screen = openScreen();
        auto *list = screen->findChild<QScrollArea *>("school-progress-list");
        QTRY_VERIFY(screen->findChild<QLabel *>("record-notes"));
        settleWidgets();
        // The content widget must fit the viewport. If a single label refused to wrap, its minimum
        // width would widen the content and the horizontal scroll range checked next would be
        // above 0.
        QVERIFY2(list->widget()->width() <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(list->widget()->width()).arg(list->viewport()->width())));
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        for (const QString &name : {QStringLiteral("record-notes"), QStringLiteral("record-title"), QStringLiteral("result-subject")})
            QVERIFY2(screen->findChild<QLabel *>(name)->width() <= 1000, qPrintable(name));
        const QLabel *notes = screen->findChild<QLabel *>("record-notes");
        // A height above two text lines shows that the link was wrapped and not cut off on one
        // line.
        QVERIFY(notes->height() > notes->fontMetrics().height() * 2);
        // Only break chances were added, once, however often the page was built.
        QCOMPARE(QString(notes->text()).remove(QChar(0x200B)), link);
        // U+200B is a zero-width space. The link has 435 characters, so at most 435 / 8 = 54 break
        // chances are allowed; adding them again on a rebuild would exceed that.
        QVERIFY(notes->text().count(QChar(0x200B)) <= link.size() / 8);
    }

    // Staff can read records and open files, but the controls for changing them are not built at
    // all, which is why the checks look for missing buttons and not disabled ones.
    void staffModeOnlyReads()
    {
        const QByteArray pdf = onePagePdf();
        m_service.schoolRecords = {recordWithFile(kRecordId, pdf)};
        m_service.schoolFiles.insert(kRecordId, pdf);
        SchoolProgressScreen *screen = openScreen(false);
        QVERIFY(!screen->findChild<QPushButton *>("add-school-record"));
        QVERIFY(!screen->findChild<QPushButton *>("school-show-all"));
        QVERIFY(!screen->findChild<QPushButton *>("record-correct"));
        QVERIFY(!screen->findChild<QPushButton *>("record-archive"));
        button(screen, "record-open-file")->click();
        QTRY_COMPARE(m_navigator->depth(), 3);
        auto *view = m_navigator->topPage()->findChild<SchoolReportFileView *>();
        QVERIFY(view);
        QCOMPARE(view->tabs()->count(), 2);
        QCOMPARE(view->tabs()->tabText(0), QStringLiteral("Report insights"));
        QCOMPARE(view->tabs()->tabText(1), QStringLiteral("Original report"));
        // The file view has a review button in parent mode, as
        // reviewingASavedFileOpensACorrection() shows, so its absence here comes from the mode.
        QVERIFY(!view->reviewButton());
    }

    // Four records cover the cases: archived and replaced, waiting for its file, replaced but not
    // archived, and current. They are supplied out of date order so that the sorting is tested
    // too.
    void theListFollowsStatusAndFilter()
    {
        QJsonObject archived = datedSchoolRecord("old", "2025-01-01", {});
        archived.insert("status", "archived");
        archived.insert("supersededBy", "r2");
        QJsonObject waiting = datedSchoolRecord("wait", "2026-05-01", {schoolEntry("Art", percentage(50))});
        waiting.insert("status", "pending-file");
        QJsonObject replaced = datedSchoolRecord("r1", "2026-02-01", {});
        replaced.insert("supersededBy", "r2");
        m_service.schoolRecords = {archived, waiting, replaced, datedSchoolRecord("r2", "2026-03-01", {schoolEntry("Maths", percentage(72))})};
        SchoolProgressScreen *screen = openScreen();
        // Replaced and archived records are hidden at first. The rest come newest first: the May
        // record that waits for its file, then the one from March.
        QCOMPARE(labelTexts(screen, "record-status"),
                 (QStringList{"File not uploaded yet", "Saved & available to authorised Vuvivovo Dereds"}));
        QCOMPARE(labelTexts(screen, "record-entry"), (QStringList{"Art: 50%", "Maths: 72%"}));
        // Both listed records can be archived, but just one of them can be corrected.
        QCOMPARE(screen->findChildren<QPushButton *>("record-archive").size(), 2);
        QCOMPARE(screen->findChildren<QPushButton *>("record-correct").size(), 1);
        button(screen, "school-show-all")->click();
        settleWidgets();
        // The two hidden records are added below, still by date: February 2026, then January 2025.
        // Having a successor decides the wording, so the archived one also reads as corrected.
        QCOMPARE(labelTexts(screen, "record-status"),
                 (QStringList{"File not uploaded yet", "Saved & available to authorised Vuvivovo Dereds",
                              "Corrected · retained in history", "Corrected · retained in history"}));
    }

    void partialAndLoadMore()
    {
        // The cursor in the reply says that more records exist, and this is what brings up both
        // the partial note and the button to load more.
        QJsonObject page{{"version", "school-records-v1"}, {"items", QJsonArray{schoolRecord("r1")}}, {"nextCursor", "c2"}, {"canManage", true}};
        // A queued reply is used once. The next request gets the service's ordinary answer, which
        // has no further cursor and so ends the partial state.
        m_service.schoolReplies["GET"] = {FakeReply::json(page)};
        SchoolProgressScreen *screen = openScreen();
        QVERIFY(screen->findChild<QLabel *>("overview-partial"));
        QVERIFY(button(screen, "school-load-more"));
        button(screen, "school-load-more")->click();
        QTest::qWait(20);
        waitIdle(screen);
        QVERIFY(!screen->findChild<QPushButton *>("school-load-more"));
        QVERIFY(!screen->findChild<QLabel *>("overview-partial"));

        // A refresh that fails after a good load must not pass off the old records as complete:
        // the partial note comes back, with an error and a retry button.
        m_service.schoolReplies["GET"] = {FakeFamilyService::refusal(500, "BROKEN")};
        ErrorZone::launch(screen->load());
        QTest::qWait(20);
        waitIdle(screen);
        QCOMPARE(labelTexts(screen, "school-error"),
                 QStringList{"Could not save or refresh right now. Any confirmed records shown are from the last refresh. Check "
                             "your connection and available storage."});
        QVERIFY(screen->findChild<QLabel *>("overview-partial"));
        QVERIFY(button(screen, "school-retry-refresh"));
    }

    // The blocked column separates refusals of the account, 401 and 403, from failures that a
    // retry may cure. The two refusals share one message.
    void theErrorPanelNamesTheFailure_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("blocked");
        const QString access = QStringLiteral("Your access changed. Reopen this child’s profile.");
        QTest::newRow("403") << FakeFamilyService::refusal(403, "FORBIDDEN") << access << true;
        QTest::newRow("401") << FakeFamilyService::refusal(401, "UNAUTHENTICATED") << access << true;
        // Here the error code in the 404 matters: it tells that the service lacks this route, and
        // the message offers a private draft.
        QTest::newRow("route missing")
            << FakeFamilyService::refusal(404, "API_ROUTE_UNAVAILABLE")
            << "School uploads need the service update. You can prepare a private draft on this device; it is not shared yet."
            << false;
        QTest::newRow("409") << FakeFamilyService::refusal(409, "CONFLICT")
                             << "This record changed. Refresh to review it; the original pending request is retained." << false;
        // The reply itself succeeds and is well formed; the version it names is what makes the
        // screen reject it.
        QTest::newRow("another version")
            << FakeReply::json(QJsonObject{{"version", "school-records-v2"}, {"items", QJsonArray{}}})
            << "The saved file or response could not be verified. Keep your original report and try again." << false;
        QTest::newRow("500") << FakeFamilyService::refusal(500, "BROKEN")
                             << "Could not save or refresh right now. Any confirmed records shown are from the last refresh. "
                                "Check your connection and available storage."
                             << false;
    }

    // Each failure reads as its own message in the error panel; a refused account also loses the
    // overview, the list and the retry, while the intro and the note stay.
    void theErrorPanelNamesTheFailure()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, blocked);
        // The record is in the service from the start but is hidden behind the queued failure. It
        // appears at the end, when the second load gets the ordinary answer.
        m_service.schoolRecords = {schoolRecord("r1")};
        m_service.schoolReplies["GET"] = {reply};
        // Pushed directly because openScreen() waits for loaded(), while this first load fails;
        // the test waits for error() instead.
        auto *screen = new SchoolProgressScreen("Ava", kScreenPath, "en", true);
        ErrorZone::launch(m_navigator->push(screen));
        QTRY_VERIFY(screen->controller()->error() && !screen->controller()->busy());
        settleWidgets();
        QCOMPARE(labelTexts(screen, "school-error"), QStringList{message});
        QCOMPARE(screen->controller()->blocked(), blocked);
        QCOMPARE(screen->findChild<QLabel *>("overview-heading") != nullptr, !blocked);
        QCOMPARE(button(screen, "school-retry-refresh") != nullptr, !blocked);
        QVERIFY(screen->findChildren<QWidget *>("school-record-card").isEmpty());
        QCOMPARE(labelTexts(screen, "school-child-name"), QStringList{"Ava"});
        QVERIFY(screen->findChild<QLabel *>("school-evidence-text"));

        // A later load that succeeds lifts the block and lists the record again.
        ErrorZone::launch(screen->load());
        QTRY_COMPARE(screen->findChildren<QWidget *>("school-record-card").size(), 1);
        QVERIFY(!screen->findChild<QLabel *>("school-error"));
    }

    // The screen is in parent mode, but the service says that the account may not manage records.
    // Correct and archive are gone, while the add button stays in place, disabled; in staff mode
    // it is missing altogether.
    void withoutManageNothingChanges()
    {
        m_service.schoolCanManage = false;
        m_service.schoolRecords = {schoolRecord("r1")};
        SchoolProgressScreen *screen = openScreen();
        QVERIFY(!screen->findChild<QPushButton *>("record-correct"));
        QVERIFY(!screen->findChild<QPushButton *>("record-archive"));
        QVERIFY(!button(screen, "add-school-record")->isEnabled());
    }

    void aFileThatDoesNotMatchDoesNotOpen_data()
    {
        QTest::addColumn<int>("claimedExtra");
        QTest::addColumn<bool>("otherBytes");
        // The record claims one byte more than is served, so the length check alone can catch it,
        // as the digest still matches.
        QTest::newRow("one byte short") << 1 << false;
        // The length is right and one byte differs, so the digest alone can catch it.
        QTest::newRow("another digest") << 0 << true;
    }

    void aFileThatDoesNotMatchDoesNotOpen()
    {
        QFETCH(int, claimedExtra);
        QFETCH(bool, otherBytes);
        const QByteArray pdf = onePagePdf();
        m_service.schoolRecords = {recordWithFile(kRecordId, pdf, pdf.size() + claimedExtra)};
        // The copy detaches when it is written to, so `pdf` and the digest computed from it keep
        // the original content.
        QByteArray served = pdf;
        if (otherBytes)
            served[served.size() - 3] = 'X';
        m_service.schoolFiles.insert(kRecordId, served);
        SchoolProgressScreen *screen = openScreen();
        QPushButton *open = button(screen, "record-open-file");
        // The second click arrives while the first is still opening the file and must be ignored;
        // the request count of 1 at the end proves it.
        open->click();
        open->click();
        QTRY_VERIFY(!screen->openingFile());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("The file could not open. Reconnect and refresh access."));
        // Still at the progress screen: the file view is not pushed before the content has been
        // checked.
        QCOMPARE(m_navigator->depth(), 2);
        QCOMPARE(m_service.requestCount("/file", "GET"), 1);
    }

    // The id would climb out of its folder if it were put into the request path. The file is
    // available under the plain id, so a request that did go out could be answered; the test
    // therefore demands that none is sent.
    void aRecordIdThatIsNotOneSegmentFetchesNothing()
    {
        const QByteArray pdf = onePagePdf();
        m_service.schoolRecords = {recordWithFile("../" + kRecordId, pdf)};
        m_service.schoolFiles.insert(kRecordId, pdf);
        SchoolProgressScreen *screen = openScreen();
        button(screen, "record-open-file")->click();
        QTRY_VERIFY(!screen->openingFile());
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(m_service.requests("/file", "GET").isEmpty());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("The file could not open. Reconnect and refresh access."));
    }

    // Follows the route from a saved file to its correction: the file view opens, its review
    // button leads to the editor, and the editor already holds the file.
    void reviewingASavedFileOpensACorrection()
    {
        const QByteArray pdf = onePagePdf();
        m_service.schoolRecords = {recordWithFile(kRecordId, pdf)};
        m_service.schoolFiles.insert(kRecordId, pdf);
        SchoolProgressScreen *screen = openScreen();
        button(screen, "record-open-file")->click();
        QTRY_COMPARE(m_navigator->depth(), 3);
        auto *view = m_navigator->topPage()->findChild<SchoolReportFileView *>();
        QVERIFY(view->reviewButton());
        QCOMPARE(view->reviewButton()->text(), QStringLiteral("Review marks for saved progress"));
        view->reviewButton()->click();
        QTRY_VERIFY(m_navigator->topPage()->findChild<SchoolRecordEditor *>());
        auto *editor = m_navigator->topPage()->findChild<SchoolRecordEditor *>();
        QVERIFY(editor->attachedFile());
        // The editor gets exactly the bytes that the service delivered, so the file need not be
        // chosen again.
        QCOMPARE(editor->attachedFile()->bytes(), pdf);
        QCOMPARE(editor->entryCount(), 1);
        // The attached report is read at once: its review opens over the editor.
        QTRY_VERIFY(m_navigator->topPage()->findChild<QWidget *>("school-report-review"));
    }

    // An archive request that fails is kept as pending. The user can send it again or remove it,
    // and removal takes effect only after confirmation.
    void aPendingArchiveIsRetriedOrRemoved()
    {
        m_service.schoolRecords = {schoolRecord(kRecordId)};
        // Two refusals are queued, one for the first attempt and one for the retry, so the request
        // is still pending when its removal is tested.
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN"), FakeFamilyService::refusal(500, "BROKEN")};
        SchoolProgressScreen *screen = openScreen();
        QVERIFY(screen->controller()->canDraft());
        button(screen, "record-archive")->click();
        answer(true);
        // Waits for both conditions, because a request may be pending while it is still being
        // sent; the retry button is used once the attempt is over.
        QTRY_VERIFY(screen->controller()->pending() && !screen->controller()->busy());
        settleWidgets();
        QCOMPARE(labelTexts(screen, "school-pending-title"), QStringList{"Archive record"});
        button(screen, "school-retry-saving")->click();
        QTRY_COMPARE(m_service.requests("/school-records-v1", "POST").size(), 2);
        QTRY_VERIFY(!screen->controller()->busy());
        settleWidgets();
        const QList<FakeRequest> posts = m_service.requests("/school-records-v1", "POST");
        // The retry must send the stored request unchanged. A body built anew could differ and
        // look like a second request.
        QCOMPARE(posts.at(0).body, posts.at(1).body);
        button(screen, "school-remove-draft")->click();
        // Cancelling has to leave the pending request alone; the same button is then used again
        // and confirmed.
        answer(false);
        settleWidgets();
        QVERIFY(screen->controller()->pending());
        button(screen, "school-remove-draft")->click();
        answer(true);
        QTRY_VERIFY(!screen->controller()->pending());
        settleWidgets();
        QVERIFY(!screen->findChild<QWidget *>("school-pending"));
    }

    void comingBackReloads()
    {
        SchoolProgressScreen *screen = openScreen();
        // Counted after opening, since the first load has already sent a request; coming back must
        // add exactly one.
        const int before = m_service.requestCount("/school-records-v1", "GET");
        // The signal is emitted directly to act out the return to the foreground, as the test
        // cannot make the platform suspend and resume the application.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(m_service.requestCount("/school-records-v1", "GET"), before + 1);
        // Lets the reload finish, so cleanup() does not take the screen down in the middle of a
        // request.
        waitIdle(screen);
    }
};

KESTROVA_WIDGET_TEST_MAIN(SchoolProgressScreenTest)
#include "school_progress_screen_test.moc"
