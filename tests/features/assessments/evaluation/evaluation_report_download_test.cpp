/*
 * Drives EvaluationRemoteApi against a local fake server to check how an assessment report is
 * fetched, checked, named and saved, and how the link to a report is resolved. A test first sets
 * the fake's answer for a route, then awaits the API task, and then compares the result or the
 * thrown message, often together with the requests the fake recorded. The server, the secure
 * storage and the sample PDF are shared by all tests, while the config override and the signed-in
 * session are rebuilt around each one. The saving tests write to the Downloads and Documents
 * locations, and cleanup deletes both folders whole, so these must belong to a test home.
 */
#include "app_config_override.h"
#include "local/sample_pdf.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/kestrova_application.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "platform/secure_storage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// The trailing star also covers slashes, so one override answers for any slug and whatever follows
// it, such as /v1/app/evaluations/e1/report.
const QString kReportRoute = QStringLiteral("/v1/app/evaluations/*");
const QString kLinkRoute = QStringLiteral("/api/evaluations/session/*");

// A small real PDF.

QString reportFailureOf(QCoro::Task<EvaluationReportBinaryResult> task, std::optional<int> *status = nullptr)
{
    // Only the download exception becomes text. Another exception type passes through to the
    // caller, so a wrong type cannot be taken for the expected message.
    try {
        awaitTask(std::move(task));
    } catch (const EvaluationReportDownloadException &e) {
        // The status is written on failure only. After a success the caller's value is unchanged,
        // which answerValidation relies on when it starts from 0.
        if (status)
            *status = e.statusCode();
        return e.message();
    }
    // Success gives a text that no expected message equals, so a download that should have failed
    // shows up as a readable mismatch.
    return QStringLiteral("<no failure>");
}

// A file that cannot be opened reads as empty. The callers compare with non-empty content, so a
// missing file still fails their check.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class EvaluationReportDownloadTest : public QObject
{
    Q_OBJECT
private:
    // One server lives for the whole run. The tests that expect exactly one request depend on init
    // resetting it.
    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    // Built once in initTestCase and only read afterwards, so tests can compare downloaded bytes
    // and saved files with it.
    QByteArray m_pdf;

    // Filters by path prefix, in the order recorded, so that requests to other routes of the same
    // server do not disturb the counts.
    QList<FakeRequest> requestsUnder(const QString &prefix) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(prefix))
                found.append(request);
        }
        return found;
    }

    // Sets the answer for every report download from here on. A later call replaces it, which lets
    // one test go through several replies.
    void answerReport(FakeReply reply) { m_cloud.overrideRoute("GET", kReportRoute, std::move(reply)); }

    static QString downloadsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
    static QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    // The folder replaced by a plain file, so nothing can be created inside it.
    static void blockFolder(const QString &folder)
    {
        // A directory has to go first, because a plain file cannot be opened for writing under the
        // name of an existing directory.
        QDir(folder).removeRecursively();
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    static void unblockFolder(const QString &folder)
    {
        // Handles each state a test can leave: a blocking file is removed here, a real folder by
        // the next call, and for a missing folder both steps do nothing.
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
        QDir(folder).removeRecursively();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A real document is needed because the download check looks at the end of a PDF as well
        // as its start, so a short literal beginning with %PDF would be refused.
        m_pdf = textPdf(QStringLiteral("Reading report"));
        QVERIFY(m_pdf.startsWith("%PDF"));
        // The saving tests need two known and different folders. If both were the same, the
        // fallback from Downloads to Documents could not be told from a normal save.
        QVERIFY(!downloadsFolder().isEmpty());
        QVERIFY(downloadsFolder() != documentsFolder());
    }

    void init()
    {
        // The override comes before the sign-in and the API calls, so code that reads the base URL
        // later in the test gets the fake server's address.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        // Signing in also leaves a node token in storage. Without it a download stops before
        // sending, as missingNodeToken shows.
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    }

    void cleanup()
    {
        // Qt Test runs this after a failed test too, so a folder blocked by one test is back to
        // normal for the next.
        unblockFolder(downloadsFolder());
        unblockFolder(documentsFolder());
        // The session state and its manager go before the config override, so the fake address
        // stays in force until the session is gone.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    // --- fetching -------------------------------------------------------------------------------

    void requestAndResult()
    {
        // The padding here and in the arguments below is deliberate: content type, slug and report
        // type must all come out trimmed, and the type in lower case as well. No format is passed,
        // so the default has to be pdf.
        answerReport(FakeReply::raw(m_pdf, " application/pdf ").header("Content-Disposition", "attachment; filename=\"Ana report.pdf\""));
        const EvaluationReportBinaryResult result =
            awaitTask(EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral(" eval/7 "), QStringLiteral(" Reading-Report ")));
        QCOMPARE(result.bytes, m_pdf);
        QCOMPARE(result.fileName, QStringLiteral("Ana report.pdf"));
        QCOMPARE(result.contentType.value_or(QString()), QStringLiteral("application/pdf"));

        const QList<FakeRequest> sent = requestsUnder(QStringLiteral("/v1/app/evaluations/"));
        QCOMPARE(sent.size(), 1);
        // The raw path is compared because a decoded one would show the slash of eval/7 as a
        // separator. Encoded as %2F, the slug remains a single path segment.
        QCOMPARE(sent.first().rawPath, QByteArray("/v1/app/evaluations/eval%2F7/report"));
        QCOMPARE(sent.first().queryValue("report_type"), QStringLiteral("reading-report"));
        QCOMPARE(sent.first().queryValue("format"), QStringLiteral("pdf"));
        QCOMPARE(sent.first().header("Accept"), QByteArray("*/*"));
        // The expected token is read back from the store rather than written into the test, so the
        // check follows whatever the sign-in stored. The header must carry it trimmed.
        const std::optional<QString> token = awaitTask(TokenStore().readNodeToken());
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(sent.first().header("Authorization"), ("Bearer " + token->trimmed()).toUtf8());
    }

    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        // A slug of blanks counts as missing, because the check is made on the trimmed value.
        QTest::newRow("blank slug") << "  " << "evaluation-report" << "pdf" << "Missing remote evaluation slug.";
        // The message quotes the caller's text untouched, which is why two spaces follow the
        // colon.
        QTest::newRow("unknown type") << "e1" << " Summary " << "pdf" << "Unsupported report type:  Summary ";
        // The format " Excel " is recognised despite its blanks and capital. The complaint is
        // therefore that this type comes as PDF only, and not that the format is unknown.
        QTest::newRow("excel evaluation") << "e1" << "evaluation-report" << " Excel " << "Only PDF format is supported for this report type.";
        QTest::newRow("excel skills") << "e1" << "reading-skills-test" << "excel" << "Only PDF format is supported for this report type.";
        // The reading report accepts both pdf and excel, so csv gets the other message, which
        // again quotes the input with its leading blank.
        QTest::newRow("csv reading") << "e1" << "reading-report" << " CSV" << "Unsupported report format:  CSV";
    }

    void checksBeforeSending()
    {
        QFETCH(QString, slug);
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(QString, message);
        QCOMPARE(reportFailureOf(EvaluationRemoteApi().downloadEvaluationReportBytes(slug, type, format)), message);
        // These failures must be found locally: a recorded request would mean the arguments were
        // checked too late.
        QVERIFY(requestsUnder(QStringLiteral("/v1/app/evaluations/")).isEmpty());
    }

    void excelIsAskedForInLowerCase()
    {
        // No Content-Disposition is set, so the file name has to be built from the report type,
        // the slug and the extension for the format, giving ReadingReport-e1.xlsx.
        answerReport(FakeReply::raw(wholeZip(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        const EvaluationReportBinaryResult result = awaitTask(
            EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("reading-report"), QStringLiteral(" Excel ")));
        QCOMPARE(result.fileName, QStringLiteral("ReadingReport-e1.xlsx"));
        QCOMPARE(requestsUnder(QStringLiteral("/v1/app/evaluations/")).first().queryValue("format"), QStringLiteral("excel"));
    }

    void missingNodeToken()
    {
        // Undoes the token part of the sign-in from init. The download must then fail without
        // sending a request that has no authorization.
        awaitTask(TokenStore().clearAllAuthTokens());
        QCOMPARE(reportFailureOf(EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("evaluation-report"))),
                 EvaluationRemoteApi::kMissingToken);
        QVERIFY(requestsUnder(QStringLiteral("/v1/app/evaluations/")).isEmpty());
    }

    void answerValidation_data()
    {
        const QString login = QStringLiteral(
            "Zentaro returned the login page instead of a report file. Open this report in the browser, or use a real Zentaro web session.");
        const QString notPdf = QStringLiteral("The downloaded file is not a valid PDF. Zentaro did not return a real report file.");
        const QString notExcel =
            QStringLiteral("The downloaded file is not a valid Excel document. Zentaro did not return a real report file.");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QByteArray pdf = "%PDF-1.4 a report";
        // The body starts like a PDF but the content type says HTML, and the content type decides.
        QTest::newRow("html content type") << pdf << QByteArray("text/html; charset=utf-8") << "pdf" << login;
        // Without a content type the body is inspected, ignoring leading white space and letter
        // case. The next row shows that an HTML body also outweighs a header that claims PDF.
        QTest::newRow("html body") << QByteArray("  <HTML><body>Sign in</body>") << QByteArray() << "pdf" << login;
        QTest::newRow("doctype body") << QByteArray("\n<!DOCTYPE html><html>") << QByteArray("application/pdf") << "pdf" << login;
        // JSON is recognised from the body although the header says PDF, and its error text is
        // passed on trimmed.
        QTest::newRow("json error in pdf") << QByteArray(R"({"error": " Not ready "})") << QByteArray("application/pdf") << "pdf"
                                           << "Not ready";
        // A blank error does not count, so the text comes from message instead.
        QTest::newRow("json message") << QByteArray(R"({"error": " ", "message": "Busy"})") << QByteArray("application/json") << "pdf"
                                      << "Busy";
        // A list has neither an error nor a message to quote, so a general text naming the report
        // type is used.
        QTest::newRow("json list") << QByteArray("[1]") << QByteArray() << "excel"
                                   << "Zentaro returned JSON instead of a report file for reading-report.";
        // Three bytes are fewer than the four of the %PDF signature. This row and the empty one
        // check that short bodies are refused like any other wrong content.
        QTest::newRow("short pdf") << QByteArray("%PD") << QByteArray("application/pdf") << "pdf" << notPdf;
        QTest::newRow("empty pdf") << QByteArray() << QByteArray("application/pdf") << "pdf" << notPdf;
        // The start is right but the end of the document is absent, as after a broken transfer, so
        // the signature alone is not enough.
        QTest::newRow("pdf without its end") << pdf << QByteArray("application/pdf") << "pdf" << notPdf;
        // Accepted without a content type: the bytes decide. This is the one row that expects
        // success, marked by its empty message.
        QTest::newRow("whole zip") << wholeZip() << QByteArray() << "excel" << QString();
        // The closing record of a zip is at least 22 bytes long, so dropping the last 10 leaves it
        // incomplete although the signature is intact.
        QTest::newRow("zip without its end") << wholeZip().chopped(10) << QByteArray() << "excel" << notExcel;
        QTest::newRow("zip signature only") << QByteArray("PK\x03\x04", 4) << QByteArray() << "excel" << notExcel;
        QTest::newRow("zip 3 3") << QByteArray("PK\x03\x03", 4) << QByteArray() << "excel" << notExcel;
        QTest::newRow("three bytes") << QByteArray("PK\x03", 3) << QByteArray() << "excel" << notExcel;
        // The check follows the format that was asked for, so a body that looks like a PDF does
        // not pass as a workbook.
        QTest::newRow("pdf as excel") << pdf << QByteArray() << "excel" << notExcel;
    }

    void answerValidation()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, format);
        QFETCH(QString, message);
        answerReport(FakeReply::raw(body, contentType));
        // Starts at 0 so that an empty value afterwards proves the exception carried no status: a
        // refused body is not reported as an HTTP error. An accepted row leaves the 0 in place,
        // hence the condition on the last check.
        std::optional<int> status = 0;
        const QString failure = reportFailureOf(
            EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("reading-report"), format), &status);
        QCOMPARE(failure, message.isEmpty() ? QStringLiteral("<no failure>") : message);
        if (!message.isEmpty())
            QVERIFY(!status);
    }

    void errorStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Two texts are expected for each status: the exception keeps what the service said, here
        // trimmed to "gone", while the user is shown a text chosen by the status alone.
        QTest::newRow("404 message") << 404 << QByteArray(R"({"message": "  gone  "})") << "gone"
                                     << "This report is not available in Zentaro yet. Open Results and Zentaro to check whether the assessment has been sent.";
        // When both fields are filled, error is preferred to message.
        QTest::newRow("error first") << 422 << QByteArray(R"({"error": "fields", "message": "other"})") << "fields"
                                     << "Zentaro needs more details to generate this report. Open the Zentaro evaluation and check its required fields.";
        // An error status is handled before the login page check, so this HTML body gives the
        // plain status text and not the login message of answerValidation.
        QTest::newRow("401 html") << 401 << QByteArray("<html>") << "Report download failed with status 401."
                                  << evaluationActionMessage(401);
        QTest::newRow("500 blank") << 500 << QByteArray() << "Report download failed with status 500."
                                   << "The report could not be downloaded. Your saved assessment is unchanged. Check your internet connection and try again later.";
    }

    void errorStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        answerReport(FakeReply::raw(body, "application/json", status));
        std::optional<int> got;
        QCOMPARE(reportFailureOf(EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("evaluation-report")), &got),
                 message);
        // The status has to survive in the exception, because evaluationReportMessage needs it to
        // choose the text for the user.
        QCOMPARE(got, std::optional<int>(status));
        QCOMPARE(EvaluationRemoteApi::evaluationReportMessage(got), shown);
    }

    void otherErrorsGetTheLastMessage()
    {
        // Without a status, as when a body is refused or the connection fails, the user gets the
        // same text as for a 500.
        QCOMPARE(EvaluationRemoteApi::evaluationReportMessage(),
                 QStringLiteral("The report could not be downloaded. Your saved assessment is unchanged. Check your internet connection and try again later."));
        // Like 401, status 403 takes its wording from evaluationActionMessage, so both places tell
        // the user the same thing.
        QCOMPARE(EvaluationRemoteApi::evaluationReportMessage(403), evaluationActionMessage(403));
    }

    void fileNames_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        // The extended form wins over the plain one even though it comes second, and b%20c.pdf is
        // decoded to "b c.pdf".
        QTest::newRow("extended wins") << QByteArray("attachment; filename=\"a.pdf\"; filename*=UTF-8''b%20c.pdf") << "e1" << "pdf"
                                       << "b c.pdf";
        // The parameter name and the charset are matched without regard to case. The bytes C3 AA
        // are the UTF-8 form of ê.
        QTest::newRow("extended utf8") << QByteArray("attachment; FILENAME*=utf-8''L%C3%AAs.pdf") << "e1" << "pdf" << "Lês.pdf";
        // An unquoted value ends at the semicolon and is trimmed, so size=3 does not become part
        // of the name.
        QTest::newRow("bare") << QByteArray("attachment; filename= plain.pdf ; size=3") << "e1" << "pdf" << "plain.pdf";
        // Only the last part of a path is kept, so a name sent by the server cannot point outside
        // the download folder.
        QTest::newRow("parent path") << QByteArray("attachment; filename=\"../x.pdf\"") << "e1" << "pdf" << "x.pdf";
        // The header itself holds doubled backslashes, the quoted-string escape for one, and the
        // backslash counts as a separator on every platform.
        QTest::newRow("backslash path") << QByteArray("attachment; filename=\"..\\\\..\\\\y.pdf\"") << "e1" << "pdf" << "y.pdf";
        // When nothing usable is left of the name, as here and in the next rows, the one built
        // from the report type and slug is used.
        QTest::newRow("dot dot") << QByteArray("attachment; filename=\"..\"") << "e1" << "pdf" << "ReadingReport-e1.pdf";
        QTest::newRow("trailing slash") << QByteArray("attachment; filename=\"dir/\"") << "e1" << "pdf" << "ReadingReport-e1.pdf";
        QTest::newRow("blank name") << QByteArray("attachment; filename= ; size=3") << "e1" << "pdf" << "ReadingReport-e1.pdf";
        // The name looks harmless until %00 is decoded to a NUL character, so the check has to
        // follow the decoding.
        QTest::newRow("nul after decoding") << QByteArray("attachment; filename*=UTF-8''a%00.pdf") << "e1" << "pdf"
                                            << "ReadingReport-e1.pdf";
        // The slash and the space are dropped from the slug when it becomes part of a file name:
        // "ab/c 1" gives abc1.
        QTest::newRow("no header") << QByteArray() << "ab/c 1" << "excel" << "ReadingReport-abc1.xlsx";
    }

    void fileNames()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, slug);
        QFETCH(QString, format);
        QFETCH(QString, name);
        // The body must suit the format, otherwise the content check would refuse it and no name
        // would come back.
        const QByteArray body = format == QLatin1String("excel") ? wholeZip() : m_pdf;
        FakeReply reply = FakeReply::raw(body, QByteArray());
        // The header is left out altogether for an empty value, so the last row covers an absent
        // header and not a blank one.
        if (!disposition.isEmpty())
            reply.header("Content-Disposition", disposition);
        answerReport(reply);
        const EvaluationReportBinaryResult result =
            awaitTask(EvaluationRemoteApi().downloadEvaluationReportBytes(slug, QStringLiteral("reading-report"), format));
        QCOMPARE(result.fileName, name);
    }

    void undecodableExtendedNameFails()
    {
        // %FF is a proper escape but not valid UTF-8, and %zz is not an escape at all. Both make
        // the download fail, unlike an unusable name, which falls back to the built one.
        for (const QByteArray &disposition : {QByteArray("attachment; filename*=UTF-8''a%FF.pdf"), QByteArray("attachment; filename*=UTF-8''a%zz.pdf")}) {
            answerReport(FakeReply::raw(m_pdf, "application/pdf").header("Content-Disposition", disposition));
            const QString failure =
                reportFailureOf(EvaluationRemoteApi().downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("evaluation-report")));
            QVERIFY2(failure.startsWith(QLatin1String("Report download failed")), qPrintable(failure));
        }
    }

    // --- saving ---------------------------------------------------------------------------------

    void aSecondDownloadTakesTheNextFreeName()
    {
        answerReport(FakeReply::raw(m_pdf, "application/pdf"));
        // downloadEvaluationReport takes the format before the report type, while
        // downloadEvaluationReportBytes takes them the other way round. All are strings, so the
        // compiler does not notice a swap.
        const QString first = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e1"), QStringLiteral("pdf"),
                                                                                       QStringLiteral("evaluation-report")))
                                  .path;
        QCOMPARE(first, QDir(downloadsFolder()).filePath(QStringLiteral("EvaluationReport-e1.pdf")));
        const QString second = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e1"), QStringLiteral("pdf"),
                                                                                        QStringLiteral("evaluation-report")))
                                   .path;
        // The number goes before the extension and starts at 2, so the copy still opens as a PDF.
        QCOMPARE(second, QDir(downloadsFolder()).filePath(QStringLiteral("EvaluationReport-e1 (2).pdf")));
        // The first file is read only after the second download, which shows that it was not
        // overwritten.
        QCOMPARE(readWholeFile(first), m_pdf);
        QCOMPARE(readWholeFile(second), m_pdf);
    }

    void failedCheckWritesNothing()
    {
        answerReport(FakeReply::raw("%PD", "application/pdf"));
        QVERIFY_THROWS_EXCEPTION(EvaluationReportDownloadException,
                                 awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e1"), QStringLiteral("pdf"),
                                                                                          QStringLiteral("evaluation-report"))));
        // Both folders are checked, since a save that fell back to Documents would otherwise go
        // unnoticed.
        QVERIFY(!QFileInfo::exists(QDir(downloadsFolder()).filePath(QStringLiteral("EvaluationReport-e1.pdf"))));
        QVERIFY(!QFileInfo::exists(QDir(documentsFolder()).filePath(QStringLiteral("EvaluationReport-e1.pdf"))));
    }

    void blockedDownloadsFallsBackToDocuments()
    {
        // With a plain file in the place of Downloads no report can be created there, so the same
        // name has to appear in Documents.
        blockFolder(downloadsFolder());
        answerReport(FakeReply::raw(m_pdf, "application/pdf"));
        const QString path = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e2"), QStringLiteral("pdf"),
                                                                                      QStringLiteral("reading-skills-test")))
                                 .path;
        QCOMPARE(path, QDir(documentsFolder()).filePath(QStringLiteral("ReadingSkillsTest-e2.pdf")));
        QCOMPARE(readWholeFile(path), m_pdf);

        // This also deletes the report just saved to Documents, so its content had to be compared
        // before. With both folders blocked there is nowhere left to save.
        blockFolder(documentsFolder());
        try {
            awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e2"), QStringLiteral("pdf"),
                                                                     QStringLiteral("reading-skills-test")));
            // Reached only if the call returns normally. Without it a save that wrongly succeeded
            // would pass the test.
            QFAIL("the download was saved");
        } catch (const EvaluationReportDownloadException &e) {
            QVERIFY2(e.message().startsWith(QLatin1String("Unable to save report file: ")), qPrintable(e.message()));
        }
    }

    void aSymbolicLinkAtTheTargetIsLeftAlone()
    {
        // The folder may be missing, since cleanup removes it after each test, and a link cannot
        // be created in a folder that does not exist.
        QVERIFY(QDir().mkpath(downloadsFolder()));
        // The file lies outside Downloads, so cleanup does not remove it and the test deletes it
        // at the end. The inner block closes the file, so its text is on disk before the download
        // starts.
        const QString victim = QDir(TestEnvironment::homePath()).filePath(QStringLiteral("victim.txt"));
        {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        // Exactly the name the download would choose first, so the save is sure to meet the link.
        const QString target = QDir(downloadsFolder()).filePath(QStringLiteral("EvaluationReport-e3.pdf"));
        QVERIFY(QFile::link(victim, target));

        answerReport(FakeReply::raw(m_pdf, "application/pdf"));
        const QString path = awaitTask(EvaluationRemoteApi().downloadEvaluationReport(QStringLiteral("e3"), QStringLiteral("pdf"),
                                                                                      QStringLiteral("evaluation-report")))
                                 .path;
        // Nothing is written through the link or over it: the report takes the next free name.
        QCOMPARE(path, QDir(downloadsFolder()).filePath(QStringLiteral("EvaluationReport-e3 (2).pdf")));
        // Asks about the link itself, so a link replaced by a regular file would be noticed even
        // if the other file were untouched.
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(readWholeFile(path), m_pdf);
        QCOMPARE(readWholeFile(victim), QByteArray("keep me"));
        QFile::remove(victim);
    }

    // --- the report link ------------------------------------------------------------------------

    void linkUsesTheFirstStoredToken()
    {
        // Clears what the sign-in stored, so the institution token written next is the only one to
        // be found. Its padding must not reach the header.
        awaitTask(TokenStore().clearAllAuthTokens());
        awaitTask(m_secure.write(TokenStore::kIdentityInstitutionTokenKey, QStringLiteral(" inst-token ")));
        m_cloud.overrideRoute("GET", kLinkRoute,
                              FakeReply::json(QJsonObject{{"remoteEvaluationSlug", " eval-9 "}, {"zentaroStudentSlug", "ana-z"}, {"resolution", "x"}}));
        // The session id is trimmed and encoded like a report slug: " a/b " becomes a%2Fb in the
        // raw path below.
        EvaluationSession session = EvaluationSession::initial(QStringLiteral(" a/b "), QStringLiteral("kid-1"), 4);
        const EvaluationReportLinkResult link = awaitTask(EvaluationRemoteApi().resolveEvaluationReportLink(session));
        QCOMPARE(link.remoteEvaluationSlug, QStringLiteral("eval-9"));
        QCOMPARE(link.zentaroStudentSlug.value_or(QString()), QStringLiteral("ana-z"));

        const QList<FakeRequest> sent = requestsUnder(QStringLiteral("/api/evaluations/session/"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().rawPath, QByteArray("/api/evaluations/session/a%2Fb/report-link"));
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer inst-token"));
        // The resolver is asked for JSON, whereas the report download accepts any type.
        QCOMPARE(sent.first().header("Accept"), QByteArray("application/json"));
    }

    void linkFailures()
    {
        // The reply is well formed but its slug is blank once trimmed, which must count as no slug
        // at all.
        m_cloud.overrideRoute("GET", kLinkRoute, FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "  "}}));
        // Does for link requests what reportFailureOf does for downloads, whose task has a
        // different result type.
        const auto failureOf = [](const QString &id, std::optional<int> *status = nullptr) {
            try {
                awaitTask(EvaluationRemoteApi().resolveEvaluationReportLink(EvaluationSession::initial(id, QStringLiteral("kid-1"), 4)));
            } catch (const EvaluationReportDownloadException &e) {
                if (status)
                    *status = e.statusCode();
                return e.message();
            }
            return QStringLiteral("<no failure>");
        };
        QCOMPARE(failureOf(QStringLiteral("a1")), QStringLiteral("The evaluation report resolver returned no Zentaro evaluation slug."));
        QCOMPARE(failureOf(QStringLiteral("  ")), QStringLiteral("Missing evaluation session id for report generation."));

        // Earlier calls have already used this route, so the count is compared with its value just
        // before. The id ".." must fail without a request, since as a path segment it would mean
        // the parent path.
        const qsizetype before = requestsUnder(QStringLiteral("/api/")).size();
        QVERIFY(failureOf(QStringLiteral("..")) != QLatin1String("<no failure>"));
        QCOMPARE(requestsUnder(QStringLiteral("/api/")).size(), before);

        std::optional<int> status;
        m_cloud.overrideRoute("GET", kLinkRoute, FakeReply::json(QJsonObject{{"error", " x "}}, 500));
        // The service's own error text is used, trimmed, when there is one. The plain text reply
        // below has none, so the general message appears, and the status is kept in both cases.
        QCOMPARE(failureOf(QStringLiteral("a1"), &status), QStringLiteral("x"));
        QCOMPARE(status, std::optional<int>(500));
        m_cloud.overrideRoute("GET", kLinkRoute, FakeReply::raw("oops", "text/plain", 502));
        QCOMPARE(failureOf(QStringLiteral("a1"), &status), QStringLiteral("Could not resolve the Zentaro report link for this evaluation."));
        QCOMPARE(status, std::optional<int>(502));

        // Comes last because the cases above need a token. A missing token raises
        // EvaluationSyncException here, which failureOf does not catch, so the calls are written
        // out.
        awaitTask(TokenStore().clearAllAuthTokens());
        QVERIFY_THROWS_EXCEPTION(EvaluationSyncException,
                                 awaitTask(EvaluationRemoteApi().resolveEvaluationReportLink(
                                     EvaluationSession::initial(QStringLiteral("a1"), QStringLiteral("kid-1"), 4))));
        // The call is repeated only to read the message. That it throws at all is settled by the
        // check above, as this block would pass without an exception.
        try {
            awaitTask(EvaluationRemoteApi().resolveEvaluationReportLink(EvaluationSession::initial(QStringLiteral("a1"), QStringLiteral("kid-1"), 4)));
        } catch (const EvaluationSyncException &e) {
            QCOMPARE(e.message(), QStringLiteral("Missing auth token."));
        }
    }

    // --- a dead connection ----------------------------------------------------------------------

    void silentServerEndsInAFailure()
    {
        SilentServer silent;
        // Takes the place of the override from init for the length of this test and ends with its
        // scope.
        const AppConfigOverride toSilent(silent.baseUrl().toString());
        // The short limit of 300 ms makes the API give up quickly, so the test does not have to
        // sit through the normal waiting time.
        EvaluationRemoteApi api(nullptr, std::nullopt, EvaluationRemoteApi::kPublishLimit, std::chrono::milliseconds(300));
        const QString failure = reportFailureOf(api.downloadEvaluationReportBytes(QStringLiteral("e1"), QStringLiteral("evaluation-report")));
        QVERIFY2(failure.startsWith(QLatin1String("Report download failed: ")), qPrintable(failure));
        // Shows that the server was really reached, so the failure is not one raised before
        // sending. The exact number of connections is left open.
        QVERIFY(silent.connectionCount() >= 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(EvaluationReportDownloadTest)

#include "evaluation_report_download_test.moc"
