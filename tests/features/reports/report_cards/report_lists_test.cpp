/*
 * Tests the centre's report card list, the read receipt for a shared card and the short-lived
 * lists kept for parents, all against a fake HTTP backend. A test sets the reply for a route, runs
 * the code under test through awaitTask, then compares the result, the cached rows and the
 * requests the backend recorded. Config, session, preferences, saved lists and the clock are
 * shared beyond a single test, so init() sets them up before a test function or data row and
 * cleanup() resets the config, session and clock afterwards. Tests that need time to pass move the
 * clock instead of waiting.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/reports/invoices/parent_invoice_repository.h"
#include "features/reports/report_cards/services/institution_reports.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// The default title shows up in the expected keys below: a card made without a title of its own
// reads as "y/a1/Term report".
QJsonObject listedCard(const QString &id, const QString &slug, const QString &title = QStringLiteral("Term report"))
{
    return QJsonObject{{"id", id}, {"studentSlug", slug}, {"title", title}, {"reportType", "reading-report"}};
}

// Joins id, learner and title, as in "x/a1/new", and keeps the list order. One comparison then
// checks which cards are present, whose they are, which title they carry and where they stand.
QStringList cardKeys(const QList<ReportCardRecord> &cards)
{
    QStringList keys;
    for (const ReportCardRecord &card : cards)
        keys << card.id + QLatin1Char('/') + card.studentSlug + QLatin1Char('/') + card.title;
    return keys;
}

// Reads the centre's section back from the cache and turns the rows into records, so it suits only
// stored rows that ReportCardRecord::fromJson accepts.
QStringList rowKeys(const ReportCardCache &cache)
{
    QList<ReportCardRecord> cards;
    for (const QVariantMap &row : cache.rows(kInstitutionReportsSection))
        cards << ReportCardRecord::fromJson(QJsonObject::fromVariantMap(row));
    return cardKeys(cards);
}

// A card a parent has not opened since it was shared with them.
ReportCardRecord newlyShared()
{
    // Status, visibility, unread flag, file path and share version are all conditions for sending
    // a read receipt. readReceipt() spoils one of them at a time and expects silence, so a default
    // changed here can make those rows pass for the wrong reason.
    ReportCardRecord card;
    card.id = QStringLiteral("c1");
    card.studentSlug = QStringLiteral("kid-1");
    card.status = QStringLiteral("published");
    card.visibleToParents = true;
    card.isUnread = true;
    card.storagePath = QStringLiteral("cards/c1.pdf");
    card.shareVersion = QStringLiteral("v3");
    return card;
}

// Matches the end of the path. "/report-cards" counts the lists of all children and would count
// the centre's own route too, while "/k1/report-cards" counts one child's list.
int requestsTo(const FakeBackend &backend, const QString &suffix)
{
    int count = 0;
    for (const FakeRequest &request : backend.requests())
        count += request.path.endsWith(suffix) ? 1 : 0;
    return count;
}

} // namespace

class ReportListsTest : public QObject
{
    Q_OBJECT
private:
    // One backend serves the whole run, so without the reset() in init() the requests of one test
    // would still be counted in the next.
    FakeBackend m_cloud;
    // The configuration as it was before the first test. init() changes a copy of it and cleanup()
    // restores it.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Owns the signed-in session between init() and cleanup().
    std::unique_ptr<SessionManager> m_manager;

    // Picks out the calls below a learner's path. The centre's list lives at
    // "/v1/app/report-cards" and is left out, so a size of 0 means that no receipt or parent list
    // was requested.
    QList<FakeRequest> studentRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/")))
                found.append(request);
        }
        return found;
    }

    // The centre's list is cached through forStudent() as well, with "institution:c9" in the place
    // of a learner's slug.
    ReportCardCache centreCache() { return awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:c9"))); }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        // Starts from the saved values, not the current ones, so overrides never pile up from test
        // to test. The origin is replaced before the sign-in, which keeps later calls on the fake
        // backend.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        Preferences::instance().clear();
        ParentDocumentLists::resetForTesting();
        // A fixed start time makes ages exact: the tests on saved lists advance from here by whole
        // minutes.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }

    void cleanup()
    {
        // The runtime is reset while the manager still exists, and the manager is released after
        // that. Keep this order when adding steps.
        Clock::reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- the centre's list -----------------------------------------------------------------------

    void rememberingALocalChange()
    {
        // The change is applied to the stored rows alone; no server reply is set up in this test.
        const ReportCardCache cache = centreCache();
        QVERIFY(cache.scope().has_value());
        cache.write(kInstitutionReportsSection,
                    QJsonArray{listedCard("x", "a1", "old"), listedCard("y", "a1"), listedCard("z", "b2")});

        // The changed card replaces the stored x/a1 and moves to the end, so the order becomes y,
        // z, x rather than x, y, z.
        ReportCardRecord changed = ReportCardRecord::fromJson(listedCard("x", "a1", "new"));
        awaitTask(rememberInstitutionReportChange(cache, changed));
        QCOMPARE(rowKeys(cache), (QStringList{"y/a1/Term report", "z/b2/Term report", "x/a1/new"}));

        // The same id for another learner is another card.
        awaitTask(rememberInstitutionReportChange(cache, ReportCardRecord::fromJson(listedCard("x", "b2", "other"))));
        // Cards are matched by id and learner together. Matching by id alone would overwrite x/a1
        // here and leave three rows instead of four.
        QCOMPARE(rowKeys(cache).size(), 4);
        QCOMPARE(rowKeys(cache).last(), QStringLiteral("x/b2/other"));

        // With true as the last argument the matching card is removed instead of stored. Only y/a1
        // goes, and the other three keep their order.
        awaitTask(rememberInstitutionReportChange(cache, ReportCardRecord::fromJson(listedCard("y", "a1")), true));
        QCOMPARE(rowKeys(cache), (QStringList{"z/b2/Term report", "x/a1/new", "x/b2/other"}));
    }

    void centreListAnswers_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("canManage");
        // Entries that are not objects are skipped without failing the list: of the four items, 3
        // and "text" drop out and two cards remain.
        QTest::newRow("cards and the right to manage")
            << QJsonValue(QJsonObject{{"items", QJsonArray{listedCard("x", "a1"), 3, "text", listedCard("y", "b2")}},
                                      {"canManage", true}})
            << 2 << true;
        // Only a JSON boolean grants the right to manage. The text "true" counts as false, so a
        // badly typed answer cannot widen what the user may do.
        QTest::newRow("canManage as text") << QJsonValue(QJsonObject{{"items", QJsonArray{}}, {"canManage", "true"}}) << 0
                                           << false;
    }

    // The centre list fails on an answer it cannot read, as the learner's list does.
    void unreadableCentreListFails()
    {
        // Two wrong shapes: "items" as an object instead of an array, and a bare array without the
        // object around it. Both must raise an error, since an empty result would look like a
        // centre without cards.
        for (const QJsonValue &answer : {QJsonValue(QJsonObject{{"items", QJsonObject{}}, {"canManage", true}}),
                                         QJsonValue(QJsonArray{listedCard("x", "a1")})}) {
            m_cloud.overrideRoute("GET", "/v1/app/report-cards", FakeReply::json(answer));
            QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(ReportCardRepository().listForCentre()));
        }
    }

    void centreListAnswers()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(int, cards);
        QFETCH(bool, canManage);
        // Runs once for each row of centreListAnswers_data(), with a freshly reset backend, which
        // is why exactly one request is expected at the end.
        m_cloud.overrideRoute("GET", "/v1/app/report-cards", FakeReply::json(answer));
        const ReportCardListResult result = awaitTask(ReportCardRepository().listForCentre());
        QCOMPARE(result.items.size(), cards);
        QCOMPARE(result.canManage, canManage);
        QCOMPARE(m_cloud.requestCount("GET", "/v1/app/report-cards"), 1);
    }

    void centreListFailuresPassUnchanged()
    {
        m_cloud.overrideRoute("GET", "/v1/app/report-cards", FakeReply::json(QJsonObject{{"message", "nope"}}, 503));
        try {
            // The status code has to reach the caller as an HttpException. If the call returns
            // normally, QFAIL ends the test before the catch block matters.
            awaitTask(ReportCardRepository().listForCentre());
            QFAIL("the list did not fail");
        } catch (const HttpException &error) {
            QCOMPARE(error.statusCode(), 503);
        }
    }

    void loadingTheCentreListStoredThenFresh()
    {
        const ReportCardCache cache = centreCache();
        // The stored card differs from both server cards, so the keys alone tell which source a
        // list came from.
        cache.write(kInstitutionReportsSection, QJsonArray{listedCard("old", "a1")});
        m_cloud.overrideRoute(
            "GET", "/v1/app/report-cards",
            FakeReply::json(QJsonObject{{"items", QJsonArray{listedCard("x", "a1"), listedCard("y", "b2")}},
                                        {"canManage", true}}));
        const ReportCardRepository repository;
        // The loader receives the fetch as a function, and the repository is captured by value so
        // that the function does not depend on a local reference.
        const InstitutionReportList list = [repository] { return repository.listForCentre(); };

        QList<ReportCardSection<ReportCardListResult>> published;
        const auto publish = [&published](const ReportCardSection<ReportCardListResult> &section) {
            published.append(section);
            return true;
        };
        // The stored list goes to the callback first and the server's list comes back as the
        // return value. The callback is therefore called once, not twice.
        const ReportCardSection<ReportCardListResult> fresh = awaitTask(loadInstitutionReports(cache, list, publish));
        QCOMPARE(published.size(), 1);
        QVERIFY(published.first().fromCache);
        QCOMPARE(cardKeys(published.first().value.items), QStringList{"old/a1/Term report"});
        // The stored list never carries the right to manage; that comes with a server answer.
        QVERIFY(!published.first().value.canManage);
        QVERIFY(!fresh.fromCache && !fresh.refreshFailed && !fresh.localFailed);
        QVERIFY(fresh.value.canManage);
        QCOMPARE(cardKeys(fresh.value.items), (QStringList{"x/a1/Term report", "y/b2/Term report"}));
        // The fresh list has replaced the stored one completely: "old" is gone, and nothing was
        // merged.
        QCOMPARE(rowKeys(cache), cardKeys(fresh.value.items));

        // The server fails: the stored list again, flagged.
        m_cloud.overrideRoute("GET", "/v1/app/report-cards", FakeReply::empty(500));
        const ReportCardSection<ReportCardListResult> failed = awaitTask(loadInstitutionReports(cache, list));
        // fromCache stays false although the cards come from the store. A caller recognises this
        // case by refreshFailed.
        QVERIFY(failed.refreshFailed && !failed.localFailed && !failed.fromCache);
        // The earlier answer allowed managing, but that right is not remembered: after a failed
        // refresh it falls back to false.
        QVERIFY(!failed.value.canManage);
        QCOMPARE(cardKeys(failed.value.items), cardKeys(fresh.value.items));
    }

    void aStoredListThatCannotBeRead()
    {
        const ReportCardCache cache = centreCache();
        // "approvedBy" must be text: the stored list cannot be turned into cards.
        QJsonObject unreadable = listedCard("x", "a1");
        // The number breaks the parsing of the record, not the writing of the cache, so the
        // failure appears only when the list is loaded.
        unreadable.insert("approvedBy", 7);
        cache.write(kInstitutionReportsSection, QJsonArray{unreadable});
        m_cloud.overrideRoute("GET", "/v1/app/report-cards", FakeReply::empty(500));
        const ReportCardRepository repository;
        QList<ReportCardSection<ReportCardListResult>> published;
        const ReportCardSection<ReportCardListResult> last = awaitTask(loadInstitutionReports(
            cache, [repository] { return repository.listForCentre(); },
            [&published](const ReportCardSection<ReportCardListResult> &section) {
                published.append(section);
                return true;
            }));
        // An unreadable store is still published, as an empty list with localFailed set, and does
        // not stop the server from being asked.
        QVERIFY(published.first().localFailed && published.first().value.items.isEmpty());
        // With both sources failing, the load still returns a section carrying both flags instead
        // of throwing.
        QVERIFY(last.localFailed && last.refreshFailed);
    }

    // --- the read receipt ----------------------------------------------------------------------

    void readReceipt_data()
    {
        // "change" names what readReceipt() alters on the card. An empty "sentPath" means that no
        // request may be sent.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("sentPath");
        for (const char *change : {"already read", "not published", "no file", "hidden from parents", "no share version",
                                   "empty share version"})
            QTest::newRow(change) << QString::fromLatin1(change) << "kid-1" << QString();
        // The spaces around the slug are trimmed before it goes into the path.
        QTest::newRow("a new share") << QString() << " kid-1 " << "/v1/app/students/kid-1/report-cards/c1/viewed";
        // A slash inside an id or slug is sent as %2F, so "a/b" stays one path segment instead of
        // becoming two.
        QTest::newRow("one segment each") << "id x/y" << "a/b" << "/v1/app/students/a%2Fb/report-cards/x%2Fy/viewed";
    }

    void readReceipt()
    {
        QFETCH(QString, change);
        QFETCH(QString, slug);
        QFETCH(QString, sentPath);
        // Starts from a card that would be reported, so the single change below is the only
        // possible reason for silence.
        ReportCardRecord card = newlyShared();
        if (change == QLatin1String("already read"))
            card.isUnread = false;
        else if (change == QLatin1String("not published"))
            card.status = QStringLiteral("draft");
        else if (change == QLatin1String("no file"))
            card.storagePath = QStringLiteral("  ");
        else if (change == QLatin1String("hidden from parents"))
            card.visibleToParents = false;
        else if (change == QLatin1String("no share version"))
            card.shareVersion.reset();
        else if (change == QLatin1String("empty share version"))
            card.shareVersion = QString();
        else if (change == QLatin1String("id x/y"))
            card.id = QStringLiteral("x/y");

        // The route answers even in rows that expect no request, so an unwanted receipt would be
        // recorded and counted.
        m_cloud.overrideRoute("POST", "/v1/app/students/*", FakeReply::empty(204));
        awaitTask(ReportCardRepository().markViewed(card, slug));
        const QList<FakeRequest> sent = studentRequests();
        if (sentPath.isEmpty()) {
            QCOMPARE(sent.size(), 0);
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The raw path is compared because it keeps the percent encoding. The learner in it comes
        // from the slug argument, not from the card, whose own slug is "kid-1" in all rows.
        QCOMPARE(QString::fromLatin1(sent.first().rawPath), sentPath);
        QCOMPARE(sent.first().json().toObject(), (QJsonObject{{"shareVersion", "v3"}}));
    }

    void readReceiptFailures()
    {
        ReportCardRecord card = newlyShared();
        // As a path segment ".." would mean the parent folder, so the id is refused before
        // anything is sent.
        card.id = QStringLiteral("..");
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(ReportCardRepository().markViewed(card, "kid-1")));
        QCOMPARE(studentRequests().size(), 0);

        m_cloud.overrideRoute("POST", "/v1/app/students/*", FakeReply::json(QJsonObject{{"error", "gone"}}, 404));
        try {
            // Unlike an unsuitable card, which is passed over quietly, a refused receipt reaches
            // the caller with its status.
            awaitTask(ReportCardRepository().markViewed(newlyShared(), "kid-1"));
            QFAIL("the receipt did not fail");
        } catch (const HttpException &error) {
            QCOMPARE(error.statusCode(), 404);
        }
    }

    // --- the parents' lists --------------------------------------------------------------------

    void savedListsLastFiveMinutes()
    {
        m_cloud.overrideRoute("GET", "/v1/app/students/*",
                              FakeReply::json(QJsonObject{{"items", QJsonArray{listedCard("x", "k1")}}}));
        const ReportCardListResult loaded = awaitTask(ParentDocumentLists::reports(ReportCardRepository(), "k1"));
        QCOMPARE(loaded.items.size(), 1);

        // Four minutes after the load the list is still within its five minutes.
        Clock::advance(4 * 60 * 1000);
        const std::optional<ReportCardListResult> saved = awaitTask(ParentDocumentLists::savedReports("k1"));
        QVERIFY(saved.has_value());
        QCOMPARE(cardKeys(saved->items), cardKeys(loaded.items));
        // Past the loader's 30 seconds: a load fetches again, peeking never does.
        QCOMPARE(requestsTo(m_cloud, "/report-cards"), 1);

        // Six minutes after the load, but only two after the last look: age counts from the load,
        // and peeking does not extend it.
        Clock::advance(2 * 60 * 1000);
        QVERIFY(!awaitTask(ParentDocumentLists::savedReports("k1")).has_value());
        // The expired entry is still in the cache. Expiry is decided on reading, so a key being
        // present does not mean its list can be used.
        QCOMPARE(ParentDocumentLists::cache().savedKeys().size(), 1);
        QVERIFY(!awaitTask(ParentDocumentLists::savedInvoices("k1")).has_value());
    }

    void forgettingOneList()
    {
        m_cloud.overrideRoute("GET", "/v1/app/students/*", [](const FakeRequest &request) {
            // Splitting "/v1/app/students/k1/report-cards" at the slashes gives an empty part 0
            // before "v1", so the child is part 4. Putting it into the reply makes a mix-up
            // between children visible.
            const QString child = request.path.section(QLatin1Char('/'), 4, 4);
            if (request.path.endsWith(QLatin1String("/invoices")))
                return FakeReply::json(QJsonObject{{"invoices", QJsonArray{QJsonObject{{"slug", "inv-" + child}}}}});
            return FakeReply::json(QJsonObject{{"items", QJsonArray{listedCard("r-" + child, child)}}});
        });
        awaitTask(ParentDocumentLists::reports(ReportCardRepository(), "k1"));
        awaitTask(ParentDocumentLists::reports(ReportCardRepository(), "k2"));
        awaitTask(ParentDocumentLists::invoices(ParentInvoiceRepository(), "k1"));
        QVERIFY(awaitTask(ParentDocumentLists::savedInvoices("k1")).has_value());

        // Reports and invoices are kept apart for each child: forgetting k1's reports must leave
        // k2's reports and k1's invoices alone.
        awaitTask(ParentDocumentLists::forgetReports("k1"));
        QVERIFY(!awaitTask(ParentDocumentLists::savedReports("k1")).has_value());
        QVERIFY(awaitTask(ParentDocumentLists::savedReports("k2")).has_value());
        QCOMPARE(awaitTask(ParentDocumentLists::savedInvoices("k1"))->value(0).slug, QStringLiteral("inv-k1"));

        // The next load fetches again.
        const int before = requestsTo(m_cloud, "/k1/report-cards");
        // The clock has not moved since the first load, so without the forgetting this call could
        // have been answered from memory.
        awaitTask(ParentDocumentLists::reports(ReportCardRepository(), "k1"));
        QCOMPARE(requestsTo(m_cloud, "/k1/report-cards"), before + 1);

        awaitTask(ParentDocumentLists::forgetInvoices("k1"));
        QVERIFY(!awaitTask(ParentDocumentLists::savedInvoices("k1")).has_value());
        QVERIFY(awaitTask(ParentDocumentLists::savedReports("k1")).has_value());
    }

    void forgettingALoadInFlight()
    {
        m_cloud.overrideRoute("GET", "/v1/app/students/*",
                              FakeReply::json(QJsonObject{{"items", QJsonArray{listedCard("x", "k1")}}})
                                  .after(std::chrono::milliseconds(300)));
        // The task is kept instead of awaited, so that the list can be forgotten while the delayed
        // reply is still on its way.
        auto running = ParentDocumentLists::reports(ReportCardRepository(), "k1");
        // Waits until the request has arrived; forgetting earlier would test a load that had not
        // yet begun. The 300 ms delay leaves room for the next step.
        QTRY_COMPARE(studentRequests().size(), 1);
        awaitTask(ParentDocumentLists::forgetReports("k1"));
        // Its caller still gets the list; it is not kept.
        QCOMPARE(awaitTask(std::move(running)).items.size(), 1);
        QVERIFY(!awaitTask(ParentDocumentLists::savedReports("k1")).has_value());
    }

    void peekingDuringAnAccountChange()
    {
        // Between begin and end the signed-in account is in doubt, so both reading and forgetting
        // a saved list throw instead of touching lists that may belong to someone else.
        SessionScopeChanges::beginCredentialChange();
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(ParentDocumentLists::savedReports("k1")));
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(ParentDocumentLists::forgetInvoices("k1")));
        SessionScopeChanges::endCredentialChange();
    }
};

// Q_OBJECT in a .cpp file needs the matching .moc include after the class, or the meta-object is
// missing at link time.
KESTROVA_WIDGET_TEST_MAIN(ReportListsTest)
#include "report_lists_test.moc"
