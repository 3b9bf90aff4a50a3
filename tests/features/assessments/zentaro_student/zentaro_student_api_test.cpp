/*
 * Checks the client for a learner's evaluations: the requests it sends, the values it reads from
 * answers and the way each kind of failure reaches the caller. A test sets a reply on the fake
 * backend, runs a call to its end with awaitTask, then looks at the recorded request or at the
 * failure, which failureOf turns from an exception into a value for sameFailure to compare.
 * Service and transport trouble arrives as StudentApiFailure, while a changed session, a bad
 * argument and a wrong JSON shape each have an exception of their own. The last two tests send
 * nothing and check the readers, score limits and slug matching directly.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "backend/auth/device_id_service.h"
#include "backend/auth/token_store.h"
#include "core/kestrova_application.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "platform/plain_http_client.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// Replies registered under these two paths are met only by calls for kid-1, and for ev-1 in the
// second; tests with other slugs register a wildcard.
const QString kListPath = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations");
const QString kItemPath = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations/ev-1");

// Gives an item the reader accepts. Tests make variants of it by inserting or removing keys: a
// null grade and a missing createdAt still pass, a grade sent as text does not.
QJsonObject evaluationJson(const QString &slug = QStringLiteral("ev-1"), const QJsonObject &fields = {})
{
    return QJsonObject{{"evaluationSlug", slug}, {"name", "First"}, {"fields", fields}, {"grade", 3},
                       {"createdAt", "2025-01-02T10:00:00Z"}};
}

// The failure a call ended with; none when it succeeded.
template<typename T>
std::optional<StudentApiFailure> failureOf(QCoro::Task<T> task)
{
    try {
        // The result is dropped, as only the way the call ends matters. Any exception other than
        // StudentApiFailure passes on to the test and is not mistaken for success.
        awaitTask(std::move(task));
    } catch (const StudentApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// The defaults allow short lists such as {kSessionMissing, 401}. A part left out is still
// compared: {kUnreadable} also demands that the failure carries neither a status nor a code.
struct ExpectedFailure
{
    ExpectedFailure(QString text, std::optional<int> statusCode = std::nullopt, std::optional<QString> failureCode = std::nullopt)
        : message(std::move(text)), status(statusCode), code(std::move(failureCode))
    {
    }

    QString message;
    std::optional<int> status;
    std::optional<QString> code;
};

// Message, status and code must all match exactly. What arrived is printed first, because a
// failing QVERIFY shows only the expression.
bool sameFailure(const std::optional<StudentApiFailure> &failure, const ExpectedFailure &expected)
{
    // A call that succeeded lands here as well, and counts as a mismatch.
    if (!failure) {
        qWarning("no StudentApiFailure");
        return false;
    }
    if (failure->message() != expected.message || failure->statusCode() != expected.status
        || failure->code() != expected.code) {
        qWarning() << "got" << failure->toString();
        return false;
    }
    return true;
}
} // namespace

// Qt Test runs init and cleanup around each test and each data row, so a case may leave the
// session changed. sessionChecks, for one, removes the token and does not put it back.
class ZentaroStudentApiTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    // Keeps only requests to the student routes, so other traffic to the same backend cannot
    // disturb the counts.
    QList<FakeRequest> evaluationRequests() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/")))
                found.append(request);
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    }

    void cleanup()
    {
        // Revision and credential state are process-wide and sessionChecks moves both, so they are
        // reset before the next init signs in.
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void pathsHeadersAndBodies()
    {
        ZentaroStudentApi api;
        // The wildcard takes the request whatever the slug turns into; the exact encoding is
        // checked on rawPath further down.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/*"),
                              FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 0}, {"gradeLabel", "0"}, {"slug", "z-1"}}},
                                                          {"items", QJsonArray{evaluationJson()}}}));
        // Left as they are, the slash would add a path segment and the question mark would start a
        // query. They have to arrive as %2F and %3F, and the space as %20.
        const EvaluationIndex index = awaitTask(api.list(QStringLiteral("kid a/b?c")));
        QCOMPARE(index.items.size(), 1);
        QCOMPARE(index.items.first().evaluationSlug, QStringLiteral("ev-1"));
        // Grade 0 is a real grade and must not be read as a missing one. Its bare label "0" is
        // shown in words.
        QCOMPARE(index.grade, std::optional<int>(0));
        QCOMPARE(index.gradeLabel(), QStringLiteral("Preschool / Grade R"));
        QCOMPARE(index.slug, std::optional<QString>("z-1"));
        FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.rawPath, QByteArray("/v1/app/students/kid%20a%2Fb%3Fc/zentaro-evaluations"));
        // The token is read back from the store, so the header is held against what the session
        // really uses. The check for an empty one keeps a bare "Bearer " from passing.
        const std::optional<QString> token = awaitTask(TokenStore().readNodeToken());
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(sent.header("Authorization"), ("Bearer " + *token).toUtf8());
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        // A request without a body names the plain type; those with a body, below, add the
        // charset.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("x-device-id"), DeviceIdService::getDeviceId().toUtf8());
        QVERIFY(sent.body.isEmpty());

        m_cloud.overrideRoute("POST", kListPath, FakeReply::json(QJsonObject{{"item", evaluationJson()}}, 201));
        const QJsonObject values{{"name", "First"}, {"language", "english"}, {"sequence", 4}};
        const StudentEvaluation created = awaitTask(api.create(QStringLiteral("kid-1"), QStringLiteral("req-1"), values));
        QCOMPARE(created.name, QStringLiteral("First"));
        sent = m_cloud.lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // Creating wraps the values in "fields" and adds the request id, whereas the update below
        // sends the values bare.
        QCOMPARE(sent.json().toObject(), (QJsonObject{{"requestId", "req-1"}, {"fields", values}}));

        m_cloud.overrideRoute("PATCH", kItemPath, FakeReply::json(QJsonObject{{"item", evaluationJson()}}));
        awaitTask(api.update(QStringLiteral("kid-1"), QStringLiteral("ev-1"), values));
        sent = m_cloud.lastRequest();
        QCOMPARE(sent.rawPath, kItemPath.toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.json().toObject(), values);

        m_cloud.overrideRoute("GET", kItemPath, FakeReply::json(QJsonObject{{"item", evaluationJson()}}));
        QCOMPARE(awaitTask(api.show(QStringLiteral("kid-1"), QStringLiteral("ev-1"))).createdAt,
                 std::optional<QString>("2025-01-02T10:00:00Z"));

        // A dot segment would reach another route: refused before anything is sent.
        const int before = int(evaluationRequests().size());
        // Percent-encoding leaves dots unchanged, so it does not help here as it did with the
        // slash. The path students/../zentaro-evaluations would resolve to
        // /v1/app/zentaro-evaluations.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(api.list(QStringLiteral(".."))));
        QCOMPARE(int(evaluationRequests().size()), before);
    }

    void sessionChecks()
    {
        ZentaroStudentApi api;
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/*"), FakeReply::json(QJsonObject{{"item", evaluationJson()}}));

        // While a credential change is open, a call must fail at once. The failure has no status,
        // since no request was made.
        SessionScopeChanges::beginCredentialChange();
        QVERIFY(sameFailure(failureOf(api.show("kid-1", "ev-1")), {ZentaroStudentApi::kSignInAgain}));
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        // Nothing has been sent to a student route since init reset the backend, so the list must
        // be empty and not merely unchanged.
        QVERIFY(evaluationRequests().isEmpty());

        // A sign-out, or a new revision, while the answer is on its way.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/*"),
                              FakeReply::json(QJsonObject{{"item", evaluationJson()}}).after(std::chrono::milliseconds(150)));
        // The first pass signs out, the second stays signed in but still reports a change. The
        // lambda runs when the request arrives, while the answer is held back for 150 ms, so the
        // change falls between the two. Either way a perfectly readable answer has to be
        // discarded.
        for (const bool signOut : {true, false}) {
            QMetaObject::Connection during = connect(&m_cloud, &FakeBackend::requestReceived, this,
                                                     [signOut] { SessionScopeChanges::sessionChanged(!signOut); });
            QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(api.show("kid-1", "ev-1")));
            // Disconnected first, so that a later request does not fire this lambda again. The
            // next line then restores the signed-in state the first pass took away.
            disconnect(during);
            SessionScopeChanges::sessionChanged(true);
        }

        // This step comes last because the token stays removed for the rest of the test.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        const int before = int(evaluationRequests().size());
        // The 401 comes from the client itself: the request count below does not move.
        QVERIFY(sameFailure(failureOf(api.show("kid-1", "ev-1")), {ZentaroStudentApi::kSessionMissing, 401}));
        QCOMPARE(int(evaluationRequests().size()), before);
    }

    void unansweredRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // A read without an answer changed nothing, so it is simply unreachable. A write may have
        // been carried out before the connection was lost, so the other three report the save as
        // unconfirmed. Only POST adds a code.
        QTest::newRow("GET") << QByteArray("GET") << ZentaroStudentApi::kUnreachable << QString();
        QTest::newRow("POST") << QByteArray("POST") << ZentaroStudentApi::kSaveUnconfirmed << ZentaroStudentApi::kCreateUnconfirmedCode;
        QTest::newRow("PATCH") << QByteArray("PATCH") << ZentaroStudentApi::kSaveUnconfirmed << QString();
        QTest::newRow("DELETE") << QByteArray("DELETE") << ZentaroStudentApi::kSaveUnconfirmed << QString();
    }

    void unansweredRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, message);
        QFETCH(QString, code);
        // The table writes "no code" as an empty string. It has to become nullopt here, because an
        // optional holding an empty string is not equal to nullopt.
        const std::optional<QString> expectedCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        const std::optional<QJsonObject> body =
            method == "GET" || method == "DELETE" ? std::nullopt : std::optional<QJsonObject>(QJsonObject{{"a", 1}});

        // Past the time limit on a listener that never answers.
        SilentServer silent;
        {
            // The block ends this override before the second half, which has to reach m_cloud
            // again.
            AppConfigOverride toSilent(silent.baseUrl().toString());
            // The short limit of 200 ms lets the silent listener run into it quickly.
            ZentaroStudentApi api(nullptr, std::nullopt, std::chrono::milliseconds(200));
            QVERIFY(sameFailure(failureOf(api.request("kid-1", QStringLiteral("ev-1"), method, body)),
                                {message, std::nullopt, expectedCode}));
        }

        // A connection dropped before the answer (the network layer may send the request once
        // more on a new connection: that one is dropped too).
        ZentaroStudentApi api;
        // Kept as a lambda because the route is needed twice: once now, and again after each
        // reset.
        const auto hangUp = [this, method] {
            m_cloud.overrideRoute(method, QStringLiteral("/v1/app/students/*"), FakeReply::hang());
        };
        hangUp();
        const QMetaObject::Connection dropping = connect(&m_cloud, &FakeBackend::requestReceived, this, [this, hangUp] {
            QMetaObject::invokeMethod(
                this,
                [this, hangUp] {
                    // The reset takes the route away along with the open connection, so the route
                    // is set again for a repeated request. Both steps are queued and run from the
                    // event loop, not in the middle of the backend's own signal.
                    m_cloud.reset();
                    hangUp();
                },
                Qt::QueuedConnection);
        });
        QVERIFY(sameFailure(failureOf(api.request("kid-1", QStringLiteral("ev-1"), method, body)),
                            {message, std::nullopt, expectedCode}));
        disconnect(dropping);
    }

    void unreadableAndErrorAnswers()
    {
        ZentaroStudentApi api;
        // A success status is not enough for a delete. The answer must have a body that can be
        // read, such as the {"deleted": true} below.
        m_cloud.overrideRoute("DELETE", kItemPath, FakeReply::empty(204));
        QVERIFY(sameFailure(failureOf(api.deleteEvaluation("kid-1", "ev-1")), {ZentaroStudentApi::kUnreadable}));
        m_cloud.overrideRoute("DELETE", kItemPath, FakeReply::json(QJsonObject{{"deleted", true}}));
        awaitTask(api.deleteEvaluation("kid-1", "ev-1"));

        // An error page that is not JSON counts as unreadable, and its 502 is not passed on.
        m_cloud.overrideRoute("GET", kItemPath, FakeReply::raw("<html>Bad gateway</html>", "text/html", 502));
        QVERIFY(sameFailure(failureOf(api.show("kid-1", "ev-1")), {ZentaroStudentApi::kUnreadable}));

        // A body in the charset its content type names.
        QJsonObject latin{{"item", evaluationJson(QStringLiteral("ev-1"), QJsonObject{{"spelling_term", "Één"}})}};
        // É is C3 89 in UTF-8 and C9 in ISO-8859-1; é is C3 A9 and E9. After the replacement the
        // bytes are no longer valid UTF-8, so the text survives only if the named charset is used.
        m_cloud.overrideRoute("GET", kItemPath,
                              FakeReply::raw(QJsonDocument(latin).toJson(QJsonDocument::Compact).replace("\xc3\x89", "\xc9").replace("\xc3\xa9", "\xe9"),
                                             "application/json; charset=ISO-8859-1"));
        QCOMPARE(awaitTask(api.show("kid-1", "ev-1")).fields.value("spelling_term").toString(), QStringLiteral("Één"));

        m_cloud.overrideRoute("PATCH", kItemPath,
                              FakeReply::json(QJsonObject{{"message", "Check the scores"}, {"code", "INVALID"},
                                                          {"errors", QJsonObject{{"sequence", QJsonArray{"too high", 5}}, {"grade", "x"}}}},
                                              422));
        const std::optional<StudentApiFailure> failure = failureOf(api.update("kid-1", "ev-1", QJsonObject{}));
        QVERIFY(sameFailure(failure, {"Check the scores", 422, QStringLiteral("INVALID")}));
        // Only texts inside an array are kept. The number 5 is dropped from "sequence", and
        // "grade" is left out entirely because its value is a bare string.
        QCOMPARE(failure->fieldErrors(), (QMap<QString, QStringList>{{"sequence", {"too high"}}}));

        // An error answer without a message gets the general text but keeps its status.
        m_cloud.overrideRoute("GET", kItemPath, FakeReply::json(QJsonObject{}, 500));
        QVERIFY(sameFailure(failureOf(api.show("kid-1", "ev-1")), {ZentaroStudentApi::kRequestFailed, 500}));

        // A wrong shape is a format error, not a service failure.
        m_cloud.overrideRoute("GET", kListPath, FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        // Unlike the readable list in pathsHeadersAndBodies, this reply has no "student" object.
        // The item below likewise lacks its slug.
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(api.list("kid-1")));
        m_cloud.overrideRoute("GET", kItemPath, FakeReply::json(QJsonObject{{"item", QJsonObject{{"name", "x"}}}}));
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(api.show("kid-1", "ev-1")));
    }

    void previewNeedsTheEvaluationAndAFingerprint_data()
    {
        QTest::addColumn<QString>("itemSlug");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("accepted");
        // 64 characters: the ten digits followed by 54 times the letter a.
        const QString good = QString(64, QLatin1Char('a')).replace(0, 10, QStringLiteral("0123456789"));
        QTest::newRow("good") << "ev-1" << good << true;
        // The change is made on a copy, since replace works in place and the later rows need the
        // good value. The length stays 64, so only the uppercase letter can cause the refusal.
        QTest::newRow("uppercase letter") << "ev-1" << QString(good).replace(12, 1, QStringLiteral("A")) << false;
        QTest::newRow("63 characters") << "ev-1" << good.left(63) << false;
        // The fingerprint is fine here, but the answer describes ev-2 while ev-1 was asked for.
        QTest::newRow("another evaluation") << "ev-2" << good << false;
    }

    void previewNeedsTheEvaluationAndAFingerprint()
    {
        QFETCH(QString, itemSlug);
        QFETCH(QString, fingerprint);
        QFETCH(bool, accepted);
        ZentaroStudentApi api;
        m_cloud.overrideRoute("GET", kItemPath,
                              FakeReply::json(QJsonObject{{"item", evaluationJson(itemSlug)}, {"replacementFingerprint", fingerprint}}));
        if (accepted) {
            const EvaluationReplacementPreview preview = awaitTask(api.previewReplacement("kid-1", "ev-1"));
            QCOMPARE(preview.replacementFingerprint, fingerprint);
            QCOMPARE(preview.item.evaluationSlug, itemSlug);
        } else {
            // A bad fingerprint and a wrong evaluation end in the same failure, without a status.
            QVERIFY(sameFailure(failureOf(api.previewReplacement("kid-1", "ev-1")), {ZentaroStudentApi::kReplacementUnavailable}));
        }
    }

    void readers()
    {
        // Lists two fields as unassessed but gives a value to speed_reading at most. A listed
        // field is kept only when its value is zero, as a number or as text: "0.0" and 0 keep it,
        // while "3", an empty text and a missing key do not. one_minute_reading never has a value
        // and so never appears.
        const auto unassessed = [](const QJsonValue &speed) {
            QJsonObject fields;
            if (!speed.isUndefined())
                fields.insert("speed_reading", speed);
            QJsonObject json = evaluationJson(QStringLiteral("ev-1"), fields);
            json.insert("unassessedFields", QJsonArray{"speed_reading", "one_minute_reading"});
            return StudentEvaluation::fromJson(json).unassessedFields;
        };
        QCOMPARE(unassessed(QStringLiteral("0.0")), QStringList{"speed_reading"});
        QCOMPARE(unassessed(0), QStringList{"speed_reading"});
        QCOMPARE(unassessed(QStringLiteral("")), QStringList());
        QCOMPARE(unassessed(QJsonValue::Undefined), QStringList());
        QCOMPARE(unassessed(QStringLiteral("3")), QStringList());

        // Text is not converted to a number, so "3" is refused, while null is accepted and means
        // no grade.
        QJsonObject badGrade = evaluationJson();
        badGrade.insert("grade", "3");
        QVERIFY_THROWS_EXCEPTION(FormatException, StudentEvaluation::fromJson(badGrade));
        QJsonObject noGrade = evaluationJson();
        noGrade.insert("grade", QJsonValue::Null);
        noGrade.remove("createdAt");
        QCOMPARE(StudentEvaluation::fromJson(noGrade).grade, std::nullopt);

        // Grade 0 replaces an empty label or a bare "0" with words, but a descriptive label wins.
        // Without a grade the label is shown as it came, even "0".
        const struct
        {
            std::optional<int> grade;
            QString label;
            QString shown;
        } labels[] = {{0, "0", "Preschool / Grade R"}, {0, "", "Preschool / Grade R"}, {0, "Grade R class", "Grade R class"},
                      {std::nullopt, "", ""}, {std::nullopt, "0", "0"}};
        for (const auto &row : labels)
            QCOMPARE((EvaluationIndex{{}, row.grade, row.label, std::nullopt}).gradeLabel(), row.shown);
    }

    void maximaCatalogueAndCanonicalRecords()
    {
        // The maximum depends on both field and grade: "sequence" goes from 10 in grade 3 to 24 in
        // grade 4. A field without a maximum gives nullopt, whereas an unknown name falls back to
        // 10.
        QCOMPARE(assessmentMaximum("sequence", 3), std::optional<int>(10));
        QCOMPARE(assessmentMaximum("sequence", 4), std::optional<int>(24));
        QCOMPARE(assessmentMaximum("form_perception", 0), std::optional<int>(14));
        QCOMPARE(assessmentMaximum("spacial_relations", 12), std::optional<int>(16));
        QCOMPARE(assessmentMaximum("speed_reading", 7), std::nullopt);
        QCOMPARE(assessmentMaximum("comprehension", 1), std::optional<int>(100));
        QCOMPARE(assessmentMaximum("auditory", 9), std::optional<int>(36));
        QCOMPARE(assessmentMaximum("unknown", 2), std::optional<int>(10));

        QCOMPARE(evaluationFieldCatalogue().size(), 13);
        // The key keeps the spelling "spacial", and only the label reads "Spatial". Lookups have
        // to use the key's spelling.
        QCOMPARE(evaluationFieldSpec("spacial_relations")->label, QStringLiteral("Spatial Relations"));
        // Collects the sections in the order they first appear. The compare covers order too, so
        // evaluationFieldSections must follow the catalogue and name no section that has no field.
        QStringList sections;
        for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
            if (!sections.contains(spec.section))
                sections.append(spec.section);
        }
        QCOMPARE(sections, evaluationFieldSections());

        // Matching the first slug with either of the others is enough, but equality alone is not:
        // three empty slugs and three times "123" are refused.
        QVERIFY(!matchesCanonicalEvaluation("", "", ""));
        QVERIFY(!matchesCanonicalEvaluation("123", "123", "123"));
        QVERIFY(matchesCanonicalEvaluation("kid-1", "kid-1", "other"));
        QVERIFY(matchesCanonicalEvaluation("kid-1", "other", "kid-1"));
        QVERIFY(!matchesCanonicalEvaluation("kid-1", "other", "else"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZentaroStudentApiTest)
#include "zentaro_student_api_test.moc"
