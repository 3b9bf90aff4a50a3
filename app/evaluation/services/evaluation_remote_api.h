#pragma once

#include "core/app_exception.h"
#include "core/auth/token_store.h"
#include "evaluation/models/evaluation_replacement.h"
#include "evaluation/models/evaluation_session.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class KestrovaAuthenticatedClient;
class PlainHttpClient;

// Zentaro's confirmation of a publish: the evaluation that now holds the results.
struct EvaluationSyncResult
{
    std::optional<QString> zentaroStudentSlug;
    QString remoteEvaluationSlug;
    QString syncStatus;
    std::optional<QString> firestorePath;
    std::optional<QString> syncMode;
};

// A publish that did not succeed. `details` is either {field key: [message]} of the checks made
// before sending, or the service's "errors" value as received.
class EvaluationSyncException : public AppException
{
public:
    explicit EvaluationSyncException(QString message, std::optional<QString> code = {},
                                     std::optional<int> statusCode = {},
                                     std::optional<QString> remoteEvaluationSlug = {},
                                     std::optional<QJsonValue> details = {});

    const std::optional<QString> &code() const { return m_code; }
    const std::optional<int> &statusCode() const { return m_statusCode; }
    const std::optional<QString> &remoteEvaluationSlug() const { return m_remoteEvaluationSlug; }
    const std::optional<QJsonValue> &details() const { return m_details; }

    // The message, then " details=" and the details as compact JSON when there are any.
    QString toString() const override;

private:
    std::optional<QString> m_code;
    std::optional<int> m_statusCode;
    std::optional<QString> m_remoteEvaluationSlug;
    std::optional<QJsonValue> m_details;
};

// A report of Zentaro could not be downloaded, or the app session needed for it is missing.
class EvaluationReportDownloadException : public AppException
{
public:
    explicit EvaluationReportDownloadException(QString message, std::optional<int> statusCode = {})
        : AppException(std::move(message)), m_statusCode(statusCode) {}
    const std::optional<int> &statusCode() const { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};

// The app API's assessment calls. Cheap to make; copies of its state travel with every request,
// so a request may outlive the object that started it.
class EvaluationRemoteApi
{
public:
    static constexpr std::chrono::milliseconds kPublishLimit{90000};
    static const QString kAccountChanged;
    static const QString kMissingToken;

    // A new plain client and the token store over the platform's keychain when none is given.
    explicit EvaluationRemoteApi(std::shared_ptr<PlainHttpClient> httpClient = nullptr,
                                 std::optional<TokenStore> tokenStore = std::nullopt,
                                 std::chrono::milliseconds publishLimit = kPublishLimit);
    ~EvaluationRemoteApi();

    // Publishes the assessment as a new Zentaro evaluation.
    QCoro::Task<EvaluationSyncResult> syncEvaluation(EvaluationSession session);

    // The "fields" object of the publish request: blank values left out, untested basic-skills
    // results as 0 at the end. Needs no network and no token.
    static QJsonObject assessmentPreviewFields(const EvaluationSession &session);

private:
    friend class EvaluationSyncService;

    struct Setup
    {
        std::shared_ptr<KestrovaAuthenticatedClient> client;
        TokenStore tokens;
        std::chrono::milliseconds publishLimit;
    };

    // Both variants: a replacement sends to "assessment-replace-existing" with the replacement.
    QCoro::Task<EvaluationSyncResult> publishAssessment(EvaluationSession session,
                                                        std::optional<EvaluationReplacement> replacement = std::nullopt);
    // The node service token, trimmed; throws EvaluationReportDownloadException when there is none.
    QCoro::Task<QString> readNodeToken();

    static QCoro::Task<EvaluationSyncResult> publishWith(Setup setup, EvaluationSession session,
                                                         std::optional<EvaluationReplacement> replacement);
    static QCoro::Task<QString> readNodeTokenWith(TokenStore tokens);
    static QJsonObject buildInformation(const EvaluationSession &session);

    Setup m_setup;
};
