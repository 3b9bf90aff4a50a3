/*
 * Publishes evaluation sessions through EvaluationSyncService to a fake backend and compares the
 * request sent, the session handed back and the row left in the local database. A test sets the
 * backend's reply with answer(), then publishes and waits for the task; the reason for a failure
 * is read with failureFor. A send stores its row as "syncing" before the request leaves and ends
 * it as "synced" or "failed". The last tests start from rows left at "syncing" and settle them
 * from the learner's remote list without publishing again. All of it depends on init signing in,
 * opening the database and fixing the clock, and on cleanup taking this down once background work
 * has ended.
 */
#include "app_config_override.h"
#include "data/database/local_database.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list_controller.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// The wildcard covers both assessment-publish and assessment-replace-existing, so one answer()
// serves plain publishes and replacements.
const QString kPublishRoute = QStringLiteral("/v1/app/students/*");
// Serves both as the fixed clock time and as the start time kept in the session's extras. The
// submission name shows it as 07/03/2025 14:05:09.
const QString kPublishStart = QStringLiteral("2025-03-07T14:05:09");

QDateTime publishNow()
{
    // The text has no offset, so Qt reads it as local time and the same hour appears in the
    // submission name in whatever time zone the test runs.
    return QDateTime::fromString(kPublishStart, Qt::ISODate);
}

// A scientific assessment with every result entered.
EvaluationSession completeAssessment(const QString &id = QStringLiteral("assess-0001"))
{
    // Several values are picked to show a conversion in the request: 96.5 and 72.5 must be
    // rounded, the eye movement note and the feedback trimmed, and the blank spelling term left
    // out.
    EvaluationSession s = EvaluationSession::initial(id, QStringLiteral("kid-1"), 5, QStringLiteral("Ana Smit"),
                                                     AppLanguage::en);
    // Fields that are not named keep their value, while naming one with std::nullopt clears it.
    // The designated initialisers must follow the order in which the fields are declared.
    return s.copyWith({
        .oneMinuteReadingScore = 45,
        .gradedReadingSpeed = 96.5,
        .comprehensionScore = 72.5,
        .readingLevelUsed = 4,
        .formPerceptionTotal = 18,
        .sequenceTotal = 20,
        .auditoryTotal = 30,
        .dominantEye = QStringLiteral("R"),
        .dominantEar = QStringLiteral("R"),
        .dominantHand = QStringLiteral("L"),
        .crossDominance = true,
        .eyeMovementNote = QStringLiteral(" smooth "),
        .spellingGrade = QStringLiteral("4"),
        .spellingTerm = QStringLiteral("  "),
        .wilkinsTest = false,
        .spacialRelationsTotal = 12,
        .infoFeedback = QStringLiteral("  Reads with care.  "),
        .infoExtras = QMap<QString, QString>{{QStringLiteral("_kestrova_started_at"), kPublishStart}},
    });
}

// The two standard notes, as a basic-skills assessment without speed and comprehension gets them.
QStringList notTestedNotes()
{
    // With no scores and no feedback text, basicSkillsFeedback returns nothing but the notes, one
    // on each line. Taking them from there keeps the tests free of a second copy of their wording.
    const EvaluationSession untested = EvaluationSession::initial(QStringLiteral("x"), QStringLiteral("k"), 3)
                                           .copyWith({.path = EvaluationPath::basicSkills});
    return basicSkillsFeedback(untested, QString()).split(QLatin1Char('\n'));
}

// The reply that counts as confirmed: a slug that is not blank together with the status
// "fully_synced". The student slug is padded on purpose, to show that it is stored trimmed.
QJsonObject confirmed(const QString &remoteSlug = QStringLiteral("eval-77"))
{
    return QJsonObject{{"remoteEvaluationSlug", remoteSlug},
                       {"syncStatus", "fully_synced"},
                       {"zentaroStudentSlug", " ana-z "},
                       {"firestorePath", "students/ana"}};
}

} // namespace

// Lets FakeReply be used as a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeReply)

class EvaluationPublishingTest : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test class, unlike the objects held by pointer below, so init has to
    // clear it for each test.
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<EvaluationLocalDb> m_store;
    // Works on the store through a plain pointer and must therefore be destroyed before m_store.
    std::unique_ptr<EvaluationSyncService> m_service;

    QList<FakeRequest> publishRequests() const
    {
        QList<FakeRequest> found;
        // Goes by path alone and not by method, so reading a learner's evaluation list would count
        // too. The tests that open such lists filter the requests themselves.
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/")))
                found.append(request);
        }
        return found;
    }

    // A later call replaces the reply set before, which lets a test fail one send and confirm the
    // next.
    void answer(FakeReply reply) { m_cloud.overrideRoute("POST", kPublishRoute, std::move(reply)); }

    // Waits for the whole send and returns the session as the service left it. An exception thrown
    // inside the task comes out here.
    EvaluationSession publish(const EvaluationSession &session)
    {
        return awaitTask(m_service->queueForSync(session));
    }

    EvaluationSession stored(const QString &id)
    {
        const std::optional<EvaluationSession> row = awaitTask(m_store->loadSession(id));
        // Throws because the QtTest check macros cannot be used in a function that returns a
        // value. An uncaught exception still ends the test as failed.
        if (!row)
            throw std::runtime_error("no stored assessment");
        return *row;
    }

    // Publishes with a confirming answer and returns the request body.
    QJsonObject sentBody(const EvaluationSession &session)
    {
        answer(FakeReply::json(confirmed()));
        publish(session);
        const QList<FakeRequest> requests = publishRequests();
        // Counts every publish since the backend was last reset, so this helper works once per
        // test and also notices a send that was repeated.
        if (requests.size() != 1)
            throw std::runtime_error("expected one publish request");
        return requests.first().json().toObject();
    }

private Q_SLOTS:
    void init()
    {
        // The address of the fake backend has to be in place before anything signs in or sends.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        // Drops the requests of the previous test, since the tests count from zero.
        m_cloud.reset();
        // Leaves a node token in secure storage, which the publish request carries as its bearer
        // token. missingToken takes it away again.
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_store = std::make_unique<EvaluationLocalDb>(LocalDatabase::instance());
        m_service = std::make_unique<EvaluationSyncService>(m_store.get());
        // With the clock standing still, answers can compare lastUpdated with publishNow()
        // exactly.
        Clock::setNow(publishNow());
    }

    void cleanup()
    {
        // A task still running could use the service, the store or the database, so nothing is
        // taken down before all have ended.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        EvaluationReportListCache::resetForTesting();
        // Zero disarms the write failure, in case a test set one and ended before a write used it
        // up.
        SqliteWorker::failWriteForTesting(0);
        // Taken down from the user to the used: the service holds a pointer to the store, and the
        // store works on the database of the fixture.
        m_service.reset();
        m_store.reset();
        m_fixture.reset();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
    }

    // --- the request ---------------------------------------------------------------------------

    void scientificRequest()
    {
        const EvaluationSession session = completeAssessment();
        const QJsonObject body = sentBody(session);
        const FakeRequest request = publishRequests().first();
        QCOMPARE(request.rawPath, QByteArray("/v1/app/students/kid-1/assessment-publish"));
        // The expected token is read from the store and not written out here, so the test does not
        // depend on what the sign-in helper saved.
        const std::optional<QString> token = awaitTask(TokenStore().readNodeToken());
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(request.header("Authorization"), ("Bearer " + token->trimmed()).toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));

        QCOMPARE(body.value("sessionId").toString(), session.id);
        QCOMPARE(body.value("path").toString(), QStringLiteral("scientific"));
        QVERIFY(!body.contains("replacement"));
        // The whole object is compared, so an extra key fails as well as a missing one. The name
        // joins the learner, the start time and the first eight characters of the id:
        // "assess-0001" gives "assess-0". 96.5 is sent as 97 and 72.5 as 73, and dominance is
        // written in the order eye, hand, ear, here R, L and R. The blank spelling term has no key
        // at all.
        const QJsonObject expectedFields{
            {"name", "Ana Smit — Evaluation 07/03/2025 14:05:09 · assess-0"},
            {"one_minute_reading", 45},
            {"speed_reading", 97},
            {"form_perception", 18},
            {"sequence", 20},
            {"auditory", 30},
            {"spacial_relations", 12},
            {"language", "english"},
            {"comprehension", 73},
            {"eye_hand_ear", "R/L/R"},
            {"cross_dominance", "Yes"},
            {"wilkins_test", "No"},
            {"eye_muscle_movement", "smooth"},
            {"spelling_grade", "4"},
        };
        QCOMPARE(body.value("fields").toObject(), expectedFields);
        // These values travel as strings, unlike the scores above. With no separate current values
        // entered, the current speed and level repeat the tested ones, so each progress value is
        // 0.
        const QJsonObject expectedInformation{
            {"test_level", "4"},
            {"current_reading_speed", "97"},
            {"progress_reading_speed", "0"},
            {"current_comprehension", "73"},
            {"current_level", "4"},
            {"feedback", "Reads with care."},
            {"progress_comprehension", "0"},
            {"progress_level", "0"},
        };
        QCOMPARE(body.value("information").toObject(), expectedInformation);

        // Confirmed: both slugs kept (the student slug trimmed) and the name stored for next time.
        const EvaluationSession row = stored(session.id);
        QCOMPARE(row.syncStatus, QStringLiteral("synced"));
        QCOMPARE(row.remoteEvaluationSlug.value_or(QString()), QStringLiteral("eval-77"));
        QCOMPARE(row.zentaroStudentSlug.value_or(QString()), QStringLiteral("ana-z"));
        QCOMPARE(row.infoExtras.value("_kestrova_submission_name"), expectedFields.value("name").toString());
        QVERIFY(!m_service->failureFor(session.id));
    }

    void basicSkillsWithoutScores()
    {
        // The entered feedback already holds the first of the two standard notes, as it would
        // after an earlier pass. The request must still carry each note just once.
        const EvaluationSession session = completeAssessment().copyWith({
            .path = EvaluationPath::basicSkills,
            .gradedReadingSpeed = std::nullopt,
            .comprehensionScore = std::nullopt,
            .infoFeedback = QStringLiteral("Reads with care.\n") + notTestedNotes().first(),
        });
        const QJsonObject body = sentBody(session);
        QCOMPARE(body.value("path").toString(), QStringLiteral("basicSkills"));
        const QJsonObject fields = body.value("fields").toObject();
        // A score that was not taken is sent as 0 and not left out. Comparing with QJsonValue(0)
        // proves the key is there, since a missing key gives an undefined value.
        QCOMPARE(fields.value("speed_reading"), QJsonValue(0));
        QCOMPARE(fields.value("comprehension"), QJsonValue(0));
        const QStringList feedback = body.value("information").toObject().value("feedback").toString().split('\n');
        QCOMPARE(feedback, QStringList{QStringLiteral("Reads with care.")} + notTestedNotes());
    }

    void onlyNotesWithBothScoresSendEmptyFeedback()
    {
        // Both scores are present here, so the standard notes no longer apply and are taken out of
        // the text.
        const EvaluationSession session = completeAssessment().copyWith({
            .path = EvaluationPath::basicSkills,
            .infoFeedback = notTestedNotes().join('\n'),
        });
        const QJsonObject information = sentBody(session).value("information").toObject();
        // Checked apart from the value, because toString() would give an empty text for a missing
        // key too.
        QVERIFY(information.contains("feedback"));
        QCOMPARE(information.value("feedback").toString(), QString());
    }

    void dominance_data()
    {
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("ear");
        QTest::addColumn<QString>("expected");
        // Lower case and surrounding spaces are evened out: "r", "L" and " R " become R/L/R. The
        // columns stand in the order of the result, eye, hand, ear.
        QTest::newRow("as entered") << "r" << "L" << " R " << "R/L/R";
        // A null text in the last column means that the field must be absent. One missing or
        // unknown side is enough to drop it, so no partial value is sent.
        QTest::newRow("one side missing") << "R" << QString() << "L" << QString();
        QTest::newRow("another value") << "R" << "X" << "L" << QString();
    }

    void dominance()
    {
        QFETCH(QString, eye);
        QFETCH(QString, hand);
        QFETCH(QString, ear);
        QFETCH(QString, expected);
        // A null text becomes an explicit nullopt, which clears the side that completeAssessment()
        // filled in. Leaving the field out of copyWith would keep the old value, and the row with
        // a missing side would test nothing.
        const auto side = [](const QString &value) -> Maybe<QString> {
            return value.isNull() ? Maybe<QString>(std::nullopt) : Maybe<QString>(value);
        };
        // The fields are built without sending, so these rows need neither a reply nor a stored
        // session.
        const QJsonObject fields = EvaluationRemoteApi::assessmentPreviewFields(
            completeAssessment().copyWith({.dominantEye = side(eye), .dominantEar = side(ear), .dominantHand = side(hand)}));
        QCOMPARE(fields.contains("eye_hand_ear"), !expected.isNull());
        if (!expected.isNull())
            QCOMPARE(fields.value("eye_hand_ear").toString(), expected);
    }

    void observations_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("failureLine");
        // Ten characters are still accepted and eleven are not, so these two rows hold the limit
        // from both sides. A null failure line marks a note that must go through.
        QTest::newRow("ten characters") << "abcdefghij" << QString();
        QTest::newRow("eleven characters") << "abcdefghijk" << "Eye muscle movement: Use at most 10 characters.";
        QTest::newRow("line break") << "ab\ncd" << "Eye muscle movement: Use a single line of text.";
    }

    void observations()
    {
        QFETCH(QString, note);
        QFETCH(QString, failureLine);
        answer(FakeReply::json(confirmed()));
        // The note replaces " smooth ", which is eight characters with its spaces and would pass.
        const EvaluationSession session = completeAssessment().copyWith({.eyeMovementNote = note});
        const EvaluationSession result = publish(session);
        if (failureLine.isNull()) {
            QCOMPARE(result.syncStatus, QStringLiteral("synced"));
            QCOMPARE(publishRequests().first().json()["fields"]["eye_muscle_movement"].toString(), note);
            return;
        }
        // The check comes before the request: the backend would have confirmed, yet it is not
        // asked. The session is still stored, as failed.
        QVERIFY(publishRequests().isEmpty());
        QCOMPARE(result.syncStatus, QStringLiteral("failed"));
        QCOMPARE(stored(session.id).syncStatus, QStringLiteral("failed"));
        // The message is the general one for a failure without a status code, followed by one line
        // for the field at fault.
        QCOMPARE(m_service->failureFor(session.id).value_or(QString()),
                 evaluationActionMessage({}, {}, false) + QLatin1Char('\n') + failureLine);
    }

    void overlongFeedbackFailsBeforeSending()
    {
        // On the basic-skills path a missing reading speed calls for a standard note on top of the
        // 9990 letters. The text is then refused before any request goes out.
        const EvaluationSession session = completeAssessment().copyWith({
            .path = EvaluationPath::basicSkills,
            .gradedReadingSpeed = std::nullopt,
            .infoFeedback = QString(9990, QLatin1Char('a')),
        });
        QCOMPARE(publish(session).syncStatus, QStringLiteral("failed"));
        QVERIFY(publishRequests().isEmpty());
    }

    void informationValues()
    {
        // The current values are entered separately here, so progress can differ from 0. The
        // extras mix keys that are passed on with some that must be ignored.
        const EvaluationSession session = completeAssessment().copyWith({
            .readingLevelUsed = std::nullopt,
            .infoCurrentReadingSpeed = 120,
            .infoTestLevel = 3,
            .infoCurrentLevel = 5,
            .infoNoClasses = 12,
            .infoExtras = QMap<QString, QString>{{"aim_level", " 6 "},
                                                 {"position_1", "  "},
                                                 {"progress_level", "9"},
                                                 {"progress_comprehension", "44"},
                                                 {"unrelated", "x"}},
        });
        const QJsonObject information = sentBody(session).value("information").toObject();
        QCOMPARE(information.value("current_reading_speed").toString(), QStringLiteral("120"));
        // The current speed of 120 less the graded speed of 96.5, sent as 97, gives 23.
        QCOMPARE(information.value("progress_reading_speed").toString(), QStringLiteral("23"));
        // With no reading level used in the test, the level entered as information, 3, takes its
        // place.
        QCOMPARE(information.value("test_level").toString(), QStringLiteral("3"));
        QCOMPARE(information.value("current_level").toString(), QStringLiteral("5"));
        // Progress is worked out, 5 - 3 = 2, and the "9" in the extras is not used. In the same
        // way the stored "44" for comprehension gives way to 0.
        QCOMPARE(information.value("progress_level").toString(), QStringLiteral("2"));
        QCOMPARE(information.value("progress_comprehension").toString(), QStringLiteral("0"));
        QCOMPARE(information.value("no_classes").toString(), QStringLiteral("12"));
        // Known extras are trimmed before they are sent. One that is blank after trimming is
        // dropped, and so is a key the request does not know.
        QCOMPARE(information.value("aim_level").toString(), QStringLiteral("6"));
        QVERIFY(!information.contains("position_1"));
        QVERIFY(!information.contains("unrelated"));
    }

    // --- the answer ----------------------------------------------------------------------------

    void answers_data()
    {
        // Each row pairs a reply with the status, failure text and remote slug the session must
        // end with. The session starts with "old-slug", so that value in the last column means the
        // reply did not change it.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("remoteSlug");

        // The text for a failure with no usable status or code.
        const QString general = evaluationActionMessage({}, {}, false);
        // A 2xx the app cannot read: the service may hold the evaluation.
        const QString unconfirmed = EvaluationRemoteApi::kPublishUnconfirmed;
        QTest::newRow("fully synced") << FakeReply::json(confirmed()) << AppLanguage::en << "synced" << QString()
                                      << "eval-77";
        // A slug and the word "synced" are not enough: only "fully_synced" confirms. The slug of
        // such a reply is not taken over either.
        QTest::newRow("synced is not confirmed")
            << FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "eval-77"}, {"syncStatus", "synced"}})
            << AppLanguage::en << "failed" << unconfirmed << "old-slug";
        // A field of the wrong type ends in the general message and not in the unconfirmed one,
        // even though slug and status are both right.
        QTest::newRow("numeric firestorePath")
            << FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "eval-77"}, {"syncStatus", "fully_synced"}, {"firestorePath", 3}})
            << AppLanguage::en << "failed" << general << "old-slug";
        // Here the status is right and the slug is empty, so there is nothing to link the session
        // to.
        QTest::newRow("blank slug") << FakeReply::json(confirmed(QString())) << AppLanguage::en << "failed" << unconfirmed
                                    << "old-slug";
        QTest::newRow("not json") << FakeReply::raw("<html>ok</html>") << AppLanguage::en << "failed" << unconfirmed
                                  << "old-slug";
        // The message depends on the status code and on the code in the body, so both are passed
        // to evaluationActionMessage.
        QTest::newRow("busy 409")
            << FakeReply::json(QJsonObject{{"code", "EVAL_BUSY"}, {"message", "busy"}}, 409) << AppLanguage::en << "failed"
            << evaluationActionMessage(409, QStringLiteral("EVAL_BUSY"), false) << "old-slug";
        // This one server text is recognised and replaced by a longer explanation in the session's
        // language. Other field texts are passed on as they came.
        const QJsonObject sequence24{{"errors", QJsonObject{{"sequence", QJsonArray{"Number must be less than or equal to 24"}}}}};
        QTest::newRow("sequence 24")
            << FakeReply::json(sequence24, 422) << AppLanguage::en << "failed"
            << evaluationActionMessage(422, {}, false)
                   + "\nSequence: the server allows a maximum of 24 for Grades 4–12, in both assessment pathways. "
                     "Check the school grade and original score; do not lower the score just to send it."
            << "old-slug";
        QTest::newRow("sequence 24 af")
            << FakeReply::json(sequence24, 422) << AppLanguage::af << "failed"
            << evaluationActionMessage(422, {}, true)
                   + "\nOpeenvolging: die bediener laat ’n maksimum van 24 toe vir Graad 4–12, in albei "
                     "assesseringspaaie. Gaan die skoolgraad en oorspronklike telling na; moenie die telling verlaag "
                     "net om dit te stuur nie."
            << "old-slug";
        // Shows how a list of errors is reduced: the number 3 is skipped in favour of the first
        // text, 400 characters are cut to 300, and an entry that is not a list is ignored. The
        // field labels stay in English although the session is in Afrikaans.
        QTest::newRow("other field texts")
            << FakeReply::json(QJsonObject{{"errors", QJsonObject{{"sequence", QJsonArray{3, "Too high"}},
                                                                 {"auditory", QJsonArray{QString(400, 'x')}},
                                                                 {"comprehension", "not a list"}}}},
                               422)
            << AppLanguage::af << "failed"
            << evaluationActionMessage(422, {}, true) + "\nSequence: Too high\nAuditory: " + QString(300, 'x')
            << "old-slug";
        // An error reply can still name an evaluation. The trimmed slug replaces the old one,
        // while the status is failed all the same.
        QTest::newRow("500 naming an evaluation")
            << FakeReply::json(QJsonObject{{"remoteEvaluationSlug", " eval-9 "}, {"error", "boom"}}, 500)
            << AppLanguage::en << "failed" << evaluationActionMessage(500, {}, false) << "eval-9";
    }

    void answers()
    {
        QFETCH(FakeReply, reply);
        QFETCH(AppLanguage, language);
        QFETCH(QString, status);
        QFETCH(QString, failure);
        QFETCH(QString, remoteSlug);
        answer(reply);
        const EvaluationSession session =
            completeAssessment().copyWith({.remoteEvaluationSlug = QStringLiteral("old-slug"), .language = language});
        const EvaluationSession result = publish(session);
        // Exactly one request for every row: none of these replies makes the service try again by
        // itself.
        QCOMPARE(publishRequests().size(), 1);
        QCOMPARE(result.syncStatus, status);
        QCOMPARE(result.remoteEvaluationSlug.value_or(QString()), remoteSlug);
        QCOMPARE(result.lastUpdated, publishNow());
        // The row in the database must equal the returned session in full, so a caller may go on
        // with either.
        QCOMPARE(stored(session.id), result);
        QCOMPARE(m_service->failureFor(session.id).value_or(QString()), failure);
    }

    void exceptionTextCarriesDetails()
    {
        // The details are added as compact JSON, and only when there are some; the second
        // exception shows the bare message.
        const EvaluationSyncException error(QStringLiteral("Check it."), std::nullopt, 422, std::nullopt,
                                            QJsonObject{{"sequence", QJsonArray{"x"}}});
        QCOMPARE(error.toString(), QStringLiteral("Check it. details={\"sequence\":[\"x\"]}"));
        QCOMPARE(EvaluationSyncException(QStringLiteral("Plain.")).toString(), QStringLiteral("Plain."));
    }

    // --- the learner's address -----------------------------------------------------------------

    void learnerIdIsOneSegment()
    {
        answer(FakeReply::json(confirmed()));
        // Slashes, the question mark and the hash are percent-encoded, so the id stays a single
        // path segment and cannot begin a query or a fragment. The dots between the encoded
        // slashes do no harm there.
        EvaluationSession session = EvaluationSession::initial("a-1", "kid/../x?y#z", 4, "Ana");
        QCOMPARE(publish(session).syncStatus, QStringLiteral("synced"));
        QCOMPARE(publishRequests().size(), 1);
        QCOMPARE(publishRequests().first().rawPath,
                 QByteArray("/v1/app/students/kid%2F..%2Fx%3Fy%23z/assessment-publish"));

        m_cloud.reset();
        answer(FakeReply::json(confirmed()));
        // Encoding leaves dots as they are, so an id of just ".." would still mean the parent
        // path. It is refused before sending, although a confirming reply is ready.
        session = EvaluationSession::initial("a-2", "..", 4, "Ana");
        QCOMPARE(publish(session).syncStatus, QStringLiteral("failed"));
        QVERIFY(publishRequests().isEmpty());
    }

    // --- the session guard and the failure map -------------------------------------------------

    void accountChangeWhileWaiting()
    {
        // The delay keeps the reply back until the session has changed. The change is made as soon
        // as the backend has received the request, so it falls between the two.
        answer(FakeReply::json(confirmed()).after(std::chrono::milliseconds(300)));
        connect(&m_cloud, &FakeBackend::requestReceived, this, [] { SessionScopeChanges::sessionChanged(true); },
                Qt::SingleShotConnection);
        const EvaluationSession session = completeAssessment();
        // The reply belongs to a session that is over, so it is not applied. The caller gets back
        // what it passed in, the row stays at "syncing", and no failure is noted, because the
        // outcome is not known to this account.
        QCOMPARE(publish(session), session);
        QCOMPARE(publishRequests().size(), 1);
        QCOMPARE(stored(session.id).syncStatus, QStringLiteral("syncing"));
        QVERIFY(!m_service->failureFor(session.id));
    }

    void failureEndsWithTheRevision()
    {
        answer(FakeReply::json(QJsonObject{}, 500));
        const EvaluationSession session = completeAssessment();
        publish(session);
        QVERIFY(m_service->failureFor(session.id));
        // Another instance never sees this one's failures.
        QVERIFY(!EvaluationSyncService(m_store.get()).failureFor(session.id));
        // Failures count only for the session revision in which they arose, so a change of session
        // hides them without a new publish.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!m_service->failureFor(session.id));
    }

    void secondSyncReusesTheStoredName()
    {
        // The failed send still leaves its submission name in the returned session, and the second
        // send starts from that session.
        answer(FakeReply::json(QJsonObject{}, 503));
        const EvaluationSession failed = publish(completeAssessment());
        const QString firstName = publishRequests().first().json()["fields"]["name"].toString();

        answer(FakeReply::json(confirmed()));
        // The learner's name has changed in the meantime, yet the first submission name is sent
        // again. An interrupted send is later looked up in the remote list by that name, so it has
        // to stay the same over all attempts.
        publish(failed.copyWith({.studentName = QStringLiteral("Anna-Marie Smit")}));
        QCOMPARE(publishRequests().size(), 2);
        QCOMPARE(publishRequests().last().json()["fields"]["name"].toString(), firstName);
    }

    void replacement()
    {
        // The reply names the same evaluation that was chosen for replacement.
        answer(FakeReply::json(confirmed("eval-5")));
        const EvaluationReplacement chosen{QStringLiteral("eval-5"), QString(64, 'a'), QStringLiteral("c0ffee")};
        const EvaluationSession replaced = awaitTask(m_service->updateExisting(completeAssessment(), chosen));
        QCOMPARE(replaced.syncStatus, QStringLiteral("synced"));
        // This extra is stored with the session and marks it as one that replaced a remote
        // evaluation by explicit choice.
        QCOMPARE(replaced.infoExtras.value("zentaro_explicit_replacement"), QStringLiteral("true"));
        const FakeRequest request = publishRequests().first();
        QCOMPARE(request.rawPath, QByteArray("/v1/app/students/kid-1/assessment-replace-existing"));
        // The three chosen values are passed on unchanged, and the service adds the confirmed flag
        // itself.
        QCOMPARE(request.json()["replacement"].toObject(),
                 (QJsonObject{{"evaluationSlug", "eval-5"}, {"expectedFingerprint", QString(64, 'a')},
                              {"confirmationId", "c0ffee"}, {"confirmed", true}}));

        // From now on a plain publish is refused: nothing saved, nothing sent.
        const EvaluationSession pending = replaced.copyWith({.syncStatus = QStringLiteral("pending")});
        QCOMPARE(publish(pending), pending);
        QCOMPARE(publishRequests().size(), 1);
        QCOMPARE(stored(replaced.id).syncStatus, QStringLiteral("synced"));
        // The refusal shows only here: the session came back as it was given, and the stored row
        // still says "synced".
        QCOMPARE(m_service->failureFor(replaced.id).value_or(QString()), EvaluationSyncService::kReplacementRequired);
    }

    void concurrentSyncsSendOnce()
    {
        // The delay keeps the first send under way while the second one is tried.
        answer(FakeReply::json(confirmed()).after(std::chrono::milliseconds(200)));
        const EvaluationSession session = completeAssessment();
        SharedResult<EvaluationSession> first;
        // Starts the first send without waiting for it and collects its outcome in the shared
        // result.
        feedSharedResult<EvaluationSession>(m_service->queueForSync(session), first);
        // A separate instance on the same store: the mark for a send under way must hold across
        // services and not just within one.
        EvaluationSyncService other(m_store.get());
        // The second call does not wait for the first. It gives the session back unchanged and, as
        // checked below, notes no failure.
        QCOMPARE(awaitTask(other.queueForSync(session)), session);
        QVERIFY(detail::spinUntil([&] { return first.isDone(); }, 10000));
        QCOMPARE(first.get().syncStatus, QStringLiteral("synced"));
        QCOMPARE(publishRequests().size(), 1);
        QVERIFY(!other.failureFor(session.id));
        // The guard is released once the send ends.
        publish(first.get());
        QCOMPARE(publishRequests().size(), 2);
    }

    void timeOutFails()
    {
        // Takes the connection and leaves the request without a reply, so only the time limit can
        // end the send.
        SilentServer silent;
        // Takes the place of the origin set in init until this test ends.
        const AppConfigOverride silentOrigin(silent.baseUrl().toString());
        // The api gets a limit of 300 milliseconds, which keeps the wait short.
        EvaluationSyncService service(
            m_store.get(), std::make_shared<EvaluationRemoteApi>(nullptr, std::nullopt, std::chrono::milliseconds(300)));
        const EvaluationSession session = completeAssessment();
        QCOMPARE(awaitTask(service.queueForSync(session)).syncStatus, QStringLiteral("failed"));
        // Proves that the server was reached, so the failure comes from the missing reply and not
        // from an address that could not be used.
        QVERIFY(silent.connectionCount() >= 1);
        QCOMPARE(service.failureFor(session.id).value_or(QString()), evaluationActionMessage({}, {}, false));
    }

    void missingToken_data()
    {
        QTest::addColumn<bool>("blank");
        // A token of nothing but spaces must count as no token, since trimming it would leave an
        // empty bearer value.
        QTest::newRow("none") << false;
        QTest::newRow("blank") << true;
    }

    void missingToken()
    {
        QFETCH(bool, blank);
        if (blank)
            awaitTask(m_secure.write(TokenStore::kNodeTokenKey, QStringLiteral("   ")));
        else
            awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        // A confirming reply stands ready, so only the missing token can explain the failure.
        answer(FakeReply::json(confirmed()));
        const EvaluationSession session = completeAssessment();
        QCOMPARE(publish(session).syncStatus, QStringLiteral("failed"));
        QVERIFY(publishRequests().isEmpty());
        QCOMPARE(m_service->failureFor(session.id).value_or(QString()), evaluationActionMessage({}, {}, false));
    }

    void failingSyncingSaveReachesTheCaller()
    {
        answer(FakeReply::json(confirmed()));
        // Makes the next write fail, which is the save that marks the session as "syncing".
        SqliteWorker::failWriteForTesting(1);
        const EvaluationSession session = completeAssessment();
        // That save comes before the request. If it fails, the error goes to the caller and
        // nothing is sent, because a send without a stored row could not be settled after an
        // interruption.
        QVERIFY_THROWS_EXCEPTION(SqliteException, publish(session));
        QVERIFY(publishRequests().isEmpty());
        QVERIFY(!awaitTask(m_store->loadSession(session.id)));
        // The in-flight mark went with the failure.
        QCOMPARE(publish(session).syncStatus, QStringLiteral("synced"));
    }

    // --- a send the app stopped during ---------------------------------------------------------

    void interruptedSendSettlesWhenTheListOpens_data()
    {
        QTest::addColumn<FakeReply>("list");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("label");
        // Builds a readable list for the learner with a single evaluation. Its name is what
        // decides whether the interrupted send counts as arrived.
        const auto listing = [](const QString &name) {
            const QJsonObject item{{"evaluationSlug", "ev-9"}, {"name", name}, {"fields", QJsonObject{}}, {"grade", 5}};
            return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 5}, {"slug", "kid-1"}}},
                                               {"items", QJsonArray{item}}});
        };
        // The name equals the stored submission name, so the send did arrive and the slug is taken
        // from the list.
        QTest::newRow("listed") << listing("Ana Smit 7 Mar") << "synced" << "ev-9" << "Saved in Zentaro";
        // The list was read and does not hold the name, so the send is settled as failed.
        QTest::newRow("not listed") << listing("Another one") << "failed" << QString()
                                    << "Saved here · check Zentaro";
        // Unknown still: stays "syncing", shown as not confirmed, asked again on the next refresh.
        QTest::newRow("list unreadable") << FakeReply::json(QJsonObject{}, 500) << "syncing" << QString()
                                         << "Saved here · check Zentaro";
    }

    void interruptedSendSettlesWhenTheListOpens()
    {
        QFETCH(FakeReply, list);
        QFETCH(QString, status);
        QFETCH(QString, slug);
        QFETCH(QString, label);
        const QString listPath = QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations");
        m_cloud.overrideRoute("GET", listPath, list);
        // The name under which the interrupted send went out. This map replaces the extras of
        // completeAssessment() as a whole.
        QMap<QString, QString> extras{{EvaluationSyncService::kSubmissionNameKey, QStringLiteral("Ana Smit 7 Mar")}};
        const EvaluationSession left = completeAssessment().copyWith({.syncStatus = QStringLiteral("syncing"),
                                                                      .infoExtras = extras});
        // Saved directly and not through the service, which leaves the row as it would be if the
        // app had ended between the "syncing" save and the reply.
        awaitTask(m_store->saveSession(left));
        const auto listReads = [this, &listPath] {
            int count = 0;
            for (const FakeRequest &request : m_cloud.requests())
                count += request.method == "GET" && request.path == listPath;
            return count;
        };

        // Creating the controller is enough to start loading; the test calls nothing else before
        // it waits.
        EvaluationReportListController controller({.studentKey = QStringLiteral("kid-1")});
        const auto settled = [&] {
            // The status alone is not enough to wait for: in the row with an unreadable list it is
            // "syncing" from the start. Waiting for the list read and for all loading to end makes
            // sure the controller has finished with the row.
            const QList<EvaluationSession> rows = controller.loaded();
            return listReads() == 1 && ErrorZone::running() == 0 && !controller.isFirstLoad()
                   && !controller.isReloading() && rows.size() == 1 && rows.first().syncStatus == status;
        };
        QVERIFY(detail::spinUntil(settled, 10000));
        const EvaluationSession row = stored(left.id);
        QCOMPARE(row.syncStatus, status);
        QCOMPARE(row.remoteEvaluationSlug.value_or(QString()), slug);
        // The label is built from the session the controller holds, so this also shows that the
        // change reached the list on screen and not just the database.
        QCOMPARE(evaluation_report_labels::whereSavedLabel(controller.loaded().first()), label);

        // A settled row is not asked about again; an unknown one is asked again after a refresh.
        // Nothing is ever published a second time.
        const int expectedReads = status == QLatin1String("syncing") ? 2 : 1;
        controller.refresh();
        QVERIFY(detail::spinUntil([&] {
            // Counts from the start of the test: the first load read the list once, so 2 means one
            // further read and 1 means none.
            return listReads() == expectedReads && ErrorZone::running() == 0 && !controller.isReloading();
        }, 10000));
        QCOMPARE(stored(left.id).syncStatus, status);
        QVERIFY(std::ranges::none_of(m_cloud.requests(), [](const FakeRequest &r) { return r.method == "POST"; }));
    }

    // What a signed-in start-up runs: every stored send left "syncing" is settled from its
    // learner's list, and only those.
    void interruptedSendsAreSettledTogether()
    {
        // The student slug in the reply is the learner whose list was asked for.
        const auto listOf = [](const QString &learner, const QJsonArray &items) {
            return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 5}, {"slug", learner}}}, {"items", items}});
        };
        const QJsonObject accepted{{"evaluationSlug", "ev-9"}, {"name", "Ana Smit 7 Mar"}, {"fields", QJsonObject{}}, {"grade", 5}};
        // Two learners, so that one list confirms a send and the other, which is empty, does not.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/kid-1/zentaro-evaluations"),
                              listOf(QStringLiteral("kid-1"), QJsonArray{accepted}));
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students/kid-2/zentaro-evaluations"),
                              listOf(QStringLiteral("kid-2"), QJsonArray{}));
        const auto sentAs = [](const QString &name) {
            return QMap<QString, QString>{{EvaluationSyncService::kSubmissionNameKey, name}};
        };
        const EvaluationSession listed = completeAssessment(QStringLiteral("assess-0001"))
                                             .copyWith({.syncStatus = QStringLiteral("syncing"),
                                                        .infoExtras = sentAs(QStringLiteral("Ana Smit 7 Mar"))});
        const EvaluationSession unlisted = EvaluationSession::initial(QStringLiteral("assess-0002"), QStringLiteral("kid-2"), 5,
                                                                      QStringLiteral("Ben Botha"), AppLanguage::en)
                                               .copyWith({.syncStatus = QStringLiteral("syncing"),
                                                          .infoExtras = sentAs(QStringLiteral("Ben Botha 7 Mar"))});
        // Already synced, with a slug that the list of kid-1 does not contain. A pass that looked
        // at every row of that learner would find no match for it.
        const EvaluationSession published = completeAssessment(QStringLiteral("assess-0003"))
                                                .copyWith({.remoteEvaluationSlug = QStringLiteral("ev-1"),
                                                           .syncStatus = QStringLiteral("synced")});
        awaitTask(m_store->saveSessions({listed, unlisted, published}));

        // Counts the rows that were settled, whichever way: one became synced and one failed.
        QCOMPARE(awaitTask(m_service->reconcileAllInterrupted()), 2);
        QCOMPARE(stored(listed.id).syncStatus, QStringLiteral("synced"));
        QCOMPARE(stored(listed.id).remoteEvaluationSlug.value_or(QString()), QStringLiteral("ev-9"));
        QCOMPARE(stored(unlisted.id).syncStatus, QStringLiteral("failed"));
        // The synced row keeps its own slug, so the pass left it alone.
        QCOMPARE(stored(published.id).remoteEvaluationSlug.value_or(QString()), QStringLiteral("ev-1"));
        const auto listReads = [this] {
            return std::ranges::count_if(m_cloud.requests(), [](const FakeRequest &r) {
                return r.method == "GET" && r.path.endsWith(QStringLiteral("/zentaro-evaluations"));
            });
        };
        // One read for each learner with an interrupted send.
        QCOMPARE(listReads(), 2);

        // Nothing is left to settle: a second pass reads no list, and nothing was published.
        QCOMPARE(awaitTask(m_service->reconcileAllInterrupted()), 0);
        QCOMPARE(listReads(), 2);
        QVERIFY(std::ranges::none_of(m_cloud.requests(), [](const FakeRequest &r) { return r.method == "POST"; }));
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationPublishingTest)
#include "evaluation_publishing_test.moc"
