#pragma once

#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "features/assessments/zentaro_student/evaluation_replacement.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QByteArray>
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

// A report file as Zentaro generated it.
struct EvaluationReportBinaryResult
{
    QString fileName;
    QByteArray bytes;
    // The answer's content type, trimmed.
    std::optional<QString> contentType;
};

struct EvaluationReportDownloadResult
{
    // The full path of the saved file.
    QString path;
};

// The Zentaro evaluation (and learner) that a local assessment was published to.
struct EvaluationReportLinkResult
{
    QString remoteEvaluationSlug;
    std::optional<QString> zentaroStudentSlug;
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

// A publish was answered without the confirmation that it landed (no remote slug, not fully synced).
class EvaluationPublishUnconfirmed : public EvaluationSyncException
{
public:
    using EvaluationSyncException::EvaluationSyncException;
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
    static const QString kMissingToken;
    // A 2xx publish answer the app cannot read: the service may hold the evaluation.
    static const QString kPublishUnconfirmed;
    // Report requests have no overall limit (a long workbook may take a while), but a connection
    // that stops delivering ends after this long without a byte.
    static constexpr std::chrono::milliseconds kReportReceiveLimit{15000};
    // The longest a whole report download may take (64 MB at well under 1 Mbit/s).
    static constexpr std::chrono::milliseconds kReportTotalLimit{std::chrono::minutes(15)};
    static constexpr qint64 kMaxReportBytes = 64 * 1024 * 1024;

    // A new plain client and the token store over the platform's keychain when none is given.
    explicit EvaluationRemoteApi(std::shared_ptr<PlainHttpClient> httpClient = nullptr,
                                 std::optional<TokenStore> tokenStore = std::nullopt,
                                 std::chrono::milliseconds publishLimit = kPublishLimit,
                                 std::chrono::milliseconds reportReceiveLimit = kReportReceiveLimit,
                                 std::chrono::milliseconds reportTotalLimit = kReportTotalLimit);
    ~EvaluationRemoteApi();

    // Publishes the assessment as a new Zentaro evaluation.
    QCoro::Task<EvaluationSyncResult> syncEvaluation(EvaluationSession session);

    // The "fields" object of the publish request: blank values left out, untested basic-skills
    // results as 0 at the end. Needs no network and no token.
    static QJsonObject assessmentPreviewFields(const EvaluationSession &session);

    // One report of a published evaluation ("evaluation-report", "reading-report" or
    // "reading-skills-test"; "pdf", or "excel" for the reading report), checked to be a real file.
    QCoro::Task<EvaluationReportBinaryResult> downloadEvaluationReportBytes(QString remoteEvaluationSlug,
                                                                            QString reportType,
                                                                            QString format = QStringLiteral("pdf"));
    // Fetches as above and saves the file in Downloads, else Documents.
    QCoro::Task<EvaluationReportDownloadResult> downloadEvaluationReport(QString remoteEvaluationSlug, QString format,
                                                                         QString reportType);
    // The Zentaro evaluation a local assessment belongs to.
    QCoro::Task<EvaluationReportLinkResult> resolveEvaluationReportLink(EvaluationSession session);

    // The English text staff see when a download failed with `status` (none for other errors).
    static QString evaluationReportMessage(std::optional<int> status = std::nullopt);

private:
    friend class EvaluationSyncService;

    struct Setup
    {
        std::shared_ptr<KestrovaAuthenticatedClient> client;
        TokenStore tokens;
        std::chrono::milliseconds publishLimit;
        std::chrono::milliseconds reportReceiveLimit;
        std::chrono::milliseconds reportTotalLimit;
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

    static QCoro::Task<EvaluationReportBinaryResult> downloadBytesWith(Setup setup, QString remoteEvaluationSlug,
                                                                       QString reportType, QString format);
    static QCoro::Task<EvaluationReportDownloadResult> downloadWith(Setup setup, QString remoteEvaluationSlug,
                                                                    QString format, QString reportType);
    static QCoro::Task<EvaluationReportLinkResult> resolveLinkWith(Setup setup, EvaluationSession session);
    // The first stored token of the Zentaro, main, node and institution tokens, trimmed.
    static QCoro::Task<QString> readTokenWith(TokenStore tokens);
    // The name "content-disposition" gives, its last path component only; none when it gives no
    // usable name. Throws when an extended name does not decode.
    static std::optional<QString> fileNameFromDisposition(const QString &header);
    static QString fallbackReportFileName(const QString &slug, const QString &reportType, const QString &format);
    static EvaluationReportDownloadResult writeDownloadedReport(const QByteArray &bytes, const QString &fileName);

    Setup m_setup;
};
