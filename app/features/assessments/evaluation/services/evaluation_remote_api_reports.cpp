/*
 * Fetches generated reports from the cloud API, checks and names them, saves them to disk, and
 * looks up which remote evaluation a local session belongs to. The public methods copy the stored
 * setup into static coroutines, which do the work without touching the object. A download runs
 * through input checks, token read, request, status check, content check and file naming, and
 * saving comes after all of these. The link lookup takes a similar path with a different token
 * choice and reads a JSON answer. Failures surface as exceptions when the task is awaited, and an
 * HTTP error status travels inside the exception so that evaluationReportMessage can choose a text
 * for it.
 */
#include "features/assessments/evaluation/services/evaluation_remote_api.h"

#include "core/utils/saved_files.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "platform/http_types.h"
#include "core/utils/file_name_segment.h"
#include "core/utils/uri_component.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// Type and format are trimmed and lower-cased before they are compared with these, so the
// constants must stay lower case. The same values go out as the report_type and format query
// parameters.
const QString kEvaluationReportType = QStringLiteral("evaluation-report");
const QString kReadingReportType = QStringLiteral("reading-report");
const QString kReadingSkillsTestType = QStringLiteral("reading-skills-test");
const QString kReportPdf = QStringLiteral("pdf");
const QString kReportExcel = QStringLiteral("excel");

// A blank body, a body that is not JSON, or JSON that is not an object all read as {}.
QJsonObject reportAnswerObject(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An array parses without an error, so the isObject test is what turns a body such as [1,2]
    // into {}. Callers can then look up keys without a check of their own and fall back to a fixed
    // text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// The value's text trimmed, when it is a text that is not blank.
std::optional<QString> trimmedTextOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key yields an undefined value, which fails this test just as a number or null
    // does.
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// "error" wins, and "message" is tried when "error" is missing, blank or not a text. For example
// {"error":" ","message":"Not ready"} gives "Not ready".
std::optional<QString> reportErrorOrMessage(const QJsonObject &answer)
{
    if (std::optional<QString> error = trimmedTextOf(answer, QStringLiteral("error")))
        return error;
    return trimmedTextOf(answer, QStringLiteral("message"));
}

// What the person reads of a request that got no answer; the details go to the log.
QString reportErrorText(const std::exception_ptr &error)
{
    qCInfo(lcEvaluation).noquote() << "[evaluation] report request failed:" << describeError(error);
    try {
        // Rethrowing is how the type behind the pointer is found out, so the pointer must not be
        // null. An AppException shows its own message, and anything else becomes the general
        // failure text.
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return httpFailureText(HttpErrorKind::unknown);
    }
}

// Fails the download of a 2xx answer that is not a real report file.
void validateReportAnswer(const HttpResponse &response, const QString &reportType, const QString &format)
{
    const QString contentType = response.headers.value(QStringLiteral("content-type")).trimmed().toLower();
    // The first 256 bytes are enough to recognise a page or JSON by its opening, and a large
    // report is not converted to text as a whole. Trimming lets the prefix tests work when blank
    // lines come first.
    const QString head = QString::fromUtf8(response.body.left(256)).trimmed().toLower();

    // Both the header and the body are looked at, so a login page sent with status 200 is caught
    // even under another content type. This runs ahead of the PDF and Excel checks so that the
    // person reads the more telling message.
    if (contentType.contains(QLatin1String("text/html")) || head.startsWith(QLatin1String("<!doctype html"))
        || head.startsWith(QLatin1String("<html")))
        throw EvaluationReportDownloadException(QStringLiteral(
            "Zentaro returned the login page instead of a report file. Open this report in the browser, or use a real Zentaro web session."));

    // The service's own text is used when there is one: {"error":"Not ready"} fails with "Not
    // ready". A JSON array has no such text and leads to the sentence that names the report type.
    if (contentType.contains(QLatin1String("application/json")) || head.startsWith(QLatin1Char('{'))
        || head.startsWith(QLatin1Char('['))) {
        throw EvaluationReportDownloadException(reportErrorOrMessage(reportAnswerObject(response.body))
                                                    .value_or(QStringLiteral("Zentaro returned JSON instead of a report file for %1.")
                                                                  .arg(reportType)));
    }

    const QByteArray &body = response.body;
    if (format == kReportPdf && !isWholePdf(body))
        throw EvaluationReportDownloadException(
            QStringLiteral("The downloaded file is not a valid PDF. Zentaro did not return a real report file."));
    if (format == kReportExcel) {
        // An .xlsx workbook is a ZIP container, which is why the archive check serves for Excel.
        if (!isWholeZip(body))
            throw EvaluationReportDownloadException(QStringLiteral(
                "The downloaded file is not a valid Excel document. Zentaro did not return a real report file."));
    }
}

// Strict percent-decoding of an extended file name: a bad escape or bytes that are not UTF-8 give none.
std::optional<QString> decodeExtendedReportName(const QString &encoded)
{
    const QByteArray raw = encoded.toUtf8();
    // Bytes are collected first and decoded together at the end, because one character may span
    // several escapes: "Caf%C3%A9.pdf" gives the bytes C3 A9, which become a single "é". Decoding
    // escape by escape would break such names.
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // An escape needs two more characters. In "a%4" the percent sign is at index 1 of 3, so 1
        // + 2 >= 3 and the name is rejected before mid() could return a shortened piece.
        if (i + 2 >= raw.size())
            return std::nullopt;
        bool ok = false;
        const int value = raw.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
        // Together with the loop's own increment this moves past all three characters of the
        // escape.
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Expects a single path component, since separators are not looked for here. The dot names are
// refused because they stand for folders, and a tab or line break counts as a control character.
bool isUsableReportFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

// This is a plain function that hands on the coroutine's task, so no coroutine frame holds `this`.
// Making it a coroutine that reads m_setup after a suspension would tie the request to the
// object's lifetime.
QCoro::Task<EvaluationReportBinaryResult> EvaluationRemoteApi::downloadEvaluationReportBytes(QString remoteEvaluationSlug,
                                                                                            QString reportType,
                                                                                            QString format)
{
    return downloadBytesWith(m_setup, std::move(remoteEvaluationSlug), std::move(reportType), std::move(format));
}

QCoro::Task<EvaluationReportDownloadResult> EvaluationRemoteApi::downloadEvaluationReport(QString remoteEvaluationSlug,
                                                                                         QString format,
                                                                                         QString reportType)
{
    return downloadWith(m_setup, std::move(remoteEvaluationSlug), std::move(format), std::move(reportType));
}

QCoro::Task<EvaluationReportLinkResult> EvaluationRemoteApi::resolveEvaluationReportLink(EvaluationSession session)
{
    return resolveLinkWith(m_setup, std::move(session));
}

// Input is checked before the token store is read or a request is sent, so a bad argument costs
// neither. From here on the trimmed and lower-cased copies are used, while the error texts quote
// the caller's own spelling.
QCoro::Task<EvaluationReportBinaryResult> EvaluationRemoteApi::downloadBytesWith(Setup setup, QString remoteEvaluationSlug,
                                                                                 QString reportType, QString format)
{
    const QString slug = remoteEvaluationSlug.trimmed();
    if (slug.isEmpty())
        throw EvaluationReportDownloadException(QStringLiteral("Missing remote evaluation slug."));
    const QString type = reportType.trimmed().toLower();
    const QString kind = format.trimmed().toLower();
    if (type != kEvaluationReportType && type != kReadingReportType && type != kReadingSkillsTestType)
        throw EvaluationReportDownloadException(QStringLiteral("Unsupported report type: ") + reportType);
    // The two checks together leave four pairs: PDF for each of the three types, and Excel for the
    // reading report. " Reading-Report " with "Excel" passes, while "evaluation-report" with
    // "excel" stops here.
    if (type != kReadingReportType && kind != kReportPdf)
        throw EvaluationReportDownloadException(QStringLiteral("Only PDF format is supported for this report type."));
    if (type == kReadingReportType && kind != kReportPdf && kind != kReportExcel)
        throw EvaluationReportDownloadException(QStringLiteral("Unsupported report format: ") + format);

    QString segment;
    try {
        // The slug becomes part of the URL path, so it is encoded first. An encoding failure is
        // rethrown as the download exception, which gives callers one type for all bad arguments.
        segment = encodePathSegment(slug);
    } catch (const ArgumentError &e) {
        throw EvaluationReportDownloadException(e.message());
    }

    const QString token = co_await readNodeTokenWith(setup.tokens);

    HttpRequestOptions request;
    request.method = "GET";
    request.path = AppConfig::cloudApiOrigin() + QStringLiteral("/v1/app/evaluations/") + segment + QStringLiteral("/report");
    request.query = QVariantMap{{QStringLiteral("report_type"), type}, {QStringLiteral("format"), kind}};
    request.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("*/*")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
    request.responseType = HttpResponseType::bytes;
    // Accepting each status here leaves the decision to the range check below, which needs the
    // body of a failed answer to find the service's error text.
    request.validateStatus = [](int) { return true; };
    request.receiveTimeout = setup.reportReceiveLimit;
    // A large report on a slow line takes long: the receive limit still ends a transfer that stalls.
    request.totalTimeout = setup.reportTotalLimit;
    request.maxResponseBytes = kMaxReportBytes;

    HttpResponse response;
    try {
        response = co_await setup.client->send(std::move(request));
    } catch (...) {
        // No answer means no status, so this exception carries none and evaluationReportMessage
        // falls through to its general text.
        throw EvaluationReportDownloadException(QStringLiteral("Report download failed: ") + reportErrorText(std::current_exception()));
    }

    const int status = response.statusCode;
    qCInfo(lcEvaluation).noquote() << "[evaluation] report" << type << kind << "answered HTTP" << status;
    if (status < 200 || status > 299) {
        // A 404 with an empty body reads "Report download failed with status 404." and keeps 404
        // in the exception. A body with an "error" or "message" text replaces the sentence but not
        // the status.
        throw EvaluationReportDownloadException(reportErrorOrMessage(reportAnswerObject(response.body))
                                                    .value_or(QStringLiteral("Report download failed with status %1.").arg(status)),
                                                status);
    }

    // A 2xx status alone does not prove that a report arrived, so the content is checked before a
    // result is built. Failures found here carry no status.
    validateReportAnswer(response, type, kind);

    EvaluationReportBinaryResult result;
    // The fallback serves twice: as the name when the header gives none, and as the last argument
    // of safeDownloadFileName.
    const QString fallback = fallbackReportFileName(slug, type, kind);
    result.fileName = safeDownloadFileName(
        fileNameFromDisposition(response.headers.value(QStringLiteral("content-disposition"))).value_or(fallback),
        kind == kReportExcel ? QStringLiteral("xlsx") : QStringLiteral("pdf"), fallback);
    result.bytes = response.body;
    // The test keeps a missing header (no value) apart from one that is present but blank (an
    // empty text).
    if (response.headers.contains(QStringLiteral("content-type")))
        result.contentType = response.headers.value(QStringLiteral("content-type")).trimmed();
    co_return result;
}

QCoro::Task<EvaluationReportDownloadResult> EvaluationRemoteApi::downloadWith(Setup setup, QString remoteEvaluationSlug,
                                                                              QString format, QString reportType)
{
    const EvaluationReportBinaryResult report =
        co_await downloadBytesWith(std::move(setup), std::move(remoteEvaluationSlug), std::move(reportType), std::move(format));
    co_return writeDownloadedReport(report.bytes, report.fileName);
}

// The forms are tried in a fixed order, wherever they stand in the header: the encoded filename*,
// then the quoted name, then the bare one. Quoted must come before bare, because the bare pattern
// stops at a semicolon and would read filename="a;b.pdf" as "a with its opening quote. A filename*
// in a charset other than UTF-8 does not match, so a plain filename beside it is used if there is
// one.
std::optional<QString> EvaluationRemoteApi::fileNameFromDisposition(const QString &header)
{
    const QString disposition = header.trimmed();
    if (disposition.isEmpty())
        return std::nullopt;

    static const QRegularExpression extended(QStringLiteral("filename\\*=UTF-8''([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("filename=\"([^\"]+)\""), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("filename=([^;]+)"), QRegularExpression::CaseInsensitiveOption);

    QString name;
    if (const QRegularExpressionMatch match = extended.match(disposition); match.hasMatch()) {
        // A name that does not decode ends the download, even when the same header also holds a
        // plain filename.
        const std::optional<QString> decoded = decodeExtendedReportName(match.captured(1));
        if (!decoded)
            throw EvaluationReportDownloadException(QStringLiteral("Report download failed: the file name could not be decoded."));
        name = *decoded;
    } else if (const QRegularExpressionMatch match = quoted.match(disposition); match.hasMatch()) {
        name = match.captured(1).trimmed();
    } else if (const QRegularExpressionMatch match = bare.match(disposition); match.hasMatch()) {
        name = match.captured(1).trimmed();
    } else {
        return std::nullopt;
    }

    // The server names the file: only its last component counts, and never one that leads
    // elsewhere or holds control characters.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Splitting has to follow the decoding, since an escape can hide a separator: "a%2Fb.pdf"
    // becomes "a/b.pdf" and then "b.pdf". The split returns at least one element, so constLast()
    // has something to return. "reports/" ends in an empty component, which is refused below and
    // leads to the fallback name.
    const QString last = name.split(separators).constLast();
    if (!isUsableReportFileName(last))
        return std::nullopt;
    return last;
}

// Type and format must already be lower case, as they are compared exactly and other values count
// as an evaluation report and PDF. Characters outside the pattern are dropped, not replaced: slug
// "eval/12 b" with the reading report in Excel gives "ReadingReport-eval12b.xlsx".
QString EvaluationRemoteApi::fallbackReportFileName(const QString &slug, const QString &reportType, const QString &format)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString cleaned = slug;
    cleaned.remove(unsafe);
    QString prefix = QStringLiteral("EvaluationReport");
    if (reportType == kReadingReportType)
        prefix = QStringLiteral("ReadingReport");
    else if (reportType == kReadingSkillsTestType)
        prefix = QStringLiteral("ReadingSkillsTest");
    const QString extension = format == kReportExcel ? QStringLiteral("xlsx") : QStringLiteral("pdf");
    return prefix + QLatin1Char('-') + cleaned + QLatin1Char('.') + extension;
}

EvaluationReportDownloadResult EvaluationRemoteApi::writeDownloadedReport(const QByteArray &bytes, const QString &fileName)
{
    QStringList folders;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        folders.append(downloads);
    // Documents is appended without a check, so the list holds at least one folder and the loop
    // runs at least once.
    folders.append(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    // A download never replaces a file: it takes the first free name.
    QString lastError = QStringLiteral("no folder to save into");
    for (const QString &folder : folders) {
        try {
            const QString saved = saveUnderFreeName(folder, fileName, bytes);
            qCInfo(lcEvaluation).noquote() << "[evaluation] report saved as" << saved;
            return EvaluationReportDownloadResult{saved};
        } catch (const AppException &error) {
            // An AppException from one folder moves on to the next, while other exceptions leave
            // the method at once. If both folders fail, the final message gives the reason of the
            // last one tried.
            lastError = error.message();
        }
    }
    throw EvaluationReportDownloadException(QStringLiteral("Unable to save report file: ") + lastError);
}

// A token made of spaces counts as missing and the next source is read. When all four are empty
// the error is an EvaluationSyncException, not the download exception, and it passes through
// resolveLinkWith unchanged.
QCoro::Task<QString> EvaluationRemoteApi::readTokenWith(TokenStore tokens)
{
    // One after another: a later token is read only when the earlier ones are missing.
    for (int step = 0; step < 4; ++step) {
        std::optional<QString> candidate;
        switch (step) {
        case 0: candidate = co_await tokens.readZentaroTokenPreferred(); break;
        case 1: candidate = co_await tokens.readToken(); break;
        case 2: candidate = co_await tokens.readNodeToken(); break;
        default: candidate = co_await tokens.readIdentityInstitutionToken(); break;
        }
        const QString token = candidate.value_or(QString()).trimmed();
        if (!token.isEmpty())
            co_return token;
    }
    throw EvaluationSyncException(QStringLiteral("Missing auth token."));
}

QCoro::Task<EvaluationReportLinkResult> EvaluationRemoteApi::resolveLinkWith(Setup setup, EvaluationSession session)
{
    // The token is read before the id is checked, so a session lacking both reports the missing
    // token.
    const QString token = co_await readTokenWith(setup.tokens);
    const QString id = session.id.trimmed();
    if (id.isEmpty())
        throw EvaluationReportDownloadException(QStringLiteral("Missing evaluation session id for report generation."));
    QString segment;
    try {
        segment = encodePathSegment(id);
    } catch (const ArgumentError &e) {
        throw EvaluationReportDownloadException(e.message());
    }

    HttpRequestOptions request;
    request.method = "GET";
    request.path = AppConfig::cloudApiOrigin() + QStringLiteral("/api/evaluations/session/") + segment
                   + QStringLiteral("/report-link");
    request.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
    request.responseType = HttpResponseType::bytes;
    request.validateStatus = [](int) { return true; };
    request.receiveTimeout = setup.reportReceiveLimit;
    request.totalTimeout = std::chrono::milliseconds(0);

    HttpResponse response;
    try {
        response = co_await setup.client->send(std::move(request));
    } catch (...) {
        throw EvaluationReportDownloadException(QStringLiteral("Could not reach the evaluation report resolver: ")
                                                + reportErrorText(std::current_exception()));
    }

    // Parsed ahead of the status check because both outcomes read from it: the error text on
    // failure, the slugs on success.
    const QJsonObject answer = reportAnswerObject(response.body);
    const int status = response.statusCode;
    if (status < 200 || status > 299) {
        throw EvaluationReportDownloadException(
            trimmedTextOf(answer, QStringLiteral("error"))
                .value_or(QStringLiteral("Could not resolve the Zentaro report link for this evaluation.")),
            status);
    }
    const std::optional<QString> remoteSlug = trimmedTextOf(answer, QStringLiteral("remoteEvaluationSlug"));
    // A 2xx answer that is not a JSON object was read as {} above and so ends here too.
    if (!remoteSlug)
        throw EvaluationReportDownloadException(QStringLiteral("The evaluation report resolver returned no Zentaro evaluation slug."));
    EvaluationReportLinkResult result;
    result.remoteEvaluationSlug = *remoteSlug;
    // The learner's slug is optional and does not fail the lookup. It is kept as received, without
    // trimming, and a null or a number leaves it unset.
    const QJsonValue studentSlug = answer.value(QStringLiteral("zentaroStudentSlug"));
    if (studentSlug.isString())
        result.zentaroStudentSlug = studentSlug.toString();
    co_return result;
}

QString EvaluationRemoteApi::evaluationReportMessage(std::optional<int> status)
{
    // Comparing an empty optional with a number is false, so a call without a status passes all
    // the tests and reaches the last text, as does a status such as 500.
    if (status == 401 || status == 403)
        return evaluationActionMessage(status);
    if (status == 404)
        return QStringLiteral(
            "This report is not available in Zentaro yet. Open Results and Zentaro to check whether the assessment has been sent.");
    if (status == 422)
        return QStringLiteral(
            "Zentaro needs more details to generate this report. Open the Zentaro evaluation and check its required fields.");
    return QStringLiteral(
        "The report could not be downloaded. Your saved assessment is unchanged. Check your internet connection and try again later.");
}
