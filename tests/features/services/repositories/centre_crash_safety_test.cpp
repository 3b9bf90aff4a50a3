#include "app_config_override.h"
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/local_database.h"
#include "data/database/catchup_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

const QString kCcsLearner = QStringLiteral("amy");
const QString kCcsOldStory = QStringLiteral("story-old");
const QString kCcsNewStory = QStringLiteral("story-new");
// More than the save's data-changing statements: the last kill points let it commit.
constexpr int kCcsKillPoints = 16;

// The roster and catch-up changes: a centre, its Tuesday and Monday, a slot and a learner.
const QString kCcsCentre = QStringLiteral("c1");
const QString kCcsDay = QStringLiteral("2025-03-11");
const QString kCcsMonday = QStringLiteral("2025-03-10");
const QString kCcsSlot = QStringLiteral("08:00");
const QString kCcsPlaced = QStringLiteral("kid-new");
const QString kCcsAssignment = QStringLiteral("asg-1");

// A centre change run in the child, with the kill points that cover its data-changing
// statements and some to spare.
struct CcsChange
{
    const char *name;
    int killPoints;
};
constexpr CcsChange kCcsChanges[] = {{"slot", 16}, {"week", 36}, {"catchup", 12}};

} // namespace

// A learner's programme save, killed before each of its data-changing statements in a child
// process on the same files, and failed at each of them in this process: the new programme is
// on the device exactly when the outbox row that carries it is, and the next drain brings it to
// the backend once. The roster slot save, the generated week and the catch-up completion are
// killed the same way, and so is an assessment's publish, which the service holds at most once.
class CentreCrashSafetyTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // Kill runs, and the runs where change and row disagreed, by change.
    struct Figures
    {
        int runs = 0;
        int killed = 0;
        int mismatches = 0;
    };
    QMap<QString, Figures> m_figures;

    bool tableExists(const QString &table)
    {
        return m_side->value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
                   .toInt()
            > 0;
    }

    // The days of the roster change stored on the device, and the days its unsent rows carry.
    QStringList storedPlacedDays()
    {
        QStringList days;
        if (!tableExists(QStringLiteral("schedule")))
            return days;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT DISTINCT day FROM schedule WHERE student_slug = ? AND slot = ? ORDER BY day"),
                 {kCcsPlaced, kCcsSlot}))
            days.append(row.value("day").toString());
        return days;
    }
    QStringList queuedPlacedDays()
    {
        QStringList days;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'SCHEDULE_SYNC_DAY' "
                                "AND status IN ('pending', 'failed') ORDER BY entity_id"))) {
            const QJsonObject payload = QJsonDocument::fromJson(row.value("payload_json").toString().toUtf8()).object();
            for (const QJsonValue &placed : payload.value("rows").toArray()) {
                if (placed.toObject().value("studentSlug").toString() == kCcsPlaced)
                    days.append(payload.value("day").toString());
            }
        }
        days.sort();
        return days;
    }
    bool catchupCompleted()
    {
        return m_side->value(QStringLiteral("SELECT count(*) FROM catchup_requests WHERE student_slug = ? AND status = 'completed'"),
                             {kCcsPlaced})
                   .toInt()
            > 0;
    }
    int queuedCompletions()
    {
        return m_side->value(QStringLiteral("SELECT count(*) FROM sync_queue WHERE op = 'CATCHUP_COMPLETE' AND entity_id = ? "
                                            "AND status IN ('pending', 'failed')"),
                             {kCcsAssignment})
            .toInt();
    }

    // Whether the change is on the device, checked against its unsent rows: the whole change and
    // one row for each of its days, or neither.
    bool checkCentreChange(const QString &change, const QString &what)
    {
        bool changed = false;
        bool whole = false;
        QString seen;
        if (change == QLatin1String("catchup")) {
            changed = catchupCompleted();
            const int rows = queuedCompletions();
            whole = changed ? rows == 1 : rows == 0;
            seen = QStringLiteral("completed %1, rows %2").arg(changed).arg(rows);
        } else {
            const QStringList stored = storedPlacedDays();
            const QStringList queued = queuedPlacedDays();
            const QStringList expected = change == QLatin1String("week")
                ? QStringList{kCcsMonday, "2025-03-11", "2025-03-12", "2025-03-13", "2025-03-14"}
                : QStringList{kCcsDay};
            changed = !stored.isEmpty();
            whole = changed ? stored == expected && queued == expected : queued.isEmpty();
            seen = QStringLiteral("stored [%1], queued [%2]").arg(stored.join(','), queued.join(','));
        }
        if (!whole)
            ++m_figures[change].mismatches;
        [&] { QVERIFY2(whole, qPrintable(what + QStringLiteral(": ") + seen)); }();
        return changed;
    }

    QString storedStory()
    {
        return m_side->value(QStringLiteral("SELECT online_story FROM students WHERE slug = ?"), {kCcsLearner}).toString();
    }

    // The stories carried by unsent settings rows of the learner.
    QStringList queuedStories()
    {
        QStringList stories;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT payload_json FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' AND entity_id = ? "
                                "AND status IN ('pending', 'failed')"),
                 {kCcsLearner})) {
            const QJsonObject payload = QJsonDocument::fromJson(row.value("payload_json").toString().toUtf8()).object();
            stories.append(payload.value("onlineStory").toString());
        }
        return stories;
    }

    // Sends go to a port that refuses, so every queued row stays queued.
    void pointAtNothing()
    {
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>(FakeBackend::refusedUrl().toString());
    }

    void checkInvariant(const QString &what)
    {
        // The learner row keeps story codes in upper case.
        const bool changed = storedStory().compare(kCcsNewStory, Qt::CaseInsensitive) == 0;
        const QStringList queued = queuedStories();
        const bool carried = queued == QStringList{kCcsNewStory};
        if (changed != carried)
            ++m_figures[QStringLiteral("programme save")].mismatches;
        QVERIFY2(changed == carried, qPrintable(QStringLiteral("%1: stored %2, queued [%3]")
                                                    .arg(what, storedStory(), queued.join(QLatin1Char(',')))));
        QVERIFY2(changed || queued.isEmpty(), qPrintable(what + QStringLiteral(": a row without its change")));
    }

    // Drains in this process against the fake: the change reaches it once, or not at all.
    void drainAndCheckOnce(bool changed)
    {
        // One override at a time: a replaced one restores what it saw when it goes.
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());
        NodeSyncService::resetForTesting();
        awaitTask(NodeSyncService::instance().drainPending());
        int posts = 0;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.path.endsWith(QStringLiteral("/sync/student-settings"))
                && request.json().toObject().value("settings").toObject().value("onlineStory").toString() == kCcsNewStory)
                ++posts;
        }
        QCOMPARE(posts, changed ? 1 : 0);
        QVERIFY(queuedStories().isEmpty());
        awaitTask(NodeSyncService::instance().drainPending());
        QCOMPARE(m_backend.requests().size(), changed ? 1 : 0);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id, "
                                            "parent_id, online_story) VALUES ('Amy', '3', ?, 'English', 'c1', 'p1', ?)"),
                             {kCcsLearner, kCcsOldStory}));
        startRewardTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_backend.reset();
        m_backend.route("POST", QStringLiteral("/sync/student-settings"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_backend.route("POST", QStringLiteral("*"), FakeReply::json(QJsonObject{{"ok", true}}));
        NodeSyncService::resetForTesting();
    }

    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        SqliteWorker::failWriteForTesting(0);
        m_side.reset();
        m_fixture.reset();
        m_config.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void cleanupTestCase()
    {
        for (auto it = m_figures.cbegin(); it != m_figures.cend(); ++it)
            qInfo("%s: %d runs, %d killed, %d mismatches", qPrintable(it.key()), it->runs, it->killed, it->mismatches);
    }

    void killedProgrammeSave_data()
    {
        QTest::addColumn<int>("killPoint");
        for (int n = 1; n <= kCcsKillPoints; ++n)
            QTest::addRow("killed before write %d", n) << n;
    }
    void killedProgrammeSave()
    {
        QFETCH(int, killPoint);
        pointAtNothing();
        CrashChild child(CrashChild::programBeside(QStringLiteral("centre_change_child")), m_fixture->directory(),
                         {QStringLiteral("programme"), QString::number(killPoint), kCcsLearner, kCcsNewStory});
        const CrashChild::End end = child.waitForEnd(30000);
        Figures &figures = m_figures[QStringLiteral("programme save")];
        ++figures.runs;
        if (end.crashed)
            ++figures.killed;
        checkInvariant(QStringLiteral("kill point %1").arg(killPoint));
        drainAndCheckOnce(storedStory().compare(kCcsNewStory, Qt::CaseInsensitive) == 0);
    }

    void killedCentreChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("killPoint");
        for (const CcsChange &change : kCcsChanges) {
            for (int n = 1; n <= change.killPoints; ++n)
                QTest::addRow("%s killed before write %d", change.name, n) << QString::fromLatin1(change.name) << n;
        }
    }
    void killedCentreChange()
    {
        QFETCH(QString, change);
        QFETCH(int, killPoint);
        QStringList values;
        if (change == QLatin1String("catchup")) {
            awaitTask(CatchupRows::addCatchupRequest(kCcsCentre, kCcsDay, kCcsSlot, kCcsPlaced, QStringLiteral("center"),
                                                             false, false));
            values = {kCcsCentre, kCcsDay, kCcsSlot, kCcsPlaced, kCcsAssignment};
        } else {
            values = {kCcsCentre, change == QLatin1String("week") ? kCcsMonday : kCcsDay, kCcsSlot, kCcsPlaced};
        }
        pointAtNothing();
        CrashChild child(CrashChild::programBeside(QStringLiteral("centre_change_child")), m_fixture->directory(),
                         QStringList{change, QString::number(killPoint)} + values);
        const CrashChild::End end = child.waitForEnd(30000);
        Figures &figures = m_figures[change];
        ++figures.runs;
        if (end.crashed)
            ++figures.killed;
        QVERIFY2(end.crashed || child.lines().contains(QStringLiteral("done")), qPrintable(child.lines().join('\n')));
        const bool changed = checkCentreChange(change, QStringLiteral("kill point %1").arg(killPoint));
        if (QTest::currentTestFailed())
            return;

        // One drain sends the change once (a row per day), a second sends nothing.
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());
        NodeSyncService::resetForTesting();
        awaitTask(NodeSyncService::instance().drainPending());
        const auto sends = [this, &change] {
            int count = 0;
            for (const FakeRequest &request : m_backend.requests()) {
                const bool carries = change == QLatin1String("catchup")
                    ? request.path.endsWith(QStringLiteral("/catchup-assignments/") + kCcsAssignment + QStringLiteral("/completed"))
                    : request.path.endsWith(QStringLiteral("/schedule/sync-day"))
                        && QString::fromUtf8(request.body).contains(kCcsPlaced);
                count += carries ? 1 : 0;
            }
            return count;
        };
        const int days = change == QLatin1String("week") ? 5 : 1;
        QCOMPARE(sends(), changed ? days : 0);
        awaitTask(NodeSyncService::instance().drainPending());
        QCOMPARE(sends(), changed ? days : 0);
        if (change == QLatin1String("catchup"))
            QCOMPARE(queuedCompletions(), 0);
        else
            QVERIFY(queuedPlacedDays().isEmpty());
    }

    void killedPublish_data()
    {
        QTest::addColumn<int>("killPoint");
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("killed before write %d", n) << n;
    }
    void killedPublish()
    {
        QFETCH(int, killPoint);
        // A centre session with the app token the publish sends.
        const std::unique_ptr<SessionManager> manager = signInCentreTestSession(m_secure);
        const auto unbind = qScopeGuard([] { SessionRuntime::resetForTesting(); });
        // The service keeps what it accepted and lists it under the name it was sent with.
        auto accepted = std::make_shared<QStringList>();
        m_backend.overrideRoute("POST", QStringLiteral("/v1/app/students/*"), [accepted](const FakeRequest &request) {
            accepted->append(request.json().toObject().value("fields").toObject().value("name").toString());
            return FakeReply::json(QJsonObject{{"remoteEvaluationSlug", QStringLiteral("ev-%1").arg(accepted->size())},
                                               {"syncStatus", "fully_synced"}});
        });
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/students/%1/zentaro-evaluations").arg(kCcsLearner),
                                [accepted](const FakeRequest &) {
                                    QJsonArray items;
                                    for (qsizetype i = 0; i < accepted->size(); ++i)
                                        items.append(QJsonObject{{"evaluationSlug", QStringLiteral("ev-%1").arg(i + 1)},
                                                                 {"name", accepted->at(i)},
                                                                 {"fields", QJsonObject{}},
                                                                 {"grade", 5}});
                                    return FakeReply::json(QJsonObject{
                                        {"student", QJsonObject{{"grade", 5}, {"slug", kCcsLearner}}}, {"items", items}});
                                });
        EvaluationLocalDb store(LocalDatabase::instance());
        const EvaluationSession assessment =
            EvaluationSession::initial(QStringLiteral("assess-1"), kCcsLearner, 5, QStringLiteral("Amy Smit"), AppLanguage::en);
        awaitTask(store.saveSession(assessment));
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());

        CrashChild child(CrashChild::programBeside(QStringLiteral("centre_change_child")), m_fixture->directory(),
                         {QStringLiteral("publish"), QString::number(killPoint), assessment.id});
        // The backend answers the child while this waits.
        QVERIFY(QTest::qWaitFor([&child] { return !child.running(); }, 30000));
        const CrashChild::End end = child.waitForEnd(5000);
        Figures &figures = m_figures[QStringLiteral("publish")];
        ++figures.runs;
        if (end.crashed)
            ++figures.killed;

        // "synced" only with the one evaluation the service holds; never two of them.
        const EvaluationSession left = *awaitTask(store.loadSession(assessment.id));
        const bool synced = left.syncStatus == QLatin1String("synced");
        const bool whole = synced ? accepted->size() == 1 && left.remoteEvaluationSlug == QStringLiteral("ev-1")
                                  : accepted->size() <= 1;
        if (!whole)
            ++figures.mismatches;
        QVERIFY2(whole, qPrintable(QStringLiteral("kill point %1: %2, %3 accepted").arg(killPoint).arg(left.syncStatus)
                                       .arg(accepted->size())));

        // The next run: the start-up settles what was left sending, and a send of what is not
        // synced then publishes only what the service does not hold.
        EvaluationSyncService service(&store);
        awaitTask(service.reconcileAllInterrupted());
        EvaluationSession now = *awaitTask(store.loadSession(assessment.id));
        if (now.syncStatus != QLatin1String("synced"))
            now = awaitTask(service.queueForSync(now));
        QCOMPARE(now.syncStatus, QStringLiteral("synced"));
        QCOMPARE(accepted->size(), 1);
        QCOMPARE(now.remoteEvaluationSlug.value_or(QString()), QStringLiteral("ev-1"));
    }

    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<int>("failedWrite");
        for (int n = 1; n <= kCcsKillPoints; ++n)
            QTest::addRow("write %d fails", n) << n;
    }
    void failedWriteLeavesNothing()
    {
        QFETCH(int, failedWrite);
        pointAtNothing();
        SqliteWorker::failWriteForTesting(failedWrite);
        bool failed = false;
        try {
            awaitTask(SettingsRepository::instance().saveStudentChange(kCcsLearner, {{QStringLiteral("online_story"), kCcsNewStory}},
                                                                       {{QStringLiteral("onlineStory"), kCcsNewStory}},
                                                                       std::nullopt, false));
        } catch (...) {
            failed = true;
        }
        SqliteWorker::failWriteForTesting(0);
        // A failure reaches the caller with nothing stored; a save that got past every write is whole.
        if (failed)
            QCOMPARE(storedStory().toLower(), kCcsOldStory);
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        checkInvariant(QStringLiteral("failed write %1").arg(failedWrite));
    }
};

KESTROVA_GUILESS_TEST_MAIN(CentreCrashSafetyTest)
#include "centre_crash_safety_test.moc"
