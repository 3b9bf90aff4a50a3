/*
 * Builds the API layer's exceptions and their texts. ApiException forms its loggable text when
 * toString is called, while GatewayHttpException forms it once in its constructor and keeps the
 * full body beside it. Both put server text through loggableServerText first.
 */
#include "api/api_exceptions.h"

#include "platform/http_client_codec.h"

ApiException::ApiException(std::optional<int> statusCode, QString message, QJsonValue details)
    : AppException(std::move(message)), m_statusCode(statusCode), m_details(std::move(details))
{
}

QString ApiException::toString() const
{
    const QString status = m_statusCode ? QString::number(*m_statusCode) : QStringLiteral("no status");
    // The message may be a server's text, and this form is what gets logged.
    return QStringLiteral("ApiException(%1): %2").arg(status, loggableServerText(message()));
}

AuthExpiredException::AuthExpiredException(QString message) : AppException(std::move(message)) {}

const QString InvalidCredentialsException::kMessage =
    QStringLiteral("User not recognised by our system, or email and password is wrong.");

InvalidCredentialsException::InvalidCredentialsException() : AppException(kMessage) {}

namespace {
QString gatewayText(int statusCode, const QString &method, const QString &path, const QString &body)
{
    // The text form is logged: the server's text loses its control characters as well.
    const QString preview = loggableServerText(body, GatewayHttpException::kBodyPreviewLength);
    // All four values go in through one arg call, so a "%1" inside the path or the body stays
    // plain text and is not filled in.
    return QStringLiteral("GatewayHttpException(%1 %2 %3): %4").arg(QString::number(statusCode), method, path, preview);
}
} // namespace

// The base class is initialised before the members, so gatewayText reads method, path and body
// before they are moved from.
GatewayHttpException::GatewayHttpException(int statusCode, QString method, QString path, QString body)
    : AppException(gatewayText(statusCode, method, path, body)),
      m_statusCode(statusCode),
      m_method(std::move(method)),
      m_path(std::move(path)),
      m_body(std::move(body))
{
}

QString GatewayHttpException::toString() const
{
    return message();
}
