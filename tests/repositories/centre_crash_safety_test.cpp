#include "app_config_override.h"
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "session/kestrova_session_auth.h"
#include "database/db_helper.h"
#include "database/sqlite_worker.h"
#include "platform/secure_storage.h"
#include "repositories/settings_repository.h"
#include "sync/node_sync_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

const QString kCcsLearner = QStringLiteral("amy");
const QString kCcsOldStory = QStringLiteral("story-old");
const QString kCcsNewStory = QStringLiteral("story-new");
// More than the save's data-changing statements: the last kill points let it commit.
constexpr int kCcsKillPoints = 16;

} // namespace

// A learner's programme save, killed before each of its data-changing statements in a child
// process on the same files, and failed at each of them in this process: the new programme is
// on the device exactly when the outbox row that carries it is, and the next drain brings it to
// the backend once.
class CentreCrashSafetyTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // Kill runs, and the runs where change and row disagreed.
    int m_runs = 0;
    int m_killed = 0;
    int m_mismatches = 0;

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
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        m_config.reset();
        m_config = std::make_unique<AppConfigOverride>(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }

    void checkInvariant(const QString &what)
    {
        // The learner row keeps story codes in upper case.
        const bool changed = storedStory().compare(kCcsNewStory, Qt::CaseInsensitive) == 0;
        const QStringList queued = queuedStories();
        const bool carried = queued == QStringList{kCcsNewStory};
        if (changed != carried)
            ++m_mismatches;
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
        awaitTask(DBHelper::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id, "
                                            "parent_id, online_story) VALUES ('Amy', '3', ?, 'English', 'c1', 'p1', ?)"),
                             {kCcsLearner, kCcsOldStory}));
        startRewardTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_backend.reset();
        m_backend.route("POST", QStringLiteral("/sync/student-settings"), FakeReply::json(QJsonObject{{"ok", true}}));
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
        qInfo("programme save: %d runs, %d killed, %d mismatches", m_runs, m_killed, m_mismatches);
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
                         {kCcsLearner, kCcsNewStory, QString::number(killPoint)});
        const CrashChild::End end = child.waitForEnd(30000);
        ++m_runs;
        if (end.crashed)
            ++m_killed;
        checkInvariant(QStringLiteral("kill point %1").arg(killPoint));
        drainAndCheckOnce(storedStory().compare(kCcsNewStory, Qt::CaseInsensitive) == 0);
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
