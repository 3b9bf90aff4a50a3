/*
 * Drives a ZoriController through an in-process fake family service and checks what it shows
 * against what the service recorded. A case usually starts from ready(), which gives a controller
 * holding a confirmed presentation of child p1, then scripts the next answer on the fake and sends
 * a command or refresh. The result is read on both sides: the controller's pendingCommand, error,
 * notice and presentation, and the fake's ledger, request counts and raw bodies. init seeds the
 * fake anew and cleanup waits for running work before it stops the hub, so cases do not leak
 * requests into each other.
 */
#include "zori_hub_session.h"
#include "await_task.h"
#include "crash_child.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "hostile_answers.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/client/family_repository.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The end of the command path, without family and child, so one text serves both to count the
// commands sent and to script the reply to them.
const QString kZctCommands = QStringLiteral("/zori/commands");

// A child whose home rewards account exists already, so a players page needs no migration.
QJsonObject zctChild(const QString &id)
{
    QJsonObject player = FakeFamilyService::player(id);
    player.insert("progress", QJsonObject{{"source", "rewards_account"}});
    return player;
}

// A request still waiting for its review, so a decision can be applied to it. The crash case later
// rewrites the status of one to bring about a conflict.
QJsonObject zctRedemption(const QString &id, qint64 stars)
{
    return QJsonObject{{"id", id}, {"stars", stars}, {"status", "PENDING"}};
}

} // namespace

class ZoriControllerTest : public QObject
{
    Q_OBJECT

    ZoriHubSession m_hub;
    // Bound to a member of m_hub, as is m_now, so m_hub must stay declared above both: members are
    // initialised in declaration order.
    FakeFamilyService &m_service = m_hub.service;
    QList<ZoriProductEvent> m_events;
    // Writing through this moves the time that the controller's age check reads, which lets a case
    // pass thirty seconds without waiting.
    ZoriPresentationCache::Micros &m_now = m_hub.now;

    FakeZori &zori() { return m_service.zori(); }

    // Builds the controller without reading anything. It shows a presentation at once only when
    // the cache already holds one for that child, which readFailures relies on.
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
        // QVERIFY cannot stand here: on failure it expands to a plain return, which does not
        // compile in a function that returns a value. Going on without a presentation would make
        // later failures misleading, so the run ends.
        if (!controller->confirmed)
            qFatal("the presentation could not be read");
        return controller;
    }

    // Returns raw bytes in the order sent, not parsed JSON, so that a changed request id or a
    // different key order between two sends shows up in a comparison.
    QList<QByteArray> commandBodies() const
    {
        QList<QByteArray> bodies;
        for (const FakeRequest &request : m_service.requests(kZctCommands, "POST"))
            bodies.append(request.body);
        return bodies;
    }

private Q_SLOTS:
    // Sets the numbers the cases calculate with. Approving m1 moves 10 stars, so the allowance
    // goes from 100 to 90 and the earned balance from 6 to 16.
    void init()
    {
        m_hub.start();
        m_events.clear();
        // Assigning the whole list, rather than appending, leaves exactly one observer for the
        // case. The lambda holds this object, so cleanup has to take it out again.
        ZoriEvents::observers() = {[this](ZoriProductEvent event) { m_events.append(event); }};
        // m1 comes first because the crash case looks at the first mission of the list. It is the
        // one awaiting review; the two active ones serve the mission_done rows, where they get
        // different notices.
        zori().child(QStringLiteral("p1")).missions = {FakeZori::mission("m1", 10, "PENDING"),
                                                      FakeZori::mission("practice", 0, "ACTIVE"),
                                                      FakeZori::mission("home", 5, "ACTIVE")};
        zori().child(QStringLiteral("p1")).redemptions = {zctRedemption("r1", 3), zctRedemption("r2", 3)};
        zori().child(QStringLiteral("p1")).earned = 6;
    }

    void cleanup()
    {
        // A controller's follow-up reads (the refresh after a command) end inside their own case:
        // a request still on its way would be counted by the next one.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        // Comes after the wait, so events from work still running are collected rather than lost,
        // and before the hub stops, which those follow-up reads need until they end.
        ZoriEvents::observers().clear();
        m_hub.stop();
    }

    // The service applies the approval and drops its answer, so the controller cannot tell whether
    // the stars were paid. It keeps the command with its request id, and a retry repeats it under
    // that id. The service recognises the id and answers with replayed set, leaving one ledger
    // entry of 10.
    void neverPaidTwiceWhenTheAnswerIsLost()
    {
        auto controller = ready();
        zori().afterApply = FakeZori::AfterApply::drop;
        const QVariantMap approve{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}};
        QVERIFY(!awaitTask(controller->send(approve)));
        QVERIFY(controller->pendingCommand);
        QCOMPARE(controller->error, ZoriController::kDefaultFailure);
        QVERIFY(!controller->canAct());
        // Even a forced refresh sends no read while a command is unconfirmed, so this count must
        // stand still.
        const int reads = m_service.requestCount(QStringLiteral("/zori"), "GET");
        awaitTask(controller->refresh(true));
        QCOMPARE(m_service.requestCount(QStringLiteral("/zori"), "GET"), reads);
        // A fresh send is refused while the command is unconfirmed.
        QVERIFY(!awaitTask(controller->send(approve)));
        const QList<QByteArray> lost = commandBodies();
        QVERIFY(!lost.isEmpty());
        // Applications are counted by request id. However often the transport resent the body
        // before giving up, the service applied it once.
        QCOMPARE(zori().applications(controller->pendingCommand->value("requestId").toString()), 1);

        zori().afterApply = FakeZori::AfterApply::answer;
        // The map passed with a retry is ignored: it says not_yet here, yet the kept approve
        // command goes out. Sending the new decision under the old request id would make the two
        // sides disagree.
        const std::optional<QVariantMap> answer =
            awaitTask(controller->send(QVariantMap{{"kind", "mission_review"}, {"decision", "not_yet"}}, true));
        QVERIFY(answer);
        QCOMPARE(answer->value("replayed").toBool(), true);
        // Every body sent, the transport's own resends included, is the same bytes.
        const QList<QByteArray> bodies = commandBodies();
        // Exactly one more body than before, because this time the first attempt is answered and
        // the transport has nothing to resend.
        QCOMPARE(bodies.size(), lost.size() + 1);
        for (const QByteArray &body : bodies)
            QCOMPARE(body, bodies.first());
        QCOMPARE(zori().ledger().size(), 1);
        QCOMPARE(zori().ledger().first().amount, 10);
        // A replayed answer confirms something already done, so it is not reported as a new
        // product event.
        QVERIFY(m_events.isEmpty());
        QVERIFY(!controller->pendingCommand);
        QCOMPARE(controller->notice, QStringLiteral("Confirmed. Your family is up to date."));
        // A retry without a pending command sends nothing.
        QVERIFY(!awaitTask(controller->send({}, true)));
        QCOMPARE(commandBodies().size(), bodies.size());
    }

    // The pending command does not survive the process, so a restart cannot replay it by its
    // request id. What prevents a second payment then is the service's own state: the mission is
    // already approved, and a new approval under another id is refused.
    void killedBetweenApplyAndAnswerPaysOnce()
    {
        zori().afterApply = FakeZori::AfterApply::hang;
        // The child process works on this process's database files and fake service. Its one
        // argument is the mission it approves.
        CrashChild child(CrashChild::programBeside(QStringLiteral("zori_command_child")), LocalDatabase::databasesDirectory(),
                         {QStringLiteral("m1")});
        // The parent's event loop serves the fake while the child sends.
        QTRY_COMPARE_WITH_TIMEOUT(zori().ledger().size(), 1, 30000);
        // The ledger entry proves the command was applied, and the hang setting withholds the
        // answer, so the kill lands between the two.
        child.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!child.running(), 20000);
        QVERIFY(child.waitForEnd().crashed);
        // Nothing follows the sending line, neither answered nor unanswered, so the child died
        // inside send. A line saying unread would mean it had never got as far as sending.
        QCOMPARE(child.lines(), QStringList{QStringLiteral("sending")});
        // Has to be set back before the second approval below, which would otherwise wait for an
        // answer that is held back.
        zori().afterApply = FakeZori::AfterApply::answer;

        // The restarted program reads what the service applied; nothing is pending.
        auto controller = ready();
        QVERIFY(!controller->pendingCommand);
        const QVariantMap mission =
            controller->presentation->value("missions").toMap().value("items").toList().first().toMap();
        QCOMPARE(mission.value("id").toString(), QStringLiteral("m1"));
        QCOMPARE(mission.value("status").toString(), QStringLiteral("APPROVED"));
        // 100 less the 10 paid for m1; the earned balance on the next line is 6 plus the same 10.
        // A second payment would show 80 and 26.
        QCOMPARE(controller->presentation->value("allowance").toMap().value("balance").toLongLong(), 90);
        QCOMPARE(controller->presentation->value("earned").toMap().value("balance").toLongLong(), 16);

        // A second approval goes out under a new request id and is refused as a conflict.
        const QString first = zori().ledger().first().requestId;
        // Taken as a starting point because the list already contains what the child process sent.
        const qsizetype sent = commandBodies().size();
        QVERIFY(!awaitTask(controller->send(
            QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}})));
        // A refusal is a definite answer, so nothing is left to retry. Only a command whose
        // outcome is unknown stays pending.
        QVERIFY(!controller->pendingCommand);
        const QList<QByteArray> bodies = commandBodies();
        QCOMPARE(bodies.size(), sent + 1);
        // Proves that the controller made up a fresh request id; under the first one the service
        // would have replayed its answer instead of refusing.
        QVERIFY(!bodies.last().contains(first.toUtf8()));
        QCOMPARE(zori().ledger().size(), 1);
        QCOMPARE(zori().child(QStringLiteral("p1")).allowance, 90);
        QVERIFY(m_events.isEmpty());
        // The first approval stands, and the fresh read shows it: the guardian reads it as done.
        QVERIFY(controller->confirmed);
        QVERIFY(!controller->error);
        QCOMPARE(controller->notice, QStringLiteral("Confirmed. Your family is up to date."));

        // A conflict over an item another review left otherwise stays a failure.
        zori().child(QStringLiteral("p1")).redemptions.first().insert("status", "DECLINED");
        // The service now says DECLINED where approve was asked, so the fresh read does not show
        // the wanted result. Unlike the m1 conflict, this one is not turned into a confirmation.
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "redemption_review"}, {"redemptionId", "r1"}, {"decision", "approve"}})));
        QCOMPARE(controller->errorCode, QStringLiteral("ZORI_ITEM_CONFLICT"));
        QCOMPARE(controller->error, ZoriController::kDefaultFailure);
        QVERIFY(controller->notice != QStringLiteral("Confirmed. Your family is up to date."));
    }

    // A 2xx answer that lacks what the hub relies on is no presentation: the copy held and cached stays.
    void hostilePresentationKeepsTheCopy_data()
    {
        // A full presentation with one field of the wrong type: the balance is text, not a number.
        // Qt calls a data function before init, so the rows cannot count on what init seeds.
        QJsonObject wrong = zori().presentation(QStringLiteral("p1"));
        wrong.insert("earned", QJsonObject{{"balance", "lots"}});
        addHostileAnswerRows(zori().presentation(QStringLiteral("p1")), wrong);
    }

    void hostilePresentationKeepsTheCopy()
    {
        QFETCH(HostileAnswer, hostile);
        const FakeReply &reply = hostile.reply;
        auto controller = ready();
        const QVariantMap held = *controller->presentation;
        // Scripted only after ready() has read a good presentation, so there is a copy in the
        // controller and in the cache that the bad answer could overwrite.
        m_service.failRoute(QStringLiteral("/players/p1/zori"), reply);
        awaitTask(controller->refresh(true));
        QVERIFY(!controller->confirmed);
        // The kept copy may be shown but not acted on: without a confirmed read no command is
        // allowed.
        QVERIFY(!controller->canAct());
        QCOMPARE(controller->error, ZoriController::kReadFailure);
        QCOMPARE(*controller->presentation, held);
        const std::optional<QVariantMap> cached = ZoriPresentationCache::read(controller->presentationKey());
        QVERIFY(cached);
        // Both sides go through QJsonObject so that content is compared, not the number type a
        // variant happens to hold after its way through the cache.
        QCOMPARE(QJsonObject::fromVariantMap(*cached), QJsonObject::fromVariantMap(held));
    }

    // A command answered with anything but a command answer is unconfirmed: it is kept and sent
    // again with its request id once the service answers.
    void hostileCommandAnswerKeepsTheCommand_data()
    {
        // The shape a good command answer has: a boolean replayed and the changed item. The wrong
        // variant differs only in replayed being text.
        const QJsonObject valid{{"replayed", false}, {"item", FakeZori::mission("m1", 10, "APPROVED")}};
        addHostileAnswerRows(valid, QJsonObject{{"replayed", "no"}, {"item", valid.value("item")}});
    }

    void hostileCommandAnswerKeepsTheCommand()
    {
        QFETCH(HostileAnswer, hostile);
        const FakeReply &reply = hostile.reply;
        auto controller = ready();
        // Captures a copy of the reply, since the fake goes on using this function for every
        // command until it is removed further down.
        zori().refuseCommand = [reply](const QJsonObject &) { return std::optional<FakeReply>(reply); };
        const QVariantMap approve{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}};
        QVERIFY(!awaitTask(controller->send(approve)));
        QVERIFY(controller->pendingCommand);
        // Read before the retry, because a confirmed retry clears pendingCommand and the id would
        // be gone.
        const QString requestId = controller->pendingCommand->value("requestId").toString();
        QCOMPARE(controller->error, ZoriController::kDefaultFailure);
        QVERIFY(!controller->notice);
        QVERIFY(m_events.isEmpty());

        zori().refuseCommand = nullptr;
        // An empty map is enough for a retry, as the controller sends the command it kept. The
        // single application under the saved id then shows that no new id was made.
        QVERIFY(awaitTask(controller->send({}, true)));
        QCOMPARE(zori().applications(requestId), 1);
        QCOMPARE(zori().ledger().size(), 1);
        QVERIFY(!controller->pendingCommand);
        QCOMPARE(controller->notice, QStringLiteral("Confirmed. Your family is up to date."));
    }

    // What the other commands change, read back through a fresh presentation.
    void commandsChangeTheirRows_data()
    {
        // Each row reads as: after this command, the item with this id in this section of the
        // presentation holds this value under this key.
        QTest::addColumn<QVariantMap>("command");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("reward archived") << QVariantMap{{"kind", "reward_archive"}, {"rewardId", "gift"}} << "rewards"
                                         << "gift" << "status" << QVariant("ARCHIVED");
        QTest::newRow("mission picture") << QVariantMap{{"kind", "visual_update"}, {"targetKind", "mission"},
                                                        {"targetId", "home"}, {"visualId", "chore_bed"}}
                                         << "missions" << "home" << "visualId" << QVariant("chore_bed");
        QTest::newRow("reward picture") << QVariantMap{{"kind", "visual_update"}, {"targetKind", "reward"},
                                                       {"targetId", "gift"}, {"visualId", "reward_pizza"}}
                                        << "rewards" << "gift" << "visualId" << QVariant("reward_pizza");
        // The idea comes back as a new reward under an id that is not in the command, catalogue-2,
        // carrying the 25 stars asked for.
        QTest::newRow("catalogue idea") << QVariantMap{{"kind", "catalogue_activate"}, {"catalogueId", "movie-night"},
                                                       {"version", 2}, {"stars", 25}, {"frequency", "once"},
                                                       {"maximumAwards", 1}, {"timeZone", "Africa/Johannesburg"}}
                                        << "rewards" << "catalogue-2" << "stars" << QVariant(25);
        QTest::newRow("mission cancelled") << QVariantMap{{"kind", "mission_cancel"}, {"missionId", "home"}} << "missions"
                                           << "home" << "status" << QVariant("CANCELLED");
    }

    // Sends the command, waits for the refresh it sets off, then looks the item up in that new
    // presentation. Checking the fake directly would miss a controller that kept showing the old
    // rows.
    void commandsChangeTheirRows()
    {
        QFETCH(QVariantMap, command);
        QFETCH(QString, section);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // init seeds no rewards, so the gift has to be in place before ready() reads the child.
        zori().child(QStringLiteral("p1")).rewards = {FakeZori::reward("gift", 8)};
        auto controller = ready();
        QVERIFY(awaitTask(controller->send(command)));
        // The send started a refresh; wait for the presentation it reads.
        QTRY_VERIFY(controller->confirmed);
        QVariantMap row;
        for (const QVariant &item : controller->presentation->value(section).toMap().value("items").toList()) {
            if (item.toMap().value("id").toString() == id)
                row = item.toMap();
        }
        // Compared as text because the expected value is an int while the one read back comes from
        // JSON and may be another number type; both give 25 as the same string.
        QCOMPARE(row.value(key).toString(), value.toString());
        // One command raises the revision by exactly one step, so 1 also shows that the change was
        // not applied twice. The new catalogue row stands at 1 as well.
        QCOMPARE(row.value("revision").toInt(), 1);
        // The same command again under a new request id: the row is in another state now.
        if (command.value("kind") == QLatin1String("reward_archive") || command.value("kind") == QLatin1String("mission_cancel")) {
            QVERIFY(!awaitTask(controller->send(command)));
            QCOMPARE(controller->errorCode, QStringLiteral("ZORI_ITEM_CONFLICT"));
        }
        // None of these commands moves stars, so the ledger must stay empty.
        QVERIFY(zori().ledger().isEmpty());
    }

    // The claim adds 50 to the allowance of 100 and switches the capability off. A second claim
    // under a new request id is refused by the service, so the balance stays 150 with one ledger
    // entry.
    void starterAllowanceIsClaimedOnce()
    {
        FakeZori::Child &child = zori().child(QStringLiteral("p1"));
        child.starterAllowance = 50;
        child.capabilities.insert("initialAllowance", true);
        auto controller = ready();
        QVERIFY(awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QTRY_VERIFY(controller->confirmed);
        const QVariantMap allowance = controller->presentation->value("allowance").toMap();
        QCOMPARE(allowance.value("balance").toLongLong(), 150);
        QCOMPARE(allowance.value("revision").toLongLong(), 2);
        QCOMPARE(controller->presentation->value("capabilities").toMap().value("initialAllowance"), QVariant(false));
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QCOMPARE(controller->errorCode, QStringLiteral("ZORI_GRANT_USED"));
        QCOMPARE(controller->error, ZoriController::kDefaultFailure);
        // child is a reference to the fake's own record, so this reads the balance after both
        // claims and not the value from the start.
        QCOMPARE(child.allowance, 150);
        QCOMPARE(zori().ledger().size(), 1);
        QCOMPARE(zori().ledger().first().from, QStringLiteral("starter"));
    }

    // Three rewards with a page size of 2: the presentation carries a and b with a cursor, and the
    // follow-up page carries c with a null cursor, which marks the end.
    void listsArePaged()
    {
        FakeZori::Child &child = zori().child(QStringLiteral("p1"));
        child.pageSize = 2;
        child.rewards = {FakeZori::reward("a", 1), FakeZori::reward("b", 2), FakeZori::reward("c", 3)};
        auto controller = ready();
        const QVariantMap rewards = controller->presentation->value("rewards").toMap();
        QCOMPARE(rewards.value("items").toList().size(), 2);
        const QString cursor = rewards.value("nextCursor").toString();
        QVERIFY(!cursor.isEmpty());
        // The cursor goes to the separate zoriRewards list under the child's path, not back to the
        // presentation route.
        const QJsonObject more =
            awaitTask(controller->repository.request(controller->path() + QStringLiteral("/zoriRewards"), cursor));
        QCOMPARE(more.value("items").toArray().size(), 1);
        QCOMPARE(more.value("items").toArray().first().toObject().value("id").toString(), QStringLiteral("c"));
        QVERIFY(more.value("nextCursor").isNull());
    }

    // Switching children while a read for the first one is on its way must not let the late answer
    // overwrite the second child. The one mission p2-only tells the two presentations apart.
    void selectReadsTheOtherChild()
    {
        zori().child(QStringLiteral("p2")).missions = {FakeZori::mission("p2-only", 4)};
        auto controller = ready();
        // The first child's read is held; the switch's read wins and the late answer is dropped.
        m_service.failRoute(QStringLiteral("/players/p1/zori"),
                            FakeReply::json(zori().presentation(QStringLiteral("p1"))).heldUntilReleased());
        QCoro::Task<> stale = controller->refresh(true);
        // Waits until the service really holds the read for p1, so the switch below is certain to
        // happen while that request is in flight.
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        int changes = 0;
        connect(controller.get(), &ZoriController::changed, this, [&] { ++changes; });
        awaitTask(controller->select(FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p2"), QStringLiteral("Ben")))));
        QCOMPARE(controller->playerId, QStringLiteral("p2"));
        QCOMPARE(controller->childName, QStringLiteral("Ben"));
        QVERIFY(controller->confirmed);
        QVERIFY(changes > 0);
        // Released only after the switch has finished, which makes the old answer arrive last, the
        // order in which it could do harm. Awaiting the stale task then ensures it has been
        // handled before the missions are checked.
        m_service.backend().releaseHeld();
        awaitTask(std::move(stale));
        const QVariantList items = controller->presentation->value("missions").toMap().value("items").toList();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toMap().value("id").toString(), QStringLiteral("p2-only"));

        // The same child again reads nothing; a pending command keeps the child.
        const int reads = m_service.requestCount(QStringLiteral("/zori"), "GET");
        awaitTask(controller->select(FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p2")))));
        QCOMPARE(m_service.requestCount(QStringLiteral("/zori"), "GET"), reads);
        // Set by hand, since the rule depends only on there being a pending command. Leaving the
        // child now would separate that command from the child it belongs to.
        controller->pendingCommand = QVariantMap{{"requestId", "r"}};
        awaitTask(controller->select(FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p1")))));
        QCOMPARE(controller->playerId, QStringLiteral("p2"));
    }

    // Follows nextCursor until it is null: p1 and p2 come with cursor c2, and p3 comes with the
    // request that carries it. The list is replaced only when the last page has arrived.
    void loadChildrenReadsEveryPage()
    {
        const QString players = FakeFamilyService::kGateway + QStringLiteral("/families/f1/players");
        // Captured by reference by the route below, so setting it later changes the answers
        // without installing the route again.
        bool failSecond = false;
        m_service.backend().overrideRoute("GET", players, [&](const FakeRequest &request) {
            if (request.queryValue(QStringLiteral("after")).isEmpty())
                return FakeReply::json(QJsonObject{{"items", QJsonArray{zctChild("p1"), zctChild("p2")}},
                                                   {"nextCursor", "c2"}});
            if (failSecond)
                return FakeReply::empty(503);
            return FakeReply::json(QJsonObject{{"items", QJsonArray{zctChild("p3")}}, {"nextCursor", QJsonValue::Null}});
        });
        auto controller = parent();
        int changes = 0;
        connect(controller.get(), &ZoriController::changed, this, [&] { ++changes; });
        awaitTask(controller->loadChildren());
        QStringList ids;
        for (const FamilyPlayer &player : controller->children)
            ids.append(player.playerId());
        QCOMPARE(ids, (QStringList{"p1", "p2", "p3"}));
        // One signal for two pages: listeners never see a list that is only partly loaded.
        QCOMPARE(changes, 1);

        // A failed page leaves the list as it was and says nothing.
        failSecond = true;
        // p9 is on neither page, so a load that stored the first page before the second failed
        // would be noticed.
        controller->children = {FamilyPlayer::fromJson(FakeFamilyService::player("p9"))};
        awaitTask(controller->loadChildren());
        QCOMPARE(controller->children.size(), 1);
        QCOMPARE(controller->children.first().playerId(), QStringLiteral("p9"));
        QCOMPARE(changes, 1);
        QVERIFY(!controller->error);

        // Kid mode reads no children.
        const int requests = int(m_service.backend().requests().size());
        // A kid's controller has no family id and uses the /player root. The total request count
        // is compared, so a read on any route would show.
        ZoriController kid(FamilyRepository(QStringLiteral("/player")), true, std::nullopt, QStringLiteral("Ava"), QStringLiteral("p1"));
        awaitTask(kid.loadChildren());
        QCOMPARE(int(m_service.backend().requests().size()), requests);
    }

    // Status 0 stands for a dropped connection, and a status without a code for an empty body. The
    // remaining columns say what the controller must hold once send has ended.
    void commandFailures_data()
    {
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("keepsPending");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("notice");
        // Stands for an absent error, notice or code: commandFailures reads each optional with an
        // empty string as fallback.
        const QString none;
        // Only this row and the 503 keep the command pending, as neither says whether it was
        // applied. The refusals with a code are final, so a retry of the same request would be
        // pointless.
        QTest::newRow("no connection") << false << 0 << none << false << true << ZoriController::kDefaultFailure << none;
        QTest::newRow("503") << false << 503 << none << false << true << ZoriController::kDefaultFailure << none;
        QTest::newRow("409 conflict") << false << 409 << "ZORI_ITEM_CONFLICT" << false << false
                                      << ZoriController::kDefaultFailure << none;
        QTest::newRow("403 other code") << false << 403 << "SOMETHING" << false << false << ZoriController::kDefaultFailure << none;
        QTest::newRow("allowance, parent") << false << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << false << false
                                           << "You need enough Reduz to give before awarding this mission." << none;
        QTest::newRow("allowance, kid") << true << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << false << false
                                        << "Your parent needs enough Reduz before this reward can be awarded." << none;
        // A quiet send turns the missing allowance from an error into a notice, worded differently
        // for child and parent.
        QTest::newRow("allowance quiet, kid") << true << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << true << false << none
                                              << "Your mission bonus is waiting for your parent’s Reduz.";
        QTest::newRow("allowance quiet, parent") << false << 409 << "ZORI_ALLOWANCE_INSUFFICIENT" << true << false << none
                                                 << "Your parent Zori budget needs more Reduz to award this mission.";
        // Evidence that is not there yet is an expected result of a quiet check, so neither an
        // error nor a notice appears; the code is still recorded.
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

    // Each row sends the same mission_verify command, because the message follows from the answer,
    // the mode and the quiet flag.
    void commandFailures()
    {
        QFETCH(bool, kidMode);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, quiet);
        QFETCH(bool, keepsPending);
        QFETCH(QString, error);
        QFETCH(QString, notice);
        auto controller = kidMode ? std::make_unique<ZoriController>(FamilyRepository(QStringLiteral("/player")), true,
                                                                     std::nullopt, QStringLiteral("Ava"), QStringLiteral("p1"))
                                  : parent();
        // The read has to succeed before the command route is made to fail; without a confirmed
        // presentation canAct is false.
        awaitTask(controller->refresh());
        QVERIFY(controller->canAct());
        m_service.failRoute(kZctCommands, status == 0 ? FakeReply::dropped()
                                                   : code.isEmpty() ? FakeReply::empty(status)
                                                                    : FakeFamilyService::refusal(status, code));
        const QVariantMap verify{{"kind", "mission_verify"}, {"missionId", "m1"}, {"occurrence", 0}};
        QVERIFY(!awaitTask(controller->send(verify, false, quiet)));
        QCOMPARE(controller->pendingCommand.has_value(), keepsPending);
        QCOMPARE(controller->error.value_or(QString()), error);
        QCOMPARE(controller->notice.value_or(QString()), notice);
        QCOMPARE(controller->errorCode.value_or(QString()), code);
        QVERIFY(!controller->sending);
        // An ordinary refusal, the 403 with another code included, leaves the child in place.
        // accessDeniedRemovesTheChild shows the code that does not.
        QVERIFY(!controller->removed);
    }

    // Once access is denied nothing about the child may stay behind: the controller drops its
    // presentation, takes the child out of the children list and clears three cache entries, the
    // presentation and two kept under prefixes of the same key.
    void accessDeniedRemovesTheChild()
    {
        auto controller = ready();
        FamilyPlayer other = FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p2")));
        controller->children = {FamilyPlayer::fromJson(FakeFamilyService::player(QStringLiteral("p1"))), other};
        const QString key = controller->presentationKey();
        ZoriPresentationCache::remember(QStringLiteral("evidence-checks:") + key, QVariantMap{{"a", 1}});
        ZoriPresentationCache::remember(QStringLiteral("funding-retry:") + key, QVariantMap{{"a", 1}});
        // Makes the later check meaningful: an entry that had never been stored would also be
        // missing after the removal.
        QVERIFY(ZoriPresentationCache::read(key));
        m_service.failRoute(kZctCommands, FakeFamilyService::refusal(403, QStringLiteral("ZORI_ACCESS_DENIED")));
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QVERIFY(controller->removed);
        QVERIFY(!controller->presentation);
        QCOMPARE(controller->children.size(), 1);
        QCOMPARE(controller->children.first().playerId(), QStringLiteral("p2"));
        QVERIFY(!ZoriPresentationCache::read(key));
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("evidence-checks:") + key));
        QVERIFY(!ZoriPresentationCache::read(QStringLiteral("funding-retry:") + key));
    }

    void readFailures()
    {
        // A failed read keeps the cached presentation visible, unconfirmed.
        auto first = ready();
        // Destroying the first controller leaves the cache as the only place from which the next
        // one can get a presentation. It has it before its first refresh.
        first.reset();
        m_service.failRoute(QStringLiteral("/players/p1/zori"), FakeReply::empty(503));
        auto controller = parent();
        QVERIFY(controller->presentation);
        awaitTask(controller->refresh());
        QVERIFY(controller->presentation);
        QVERIFY(!controller->confirmed);
        QCOMPARE(controller->error, ZoriController::kReadFailure);

        m_service.reset();
        m_service.failRoute(QStringLiteral("/players/p1/zori"), FakeFamilyService::refusal(404, QStringLiteral("ZORI_DISABLED")));
        awaitTask(controller->refresh());
        // A refusal with this code is a definite statement, unlike the 503 above, so the cached
        // copy is not kept on show but removed.
        QVERIFY(controller->removed);
        QVERIFY(!controller->presentation);
        QCOMPARE(controller->error, ZoriController::kDisabled);
    }

    void productEvents_data()
    {
        QTest::addColumn<QVariantMap>("command");
        QTest::addColumn<QList<ZoriProductEvent>>("events");
        QTest::addColumn<QString>("notice");
        const QString confirmed = QStringLiteral("Confirmed. Your family is up to date.");
        QTest::newRow("redemption approved")
            << QVariantMap{{"kind", "redemption_review"}, {"redemptionId", "r1"}, {"decision", "approve"}}
            << QList<ZoriProductEvent>{ZoriProductEvent::rewardRedeemed} << confirmed;
        // Declining a redemption reports no event, while declining a mission in the next row
        // reports missionRejected.
        QTest::newRow("redemption declined")
            << QVariantMap{{"kind", "redemption_review"}, {"redemptionId", "r1"}, {"decision", "not_yet"}}
            << QList<ZoriProductEvent>{} << confirmed;
        QTest::newRow("mission declined")
            << QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "not_yet"}}
            << QList<ZoriProductEvent>{ZoriProductEvent::missionRejected} << confirmed;
        // missionCompleted is reported when the child says the work is done, before a parent
        // approves. The 0-star practice gets a notice without a promise of Reduz, unlike the
        // 5-star mission in the next row.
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
        // Compares the whole list, so an extra or repeated event fails too, and an empty list
        // means that none may appear.
        QCOMPARE(m_events, events);
        QCOMPARE(controller->notice, notice);
        QCOMPARE(controller->lastCommand->value("kind"), command.value("kind"));
        // The command passed in has no requestId, so the one found here was added by the
        // controller.
        QVERIFY(!controller->lastCommand->value("requestId").toString().isEmpty());
    }

    // The second refresh starts while the first is still running and joins it: one request goes
    // out, yet both tasks end and the presentation is confirmed.
    void refreshesJoin()
    {
        auto controller = parent();
        QCoro::Task<> first = controller->refresh(false, false);
        QCoro::Task<> second = controller->refresh();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(m_service.requestCount(QStringLiteral("/players/p1/zori"), "GET"), 1);
        QVERIFY(controller->confirmed);
    }

    // A session change must cut the controller off from the old family's data for good. It forgets
    // presentation, child name and pending command, ignores an answer that arrives afterwards and
    // sends no further requests.
    void sessionChangeLocksForGood()
    {
        auto controller = ready();
        // The answer arrives late, after the lock.
        FakeReply late = FakeReply::json(QJsonObject{{"replayed", false}, {"item", QJsonObject{}}});
        m_service.failRoute(kZctCommands, late.heldUntilReleased());
        QCoro::Task<std::optional<QVariantMap>> sending = controller->send(
            QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0}, {"decision", "approve"}});
        // Makes sure the command has reached the service, so the lock falls between sending and
        // answer, not before the request leaves.
        QVERIFY(detail::spinUntil([&] { return m_service.requestCount(kZctCommands) == 1; }, 10000));
        // Takes effect within the call: locked is checked right after it, with no turn of the
        // event loop between.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(controller->locked);
        QCOMPARE(controller->childName, QStringLiteral("Your family"));
        m_service.backend().releaseHeld();
        // The released answer is well formed and would count as success without the lock, so its
        // being dropped is due to the lock alone.
        QVERIFY(!awaitTask(std::move(sending)));
        QVERIFY(m_events.isEmpty());
        QVERIFY(!controller->lastAnswer);
        // Unlike a lost answer, the lock does not keep the command for a retry, which would
        // otherwise go out under another session.
        QVERIFY(!controller->pendingCommand);
        QVERIFY(!controller->presentation);
        const int requests = int(m_service.backend().requests().size());
        awaitTask(controller->refresh(true));
        QVERIFY(!awaitTask(controller->send(QVariantMap{{"kind", "allowance_claim"}})));
        QCOMPARE(int(m_service.backend().requests().size()), requests);
    }

    // The limit is inclusive: at 29,999,999 microseconds after the read no refresh is needed, at
    // 30,000,000 one is.
    void returnRefreshAfterThirtySeconds()
    {
        auto controller = ready();
        QVERIFY(!controller->needsReturnRefresh());
        m_now += ZoriPresentationCache::Micros(29'999'999);
        QVERIFY(!controller->needsReturnRefresh());
        m_now += ZoriPresentationCache::Micros(1);
        QVERIFY(controller->needsReturnRefresh());
        // 30 seconds forward and 31 back puts the clock one second before the read. An age below
        // zero cannot be trusted, so it also asks for a refresh.
        m_now -= ZoriPresentationCache::Micros(31'000'000);
        QVERIFY(controller->needsReturnRefresh());
    }

    // Ids are percent-encoded into the path. Unencoded, the slash in f/1 would split it into two
    // segments and the question mark in p?x would begin the query.
    void idsAreOneSegmentEach()
    {
        zori().child(QStringLiteral("p?x")).missions = {FakeZori::mission("m1", 1)};
        auto controller = parent(QStringLiteral("f/1"), QStringLiteral("p?x"));
        awaitTask(controller->refresh());
        QVERIFY(controller->confirmed);
        const QList<FakeRequest> reads = m_service.backend().requests();
        // Looks at the raw path, because in a decoded one the encoded and the unencoded slash look
        // the same.
        QVERIFY(reads.last().rawPath.contains("/families/f%2F1/players/p%3Fx/zori"));

        // An id that cannot be one segment, as the family's or the child's: nothing is sent.
        const int requests = int(m_service.backend().requests().size());
        // Encoding does not help with these: an empty id leaves an empty segment, and one or two
        // dots are path steps that URL handling may resolve away. Each is tried in both places,
        // which makes six controllers.
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            for (const auto &[familyId, playerId] : {std::pair{bad, QStringLiteral("p1")}, std::pair{QStringLiteral("f1"), bad}}) {
                auto refused = parent(familyId, playerId);
                awaitTask(refused->refresh());
                QVERIFY(!awaitTask(refused->send(QVariantMap{{"kind", "allowance_claim"}}, true)));
                // The send after the refused refresh leaves this message as it is, and the request
                // count below shows that neither call reached the service.
                QCOMPARE(refused->error, ZoriController::kReadFailure);
            }
        }
        QCOMPARE(int(m_service.backend().requests().size()), requests);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoriControllerTest)
#include "zori_controller_test.moc"
