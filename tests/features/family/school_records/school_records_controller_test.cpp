/*
 * Drives the school records controller against a fake family service, with real preferences and a
 * support folder on disk in a temporary directory. Tests script replies by HTTP method, run the
 * controller's tasks to their end with awaitTask, then compare the controller's state, the
 * requests the service received and the drafts left in storage. The thread through most tests is
 * one kept command: a save or archive is stored before it is sent, stays stored while its outcome
 * is not confirmed, and is resent byte for byte by retry() until the service accepts it. Several
 * tests replace the controller and the store to act out a restart or a new sign-in.
 */
#include "await_task.h"
#include "../fake_reply_rows.h"
#include "family_test_session.h"
#include "school_records_fixture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "features/family/school_records/school_draft_store.h"
#include "features/family/school_records/school_records_controller.h"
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
// Relative to the base path given to the repository in make(). It has the same form that
// schoolParentPath builds from "f1" and "p1".
const QString kPath = QStringLiteral("/f1/players/p1/school-records-v1");

// Starts from the correction of a saved record, because that already has the shape of a command
// body. A correction names the record it replaces, so replacesId is set back to null to make this
// a new record. The attachment holds only the file's descriptor; the bytes are passed to save()
// separately.
QJsonObject recordBody(const std::optional<SchoolFile> &file = std::nullopt)
{
    QJsonObject body = SchoolRecord(schoolRecord("r0")).correction();
    body.insert("replacesId", QJsonValue::Null);
    body.insert("attachment", file ? QJsonValue(file->descriptor()) : QJsonValue(QJsonValue::Null));
    return body;
}

SchoolFile reportFile()
{
    return SchoolFile("report.png", "image/png", pngBytes());
}
} // namespace

class SchoolRecordsControllerTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    // The service and the secure storage live as long as the test object, and init() hands both to
    // a new session before each test.
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    // Built on *m_preferences, and controllers from make() receive it as a raw pointer. A
    // controller that will be used again must therefore not outlive a call to reopenStore(), which
    // replaces the store.
    std::unique_ptr<SchoolDraftStore> m_drafts;

    QString supportRoot() const { return m_dir->filePath("support"); }

    // The parent flag picks the base path as well as the controller's role: "/families" for a
    // parent, "/app/arcade" for staff. The limit becomes the repository's standard timeout, so a
    // test with a reply that never comes can pass a short one.
    std::unique_ptr<SchoolRecordsController> make(bool parent = true, const QString &path = kPath,
                                                  std::chrono::milliseconds limit = std::chrono::milliseconds(15000))
    {
        FamilyRepository::Options options;
        options.timeouts.standard = limit;
        return std::make_unique<SchoolRecordsController>(
            FamilyRepository(parent ? QStringLiteral("/families") : QStringLiteral("/app/arcade"), options), parent, path,
            m_drafts.get());
    }

    // A restart: the preferences read again from their file.
    void reopenStore()
    {
        m_preferences = std::make_unique<Preferences>(m_dir->filePath("preferences.ini"));
        m_drafts = std::make_unique<SchoolDraftStore>(*m_preferences, supportRoot());
    }

    // Reads through m_preferences, so after reopenStore() it shows what was really written to the
    // file.
    QStringList draftKeys() const
    {
        return m_preferences->keys().filter(SchoolDraftStore::kPreferencePrefix);
    }

    // Returns the raw bytes, not parsed JSON, so comparing two entries proves that a resend is
    // identical down to key order and request id.
    QList<QByteArray> postedBodies() const
    {
        QList<QByteArray> bodies;
        for (const FakeRequest &request : m_service.requests("/school-records-v1", "POST"))
            bodies.append(request.body);
        return bodies;
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_dir = std::make_unique<QTemporaryDir>();
        reopenStore();
    }

    // Tears down in the reverse order of init(): the store goes before the preferences it was
    // built on, and the folder goes once nothing above it is left.
    void cleanup()
    {
        m_drafts.reset();
        m_preferences.reset();
        m_dir.reset();
        m_session.reset();
    }

    // Drafting is open before the first load, closes when the service says the parent can't manage
    // records, and closes again while a command waits for its outcome.
    void whenADraftMayStart()
    {
        auto controller = make();
        QVERIFY(controller->canDraft());
        m_service.schoolCanManage = false;
        m_service.schoolRecords = {schoolRecord("r1")};
        awaitTask(controller->load());
        QVERIFY(!controller->canDraft());
        // Both commands are refused locally. The empty list of posted bodies proves that nothing
        // reached the service.
        QVERIFY(!awaitTask(controller->archive("r1")));
        QVERIFY(!awaitTask(controller->save(recordBody())));
        QVERIFY(postedBodies().isEmpty());

        m_service.schoolCanManage = true;
        awaitTask(controller->load());
        QVERIFY(controller->canDraft());
        // A scripted reply is used up by one request, so the first POST fails and the retry gets
        // the fake's normal answer.
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        QVERIFY(!awaitTask(controller->archive("r1")));
        QCOMPARE(controller->error(), std::optional<QString>("connection"));
        QVERIFY(controller->pending());
        QVERIFY(!controller->canDraft());
        QVERIFY(awaitTask(controller->retry()));
        QCOMPARE(postedBodies().size(), 2);
        // The retry must carry the same request id and content, since the first attempt may have
        // been carried out even though its answer was a failure.
        QCOMPARE(postedBodies()[0], postedBodies()[1]);
        QVERIFY(controller->canDraft());
    }

    // The successful path: POST the command, PUT the file, clear the draft, then load the list
    // again.
    void aSaveWithAFileUploadsItAndReloads()
    {
        auto controller = make();
        m_service.schoolRecords = {schoolRecord("r1")};
        awaitTask(controller->load());
        QVERIFY(awaitTask(controller->save(recordBody(reportFile()), reportFile())));
        const QJsonObject command = m_service.schoolCommands.constFirst();
        const QString requestId = command.value("requestId").toString();
        // The length of a UUID written as 32 digits and 4 dashes, without braces.
        QCOMPARE(requestId.size(), 36);
        QCOMPARE(command.value("kind"), QJsonValue("save"));
        // The controller makes the request id itself, and it serves as the record's id too: it
        // names the upload path here and the new record in the reloaded list below.
        const QList<FakeRequest> puts = m_service.requests(kPath + "/" + requestId + "/file", "PUT");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.constFirst().body, pngBytes());
        QCOMPARE(puts.constFirst().header("Content-Type"), QByteArray("image/png"));
        QVERIFY(draftKeys().isEmpty());
        // The draft has two halves, a preference entry and a folder with the staged file. Both
        // must be gone after success.
        QVERIFY(!QDir(m_drafts->directory(*controller->draftKey())).exists());
        // One GET from the explicit load and one from the reload after the save.
        QCOMPARE(m_service.requestCount("/school-records-v1", "GET"), 2);
        QCOMPARE(controller->records().size(), 2);
        QCOMPARE(controller->records().constLast().id(), requestId);
        QCOMPARE(controller->pending(), std::nullopt);
        QCOMPARE(controller->error(), std::nullopt);
    }

    void aFailedUploadSurvivesARestartAndIsResentUnchanged()
    {
        auto controller = make();
        // Only the upload is refused. The POST before it is accepted, so the command is half done
        // when the restart comes.
        m_service.schoolReplies["PUT"] = {FakeFamilyService::refusal(500, "BROKEN")};
        QVERIFY(!awaitTask(controller->save(recordBody(reportFile()), reportFile())));
        QCOMPARE(controller->error(), std::optional<QString>("connection"));
        // Copied out now, because the controller is destroyed before the restart.
        const QString key = *controller->draftKey();
        // The stored command always finds its file.
        QCOMPARE(draftKeys(), QStringList{SchoolDraftStore::kPreferencePrefix + key});
        QCOMPARE(m_drafts->bytes(key), pngBytes());
        controller.reset();

        reopenStore();
        auto restarted = make();
        awaitTask(restarted->load());
        // The new controller learns of the command from storage alone, and the request id shows
        // that it is the same one.
        QVERIFY(restarted->pending());
        QCOMPARE(restarted->pending()->value("requestId"), m_service.schoolCommands.constFirst().value("requestId"));
        QVERIFY(!restarted->canDraft());
        QVERIFY(awaitTask(restarted->retry()));
        // The retry repeats the whole sequence, POST included, although the first POST had been
        // accepted. That is why two POSTs and two PUTs are counted.
        QCOMPARE(postedBodies().size(), 2);
        QCOMPARE(postedBodies()[1], postedBodies()[0]);
        const QString requestId = restarted->records().constLast().id();
        QCOMPARE(m_service.schoolFiles.value(requestId), pngBytes());
        QCOMPARE(m_service.requestCount("/file", "PUT"), 2);
        QVERIFY(draftKeys().isEmpty());
    }

    void aStagedFileChangedOnDiskIsNotSent()
    {
        auto controller = make();
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        QVERIFY(!awaitTask(controller->save(recordBody(reportFile()), reportFile())));
        QFile staged(m_drafts->directory(*controller->draftKey()) + "/attachment.bin");
        QVERIFY(staged.open(QIODevice::ReadWrite));
        // The fixture's bytes are an 8-byte signature and then "image-data", so offset 9 is the
        // "m" and the content becomes "iXage-data". Length and signature stay as they were, which
        // leaves the content itself as the only thing that can give the change away.
        staged.seek(9);
        staged.write("X");
        staged.close();
        QVERIFY(!awaitTask(controller->retry()));
        QCOMPARE(controller->error(), std::optional<QString>("invalid"));
        // Still only the first attempt: the staged file is checked before the command is posted
        // again. The command is kept all the same.
        QCOMPARE(postedBodies().size(), 1);
        QVERIFY(controller->pending());
    }

    void anAnswerForAnotherRequestKeepsTheCommand()
    {
        auto controller = make();
        // A well-formed success, but for an id the controller did not send. It must not count as
        // confirmation, or the draft would be dropped without proof that it was saved.
        m_service.schoolReplies["POST"] = {FakeReply::json(QJsonObject{{"id", "11111111-2222-4333-8444-555555555555"}, {"status", "saved"}})};
        QVERIFY(!awaitTask(controller->save(recordBody())));
        QCOMPARE(controller->error(), std::optional<QString>("invalid"));
        QVERIFY(controller->pending());
        QCOMPARE(draftKeys().size(), 1);
        QVERIFY(awaitTask(controller->retry()));
        QCOMPARE(postedBodies().size(), 2);
        QCOMPARE(postedBodies()[1], postedBodies()[0]);
        QVERIFY(draftKeys().isEmpty());
    }

    // A row gives the reply to a GET and the error code expected from it. For 404 the code in the
    // body decides, not the status alone: an unavailable route is "service", another 404 is
    // "connection".
    void failuresMapToCodes_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("code");
        QTest::newRow("403") << FakeFamilyService::refusal(403, "FORBIDDEN") << "access";
        QTest::newRow("410") << FakeFamilyService::refusal(410, "GONE") << "access";
        QTest::newRow("404 route unavailable") << FakeFamilyService::refusal(404, "API_ROUTE_UNAVAILABLE") << "service";
        QTest::newRow("404") << FakeFamilyService::refusal(404, "MISSING") << "connection";
        QTest::newRow("409") << FakeFamilyService::refusal(409, "SCHOOL_RECORD_CHANGED") << "conflict";
        QTest::newRow("500") << FakeFamilyService::refusal(500, "BROKEN") << "connection";
        QTest::newRow("hang") << FakeReply::hang() << "connection";
        QTest::newRow("other version") << FakeReply::json(QJsonObject{{"version", "v2"}, {"items", QJsonArray()}}) << "invalid";
        // An item that is a map but breaks the record rules gives "invalid", while an item that is
        // no map at all gives "connection". The model tests see the same split as FormatException
        // and StateError.
        QTest::newRow("one bad item")
            << FakeReply::json(QJsonObject{{"version", "school-records-v1"}, {"items", QJsonArray{QJsonObject{{"id", "x"}}}}}) << "invalid";
        QTest::newRow("item not a map") << FakeReply::json(QJsonObject{{"version", "school-records-v1"}, {"items", QJsonArray{1}}})
                                        << "connection";
    }

    void failuresMapToCodes()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, code);
        // Keeps the row that hangs down to 400 ms instead of the default 15 seconds.
        auto controller = make(true, kPath, std::chrono::milliseconds(400));
        m_service.schoolRecords = {schoolRecord("r1")};
        m_service.schoolCanManage = false;
        // A good first load gives the failing one something to keep or lose. An access failure
        // must empty the list and block the controller; other failures leave the one record on
        // show. The refused permission has to stay refused in both cases.
        awaitTask(controller->load());
        m_service.schoolReplies["GET"] = {reply};
        awaitTask(controller->load());
        QCOMPARE(controller->error(), std::optional<QString>(code));
        QVERIFY(!controller->busy());
        const bool access = code == QLatin1String("access");
        QCOMPARE(controller->blocked(), access);
        QCOMPARE(controller->records().size(), access ? 0 : 1);
        QVERIFY(!controller->canManage());
    }

    // The parent signs in again as the same account: the kept command goes out by itself, once.
    void aSaveRefusedForAnEndedSignInIsSentOnceAfterTheNextSignIn()
    {
        auto controller = make();
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(401, "UNAUTHENTICATED")};
        QVERIFY(!awaitTask(controller->save(recordBody(reportFile()), reportFile())));
        QVERIFY(controller->signInEnded());
        const QString key = *controller->draftKey();
        QCOMPARE(draftKeys(), QStringList{SchoolDraftStore::kPreferencePrefix + key});
        // Beside the command, the store keeps a mark that it may be sent without the parent
        // asking. Here the 401 has set it.
        QVERIFY(m_drafts->sendsAfterSignIn(key));
        controller.reset();

        SessionScopeChanges::sessionChanged(true);
        reopenStore();
        // The automatic resend is made to fail as well, so that the test can tell one automatic
        // attempt from repeated ones.
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        auto signedIn = make();
        awaitTask(signedIn->load());
        // Waits for the controller to come to rest, so that the resend has been counted and its
        // outcome stored before the checks.
        QTRY_VERIFY(!signedIn->busy());
        QCOMPARE(postedBodies().size(), 2);
        QCOMPARE(postedBodies()[1], postedBodies()[0]);
        QVERIFY(signedIn->pending());
        // The mark is used up by the one attempt, while the command itself stays for a retry by
        // hand.
        QVERIFY(!m_drafts->sendsAfterSignIn(key));

        // Refused again: it waits for "Retry saving" and is not sent by another load.
        awaitTask(signedIn->load());
        QCOMPARE(postedBodies().size(), 2);
        QVERIFY(awaitTask(signedIn->retry()));
        QCOMPARE(postedBodies().size(), 3);
        // Three POSTs but a single upload: the file is sent only after its command has been
        // accepted, and the first two were refused.
        QCOMPARE(m_service.requestCount("/file", "PUT"), 1);
        QVERIFY(draftKeys().isEmpty());
    }

    void anAccountChangeDropsALateAnswerAndTheDraftStaysWithItsAccount()
    {
        auto controller = make();
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        QVERIFY(!awaitTask(controller->save(recordBody())));
        QCOMPARE(draftKeys().size(), 1);

        m_service.schoolRecords = {schoolRecord("r1")};
        // Held back so that the account can change while this request is under way. Its content is
        // valid, so only the change of account can be the reason for dropping it.
        m_service.schoolReplies["GET"] = {FakeReply::json(QJsonObject{{"version", "school-records-v1"}, {"items", QJsonArray{schoolRecord("r1")}}})
                                              .heldUntilReleased()};
        QCoro::Task<> loading = controller->load();
        // The request must have reached the backend before the token changes; otherwise the load
        // could start under the new account and the test would prove nothing.
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey,
                                 mintJwt(QJsonObject{{"uid", "u2"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"role", "guardian"}})));
        // The token is written first and the change announced second, so that whoever reacts to
        // the announcement reads the new account. The old answer is released only after both.
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        awaitTask(std::move(loading));
        QVERIFY(!controller->current());
        QCOMPARE(controller->error(), std::optional<QString>("account"));
        QVERIFY(controller->records().isEmpty());
        QVERIFY(!controller->pending());

        // Another account on the same path, and the first account's slot untouched.
        auto other = make();
        awaitTask(other->load());
        QCOMPARE(other->error(), std::nullopt);
        QCOMPARE(other->pending(), std::nullopt);
        // The path is the same, so the difference in the keys comes from the account.
        QVERIFY(other->draftKey() != controller->draftKey());
        // The first account's draft is still stored, though neither controller shows it as
        // pending.
        QCOMPARE(draftKeys().size(), 1);
    }

    // Same account and same store, but another child's path: the failed save for p1 must neither
    // appear for p2 nor stop a new draft there.
    void anotherChildsPathReadsNoDraft()
    {
        auto controller = make();
        m_service.schoolReplies["POST"] = {FakeFamilyService::refusal(500, "BROKEN")};
        QVERIFY(!awaitTask(controller->save(recordBody())));
        auto sibling = make(true, schoolParentPath("f1", "p2"));
        awaitTask(sibling->load());
        QCOMPARE(sibling->pending(), std::nullopt);
        QVERIFY(sibling->canDraft());
    }

    // The command has to be stored before it is sent. When storing fails, nothing is posted and
    // nothing is pending, so the parent can't end up with a request that no restart would
    // remember.
    void anUnwritableStoreSendsNothing()
    {
        Preferences unwritable(unwritablePreferencesPath(m_dir->path()));
        SchoolDraftStore drafts(unwritable, supportRoot());
        SchoolRecordsController controller(FamilyRepository(), true, kPath, &drafts);
        QVERIFY(!awaitTask(controller.save(recordBody())));
        QCOMPARE(controller.error(), std::optional<QString>("connection"));
        QCOMPARE(controller.pending(), std::nullopt);
        QVERIFY(postedBodies().isEmpty());
    }

    void aDraftThatIsNotJson_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("code");
        QTest::newRow("not JSON") << "{broken" << "invalid";
        // Valid JSON of the wrong shape takes a different route from text that can't be parsed,
        // hence the other code.
        QTest::newRow("a list") << "[1]" << "connection";
    }

    void aDraftThatIsNotJson()
    {
        QFETCH(QString, stored);
        QFETCH(QString, code);
        auto controller = make();
        awaitTask(controller->load());
        // Placed under the controller's own key after a clean load, so the second load is the one
        // that meets it.
        m_preferences->setString(SchoolDraftStore::kPreferencePrefix + *controller->draftKey(), stored);
        awaitTask(controller->load());
        QCOMPARE(controller->error(), std::optional<QString>(code));
        // A draft that can't be read is reported but left in storage, not deleted.
        QCOMPARE(draftKeys().size(), 1);
    }

    // Staff can read records, but save and retry are refused, and neither a preference nor the
    // support folder may be created along the way.
    void theStaffSideNeverTouchesDrafts()
    {
        m_service.schoolRecords = {schoolRecord("r1")};
        auto controller = make(false, schoolStaffPath("kid-a"));
        awaitTask(controller->load());
        QCOMPARE(controller->records().size(), 1);
        QVERIFY(!controller->canDraft());
        QVERIFY(!awaitTask(controller->save(recordBody())));
        QVERIFY(!awaitTask(controller->retry()));
        QVERIFY(m_preferences->keys().isEmpty());
        QVERIFY(!QDir(supportRoot()).exists());
        // The staff base path and the record path joined: "/app/arcade" and then
        // "/students/kid-a/school-records-v1".
        QCOMPARE(m_service.requests("/app/arcade/students/kid-a/school-records-v1", "GET").size(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(SchoolRecordsControllerTest)
#include "school_records_controller_test.moc"
