#pragma once

#include "api/student_dto.h"
#include "core/auth/token_store.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class ApiClient;

// Learner lists of guardians, through the tenant API client.
class StudentsApi
{
public:
    StudentsApi(std::shared_ptr<ApiClient> client, TokenStore tokenStore = TokenStore());

    // Tries the known guardian paths in order; a missing or failing route moves on to the next.
    QCoro::Task<QList<StudentDto>> getGuardianStudents(QString guardianId) const;

private:
    static QCoro::Task<QList<StudentDto>> getGuardianStudentsWith(std::shared_ptr<ApiClient> client, QString guardianId);

    std::shared_ptr<ApiClient> m_client;
    TokenStore m_tokenStore;
};
