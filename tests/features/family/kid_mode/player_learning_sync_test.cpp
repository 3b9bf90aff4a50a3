/*
 * Checks how finished arcade rounds travel from a player's local journal to the family service and
 * when they may leave the queue. Tests queue rounds first and then create the uploader, which
 * starts a pass by itself: it reads the learner, sends batches, and removes what the service
 * accepted. Later passes are triggered by a hand-driven timer, an app resume or a notice from the
 * journal. Replies can be held back to make a change fall in the middle of a pass. Whatever goes
 * wrong, an observation without a valid acknowledgement must still be queued afterwards.
 */
#include "../../arcade/hub/platform/arcade_battery_rounds.h"
#include "../../arcade/hub/platform/arcade_json_fixture.h"
#include "../../arcade/hub/platform/arcade_practice_rounds.h"
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "features/family/kid_mode/player_learning_sync.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using practice_rounds::Round;

namespace {
// The battery rounds of the test helpers belong to this player.
const QString kArcade = QStringLiteral("learner-1");

// Each round gets its own id and its own minute, so ids and times run in the same order: round(5)
// is "r5" at 08:05.
Round round(int index)
{
    return Round()
        .id(QStringLiteral("r%1").arg(index))
        .player(kArcade)
        .at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(index));
}

// An upload without a list of items gives an empty list, so a comparison fails instead of the
// helper.
QStringList idsOf(const QJsonObject &upload)
{
    QStringList ids;
    for (const QJsonValue &item : upload.value(QStringLiteral("items")).toArray())
        ids.append(item.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

enum class SessionEnd { signOut, credentialChange, protectedReturn };
} // namespace

// Lets the enum travel through a test data column. The macro has to stand outside any namespace,
// hence its place after the closing brace.
Q_DECLARE_METATYPE(SessionEnd)

class PlayerLearningSyncTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Time for the uploader moves only when a test advances it, so no pass starts by surprise
    // while a test is checking.
    ManualClock m_timers;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SessionManager> m_manager;

    // Asks for the player's store anew on each call, so checks read the journal and do not lean on
    // the object handed to the uploader.
    static ArcadePlatformStore journal() { return awaitTask(ArcadePlatformStore::forPlayer(kArcade)); }

    // Saves r0 up to r(count - 1). Call it before start(), or every save may set off a pass of its
    // own.
    static void queueRounds(int count)
    {
        const ArcadePlatformStore store = journal();
        for (int i = 0; i < count; ++i)
            awaitTask(store.saveSession(round(i)));
    }

    static QStringList pendingIds()
    {
        QStringList ids;
        for (const OrderedJsonObject &item : awaitTask(journal().pendingLearning()))
            ids.append(item.value(QStringLiteral("id")).toString());
        return ids;
    }

    // Creating the uploader is enough to begin the first pass. The tests go straight on to
    // finish() without any trigger.
    std::unique_ptr<PlayerLearningSync> start(const PlayerRepository &client = PlayerRepository())
    {
        return std::make_unique<PlayerLearningSync>(client, kArcade, journal(), &m_timers);
    }

    // Waits for the pass in progress and no more. A finished pass may still leave the uploader
    // dirty, with work for the next trigger.
    static void finish(const PlayerLearningSync &sync) { QTRY_VERIFY(!sync.inFlight()); }

    QList<int> uploadSizes() const
    {
        QList<int> sizes;
        for (const QJsonObject &upload : m_service.learningUploads)
            sizes.append(int(idsOf(upload).size()));
        return sizes;
    }

    // Two counts tell how far a pass got: the learner is read with GET before results are sent
    // with POST, so a read without a post means the pass stopped in between.
    int posts() const { return m_service.requestCount(QStringLiteral("/player/learning/results"), "POST"); }
    int learnerReads() const { return m_service.requestCount(QStringLiteral("/player/learning"), "GET"); }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_service.reset();
        // The player's own id stands second, so a pass that looked at the first id alone would
        // send nothing.
        m_service.learner = FakeFamilyService::learnerAnswer({QStringLiteral("other-id"), kArcade});
        m_manager = signInFamilyTestSession(m_secure);
        awaitTask(TokenStore().saveToken(FakeFamilyService::childToken(QStringLiteral("p1"))));
        // Four hours after the first round's time, so the queued rounds lie in the past.
        Clock::setNow(QDateTime::fromString(QStringLiteral("2024-03-01T12:00:00.000Z"), Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // A test that failed halfway may leave a reply held. Unless it is released first, the wait
        // for running work below could not end.
        m_service.backend().releaseHeld();
        QTRY_COMPARE(ErrorZone::running(), 0);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_database.reset();
        m_config.reset();
        Clock::reset();
        Preferences::instance().clear();
    }

    void sendsAtMostThreeBatchesOfTwentyAPass_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("left");
        // 45 rounds fill two batches and leave 5 for the third. 70 rounds would need four, so
        // after 3 x 20 = 60 the last 10 wait for the next pass.
        QTest::newRow("45") << 45 << QList<int>{20, 20, 5} << 0;
        QTest::newRow("70") << 70 << QList<int>{20, 20, 20} << 10;
    }

    void sendsAtMostThreeBatchesOfTwentyAPass()
    {
        QFETCH(int, pending);
        queueRounds(pending);
        auto sync = start();
        finish(*sync);
        QFETCH(QList<int>, sizes);
        QCOMPARE(uploadSizes(), sizes);
        QCOMPARE(m_service.learningUploads.constFirst().value(QStringLiteral("version")).toString(),
                 QStringLiteral("arcade-learning-v1"));
        // The queue is sent from its oldest end, so a long backlog cannot starve the rounds that
        // have waited longest.
        QCOMPARE(idsOf(m_service.learningUploads.constFirst()).constFirst(), QStringLiteral("r0"));
        QFETCH(int, left);
        QCOMPARE(pendingIds().size(), left);
        // Three batches end the pass whatever is left: the next trigger looks again.
        QVERIFY(sync->dirty());

        // The next tick sends the rest; a tick with nothing left reads nothing from the service.
        m_timers.advance(PlayerLearningSync::kInterval);
        // With 70 rounds this pass uploads the remaining 10. With 45 it finds an empty queue and
        // merely clears the dirty mark.
        finish(*sync);
        QVERIFY(pendingIds().isEmpty());
        QVERIFY(!sync->dirty());
        // Taken once the uploader is no longer dirty. A further tick must then cost no request at
        // all, or an idle device would ask the service at every interval.
        const int reads = learnerReads();
        m_timers.advance(PlayerLearningSync::kInterval);
        finish(*sync);
        QCOMPARE(learnerReads(), reads);
    }

    void onlyAcceptedObservationsLeaveTheQueue()
    {
        queueRounds(3);
        bool acceptAll = false;
        // The flag is captured by reference, so setting it later changes the answers without
        // installing a new function. Accepted keys carry the kind in front, "practice:r1", while
        // the uploaded items have the bare id "r1".
        m_service.editLearningResults = [&acceptAll](QJsonObject &answer) {
            if (!acceptAll)
                answer.insert(QStringLiteral("accepted"), QJsonArray{QStringLiteral("practice:r1")});
        };
        auto sync = start();
        finish(*sync);
        QCOMPARE(idsOf(m_service.learningUploads.constFirst()), (QStringList{"r0", "r1", "r2"}));
        // The accepted round is the middle one. Removing as many rounds from the front as were
        // accepted would take r0 and fail here.
        QCOMPARE(pendingIds(), (QStringList{"r0", "r2"}));
        QVERIFY(sync->dirty());

        acceptAll = true;
        m_timers.advance(PlayerLearningSync::kInterval);
        finish(*sync);
        QCOMPARE(idsOf(m_service.learningUploads.constLast()), (QStringList{"r0", "r2"}));
        QVERIFY(pendingIds().isEmpty());
    }

    // An acknowledgement covers the content that was sent, not just its key. If the queued copy
    // has changed since, removing it by key would lose the newer result.
    void observationReplacedWhileItsBatchIsHeldStaysQueued()
    {
        queueRounds(2);
        // The answer accepts both rounds by key, including r1, which is replaced before the answer
        // arrives.
        m_service.failRoute(QStringLiteral("/player/learning/results"),
                            FakeReply::json(QJsonObject{{QStringLiteral("learnerId"), QStringLiteral("learner-1")},
                                                        {QStringLiteral("accepted"),
                                                         QJsonArray{QStringLiteral("practice:r0"), QStringLiteral("practice:r1")}}})
                                .heldUntilReleased());
        auto sync = start();
        QTRY_COMPARE(m_service.backend().heldCount(), 1);

        // The same observation with new content takes the queued one's place.
        const ArcadePlatformStore store = journal();
        // Reads the stored journal afresh before editing it, so that the change is made to what is
        // really queued.
        Preferences::instance().reload();
        QVariantMap document = arcade_json::exactMap(Preferences::instance().getString(store.key())->toUtf8());
        QVariantMap queued = document.value(QStringLiteral("learningPending")).toMap();
        QVariantMap replaced = queued.value(QStringLiteral("practice:r1")).toMap();
        // Only the content differs and the key stays "practice:r1". The uploader has nothing but
        // the content to tell the two copies apart.
        replaced.insert(QStringLiteral("correct"), 0);
        queued.insert(QStringLiteral("practice:r1"), replaced);
        document.insert(QStringLiteral("learningPending"), queued);
        Preferences::instance().setString(store.key(), QString::fromUtf8(ExactJson::write(document)));

        m_service.backend().releaseHeld();
        // The replaced copy goes out again in the pass's next batch; its answer is not waited for.
        QTRY_COMPARE(posts(), 2);
        // The second answer would accept r1 too, and this time rightly. Disposing before the
        // release keeps it from being applied, so what is left in the queue shows the effect of
        // the first answer alone.
        sync->dispose();
        m_service.backend().releaseHeld();
        finish(*sync);
        QCOMPARE(pendingIds(), QStringList{QStringLiteral("r1")});
        QCOMPARE(awaitTask(store.pendingLearning()).constFirst().value(QStringLiteral("correct")).toInt(), 0);
    }

    // An empty learner or result keeps the service's usual answer, and a status of 0 means that no
    // answer ever comes. Two outcomes are told apart: nothing was posted because the learner did
    // not match, or it was posted but not acknowledged.
    void answersThatAcknowledgeNothing_data()
    {
        QTest::addColumn<QByteArray>("learner");
        QTest::addColumn<QByteArray>("results");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<bool>("acknowledged");

        const QByteArray accepted = R"({"learnerId":"learner-1","accepted":["practice:r0"]})";
        // The control row: with usual answers the round is sent and leaves the queue, so the other
        // rows fail for their own reason.
        QTest::newRow("accepted") << QByteArray() << QByteArray() << 200 << true << true;
        QTest::newRow("aliases missing") << QByteArray(R"({"learnerId":"learner-1"})") << QByteArray() << 200 << false << false;
        QTest::newRow("aliases null") << QByteArray(R"({"learnerId":"learner-1","learnerAliases":null})") << QByteArray()
                                      << 200 << false << false;
        // Ids are compared with their case. "LEARNER-1" is not this player, so nothing may be sent
        // under that learner.
        QTest::newRow("id in capitals") << QByteArray(R"({"learnerId":"learner-1","learnerAliases":["LEARNER-1"]})")
                                        << QByteArray() << 200 << false << false;
        QTest::newRow("aliases a text") << QByteArray(R"({"learnerId":"learner-1","learnerAliases":"learner-1"})")
                                        << QByteArray() << 200 << false << false;
        // The learner id need not be a text, only the same in both answers: 7 matches 7 here. In a
        // later row the number 1 and the text "1" do not match, because the type counts as well.
        QTest::newRow("numeric learner id matches") << QByteArray(R"({"learnerId":7,"learnerAliases":["learner-1"]})")
                                                    << QByteArray(R"({"learnerId":7,"accepted":["practice:r0"]})") << 200
                                                    << true << true;
        QTest::newRow("learner id differs") << QByteArray() << QByteArray(R"({"learnerId":"learner-2","accepted":["practice:r0"]})")
                                            << 200 << true << false;
        QTest::newRow("learner id as a number") << QByteArray(R"({"learnerId":1,"learnerAliases":["learner-1"]})")
                                                << QByteArray(R"({"learnerId":"1","accepted":["practice:r0"]})") << 200
                                                << true << false;
        QTest::newRow("accepted a text") << QByteArray()
                                         << QByteArray(R"({"learnerId":"learner-1","accepted":"practice:r0"})") << 200
                                         << true << false;
        QTest::newRow("unreadable 200") << QByteArray() << QByteArray("not json") << 200 << true << false;
        // The body would be a full acceptance, so it is the status alone that keeps the round
        // queued.
        QTest::newRow("500") << QByteArray() << accepted << 500 << true << false;
        QTest::newRow("hangs") << QByteArray() << QByteArray() << 0 << true << false;
    }

    void answersThatAcknowledgeNothing()
    {
        QFETCH(QByteArray, learner);
        QFETCH(QByteArray, results);
        QFETCH(int, status);
        if (!learner.isEmpty())
            m_service.learner = QJsonDocument::fromJson(learner).object();
        if (status == 0)
            m_service.failRoute(QStringLiteral("/player/learning/results"), FakeReply::hang());
        else if (!results.isEmpty())
            m_service.failRoute(QStringLiteral("/player/learning/results"),
                                FakeReply::raw(results, "application/json", status));
        queueRounds(1);
        FamilyRepository::Options options;
        // Short enough for the row that hangs to time out well within the wait in finish().
        options.timeouts.standard = 300ms;
        auto sync = start(PlayerRepository(options));
        finish(*sync);

        QFETCH(bool, posted);
        QFETCH(bool, acknowledged);
        QCOMPARE(posts() > 0, posted);
        // An answer that acknowledges nothing ends the pass. Sending the same batch again at once
        // would repeat the failure up to the batch limit.
        QVERIFY(posts() <= 1);
        QCOMPARE(pendingIds().isEmpty(), acknowledged);
        // A round still queued must leave the uploader dirty, since that mark is what makes a
        // later tick look again.
        QCOMPARE(sync->dirty(), !acknowledged);
    }

    void sessionChangeDuringTheLearnerReadStopsThePass_data()
    {
        QTest::addColumn<SessionEnd>("change");
        QTest::newRow("sign-out") << SessionEnd::signOut;
        QTest::newRow("credential change") << SessionEnd::credentialChange;
        QTest::newRow("protected return") << SessionEnd::protectedReturn;
    }

    // The pass has learnt who the learner is under one session and must not upload under another.
    // Each change is made while the learner's answer is on its way.
    void sessionChangeDuringTheLearnerReadStopsThePass()
    {
        queueRounds(1);
        m_service.failRoute(QStringLiteral("/player/learning"), FakeReply::json(m_service.learner).heldUntilReleased());
        auto sync = start();
        // Waits until the request has reached the service. Changing the session earlier could stop
        // the pass before its read and prove nothing about this moment.
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        QFETCH(SessionEnd, change);
        switch (change) {
        case SessionEnd::signOut:
            // The change is begun and not ended, so it is still under way when the answer arrives.
            // The next case differs only in not being a sign-out.
            SessionScopeChanges::beginCredentialChange({.notifyPresentation = false, .signingOut = true});
            break;
        case SessionEnd::credentialChange:
            SessionScopeChanges::beginCredentialChange({.notifyPresentation = false});
            break;
        case SessionEnd::protectedReturn:
            SessionScopeChanges::setProtectedReturnPending(true);
            break;
        }
        m_service.backend().releaseHeld();
        finish(*sync);
        QCOMPARE(posts(), 0);
        // Ends the change before the queue is read, so the check looks at the journal under a
        // steady session.
        SessionScopeChanges::resetForTesting();
        QCOMPARE(pendingIds(), QStringList{QStringLiteral("r0")});
    }

    // The service has taken the round, but the uploader is gone before the answer. The round stays
    // queued and is sent again later, which is the lesser harm compared with losing it.
    void disposeDuringAnUploadAcknowledgesNothing()
    {
        queueRounds(1);
        m_service.failRoute(QStringLiteral("/player/learning/results"),
                            FakeReply::json(QJsonObject{{QStringLiteral("learnerId"), QStringLiteral("learner-1")},
                                                        {QStringLiteral("accepted"), QJsonArray{QStringLiteral("practice:r0")}}})
                                .heldUntilReleased());
        auto sync = start();
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        sync->dispose();
        m_service.backend().releaseHeld();
        finish(*sync);
        QCOMPARE(pendingIds(), QStringList{QStringLiteral("r0")});
        // Disposed: neither the timer nor a notice starts another pass.
        m_timers.advance(PlayerLearningSync::kInterval);
        // The notice names this uploader's own player, so it would start a pass if the uploader
        // were still listening.
        Q_EMIT ArcadeLearningChanges::instance().changed(kArcade);
        QVERIFY(!sync->inFlight());
        QCOMPARE(posts(), 1);
    }

    void triggersDuringAPassAndOtherPlayersNotices()
    {
        queueRounds(1);
        m_service.failRoute(QStringLiteral("/player/learning"), FakeReply::json(m_service.learner).heldUntilReleased());
        auto sync = start();
        QTRY_COMPARE(m_service.backend().heldCount(), 1);

        // A resume during the held pass only marks more work.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // The mark appears at once, while no second read follows, so two passes never overlap.
        QVERIFY(sync->dirty());
        QCOMPARE(learnerReads(), 1);
        m_service.backend().releaseHeld();
        finish(*sync);
        // The resume costs no further request: the running pass empties the queue and has nothing
        // left to do for it.
        QCOMPARE(learnerReads(), 1);
        QCOMPARE(posts(), 1);

        // Nothing to send: a notice of another player starts nothing, one of this player does.
        QVERIFY(pendingIds().isEmpty());
        // Drops the held route as well, so the pass further down can finish without a release. The
        // learner has to be set again after it.
        m_service.reset();
        m_service.learner = FakeFamilyService::learnerAnswer({kArcade});
        QVERIFY(!sync->dirty());
        const int reads = learnerReads();
        Q_EMIT ArcadeLearningChanges::instance().changed(QStringLiteral("other-player"));
        QVERIFY(!sync->inFlight());
        QVERIFY(!sync->dirty());
        // Nothing is emitted by hand here. Saving a round must itself raise the notice that wakes
        // the uploader.
        awaitTask(journal().saveSession(round(5)));
        finish(*sync);
        QCOMPARE(learnerReads(), reads + 1);
        QVERIFY(pendingIds().isEmpty());
    }

    void aLaterUploaderSendsWhatAnEarlierOneLeft()
    {
        queueRounds(2);
        // An answer without this player's id stops the first uploader before it posts, which
        // leaves both rounds for the second.
        m_service.learner = FakeFamilyService::learnerAnswer();
        auto first = start();
        finish(*first);
        QCOMPARE(posts(), 0);
        // Destroyed before the second one starts, so the upload below can only come from the
        // second.
        first.reset();

        // As a new process finds it: the journal read back from its file.
        Preferences::instance().reload();
        m_service.learner = FakeFamilyService::learnerAnswer({kArcade});
        auto second = start();
        finish(*second);
        QCOMPARE(idsOf(m_service.learningUploads.constFirst()), (QStringList{"r0", "r1"}));
        QVERIFY(pendingIds().isEmpty());
    }

    void observationsAsTheServiceReceivesThem()
    {
        const ArcadePlatformStore store = journal();
        // One observation of each shape in a single pass: a battery check, a plain round, a round
        // with a score, one without questions, and two with launch metrics.
        awaitTask(store.saveBatteryAssessment(battery_rounds::battery(
            QStringLiteral("memory_check"), QStringLiteral("check-1"), battery_rounds::moment("2024-03-01T07:00:00Z"), {60000})));
        awaitTask(store.saveSession(round(1).game(QStringLiteral("cargo_recall"))));
        awaitTask(store.saveSession(round(2).score(8, 10)));
        // Zero out of zero has no accuracy. The field must be left out, since a 0 would read as
        // every answer being wrong, whereas 8 of 10 gives 0.8.
        awaitTask(store.saveSession(round(3).score(0, 0)));
        // A launch version alone does not make a stage. The round after it also has a level and a
        // stage number and is the one that gets the field.
        awaitTask(store.saveSession(round(4).metric(QStringLiteral("launchVersion"), QVariant(qlonglong(3)))));
        awaitTask(store.saveSession(round(5)
                                        .metric(QStringLiteral("launchVersion"), QVariant(qlonglong(2)))
                                        .metric(QStringLiteral("launchLevel"), QVariant(qlonglong(4)))
                                        .metric(QStringLiteral("launchStage"), QVariant(qlonglong(2)))));
        auto sync = start();
        finish(*sync);
        // Six observations fit into one batch of twenty, so the first upload holds them all.
        QCOMPARE(m_service.learningUploads.size(), 1);
        // Keyed by id, because this test is about the content of each item and not about their
        // order.
        QHash<QString, QJsonObject> items;
        for (const QJsonValue &item : m_service.learningUploads.constFirst().value(QStringLiteral("items")).toArray())
            items.insert(item.toObject().value(QStringLiteral("id")).toString(), item.toObject());

        QCOMPARE(items.value(QStringLiteral("check-1")).value(QStringLiteral("kind")).toString(), QStringLiteral("check"));
        QCOMPARE(items.value(QStringLiteral("r1")).value(QStringLiteral("kind")).toString(), QStringLiteral("practice"));
        QCOMPARE(items.value(QStringLiteral("r2")).value(QStringLiteral("accuracy")).toDouble(), 0.8);
        QVERIFY(!items.value(QStringLiteral("r3")).contains(QStringLiteral("accuracy")));
        QVERIFY(!items.value(QStringLiteral("r4")).contains(QStringLiteral("arcadeStage")));
        const QJsonObject stage = items.value(QStringLiteral("r5")).value(QStringLiteral("arcadeStage")).toObject();
        QCOMPARE(stage.value(QStringLiteral("version")).toInt(), 2);
        QCOMPARE(stage.value(QStringLiteral("level")).toInt(), 4);
        // The round was given no grade, so the field must be missing and not filled with a
        // default.
        QVERIFY(!stage.contains(QStringLiteral("grade")));
        QVERIFY(pendingIds().isEmpty());
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerLearningSyncTest)
#include "player_learning_sync_test.moc"
