/*
 * Turns report card operations into HTTP requests on the node API and reads the answers back into
 * records. Public methods build an encoded path and hand it, with a shared client, to a file-local
 * coroutine that sends the request; markViewed sends its own. The coroutines take their arguments
 * by value, so a running call owns what it needs and does not depend on the repository object.
 * Single-card answers go through singleCard, lists through listCards, and PDF bytes through
 * downloadCard, which also turns a refusal into a readable message.
 */
#include "features/reports/report_cards/services/report_card_repository.h"

#include "core/utils/saved_files.h"

#include "features/reports/report_cards/services/report_pdf_document.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "platform/http_types.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <utility>

namespace {

const QString kJsonType = QStringLiteral("application/json");
const QString kPdfType = QStringLiteral("application/pdf");

// The slug is encoded as a segment of its own, so the slashes written here are the ones that
// divide the path. Trimming is left to the caller.
QString cardsPath(const QString &studentSlug)
{
    return QStringLiteral("/students/") + encodePathSegment(studentSlug) + QStringLiteral("/report-cards");
}

// Learner "amy" and card "7" give "/students/amy/report-cards/7". Callers append suffixes such as
// "/file" to the result, after the encoding, so that their slash stays a separator.
QString cardPath(const QString &studentSlug, const QString &reportCardId)
{
    return cardsPath(studentSlug) + QLatin1Char('/') + encodePathSegment(reportCardId);
}

// Anything that is not an object becomes an empty one, so nested lookups can be chained without a
// type check at each level.
QJsonObject answerObject(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Expects the card under "item", as in {"item": {...}}. If the body is no object or "item" is
// missing, fromJson receives an empty object and decides what that means.
ReportCardRecord singleCard(const HttpResponse &response)
{
    return ReportCardRecord::fromJson(answerObject(answerObject(response.json()).value(QLatin1String("item"))));
}

// Keeps blank values, unlike insertTrimmed, so a review field can be sent as an empty string.
QJsonObject reviewFieldsJson(const QMap<QString, QString> &fields)
{
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// An absent, empty or whitespace-only value leaves the key out of the body altogether; " 2 " is
// sent as "2".
void insertTrimmed(QJsonObject &body, const QString &key, const std::optional<QString> &value)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        body.insert(key, trimmed);
}

// The server's message in an error or non-PDF body: a JSON object's "message" (even when blank),
// else its "error"; plain text carries none.
std::optional<QString> binaryErrorMessage(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    // Plain text and PDF bytes do not start with a brace, so they are turned away here before any
    // JSON parsing.
    if (!text.startsWith(QLatin1Char('{')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The order decides which text wins. {"message": null, "error": "Locked"} gives "Locked",
    // because null counts as missing, while a blank "message" ends the search and gives an empty
    // string. Callers therefore have to tell an empty result from no result.
    for (const char *key : {"message", "error"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            return textOf(value).trimmed();
    }
    return std::nullopt;
}

// A blank name counts as no name, so the caller's default file name applies to a missing header
// and to an empty one alike.
std::optional<QString> reportFileName(const HttpHeaders &headers)
{
    const std::optional<QString> name = dispositionFileName(headers.value(QStringLiteral("content-disposition")));
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return name->trimmed();
}

bool looksLikePdf(const QByteArray &bytes)
{
    return isWholePdf(bytes);
}

// The client and path are taken by value because they must live in the coroutine frame across the
// suspension; a reference could outlive the caller's variable.
QCoro::Task<ReportCardListResult> listCards(std::shared_ptr<NodeApiClient> client, QString path)
{
    const HttpResponse response = co_await client->getJson(std::move(path));
    // An answer that cannot be read is a failure, never an empty list: the caller keeps what it has.
    const QJsonValue body = response.json();
    // A body that is not an object yields a null value here, so it fails the same array check as a
    // missing or mistyped "items". An empty array passes and gives a valid empty list.
    const QJsonValue items = body.isObject() ? body.toObject().value(QLatin1String("items")) : QJsonValue();
    if (!items.isArray())
        throw FormatException(ReportCardRepository::kUnreadableList);
    ReportCardListResult result;
    // Elements that are not objects are skipped without failing the list: one card object followed
    // by null and 5 gives one record.
    for (const QJsonValue &item : items.toArray()) {
        if (item.isObject())
            result.items.append(ReportCardRecord::fromJson(item.toObject()));
    }
    const QJsonObject answer = body.toObject();
    const QJsonValue canManage = answer.value(QLatin1String("canManage"));
    // Only a JSON true grants management. A missing key, the string "true" or the number 1 all
    // read as false, so an unclear answer never widens what the user may do.
    result.canManage = canManage.isBool() && canManage.toBool();
    co_return result;
}

QCoro::Task<ReportCardRecord> postCard(std::shared_ptr<NodeApiClient> client, QString path, QJsonObject body)
{
    const HttpResponse response = co_await client->postJson(std::move(path), body);
    co_return singleCard(response);
}

QCoro::Task<ReportCardRecord> patchCard(std::shared_ptr<NodeApiClient> client, QString path, QJsonObject body)
{
    const HttpResponse response = co_await client->patchJson(std::move(path), body);
    co_return singleCard(response);
}

// There is no result to return: the deletion counts as done when fetch finishes without throwing.
// The answer is requested as bytes, so an empty body need not be valid JSON.
QCoro::Task<> deleteOneCard(std::shared_ptr<NodeApiClient> client, QString path)
{
    HttpRequestOptions request;
    request.method = "DELETE";
    request.path = std::move(path);
    request.headers = HttpHeaders{{QStringLiteral("Accept"), kJsonType}};
    request.responseType = HttpResponseType::bytes;
    co_await client->httpClient().fetch(std::move(request));
}

// The request body is the raw PDF, which leaves no room for other fields, so the file name travels
// in the query. The answer is JSON and carries the card, read like that of a create or an update.
QCoro::Task<ReportCardRecord> putCardFile(std::shared_ptr<NodeApiClient> client, QString path, QByteArray bytes,
                                          QString fileName)
{
    HttpRequestOptions request;
    request.method = "PUT";
    request.path = std::move(path);
    request.query.insert(QStringLiteral("fileName"), fileName);
    request.headers = HttpHeaders{{QStringLiteral("Content-Type"), kPdfType}, {QStringLiteral("Accept"), kJsonType}};
    request.contentType = kPdfType;
    request.data = bytes;
    request.responseType = HttpResponseType::json;
    const HttpResponse response = co_await client->httpClient().fetch(std::move(request));
    co_return singleCard(response);
}

// Ends in one of three ways: the PDF with a file name, the transport's own exception, or an
// AppException whose text comes from the server or from kInvalidDownload. Whether a review
// revision is given changes the error handling as well as the query.
QCoro::Task<ReportCardBinaryFile> downloadCard(std::shared_ptr<NodeApiClient> client, QString path,
                                               std::optional<qint64> reviewRevision)
{
    HttpRequestOptions request;
    request.method = "GET";
    request.path = std::move(path);
    if (reviewRevision)
        request.query.insert(QStringLiteral("reviewRevision"), *reviewRevision);
    request.headers = HttpHeaders{{QStringLiteral("Accept"), kPdfType}};
    request.responseType = HttpResponseType::bytes;
    request.totalTimeout = ReportCardRepository::kDownloadTotalLimit;

    // Both are declared outside the try block because the code after it needs them: `refusal` is
    // set when the server refused, `bytes` when it answered with something that is not a PDF.
    QByteArray bytes;
    std::optional<QString> refusal;
    try {
        const HttpResponse response = co_await client->httpClient().fetch(std::move(request));
        bytes = response.body;
        // Success is judged by the content and not by the status alone, so an error page sent with
        // a success status is not handed on as a report.
        if (looksLikePdf(bytes))
            co_return ReportCardBinaryFile{reportFileName(response.headers).value_or(QStringLiteral("ReportCard.pdf")),
                                           bytes};
    } catch (const HttpException &error) {
        // A review download keeps the transport error: its caller tells a stale revision apart.
        if (reviewRevision || !error.response())
            throw;
        // Reached only for a plain download that got an answer. An error without a response, such
        // as a lost connection, has no body to read and was rethrown above; a body without a
        // message rethrows the original error too.
        refusal = binaryErrorMessage(error.response()->body);
        if (!refusal)
            throw;
    }
    if (refusal)
        throw AppException(*refusal);
    // Here the request succeeded but the body was no PDF. {"error": "Not ready"} fails with "Not
    // ready"; an HTML page or a blank message falls back to kInvalidDownload. This applies to
    // review downloads as well.
    const QString message = binaryErrorMessage(bytes).value_or(QString());
    throw AppException(message.isEmpty() ? ReportCardRepository::kInvalidDownload : message);
}

} // namespace

const QString ReportCardRepository::kInvalidDownload = QStringLiteral("Report card PDF download was invalid.");
const QString ReportCardRepository::kUnreadableList = QStringLiteral("The report cards could not be read.");

// After construction m_client is never null, which is why client() and the methods use it
// unchecked. The condition is evaluated before the move, so testing and moving the same pointer in
// one expression is well defined.
ReportCardRepository::ReportCardRepository(std::shared_ptr<NodeApiClient> client)
    : m_client(client ? std::move(client) : std::make_shared<NodeApiClient>())
{
}

QCoro::Task<ReportCardListResult> ReportCardRepository::listForStudent(QString studentSlug) const
{
    // The pointer is copied before the first suspension. From then on the call holds its own
    // reference and no longer reads the member, so it can outlast the repository; the other
    // methods begin the same way.
    auto client = m_client;
    co_return co_await listCards(std::move(client), cardsPath(studentSlug.trimmed()));
}

QCoro::Task<ReportCardListResult> ReportCardRepository::listForCentre() const
{
    auto client = m_client;
    co_return co_await listCards(std::move(client), QStringLiteral("/report-cards"));
}

QCoro::Task<> ReportCardRepository::markViewed(ReportCardRecord card, QString studentSlug) const
{
    // This test also guards the dereference of shareVersion below: the code relies on
    // hasNewShare() being true only when a share version is present.
    if (!card.hasNewShare())
        co_return;
    auto client = m_client;
    // Both segments are checked before anything is sent.
    const QString path = cardPath(studentSlug.trimmed(), card.id) + QStringLiteral("/viewed");
    HttpRequestOptions request;
    request.method = "POST";
    request.path = path;
    request.headers = HttpHeaders{{QStringLiteral("Accept"), kJsonType}};
    request.data = json::compact(QJsonObject{{QStringLiteral("shareVersion"), *card.shareVersion}});
    request.contentType = kJsonType;
    // The answer is not read: an empty or plain acknowledgement is as good as a JSON one.
    request.responseType = HttpResponseType::bytes;
    co_await client->httpClient().fetch(std::move(request));
}

QCoro::Task<ReportCardRecord> ReportCardRepository::create(QString reportType, QMap<QString, QString> reviewFields,
                                                           QString source, std::optional<QString> sourceEvaluationSlug,
                                                           std::optional<QString> studentName, QString studentSlug,
                                                           std::optional<QString> term, QString title,
                                                           std::optional<qint64> year, std::optional<QString> fileName,
                                                           std::optional<QString> sourceSessionId) const
{
    auto client = m_client;
    // These keys are sent on each create, with the title, type and source exactly as given, even
    // when empty. The status, visibility and review flags are fixed here, so no argument can
    // create a card that parents already see.
    QJsonObject body{
        {QStringLiteral("title"), title},
        {QStringLiteral("reportType"), reportType},
        {QStringLiteral("visibleToParents"), false},
        {QStringLiteral("status"), QStringLiteral("draft")},
        {QStringLiteral("source"), source},
        {QStringLiteral("reviewManaged"), true},
        {QStringLiteral("reviewFields"), reviewFieldsJson(reviewFields)},
    };
    // Sent untouched whenever it is given, even if empty, whereas the values passed through
    // insertTrimmed are dropped when blank.
    if (sourceSessionId)
        body.insert(QStringLiteral("sourceSessionId"), *sourceSessionId);
    insertTrimmed(body, QStringLiteral("term"), term);
    if (year)
        body.insert(QStringLiteral("year"), *year);
    insertTrimmed(body, QStringLiteral("sourceEvaluationSlug"), sourceEvaluationSlug);
    insertTrimmed(body, QStringLiteral("fileName"), fileName);
    insertTrimmed(body, QStringLiteral("studentName"), studentName);
    co_return co_await postCard(std::move(client), cardsPath(studentSlug.trimmed()), std::move(body));
}

// Builds a partial change: nullopt leaves a key out, while a given value is sent as it is. A term
// of "" therefore reaches the server as an empty string, where create would drop it. With no
// values at all the request still goes out, with an empty object.
QCoro::Task<ReportCardRecord> ReportCardRepository::update(QString reportCardId, QString studentSlug,
                                                           std::optional<QMap<QString, QString>> reviewFields,
                                                           std::optional<QString> status, std::optional<QString> term,
                                                           std::optional<QString> title,
                                                           std::optional<bool> visibleToParents,
                                                           std::optional<qint64> year) const
{
    auto client = m_client;
    QJsonObject body;
    // An empty map is still a given value and sends "reviewFields" as {}, which differs from not
    // mentioning the key.
    if (reviewFields)
        body.insert(QStringLiteral("reviewFields"), reviewFieldsJson(*reviewFields));
    if (title)
        body.insert(QStringLiteral("title"), *title);
    if (term)
        body.insert(QStringLiteral("term"), *term);
    if (year)
        body.insert(QStringLiteral("year"), *year);
    if (visibleToParents)
        body.insert(QStringLiteral("visibleToParents"), *visibleToParents);
    if (status)
        body.insert(QStringLiteral("status"), *status);
    co_return co_await patchCard(std::move(client), cardPath(studentSlug.trimmed(), reportCardId.trimmed()),
                                 std::move(body));
}

QCoro::Task<> ReportCardRepository::deleteCard(QString reportCardId, QString studentSlug) const
{
    auto client = m_client;
    co_await deleteOneCard(std::move(client), cardPath(studentSlug.trimmed(), reportCardId.trimmed()));
}

// The card must exist first, since its id is part of the path; create supplies that id. The
// returned record is the server's view of the card after the upload.
QCoro::Task<ReportCardRecord> ReportCardRepository::uploadPdf(QByteArray bytes, QString fileName,
                                                              QString reportCardId, QString studentSlug) const
{
    auto client = m_client;
    co_return co_await putCardFile(std::move(client),
                                   cardPath(studentSlug.trimmed(), reportCardId.trimmed()) + QStringLiteral("/file"),
                                   std::move(bytes), std::move(fileName));
}

// False means share with parents, not reject. The request names the revision of the record the
// caller holds, so the action refers to the content that was looked at and not to whatever is
// newest.
QCoro::Task<ReportCardRecord> ReportCardRepository::reviewAction(QString studentSlug, ReportCardRecord record,
                                                                 bool approve) const
{
    auto client = m_client;
    const QString action = approve ? QStringLiteral("/approve") : QStringLiteral("/share-to-parents");
    co_return co_await postCard(std::move(client), cardPath(studentSlug, record.id) + action,
                                QJsonObject{{QStringLiteral("revision"), record.contentRevision}});
}

// Passing a revision asks for that version and makes a refusal surface as HttpException, so review
// callers must catch that type; other callers usually see AppException.
QCoro::Task<ReportCardBinaryFile> ReportCardRepository::downloadPdf(QString reportCardId, QString studentSlug,
                                                                    std::optional<qint64> reviewRevision) const
{
    auto client = m_client;
    co_return co_await downloadCard(std::move(client),
                                    cardPath(studentSlug.trimmed(), reportCardId.trimmed()) + QStringLiteral("/download"),
                                    reviewRevision);
}

// All callers share this instance and, through it, one NodeApiClient.
ReportCardRepository &reportCardRepositoryProvider()
{
    // Never destroyed: calls may still be running while the process ends.
    static auto *repository = new ReportCardRepository();
    return *repository;
}
