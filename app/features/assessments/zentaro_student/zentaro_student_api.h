#pragma once

#include "backend/auth/token_store.h"
#include "features/assessments/zentaro_student/evaluation_replacement.h"
#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class KestrovaAuthenticatedClient;
class PlainHttpClient;

// The client of a learner's evaluations in the school-management service, reached through the
// node API. It caches nothing and reads the node token on every call; an answer that arrives
// after a sign-out or an account change fails with SessionChangedError instead of being delivered.
// Every other failure is a StudentApiFailure, except answers of the wrong shape (FormatException)
// and slugs that cannot be one path segment (ArgumentError, before any request). Nothing is retried.
class ZentaroStudentApi
{
public:
    static constexpr std::chrono::milliseconds kTimeLimit{25000};

    static const QString kSignInAgain;
    static const QString kSessionMissing;
    static const QString kUnreachable;
    static const QString kSaveUnconfirmed;
    static const QString kUnreadable;
    static const QString kRequestFailed;
    static const QString kReplacementUnavailable;
    static const QString kCreateUnconfirmedCode;

    // The transport is `httpClient` (a new one honouring an HttpTransportOverride in force when
    // none is given) wrapped for the app's own services; the token store is the platform's when
    // none is given. `timeLimit` bounds sending and reading together.
    explicit ZentaroStudentApi(std::shared_ptr<PlainHttpClient> httpClient = nullptr,
                               std::optional<TokenStore> tokenStore = std::nullopt,
                               std::chrono::milliseconds timeLimit = kTimeLimit);
    ~ZentaroStudentApi();

    // The one exchange every operation uses: the answer's JSON object on a 2xx status.
    QCoro::Task<QJsonObject> request(QString slug, std::optional<QString> evaluationSlug = std::nullopt,
                                     QByteArray method = "GET", std::optional<QJsonObject> body = std::nullopt);

    QCoro::Task<EvaluationIndex> list(QString slug);
    QCoro::Task<StudentEvaluation> show(QString slug, QString evaluationSlug);
    // `requestId` is the caller's id for this entry, kept across retries of it.
    QCoro::Task<StudentEvaluation> create(QString slug, QString requestId, QJsonObject values);
    QCoro::Task<StudentEvaluation> update(QString slug, QString evaluationSlug, QJsonObject values);
    // Deletes the evaluation (the service's "delete").
    QCoro::Task<> deleteEvaluation(QString slug, QString evaluationSlug);
    QCoro::Task<EvaluationReplacementPreview> previewReplacement(QString slug, QString evaluationSlug);

private:
    struct Setup
    {
        std::shared_ptr<KestrovaAuthenticatedClient> client;
        TokenStore tokens;
        std::chrono::milliseconds timeLimit;
    };

    // Static over a copy of the setup, so a call may outlive the client that started it.
    static QCoro::Task<QJsonObject> exchange(Setup setup, QString slug, std::optional<QString> evaluationSlug,
                                             QByteArray method, std::optional<QJsonObject> body);
    static QCoro::Task<EvaluationIndex> listWith(QCoro::Task<QJsonObject> answer);
    static QCoro::Task<StudentEvaluation> itemOf(QCoro::Task<QJsonObject> answer);
    static QCoro::Task<> ignoreAnswer(QCoro::Task<QJsonObject> answer);
    static QCoro::Task<EvaluationReplacementPreview> previewOf(QCoro::Task<QJsonObject> answer, QString evaluationSlug);

    Setup m_setup;
};
