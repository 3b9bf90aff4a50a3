/*
 * Runs ZoriController against a fake family service and checks what it sends, keeps and shows when
 * commands succeed, fail, lose their answer or outlive the session. init() starts a hub session,
 * seeds child p1 and records product events; cleanup() undoes this after each test. Most tests
 * take a controller from ready(), which has already read the presentation, then send a command and
 * compare the controller's fields with the requests the service saw. Cached presentations and the
 * clock sit outside the controller, so some tests seed the cache, replace the controller or move
 * the time.
 */
#include "zori_hub_session.h"
#include "await_task.h"
#include "fake_family_service.h"
#include "test_environment.h"

#include "features/family/family_repository.h"
#include "features/family/zori/hub/zori_controller.h"
#include "features/family/zori/hub/zori_presentation_cache.h"
#include "platform/secure_storage.h"
#include "session/kestrova_session_auth.h"
#include "session/session_manager.h"
#include "session/session_runtime.h"
#include "session/session_scope_changes.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kZctCommands = QStringLiteral("/zori/commands");

QJsonObject zctRedemption(const QString &id, qint64 stars)
{
    return QJsonObject{{"id", id}, {"stars", stars}, {"status", "PENDING"}};
}

} // namespace

class ZoriControllerTest : public QObject
{
    Q_OBJECT

    ZoriHubSession m_hub;
    // This reference and m_now are bound to parts of m_hub, so they must stay declared below it:
    // members are constructed in order of declaration.
    FakeFamilyService &m_service = m_hub.service;
    // Filled by the observer that init() installs, in the order the events are reported.
    QList<ZoriProductEvent> m_events;
    ZoriPresentationCache::Micros &m_now = m_hub.now;

    FakeZori &zori() { return m_service.zori(); }

    // The controller comes back without a refresh, so tests can look at its state before the first
    // read or start the read themselves.
    std::unique_ptr<ZoriController> parent(const QString &familyId = QStringLiteral("f1"),
                                           const QString &playerId = QStringLiteral("p1"))
    {
        return m_hub.parent(familyId, playerId);
    }

    // A parent's controller that has read the child's presentation.
    std::unique_ptr<ZoriController> ready()
    {
        auto controller = parent();
        awaitTask(controller->refresh());
        // QVERIFY leaves a function with a bare return, which does not suit one that returns a
        // pointer, so a failed read stops the whole run here.
        if (!controller->confirmed)
            qFatal("the presentation could not be read");
        return controller;
    }

    // Keeps the raw bytes in the order they were sent. Comparing bytes also catches a changed key
    // order or number format, which comparing parsed JSON would miss.
    QList<QByteArray> commandBodies() const
    {
        QList<QByteArray> bodies;
        for (const FakeRequest &request : m_service.requests(kZctCommands, "POST"))
            bodies.append(request.body);
        return bodies;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a command in
    // one row starts from the same missions and redemptions as the next.
    void init()
    {
        m_hub.start();
        m_events.clear();
        // The assignment replaces the whole observer list, so one recorder is active. It captures
        // this, and cleanup() removes it again.
        ZoriEvents::observers() = {[this](ZoriProductEvent event) { m_events.append(event); }};
        // m1 is waiting for a review and is worth 10. The other two are still active, one worth 0
        // and one worth 5, and productEvents expects a different notice for each.
        zori().child(QStringLiteral("p1")).missions = {FakeZori::mission("m1", 10, "PENDING"),
                                                      FakeZori::mission("practice", 0, "ACTIVE"),
                                                      FakeZori::mission("home", 5, "ACTIVE")};
        // Two open requests of 3 each add up to the 6 earned below.
        zori().child(QStringLiteral("p1")).redemptions = {zctRedemption("r1", 3), zctRedemption("r2", 3)};
        zori().child(QStringLiteral("p1")).earned = 6;
    }

    // Qt Test calls this even when a test function has failed, so the recorder does not stay
    // installed for the next test.
    void cleanup()
    {
        ZoriEvents::observers().clear();
        m_hub.stop();
    }

    // Follows one approval whose answer is lost: the service applies it, the controller cannot
    // know that, and a retry has to settle it without a second payment. The requestId kept in
    // pendingCommand ties the two sends together.
    void neverPaidTwiceWhenTheAnswerIsLost()
    {
        auto controller = ready();
        // The command takes effect on the service, but the connection gives no answer. To the
        // controller this looks the same as a command that never arrived.
        zori().afterApply = FakeZori::AfterApply::drop;
        const QVariantMap approve{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}};
        QVERIFY(!awaitTask(controller->send(approve)));
        QVERIFY(controller->pendingCommand);
        QCOMPARE(controller->error, ZoriController::kDefaultFailure);
        QVERIFY(!controller->canAct());
        // While a command is unconfirmed a refresh must not read either, so the GET count has to
        // stay where it is.
        const int reads = m_service.requestCount(QStringLiteral("/zori"), "GET");
        awaitTask(controller->refresh(true));
        QCOMPARE(m_service.requestCount(QStringLiteral("/zori"), "GET"), reads);
        // A fresh send is refused while the command is unconfirmed.
        QVERIFY(!awaitTask(controller->send(approve)));
        // The transport may have resent the command by itself, so there can be more than one body.
        // The service must still have applied that requestId once.
        const QList<QByteArray> lost = commandBodies();
        QVERIFY(!lost.isEmpty());
        QCOMPARE(zori().applications(controller->pendingCommand->value("requestId").toString()), 1);

        zori().afterApply = FakeZori::AfterApply::answer;
        // The third-party values passed here differ from the lost command on purpose of the check:
        // with the second argument true, the controller has to send the stored approval and ignore
        // them. Had it used this map, the byte comparison below would fail.
        const std::optional<QVariantMap> answer =
            awaitTask(controller->send(QVariantMap{{"kind", "mission_review"}, {"decision", "not_yet"}}, true));
        QVERIFY(answer);
        // The service recognised the requestId and repeated its earlier answer instead of applying
        // the command again.
        QCOMPARE(answer->value("replayed").toBool(), true);
        // Every body sent, the transport's own resends included, is the same bytes.
        const QList<QByteArray> bodies = commandBodies();
        QCOMPARE(bodies.size(), lost.size() + 1);
        for (const QByteArray &body : bodies)
            QCOMPARE(body, bodies.first());
        // One entry of 10, the worth of m1, although the command was sent at least twice.
        QCOMPARE(zori().ledger().size(), 1);
        QCOMPARE(zori().ledger().first().amount, 10);
        QVERIFY(m_events.isEmpty());
        QVERIFY(!controller->pendingCommand);
        QCOMPARE(controller->notice, QStringLiteral("Confirmed. Your family is up to date."));
        // A retry without a pending command sends nothing.
        QVERIFY(!awaitTask(controller->send({}, true)));
        QCOMPARE(commandBodies().size(), bodies.size());
    }

    // Each row is one way a command can fail. A status of 0 stands for a dropped connection, quiet
    // is passed on as the third argument of send(), and an empty error or notice means that the
    // controller must hold none.
    void commandFailures_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("keepsPending");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        const QString none;
        // With no connection or a 503 it stays open whether the command was applied, so it is kept
        // for a retry. The 403 and 409 rows are definite refusals, and there the pending command
        // is dropped.
        QTest::newRow("no connection") << false << 0 << none << false << true << ZoriController::kDefaultFailure << none;
        QTest::newRow("503") << false << 503 << none << false << true << ZoriController::kDefaultFailure << none;
        QTest::newRow("409 conflict") << false << 409 << "ZORI_ITEM_CONFLICT" << false << false
                                      << ZoriController::kDefaultFailure << none;
        // A 403 alone does not remove the child. That takes the code used in
        // accessDeniedRemovesTheChild; here the test expects removed to stay false.
        QTest::newRow("403 other code") << false << 403 << "SOMETHING" << false << false << ZoriController::kDefaultFailure << none;
        // The same code is worded for whoever is reading: the parent is told to get more Reduz,
        // the kid that the parent needs them.
        QTest::newRow("allowance, parent") << false << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << false << false
                                           << "You need enough Reduz to give before awarding this mission." << none;
        QTest::newRow("allowance, kid") << true << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << false << false
                                        << "Your parent needs enough Reduz before this reward can be awarded." << none;
        // A quiet send moves the message from error to notice, with a wording of its own for kid
        // and parent.
        QTest::newRow("allowance quiet, kid") << true << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << true << false << none
                                              << "Your mission bonus is waiting for your parent’s Reduz.";
        QTest::newRow("allowance quiet, parent") << false << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << true << false << none
                                                 << "Your parent Zori budget needs more Reduz to award this mission.";
        // Quiet and still without evidence shows nothing at all, yet errorCode is set, so callers
        // can tell this from a success.
        QTest::newRow("evidence quiet") << false << 409 << "ZORI_EVIDENCE_PENDING" << true << false << none << none;
        QTest::newRow("evidence") << false << 409 << "ZORI_EVIDENCE_PENDING" << false << false
                                  << "No matching result has met this mission’s target yet. Your normal Revez stays saved." << none;
        QTest::newRow("balance") << false << 409 << "ZORI_BALANCE_INSUFFICIENT" << false << false
                                 << "Keep saving Reduz for this reward." << none;
        QTest::newRow("redemption pending") << true << 409 << "ZORI_REDEMPTION_PENDING" << false << false
                                            << "Your parent already has this reward request." << none;
        QTest::newRow("activity") << false << 409 << "ZORI_ACTIVITY_UNAVAILABLE" << false << false
            << "This practice is not available for this child. Choose an available activity or their current lesson." << none;
        QTest::newRow("expired") << true << 409 << "ZORI_MISSION_EXPIRED" << false << false
                                 << "This mission’s deadline has passed. No Reduz were awarded." << none;
    }

    void commandFailures()
    {
        QFETCH(bool, kidMode);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, quiet);
        QFETCH(bool, keepsPending);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        // The kid's controller is built directly, on the "/player" repository and with kid mode
        // on, because parent() builds the parent's kind.
        auto controller = kidMode ? std::make_unique<ZoriController>(FamilyRepository(QStringLiteral("/player")), true,
                                                                     std::nullopt, QStringLiteral("Ava"), QStringLiteral("p1"))
                                  : parent();
        awaitTask(controller->refresh());
        QVERIFY(controller->canAct());
        // The failure is set up after the refresh, so the read succeeds, canAct() holds and only
        // the command is refused. A row without a code gets an empty body, one with a code gets a
        // refusal carrying it.
        m_service.failRoute(kZctCommands, status == 0 ? FakeReply::dropped()
                                                   : code.isEmpty() ? FakeReply::empty(status)
                                                                    : FakeFamilyService::refusal(status, code));
        const QVariantMap verify{{"kind", "mission_verify"}, {"missionId", "m1"}, {"occurrence", 0}};
        QVERIFY(!awaitTask(controller->send(verify, false, quiet)));
        QCOMPARE(controller->pendingCommand.has_value(), keepsPending);
        QCOMPARE(controller->error.value_or(QString()), error);
        QCOMPARE(controller->notice.value_or(QString()), notice);
        // Checked in quiet rows too: the code must survive even where no text is shown.
        QCOMPARE(controller->errorCode.value_or(QString()), code);
        QVERIFY(!controller->sending);
        QVERIFY(!controller->removed);
    }

    // Losing access has to clear everything held about the child: the presentation, the entry in
    // children and the cached values, including those stored under prefixed keys.
    void accessDeniedRemovesTheChild()
    {
        auto controller = ready();
        FamilyPlayer other = FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p2")));
        controller->children = {FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p1"))), other};
        const QString key = controller->presentationKey();
        // These two entries are stored beside the presentation under the same key with a prefix.
        // They are put in by hand so that their removal can be seen.
        ZoriPresentationCache::remember(QStringLiteral("evidence-checks:") + key, QVariantMap{{"a", 1}});
        ZoriPresentationCache::remember(QStringLiteral("funding-retry:") + key, QVariantMap{{"a", 1}});
        // Without this check the later one would also pass if the presentation had never been
        // cached.
        QVERIFY(ZoriPresentationCache::read(key));
        m_service.failRoute(kZctCommands, FakeFamilyService::refusal(403, QStringLiteral("ZORI_ACCESS_DENIED")));
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QVERIFY(controller->removed);
        QVERIFY(!controller->presentation);
        // Only p1, the child of this controller, leaves the list; p2 stays.
        QCOMPARE(controller->children.size(), 1);
        QCOMPARE(controller->children.first().playerId(), QStringLiteral("p2"));
        QVERIFY(!ZoriPresentationCache::read(key));
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("evidence-checks:") + key));
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("funding-retry:") + key));
    }

    // Contrasts two failed reads: a 503 is temporary and keeps what is on screen, while a 404 with
    // ZORI_DISABLED takes the presentation away.
    void readFailures()
    {
        // A failed read keeps the cached presentation visible, unconfirmed.
        auto first = ready();
        // With the first controller gone, the second can get its presentation only from the cache,
        // and it must have it before its own first refresh.
        first.reset();
        m_service.failRoute(QStringLiteral("/players/p1/zori"), FakeReply::empty(503));
        auto controller = parent();
        QVERIFY(controller->presentation);
        awaitTask(controller->refresh());
        QVERIFY(controller->presentation);
        QVERIFY(!controller->confirmed);
        QCOMPARE(controller->error, ZoriController::kReadFailure);

        // Clears the 503 set above before the next failure is set up. The controller stays the
        // same, so it still holds a presentation to lose.
        m_service.reset();
        m_service.failRoute(QStringLiteral("/players/p1/zori"), FakeFamilyService::refusal(404, QStringLiteral("ZORI_DISABLED")));
        awaitTask(controller->refresh());
        QVERIFY(controller->removed);
        QVERIFY(!controller->presentation);
        QCOMPARE(controller->error, ZoriController::kDisabled);
    }

    // Each row gives a command that succeeds, the full list of events it must report and the
    // notice it leaves.
    void productEvents_data()
    {
        QTest::addColumn<QVariantMap>("command");
        QTest::addColumn<QList<ZoriProductEvent>>("events");
        QTest::addColumn<QString>("notice");
        const QString confirmed = QStringLiteral("Confirmed. Your family is up to date.");
        QTest::newRow("redemption approved")
            << QVariantMap{{"kind", "redemption_review"}, {"redemptionId", "r1"}, {"decision", "approve"}}
            << QList<ZoriProductEvent>{ZoriProductEvent::rewardRedeemed} << confirmed;
        // Declining a redemption reports no event, whereas declining a mission, in the next row,
        // reports missionRejected.
        QTest::newRow("redemption declined")
            << QVariantMap{{"kind", "redemption_review"}, {"redemptionId", "r1"}, {"decision", "not_yet"}}
            << QList<ZoriProductEvent>{} << confirmed;
        QTest::newRow("mission declined")
            << QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "not_yet"}}
            << QList<ZoriProductEvent>{ZoriProductEvent::missionRejected} << confirmed;
        // The practice mission is worth 0, so its notice does not promise Reduz as the one for the
        // home mission does.
        QTest::newRow("practice done")
            << QVariantMap{{"kind", "mission_done"}, {"missionId", "practice"}, {"occurrence", 0}}
            << QList<ZoriProductEvent>{ZoriProductEvent::missionCompleted}
            << QStringLiteral("Practice sent to your parent for approval.");
        QTest::newRow("mission done")
            << QVariantMap{{"kind", "mission_done"}, {"missionId", "home"}, {"occurrence", 0}}
            << QList<ZoriProductEvent>{ZoriProductEvent::missionCompleted}
            << QStringLiteral("Mission sent to your parent. Reduz arrive after approval.");
    }

    void productEvents()
    {
        QFETCH(QVariantMap, command);
        QFETCH(QList<ZoriProductEvent>, events);
        QFETCH(QString, notice);
        auto controller = ready();
        QVERIFY(awaitTask(controller->send(command)));
        // Compares the whole list, so a repeated or extra event fails as well as a missing one.
        QCOMPARE(m_events, events);
        QCOMPARE(controller->notice, notice);
        QCOMPARE(controller->lastCommand->value("kind"), command.value("kind"));
        // No row supplies a requestId, so a value here shows that the controller added it to the
        // command.
        QVERIFY(!controller->lastCommand->value("requestId").toString().isEmpty());
    }

    // Two refreshes that overlap must share one request, and both must finish.
    void refreshesJoin()
    {
        auto controller = parent();
        // A QCoro task starts running when it is called, so this read is already under way when
        // the second refresh begins. Awaiting the first before starting the second would test two
        // separate reads instead.
        QCoro::Task<> first = controller->refresh(false, false);
        QCoro::Task<> second = controller->refresh();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(m_service.requestCount(QStringLiteral("/players/p1/zori"), "GET"), 1);
        QVERIFY(controller->confirmed);
    }

    // A session change in the middle of a send must lock the controller at once, and the answer
    // that comes later must leave no trace in it.
    void sessionChangeLocksForGood()
    {
        auto controller = ready();
        // The answer arrives late, after the lock.
        FakeReply late = FakeReply::json(QJsonObject{{"replayed", false}, {"item", QJsonObject{}}});
        // Holding the reply keeps the command open until releaseHeld(), which fixes the order:
        // sent, locked, answered.
        m_service.failRoute(kZctCommands, late.heldUntilReleased());
        QCoro::Task<std::optional<QVariantMap>> sending = controller->send(
            QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}});
        // Waits up to 10 seconds for the request to reach the service. Changing the session
        // earlier could stop the send before there was an answer to hold.
        QVERIFY(detail::spinUntil([&] { return m_service.requestCount(kZctCommands) == 1; }, 10000));
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(controller->locked);
        // The child's name is gone as well, replaced by a general one.
        QCOMPARE(controller->childName, QStringLiteral("Your family"));
        m_service.backend().releaseHeld();
        // The released answer is a valid success, yet the send must return nothing. The checks
        // below make sure it also reports no event, stores no answer and leaves nothing to retry.
        QVERIFY(!awaitTask(std::move(sending)));
        QVERIFY(m_events.isEmpty());
        QVERIFY(!controller->lastAnswer);
        QVERIFY(!controller->pendingCommand);
        QVERIFY(!controller->presentation);
        // From here on the count must not move: a locked controller sends neither reads nor
        // commands.
        const int requests = int(m_service.backend().requests().size());
        awaitTask(controller->refresh(true));
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QCOMPARE(int(m_service.backend().requests().size()), requests);
    }

    // Checks the limit to the microsecond: 29,999,999 after the read is still fresh, 30,000,000 is
    // not.
    void returnRefreshAfterThirtySeconds()
    {
        auto controller = ready();
        QVERIFY(!controller->needsReturnRefresh());
        m_now += ZoriPresentationCache::Micros(29'999'999);
        QVERIFY(!controller->needsReturnRefresh());
        m_now += ZoriPresentationCache::Micros(1);
        QVERIFY(controller->needsReturnRefresh());
        // Puts the clock at 30,000,000 − 31,000,000 = −1,000,000, one second before the read. A
        // clock that has gone back must also ask for a refresh, or the presentation could count as
        // fresh for too long.
        m_now -= ZoriPresentationCache::Micros(31'000'000);
        QVERIFY(controller->needsReturnRefresh());
    }

    // An id has to stay one path segment. A slash would otherwise add a segment and a question
    // mark would start the query, so the request would reach a different route.
    void idsAreOneSegmentEach()
    {
        zori().child(QStringLiteral("p?x")).missions = {FakeZori::mission("m1", 1)};
        auto controller = parent(QStringLiteral("f/1"), QStringLiteral("p?x"));
        awaitTask(controller->refresh());
        QVERIFY(controller->confirmed);
        const QList<FakeRequest> reads = m_service.backend().requests();
        // Looks at the raw path, since in a decoded one %2F and a real slash would look the same.
        QVERIFY(reads.last().rawPath.contains("/families/f%2F1/players/p%3Fx/zori"));

        const int requests = int(m_service.backend().requests().size());
        // Percent-encoding leaves dots as they are, and ".." as a segment means the parent path.
        // For such an id the controller makes no request and reports a read failure.
        auto dots = parent(QStringLiteral("f1"), QStringLiteral(".."));
        awaitTask(dots->refresh());
        QVERIFY(!awaitTask(dots->send(QVariantMap{{"kind", "allowance_claim"}}, true)));
        QCOMPARE(int(m_service.backend().requests().size()), requests);
        QCOMPARE(dots->error, ZoriController::kReadFailure);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoriControllerTest)
#include "zori_controller_test.moc"
