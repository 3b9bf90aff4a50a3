#pragma once

#include "backend/api/student_dto.h"
#include "backend/auth/token_store.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
struct HttpResponse;

// Which list a role-based fetch chose.
struct StudentFetchResult
{
    QList<StudentDto> students;
    QList<StudentDto> guardianStudents;
    // The centre's learners, fetched when the guardian had none.
    QList<StudentDto> franchiseStudents;
    bool usedFranchiseFallback = false;

    static StudentFetchResult empty() { return {}; }
};

// Learner lists of a guardian or a centre: from the gateway while it serves them, else from the
// tenant API, whose older paths are tried in turn.
class StudentsApi
{
public:
    static constexpr std::chrono::milliseconds kGatewayTimeout{15000};

    StudentsApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore = TokenStore(),
                std::chrono::milliseconds gatewayTimeout = kGatewayTimeout);

    QCoro::Task<QList<StudentDto>> getGuardianStudents(QString userSlug) const;
    QCoro::Task<QList<StudentDto>> getFranchiseStudents(QString centreId) const;
    // The gateway's list when it answers; else, with the maker platform's token, the centre's
    // learners, or a guardian's (the centre's when the guardian has none linked yet).
    QCoro::Task<StudentFetchResult> fetchStudentsForRole(QString centreId, QString role, QString userSlug) const;

    // On at start; off for the rest of the run once the gateway says it has no learner route.
    static bool gatewayStudentsAvailable();
    static void resetGatewayStudentsAvailableForTesting();

    // A bare list's objects, else those of "students" (or "data" when "students" is absent or null).
    static QList<StudentDto> parseStudentList(const QJsonValue &body);
    // An authorization value fit for a log line.
    static QString maskToken(const QString &value);
    // An answer body for a log line: at most 500 characters, then "…".
    static QString previewBody(const QVariant &data);

    // GETs each path in turn; the first answer wins, even an empty list. A missing route or a
    // server error moves on; any other failure ends the search.
    static QCoro::Task<QList<StudentDto>> getFirstStudents(std::shared_ptr<ApiClient> client, QString kind,
                                                           QStringList paths, QString slug);

    static const QStringList kGuardianRoles;

private:
    static QCoro::Task<QList<StudentDto>> getGuardianStudentsWith(std::shared_ptr<ApiClient> client, QString userSlug);
    static QCoro::Task<QList<StudentDto>> getFranchiseStudentsWith(std::shared_ptr<ApiClient> client, QString centreId);
    static QCoro::Task<StudentFetchResult> fetchStudentsForRoleWith(StudentsApi self, QString centreId, QString role,
                                                                    QString userSlug);
    // Never fails: none when the route is off, no token is stored or the request failed.
    static QCoro::Task<std::optional<StudentFetchResult>> fetchStudentsViaGateway(TokenStore tokenStore,
                                                                                  std::chrono::milliseconds timeout,
                                                                                  QString centreId, QString role);
    static void logHttpTrace(const QString &kind, const HttpResponse &response);

    std::shared_ptr<ApiClient> m_client;
    TokenStore m_tokenStore;
    std::chrono::milliseconds m_gatewayTimeout;
};
