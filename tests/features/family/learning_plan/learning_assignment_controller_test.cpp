/*
 * Runs LearningAssignmentController against a fake family service and a real preferences file in a
 * temporary folder. A test plants a document or reply, builds a controller with make(), loads it,
 * and then checks its state, the commands posted and the pending slots in the preferences. Loading
 * comes before sending, because a controller sends new commands only after a load that allows
 * them. The middle tests follow one command through a failed send, a restart, a failed slot
 * removal and an account change. The last one checks the free function installedAssignment() on
 * its own.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The controller gets the path below its client's /families base. The fake service stores
// documents under the base and path joined, without the leading slash and the
// learning/assignments-v1 ending. Routes and request counts use the path, documents use the key.
const QString kAssignmentsPath = QStringLiteral("/f1/players/p1/learning/assignments-v1");
const QString kAssignmentsKey = QStringLiteral("families/f1/players/p1");

// Passing Undefined leaves canAssign out altogether, and passing text gives it the wrong type, so
// one helper covers good and bad documents.
QJsonObject assignmentDocument(const QJsonValue &canAssign = true)
{
    QJsonObject document{{"version", "learning-assignments-v1"}, {"items", QJsonArray{}}};
    if (!canAssign.isUndefined())
        document.insert("canAssign", canAssign);
    return document;
}

// Only the request id varies, so the ids the service received tell which command was really
// posted.
QJsonObject createCommand(const QString &requestId)
{
    return QJsonObject{{"version", "learning-assignments-v1"}, {"kind", "create"}, {"requestId", requestId}, {"title", "Count"},
                       {"message", ""}, {"gameId", "meteor_maths"}, {"difficulty", 1}, {"language", "en"}, {"targetRounds", 3},
                       {"dueAt", QJsonValue::Null}};
}
} // namespace

class LearningAssignmentControllerTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;

    QString preferencesFolder() const { return m_dir->filePath("prefs"); }

    // The controller is given the current Preferences object, so call reopenStore() only when
    // controllers made earlier are no longer in use. The three-second timeout bounds the row whose
    // reply never comes.
    std::unique_ptr<LearningAssignmentController> make(const QString &path = kAssignmentsPath)
    {
        FamilyRepository::Options options;
        options.timeouts.standard = std::chrono::milliseconds(3000);
        return std::make_unique<LearningAssignmentController>(FamilyRepository(QStringLiteral("/families"), options), path,
                                                              *m_preferences);
    }

    // A restart: the preferences read again from their file.
    void reopenStore()
    {
        m_preferences = std::make_unique<Preferences>(preferencesFolder() + "/preferences.ini");
    }

    // Counts the slots of every account and learner in the store, not just those of one
    // controller. filter() matches the text anywhere in a key.
    QStringList pendingSlots() const { return m_preferences->keys().filter(LearningAssignmentController::kPendingPrefix); }

    // Keeps arrival order and duplicates, so a command sent twice appears as two equal ids.
    QStringList postedRequestIds() const
    {
        QStringList ids;
        for (const QJsonObject &body : m_service.assignmentCommands)
            ids.append(body.value("requestId").toString());
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(preferencesFolder()));
        reopenStore();
    }

    void cleanup()
    {
        // The Preferences object goes before the folder that holds its file, since QTemporaryDir
        // deletes the folder when it is destroyed.
        m_preferences.reset();
        m_dir.reset();
        m_session.reset();
    }

    // A document needs the known version and an items list to be accepted. canAssign is judged
    // apart from that: anything but a real boolean true means no, yet the load still succeeds.
    void whatALoadAccepts_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("canAssign");
        QTest::newRow("assignable") << assignmentDocument() << true << true;
        QTest::newRow("empty items") << assignmentDocument(false) << true << false;
        QTest::newRow("canAssign missing") << assignmentDocument(QJsonValue::Undefined) << true << false;
        QTest::newRow("canAssign as text") << assignmentDocument("true") << true << false;
        // This document still says canAssign is true, so the row also proves that a rejected
        // document grants nothing.
        QJsonObject otherVersion = assignmentDocument();
        otherVersion.insert("version", "learning-assignments-v2");
        QTest::newRow("another version") << otherVersion << false << false;
        QJsonObject noItems = assignmentDocument();
        noItems.remove("items");
        QTest::newRow("items missing") << noItems << false << false;
    }

    void whatALoadAccepts()
    {
        QFETCH(QJsonObject, document);
        QFETCH(bool, accepted);
        QFETCH(bool, canAssign);
        m_service.assignmentDocuments[kAssignmentsKey] = document;
        auto controller = make();
        awaitTask(controller->load());
        QCOMPARE(controller->loaded(), accepted);
        QCOMPARE(controller->message(),
                 accepted ? std::nullopt : std::optional<QString>(LearningAssignmentController::kRefreshFailedMessage));
        QCOMPARE(controller->canAssign(), canAssign);
        QVERIFY(!controller->busy());
    }

    // Three outcomes are told apart: 401 and 403 block the controller, a 404 with the route code
    // marks the route as unavailable, and a server error or silence is a plain failed refresh.
    void failedLoads_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("routeUnavailable");
        QTest::newRow("403") << FakeFamilyService::refusal(403, "FORBIDDEN") << LearningAssignmentController::kBlockedMessage << true << false;
        QTest::newRow("401") << FakeFamilyService::refusal(401, "UNAUTHENTICATED") << LearningAssignmentController::kBlockedMessage << true
                             << false;
        QTest::newRow("route missing") << FakeFamilyService::refusal(404, "API_ROUTE_UNAVAILABLE")
                                       << LearningAssignmentController::kServiceUpdateMessage << false << true;
        QTest::newRow("500") << FakeFamilyService::refusal(500, "BROKEN") << LearningAssignmentController::kRefreshFailedMessage << false
                             << false;
        QTest::newRow("no answer in time") << FakeReply::hang()
                                           << LearningAssignmentController::kRefreshFailedMessage << false << false;
    }

    // A refusal blocks sending until a later load succeeds, even when the last document allowed it.
    void failedLoads()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, blocked);
        QFETCH(bool, routeUnavailable);
        // Starts from a load that allows assigning; otherwise the refusal to send below could come
        // merely from never having loaded.
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        auto controller = make();
        awaitTask(controller->load());
        QVERIFY(controller->canAssign());

        m_service.failRoute(kAssignmentsPath, reply);
        awaitTask(controller->load());
        QCOMPARE(controller->message(), std::optional<QString>(message));
        QCOMPARE(controller->blocked(), blocked);
        QCOMPARE(controller->routeUnavailable(), routeUnavailable);
        QVERIFY(!controller->loaded());
        // This holds for every row, also those where blocked() is false: any failed load withdraws
        // the permission of the earlier document.
        QVERIFY(!controller->canAssign());
        QVERIFY(!awaitTask(controller->send(createCommand("r-1"))));
        // The send is stopped before the network. As each row ends with a successful send, the
        // shared service must start the next row with no commands left over.
        QVERIFY(m_service.assignmentCommands.isEmpty());

        // The same controller recovers here, unlike after an account change, where it stays ended.
        // The document is set again because the service has just been reset.
        m_service.reset();
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        awaitTask(controller->load());
        QVERIFY(controller->canAssign());
        QVERIFY(!controller->blocked());
        QVERIFY(awaitTask(controller->send(createCommand("r-1"))));
    }

    // An unconfirmed command is kept, survives a restart, blocks new ones and is sent again
    // unchanged; only a confirmed send drops it.
    void anUnconfirmedCommandIsSentAgainUnchanged()
    {
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        // A single planned reply: the first POST is refused with 500, and the second, after the
        // restart, gets the service's usual answer.
        m_service.assignmentReplies = {FakeFamilyService::refusal(500, "BROKEN")};
        {
            // The block ends the first controller before reopenStore() replaces its Preferences,
            // so the second can know of r-1 only from the file.
            auto controller = make();
            awaitTask(controller->load());
            QVERIFY(!awaitTask(controller->send(createCommand("r-1"))));
            QCOMPARE(controller->message(), std::optional<QString>(LearningAssignmentController::kNotConfirmedMessage));
            QCOMPARE(controller->pending()->value("requestId").toString(), QStringLiteral("r-1"));
            QVERIFY(!controller->canAssign());
            QCOMPARE(pendingSlots().size(), 1);
        }
        reopenStore();
        auto controller = make();
        awaitTask(controller->load());
        QVERIFY(controller->loaded());
        QCOMPARE(controller->pending()->value("requestId").toString(), QStringLiteral("r-1"));
        // The document allows assigning and the load succeeded, so it is the pending command alone
        // that holds this back.
        QVERIFY(!controller->canAssign());
        // The argument is ignored while a command is pending.
        QVERIFY(awaitTask(controller->send(createCommand("r-2"))));
        QCOMPARE(postedRequestIds(), (QStringList{"r-1", "r-1"}));
        // Equal ids would not be enough, as another field could have changed on the way through
        // the file. Comparing whole bodies rules that out.
        QCOMPARE(m_service.requests(kAssignmentsPath, "POST").at(0).body, m_service.requests(kAssignmentsPath, "POST").at(1).body);
        QVERIFY(!controller->pending());
        QVERIFY(pendingSlots().isEmpty());
        QVERIFY(controller->canAssign());
    }

    // The slot exists before the service sees the request; a slot that cannot be removed after a
    // confirmed POST fails the send and keeps the command for the same request id.
    void theSlotIsWrittenBeforeThePostAndRemovedAfterIt()
    {
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        m_service.assignmentReplies = {FakeReply::json(QJsonObject{{"ok", true}}).heldUntilReleased()};
        auto controller = make();
        awaitTask(controller->load());
        // A QCoro task starts running when it is called, so the POST goes out while the test keeps
        // the unfinished task in hand.
        QCoro::Task<bool> sending = controller->send(createCommand("r-1"));
        // One held reply means that the request has arrived but is unanswered. This is the moment
        // at which the slot must already exist.
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        QCOMPARE(pendingSlots().size(), 1);
        // The preferences folder becomes a file: the removal cannot be written.
        QVERIFY(QDir(m_dir->path()).rename("prefs", "prefs-away"));
        QFile blocker(preferencesFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_service.backend().releaseHeld();
        // The service did answer ok, yet the send reports failure, because the slot could not be
        // removed. Task is move-only, so it is moved into the wait.
        QVERIFY(!awaitTask(std::move(sending)));
        QCOMPARE(controller->message(), std::optional<QString>(LearningAssignmentController::kNotConfirmedMessage));
        QVERIFY(controller->pending());
        // The blocking file must go before the folder can have its name back. With the store
        // writable again, the next send can finish.
        QVERIFY(QFile::remove(preferencesFolder()));
        QVERIFY(QDir(m_dir->path()).rename("prefs-away", "prefs"));
        QVERIFY(awaitTask(controller->send(createCommand("r-2"))));
        // Although r-2 was passed, r-1 is what goes out again, so the service sees a repeat and
        // not a second assignment.
        QCOMPARE(postedRequestIds(), (QStringList{"r-1", "r-1"}));
        QVERIFY(pendingSlots().isEmpty());
    }

    void aSessionChangeDuringALoadEndsTheController()
    {
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        // The refused send leaves r-1 pending, which gives the first account a slot for the checks
        // at the end.
        m_service.assignmentReplies = {FakeFamilyService::refusal(500, "BROKEN")};
        auto controller = make();
        awaitTask(controller->load());
        QVERIFY(!awaitTask(controller->send(createCommand("r-1"))));
        // failRoute() is used here to plant a good document that is held back, so the session can
        // change while the load waits for it.
        m_service.failRoute(kAssignmentsPath, FakeReply::json(assignmentDocument()).heldUntilReleased());
        QCoro::Task<> loading = controller->load();
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        // The new token carries another uid and is stored before the change is announced.
        awaitTask(m_secure.write(TokenStore::kMainTokenKey,
                                 mintJwt(QJsonObject{{"uid", "u2"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"role", "guardian"}})));
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        awaitTask(std::move(loading));
        QVERIFY(!controller->current());
        // The released document was valid, but it arrived for a session that is over and must not
        // be taken up.
        QVERIFY(!controller->loaded());
        QVERIFY(!controller->pending());
        QVERIFY(controller->blocked());
        QCOMPARE(controller->message(), std::optional<QString>(LearningAssignmentController::kAccountChangedMessage));
        const int reads = m_service.requestCount(kAssignmentsPath, "GET");
        awaitTask(controller->load());
        // An equal count proves that a further load() sends no request. The ended controller
        // cannot be revived; the new account needs one of its own.
        QCOMPARE(m_service.requestCount(kAssignmentsPath, "GET"), reads);

        // The other account on the same path reads no slot of the first; the first's stays.
        m_service.reset();
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        auto other = make();
        awaitTask(other->load());
        QVERIFY(!other->pending());
        QVERIFY(other->canAssign());
        // Both controllers have the same path, so the account has to be part of the key.
        QVERIFY(other->pendingKey() != controller->pendingKey());
        QCOMPARE(pendingSlots().size(), 1);
    }

    // Here the account stays the same and only the learner differs, so the path must be part of
    // the slot key too. Without that, r-1 would hold back assigning for the other child.
    void anotherLearnersPathReadsNoSlot()
    {
        m_service.assignmentDocuments[kAssignmentsKey] = assignmentDocument();
        m_service.assignmentDocuments["families/f1/players/p2"] = assignmentDocument();
        m_service.assignmentReplies = {FakeFamilyService::refusal(500, "BROKEN")};
        auto controller = make();
        awaitTask(controller->load());
        QVERIFY(!awaitTask(controller->send(createCommand("r-1"))));
        auto sibling = make("/f1/players/p2/learning/assignments-v1");
        awaitTask(sibling->load());
        QVERIFY(!sibling->pending());
        QVERIFY(sibling->canAssign());
    }

    // An assignment can be played when its game is playable here, its difficulty is a step of that
    // game, and its language is en or af. The rows break one condition at a time.
    void installedAssignments_data()
    {
        QTest::addColumn<QJsonObject>("assignment");
        QTest::addColumn<bool>("installed");
        const auto item = [](const QJsonValue &game, const QJsonValue &level, const QJsonValue &language) {
            return QJsonObject{{"gameId", game}, {"difficulty", level}, {"language", language}};
        };
        QTest::newRow("library game, its step") << item("meteor_maths", 3, "en") << true;
        QTest::newRow("Afrikaans") << item("meteor_maths", 1, "af") << true;
        QTest::newRow("step it lacks") << item("meteor_maths", 9, "en") << false;
        // Numbers are not read out of text: "3" fails although 3 itself is a step, and 2.5 in the
        // next row is not rounded to a step.
        QTest::newRow("step as text") << item("meteor_maths", "3", "en") << false;
        QTest::newRow("fractional step") << item("meteor_maths", 2.5, "en") << false;
        QTest::newRow("other language") << item("meteor_maths", 1, "fr") << false;
        // This id is known to the arcade but is a check and not a library game, so being known is
        // not enough.
        QTest::newRow("a check") << item("quick_reading_check", 1, "en") << false;
        QTest::newRow("planned game") << item("echo_mission", 1, "en") << false;
        QTest::newRow("unknown game") << item("moon_golf", 1, "en") << false;
    }

    void installedAssignments()
    {
        QFETCH(QJsonObject, assignment);
        QFETCH(bool, installed);
        QCOMPARE(installedAssignment(assignment), installed);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LearningAssignmentControllerTest)
#include "learning_assignment_controller_test.moc"
