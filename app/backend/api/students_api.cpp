#include "backend/api/students_api.h"

#include "backend/api/api_client.h"
#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "backend/api/learner_list_reads.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "platform/http_client.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace {

bool s_gatewayStudentsAvailable = true;

const QString kRouteMissing = QStringLiteral("Cannot GET /v1/app/students");

bool movesOnToNextPath(int status)
{
    return status == 404 || status == 405 || (status >= 500 && status <= 504);
}

// A learner property for a log line: "null" when missing.
QString studentField(const StudentDto &student, const char *key)
{
    const QJsonValue value = student.raw.value(QLatin1String(key));
    return json::isPresent(value) ? textOf(value) : QStringLiteral("null");
}

QString answerBodyText(const HttpException &error)
{
    return error.response() ? QString::fromUtf8(error.response()->body) : QString();
}

void logStudentsLine(const QString &line)
{
    qCDebug(lcSync).noquote() << line;
}

// The gateway's "items"; none when the answer holds no such list.
QCoro::Task<QList<QJsonObject>> readGatewayItems(HttpBaseOptions base, QString centre)
{
    HttpClient client(std::move(base));
    client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
    HttpRequestOptions request;
    if (!centre.isEmpty())
        request.query.insert(QStringLiteral("centreId"), centre);
    const HttpResponse response = co_await client.get(QStringLiteral("/app/students"), std::move(request));
    const QJsonValue items = response.json().toObject().value(QLatin1String("items"));
    QList<QJsonObject> objects;
    for (const QJsonValue &item : items.toArray()) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    co_return objects;
}

} // namespace

const QStringList StudentsApi::kGuardianRoles{QStringLiteral("guardian"), QStringLiteral("parent"),
                                              QStringLiteral("public_parent"), QStringLiteral("affiliated_parent")};

StudentsApi::StudentsApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore, std::chrono::milliseconds gatewayTimeout)
    : m_client(std::move(client)), m_tokenStore(std::move(tokenStore)), m_gatewayTimeout(gatewayTimeout)
{
}

bool StudentsApi::gatewayStudentsAvailable()
{
    return s_gatewayStudentsAvailable;
}

void StudentsApi::resetGatewayStudentsAvailableForTesting()
{
    s_gatewayStudentsAvailable = true;
}

QCoro::Task<QList<StudentDto>> StudentsApi::getGuardianStudents(QString userSlug) const
{
    return getGuardianStudentsWith(m_client, std::move(userSlug));
}

QCoro::Task<QList<StudentDto>> StudentsApi::getFranchiseStudents(QString centreId) const
{
    return getFranchiseStudentsWith(m_client, std::move(centreId));
}

QCoro::Task<StudentFetchResult> StudentsApi::fetchStudentsForRole(QString centreId, QString role, QString userSlug) const
{
    return fetchStudentsForRoleWith(*this, std::move(centreId), std::move(role), std::move(userSlug));
}

QCoro::Task<QList<StudentDto>> StudentsApi::getGuardianStudentsWith(std::shared_ptr<ApiClient> client, QString userSlug)
{
    // One segment each: a slug must not lead the request to another route.
    const QString id = encodePathSegment(userSlug);
    const QStringList paths{QStringLiteral("/guardian/%1/students").arg(id), QStringLiteral("/guardians/%1/students").arg(id),
                            QStringLiteral("/parent/%1/students").arg(id), QStringLiteral("/parents/%1/students").arg(id),
                            QStringLiteral("/users/%1/students").arg(id)};
    const QList<StudentDto> students = co_await getFirstStudents(std::move(client), QStringLiteral("guardian"), paths, userSlug);
    logStudentsLine(QStringLiteral("📊 guardian parsed=%1").arg(students.size()));
    logStudentsLine(QStringLiteral("🧾 Guardian roster count=%1 (user_slug=%2)").arg(students.size()).arg(userSlug));
    if (students.isEmpty())
        logStudentsLine(QStringLiteral("🧾 Guardian roster empty."));
    for (const StudentDto &student : students) {
        logStudentsLine(QStringLiteral("   • slug=%1 access=%2 lang=%3 level=%4 story=%5")
                            .arg(student.slug, studentField(student, "online_access"),
                                 studentField(student, "online_language"), studentField(student, "online_level"),
                                 studentField(student, "online_story")));
    }
    co_return students;
}

QCoro::Task<QList<StudentDto>> StudentsApi::getFranchiseStudentsWith(std::shared_ptr<ApiClient> client, QString centreId)
{
    const QString id = encodePathSegment(centreId);
    const QStringList paths{QStringLiteral("/franchise/%1/students").arg(id), QStringLiteral("/franchises/%1/students").arg(id),
                            QStringLiteral("/institution/%1/students").arg(id),
                            QStringLiteral("/institutions/%1/students").arg(id)};
    co_return co_await getFirstStudents(std::move(client), QStringLiteral("franchise"), paths, centreId);
}

QCoro::Task<QList<StudentDto>> StudentsApi::getFirstStudents(std::shared_ptr<ApiClient> client, QString kind, QStringList paths,
                                                             QString slug)
{
    std::exception_ptr lastError;
    for (const QString &path : paths) {
        logStudentsLine(QStringLiteral("🌐 GET ") + path);
        try {
            const HttpResponse response = co_await client->httpClient().get(path);
            logHttpTrace(kind, response);
            QList<StudentDto> students = parseStudentList(response.json());
            logStudentsLine(QStringLiteral("📊 %1 parsed=%2 path=%3").arg(kind).arg(students.size()).arg(path));
            co_return students;
        } catch (const HttpException &error) {
            if (!error.response() || !movesOnToNextPath(error.statusCode()))
                throw;
            logStudentsLine(QStringLiteral("⚠️ %1 path failed (%2): %3 body=%4")
                                .arg(kind)
                                .arg(error.statusCode())
                                .arg(path, answerBodyText(error).left(160)));
            lastError = std::current_exception();
        }
    }
    if (lastError)
        std::rethrow_exception(lastError);
    throw StateError(QStringLiteral("No %1 student endpoint resolved for slug=%2").arg(kind, slug));
}

QList<StudentDto> StudentsApi::parseStudentList(const QJsonValue &body)
{
    QJsonValue list = body;
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        list = object.value(QLatin1String("students"));
        if (!json::isPresent(list))
            list = object.value(QLatin1String("data"));
    }
    QList<StudentDto> students;
    if (!list.isArray())
        return students;
    for (const QJsonValue &item : list.toArray()) {
        if (item.isObject())
            students.append(StudentDto::fromJson(item.toObject()));
    }
    return students;
}

QString StudentsApi::maskToken(const QString &value)
{
    if (value.isEmpty())
        return value;
    if (value.size() <= 8)
        return value.left(value.size() / 2) + QStringLiteral("***");
    return value.left(6) + QStringLiteral("...") + value.right(6);
}

QString StudentsApi::previewBody(const QVariant &data)
{
    QString text;
    if (!data.isValid()) {
        text = QStringLiteral("null");
    } else if (data.typeId() == QMetaType::QJsonValue) {
        const QJsonValue value = data.toJsonValue();
        if (value.isString())
            text = value.toString();
        else if (value.isObject() || value.isArray())
            text = textOf(value);
        else if (value.isNull() || value.isUndefined())
            text = QStringLiteral("null");
        else
            text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    } else if (data.typeId() == QMetaType::QByteArray) {
        text = QString::fromUtf8(data.toByteArray());
    } else {
        text = data.toString();
    }
    if (text.size() > 500)
        return text.left(500) + QStringLiteral("…");
    return text;
}

void StudentsApi::logHttpTrace(const QString &kind, const HttpResponse &response)
{
    const HttpRequestOptions &request = response.request;
    QJsonObject headers;
    for (const auto &[name, value] : request.headers.entries())
        headers.insert(name, name.toLower() == QLatin1String("authorization") ? maskToken(value) : value);
    logStudentsLine(QStringLiteral("↗️ %1 request %2 %3 headers=%4")
                        .arg(kind, QString::fromLatin1(request.method), request.url().toString(QUrl::FullyEncoded),
                             QString::fromUtf8(QJsonDocument(headers).toJson(QJsonDocument::Compact))));
    logStudentsLine(QStringLiteral("✅ %1 status=%2").arg(kind).arg(response.statusCode));
    logStudentsLine(QStringLiteral("📦 %1 body=%2").arg(kind, previewBody(response.data)));
}

QCoro::Task<StudentFetchResult> StudentsApi::fetchStudentsForRoleWith(StudentsApi self, QString centreId, QString role,
                                                                      QString userSlug)
{
    if (std::optional<StudentFetchResult> viaGateway =
            co_await fetchStudentsViaGateway(self.m_tokenStore, self.m_gatewayTimeout, centreId, role))
        co_return *viaGateway;

    const std::optional<QString> legacyToken = co_await self.m_tokenStore.readZentaroTokenPreferred();
    if (!legacyToken || legacyToken->trimmed().isEmpty()) {
        logStudentsLine(QStringLiteral("⚠️ Skipping direct Zentaro student fetch: no legacy token available."));
        co_return StudentFetchResult::empty();
    }

    const QString lowerRole = role.toLower();
    if (!kGuardianRoles.contains(lowerRole)) {
        if (centreId.isEmpty())
            co_return StudentFetchResult::empty();
        StudentFetchResult result;
        result.students = co_await getFranchiseStudentsWith(self.m_client, centreId);
        co_return result;
    }
    if (userSlug.isEmpty()) {
        logStudentsLine(QStringLiteral("⚠️ Guardian session missing user slug; cannot fetch students."));
        co_return StudentFetchResult::empty();
    }

    logStudentsLine(QStringLiteral("👤 Guardian fetch user_slug=%1 franchise=%2").arg(userSlug, centreId));
    StudentFetchResult result;
    result.guardianStudents = co_await getGuardianStudentsWith(self.m_client, userSlug);
    if (result.guardianStudents.isEmpty() && !centreId.isEmpty()) {
        logStudentsLine(QStringLiteral("⚠️ Guardian has no linked students yet. Falling back to franchise ") + centreId);
        result.franchiseStudents = co_await getFranchiseStudentsWith(self.m_client, centreId);
        result.usedFranchiseFallback = true;
    }
    result.students = result.guardianStudents.isEmpty() ? result.franchiseStudents : result.guardianStudents;
    co_return result;
}

QCoro::Task<std::optional<StudentFetchResult>> StudentsApi::fetchStudentsViaGateway(TokenStore tokenStore,
                                                                                    std::chrono::milliseconds timeout,
                                                                                    QString centreId, QString role)
{
    if (!s_gatewayStudentsAvailable)
        co_return std::nullopt;
    std::optional<QString> token = co_await tokenStore.readNodeToken();
    if (!token || token->trimmed().isEmpty())
        token = co_await tokenStore.readToken();
    const QString bearer = token ? token->trimmed() : QString();
    if (bearer.isEmpty())
        co_return std::nullopt;

    try {
        HttpBaseOptions base;
        base.baseUrl = GatewayConfig::baseUrl();
        base.connectTimeout = timeout;
        base.sendTimeout = timeout;
        base.receiveTimeout = timeout;
        base.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                   {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                   {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + bearer}};
        const QString centre = centreId.trimmed();
        // The dashboard this sign-in opens reads the same list: one read serves both.
        const QList<QJsonObject> items = co_await LearnerListReads::read(
            centre, LearnerListReads::Reader::SignIn, [base = std::move(base), centre]() -> QCoro::Task<QList<QJsonObject>> {
                return readGatewayItems(base, centre);
            });
        StudentFetchResult result;
        for (const QJsonObject &item : items) {
            const StudentDto student = StudentDto::fromJson(item);
            logStudentsLine(QStringLiteral("[gateway-student] slug=%1 level=%2 story=%3 percepReading=%4 avatar=%5 onlineAccess=%6")
                                .arg(student.slug, studentField(student, "online_level"), studentField(student, "online_story"),
                                     studentField(student, "online_percep_reading"), studentField(student, "avatar"),
                                     studentField(student, "online_access")));
            result.students.append(student);
        }
        if (kGuardianRoles.contains(role))
            result.guardianStudents = result.students;
        co_return result;
    } catch (const HttpException &error) {
        const QString status = error.response() ? QString::number(error.statusCode()) : QStringLiteral("null");
        const QString body = error.response() ? answerBodyText(error) : QStringLiteral("null");
        if (error.statusCode() == 404 && body.contains(kRouteMissing))
            s_gatewayStudentsAvailable = false;
        logStudentsLine(QStringLiteral("⚠️ gateway student fetch failed status=%1 body=%2").arg(status, body));
    } catch (...) {
        logStudentsLine(QStringLiteral("⚠️ gateway student fetch exception: ") + describeError(std::current_exception()));
    }
    co_return std::nullopt;
}
