/*
 * Fetches a guardian's learners by trying five route patterns in order. The first route that
 * answers decides the result; a failure moves on only when movesOn accepts its status, and once
 * the list is used up the last failure is rethrown.
 */
#include "api/students_api.h"

#include "api/api_client.h"
#include "api/api_exceptions.h"
#include "core/app_exception.h"
#include "utils/json_read.h"
#include "utils/uri_component.h"

#include <exception>

namespace {

// Covers a missing route and 500 to 504. Others, such as 401 or 505, end the search at once.
bool movesOn(int status)
{
    return status == 404 || status == 405 || (status >= 500 && status <= 504);
}

int statusOf(const HttpException &error)
{
    // A status held by an ApiException among the causes comes before the error's own.
    if (const ApiException *api = error.findCause<ApiException>(); api && api->statusCode())
        return *api->statusCode();
    return error.statusCode();
}

} // namespace

StudentsApi::StudentsApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore)
    : m_client(std::move(client)), m_tokenStore(std::move(tokenStore))
{
}

QCoro::Task<QList<StudentDto>> StudentsApi::getGuardianStudents(QString guardianId) const
{
    // Hands over the client instead of this object, which may then be destroyed during the wait.
    return getGuardianStudentsWith(m_client, std::move(guardianId));
}

QCoro::Task<QList<StudentDto>> StudentsApi::getGuardianStudentsWith(std::shared_ptr<ApiClient> client, QString guardianId)
{
    // Encoded so that a slash in the id cannot add a path segment.
    const QString id = encodePathSegment(guardianId);
    const QStringList paths{QStringLiteral("/guardian/%1/students"), QStringLiteral("/guardians/%1/students"),
                            QStringLiteral("/parent/%1/students"), QStringLiteral("/parents/%1/students"),
                            QStringLiteral("/users/%1/students")};
    std::exception_ptr lastError;
    for (const QString &pattern : paths) {
        try {
            // A second arg call on this text would take an encoded "%2F" for the place marker
            // "%2".
            const HttpResponse response = co_await client->httpClient().get(pattern.arg(id));
            QList<StudentDto> students;
            for (const QJsonObject &item : json::objectsOf(response.json()))
                students.append(StudentDto::fromJson(item));
            // An empty list is an answer too and ends the search.
            co_return students;
        } catch (const HttpException &error) {
            if (!movesOn(statusOf(error)))
                throw;
            lastError = std::current_exception();
        }
    }
    if (lastError)
        std::rethrow_exception(lastError);
    throw StateError(QStringLiteral("No guardian student endpoint resolved for slug=%1").arg(guardianId));
}
