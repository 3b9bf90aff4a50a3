/*
 * Sends evaluation requests to the node API and turns the answers into records or failures. An
 * operation builds its slugs and body, starts request(), and hands the resulting task to a static
 * helper that awaits it and reads the JSON through zentaro_read. The real work is in exchange(),
 * which runs on its own copy of the setup. It notes the session revision before its first
 * suspension and compares it after the token read and after the answer, so nothing crosses an
 * account change. Failures travel inside the task and surface where it is awaited.
 */
#include "features/assessments/zentaro_student/zentaro_student_api.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/async.h"
#include "backend/auth/device_id_service.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "platform/plain_http_client.h"
#include "core/utils/uri_component.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

const QString ZentaroStudentApi::kSignInAgain = QStringLiteral("Sign in again to continue.");
const QString ZentaroStudentApi::kSessionMissing = QStringLiteral("Your app session is missing. Please sign in again.");
const QString ZentaroStudentApi::kUnreachable =
    QStringLiteral("Evaluations could not be reached. Your saved Kestrova history is still available.");
// Used for unanswered requests other than GET: the service may have carried out the change
// although no answer came back.
const QString ZentaroStudentApi::kSaveUnconfirmed =
    QStringLiteral("The save could not be confirmed. Refresh the evaluation list before creating another.");
const QString ZentaroStudentApi::kUnreadable = QStringLiteral("The evaluation response could not be read.");
const QString ZentaroStudentApi::kRequestFailed = QStringLiteral("The evaluation request failed.");
const QString ZentaroStudentApi::kReplacementUnavailable = QStringLiteral(
    "Updating an existing evaluation is not available from this server yet. Your saved assessment is retained.");
// Accompanies kSaveUnconfirmed for POST only, so a caller can tell an uncertain create from an
// uncertain update or delete.
const QString ZentaroStudentApi::kCreateUnconfirmedCode = QStringLiteral("EVALUATION_CREATE_UNCONFIRMED");

namespace {
// Both parts must hold: an unchanged revision is not enough while the session scope is not steady.
bool zentaroSessionCurrent(int revision)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

// The charset parameter of a content type; empty when it names none.
QString zentaroCharsetOf(const QString &contentType)
{
    // Takes the name with or without quotes and stops at a quote, semicolon or space: both
    // charset=utf-8 and charset="utf-8"; x=1 give utf-8.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The answer as a JSON object, decoded in the charset its content type declares (UTF-8 when it
// declares none); none when it cannot be read.
std::optional<QJsonObject> zentaroAnswerObject(const QByteArray &body, const QString &contentType)
{
    QString charset = zentaroCharsetOf(contentType);
    if (charset.isEmpty())
        charset = QStringLiteral("UTF-8");
    // A charset name that Qt has no decoder for makes the decoder invalid, and the answer then
    // counts as unreadable.
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return std::nullopt;
    // The decoding happens during this conversion to QString, so hasError() means something only
    // after it.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    // The parser accepts UTF-8 only, hence the second encoding. An empty body, an array or a bare
    // value gives no object.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
} // namespace

ZentaroStudentApi::ZentaroStudentApi(std::shared_ptr<PlainHttpClient> httpClient, std::optional<TokenStore> tokenStore,
                                     std::chrono::milliseconds timeLimit)
    : m_setup{std::make_shared<KestrovaAuthenticatedClient>(std::move(httpClient)),
              tokenStore ? std::move(*tokenStore) : TokenStore(), timeLimit}
{
}

ZentaroStudentApi::~ZentaroStudentApi() = default;

// Not a coroutine itself: it copies m_setup into the exchange, whose task therefore never touches
// this object again.
QCoro::Task<QJsonObject> ZentaroStudentApi::request(QString slug, std::optional<QString> evaluationSlug, QByteArray method,
                                                    std::optional<QJsonObject> body)
{
    return exchange(m_setup, std::move(slug), std::move(evaluationSlug), std::move(method), std::move(body));
}

QCoro::Task<QJsonObject> ZentaroStudentApi::exchange(Setup setup, QString slug, std::optional<QString> evaluationSlug,
                                                     QByteArray method, std::optional<QJsonObject> body)
{
    // Both ids become one path segment each; "." and ".." are refused before anything is sent.
    QString url = AppConfig::cloudApiOrigin() + QStringLiteral("/v1/app/students/") + encodePathSegment(slug)
                  + QStringLiteral("/zentaro-evaluations");
    // Without an evaluation slug the address is the learner's whole collection; with one it is
    // that single evaluation.
    if (evaluationSlug)
        url += QLatin1Char('/') + encodePathSegment(*evaluationSlug);

    // Must be read before the first co_await; taken later, it could already belong to another
    // account and the comparisons below would prove nothing.
    const int revision = SessionScopeChanges::revision();
    if (!SessionScopeChanges::steady())
        throw StudentApiFailure(kSignInAgain);
    const QString deviceId = DeviceIdService::getDeviceId();
    const std::optional<QString> token = co_await setup.tokens.readNodeToken();
    // This 401 is made here, without a request, so a missing token looks to callers like a refusal
    // by the service.
    if (!token || token->isEmpty())
        throw StudentApiFailure(kSessionMissing, 401);
    // The account may have changed while the token was being read; stopping here keeps a request
    // from going out with a token of the earlier session.
    if (!zentaroSessionCurrent(revision))
        throw SessionChangedError();

    HttpRequestOptions options;
    options.method = method;
    options.path = url;
    options.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token}};
    if (!deviceId.isEmpty())
        options.headers.set(QStringLiteral("x-device-id"), deviceId);
    if (body) {
        options.contentType = QStringLiteral("application/json; charset=utf-8");
        options.data = QVariant::fromValue(QJsonDocument(*body).toJson(QJsonDocument::Compact));
    } else {
        options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    }
    options.responseType = HttpResponseType::bytes;
    // Accepts every status, because the code below reads the message, code and field errors of a
    // refusal itself.
    options.validateStatus = [](int) { return true; };
    options.sendTimeout = setup.timeLimit;
    options.receiveTimeout = setup.timeLimit;
    options.totalTimeout = setup.timeLimit;
    // The options and the time-limit callback both get this token, so that running out of time
    // also cancels the send.
    HttpCancelToken cancel;
    options.cancelToken = cancel;

    HttpResponse response;
    // Any exception from the send or the time limit counts as no answer; its type is dropped and
    // the method alone decides the failure below.
    bool sent = true;
    try {
        response = co_await withTimeLimit(setup.client->send(std::move(options)), setup.timeLimit,
                                          QStringLiteral("zentaro evaluations"), [cancel]() mutable { cancel.cancel(); });
    } catch (...) {
        sent = false;
    }
    if (!sent) {
        qCInfo(lcSync).noquote() << "[zentaro] evaluation request" << method << "was not answered";
        // A GET changes nothing, so it is simply reported as unreachable. For the other methods
        // the outcome is unknown and the message must not claim that the save failed.
        if (method == "GET")
            throw StudentApiFailure(kUnreachable);
        throw StudentApiFailure(kSaveUnconfirmed, std::nullopt,
                                method == "POST" ? std::optional<QString>(kCreateUnconfirmedCode) : std::nullopt);
    }
    // Comes before the body is read, so neither the data nor the error text of an earlier session
    // is delivered.
    if (!zentaroSessionCurrent(revision))
        throw SessionChangedError();

    // Runs before the status is looked at: a 500 with an HTML body ends as kUnreadable without a
    // status code, and a 2xx answer needs a JSON object too.
    const std::optional<QJsonObject> answer =
        zentaroAnswerObject(response.body, response.headers.value(QStringLiteral("Content-Type")));
    if (!answer)
        throw StudentApiFailure(kUnreadable);
    const int status = response.statusCode;
    if (status >= 200 && status <= 299)
        co_return *answer;
    const QJsonValue message = answer->value(QStringLiteral("message"));
    const QJsonValue code = answer->value(QStringLiteral("code"));
    // For example, status 422 with {"message":"Check","errors":{"grade":["Too high"]}} gives the
    // message "Check", status 422, no code and one field entry. A message that is not a string is
    // replaced by kRequestFailed.
    throw StudentApiFailure(message.isString() ? message.toString() : kRequestFailed, status,
                            code.isString() ? std::optional<QString>(code.toString()) : std::nullopt,
                            zentaro_read::fieldErrors(answer->value(QStringLiteral("errors"))));
}

QCoro::Task<EvaluationIndex> ZentaroStudentApi::list(QString slug)
{
    return listWith(request(std::move(slug)));
}

QCoro::Task<StudentEvaluation> ZentaroStudentApi::show(QString slug, QString evaluationSlug)
{
    return itemOf(request(std::move(slug), std::move(evaluationSlug)));
}

// The values go under "fields" beside the request id, unlike update(), which sends them as the
// whole body.
QCoro::Task<StudentEvaluation> ZentaroStudentApi::create(QString slug, QString requestId, QJsonObject values)
{
    const QJsonObject body{{QStringLiteral("requestId"), requestId}, {QStringLiteral("fields"), values}};
    return itemOf(request(std::move(slug), std::nullopt, "POST", body));
}

QCoro::Task<StudentEvaluation> ZentaroStudentApi::update(QString slug, QString evaluationSlug, QJsonObject values)
{
    return itemOf(request(std::move(slug), std::move(evaluationSlug), "PATCH", std::move(values)));
}

// The content of the answer is ignored, but it must still pass exchange() as a JSON object with a
// 2xx status.
QCoro::Task<> ZentaroStudentApi::deleteEvaluation(QString slug, QString evaluationSlug)
{
    return ignoreAnswer(request(std::move(slug), std::move(evaluationSlug), "DELETE"));
}

QCoro::Task<EvaluationReplacementPreview> ZentaroStudentApi::previewReplacement(QString slug, QString evaluationSlug)
{
    // A separate copy is needed because evaluationSlug is moved into the request within the same
    // call, and the order in which arguments are evaluated is not fixed.
    QString asked = evaluationSlug;
    return previewOf(request(std::move(slug), std::move(evaluationSlug)), std::move(asked));
}

// Like the other helpers, takes the task by value so that it lives in the coroutine's own frame; a
// failed request is rethrown at the co_await.
QCoro::Task<EvaluationIndex> ZentaroStudentApi::listWith(QCoro::Task<QJsonObject> answer)
{
    const QJsonObject object = co_await std::move(answer);
    co_return zentaro_read::evaluationIndex(object);
}

QCoro::Task<StudentEvaluation> ZentaroStudentApi::itemOf(QCoro::Task<QJsonObject> answer)
{
    const QJsonObject object = co_await std::move(answer);
    co_return zentaro_read::evaluationItem(object);
}

QCoro::Task<> ZentaroStudentApi::ignoreAnswer(QCoro::Task<QJsonObject> answer)
{
    co_await std::move(answer);
}

QCoro::Task<EvaluationReplacementPreview> ZentaroStudentApi::previewOf(QCoro::Task<QJsonObject> answer,
                                                                        QString evaluationSlug)
{
    const QJsonObject object = co_await std::move(answer);
    EvaluationReplacementPreview preview;
    preview.item = zentaro_read::evaluationItem(object);
    const QJsonValue fingerprint = object.value(QStringLiteral("replacementFingerprint"));
    // The item must be the one asked for and the fingerprint well formed, otherwise a confirmation
    // could apply to another evaluation. A malformed item has already failed with FormatException
    // above.
    if (preview.item.evaluationSlug != evaluationSlug || !zentaro_read::isReplacementFingerprint(fingerprint))
        throw StudentApiFailure(kReplacementUnavailable);
    preview.replacementFingerprint = fingerprint.toString();
    co_return preview;
}
