/*
 * Tests the service that generates, submits and downloads report cards by running it against a
 * fake HTTP backend and comparing the requests it sent, in order. init() points the app
 * configuration at the fake, fills a test database with lesson results, signs in a centre and
 * scripts the routes, so each test starts from the same state. Replies are built from the request:
 * the card id comes from its path, and the revision flags decide whether the card has a current
 * file or an approval. Sources come in two kinds, a saved assessment on the device and an
 * evaluation fetched from the service, and the tests follow each through to the uploaded card.
 */
#include "app_config_override.h"
#include "local/sample_pdf.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "../pdf_read_back.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "data/database/result_rows.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "features/reports/report_cards/services/report_submission.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <functional>
#include <memory>

namespace management_service_test {

// The wildcard covers every path below a student, so one handler per HTTP method serves creating,
// uploading and approving; the handlers tell them apart by the end of the path.
const QString kCardsRoute = QStringLiteral("/v1/app/students/*");
const QString kEvaluationsRoute = QStringLiteral("/v1/app/evaluations/*");
// Thrown by the interrupting check and then looked for at the end of the resulting message.
const QString kAccountChanged = QStringLiteral("The active account changed. Reopen reports.");


// Its values come back in later checks: session e-1 decides which card matches, 87.5 is printed as
// 88, level 3 becomes current_level, and 101 is the fallback for an unusable current speed.
EvaluationSession savedAssessment()
{
    EvaluationSession session = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("kid-1"), 3,
                                                           QStringLiteral("Ana Smit"), AppLanguage::af);
    session.gradedReadingSpeed = 87.5;
    session.comprehensionScore = 72;
    session.readingLevelUsed = 3;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 8;
    session.auditoryTotal = 7;
    session.spacialRelationsTotal = 6;
    session.infoCurrentReadingSpeed = 101;
    session.lastUpdated = QDateTime(QDate(2026, 2, 20), QTime(10, 0));
    return session;
}

// Has an assessment and no evaluation, so the report is generated on the device and the card
// records its session id.
ReportSource localSource()
{
    ReportSource source;
    source.assessment = savedAssessment();
    source.evaluationName = QStringLiteral("Saved assessment");
    return source;
}

// Has an evaluation and no assessment, so the PDF is fetched from the service. With synced false,
// a submission is refused.
ReportSource zentaroSource(bool synced = true)
{
    StudentEvaluation evaluation;
    evaluation.evaluationSlug = QStringLiteral("ev-1");
    evaluation.name = QStringLiteral("Evaluation 2025");
    ReportSource source;
    source.evaluation = evaluation;
    source.evaluationName = QStringLiteral("Evaluation 2025");
    source.synced = synced;
    return source;
}

// The slug kid-1 appears in every card path the tests expect, and a card with another student's
// slug is refused.
ReportStudent learner()
{
    return ReportStudent(QStringLiteral("kid-1"), QStringLiteral("Ana Smit"), std::nullopt, QStringLiteral("2015-03-07"),
                         QStringLiteral("Centurion"), QStringLiteral("Grade 4"), {QStringLiteral("zen-kid-1")}, 3);
}

// The id and slug of the student are both kid-1, so the card belongs to learner(). Revisions and
// file stay unset; callers add what they need.
ReportCardRecord cardOf(const QString &id, const QString &type)
{
    ReportCardRecord card;
    card.id = id;
    card.studentId = card.studentSlug = QStringLiteral("kid-1");
    card.reportType = type;
    card.reviewManaged = true;
    return card;
}

// A reading card of the saved assessment with its file and approval at `approved`.
ReportCardRecord filedReadingCard(qint64 approved)
{
    ReportCardRecord card = cardOf(QStringLiteral("card-7"), QStringLiteral("reading-report"));
    card.sourceSessionId = QStringLiteral("e-1");
    card.storagePath = QStringLiteral("cards/card-7.pdf");
    card.contentRevision = 3;
    card.fileRevision = 3;
    card.approvedRevision = approved;
    card.approvedBy = QStringLiteral("head-1");
    return card;
}

// Takes the rows by value, so they live in the coroutine's own frame until the result is read.
QCoro::Task<QList<QVariantMap>> rowsNow(QList<QVariantMap> rows)
{
    co_return rows;
}

QCoro::Task<QList<QVariantMap>> failingRows(QString)
{
    throw AppException(QStringLiteral("unavailable"));
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being delivered when the task is awaited.
    co_return QList<QVariantMap>{};
}

// Both rows belong to session s-1 of Story 1, one marking the lesson as done and one holding the
// reading speed. Together they give one completed lesson and a current speed of 95.
QList<QVariantMap> lessonRows()
{
    return {
        {{"student_slug", "kid-1"}, {"type", "lesson_done"}, {"story", "Story 1"}, {"total_questions", 0}, {"correct_answers", 0}, {"score", 0}, {"session_id", "s-1"}, {"date_taken", "2026-03-01T10:00:00Z"}},
        {{"student_slug", "kid-1"}, {"type", "reading"}, {"story", "Story 1"}, {"total_questions", 0}, {"correct_answers", 0}, {"score", 0}, {"session_id", "s-1"}, {"reading_wpm", 95},
         {"date_taken", "2026-03-01T09:50:00Z"}},
    };
}

// Chooses for the local and the cloud source whether it delivers or throws. Cloud results are
// empty when they succeed and home results always are, so lesson numbers can only come from the
// local database.
ReportCardResultSources resultSources(bool localFails, bool cloudFails)
{
    ReportCardResultSources sources;
    // This device's rows come from the test's database file.
    sources.local = localFails ? ReportCardResultSources::Load(&failingRows)
                               : ReportCardResultSources::Load(
                                     [](QString slug) { return ResultRows::getAllResultsBySlug(slug); });
    sources.cloud = cloudFails ? ReportCardResultSources::Load(&failingRows)
                               : ReportCardResultSources::Load([](QString) { return rowsNow({}); });
    sources.home = [](QString) { return rowsNow({}); };
    return sources;
}

ReportSubmission submissionOf(ManagedReportType type, ReportSource source, QString action,
                              std::optional<ReportCardRecord> existing = std::nullopt)
{
    // Aggregate initialisation goes by position, so the values must stay in the order of the
    // struct's fields.
    return ReportSubmission{learner(), type, std::move(source), std::move(action), QStringLiteral("Reading Report"),
                            QStringLiteral("2"), 2025, std::move(existing), {}, false, {}};
}

template<typename T>
ReportActionFailure failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ReportActionFailure &failure) {
        return failure;
    } catch (const AppException &error) {
        return ReportActionFailure(QStringLiteral("<plain>"), error.message());
    }
    return ReportActionFailure(QStringLiteral("<none>"), QStringLiteral("<no failure>"));
}

// A check that never objects, for tests where the work should run to its end.
ReportCheck passing()
{
    return [] {};
}


class ReportManagementServiceTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<DatabaseFixture> m_database;
    // Used both as the reply of the download routes and as the expected bytes.
    QByteArray m_evaluationPdf;
    // The upload handler reads this on each request, so a test can change it after the routes are
    // scripted.
    int m_uploadStatus = 200;

    // Only the sources of lesson results vary between tests. The requests reach m_cloud through
    // the configuration and session that init() sets up.
    std::unique_ptr<ReportManagementService> service(bool localFails = false, bool cloudFails = false)
    {
        return std::make_unique<ReportManagementService>(nullptr, nullptr, nullptr, nullptr,
                                                         resultSources(localFails, cloudFails));
    }

    // The report card and evaluation requests, as "METHOD path".
    QStringList sent() const
    {
        QStringList lines;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/"))
                || request.path.startsWith(QLatin1String("/v1/app/evaluations/")))
                lines << QString::fromLatin1(request.method) + QLatin1Char(' ')
                             + QString::fromUtf8(request.rawPath).section(QLatin1Char('?'), 0, 0);
        }
        return lines;
    }

    // Returns the first match, so a test that generates twice must reset the backend in between to
    // see the second request. Without a match it returns an empty request, and the comparisons on
    // it then fail.
    FakeRequest sentRequest(const QByteArray &method, const QString &pathEnd) const
    {
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == method && request.path.endsWith(pathEnd))
                return request;
        }
        return {};
    }

    // Sets file and approval to the same revision as the content, so a reply "with file" means a
    // current file and "approved" a current approval. With both false the card is a bare draft.
    static QJsonObject item(const QString &id, int revision, bool withFile, bool approved)
    {
        QJsonObject card{{"id", id}, {"studentSlug", "kid-1"}, {"reportType", "reading-report"}, {"reviewManaged", true},
                         {"contentRevision", revision}};
        if (withFile) {
            card.insert("storagePath", "cards/" + id + ".pdf");
            card.insert("fileRevision", revision);
        }
        if (approved) {
            card.insert("approvedRevision", revision);
            card.insert("approvedBy", "head-1");
        }
        return QJsonObject{{"item", card}};
    }

    // Has to run again after each m_cloud.reset(), before the service sends anything.
    void scriptRoutes()
    {
        // For ".../report-cards/card-7/approve" the second section from the end is card-7, and the
        // reply echoes the revision that was sent. Any other POST creates new-card at revision 1
        // without a file.
        m_cloud.overrideRoute("POST", kCardsRoute, [](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/approve")))
                return FakeReply::json(item(request.path.section('/', -2, -2), request.json()["revision"].toInt(), true, true));
            return FakeReply::json(item(QStringLiteral("new-card"), 1, false, false), 201);
        });
        // An edited card comes back at revision 4 without a file, so only the upload that follows
        // can make it current.
        m_cloud.overrideRoute("PATCH", kCardsRoute, [](const FakeRequest &request) {
            return FakeReply::json(item(request.path.section('/', -1), 4, false, false));
        });
        // For ".../card-7/file" the id is again the second section from the end. On success the
        // card has a file at revision 4, equal to its content revision.
        m_cloud.overrideRoute("PUT", kCardsRoute, [this](const FakeRequest &request) {
            if (m_uploadStatus != 200)
                return FakeReply::json(QJsonObject{{"error", "storage down"}}, m_uploadStatus);
            return FakeReply::json(item(request.path.section('/', -2, -2), 4, true, false));
        });
        // The download routes name their file in Content-Disposition. The evaluation tests expect
        // that name on the created card.
        m_cloud.overrideRoute("GET", kCardsRoute,
                              FakeReply::raw(m_evaluationPdf, "application/pdf")
                                  .header("Content-Disposition", "attachment; filename=\"card.pdf\""));
        m_cloud.overrideRoute("GET", kEvaluationsRoute,
                              FakeReply::raw(m_evaluationPdf, "application/pdf")
                                  .header("Content-Disposition", "attachment; filename=\"Evaluation.pdf\""));
    }

private Q_SLOTS:
    // Built once, before the first init(), because scriptRoutes() copies it into the replies.
    void initTestCase() { m_evaluationPdf = textPdf(QStringLiteral("Evaluation report")); }

    // The address is overridden before signing in, and the database is opened before the lesson
    // rows are inserted. Routes are scripted after the reset, the same order the tests use when
    // they reset midway.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_database = std::make_unique<DatabaseFixture>();
        for (const QVariantMap &row : lessonRows())
            awaitTask(ResultRows::insertResult(row));
        m_cloud.reset();
        m_uploadStatus = 200;
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        scriptRoutes();
    }

    // The runtime is reset while the session manager still exists, and the configuration and
    // database that init() set up first are released last.
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        m_database.reset();
    }

    // --- stopping --------------------------------------------------------------------------------

    void checkStopsTheWork_data()
    {
        QTest::addColumn<bool>("viaSubmit");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QStringList>("requests");
        const QString post = QStringLiteral("POST /v1/app/students/kid-1/report-cards");
        const QString put = QStringLiteral("PUT /v1/app/students/kid-1/report-cards/new-card/file");
        const QString approve = QStringLiteral("POST /v1/app/students/kid-1/report-cards/new-card/approve");
        // Generating makes four checks. The first three come before any request and the fourth
        // lies between creating the card and uploading the file, so stopping at 4 leaves only the
        // POST.
        for (int n = 1; n <= 5; ++n) {
            QTest::addRow("generate, check %d", n)
                << false << n << (n < 4 ? QStringList{} : n == 4 ? QStringList{post} : QStringList{post, put});
        }
        // Submitting makes seven checks: the fifth follows the POST, the sixth the upload and the
        // seventh the approval. Stopping at 7 therefore fails the call although the approval has
        // already been sent.
        for (int n = 1; n <= 8; ++n) {
            QStringList expected;
            if (n >= 5)
                expected << post;
            if (n >= 6)
                expected << put;
            if (n >= 7)
                expected << approve;
            QTest::addRow("submit, check %d", n) << true << n << expected;
        }
    }
    // Interrupts the work at a chosen check, as happens when the account changes, and compares how
    // far it got.
    void checkStopsTheWork()
    {
        QFETCH(bool, viaSubmit);
        QFETCH(int, stopAt);
        QFETCH(QStringList, requests);
        int calls = 0;
        // Counts its calls and throws once, at the chosen one. It refers to calls by reference,
        // which holds because awaitTask() finishes within this function.
        const ReportCheck check = [&calls, stopAt] {
            if (++calls == stopAt)
                throw StateError(kAccountChanged);
        };
        const auto reports = service();
        QString message;
        bool finished = false;
        try {
            if (viaSubmit) {
                const ReportSubmission submission =
                    submissionOf(ManagedReportType::reading, localSource(), QStringLiteral("Submit"));
                awaitTask(reports->submit(submission, check));
            } else {
                awaitTask(reports->generate(check, std::nullopt, {}, localSource(), learner(), QStringLiteral("2"),
                                            QStringLiteral("Reading Report"), ManagedReportType::reading, 2025));
            }
            finished = true;
        } catch (const AppException &error) {
            message = error.message();
        }
        QCOMPARE(sent(), requests);
        // The number of checks each path makes. Adding or removing a check in the service means
        // changing these numbers and the expected requests together.
        const int lastCheck = viaSubmit ? 7 : 4;
        QCOMPARE(finished, stopAt > lastCheck);
        // Compares only the end, because a stage name may stand in front of the message.
        if (!finished)
            QVERIFY2(message.endsWith(kAccountChanged), qPrintable(message));
        // The account message contains no ": ", so finding one proves that a stage was put in
        // front, in the form "Upload PDF: ...". It is required for submit at checks 3 to 5 and for
        // generate from check 2.
        if (!finished && (viaSubmit ? stopAt >= 3 && stopAt <= 5 : stopAt >= 2))
            QVERIFY2(message.contains(QLatin1String(": ")), qPrintable(message));
    }

    // --- generating ------------------------------------------------------------------------------

    void generateUpdatesTheMatchingCardElseCreates()
    {
        const auto reports = service();
        ReportCardRecord same = cardOf(QStringLiteral("card-7"), QStringLiteral("reading-report"));
        same.sourceSessionId = QStringLiteral("e-1");
        const ReportCardRecord updated =
            awaitTask(reports->generate(passing(), same, {{"feedback", "Good"}}, localSource(), learner(), QStringLiteral("2"),
                                        QStringLiteral("Reading Report"), ManagedReportType::reading, 2025));
        QCOMPARE(sent(), (QStringList{"PATCH /v1/app/students/kid-1/report-cards/card-7",
                                      "PUT /v1/app/students/kid-1/report-cards/card-7/file"}));
        QCOMPARE(updated.id, QStringLiteral("card-7"));
        // Only the upload reply carries a file, so this shows that the returned card is the one
        // from after the upload.
        QVERIFY(updated.hasCurrentFile());
        const QJsonObject patch = sentRequest("PATCH", QStringLiteral("card-7")).json().toObject();
        QCOMPARE(patch.value("title").toString(), QStringLiteral("Reading Report"));
        QCOMPARE(patch.value("reviewFields").toObject().value("feedback").toString(), QStringLiteral("Good"));

        // Clears the recorded requests, so that the second half sees only its own.
        m_cloud.reset();
        scriptRoutes();
        ReportCardRecord other = same;
        // The card now belongs to session e-2 while the source is e-1, so a new card is created
        // and card-7 is left alone.
        other.sourceSessionId = QStringLiteral("e-2");
        awaitTask(reports->generate(passing(), other, {}, localSource(), learner(), QStringLiteral("2"),
                                    QStringLiteral("Reading Report"), ManagedReportType::reading, 2025));
        QCOMPARE(sent(), (QStringList{"POST /v1/app/students/kid-1/report-cards",
                                      "PUT /v1/app/students/kid-1/report-cards/new-card/file"}));
        const QJsonObject created = sentRequest("POST", QStringLiteral("report-cards")).json().toObject();
        QCOMPARE(created.value("source").toString(), QStringLiteral("kestrova_generate"));
        QCOMPARE(created.value("sourceSessionId").toString(), QStringLiteral("e-1"));
        // A card records one kind of origin: a session for a local assessment, an evaluation slug
        // for a fetched report.
        QVERIFY(!created.contains("sourceEvaluationSlug"));
        QVERIFY(created.value("fileName").toString().endsWith(QLatin1String(".pdf")));
        const FakeRequest upload = sentRequest("PUT", QStringLiteral("/file"));
        // The upload must repeat the file name given when the card was created.
        QCOMPARE(upload.queryValue("fileName"), created.value("fileName").toString());
        QVERIFY(upload.header("Content-Type").startsWith("application/pdf"));
    }

    // The three ways to find the current speed: an empty field takes 95 from the lesson rows, a
    // number is used as entered, and other text falls back to 101 from the assessment.
    void readingReportPrintsTheCurrentSpeed_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("printed");
        QTest::newRow("empty: the lesson results") << "" << "95";
        QTest::newRow("a number") << "150" << "150";
        QTest::newRow("not a number: the entered speed") << "fast" << "101";
    }
    void readingReportPrintsTheCurrentSpeed()
    {
        QFETCH(QString, entered);
        QFETCH(QString, printed);
        const auto reports = service();
        awaitTask(reports->generate(passing(), std::nullopt, {{"current_wpm", entered}}, localSource(), learner(),
                                    QStringLiteral("2"), QStringLiteral("Reading Report"), ManagedReportType::reading, 2025));
        const QJsonObject review = sentRequest("POST", QStringLiteral("report-cards")).json()["reviewFields"].toObject();
        QCOMPARE(review.value("current_wpm").toString(), printed);
        // Counted from the lesson rows, where one lesson is done.
        QCOMPARE(review.value("classes").toString(), QStringLiteral("1"));
        QCOMPARE(review.value("current_level").toString(), QStringLiteral("3"));
        // Reads back the PDF that was uploaded, so the printed value is checked as well as the
        // review field.
        const pdf_read_back::ReadBack pdf(sentRequest("PUT", QStringLiteral("/file")).body);
        QVERIFY(pdf.isValid());
        const QString text = pdf_read_back::squeezed(pdf.text());
        // The text is squeezed before the search, so the expected row has no spaces. The first
        // number is the graded speed 87.5 rounded to 88, the second the current speed.
        const QString row = QStringLiteral("ReadingSpeed88w.p.m%1w.p.m").arg(printed);
        QVERIFY2(text.contains(row), qPrintable(text));
    }

    // A failure tells the user which stage broke and keeps a code for the caller. An HTTP error
    // has its status in the code, while a refusal before any request has the general one.
    void failuresNameTheirStage()
    {
        const auto reports = service();
        m_uploadStatus = 500;
        const ReportActionFailure upload = failureOf(reports->generate(
            passing(), std::nullopt, {}, localSource(), learner(), QStringLiteral("2"), QStringLiteral("Reading Report"),
            ManagedReportType::reading, 2025));
        QVERIFY2(upload.message().startsWith(QLatin1String("Upload PDF: ")), qPrintable(upload.message()));
        QCOMPARE(upload.code(), QStringLiteral("REPORT_HTTP_500"));
        // The draft made before the failed upload stays.
        QCOMPARE(sent().first(), QStringLiteral("POST /v1/app/students/kid-1/report-cards"));

        m_cloud.reset();
        scriptRoutes();
        // With both the local and the cloud results failing there is nothing to calculate from, so
        // generating stops before a card is created. The upload status is still 500 but is never
        // reached.
        const auto offline = service(true, true);
        const ReportActionFailure results = failureOf(offline->generate(
            passing(), std::nullopt, {}, localSource(), learner(), QStringLiteral("2"), QStringLiteral("Reading Report"),
            ManagedReportType::reading, 2025));
        QCOMPARE(results.message(), QStringLiteral("Generate PDF: Lesson results are unavailable. Retry before generating."));
        QCOMPARE(results.code(), QStringLiteral("REPORT_ACTION_FAILED"));
        QVERIFY(sent().isEmpty());
    }

    // The PDF is fetched before the card is created, so a failed download leaves no empty draft
    // behind. The bytes are uploaded unchanged.
    void evaluationReportComesFromTheService()
    {
        const auto reports = service();
        const ReportCardRecord card =
            awaitTask(reports->generate(passing(), std::nullopt, {{"feedback", "x"}}, zentaroSource(), learner(),
                                        QStringLiteral("2"), QStringLiteral("Evaluation"), ManagedReportType::evaluation, 2025));
        QCOMPARE(sent(), (QStringList{"GET /v1/app/evaluations/ev-1/report", "POST /v1/app/students/kid-1/report-cards",
                                      "PUT /v1/app/students/kid-1/report-cards/new-card/file"}));
        QCOMPARE(sentRequest("GET", QStringLiteral("/report")).queryValue("format"), QStringLiteral("pdf"));
        // The query names the report type as well as the format, so the evaluation path alone does
        // not say which PDF is wanted.
        QCOMPARE(sentRequest("GET", QStringLiteral("/report")).queryValue("report_type"), QStringLiteral("evaluation-report"));
        const QJsonObject created = sentRequest("POST", QStringLiteral("report-cards")).json().toObject();
        QCOMPARE(created.value("source").toString(), QStringLiteral("zentaro_generate"));
        QCOMPARE(created.value("sourceEvaluationSlug").toString(), QStringLiteral("ev-1"));
        // Taken from the Content-Disposition header of the downloaded PDF.
        QCOMPARE(created.value("fileName").toString(), QStringLiteral("Evaluation.pdf"));
        QVERIFY(!created.contains("sourceSessionId"));
        const QJsonObject review = created.value("reviewFields").toObject();
        // The choice of evaluation is stored in the review fields along with its name, so it can
        // be shown again when the card is reopened.
        QCOMPARE(review.value("selected_evaluation").toString(), QStringLiteral("ev-1"));
        QCOMPARE(review.value("evaluation_name").toString(), QStringLiteral("Evaluation 2025"));
        QCOMPARE(sentRequest("PUT", QStringLiteral("/file")).body, m_evaluationPdf);
        QCOMPARE(card.id, QStringLiteral("new-card"));
    }

    // --- submitting ------------------------------------------------------------------------------

    void submitApprovesACurrentCardOnly_data()
    {
        QTest::addColumn<qint64>("approvedAt");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("approved at an older revision")
            << qint64(2) << QStringList{"POST /v1/app/students/kid-1/report-cards/card-7/approve"};
        QTest::newRow("already approved") << qint64(3) << QStringList{};
    }
    void submitApprovesACurrentCardOnly()
    {
        QFETCH(qint64, approvedAt);
        QFETCH(QStringList, requests);
        const auto reports = service();
        const ReportSubmission submission = submissionOf(ManagedReportType::reading, localSource(),
                                                         QStringLiteral("Submit"), filedReadingCard(approvedAt));
        const ReportCardRecord card = awaitTask(reports->submit(submission, passing()));
        QCOMPARE(sent(), requests);
        // Holds in both rows: in the first the approval comes from the reply, in the second the
        // card already had it.
        QVERIFY(card.isApproved());
        // The approval names the content revision it applies to, here 3, not the outdated 2.
        if (!requests.isEmpty())
            QCOMPARE(sentRequest("POST", QStringLiteral("/approve")).json()["revision"].toInt(), 3);
    }

    // Printing needs a current file, which card-9 lacks, so the PDF is fetched and stored on the
    // card. Since the action is "Print", no approve request follows.
    void evaluationPrintDownloadsAndDoesNotApprove()
    {
        const auto reports = service();
        ReportCardRecord card = cardOf(QStringLiteral("card-9"), QStringLiteral("evaluation-report"));
        // Matches the evaluation of the source, so the card is updated; for evaluations this slug
        // plays the part the session id has for assessments.
        card.sourceEvaluationSlug = QStringLiteral("ev-1");
        const ReportSubmission submission =
            submissionOf(ManagedReportType::evaluation, zentaroSource(), QStringLiteral("Print"), card);
        awaitTask(reports->submit(submission, passing()));
        QCOMPARE(sent(), (QStringList{"GET /v1/app/evaluations/ev-1/report", "PATCH /v1/app/students/kid-1/report-cards/card-9",
                                      "PUT /v1/app/students/kid-1/report-cards/card-9/file"}));
    }

    // Marking an evaluation ready only saves which evaluation was chosen. No PDF is downloaded or
    // uploaded, whether or not a card exists yet.
    void evaluationSubmitRecordsTheChoice()
    {
        const auto reports = service();
        ReportCardRecord card = cardOf(QStringLiteral("card-9"), QStringLiteral("evaluation-report"));
        card.sourceEvaluationSlug = QStringLiteral("ev-1");
        card.reviewFields = {{"feedback", "kept"}};
        ReportSubmission submission =
            submissionOf(ManagedReportType::evaluation, zentaroSource(), ReportSubmission::kSubmitMarkReady, card);
        awaitTask(reports->submit(submission, passing()));
        QCOMPARE(sent(), QStringList{"PATCH /v1/app/students/kid-1/report-cards/card-9"});
        const QJsonObject review = sentRequest("PATCH", QStringLiteral("card-9")).json()["reviewFields"].toObject();
        // The choice is merged into the existing fields. Sending only the two new ones would lose
        // the feedback already written.
        QCOMPARE(review, (QJsonObject{{"feedback", "kept"}, {"selected_evaluation", "ev-1"}, {"evaluation_name", "Evaluation 2025"}}));

        m_cloud.reset();
        scriptRoutes();
        // Without an existing card the same submission creates one, and it has no file name
        // because no file goes with it.
        submission.existing = std::nullopt;
        awaitTask(reports->submit(submission, passing()));
        QCOMPARE(sent(), QStringList{"POST /v1/app/students/kid-1/report-cards"});
        const QJsonObject created = sentRequest("POST", QStringLiteral("report-cards")).json().toObject();
        QVERIFY(!created.contains("fileName"));
        QVERIFY(!created.contains("sourceSessionId"));
        QCOMPARE(created.value("source").toString(), QStringLiteral("zentaro_generate"));
    }

    // The kind number selects how the submission is spoiled: 0 makes the source unsynced, 1 gives
    // an evaluation report a local assessment, and 2 attaches a card of kid-2.
    void submitRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unsynced evaluation") << 0 << "Select a synced Zentaro evaluation.";
        QTest::newRow("evaluation type without evaluation") << 1 << "Evaluation Reports must come from Zentaro.";
        QTest::newRow("card of another learner") << 2 << "This report does not belong to the selected student.";
    }
    void submitRefusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        // Starts from a valid evaluation submission; only kind 0 makes the source unsynced here,
        // and the other kinds are changed below.
        ReportSubmission submission =
            submissionOf(ManagedReportType::evaluation, zentaroSource(kind != 0), ReportSubmission::kSubmit);
        if (kind == 1)
            submission.source = localSource();
        if (kind == 2) {
            submission.type = ManagedReportType::reading;
            ReportCardRecord card = filedReadingCard(2);
            card.studentId = card.studentSlug = QStringLiteral("kid-2");
            submission.existing = card;
        }
        const auto reports = service();
        // The whole message is compared, so these refusals carry no stage name in front, unlike
        // failures during the work.
        QCOMPARE(failureOf(reports->submit(submission, passing())).message(), message);
        QVERIFY(sent().isEmpty());
    }

    // --- flags, downloads and progress -------------------------------------------------------------

    // The card of the flags table's row.
    static ReportCardRecord flagsCard(int row)
    {
        ReportCardRecord card = filedReadingCard(3);
        if (row >= 1) {
            card.isUnread = card.visibleToParents = true;
            card.status = QStringLiteral("published");
            card.shareVersion = QStringLiteral("v1");
        }
        switch (row) {
        case 2: card.shareVersion = std::nullopt; break;
        case 3: card.reportType = QStringLiteral("evaluation-report"); break;
        case 4: card.approvedBy = QString(); break;
        case 5: card.fileRevision = 2; break;
        case 6: card.storagePath = QStringLiteral("  "); break;
        default: break;
        }
        return card;
    }

    void cardFlags_data()
    {
        // The row number is what flagsCard() switches on, so both tables must change together.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("currentFile");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<bool>("newShare");
        QTest::newRow("approved reading card") << 0 << true << true << false;
        QTest::newRow("shared and unread") << 1 << true << true << true;
        QTest::newRow("no share version") << 2 << true << true << false;
        // The file is current, but an evaluation report does not count as approved even with a
        // matching approval.
        QTest::newRow("evaluation report") << 3 << true << false << true;
        QTest::newRow("approvedBy empty") << 4 << true << false << true;
        // Content is at 3 and the file at 2, so the file is outdated and the approval no longer
        // counts. The new share still shows, as it depends on a file being there and not on its
        // revision.
        QTest::newRow("file of an older revision") << 5 << false << false << true;
        // A path of spaces counts as no file, which turns off all three flags.
        QTest::newRow("no file") << 6 << false << false << false;
    }
    void cardFlags()
    {
        QFETCH(int, row);
        QFETCH(bool, currentFile);
        QFETCH(bool, approved);
        QFETCH(bool, newShare);
        const ReportCardRecord card = flagsCard(row);
        QCOMPARE(card.hasCurrentFile(), currentFile);
        QCOMPARE(card.isApproved(), approved);
        QCOMPARE(card.hasNewShare(), newShare);
    }

    void pdfDownloads()
    {
        const auto reports = service();
        ReportCardRecord card = filedReadingCard(3);
        // The slash must be encoded as %2F, or the id would split into two path segments and
        // address something else. The raw path is compared because decoding would hide the
        // difference.
        card.id = QStringLiteral("a/b");
        QCOMPARE(awaitTask(reports->pdf(learner(), card, true)), m_evaluationPdf);
        const FakeRequest ready = m_cloud.lastRequest();
        QCOMPARE(ready.rawPath.split('?').first(), QByteArray("/v1/app/students/kid-1/report-cards/a%2Fb/download"));
        // With the flag set, the request names the revision under review. Without it, as in the
        // second call, the parameter is absent altogether.
        QCOMPARE(ready.queryValue("reviewRevision"), QStringLiteral("3"));
        awaitTask(reports->pdf(learner(), card));
        QVERIFY(!m_cloud.lastRequest().query.hasQueryItem("reviewRevision"));

        m_cloud.reset();
        scriptRoutes();
        // An id of ".." would change the path by moving up a level, and encoding does not help as
        // it has no special characters. It is refused before anything is sent.
        card.id = QStringLiteral("..");
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(reports->pdf(learner(), card)));
        QVERIFY(sent().isEmpty());
    }

    // With the cloud failing, the local rows are handed to the callback first, marked as cached,
    // and the task then returns a final section with the same device data and refreshFailed set.
    void readingProgressPassesSectionsAndFlags()
    {
        const auto reports = service(false, true);
        QList<ReadingProgressSection> emitted;
        const ReadingProgressSection last = awaitTask(reports->readingProgress(
            learner(), [&emitted](const ReadingProgressSection &section) {
                emitted.append(section);
                return true;
            }));
        QCOMPARE(emitted.size(), 1);
        // At this point the refresh has not been decided yet, so no failure is reported.
        QVERIFY(emitted.first().fromCache && !emitted.first().refreshFailed && !emitted.first().localFailed);
        QVERIFY(!last.fromCache && last.refreshFailed && !last.localFailed);
        QList<QVariantMap> rows = lessonRows();
        // Calculates the expected progress from the same rows that init() put into the database.
        const ReadingReportProgress expected = ReadingReportProgress::fromResults(rows, 3, QStringLiteral("kid-1"));
        QCOMPARE(last.value, expected);
        // Fixed numbers as well, so the comparison above cannot succeed merely because both sides
        // are empty.
        QCOMPARE(last.value.currentReadingSpeed, std::optional<qint64>(95));
        QCOMPARE(last.value.completedLessons, 1);
    }
};

} // namespace management_service_test

using ReportManagementServiceTest = management_service_test::ReportManagementServiceTest;

// The macro uses the alias above, which makes the class available under a name without its
// namespace.
KESTROVA_WIDGET_TEST_MAIN(ReportManagementServiceTest)
#include "report_management_service_test.moc"
