/*
 * Runs the parent reports screen for one student, Ana, over fake report cards and checks the shown
 * cards, the viewing of a report, failed lists and the named route that leads here. Cases add
 * cards built by shared() or fresh() before they call open(), then wait with settled() and read
 * the page through document_probe. The fake cards serve the lists and files, and a case overrides
 * a route only when it needs a held, refused or hanging answer. Two rules come back in several
 * cases: the list is reloaded only after the viewed mark is answered, and a change of account
 * empties the page.
 */
#include "copy_table_english.h"
#include "family_test_session.h"
#include "local/fake_report_cards.h"
#include "parent_document_probe.h"
#include "test_environment.h"

#include "backend/api/node_api_client.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/new_report_label.h"
#include "features/reports/report_cards/parent_document_preview.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "platform/routing/navigator.h"
#include "platform/routing/route_message_page.h"
#include "screens/parent_reports_controller.h"
#include "screens/parent_reports_screen.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "startup/app_routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// All cases use the student "ana", so the list has one fixed address.
const QString kList = QStringLiteral("/v1/app/students/ana/report-cards");

// For "r1" and "viewed" this gives /v1/app/students/ana/report-cards/r1/viewed.
QString cardPath(const QString &id, const QString &verb)
{
    return kList + QLatin1Char('/') + id + QLatin1Char('/') + verb;
}

// A report card shared with Ana's parents, with a file; `changes` replace its fields.
QJsonObject shared(const QString &id, const QJsonObject &changes = {})
{
    QJsonObject card{{"id", id},
                     {"studentSlug", "ana"},
                     {"studentName", "Ana"},
                     {"title", "Report " + id},
                     {"status", "published"},
                     {"visibleToParents", true},
                     {"storagePath", "reports/" + id + ".pdf"},
                     {"createdAt", "2025-05-04T09:00:00Z"}};
    // insert() replaces a key that is already there and adds one that is not, so a change can
    // blank the title as well as add a term. QJsonValue() is stored as a JSON null and does not
    // remove the key.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        card.insert(it.key(), it.value());
    return card;
}

// A shared card that the parents have not read yet. The unread flag and the version are set after
// the changes, so `changes` cannot alter them.
QJsonObject fresh(const QString &id, const QJsonObject &changes = {})
{
    QJsonObject card = shared(id, changes);
    card.insert("isUnread", true);
    card.insert("shareVersion", "v1");
    // A share date given by the caller is kept; otherwise it is 3 June 2025, later than the
    // creation date of 4 May, so a test can tell which of the two a card shows.
    if (!changes.contains("sharedAt"))
        card.insert("sharedAt", "2025-06-03T09:00:00Z");
    return card;
}

} // namespace

// The parent reports screen over the fake report cards, signed in as a guardian.
class ParentReportsScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    // Works on the fake service's backend. It is made anew for each case, so no card is carried
    // over.
    std::unique_ptr<FakeReportCards> m_cards;
    std::unique_ptr<Navigator> m_navigator;

    FakeBackend &backend() { return m_service.backend(); }

    // Kept apart from open() because the route test needs the navigator without a screen pushed by
    // hand. It uses the app's real routes, which pushNamed() looks names up in.
    void showNavigator()
    {
        m_navigator = std::make_unique<Navigator>(appRoutes());
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(900, 900);
        m_navigator->show();
    }

    // Opens the page for "ana"; `name` is the child's name as the caller knows it and may be
    // blank, and `focus` is the report to open at once. Each call replaces the navigator of the
    // call before.
    ParentReportsScreen *open(const QString &name = QStringLiteral("Ana"), std::optional<QString> focus = std::nullopt)
    {
        showNavigator();
        auto *screen = new ParentReportsScreen(QStringLiteral("ana"), name, std::move(focus));
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

    // There is just one list here, so one refreshing flag is enough. False after 10 seconds.
    static bool settled(ParentReportsScreen *screen)
    {
        return detail::spinUntil(
            [screen] { return !screen->controller()->refreshing() && !screen->controller()->firstLoad(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        // Needed before a case can add cards, and so before a screen asks for the list.
        m_cards = std::make_unique<FakeReportCards>(backend());
        // Forgets lists kept by an earlier case, which are static and all belong to the same
        // student.
        ParentDocumentLists::resetForTesting();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void cleanup()
    {
        // Pages go before the answers they wait for are released, and the fake cards and the
        // session go only after the remaining work has settled.
        m_navigator.reset();
        backend().releaseHeld();
        TestEnvironment::settle();
        m_cards.reset();
        m_session.reset();
    }

    // Of eight cards four may be read. A draft, an archived card, one hidden from parents and one
    // without a file are left out. These four are all marked new, so if one were let through, the
    // line would no longer read "1 new report to read".
    void onlyWhatParentsMayReadIsShownWithItsDetails()
    {
        m_cards->add(fresh("draft", {{"status", "draft"}}));
        m_cards->add(fresh("archived", {{"status", "archived"}}));
        m_cards->add(fresh("hidden", {{"visibleToParents", false}}));
        m_cards->add(fresh("fileless", {{"storagePath", QJsonValue()}}));
        // A bare number is shown as "Term 2", while "Q2" below is shown as it is. This card was
        // shared on a known date, so it shows that date and not the creation date.
        m_cards->add(fresh("t2", {{"term", "2"}, {"year", 2025}}));
        m_cards->add(shared("q2", {{"term", "Q2"}, {"createdAt", "2025-05-05T09:00:00Z"}}));
        m_cards->add(shared("dated"));
        // A title of blanks falls back to the general one. With no term, year or date, the card
        // has no details line either, which is why three lines are expected for four cards.
        m_cards->add(shared("bare", {{"createdAt", QJsonValue()}, {"title", "  "}}));
        ParentReportsScreen *screen = open();
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::texts(screen, "reportTitle"),
                     (QStringList{"Report t2", "Report q2", "Report dated", "Your child’s progress report"}));
        QCOMPARE(document_probe::texts(screen, "reportDetails"),
                 (QStringList{"Term 2 · 2025 · Shared 3 Jun 2025", "Q2 · Report date 5 May 2025", "Report date 4 May 2025"}));
        QCOMPARE(document_probe::texts(screen, "documentHeaderTitle"), QStringList{"Ana’s reports"});
        QCOMPARE(document_probe::texts(screen, "documentNewLine"), QStringList{"1 new report to read"});
        // The one new card carries the label, which only shows.
        const QList<NewReportLabel *> labels = screen->findChildren<NewReportLabel *>();
        // findChildren() returns hidden labels too, so one means that the other cards have no
        // label at all. The probe calls above have already cleared replaced cards, which would
        // otherwise be counted.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("NEW"));
        QVERIFY(labels.first()->font().bold());
        // A click on the label goes through to what lies beneath it.
        QVERIFY(labels.first()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The card that carries the report's id is two levels above the label; a change to the
        // card's layout has to keep that or change this line.
        QCOMPARE(labels.first()->parentWidget()->parentWidget()->property("reportId").toString(), QStringLiteral("t2"));
        QVERIFY(document_probe::texts(screen).contains(QStringLiteral("Questions about a report? Your centre can explain the feedback and "
                                                      "suggest what to practise at home.")));
    }

    // An Afrikaans page reads Afrikaans from its bar down.
    void anAfrikaansPageReadsAfrikaans()
    {
        QLocale::setDefault(QLocale(QStringLiteral("af_ZA")));
        m_cards->add(fresh("t2", {{"term", "2"}, {"year", 2025}}));
        ParentReportsScreen *screen = open();
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::texts(screen, "documentHeaderTitle"), QStringList{"Ana se verslae"});
        QCOMPARE(document_probe::bar(screen), (QStringList{"Verslae", "Verfris verslae", "Terug"}));
        QCOMPARE(englishCopyTexts(document_probe::texts(screen)), QStringList());
    }

    // The name comes from the caller if there is one, then from the records, and last from the
    // general wording. A record name that only repeats the student's id, with or without blanks
    // around it, does not count as a name.
    void theTitleNamesTheChildAndCountsNewReports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<int>("newOnes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("line");
        QTest::newRow("empty name, records named as the id") << "" << "ana" << 2 << "Your child’s reports"
                                                             << QStringList{"2 new reports to read"};
        QTest::newRow("empty name, records named as the id with spaces")
            << "" << " ana " << 0 << "Your child’s reports" << QStringList{};
        // The caller's name is a single blank and counts as empty, so the record's " Ana B " is
        // used, without its outer blanks.
        QTest::newRow("empty name, named records") << " " << " Ana B " << 1 << "Ana B’s reports"
                                                   << QStringList{"1 new report to read"};
        // The name the caller gave wins over the one in the records.
        QTest::newRow("given name") << " Ana " << "Other" << 0 << "Ana’s reports" << QStringList{};
    }

    void theTitleNamesTheChildAndCountsNewReports()
    {
        QFETCH(QString, name);
        QFETCH(QString, recordName);
        QFETCH(int, newOnes);
        QFETCH(QString, title);
        QFETCH(QStringList, line);
        // There are always two reports, the first `newOnes` of them unread: for 1, r0 is new and
        // r1 is not. With 0 the records still exist, so their names can still be tried.
        for (int at = 0; at < 2; ++at) {
            const QString id = QStringLiteral("r%1").arg(at);
            m_cards->add(at < newOnes ? fresh(id, {{"studentName", recordName}}) : shared(id, {{"studentName", recordName}}));
        }
        ParentReportsScreen *screen = open(name);
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::texts(screen, "documentHeaderTitle"), QStringList{title});
        QCOMPARE(document_probe::texts(screen, "documentNewLine"), line);
    }

    // Covers both outcomes of a focus: "gone" is not in the list and is reported once, while "r1"
    // is and opens without a click.
    void aFocusReportIsOpenedOrReportedMissingOnce()
    {
        m_cards->add(fresh("r1", {{"title", "Term 2 report"}}));
        ParentReportsScreen *missing = open(QStringLiteral("Ana"), QStringLiteral("gone"));
        QVERIFY(settled(missing));
        QTRY_COMPARE(m_navigator->snackBarMessage(), ParentReportsController::kNoLongerShared);
        // Without this the old message would still be there after the refresh and look like a
        // repeated one.
        m_navigator->clearSnackBars();
        QTest::mouseClick(missing->refreshButton(), Qt::LeftButton);
        QVERIFY(settled(missing));
        QCOMPARE(m_navigator->snackBarMessage(), QString());

        // This replaces the navigator that held `missing`, so that pointer is not used from here
        // on.
        open(QStringLiteral("Ana"), QStringLiteral("r1"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage()), 10000);
        QCOMPARE(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage())->titleLabel()->text(),
                 QStringLiteral("Term 2 report"));
    }

    void viewingAReportDownloadsOnceAndSendsTheReceipt()
    {
        m_cards->add(fresh("r1"));
        // Made before the click so that it catches the notice sent once the report is viewed.
        QSignalSpy viewed(&ActivityInboxRepository::documentViewed(), &InboxNotice::changed);
        ParentReportsScreen *screen = open();
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        QPushButton *view = document_probe::viewButtons(screen).first();
        QCOMPARE(view->text(), QStringLiteral("View report"));
        QTest::mouseClick(view, Qt::LeftButton);
        // A second click while the first is being handled; the download count of 1 shows that it
        // did nothing.
        QTest::mouseClick(view, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage()), 10000);
        QCOMPARE(m_cards->downloads("r1"), 1);
        QTRY_COMPARE(document_probe::firstView(screen), QStringLiteral("Opening… (disabled)"));
        // No viewed route is overridden in this case, so the fake cards answer the mark themselves
        // and the later reload finds the report read.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount("POST", cardPath("r1", "viewed")), 1, 10000);
        QTRY_VERIFY(!viewed.isEmpty());
        QCOMPARE(viewed.last().first().toString(), currentSyncScope().value_or(QString()));
        // Kept lists have keys that end in a colon and the student's id, so any list of Ana's
        // still kept would be found here.
        for (const QString &key : ParentDocumentLists::cache().savedKeys())
            QVERIFY2(!key.endsWith(QLatin1String(":ana")), qPrintable(key));
        QVERIFY(m_navigator->pop());
        // The reload finds the report read: the line and the label go.
        QTRY_VERIFY_WITH_TIMEOUT(document_probe::texts(screen, "documentNewLine").isEmpty() && settled(screen), 10000);
        const QList<NewReportLabel *> labels = screen->findChildren<NewReportLabel *>();
        // none_of is true for an empty list as well, so it does not matter whether the label was
        // removed or only hidden.
        QVERIFY(std::none_of(labels.cbegin(), labels.cend(), [screen](NewReportLabel *label) { return label->isVisibleTo(screen); }));
    }

    // The parent closes the preview while its viewed mark is still on its way: the list is read
    // again only once the centre stored the mark, so the report never shows as new again.
    void theReloadAfterThePreviewWaitsForItsViewedMark()
    {
        m_cards->add(fresh("r1"));
        // The centre stores the mark when the test lets its answer go.
        backend().overrideRoute("POST", cardPath("r1", "viewed"), FakeReply::json(QJsonObject{{"ok", true}}).heldUntilReleased());
        ParentReportsScreen *screen = open();
        QVERIFY(settled(screen));
        QCOMPARE(screen->controller()->newCount(), 1);
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        // Counted after the first load, so that a reload shows up as one more.
        const int lists = backend().requestCount("GET", kList);
        QTest::mouseClick(document_probe::viewButtons(screen).first(), Qt::LeftButton);
        // The mark has now reached the backend and waits there for its answer.
        QTRY_COMPARE_WITH_TIMEOUT(backend().heldCount(), 1, 10000);
        QVERIFY(m_navigator->pop());
        // The preview is closed but the mark is unanswered, so no list may be requested in these
        // 300 ms.
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("GET", kList) > lists; }, 300));

        // The override has taken the place of the fake's own handling of the mark, so the card,
        // the only one added, is marked read by hand. This has to come before the release, because
        // the reload follows the answer.
        m_cards->cards[0].insert("isUnread", false);
        QCOMPARE(backend().releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount("GET", kList), lists + 1, 10000);
        QVERIFY(settled(screen));
        QCOMPARE(screen->controller()->newCount(), 0);
        QTRY_VERIFY(document_probe::texts(screen, "documentNewLine").isEmpty());
    }

    void aSessionChangeWhileThePreviewIsOpenSendsNoReceipt()
    {
        m_cards->add(fresh("r1"));
        ParentReportsScreen *screen = open();
        QVERIFY(settled(screen));
        QTRY_COMPARE(document_probe::viewButtons(screen).size(), 1);
        // Changes the account as soon as the preview is on top, between the click and the first
        // page, so the viewed step finds another account than the one it started with.
        QMetaObject::Connection stepped = connect(m_navigator.get(), &Navigator::stackChanged, this, [this] {
            if (qobject_cast<ParentDocumentPreview *>(m_navigator->topPage())) {
                SessionScopeChanges::beginCredentialChange();
                SessionScopeChanges::endCredentialChange();
            }
        });
        QTest::mouseClick(document_probe::viewButtons(screen).first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentDocumentPreview *>(m_navigator->topPage()), 10000);
        disconnect(stepped);
        auto *preview = qobject_cast<ParentDocumentPreview *>(m_navigator->topPage());
        // The pages show, and the viewed step that follows them sends nothing for the old account.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pageLabels().isEmpty(), 10000);
        // Given 500 ms, as the mark would follow the pages that have just appeared.
        QVERIFY(!detail::spinUntil([&] { return backend().requestCount("POST", cardPath("r1", "viewed")) > 0; }, 500));
        QVERIFY(m_navigator->pop());
        QTRY_VERIFY(document_probe::failurePanelShown(screen));
        // The records themselves are gone from the controller, and not just the cards from the
        // page.
        QVERIFY(screen->controller()->records().isEmpty());
        QVERIFY(document_probe::viewButtons(screen).isEmpty());
    }

    void anUnauthorisedListEmptiesItAndATimeOutKeepsIt_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("401") << true;
        QTest::newRow("time-out") << false;
    }

    // Loads one report successfully and then lets the reload fail. A 401 empties the list, while a
    // time-out keeps the report that was already there; the load counts as failed in both rows.
    void anUnauthorisedListEmptiesItAndATimeOutKeepsIt()
    {
        QFETCH(bool, refused);
        m_cards->add(shared("r1"));
        ParentReportsController controller(QStringLiteral("ana"), QStringLiteral("Ana"), std::nullopt);
        NodeApiClientOptions options;
        // Lets the hanging answer fail after 300 ms instead of holding the test up.
        options.receiveTimeout = std::chrono::milliseconds(300);
        controller.setRepository(ReportCardRepository(std::make_shared<NodeApiClient>(options)));
        controller.start({}, {}, {});
        QVERIFY(detail::spinUntil([&] { return !controller.refreshing() && !controller.firstLoad(); }, 10000));
        QCOMPARE(controller.records().size(), 1);
        // Overridden only after the first load, since there has to be a report that can be kept or
        // dropped.
        backend().overrideRoute("GET", kList,
                                refused ? FakeReply::json(QJsonObject{{"message", "Unauthorised"}}, 401) : FakeReply::hang());
        // Awaited to its end, so the result can be checked without polling.
        awaitTask(controller.load(true));
        QVERIFY(controller.failed());
        QCOMPARE(controller.records().size(), refused ? 0 : 1);
    }

    void theRouteNeedsAStudentAndPassesTheFocusOn()
    {
        showNavigator();
        // No student id is given, so the route must end on a message page and not on a reports
        // screen without a student.
        ErrorZone::launch(m_navigator->pushNamed(QStringLiteral("/reportCard"), QVariantMap{{"sharedOnly", true}}));
        QTRY_VERIFY(qobject_cast<RouteMessagePage *>(m_navigator->topPage()));
        QVERIFY(document_probe::texts(m_navigator->topPage()).contains(QStringLiteral("Missing student ID")));
        // The same route with a student. "refId" becomes the screen's focus; no such report exists
        // here, as only the passing on of the values is checked.
        ErrorZone::launch(m_navigator->pushNamed(
            QStringLiteral("/reportCard"),
            QVariantMap{{"sharedOnly", true}, {"studentId", "ana"}, {"studentName", "Ana"}, {"refId", "r-7"}}));
        QTRY_VERIFY(qobject_cast<ParentReportsScreen *>(m_navigator->topPage()));
        auto *screen = qobject_cast<ParentReportsScreen *>(m_navigator->topPage());
        QCOMPARE(screen->studentId(), QStringLiteral("ana"));
        QCOMPARE(screen->refId(), std::optional<QString>(QStringLiteral("r-7")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentReportsScreenTest)
#include "parent_reports_screen_test.moc"
