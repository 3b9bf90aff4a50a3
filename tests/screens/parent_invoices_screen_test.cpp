/*
 * Runs the parent invoices screen, and in some cases its controller alone, against a fake backend
 * and checks both what a parent reads and which requests went out. A case sets the backend's
 * routes first, because opening the screen starts the loading, then calls open(), waits with
 * settled() and reads the widgets through document_probe. The session and the navigator are made
 * anew for each case, while the fake service lives as long as the test object. Checks that
 * something does not happen watch for a short fixed time, and they compare request counts with a
 * count taken earlier in the same case.
 */
#include "copy_table_english.h"
#include "await_task.h"
#include "family_test_session.h"
#include "parent_document_probe.h"
#include "test_environment.h"
#include "local/sample_pdf.h"

#include "backend/api/node_api_client.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "platform/routing/navigator.h"
#include "screens/parent_invoices_controller.h"
#include "screens/parent_invoices_screen.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Ends in a slash, so a slug can be appended as it is.
const QString kStudents = QStringLiteral("/v1/app/students/");

// For "mia" this gives /v1/app/students/mia/invoices, the address of that child's whole list.
QString listPath(const QString &slug)
{
    return kStudents + slug + QStringLiteral("/invoices");
}

// For "mia", "inv-12" and "viewed" this gives /v1/app/students/mia/invoices/inv-12/viewed. The
// verb must stay the last segment, since the receipt is later picked out of the requests by its
// "/viewed" ending.
QString invoicePath(const QString &slug, const QString &invoice, const QString &verb)
{
    return listPath(slug) + QLatin1Char('/') + invoice + QLatin1Char('/') + verb;
}

// One invoice in the form the list answer carries, also passed straight to ParentInvoice::fromJson
// where a case needs cards without a request. The one line of R 90.00 and the tax of R 10.00 add
// up to the R 100.00 total. There is a tax total but no subtotal, and the card test relies on that
// when it expects a Tax row and no Subtotal row.
QJsonObject invoiceJson(const QString &slug, const QString &number, const QString &status, const QString &date,
                        bool isNew = false)
{
    QJsonObject json{{"slug", slug},       {"number", number},          {"status", status},
                     {"total", "R 100.00"}, {"balance", "R 40.00"},     {"invoice_date", date},
                     {"isUnread", isNew},  {"line_items", QJsonArray{QJsonObject{{"description", "Lessons"}, {"amount", "R 90.00"}}}},
                     {"tax_total", "R 10.00"}};
    // Only a new invoice has a share version. It is a number here, while the receipt is expected
    // to send it back as the string "3".
    if (isNew)
        json.insert("shareVersion", 3);
    return json;
}

// Wraps the invoices the way the list route answers; listOf({}) is a good answer with no invoices,
// which is different from a failed one.
FakeReply listOf(const QJsonArray &invoices)
{
    return FakeReply::json(QJsonObject{{"invoices", invoices}});
}

} // namespace

// The parent invoices screen over the node API's invoices on the fake backend, signed in as a guardian.
class ParentInvoicesScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    // Declared, like m_service, before the session that is built from it, so that it is destroyed
    // after the session.
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    // Holds the pages of the running case. It is reset first in cleanup(), before the session its
    // screens work with.
    std::unique_ptr<Navigator> m_navigator;

    FakeBackend &backend() { return m_service.backend(); }

    // Puts the screen on a fresh navigator and returns while it is still loading. `initial` holds
    // lists the caller already has, by child slug, and `focus` the invoice to look for. Calling it
    // again destroys the navigator of the call before, so a screen pointer from that call must not
    // be used any more.
    ParentInvoicesScreen *open(QList<ParentInvoiceStudent> students, QHash<QString, QList<ParentInvoice>> initial = {},
                               std::optional<QString> focus = std::nullopt)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        // A plain page lies at the bottom, so the screen is pushed over something as it would be
        // in use.
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(900, 900);
        m_navigator->show();
        auto *screen = new ParentInvoicesScreen(std::move(students), std::move(initial), std::move(focus));
        // Launched and not awaited, so the caller gets the screen at once and decides itself what
        // to wait for.
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

    // True once no child is loading and the first load is over, false after 10 seconds, so callers
    // wrap it in QVERIFY. It looks at the controller only; the widgets may follow a little later,
    // which is why the first look at them afterwards usually uses a QTRY macro.
    static bool settled(ParentInvoicesScreen *screen)
    {
        return detail::spinUntil(
            [screen] { return !screen->controller()->anyLoading() && !screen->controller()->firstLoad(); }, 10000);
    }

    // Serves both requests that viewing an invoice makes: the PDF itself and the viewed mark. A
    // case that wants another answer for one of them has to override it after this call.
    void serveInvoice(const QString &slug, const QString &invoice)
    {
        backend().overrideRoute("GET", invoicePath(slug, invoice, QStringLiteral("download")),
                                FakeReply::raw(onePagePdf(), "application/pdf"));
        backend().overrideRoute("POST", invoicePath(slug, invoice, QStringLiteral("viewed")),
                                FakeReply::json(QJsonObject{{"ok", true}}));
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row, so the
        // rows do not share a session.
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        // The kept lists are static and would outlive a case; without the reset, one case's
        // invoices could show in the next.
        ParentDocumentLists::resetForTesting();
        // The expected dates, such as "5 Mar 2025", and the English texts depend on the locale.
        // Setting it here also undoes the Afrikaans one that a case may have left behind.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    // Runs after a failed check too, so held answers and open pages do not leak into the next
    // case.
    void cleanup()
    {
        // The order matters: the pages go first, then the held answers are let go so that waiting
        // requests can end, then the remaining work settles, and only then does the session under
        // it all go.
        m_navigator.reset();
        backend().releaseHeld();
        TestEnvironment::settle();
        m_session.reset();
    }

    // An Afrikaans page reads Afrikaans from its bar down.
    void anAfrikaansPageReadsAfrikaans()
    {
        // Set before the screen is opened, so that its texts are built in Afrikaans from the
        // start.
        QLocale::setDefault(QLocale(QStringLiteral("af_ZA")));
        backend().overrideRoute("GET", listPath(QStringLiteral("mia")),
                                listOf(QJsonArray{invoiceJson("mia-new", "2", "approved", "2025-02-01", true)}));
        ParentInvoicesScreen *screen = open({{QStringLiteral("mia"), QStringLiteral("Mia")}});
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::texts(screen, "documentHeaderTitle"), QStringList{"Mia se fakture"});
        QCOMPARE(document_probe::bar(screen), (QStringList{"Fakture", "Verfris fakture", "Terug"}));
        // Without a name the probe returns every shown label, so one English text left anywhere on
        // the page fails this.
        QCOMPARE(englishCopyTexts(document_probe::texts(screen)), QStringList());
    }

    // The expected line is a list and not a string because the probe leaves out hidden labels:
    // with nothing new the line is not shown and the list is empty.
    void theHeaderNamesTheChildrenAndCountsNewInvoices_data()
    {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<int>("newOnes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("line");
        QTest::newRow("one child, one new") << QStringList{"Mia"} << 1 << "Mia’s invoices" << QStringList{"1 new invoice to view"};
        QTest::newRow("one child, none new") << QStringList{"Mia"} << 0 << "Mia’s invoices" << QStringList{};
        QTest::newRow("two children, three new")
            << QStringList{"Mia", "Sam"} << 3 << "Your family’s invoices" << QStringList{"3 new invoices to view"};
    }

    // Builds one list per child from the row, with the new invoices shared out among the children,
    // so the header has to add up over the whole family.
    void theHeaderNamesTheChildrenAndCountsNewInvoices()
    {
        QFETCH(QStringList, children);
        QFETCH(int, newOnes);
        QFETCH(QString, title);
        QFETCH(QStringList, line);
        QList<ParentInvoiceStudent> students;
        int toShare = newOnes;
        for (const QString &name : children) {
            const QString slug = name.toLower();
            students << ParentInvoiceStudent{slug, name};
            // Each child also has an old paid invoice, so a count of all invoices instead of the
            // new ones would be noticed.
            QJsonArray invoices{invoiceJson(slug + "-old", "1", "paid", "2025-01-01")};
            // The first child takes all but one of the new ones when there are two children.
            const int here = children.size() > 1 && slug == children.first().toLower() ? toShare - 1 : toShare;
            for (int at = 0; at < here; ++at)
                invoices.append(invoiceJson(QStringLiteral("%1-new-%2").arg(slug).arg(at), "2", "approved", "2025-02-01", true));
            // With three new invoices and two children, Mia takes 3 - 1 = 2, which leaves 1 for
            // Sam. An only child takes them all.
            toShare -= here;
            backend().overrideRoute("GET", listPath(slug), listOf(invoices));
        }
        ParentInvoicesScreen *screen = open(students);
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::texts(screen, "documentHeaderTitle"), QStringList{title});
        QCOMPARE(document_probe::texts(screen, "documentNewLine"), line);
        QStringList headings;
        // A heading with the child's name stands over the cards only when there is more than one
        // child.
        if (children.size() > 1)
            headings = children;
        QCOMPARE(document_probe::texts(screen, "invoiceChildHeading"), headings);
    }

    void aCardShowsTheInvoiceAsTheCentreWroteIt()
    {
        // The list answer waits: the cards are the caller's.
        backend().overrideRoute("GET", listPath("mia"), listOf({}).heldUntilReleased());
        // Five invoices go in and four cards are expected: the pending one, number 14, is not
        // shown although its date is the newest. The paid one has neither number nor date, which
        // tests the fallback title and the missing date line.
        const QList<ParentInvoice> initial{
            ParentInvoice::fromJson(invoiceJson("a", "10", "approved", "2025-03-05", true), "mia"),
            ParentInvoice::fromJson(invoiceJson("b", "11", "partial", "March 2025"), "mia"),
            ParentInvoice::fromJson(invoiceJson("c", "", "paid", ""), "mia"),
            ParentInvoice::fromJson(invoiceJson("d", "13", "refunded", "2024-01-01"), "mia"),
            ParentInvoice::fromJson(invoiceJson("e", "14", "pending", "2026-01-01"), "mia"),
        };
        // Because the caller hands over a list, the first load counts as done although the request
        // is still held. settled() is not used here, since the held answer keeps the child
        // loading.
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}}, {{"mia", initial}});
        QVERIFY(!screen->controller()->firstLoad());
        // New first, then the newest date; a date that is not ISO-8601 counts as 1970.
        QTRY_COMPARE(document_probe::texts(screen, "invoiceTitle"),
                     (QStringList{"Invoice 10", "Invoice 13", "Invoice 11", "Invoice from your centre"}));
        // In card order: approved reads "Issued", refunded has no wording of its own and reads
        // "Status unavailable", partial reads "Partly paid" and paid stays "Paid".
        QCOMPARE(document_probe::texts(screen, "invoiceStatus"), (QStringList{"Issued", "Status unavailable", "Partly paid", "Paid"}));
        // Three dates for four cards, as the invoice with an empty date shows none. An ISO date is
        // rewritten for the locale, while "March 2025" is shown as it was written.
        QCOMPARE(document_probe::texts(screen, "invoiceDate"),
                 (QStringList{"Invoice date · 5 Mar 2025", "Invoice date · 1 Jan 2024", "Invoice date · March 2025"}));
        QCOMPARE(document_probe::texts(screen, "invoiceNew"), QStringList{"NEW"});
        QCOMPARE(document_probe::texts(screen, "invoiceBalance").first(), QStringLiteral("R 40.00"));
        QCOMPARE(document_probe::texts(screen, "invoiceTotal").first(), QStringLiteral("Invoice total · R 100.00"));
        // Loading: the thin bar over its line, the cards still shown.
        QVERIFY(document_probe::texts(screen).contains(QStringLiteral("Updating invoice details…")));
        // No second refresh can be started while one is running.
        QVERIFY(!screen->refreshButton()->isEnabled());
        // What it covers opens on a click.
        auto *covers = screen->findChildren<QPushButton *>("invoiceCovers").first();
        // Searched from the button's own parent, so that the items belong to the same card as the
        // button.
        QWidget *items = covers->parentWidget()->findChild<QWidget *>("invoiceItems");
        QVERIFY(!items->isVisibleTo(screen));
        QTest::mouseClick(covers, Qt::LeftButton);
        QVERIFY(items->isVisibleTo(screen));
        QVERIFY(document_probe::texts(items).contains(QStringLiteral("Lessons")));
        QVERIFY(document_probe::texts(items).contains(QStringLiteral("Tax")));
        QVERIFY(!document_probe::texts(items).contains(QStringLiteral("Subtotal")));
    }

    void aFocusInvoiceNoLoadFindsIsReportedOnceUnlessAChildFailed_data()
    {
        QTest::addColumn<bool>("oneFails");
        QTest::newRow("every child loads") << false;
        QTest::newRow("one child fails") << true;
    }

    // The focus invoice "gone" is in neither child's list. If both lists load, the parent is told
    // once that it is no longer available. If Sam's list fails, the invoice might be in it, so
    // nothing is said about it and the failure panel shows instead.
    void aFocusInvoiceNoLoadFindsIsReportedOnceUnlessAChildFailed()
    {
        QFETCH(bool, oneFails);
        backend().overrideRoute("GET", listPath("mia"), listOf({invoiceJson("a", "10", "paid", "2025-03-05")}));
        backend().overrideRoute("GET", listPath("sam"),
                                oneFails ? FakeReply::json(QJsonObject{{"error", "down"}}, 500) : listOf({}));
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}, {"sam", "Sam"}}, {}, QStringLiteral("gone"));
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::failurePanelShown(screen), oneFails);
        QCOMPARE(m_navigator->snackBarMessage(), oneFails ? QString() : ParentInvoicesController::kNoLongerAvailable);
        // Cleared so that a message seen after the refresh can only be a second one.
        m_navigator->clearSnackBars();
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        QVERIFY(settled(screen));
        // The second load does not find "gone" either, but it stays silent, because the focus is
        // reported at most once.
        QCOMPARE(m_navigator->snackBarMessage(), QString());
    }

    // Follows one view from the click to the reload: a single download, the preview, the receipt,
    // the notice to the inbox, the forgotten list and, after closing, exactly one new list
    // request.
    void viewingAnInvoiceDownloadsOnceSendsTheReceiptAndReloads()
    {
        backend().overrideRoute("GET", listPath("mia"), listOf({invoiceJson("inv-12", "12", "approved", "2025-03-05", true)}));
        serveInvoice("mia", "inv-12");
        // Has to listen before the click, as a spy records only what is emitted after it was made.
        QSignalSpy viewed(&ActivityInboxRepository::documentViewed(), &InboxNotice::changed);
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}});
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        // Taken after the first load has settled, so what is counted beyond it comes from the
        // viewing.
        const int lists = backend().requestCount("GET", listPath("mia"));
        QPushButton *view = document_probe::viewButtons(screen).first();
        QCOMPARE(view->text(), QStringLiteral("View invoice"));
        QTest::mouseClick(view, Qt::LeftButton);
        // The second click comes straight after the first and must not start another download,
        // which the count of 1 below confirms.
        QTest::mouseClick(view, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage()), 10000);
        auto *preview = qobject_cast<ParentDocumentPreview *>(m_navigator->topPage());
        QCOMPARE(preview->titleLabel()->text(), QStringLiteral("Invoice 12"));
        QCOMPARE(backend().requestCount("GET", invoicePath("mia", "inv-12", "download")), 1);
        // Meanwhile the card reads "Opening…" and no card can be opened.
        QTRY_COMPARE(document_probe::firstView(screen), QStringLiteral("Opening… (disabled)"));

        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount("POST", invoicePath("mia", "inv-12", "viewed")), 1, 10000);
        // Kept in a local list, so that both iterators come from the same list and the found
        // receipt stays valid. The count checked just before guarantees that there is one to find.
        const QList<FakeRequest> requests = backend().requests();
        const auto receipt = std::find_if(requests.cbegin(), requests.cend(),
                                          [](const FakeRequest &request) { return request.path.endsWith("/viewed"); });
        // The whole body is compared, so an extra field would fail too. The version arrived as the
        // number 3 and goes back as the string "3".
        QCOMPARE(receipt->json().toObject(), (QJsonObject{{"shareVersion", "3"}}));
        QTRY_VERIFY(!viewed.isEmpty());
        // The notice names the sync scope of the account that is signed in.
        QCOMPARE(viewed.last().first().toString(), currentSyncScope().value_or(QString()));
        // The list was forgotten: nothing of Mia's invoices is kept.
        for (const QString &key : ParentDocumentLists::cache().savedKeys())
            QVERIFY2(!key.endsWith(QLatin1String(":mia")), qPrintable(key));

        QVERIFY(m_navigator->pop());
        // Closing the preview causes the reload.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount("GET", listPath("mia")), lists + 1, 10000);
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::firstView(screen), QStringLiteral("View invoice"));
        // spinUntil returns true as soon as its condition holds, so the negated check passes only
        // if no further list request turns up within 300 ms.
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("GET", listPath("mia")) > lists + 1; }, 300));
    }

    // The parent closes the preview while its viewed mark is still on its way: a list read before
    // the centre stored the mark would say unread, so the list is read again only once the mark
    // was answered, and then shows the invoice viewed. Shared again in a new version, it is new again.
    void aViewedInvoiceStaysViewedOverAnOlderListAnswer()
    {
        // What the backend currently knows about the invoice; the case changes it between two
        // loads.
        struct Centre
        {
            bool unread = true;
            QString version = QStringLiteral("3");
        };
        // Shared with the route's handler, which stays registered in the fake service and may
        // outlive this function's locals.
        const auto centre = std::make_shared<Centre>();
        backend().overrideRoute("GET", listPath("mia"), [centre](const FakeRequest &) {
            QJsonObject invoice = invoiceJson("inv-12", "12", "approved", "2025-03-05", centre->unread);
            // invoiceJson() has already put the number 3 in for an unread invoice; this replaces
            // it with the current version, so that the case can share the invoice again as "4".
            if (centre->unread)
                invoice.insert("shareVersion", centre->version);
            return listOf({invoice});
        });
        // Comes first because it also sets a viewed route that answers at once, which the next
        // override replaces with a held one.
        serveInvoice("mia", "inv-12");
        // The centre stores the mark when the test lets its answer go.
        backend().overrideRoute("POST", invoicePath("mia", "inv-12", QStringLiteral("viewed")),
                                FakeReply::json(QJsonObject{{"ok", true}}).heldUntilReleased());
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}});
        QVERIFY(settled(screen));
        QCOMPARE(screen->controller()->newCount(), 1);
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        const int lists = backend().requestCount("GET", listPath("mia"));
        QTest::mouseClick(document_probe::viewButtons(screen).first(), Qt::LeftButton);
        // One held answer means the mark has reached the backend and is waiting there, so the
        // preview is closed in just that gap.
        QTRY_COMPARE_WITH_TIMEOUT(backend().heldCount(), 1, 10000);
        QVERIFY(m_navigator->pop());
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("GET", listPath("mia")) > lists; }, 300));

        // Changed before the answer is let go: the reload follows the answer, and the other order
        // could let it read the invoice as still unread.
        centre->unread = false;
        QCOMPARE(backend().releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount("GET", listPath("mia")), lists + 1, 10000);
        QVERIFY(settled(screen));
        QTRY_COMPARE(screen->controller()->newCount(), 0);
        QTRY_COMPARE(document_probe::firstView(screen), QStringLiteral("View invoice"));

        // Unread again under version "4". Having viewed version "3" must not hide it, so the count
        // goes back to 1.
        centre->unread = true;
        centre->version = QStringLiteral("4");
        ErrorZone::launch(screen->controller()->load(true));
        QTRY_COMPARE(screen->controller()->newCount(), 1);
    }

    void aFailedDownloadSaysSoAndKeepsTheList()
    {
        backend().overrideRoute("GET", listPath("mia"), listOf({invoiceJson("inv-12", "12", "approved", "2025-03-05")}));
        // The reply itself arrives, but it is HTML and not a PDF, so it must count as a failed
        // download and no preview may open.
        backend().overrideRoute("GET", invoicePath("mia", "inv-12", "download"), FakeReply::raw("<html>", "text/html"));
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}});
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        QTest::mouseClick(document_probe::viewButtons(screen).first(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->snackBarMessage(), ParentInvoicesController::kOpenFailed, 10000);
        QCOMPARE(m_navigator->topPage(), screen);
        // The button is back to its normal text and enabled, since the probe would otherwise add "
        // (disabled)", so the parent can try again.
        QTRY_COMPARE(document_probe::firstView(screen), QStringLiteral("View invoice"));
    }

    void aSessionChangeWhileThePreviewIsOpenSendsNoReceipt()
    {
        backend().overrideRoute("GET", listPath("mia"), listOf({invoiceJson("inv-12", "12", "approved", "2025-03-05", true)}));
        serveInvoice("mia", "inv-12");
        ParentInvoicesScreen *screen = open({{"mia", "Mia"}});
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        // The account changes the moment the preview is on top, before its pages first show.
        QMetaObject::Connection stepped = connect(m_navigator.get(), &Navigator::stackChanged, this, [this] {
            // The stack changes for other pages too, so the account is changed only when the
            // preview is the page on top.
            if (qobject_cast<ParentDocumentPreview *>(m_navigator->topPage())) {
                SessionScopeChanges::beginCredentialChange();
                SessionScopeChanges::endCredentialChange();
            }
        });
        const int lists = backend().requestCount("GET", listPath("mia"));
        QTest::mouseClick(document_probe::viewButtons(screen).first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage()), 10000);
        // One change of account is enough; later stack changes, such as closing the preview, are
        // left alone.
        disconnect(stepped);
        auto *preview = qobject_cast<ParentDocumentPreview *>(m_navigator->topPage());
        // The pages show, and the viewed step that follows them sends nothing for the old account.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pageLabels().isEmpty(), 10000);
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("POST", invoicePath("mia", "inv-12", "viewed")) > 0; }, 500));
        QVERIFY(m_navigator->pop());
        QTRY_VERIFY(document_probe::failurePanelShown(screen));
        QVERIFY(document_probe::viewButtons(screen).isEmpty());
        // Nothing loads until the parent asks.
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("GET", listPath("mia")) > lists; }, 300));
    }

    void aRefusedListDropsTheCardsAndATimeOutKeepsThem_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("404") << true;
        QTest::newRow("time-out") << false;
    }

    // Both answers count as a failure, but only the refusal takes the cards away. After a 404 the
    // child has no list at all, while after a time-out the list the caller gave is still shown.
    // The controller runs without a screen here.
    void aRefusedListDropsTheCardsAndATimeOutKeepsThem()
    {
        QFETCH(bool, refused);
        backend().overrideRoute("GET", listPath("mia"),
                                refused ? FakeReply::json(QJsonObject{{"error", "not found"}}, 404) : FakeReply::hang());
        const QList<ParentInvoice> initial{ParentInvoice::fromJson(invoiceJson("a", "10", "paid", "2025-03-05"), "mia")};
        ParentInvoicesController controller({{"mia", "Mia"}}, {{"mia", initial}}, std::nullopt);
        NodeApiClientOptions options;
        // A hanging route never answers, so the client's own time-out has to end the request. At
        // 300 ms that is well within the 10 second wait below.
        options.receiveTimeout = std::chrono::milliseconds(300);
        // Set before start(), so that the first load already uses the client with the short
        // time-out.
        controller.setRepository(ParentInvoiceRepository(std::make_shared<NodeApiClient>(options)));
        controller.start({}, {}, {});
        QVERIFY(detail::spinUntil([&] { return !controller.anyLoading(); }, 10000));
        QVERIFY(controller.failed("mia"));
        QCOMPARE(controller.shown("mia").has_value(), !refused);
    }

    void aSessionChangeFailsEveryChildAndLoadsNothing()
    {
        backend().overrideRoute("GET", listPath("mia"), listOf({invoiceJson("a", "10", "paid", "2025-03-05")}));
        backend().overrideRoute("GET", listPath("sam"), listOf({}));
        ParentInvoicesController controller({{"mia", "Mia"}, {"sam", "Sam"}}, {}, std::nullopt);
        controller.start({}, {}, {});
        QVERIFY(detail::spinUntil([&] { return !controller.anyLoading() && !controller.firstLoad(); }, 10000));
        QVERIFY(controller.shown("mia").has_value());
        // Counts requests of every kind, so a reload of either child or anything else sent after
        // the change is noticed.
        const int requests = int(backend().requests().size());
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange();
        // Checked without waiting: the controller must have dropped both children by the time the
        // change of credentials returns.
        QVERIFY(controller.failed("mia") && controller.failed("sam"));
        QVERIFY(!controller.shown("mia") && !controller.shown("sam"));
        QVERIFY(!detail::spinUntil([&] { return int(backend().requests().size()) > requests; }, 300));
    }

    void sortingPutsNewFirstThenNewestWithUnreadableDatesLast()
    {
        // The slug also serves as the number, so the order can be read from the slugs alone.
        const auto of = [](const QString &slug, const QString &date, bool isNew = false) {
            return ParentInvoice::fromJson(invoiceJson(slug, slug, "approved", date, isNew), "mia");
        };
        // Both new ones lead, even "new-old" from 2023, which is older than all the readable dates
        // behind it. Then come "time", whose date has a time of day, "mid" and "old". "March 2025"
        // and "soon" cannot be read, so both count as equally old and keep the order they were
        // given in.
        const QList<ParentInvoice> sorted = ParentInvoicesController::sorted(
            {of("old", "2024-01-01"), of("text", "March 2025"), of("time", "2025-05-01T10:00:00Z"),
             of("new-old", "2023-01-01", true), of("mid", "2025-02-01"), of("new", "2025-06-01", true),
             of("text2", "soon")});
        QStringList order;
        for (const ParentInvoice &invoice : sorted)
            order << invoice.slug;
        QCOMPARE(order, (QStringList{"new", "new-old", "time", "mid", "old", "text", "text2"}));
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output is included below it, where the class
// is complete.
KESTROVA_WIDGET_TEST_MAIN(ParentInvoicesScreenTest)
#include "parent_invoices_screen_test.moc"
