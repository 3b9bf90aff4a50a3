// The road with a programme save the backend refuses first: the first run saves while the node API
// answers 500 and sees the save kept on the device and queued; the parent then lets the node API
// accept, and the next run's start-up drain sends the queued row.
#include "road_screen.h"
#include "road_walks.h"

#include "backend/auth/token_store.h"
#include "backend/sync/node_sync_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <chrono>

namespace {

using namespace Road;

constexpr const char *kRefusedPhase = "refusedSave";
constexpr const char *kSentPhase = "refusedSaveSent";
const QString kRefusedSettingsPath = QStringLiteral("/v1/app/sync/student-settings");
const QString kRefusedLearner = QStringLiteral("lin");
const QString kRefusedStory = QStringLiteral("OLDBOAT");
const QString kRefusedLine = QStringLiteral("Level 3  •  Story: OLDBOAT  •  Speed: 120");
const QString kRefusedQueuedNotice = QStringLiteral("Saved locally. Online sync will retry when the backend is available.");

// The outbox waits 30 s before it sends a row the server failed again (longer after each failure).
// In the refused run that wait is nothing, so the next run's start-up drain may send the row at
// once; the options are set before the program builds, as its testing seam allows.
void sendFailedRowsWithoutWaiting()
{
    NodeSyncService::Options options;
    options.retryDelay = std::chrono::milliseconds(0);
    NodeSyncService::resetForTesting(std::move(options));
}

struct RefusedRunSetUp
{
    RefusedRunSetUp()
    {
        if (qgetenv("KESTROVA_ROAD_PHASE") == kRefusedPhase)
            qAddPreRoutine(&sendFailedRowsWithoutWaiting);
    }
};
const RefusedRunSetUp refusedRunSetUp;

// The learner's settings rows the outbox has not sent; -1 when the table cannot be read.
int refusedRowsNotSent(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                 "AND entity_id = ? AND status <> 'done'"));
    query.addBindValue(kRefusedLearner);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The learner's row holds the programme the walk set.
void refusedProgrammeStored(const QSqlDatabase &database)
{
    QSqlQuery row(database);
    row.prepare(QStringLiteral("SELECT online_level, online_story, online_reading_speed FROM students WHERE slug = ?"));
    row.addBindValue(kRefusedLearner);
    QVERIFY(row.exec());
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("3"));
    QCOMPARE(row.value(1).toString(), kRefusedStory);
    QCOMPARE(row.value(2).toString(), QStringLiteral("120"));
}

// Signed in afresh (the road signed out before), the programme of the learner other than the main
// road's is changed and saved while the node API refuses it.
void walkRefusedSave()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    openLearnerDashboard(QStringLiteral("lindiwe"), kLearners.at(0));
    if (QTest::currentTestFailed())
        return;
    setProgrammeAndSave(QStringLiteral("Level 2"), QStringLiteral("Level 3"), kRefusedStory, QStringLiteral("120"));
    if (QTest::currentTestFailed())
        return;
    // The save is kept: the dashboard closes, saying the change waits on this device.
    ROAD_TEXT_SHOWN(kRefusedQueuedNotice);
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    ROAD_TEXT_SHOWN(kRefusedLine);

    // Nothing lost: the learner's row and one unsent outbox row, tried and failed, carry it.
    QSqlDatabase database = programDatabase();
    QVERIFY(database.isOpen());
    refusedProgrammeStored(database);
    if (QTest::currentTestFailed())
        return;
    QSqlQuery outbox(database);
    outbox.prepare(QStringLiteral("SELECT payload_json, attempts, last_error FROM sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' "
                                  "AND entity_id = ? AND status <> 'done'"));
    outbox.addBindValue(kRefusedLearner);
    QVERIFY(outbox.exec());
    QVERIFY2(outbox.next(), "no unsent settings row");
    const QJsonObject queued = QJsonDocument::fromJson(outbox.value(0).toString().toUtf8()).object();
    QCOMPARE(queued.value("online_level").toVariant().toString(), QStringLiteral("3"));
    QCOMPARE(queued.value("online_story").toString(), kRefusedStory);
    QCOMPARE(queued.value("online_reading_speed").toVariant().toString(), QStringLiteral("120"));
    QVERIFY(outbox.value(1).toInt() >= 1);
    QVERIFY(!outbox.value(2).toString().isEmpty());
    QVERIFY2(!outbox.next(), "more than one unsent settings row");
    closeTheWindow();
}

// The next start, the node API accepting again: the saved session opens the centre dashboard, whose
// start-up drain sends the queued row; the programme is still the learner's. The walk stays signed in.
void walkRefusedSaveSent()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    QSqlDatabase database = programDatabase();
    QVERIFY(database.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(refusedRowsNotSent(database), 0, kScreenLimitMs);
    refusedProgrammeStored(database);
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Students"));
    ROAD_TEXT_SHOWN(kRefusedLine);
    closeTheWindow();
}

const WalkRegistration refusedSaveWalk(kRefusedPhase, &walkRefusedSave);
const WalkRegistration refusedSaveSentWalk(kSentPhase, &walkRefusedSaveSent);

// The settings the node API received for the learner, each with the row id it carried.
struct RefusedSettingsReceived
{
    QJsonObject settings;
    QByteArray idempotencyKey;
};

QList<RefusedSettingsReceived> refusedSettingsReceived(const FakeBackend &backend, qsizetype from)
{
    QList<RefusedSettingsReceived> received;
    const QList<FakeRequest> requests = backend.requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
        const FakeRequest &request = requests.at(i);
        if (request.method != "POST" || request.path != kRefusedSettingsPath)
            continue;
        const QJsonObject body = request.json().toObject();
        if (body.value("studentSlug").toString() == kRefusedLearner)
            received.append({body.value("settings").toObject(), request.header("Idempotency-Key")});
    }
    return received;
}

} // namespace

namespace Road {

void refusedSaveIsQueuedThenSent(Backends &backends)
{
    FakeBackend &backend = backends.backend;
    // Later routes win: the node API refuses every settings save until it is told otherwise.
    backend.route("POST", kRefusedSettingsPath, FakeReply::json(QJsonObject{{"error", "unavailable"}}, 500));
    const qsizetype beforeRefused = backend.requests().size();
    runProgramPhase(backends, kRefusedPhase);
    if (QTest::currentTestFailed())
        return;
    const QList<RefusedSettingsReceived> refused = refusedSettingsReceived(backend, beforeRefused);
    QVERIFY2(!refused.isEmpty(), "the refused save never reached the node API");
    // The programme's save and the ticket choice saved with it each queue the settings (the newer
    // row replaces the older unsent one); every attempt names its row.
    QSet<QByteArray> refusedRows;
    for (const RefusedSettingsReceived &attempt : refused) {
        QVERIFY(!attempt.idempotencyKey.isEmpty());
        refusedRows.insert(attempt.idempotencyKey);
    }
    QCOMPARE(refused.last().settings.value("online_level").toVariant().toString(), QStringLiteral("3"));

    backend.route("POST", kRefusedSettingsPath, FakeReply::json(QJsonObject{{"ok", true}}));
    const qsizetype beforeSent = backend.requests().size();
    runProgramPhase(backends, kSentPhase);
    if (QTest::currentTestFailed())
        return;
    // The queued row itself went out once, with the programme set in the refused run.
    const QList<RefusedSettingsReceived> sent = refusedSettingsReceived(backend, beforeSent);
    QCOMPARE(sent.size(), 1);
    QVERIFY2(refusedRows.contains(sent.first().idempotencyKey), sent.first().idempotencyKey.constData());
    const QJsonObject &settings = sent.first().settings;
    QCOMPARE(settings.value("name").toString(), kLearners.at(0));
    QCOMPARE(settings.value("online_level").toVariant().toString(), QStringLiteral("3"));
    QCOMPARE(settings.value("online_story").toString(), kRefusedStory);
    QCOMPARE(settings.value("online_reading_speed").toVariant().toString(), QStringLiteral("120"));
    // The walk left the session in place for the next walk.
    QVERIFY(backends.token(TokenStore::kMainTokenKey).has_value());
}

} // namespace Road
