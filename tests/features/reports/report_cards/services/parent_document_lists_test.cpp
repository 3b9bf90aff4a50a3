/*
 * Checks the cached invoice lists of a child against a local fake backend, judging them mainly by
 * how many requests reach it. init() points the configuration at the fake, signs a session in,
 * empties the cache, sets the clock and installs a route whose answers are numbered by m_serial. A
 * first slug of s1 therefore means the first load and s2 the second, which tells a saved list from
 * a fresh one. cleanup() takes the session down and restores the configuration. The tests of
 * parsing and request paths call the repository directly, without the cache.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/api/api_exceptions.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/reports/invoices/parent_invoice_repository.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "platform/http_types.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// The star has to match more than one path segment: it stands for the child and the /invoices that
// follows.
const QString kInvoicesRoute = QStringLiteral("/v1/app/students/*");

// The default status matters: readsTheInvoiceList shows that a pending invoice is left out of the
// list, while approved and paid ones stay.
QJsonObject invoiceJson(const QString &slug, const QString &status = QStringLiteral("approved"))
{
    return QJsonObject{{"slug", slug}, {"number", "INV-" + slug}, {"status", status}, {"total", "R 100.00"}};
}

// The invoices of a child as the fake answers them: one per call, numbered, so two loads differ.
FakeReply numberedAnswer(const FakeRequest &request, int serial)
{
    // The path starts with a slash, so section 0 is empty: in /v1/app/students/kid/invoices,
    // section 4 is kid.
    const QString child = request.path.section(QLatin1Char('/'), 4, 4);
    return FakeReply::json(QJsonObject{{"student_slug", child},
                                       {"invoices", QJsonArray{invoiceJson(QStringLiteral("s%1").arg(serial))}}});
}

// Turns the outcome of a task into text, so that data rows can state the expected failure. The
// result of a task that succeeds is discarded, and an exception of a type not listed here passes
// through to the caller.
template<typename T>
QString failureType(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return QStringLiteral("scope changed");
    } catch (const FormatException &error) {
        return QStringLiteral("format: ") + error.message();
    } catch (const HttpException &error) {
        // A connection that could not be made arrives here with status 0, so it reads "http 0".
        return QStringLiteral("http %1").arg(error.statusCode());
    } catch (const ArgumentError &) {
        return QStringLiteral("argument");
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class ParentDocumentListsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // Read once before the first init() changes anything. Each init() starts from this copy, so a
    // change made by one test does not reach the next.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;
    // Goes up when the fake answers, not when a test asks, so a call served from the cache uses up
    // no number.
    int m_serial = 0;

    // Counts by the end of the path, so other requests that reach the fake, such as those of a
    // sign-in, would not disturb the numbers.
    int invoiceRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_cloud.requests())
            count += request.path.endsWith(QLatin1String("/invoices")) ? 1 : 0;
        return count;
    }

    // Each call makes its own repository, so the only thing two calls can share is the static
    // cache behind ParentDocumentLists.
    QList<ParentInvoice> invoices(const QString &child, bool force = false)
    {
        return awaitTask(ParentDocumentLists::invoices(ParentInvoiceRepository(), child, force));
    }

    // value(0) gives a default invoice when the list is empty, so the comparison in the test fails
    // plainly instead of reading past the end.
    QString firstSlug(const QString &child, bool force = false) { return invoices(child, force).value(0).slug; }

    void answerNumbered()
    {
        m_cloud.overrideRoute("GET", kInvoicesRoute,
                              [this](const FakeRequest &request) { return numberedAnswer(request, ++m_serial); });
    }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        ParentDocumentLists::resetForTesting();
        // The age of a saved list is measured with this clock, so tests move time with
        // Clock::advance() and need not wait.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        m_serial = 0;
        answerNumbered();
    }

    void cleanup()
    {
        // The session runtime is reset while the manager still exists;
        // withoutAnIdentityEveryCallLoads keeps the same order.
        Clock::reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void readsTheInvoiceList()
    {
        m_cloud.overrideRoute(
            "GET", kInvoicesRoute,
            FakeReply::json(QJsonObject{
                {"student_slug", " k2 "},
                {"invoices",
                 QJsonArray{
                     QJsonObject{{"slug", " 7 "},
                                 {"number", " INV 7 "},
                                 {"status", " Paid "},
                                 {"total", " R 10 "},
                                 {"invoice_date", "2026-01-02"},
                                 {"line_items", QJsonArray{QJsonObject{{"amount", "R 5"}}, "skip",
                                                           QJsonObject{{"description", " Lessons "}}}},
                                 {"shareVersion", 3},
                                 {"isUnread", true}},
                     QJsonObject{{"slug", "8"}, {"status", "PENDING"}},
                     QJsonObject{{"slug", "9"}, {"status", "approved"}, {"shareVersion", "v1"}, {"isUnread", "true"}},
                     "not an invoice",
                 }}}));
        // The blanks around the child id are trimmed before it goes into the path, as the next
        // check shows.
        const QList<ParentInvoice> list = awaitTask(ParentInvoiceRepository().listForStudent(QStringLiteral(" kid ")));
        QCOMPARE(m_cloud.lastRequest().path, QStringLiteral("/v1/app/students/kid/invoices"));
        // Two of the four entries survive: the pending invoice 8 is left out, and so is the text
        // that is not an object.
        QCOMPARE(list.size(), 2);
        const ParentInvoice &paid = list[0];
        // The student slug in the answer wins over the id that was asked for. It is trimmed, as
        // are number, status and total, but the slug of the invoice itself keeps its blanks.
        QCOMPARE(paid.studentSlug, QStringLiteral("k2"));
        QCOMPARE(paid.slug, QStringLiteral(" 7 "));
        QCOMPARE(paid.number, QStringLiteral("INV 7"));
        QCOMPARE(paid.status, QStringLiteral("paid"));
        QCOMPARE(paid.total, QStringLiteral("R 10"));
        QCOMPARE(paid.balance, QString());
        // A line without a description becomes "Item" and one without an amount gets an empty one.
        // The entry "skip" is passed over, and a description that is given keeps its blanks.
        QCOMPARE(paid.items, (QList<ParentInvoiceItem>{{"Item", "R 5"}, {" Lessons ", ""}}));
        QCOMPARE(paid.shareVersion, std::optional<QString>("3"));
        QVERIFY(paid.hasNewNotice());
        QCOMPARE(list[1].slug, QStringLiteral("9"));
        // Only a real JSON true counts as unread; the text "true" does not. This invoice has a
        // share version too, so a version alone gives no new notice.
        QVERIFY(!list[1].isUnread);
        QVERIFY(!list[1].hasNewNotice());
    }

    // The answer must be an object with an array under "invoices". An empty array is a valid
    // answer for a child without invoices, while a missing or null one is a format error.
    void refusesAnswersOfTheWrongShape_data()
    {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("items instead of invoices") << QJsonValue(QJsonObject{{"items", QJsonArray{}}})
                                                   << "format: Invalid invoice response";
        QTest::newRow("null invoices") << QJsonValue(QJsonObject{{"invoices", QJsonValue::Null}})
                                       << "format: Invalid invoice response";
        QTest::newRow("bare list") << QJsonValue(QJsonArray{invoiceJson("1")}) << "format: Invalid invoice response";
        QTest::newRow("empty list") << QJsonValue(QJsonObject{{"invoices", QJsonArray{}}}) << "<no failure>";
    }

    void refusesAnswersOfTheWrongShape()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, failure);
        m_cloud.overrideRoute("GET", kInvoicesRoute, FakeReply::json(answer));
        QCOMPARE(failureType(ParentInvoiceRepository().listForStudent(QStringLiteral("kid"))), failure);
    }

    void keepsTheChildIdInOneSegment()
    {
        awaitTask(ParentInvoiceRepository().listForStudent(QStringLiteral("a/b")));
        // The raw path is compared because the decoded one would show a/b as two segments.
        QCOMPARE(m_cloud.lastRequest().rawPath, QByteArray("/v1/app/students/a%2Fb/invoices"));
        // Two dots hold nothing to percent-encode and would mean the parent folder in a URL, so
        // the id is refused. The count of 1 below shows that no request was sent for it.
        QCOMPARE(failureType(ParentInvoiceRepository().listForStudent(QStringLiteral(".."))), QStringLiteral("argument"));
        QCOMPARE(invoiceRequests(), 1);
    }

    void keysByOriginKindAndChild()
    {
        // The child id is trimmed for the key as well, so " kid " and "kid" share one entry.
        QCOMPARE(ParentDocumentLists::key(QStringLiteral("invoices"), QStringLiteral(" kid ")),
                 m_cloud.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral(":invoices:kid"));
    }

    void concurrentCallsShareOneLoad()
    {
        // The delay keeps the first load open while the second call joins it.
        m_cloud.overrideRoute("GET", kInvoicesRoute, [this](const FakeRequest &request) {
            return numberedAnswer(request, ++m_serial).after(std::chrono::milliseconds(200));
        });
        SharedResult<QList<ParentInvoice>> first, second;
        feedSharedResult(ParentDocumentLists::invoices(ParentInvoiceRepository(), QStringLiteral("kid")), first);
        feedSharedResult(ParentDocumentLists::invoices(ParentInvoiceRepository(), QStringLiteral("kid")), second);
        QVERIFY(QTest::qWaitFor([&] { return first.isDone() && second.isDone(); }, 10000));
        QCOMPARE(invoiceRequests(), 1);
        QCOMPARE(first.get(), second.get());
        QCOMPARE(first.get().value(0).slug, QStringLiteral("s1"));
    }

    // The limit is exclusive: at an age of 29999 ms the list is still served, at 30000 ms it is
    // loaded again. A forced call loads even at age 0.
    void servesASavedListForThirtySeconds_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("requests");
        QTest::newRow("29 s") << qint64(29000) << false << 1;
        QTest::newRow("just under 30 s") << qint64(29999) << false << 1;
        QTest::newRow("exactly 30 s") << qint64(30000) << false << 2;
        QTest::newRow("31 s") << qint64(31000) << false << 2;
        QTest::newRow("forced at once") << qint64(0) << true << 2;
    }

    void servesASavedListForThirtySeconds()
    {
        QFETCH(qint64, laterMs);
        QFETCH(bool, force);
        QFETCH(int, requests);
        QCOMPARE(firstSlug(QStringLiteral("kid")), QStringLiteral("s1"));
        Clock::advance(laterMs);
        QCOMPARE(firstSlug(QStringLiteral("kid"), force), requests == 1 ? QStringLiteral("s1") : QStringLiteral("s2"));
        QCOMPARE(invoiceRequests(), requests);
    }

    void aForcedCallSharesTheLoadInFlight()
    {
        m_cloud.overrideRoute("GET", kInvoicesRoute, [this](const FakeRequest &request) {
            return numberedAnswer(request, ++m_serial).after(std::chrono::milliseconds(200));
        });
        SharedResult<QList<ParentInvoice>> first;
        feedSharedResult(ParentDocumentLists::invoices(ParentInvoiceRepository(), QStringLiteral("kid")), first);
        // Forcing skips a saved list but not a load that is still running, so this call receives
        // s1 from the first one.
        QCOMPARE(firstSlug(QStringLiteral("kid"), true), QStringLiteral("s1"));
        QVERIFY(QTest::qWaitFor([&] { return first.isDone(); }, 10000));
        QCOMPARE(invoiceRequests(), 1);
    }

    void keepsTheNewest24Lists()
    {
        for (int child = 1; child <= 25; ++child)
            invoices(QStringLiteral("kid-%1").arg(child));
        QCOMPARE(ParentDocumentLists::cache().savedKeys().size(), 24);
        QCOMPARE(invoiceRequests(), 25);
        // This read is served from the cache and does not make kid-2 any newer, which is why kid-2
        // is the next to go.
        invoices(QStringLiteral("kid-2"));
        QCOMPARE(invoiceRequests(), 25);
        invoices(QStringLiteral("kid-1"));
        QCOMPARE(invoiceRequests(), 26);
        // kid-1 was saved again, so it is the newest and kid-2 (the oldest now) went.
        QVERIFY(ParentDocumentLists::cache().savedKeys().last().endsWith(QStringLiteral(":invoices:kid-1")));
        QVERIFY(ParentDocumentLists::cache().savedKeys().first().endsWith(QStringLiteral(":invoices:kid-3")));
        invoices(QStringLiteral("kid-2"));
        QCOMPARE(invoiceRequests(), 27);
    }

    void aForcedReloadThatIsRefusedDropsTheList_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << false;
    }

    void aForcedReloadThatIsRefusedDropsTheList()
    {
        QFETCH(int, status);
        QFETCH(bool, dropped);
        invoices(QStringLiteral("kid"));
        m_cloud.overrideRoute("GET", kInvoicesRoute, FakeReply::json(QJsonObject{{"message", "no"}}, status));
        QCOMPARE(failureType(ParentDocumentLists::invoices(ParentInvoiceRepository(), QStringLiteral("kid"), true)),
                 QStringLiteral("http %1").arg(status));
        answerNumbered();
        invoices(QStringLiteral("kid"));
        // The first load and the refused reload make 2 requests. A third follows only if the
        // refusal dropped the list; after a 500 the saved one is still served.
        QCOMPARE(invoiceRequests(), dropped ? 3 : 2);
    }

    void aForcedReloadThatCannotConnectKeepsTheList()
    {
        invoices(QStringLiteral("kid"));
        // A client made while the node API pointed at a port where nothing listens.
        AppConfig::Values values = AppConfig::values();
        const AppConfig::Values working = values;
        values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(values);
        const ParentInvoiceRepository unreachable;
        // The cache key contains the configured origin, so the working one must be back before the
        // call, or the reload would concern a different entry than the saved list.
        AppConfig::setForTesting(working);

        QCOMPARE(failureType(ParentDocumentLists::invoices(unreachable, QStringLiteral("kid"), true)),
                 QStringLiteral("http 0"));
        // 20 s is within the 30 s limit, so s1 can still come from the cache if the failed reload
        // left it there.
        Clock::advance(20000);
        QCOMPARE(firstSlug(QStringLiteral("kid")), QStringLiteral("s1"));
        QCOMPARE(invoiceRequests(), 1);
    }

    void aSignOutDuringALoadEndsIt()
    {
        m_cloud.overrideRoute("GET", kInvoicesRoute, [this](const FakeRequest &request) {
            return numberedAnswer(request, ++m_serial).after(std::chrono::milliseconds(100));
        });
        // Saves a list first, so that the sign-out has something to clear besides the load in
        // progress.
        invoices(QStringLiteral("other"));
        // The signal fires when the request reaches the fake, while the answer is held back for
        // 100 ms, so the session changes in the middle of the load.
        const QMetaObject::Connection signOut =
            connect(&m_cloud, &FakeBackend::requestReceived, this, [] { SessionScopeChanges::sessionChanged(false); });
        QCOMPARE(failureType(ParentDocumentLists::invoices(ParentInvoiceRepository(), QStringLiteral("kid"), true)),
                 QStringLiteral("scope changed"));
        // Left connected, this would end the new session at its next request too.
        disconnect(signOut);
        QVERIFY(ParentDocumentLists::cache().savedKeys().isEmpty());

        m_manager = signInCentreTestSession(m_secure);
        invoices(QStringLiteral("other"));
        // Three loads: "other", the interrupted "kid", and "other" again because its saved list
        // went with the old session.
        QCOMPARE(invoiceRequests(), 3);
        QCOMPARE(ParentDocumentLists::cache().savedKeys().size(), 1);
    }

    void withoutAnIdentityEveryCallLoads()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        // The stored token is removed too, so that no identity is left once the session objects
        // are gone.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        int loads = 0;
        const auto load = [&] {
            // The captures of a coroutine lambda live in the lambda object, not in the coroutine,
            // so the loader is a named local that lasts until awaitTask() returns.
            std::function<QCoro::Task<QList<ParentInvoice>>()> loader = [&loads]() -> QCoro::Task<QList<ParentInvoice>> {
                ++loads;
                co_return QList<ParentInvoice>{};
            };
            return awaitTask(ParentDocumentLists::cache().load<QList<ParentInvoice>>(
                ParentDocumentLists::key(QStringLiteral("invoices"), QStringLiteral("kid")), loader, false));
        };
        load();
        load();
        QCOMPARE(loads, 2);
        QVERIFY(ParentDocumentLists::cache().savedKeys().isEmpty());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentDocumentListsTest)
#include "parent_document_lists_test.moc"
