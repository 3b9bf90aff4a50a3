/*
 * Checks how runReportBatch works through a list one item at a time, with one entry per item and a
 * summary line counted by outcome. The batch tests hand it small coroutine actions, a function
 * that names each entry and a predicate that says whether to go on, then await the result.
 * Failures come from failingAction, partly thrown on the spot and partly provoked through a real
 * HttpClient talking to the fake backend. The closing tests turn to ReportBatchJob: that its
 * identity is read after the action has changed it, and how label and description are put
 * together.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/reports/report_cards/services/report_batch.h"
#include "platform/http_client.h"

#include <QJsonObject>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace report_batches_test {

using namespace std::chrono_literals;

// The first argument is the name in lower case with hyphens for spaces, so "Learner 1" gives
// "learner-1". The four optional details stay unset.
ReportStudent learner(const QString &name)
{
    return ReportStudent(name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')), name, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt);
}

// Puts the item text in as the student name, which lets a test match each entry to its item
// through identity.studentName. Label and action are fixed because these tests don't depend on
// them.
ReportBatchIdentity identityOf(const QString &item)
{
    return ReportBatchIdentity{item, QString(), QStringLiteral("Reading Report"), QStringLiteral("Print")};
}

// Numbering starts at 1, so itemsOf(3) ends with "Learner 3" and the entry at index i belongs to
// "Learner i + 1".
QStringList itemsOf(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QStringLiteral("Learner %1").arg(i);
    return items;
}

// Suspends through the event loop, so an action built on it finishes after its first call has
// returned and the runner really has to await it.
QCoro::Task<> briefly()
{
    co_await QCoro::sleepFor(5ms);
}

// An action that fails the way `kind` says; the HTTP failure comes from a real answer of `backend`.
QCoro::Task<> failingAction(QString kind, QUrl backend)
{
    // Waiting first makes each failure arise after a resumption. The parameters are taken by value
    // because they are used after this point, when the caller's own variables may be gone.
    co_await briefly();
    if (kind == QLatin1String("state"))
        throw StateError(QStringLiteral("Choose an evaluation first."));
    if (kind == QLatin1String("own code"))
        throw ReportActionFailure(QStringLiteral("X"), QStringLiteral("Own failure"));
    // Its row in failures_data expects the status cancelled, where the "own code" exception above,
    // with two arguments fewer, expects failed.
    if (kind == QLatin1String("cancelled print"))
        throw ReportActionFailure(QStringLiteral("PRINT_CANCELLED"), QStringLiteral("Printing was cancelled."), false, true);
    // Any other kind becomes the last path segment. NO_LINKED_PARENT requests
    // /share/NO_LINKED_PARENT, which failures() has routed to a 400 answer carrying that same
    // code. The client lives in the coroutine frame, so it stays alive until the request has
    // ended.
    HttpBaseOptions options;
    options.baseUrl = backend.toString();
    HttpClient client(options);
    co_await client.get(QStringLiteral("/share/") + kind);
}


class ReportBatchesTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;

private Q_SLOTS:
    // Qt Test calls init() before each data row as well, so every row of failures() starts on a
    // reset backend and registers its own route.
    void init() { m_backend.reset(); }

    // With nothing to do, the action must not run, yet the summary still spells out its four
    // counts as zeros.
    void emptyList()
    {
        bool called = false;
        const ReportBatchResult result = awaitTask(runReportBatch(
            QStringList{}, [&called](QString &) -> QCoro::Task<> { called = true; co_return; }, &identityOf,
            [] { return true; }));
        QVERIFY(result.entries.isEmpty());
        QVERIFY(!called);
        QCOMPARE(result.message(), QStringLiteral("0 completed \u00b7 0 no linked parent \u00b7 0 failed \u00b7 0 skipped"));
    }

    // The predicate is false from the start, so it has to be asked before the first action too.
    // The items are not dropped: each gets a skipped entry, and without a stop message callback
    // the standard text is used.
    void stoppedBeforeTheFirst()
    {
        int actions = 0;
        const ReportBatchResult result = awaitTask(runReportBatch(
            itemsOf(3), [&actions](QString &) -> QCoro::Task<> { ++actions; co_return; }, &identityOf,
            [] { return false; }));
        QCOMPARE(actions, 0);
        QCOMPARE(result.entries.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) {
            const ReportBatchEntry &entry = result.entries.at(i);
            QCOMPARE(entry.identity.studentName, QStringLiteral("Learner %1").arg(i + 1));
            QCOMPARE(entry.status, ReportBatchStatus::skipped);
            QCOMPARE(entry.code, std::optional<QString>(QStringLiteral("BATCH_STOPPED")));
            QCOMPARE(entry.message, QStringLiteral("The account changed. This report was not processed."));
        }
        QCOMPARE(result.message(), QStringLiteral("0 completed \u00b7 0 no linked parent \u00b7 0 failed \u00b7 3 skipped"));
    }

    // The third action asks for the stop while it is running. It still counts as completed because
    // the predicate matters between items, which gives 3 completed and 2 skipped out of five.
    void stopDuringTheThird()
    {
        // The lambdas capture copies of these pointers, so action, predicate and test all look at
        // the same values.
        auto stop = std::make_shared<bool>(false);
        auto running = std::make_shared<int>(0);
        auto most = std::make_shared<int>(0);
        QStringList seen;
        QStringList items = itemsOf(5);
        // An action started before the previous one ended would raise running to 2, and most would
        // keep that peak after running has dropped again.
        const auto action = [stop, running, most](QString &item) -> QCoro::Task<> {
            *most = std::max(*most, ++*running);
            if (item == QLatin1String("Learner 3"))
                *stop = true;
            // The closure is read again after this wait, so the called closure object must stay
            // alive until the action has ended.
            co_await QCoro::sleepFor(10ms);
            --*running;
        };
        // QCoro tasks start when called, so the first action is already under way when this
        // returns and the list is changed in the middle of the run. The last two callbacks receive
        // each finished entry and supply the text for skipped ones.
        auto task = runReportBatch(
            items, action, &identityOf, [stop] { return !*stop; },
            [&seen](const ReportBatchEntry &entry) { seen << entry.identity.studentName; },
            [] { return std::optional<QString>(QStringLiteral("Stopped by staff.")); });
        // The caller's list changing during the run changes nothing.
        items.clear();
        items << QStringLiteral("Intruder");
        const ReportBatchResult result = awaitTask(std::move(task));

        QCOMPARE(*most, 1);
        // The entry callback fires for the two skipped items as well, in list order.
        QCOMPARE(seen, itemsOf(5));
        QCOMPARE(result.entries.size(), 5);
        for (qsizetype i = 0; i < 3; ++i) {
            QCOMPARE(result.entries.at(i).status, ReportBatchStatus::succeeded);
            QCOMPARE(result.entries.at(i).message, QStringLiteral("Completed"));
            QVERIFY(!result.entries.at(i).code);
        }
        for (qsizetype i = 3; i < 5; ++i) {
            QCOMPARE(result.entries.at(i).status, ReportBatchStatus::skipped);
            QCOMPARE(result.entries.at(i).message, QStringLiteral("Stopped by staff."));
            QCOMPARE(result.entries.at(i).code, std::optional<QString>(QStringLiteral("BATCH_STOPPED")));
        }
        QCOMPARE(result.message(), QStringLiteral("3 completed \u00b7 0 no linked parent \u00b7 0 failed \u00b7 2 skipped"));
    }

    // The kind column does double duty: it picks the branch in failingAction and serves as the
    // error code in the backend's answer.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("summary");
        // The fixed "1 completed" is the second item, which works in every row. The placeholders
        // take no linked parent, failed and skipped, in that order.
        const QString base = QStringLiteral("1 completed \u00b7 %1 no linked parent \u00b7 %2 failed \u00b7 %3 skipped");
        // A missing parent has the status failed but is counted in its own column, so the failed
        // count stays at 0.
        QTest::newRow("no linked parent") << "NO_LINKED_PARENT" << int(ReportBatchStatus::failed) << "NO_LINKED_PARENT"
                                          << base.arg(1).arg(0).arg(0);
        QTest::newRow("not ready") << "REPORT_NOT_READY" << int(ReportBatchStatus::skipped) << "REPORT_NOT_READY"
                                   << base.arg(0).arg(0).arg(1);
        // A cancelled item adds a fifth part to the summary; the other rows expect that part to be
        // left out altogether.
        QTest::newRow("cancelled print") << "cancelled print" << int(ReportBatchStatus::cancelled) << "PRINT_CANCELLED"
                                         << base.arg(0).arg(0).arg(0) + QStringLiteral(" \u00b7 1 cancelled");
        QTest::newRow("state error") << "state" << int(ReportBatchStatus::failed) << "REPORT_ACTION_FAILED"
                                     << base.arg(0).arg(1).arg(0);
        QTest::newRow("own failure") << "own code" << int(ReportBatchStatus::failed) << "X" << base.arg(0).arg(1).arg(0);
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, summary);
        // Registered for every kind, but requested only by those that failingAction does not throw
        // for directly.
        m_backend.route("GET", QStringLiteral("/share/") + kind,
                        FakeReply::json(QJsonObject{{"code", kind}, {"error", "refused"}}, 400));
        const QUrl backend = m_backend.baseUrl();
        // The failing item comes first: a failure never ends the run.
        const ReportBatchResult result = awaitTask(runReportBatch(
            QStringList{QStringLiteral("fails"), QStringLiteral("works")},
            [kind, backend](QString &item) -> QCoro::Task<> {
                // The lambda is not a coroutine itself. It only picks the task to return, so its
                // captures and item are read before it ends.
                if (item == QLatin1String("fails"))
                    return failingAction(kind, backend);
                return briefly();
            },
            &identityOf, [] { return true; }));
        QCOMPARE(result.entries.size(), 2);
        QCOMPARE(int(result.entries.first().status), status);
        QCOMPARE(result.entries.first().code, std::optional<QString>(code));
        QVERIFY(!result.entries.first().message.isEmpty());
        QCOMPARE(result.entries.last().status, ReportBatchStatus::succeeded);
        QCOMPARE(result.message(), summary);
        if (kind == QLatin1String("own code"))
            QCOMPARE(result.entries.first().message, QStringLiteral("Own failure"));
    }

    // The job starts without a report and the action adds one. The expected label contains "Term
    // 2" and "2025", which shows that the identity is read from the changed job after the action
    // is done.
    void identityIsTakenAfterTheAction()
    {
        ReportBatchJob job{learner(QStringLiteral("Learner 1")), ManagedReportType::reading, std::nullopt, std::nullopt, QString()};
        const ReportBatchResult result = awaitTask(runReportBatch(
            QList<ReportBatchJob>{job},
            [](ReportBatchJob &planned) -> QCoro::Task<> {
                // The job is written to after this suspension, so the runner has to keep the
                // referenced object alive until the action ends.
                co_await briefly();
                ReportCardRecord produced;
                produced.term = QStringLiteral("2");
                produced.year = 2025;
                planned.report = produced;
                planned.message = QStringLiteral("Kept the saved PDF");
            },
            [](const ReportBatchJob &planned) { return planned.identity(QStringLiteral("Print")); }, [] { return true; },
            {}, {}, [](const ReportBatchJob &planned) { return std::optional<QString>(planned.message); }));
        QCOMPARE(result.entries.size(), 1);
        QCOMPARE(result.entries.first().identity.reportLabel, QStringLiteral("Reading Report \u00b7 Term 2 \u00b7 2025"));
        QCOMPARE(result.entries.first().identity.action, QVariant(QStringLiteral("Print")));
        // The last callback replaces the usual "Completed" with the message the action left in the
        // job.
        QCOMPARE(result.entries.first().message, QStringLiteral("Kept the saved PDF"));
    }

    // A year of 0 stands for no year, and term and year count only in rows with a card. The
    // sourceName column is the job's own name, while withSource adds a ReportSource with a name of
    // its own.
    void labels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withCard");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        const int evaluation = int(ManagedReportType::evaluation);
        const int reading = int(ManagedReportType::reading);
        QTest::newRow("no card") << evaluation << false << "" << 0 << "" << false << "Evaluation Report"
                                 << "Learner 1 \u00b7 Evaluation Report";
        QTest::newRow("empty term, a year") << evaluation << true << "" << 2025 << "" << false
                                            << "Evaluation Report \u00b7 2025" << "Learner 1 \u00b7 Evaluation Report \u00b7 2025";
        QTest::newRow("empty source name") << reading << false << "" << 0 << "" << false << "Reading Report"
                                           << "Learner 1 \u00b7 Reading Report";
        // The source name appears in the description between student and label, but not in the
        // label itself.
        QTest::newRow("the job's source name") << reading << false << "" << 0 << "Saved assessment" << false
                                               << "Reading Report" << "Learner 1 \u00b7 Saved assessment \u00b7 Reading Report";
        // The evaluation name of the attached source wins over the job's sourceName, so "ignored"
        // shows up nowhere.
        QTest::newRow("full") << reading << true << "2" << 2025 << "ignored" << true << "Reading Report \u00b7 Term 2 \u00b7 2025"
                              << "Learner 1 \u00b7 Evaluation 2025 \u00b7 Reading Report \u00b7 Term 2 \u00b7 2025";
    }
    void labels()
    {
        QFETCH(int, type);
        QFETCH(bool, withCard);
        QFETCH(QString, term);
        QFETCH(int, year);
        QFETCH(QString, sourceName);
        QFETCH(bool, withSource);
        QFETCH(QString, label);
        QFETCH(QString, description);
        ReportBatchJob job{learner(QStringLiteral("Learner 1")), ManagedReportType(type), std::nullopt, std::nullopt, QString()};
        job.sourceName = sourceName;
        if (withCard) {
            ReportCardRecord card;
            card.term = term;
            if (year)
                card.year = year;
            job.report = card;
        }
        if (withSource) {
            ReportSource source;
            source.evaluationName = QStringLiteral("Evaluation 2025");
            job.source = source;
        }
        // A new job already carries the success text, which an action may overwrite.
        QCOMPARE(job.message, QStringLiteral("Completed"));
        const ReportBatchIdentity identity = job.identity(QVariant());
        QCOMPARE(identity.reportLabel, label);
        QCOMPARE(identity.description(), description);
    }
};

} // namespace report_batches_test

using ReportBatchesTest = report_batches_test::ReportBatchesTest;

// The test class is defined in a .cpp file, so its moc output has to be included here, after the
// class definition.
KESTROVA_GUILESS_TEST_MAIN(ReportBatchesTest)
#include "report_batches_test.moc"
