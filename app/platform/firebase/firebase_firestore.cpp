#include "platform/firebase/firebase_firestore.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/http_client.h"
#include "core/utils/uri_component.h"

#include <QJsonObject>
#include <QSet>

#include <exception>
#include <QTimer>
#include <QUrl>

// Helpers sit in a named namespace of their own: this file shares a unity batch with the other
// Firebase layers.
namespace {
namespace firestore_rest {
QString s_settingsFailure;
std::chrono::milliseconds s_requestLimit = FirebaseFirestore::kRequestLimit;

const QString kFirestorePlugin = QStringLiteral("cloud_firestore");

FirebaseException firestoreError(const QString &code, const QString &message)
{
    return FirebaseException(kFirestorePlugin, code, message);
}

// The statuses Firestore answers with. Anything else in a body is not trusted into an error's
// code or text: callers search those texts for words that switch features off.
constexpr QLatin1String kFirestoreStatuses[] = {
    QLatin1String("CANCELLED"),           QLatin1String("UNKNOWN"),           QLatin1String("INVALID_ARGUMENT"),
    QLatin1String("DEADLINE_EXCEEDED"),   QLatin1String("NOT_FOUND"),         QLatin1String("ALREADY_EXISTS"),
    QLatin1String("PERMISSION_DENIED"),   QLatin1String("RESOURCE_EXHAUSTED"), QLatin1String("FAILED_PRECONDITION"),
    QLatin1String("ABORTED"),             QLatin1String("OUT_OF_RANGE"),      QLatin1String("UNIMPLEMENTED"),
    QLatin1String("INTERNAL"),            QLatin1String("UNAVAILABLE"),       QLatin1String("DATA_LOSS"),
    QLatin1String("UNAUTHENTICATED"),
};

QString statusOfHttpCode(int httpStatus)
{
    switch (httpStatus) {
    case 400: return QStringLiteral("INVALID_ARGUMENT");
    case 401: return QStringLiteral("UNAUTHENTICATED");
    case 403: return QStringLiteral("PERMISSION_DENIED");
    case 404: return QStringLiteral("NOT_FOUND");
    case 409: return QStringLiteral("ABORTED");
    case 429: return QStringLiteral("RESOURCE_EXHAUSTED");
    case 499: return QStringLiteral("CANCELLED");
    case 500: return QStringLiteral("INTERNAL");
    case 501: return QStringLiteral("UNIMPLEMENTED");
    case 503: return QStringLiteral("UNAVAILABLE");
    case 504: return QStringLiteral("DEADLINE_EXCEEDED");
    default: return QStringLiteral("UNKNOWN");
    }
}

// The Firestore status of a refusal: the body's own when it is one of the known ones, else the
// one its HTTP status stands for.
QString firestoreStatusOf(const HttpResponse &response)
{
    const QString status =
        response.json().toObject().value(QLatin1String("error")).toObject().value(QLatin1String("status")).toString();
    for (const QLatin1String known : kFirestoreStatuses) {
        if (status == known)
            return status;
    }
    return statusOfHttpCode(response.statusCode);
}

[[noreturn]] void throwRefusal(const QByteArray &method, const QString &path, const HttpResponse &response)
{
    const QString status = firestoreStatusOf(response);
    // The server's own wording goes to the debug log only.
    qCDebug(lcPlatform).noquote() << "[firestore]" << method << path << "->" << response.statusCode << status
                                  << response.json().toObject().value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    throw firestoreError(status.toLower().replace(QLatin1Char('_'), QLatin1Char('-')),
                         QStringLiteral("HTTP %1 %2").arg(response.statusCode).arg(status));
}

[[noreturn]] void throwUnreadable(const HttpResponse &response, const QString &what)
{
    throw firestoreError(QStringLiteral("unknown"),
                         QStringLiteral("HTTP %1 with an unreadable %2").arg(response.statusCode).arg(what));
}

bool isSuccess(const HttpResponse &response)
{
    return response.statusCode >= 200 && response.statusCode < 300;
}

// ---- paths ----

// The reason a segment is refused, or empty. The segment itself never goes into an error text.
QString segmentFault(const QString &segment)
{
    if (segment.isEmpty())
        return QStringLiteral("is empty");
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return QStringLiteral("is \".\" or \"..\"");
    if (segment.contains(QLatin1Char('/')))
        return QStringLiteral("holds \"/\"");
    if (segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
        return QStringLiteral("is a reserved name (__...__)");
    return {};
}

enum class PathKind { document, collection };

// The path below the project's documents: each segment checked and encoded on its own.
QString encodedPath(const QStringList &segments, PathKind kind)
{
    const bool even = segments.size() % 2 == 0;
    if (segments.isEmpty() || even != (kind == PathKind::document))
        throw firestoreError(QStringLiteral("invalid-argument"),
                             kind == PathKind::document
                                 ? QStringLiteral("A document path needs an even, non-zero number of segments (got %1).").arg(segments.size())
                                 : QStringLiteral("A collection path needs an odd number of segments (got %1).").arg(segments.size()));
    QStringList encoded;
    encoded.reserve(segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString fault = segmentFault(segments.at(i));
        if (!fault.isEmpty())
            throw firestoreError(QStringLiteral("invalid-argument"),
                                 QStringLiteral("Path segment %1 of %2 %3.").arg(i + 1).arg(segments.size()).arg(fault));
        encoded.append(encodeUriComponent(segments.at(i)));
    }
    return encoded.join(QLatin1Char('/'));
}

QString documentsRoot()
{
    const QString projectId = FirebaseApp::app().options().projectId;
    return AppConfig::firestoreBase() + QStringLiteral("/projects/") + encodeUriComponent(projectId)
        + QStringLiteral("/databases/(default)/documents");
}

FirestoreDocument documentFrom(const QJsonValue &value, const HttpResponse &response)
{
    std::optional<FirestoreDocument> document = FirestoreCodec::documentFromJson(value);
    if (!document)
        throwUnreadable(response, QStringLiteral("document"));
    return std::move(*document);
}

// ---- requests ----

// The bearer of the signed-in Firebase user, or none when nobody is signed in.
QCoro::Task<std::optional<QString>> signedInIdToken()
{
    const FirebaseAuth auth = FirebaseAuth::instance();
    try {
        const std::optional<FirebaseUser> user = co_await auth.currentUser();
        if (!user)
            co_return std::nullopt;
        const QString token = co_await auth.getIdToken(*user);
        co_return token;
    } catch (const FirebaseAuthException &error) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firestore] no ID token:" << error.code();
        if (error.code() == QLatin1String("network-request-failed"))
            throw firestoreError(QStringLiteral("unavailable"), QStringLiteral("The signed-in user's ID token could not be refreshed."));
        throw firestoreError(QStringLiteral("unauthenticated"), QStringLiteral("The signed-in user's ID token is no longer valid."));
    } catch (const AppException &error) {
        qCWarning(lcPlatform).noquote() << "⚠️ [firestore] the signed-in user could not be read:" << error.toString();
        throw firestoreError(QStringLiteral("unavailable"), QStringLiteral("The signed-in user could not be read."));
    }
}

// Sends one request and answers with the server's response, whatever its status. Transport
// failures become FirebaseExceptions here.
QCoro::Task<HttpResponse> sendToFirestore(QByteArray method, QString url, QVariant body, std::chrono::milliseconds limit,
                                          std::optional<FirestoreBearer> bearer = std::nullopt)
{
    HttpBaseOptions options;
    options.followRedirects = false;
    options.validateStatus = [](int) { return true; };
    options.responseType = HttpResponseType::json;
    HttpClient client(std::move(options));

    HttpRequestOptions request;
    request.method = method;
    request.path = url;
    request.data = std::move(body);
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    if (!bearer)
        bearer = FirestoreBearer{co_await signedInIdToken()};
    if (bearer->idToken)
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer->idToken);

    // One limit for the whole exchange, however slowly the answer trickles in.
    HttpCancelToken deadline;
    request.cancelToken = deadline;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool expired = false;
    QObject::connect(&timer, &QTimer::timeout, &timer, [deadline, &expired]() mutable {
        expired = true;
        deadline.cancel(QStringLiteral("request limit"));
    });
    timer.start(std::max(limit, std::chrono::milliseconds(0)));

    const QString path = detail::loggablePath(url);
    try {
        HttpResponse response = co_await client.fetch(std::move(request));
        co_return response;
    } catch (const HttpException &error) {
        qCDebug(lcPlatform).noquote() << "[firestore]" << method << path << "failed:" << error.toString();
        switch (error.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            throw firestoreError(QStringLiteral("deadline-exceeded"), QStringLiteral("No answer within %1 ms.").arg(limit.count()));
        case HttpErrorKind::cancel:
            if (expired)
                throw firestoreError(QStringLiteral("deadline-exceeded"), QStringLiteral("No answer within %1 ms.").arg(limit.count()));
            throw firestoreError(QStringLiteral("cancelled"), QStringLiteral("The request was cancelled."));
        case HttpErrorKind::connectionError:
        case HttpErrorKind::badResponse:
        case HttpErrorKind::tooLarge:
        case HttpErrorKind::unknown:
            break;
        }
        throw firestoreError(QStringLiteral("unavailable"), QStringLiteral("Cloud Firestore could not be reached."));
    }
}

QCoro::Task<std::optional<FirestoreDocument>> fetchDocument(QStringList segments, std::chrono::milliseconds limit,
                                                            QString transaction = {})
{
    QString url = documentsRoot() + QLatin1Char('/') + encodedPath(segments, PathKind::document);
    if (!transaction.isEmpty())
        url += QStringLiteral("?transaction=") + QString::fromLatin1(QUrl::toPercentEncoding(transaction));
    const HttpResponse response = co_await sendToFirestore("GET", url, {}, limit);
    if (isSuccess(response))
        co_return documentFrom(response.json(), response);
    if (response.statusCode == 404 && firestoreStatusOf(response) == QLatin1String("NOT_FOUND"))
        co_return std::nullopt;
    throwRefusal("GET", detail::loggablePath(url), response);
}

QCoro::Task<QList<FirestoreDocument>> fetchCollection(QStringList segments, std::chrono::milliseconds limit)
{
    const QString collectionUrl = documentsRoot() + QLatin1Char('/') + encodedPath(segments, PathKind::collection);
    QList<FirestoreDocument> documents;
    QString pageToken;
    QSet<QString> seenTokens;
    for (;;) {
        QString url = collectionUrl + QStringLiteral("?pageSize=%1").arg(FirebaseFirestore::kListPageSize);
        if (!pageToken.isEmpty())
            url += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
        const HttpResponse response = co_await sendToFirestore("GET", url, {}, limit);
        if (!isSuccess(response))
            throwRefusal("GET", detail::loggablePath(collectionUrl), response);
        const QJsonValue body = response.json();
        const QJsonValue page = body.toObject().value(QLatin1String("documents"));
        const QJsonValue next = body.toObject().value(QLatin1String("nextPageToken"));
        if (!body.isObject() || !(page.isUndefined() || page.isArray()) || !(next.isUndefined() || next.isString()))
            throwUnreadable(response, QStringLiteral("listing"));
        const QJsonArray entries = page.toArray();
        for (const QJsonValue &entry : entries)
            documents.append(documentFrom(entry, response));
        pageToken = next.toString();
        if (pageToken.isEmpty())
            break;
        // A server that hands out a token twice would keep this loop going for ever.
        if (seenTokens.contains(pageToken))
            throwUnreadable(response, QStringLiteral("listing (a page token came back)"));
        seenTokens.insert(pageToken);
    }
    co_return documents;
}

QCoro::Task<QList<FirestoreDocument>> fetchQuery(QStringList parentSegments, QString collectionId,
                                                 QList<std::pair<QString, QVariant>> filters,
                                                 std::chrono::milliseconds limit, bool namesOnly = false)
{
    // Checked as the collection's path, so every segment passes the same rules.
    encodedPath(parentSegments + QStringList{collectionId}, PathKind::collection);
    const QString url = documentsRoot()
        + (parentSegments.isEmpty() ? QString() : QLatin1Char('/') + encodedPath(parentSegments, PathKind::document))
        + QStringLiteral(":runQuery");
    QJsonArray fieldFilters;
    for (const auto &[field, value] : std::as_const(filters)) {
        QJsonObject encoded;
        try {
            encoded = FirestoreCodec::encodeValue(value);
        } catch (const AppException &error) {
            throw firestoreError(QStringLiteral("invalid-argument"), error.message());
        }
        fieldFilters.append(QJsonObject{{QStringLiteral("fieldFilter"),
                                         QJsonObject{{QStringLiteral("field"),
                                                      QJsonObject{{QStringLiteral("fieldPath"), FirestoreCodec::fieldPathSegment(field)}}},
                                                     {QStringLiteral("op"), QStringLiteral("EQUAL")},
                                                     {QStringLiteral("value"), encoded}}}});
    }
    QJsonObject query{{QStringLiteral("from"), QJsonArray{QJsonObject{{QStringLiteral("collectionId"), collectionId}}}}};
    if (!fieldFilters.isEmpty())
        query.insert(QStringLiteral("where"),
                     QJsonObject{{QStringLiteral("compositeFilter"),
                                  QJsonObject{{QStringLiteral("op"), QStringLiteral("AND")}, {QStringLiteral("filters"), fieldFilters}}}});
    if (namesOnly)
        query.insert(QStringLiteral("select"),
                     QJsonObject{{QStringLiteral("fields"),
                                  QJsonArray{QJsonObject{{QStringLiteral("fieldPath"), QStringLiteral("__name__")}}}}});
    const HttpResponse response =
        co_await sendToFirestore("POST", url, QJsonObject{{QStringLiteral("structuredQuery"), query}}, limit);
    if (!isSuccess(response))
        throwRefusal("POST", detail::loggablePath(url), response);
    const QJsonValue body = response.json();
    if (!body.isArray())
        throwUnreadable(response, QStringLiteral("query"));
    QList<FirestoreDocument> documents;
    for (const QJsonValue &entry : body.toArray()) {
        // Entries without a document only report progress.
        const QJsonValue document = entry.toObject().value(QLatin1String("document"));
        if (!document.isUndefined())
            documents.append(documentFrom(document, response));
    }
    co_return documents;
}

QCoro::Task<> writeMerged(QStringList segments, QVariantMap data, std::chrono::milliseconds limit)
{
    const QString documentUrl = documentsRoot() + QLatin1Char('/') + encodedPath(segments, PathKind::document);
    QJsonObject fields;
    try {
        fields = FirestoreCodec::encodeFields(data);
    } catch (const AppException &error) {
        throw firestoreError(QStringLiteral("invalid-argument"), error.message());
    }
    const QStringList paths = FirestoreCodec::leafFieldPaths(data);

    QStringList query;
    for (const QString &path : std::as_const(paths))
        query.append(QStringLiteral("updateMask.fieldPaths=") + QString::fromLatin1(QUrl::toPercentEncoding(path)));
    // Without a mask the server would replace the whole document: with nothing to write, only
    // create the document when it is missing.
    if (paths.isEmpty())
        query.append(QStringLiteral("currentDocument.exists=false"));
    const QString url = documentUrl + QLatin1Char('?') + query.join(QLatin1Char('&'));

    const HttpResponse response =
        co_await sendToFirestore("PATCH", url, QJsonObject{{QStringLiteral("fields"), fields}}, limit);
    if (isSuccess(response))
        co_return;
    if (paths.isEmpty() && firestoreStatusOf(response) == QLatin1String("ALREADY_EXISTS"))
        co_return;
    throwRefusal("PATCH", detail::loggablePath(documentUrl), response);
}

QCoro::Task<> removeDocument(QStringList segments, std::chrono::milliseconds limit)
{
    const QString url = documentsRoot() + QLatin1Char('/') + encodedPath(segments, PathKind::document);
    const HttpResponse response = co_await sendToFirestore("DELETE", url, {}, limit);
    if (isSuccess(response) || (response.statusCode == 404 && firestoreStatusOf(response) == QLatin1String("NOT_FOUND")))
        co_return;
    throwRefusal("DELETE", detail::loggablePath(url), response);
}

// ---- transactions ----

// The full resource name of a document, as commit bodies name it.
QString documentName(const QStringList &segments)
{
    encodedPath(segments, PathKind::document);
    return QStringLiteral("projects/") + FirebaseApp::app().options().projectId
        + QStringLiteral("/databases/(default)/documents/") + segments.join(QLatin1Char('/'));
}

QCoro::Task<QString> beginTransaction(std::optional<QString> retrying, std::chrono::milliseconds limit)
{
    const QString url = documentsRoot() + QStringLiteral(":beginTransaction");
    QJsonObject readWrite;
    if (retrying)
        readWrite.insert(QStringLiteral("retryTransaction"), *retrying);
    const QJsonObject body{{QStringLiteral("options"), QJsonObject{{QStringLiteral("readWrite"), readWrite}}}};
    const HttpResponse response = co_await sendToFirestore("POST", url, body, limit);
    if (!isSuccess(response))
        throwRefusal("POST", detail::loggablePath(url), response);
    const QString id = response.json().toObject().value(QLatin1String("transaction")).toString();
    if (id.isEmpty())
        throwUnreadable(response, QStringLiteral("transaction"));
    co_return id;
}

QCoro::Task<> commitTransaction(QString id, QJsonArray writes, std::chrono::milliseconds limit,
                                std::optional<FirestoreBearer> bearer = std::nullopt)
{
    const QString url = documentsRoot() + QStringLiteral(":commit");
    QJsonObject body{{QStringLiteral("writes"), writes}};
    if (!id.isEmpty())
        body.insert(QStringLiteral("transaction"), id);
    const HttpResponse response = co_await sendToFirestore("POST", url, body, limit, std::move(bearer));
    if (!isSuccess(response))
        throwRefusal("POST", detail::loggablePath(url), response);
}

// Frees the server's locks early; the server drops an unfinished transaction by itself anyway.
QCoro::Task<> rollbackTransaction(QString id, std::chrono::milliseconds limit)
{
    const QString url = documentsRoot() + QStringLiteral(":rollback");
    try {
        const HttpResponse response =
            co_await sendToFirestore("POST", url, QJsonObject{{QStringLiteral("transaction"), id}}, limit);
        if (!isSuccess(response))
            qCDebug(lcPlatform).noquote() << "[firestore] rollback refused:" << response.statusCode;
    } catch (const AppException &error) {
        qCDebug(lcPlatform).noquote() << "[firestore] rollback failed:" << error.toString();
    }
}

// One merge write of a commit: the leaves of `data` under an update mask, and each field of
// `serverTimeFields` set to the server's time of the commit.
QJsonObject mergeWrite(const QStringList &segments, const QVariantMap &data, const QStringList &serverTimeFields)
{
    QJsonObject fields;
    try {
        fields = FirestoreCodec::encodeFields(data);
    } catch (const AppException &error) {
        throw firestoreError(QStringLiteral("invalid-argument"), error.message());
    }
    QJsonArray mask;
    for (const QString &path : FirestoreCodec::leafFieldPaths(data))
        mask.append(path);
    QJsonArray transforms;
    for (const QString &field : serverTimeFields) {
        if (field.isEmpty() || data.contains(field))
            throw firestoreError(QStringLiteral("invalid-argument"),
                                 QStringLiteral("A server time field must be named once and hold no value."));
        transforms.append(QJsonObject{{QStringLiteral("fieldPath"), FirestoreCodec::fieldPathSegment(field)},
                                      {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
    }
    QJsonObject write{{QStringLiteral("update"), QJsonObject{{QStringLiteral("name"), documentName(segments)},
                                                             {QStringLiteral("fields"), fields}}},
                      {QStringLiteral("updateMask"), QJsonObject{{QStringLiteral("fieldPaths"), mask}}}};
    if (!transforms.isEmpty())
        write.insert(QStringLiteral("updateTransforms"), transforms);
    return write;
}

bool isContended(const FirebaseException &error)
{
    return error.plugin() == kFirestorePlugin && error.code() == QLatin1String("aborted");
}
} // namespace firestore_rest
} // namespace

QCoro::Task<std::optional<FirestoreDocument>> FirestoreTransaction::get(QStringList segments) const
{
    return firestore_rest::fetchDocument(std::move(segments), m_limit, m_id);
}

void FirestoreTransaction::setMerge(const QStringList &segments, const QVariantMap &data, const QStringList &serverTimeFields)
{
    m_writes.append(firestore_rest::mergeWrite(segments, data, serverTimeFields));
}

QCoro::Task<QList<FirestoreDocument>> FirebaseFirestore::runQuery(QStringList parentSegments, QString collectionId,
                                                                  QList<std::pair<QString, QVariant>> equalityFilters) const
{
    return firestore_rest::fetchQuery(std::move(parentSegments), std::move(collectionId), std::move(equalityFilters),
                                      firestore_rest::s_requestLimit);
}

QCoro::Task<QList<FirestoreDocument>> FirebaseFirestore::runQueryNames(QStringList parentSegments, QString collectionId,
                                                                       QList<std::pair<QString, QVariant>> equalityFilters) const
{
    return firestore_rest::fetchQuery(std::move(parentSegments), std::move(collectionId), std::move(equalityFilters),
                                      firestore_rest::s_requestLimit, true);
}

void FirestoreWriteBatch::set(const QStringList &segments, const QVariantMap &data)
{
    QJsonObject fields;
    try {
        fields = FirestoreCodec::encodeFields(data);
    } catch (const AppException &error) {
        throw firestore_rest::firestoreError(QStringLiteral("invalid-argument"), error.message());
    }
    // Without an update mask the commit replaces the whole document.
    m_writes.append(QJsonObject{{QStringLiteral("update"), QJsonObject{{QStringLiteral("name"), firestore_rest::documentName(segments)},
                                                                       {QStringLiteral("fields"), fields}}}});
}

void FirestoreWriteBatch::setMerge(const QStringList &segments, const QVariantMap &data, const QStringList &serverTimeFields)
{
    m_writes.append(firestore_rest::mergeWrite(segments, data, serverTimeFields));
}

void FirestoreWriteBatch::deleteDocument(const QStringList &segments)
{
    m_writes.append(QJsonObject{{QStringLiteral("delete"), firestore_rest::documentName(segments)}});
}

QCoro::Task<> FirebaseFirestore::commit(FirestoreWriteBatch batch, std::optional<FirestoreBearer> bearer) const
{
    if (batch.m_writes.isEmpty())
        co_return;
    co_await firestore_rest::commitTransaction(QString(), batch.m_writes, firestore_rest::s_requestLimit, std::move(bearer));
}

QCoro::Task<FirestoreBearer> FirebaseFirestore::signedInBearer()
{
    co_return FirestoreBearer{co_await firestore_rest::signedInIdToken()};
}

FirebaseFirestore &FirebaseFirestore::shared()
{
    static FirebaseFirestore s_instance;
    return s_instance;
}

FirebaseFirestore &FirebaseFirestore::instance()
{
    FirebaseApp::app();
    return shared();
}

void FirebaseFirestore::setSettings(FirestoreSettings settings)
{
    if (!firestore_rest::s_settingsFailure.isEmpty())
        throw FirebaseException(QStringLiteral("cloud_firestore"), QStringLiteral("failed-precondition"), firestore_rest::s_settingsFailure);
    m_settings = settings;
}

QCoro::Task<std::optional<FirestoreDocument>> FirebaseFirestore::getDocument(QStringList segments) const
{
    return firestore_rest::fetchDocument(std::move(segments), firestore_rest::s_requestLimit);
}

QCoro::Task<QList<FirestoreDocument>> FirebaseFirestore::listDocuments(QStringList collectionSegments) const
{
    return firestore_rest::fetchCollection(std::move(collectionSegments), firestore_rest::s_requestLimit);
}

QCoro::Task<> FirebaseFirestore::setMerge(QStringList segments, QVariantMap data, QStringList serverTimeFields) const
{
    if (serverTimeFields.isEmpty())
        co_await firestore_rest::writeMerged(std::move(segments), std::move(data), firestore_rest::s_requestLimit);
    else
        // Server times need a field transform, which only a commit carries.
        co_await firestore_rest::commitTransaction(
            QString(), QJsonArray{firestore_rest::mergeWrite(segments, data, serverTimeFields)}, firestore_rest::s_requestLimit);
}

QCoro::Task<> FirebaseFirestore::deleteDocument(QStringList segments) const
{
    return firestore_rest::removeDocument(std::move(segments), firestore_rest::s_requestLimit);
}

void FirebaseFirestore::checkDocumentPath(const QStringList &segments)
{
    firestore_rest::encodedPath(segments, firestore_rest::PathKind::document);
}

QCoro::Task<> FirebaseFirestore::runTransaction(TransactionBody body) const
{
    const std::chrono::milliseconds limit = firestore_rest::s_requestLimit;
    std::optional<QString> previous;
    for (int attempt = 1;; ++attempt) {
        FirestoreTransaction transaction(co_await firestore_rest::beginTransaction(previous, limit), limit);
        previous = transaction.m_id;
        bool committing = false;
        std::exception_ptr failure;
        try {
            co_await body(transaction);
            if (!transaction.m_writes.isEmpty()) {
                committing = true;
                co_await firestore_rest::commitTransaction(transaction.m_id, transaction.m_writes, limit);
                co_return;
            }
        } catch (const FirebaseException &error) {
            if (firestore_rest::isContended(error) && attempt < kTransactionAttempts) {
                qCDebug(lcPlatform).noquote() << "[firestore] transaction contended, attempt" << attempt;
                continue;
            }
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // A body that wrote nothing, or failed before the commit, still holds the transaction.
        if (!committing)
            co_await firestore_rest::rollbackTransaction(transaction.m_id, limit);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
}

void FirebaseFirestore::setSettingsFailureForTesting(const QString &error)
{
    firestore_rest::s_settingsFailure = error;
}

void FirebaseFirestore::setRequestLimitForTesting(std::chrono::milliseconds limit)
{
    firestore_rest::s_requestLimit = limit;
}

void FirebaseFirestore::resetForTesting()
{
    firestore_rest::s_settingsFailure.clear();
    firestore_rest::s_requestLimit = kRequestLimit;
    shared().m_settings = FirestoreSettings();
}
