/*
 * Checks the rules behind report generation: which source each report type needs, how an
 * assessment turns into form fields, how student aliases are merged, and how an exception becomes
 * a ReportActionFailure. HTTP failures are produced by a real NodeApiClient talking to a fake
 * backend, so the mapping is tested on the exceptions the client actually throws. The
 * configuration and the signed-in session are set up once and shared by all the tests, so a test
 * that changes the configuration must put it back.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/api/node_api_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/secure_storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// The request below asks for /students/kid/report-cards, so the star has to cover more than one
// path segment.
const QString kRoute = QStringLiteral("/v1/app/students/*");

// An empty object becomes {}, which is a valid JSON body that simply carries no code.
QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class ReportGenerationRulesTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    // Declared before the manager that is signed in with it, so it is destroyed after it.
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;

    // The error of a real node API request answered with `reply`.
    std::exception_ptr failedRequest(const FakeReply &reply)
    {
        m_cloud.overrideRoute("GET", kRoute, reply);
        NodeApiClient client;
        try {
            awaitTask(client.getJson(QStringLiteral("/students/kid/report-cards")));
        } catch (...) {
            // The pointer keeps the exception alive after the catch block ends, so the caller can
            // still pass it to reportFailure().
            return std::current_exception();
        }
        // Thrown outside the try block; inside it, the catch-all would return this error as if the
        // request had failed.
        throw std::runtime_error("the request did not fail");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        // Signing in comes after the origin is changed, so the session is set up against the fake.
        m_manager = signInCentreTestSession(m_secure);
    }

    void cleanupTestCase()
    {
        // The shared runtime is reset while the manager still exists, and the original
        // configuration returns last.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void serviceHoldsItsCollaborators()
    {
        const ReportManagementService service;
        // The service is built inside the test, after the origin was changed, so its client must
        // have picked up the fake's address.
        QCOMPARE(service.repository().client().httpClient().options().baseUrl, NodeApiClient::baseUrl());
        // Addresses are compared, not values: repeated calls must hand back the same generator and
        // the same files object.
        QVERIFY(&reportGeneratorServiceProvider() == &reportGeneratorServiceProvider());
        QVERIFY(&reportGeneratorServiceProvider().files() == &reportGeneratorServiceProvider().files());
    }

    void reportTypesInOrder()
    {
        QStringList texts, labels;
        for (ManagedReportType type : kManagedReportTypes) {
            texts << reportTypeText(type);
            labels << reportTypeLabel(type);
        }
        // Whole lists are compared, so reordering the types fails here just as renaming one does.
        QCOMPARE(texts, (QStringList{"evaluation-report", "reading-report", "reading-skills-test"}));
        QCOMPARE(labels, (QStringList{"Evaluation Report", "Reading Report", "Reading Skills Test"}));
    }

    void generationProblems_data()
    {
        // The report type travels as an int and is cast back to the enum in the test, so the enum
        // needs no metatype of its own.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source"); // none, local, remote, both
        QTest::addColumn<QString>("missingTotal");
        QTest::addColumn<QString>("problem");

        const QString grade = "This evaluation needs a recorded grade and language before generating a Kestrova report.";
        const QString scores =
            "Complete the four reading-skills scores in the evaluation first. Missing scores will not be filled with zero.";
        QTest::newRow("no source") << int(ManagedReportType::reading) << "none" << "" << "Choose an evaluation first.";
        QTest::newRow("evaluation from a local assessment")
            << int(ManagedReportType::evaluation) << "local" << "" << "Choose a Zentaro evaluation.";
        QTest::newRow("evaluation") << int(ManagedReportType::evaluation) << "remote" << "" << "";
        // An evaluation alone is not enough for a reading report, although it is for an evaluation
        // report. The next row adds an assessment and passes even with the auditory total missing,
        // so reading does not depend on that score.
        QTest::newRow("reading from an evaluation alone") << int(ManagedReportType::reading) << "remote" << "" << grade;
        QTest::newRow("reading") << int(ManagedReportType::reading) << "both" << "auditory" << "";
        // These two rows separate a missing score from a zero: one unset total blocks the report,
        // while four totals of 0 are accepted.
        QTest::newRow("skills without auditory") << int(ManagedReportType::skills) << "local" << "auditory" << scores;
        QTest::newRow("skills with four zeros") << int(ManagedReportType::skills) << "local" << "" << "";
    }

    void generationProblems()
    {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(QString, missingTotal);
        QFETCH(QString, problem);
        std::optional<ReportSource> chosen;
        // With "none" the optional stays empty, which is a different case from a source holding
        // neither an assessment nor an evaluation.
        if (source != "none") {
            chosen = ReportSource{};
            // "both" equals neither "remote" nor "local", so it passes this check and the one
            // below and fills both halves.
            if (source != "remote") {
                EvaluationSession assessment = EvaluationSession::initial("a1", "kid", 3);
                // Three totals are always set to zero. The auditory one stays as initial() left it
                // when the row names it as missing.
                assessment.formPerceptionTotal = assessment.sequenceTotal = assessment.spacialRelationsTotal = 0;
                if (missingTotal != "auditory")
                    assessment.auditoryTotal = 0;
                chosen->assessment = assessment;
            }
            if (source != "local")
                chosen->evaluation = StudentEvaluation{"e1", "First", {}, {}, 3, std::nullopt};
        }
        // No problem is turned into an empty string, so the rows expecting success can use "".
        QCOMPARE(generationProblem(ManagedReportType(type), chosen).value_or(QString()), problem);
    }

    void reportStudentAliases()
    {
        const ReportStudent bare(QStringLiteral("key"), QStringLiteral("Ana"), std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt);
        // With no aliases given, the key becomes the only one.
        QCOMPARE(bare.aliases, QStringList{"key"});
        const ReportStudent aliased(QStringLiteral("key"), QStringLiteral("Ana"), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, QStringList{"s-1", "key", "s-1"}, 4);
        // The repeated "s-1" is dropped, the first-seen order is kept, and "key" is not added
        // again because the list already has it.
        QCOMPARE(aliased.aliases, (QStringList{"s-1", "key"}));
        QCOMPARE(aliased.currentLevel, std::optional<int>(4));
    }

    void reportFieldsOfAnAssessment()
    {
        EvaluationSession session = EvaluationSession::initial(QStringLiteral("a1"), QStringLiteral("kid"), 3);
        // A fresh assessment still yields these six keys with empty values; they are not left out
        // of the map.
        QMap<QString, QString> empty{{"feedback", ""}, {"current_wpm", ""}, {"current_comprehension", ""},
                                     {"test_level", ""}, {"current_level", ""}, {"classes", ""}};
        QCOMPARE(reportFields(session), empty);

        session.infoFeedback = QStringLiteral("Reads well");
        session.infoCurrentReadingSpeed = 92;
        session.infoCurrentComprehension = 72.5;
        // Stands in for the test level as long as infoTestLevel is unset, which is why test_level
        // is expected to be 4 here.
        session.readingLevelUsed = 4;
        session.infoCurrentLevel = 5;
        session.infoNoClasses = 12;
        // Extras are applied over the built-in fields: "feedback" replaces "Reads well", and
        // "aim_level" is a new key, making six plus one, or seven fields.
        session.infoExtras = {{"feedback", "From the form"}, {"aim_level", "6"}};
        const QMap<QString, QString> fields = reportFields(session);
        QCOMPARE(fields.value("feedback"), QStringLiteral("From the form"));
        QCOMPARE(fields.value("current_wpm"), QStringLiteral("92"));
        // Comprehension is rounded to a whole number: 72.5 gives 73, and 72.4 further down gives
        // 72.
        QCOMPARE(fields.value("current_comprehension"), QStringLiteral("73"));
        QCOMPARE(fields.value("test_level"), QStringLiteral("4"));
        QCOMPARE(fields.value("current_level"), QStringLiteral("5"));
        QCOMPARE(fields.value("classes"), QStringLiteral("12"));
        QCOMPARE(fields.value("aim_level"), QStringLiteral("6"));
        QCOMPARE(fields.size(), 7);

        session.infoCurrentComprehension = 72.4;
        // Once set, this takes precedence over readingLevelUsed, so test_level changes from 4 to
        // 3.
        session.infoTestLevel = 3;
        QCOMPARE(reportFields(session).value("current_comprehension"), QStringLiteral("72"));
        QCOMPARE(reportFields(session).value("test_level"), QStringLiteral("3"));
    }

    void failuresOfNodeRequests_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("skipped");

        // A stage is passed, yet the expected message has no "Generate PDF: " prefix, unlike the
        // other rows with a stage.
        QTest::newRow("401 drops the stage")
            << 401 << jsonBytes(QJsonObject{{"message", "no"}}) << "Generate PDF" << "SESSION_EXPIRED"
            << "Sign in again. This request was not authorized." << false;
        // With no code in the body, the code is built from the status number.
        QTest::newRow("500") << 500 << jsonBytes(QJsonObject{}) << "Generate PDF" << "REPORT_HTTP_500"
                             << "Generate PDF: Server returned HTTP 500. Refresh saved reports before retrying." << false;
        // The one row that expects the skipped flag. The code in the body decides this, since the
        // next row has the same 409 status and is not skipped.
        QTest::newRow("not ready is skipped")
            << 409 << jsonBytes(QJsonObject{{"code", "REPORT_NOT_READY"}}) << "Share" << "REPORT_NOT_READY"
            << "Share: Open View & Edit and Submit this report to mark it Ready." << true;
        QTest::newRow("no linked parent")
            << 409 << jsonBytes(QJsonObject{{"code", "NO_LINKED_PARENT"}}) << "" << "NO_LINKED_PARENT"
            << "No linked parent. Link this learner to the parent account, then share again. The report is still saved."
            << false;
        // An unrecognised code is not passed on; the failure takes the code and text for status
        // 404 instead.
        QTest::newRow("unknown code falls back to the status")
            << 404 << jsonBytes(QJsonObject{{"code", "SOMETHING_ELSE"}}) << "Load" << "NOT_FOUND"
            << "Load: Student, evaluation or report not found. Refresh before retrying." << false;
        // The code here is a number, not a string, so it is ignored and the status decides.
        QTest::newRow("403") << 403 << jsonBytes(QJsonObject{{"code", 7}}) << "" << "ACCESS_DENIED"
                             << "Access denied for this Centre/student." << false;
        // The byte 0xff cannot occur in UTF-8, so the whole body is discarded. Its code is not
        // used, even though it comes before the bad byte.
        QTest::newRow("invalid UTF-8 is no body")
            << 422 << QByteArray("{\"code\":\"REPORT_CHANGED\",\"x\":\"\xff\"}") << ""
            << "INVALID_REPORT" << "The report data was rejected. Open the report and check its fields." << false;
        // The bare text is not taken for a code, and 418 has no wording of its own, so the general
        // HTTP message is used.
        QTest::newRow("text that is not JSON")
            << 418 << QByteArray("REPORT_CHANGED") << "" << "REPORT_HTTP_418"
            << "Server returned HTTP 418. Refresh saved reports before retrying." << false;
    }

    void failuresOfNodeRequests()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, stage);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, skipped);
        // An empty stage column is passed as no stage at all, so those messages must come without
        // a prefix.
        const ReportActionFailure failure =
            reportFailure(failedRequest(FakeReply::raw(body, "application/json", status)), stage.isEmpty() ? std::nullopt : std::optional<QString>(stage));
        QCOMPARE(failure.code(), code);
        QCOMPARE(failure.message(), message);
        // what() has to carry the same text as message(), encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(failure.what()), message);
        QCOMPARE(failure.skipped(), skipped);
        QVERIFY(!failure.cancelled());
    }

    void aRefusedConnectionIsUnconfirmed()
    {
        AppConfig::Values values = AppConfig::values();
        // This copy holds the fake's address set in initTestCase, which is what the other tests
        // need back, not the configuration from before the class.
        const AppConfig::Values working = values;
        values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(values);
        std::exception_ptr error;
        {
            // Created after the configuration change so that it uses the refusing address.
            NodeApiClient client;
            try {
                awaitTask(client.getJson(QStringLiteral("/students/kid/report-cards")));
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Restored before the first check, because a failed check returns from the function at
        // once and would leave the refusing address in place.
        AppConfig::setForTesting(working);
        QVERIFY(error);
        const ReportActionFailure failure = reportFailure(error, QStringLiteral("Generate PDF"));
        QCOMPARE(failure.code(), QStringLiteral("REPORT_NETWORK_UNCONFIRMED"));
        QCOMPARE(failure.message(),
                 QStringLiteral("Generate PDF: Connection failed. The result is unconfirmed; refresh saved reports before retrying."));
    }

    void failuresOfOtherKinds()
    {
        // A StateError keeps its own text behind the stage, but gets the general code.
        const ReportActionFailure state = reportFailure(std::make_exception_ptr(StateError(QStringLiteral("Pick one."))),
                                                        QStringLiteral("Generate Reading Skills Test"));
        QCOMPARE(state.code(), QStringLiteral("REPORT_ACTION_FAILED"));
        QCOMPARE(state.message(), QStringLiteral("Generate Reading Skills Test: Pick one."));

        // The failure's own code wins over its status, so 503 does not become an HTTP code here.
        const ReportActionFailure coded = reportFailure(
            std::make_exception_ptr(StudentApiFailure("Evaluations could not be reached.", 503, QStringLiteral("ZENTARO_DOWN"))),
            QStringLiteral("Load Zentaro evaluations"));
        QCOMPARE(coded.code(), QStringLiteral("ZENTARO_DOWN"));
        QCOMPARE(coded.message(), QStringLiteral("Load Zentaro evaluations: Evaluations could not be reached."));
        // Without a code the evaluation default applies, and without a stage the text stays
        // unprefixed.
        const ReportActionFailure uncoded =
            reportFailure(std::make_exception_ptr(StudentApiFailure("Sign in again to continue.")));
        QCOMPARE(uncoded.code(), QStringLiteral("EVALUATION_UNAVAILABLE"));
        QCOMPARE(uncoded.message(), QStringLiteral("Sign in again to continue."));

        // The text of an unknown exception is not shown: "boom" is replaced by the general
        // message.
        const ReportActionFailure plain = reportFailure(std::make_exception_ptr(std::runtime_error("boom")));
        QCOMPARE(plain.code(), QStringLiteral("REPORT_ACTION_FAILED"));
        QCOMPARE(plain.message(),
                 QStringLiteral("The action could not be confirmed. Refresh saved reports before retrying."));
        // A null pointer must be accepted and give the general code. Rethrowing a null
        // exception_ptr is undefined, so it has to be handled before any rethrow.
        QCOMPARE(reportFailure(std::exception_ptr(), QStringLiteral("Share")).code(),
                 QStringLiteral("REPORT_ACTION_FAILED"));

        // A failure that is already a ReportActionFailure passes through unchanged: no "Print: "
        // prefix is added, and the cancelled flag survives.
        const ReportActionFailure own(QStringLiteral("PRINT_CANCELLED"), QStringLiteral("Cancelled."), false, true);
        const ReportActionFailure same = reportFailure(std::make_exception_ptr(own), QStringLiteral("Print"));
        QCOMPARE(same.code(), own.code());
        QCOMPARE(same.message(), own.message());
        QVERIFY(same.cancelled());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
KESTROVA_GUILESS_TEST_MAIN(ReportGenerationRulesTest)
#include "report_generation_rules_test.moc"
