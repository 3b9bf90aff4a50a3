/*
 * Turns a failed HTTP exchange into one exception whose message can be shown as it stands.
 * fromError first takes the status from the answer, then prefers the wording of a JSON object body
 * and otherwise picks a fixed text by status, so every path out carries the same status.
 */
#include "backend/app_contract/kestrova_api_error.h"

#include "backend/api/api_error_mapping.h"
#include "platform/http_types.h"

const QString KestrovaApiError::kDefaultMessage = QStringLiteral("Request failed. Please try again.");

KestrovaApiError::KestrovaApiError(QString message, std::optional<int> statusCode)
    : AppException(std::move(message)), m_statusCode(statusCode)
{
}

KestrovaApiError KestrovaApiError::fromError(const HttpException &error)
{
    std::optional<int> status;
    if (error.response())
        status = error.response()->statusCode;
    const QJsonValue body = apiErrorDetails(error);
    if (body.isObject())
        return KestrovaApiError(apiErrorMessage(body, kDefaultMessage), status);
    // No answer counts as 0 here, which matches no case and gets the default text; the stored
    // status stays empty rather than becoming 0.
    switch (status.value_or(0)) {
    case 401:
        return KestrovaApiError(QStringLiteral("Session expired. Please sign in again."), status);
    case 404:
        return KestrovaApiError(QStringLiteral("Feature unavailable on this backend."), status);
    case 422:
        return KestrovaApiError(QStringLiteral("Validation failed. Please check the form."), status);
    case 500:
        return KestrovaApiError(QStringLiteral("Server error. Please try again later."), status);
    default:
        return KestrovaApiError(kDefaultMessage, status);
    }
}

QString KestrovaApiError::toString() const
{
    QString text = QStringLiteral("KestrovaApiError");
    if (m_statusCode)
        text += QStringLiteral(" (%1)").arg(*m_statusCode);
    return text + QStringLiteral(": ") + message();
}
