#include "backend/api/api_exceptions.h"

#include "platform/http_client_codec.h"

#include <QJsonDocument>
#include <QJsonObject>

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
// The first line of the server's error message: a JSON answer's "message" or "error" text when
// it has one, else the body's first line. Answer bodies may hold learners' data.
QString gatewayErrorLine(const QString &body)
{
    QString text = body;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        for (const char *key : {"message", "error"}) {
            const QJsonValue value = document.object().value(QLatin1String(key));
            if (value.isString() && !value.toString().trimmed().isEmpty()) {
                text = value.toString();
                break;
            }
        }
    }
    text = text.trimmed();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) {
            text.truncate(i);
            break;
        }
    }
    // The ellipsis of a cut line counts towards the length.
    const qsizetype limit = GatewayHttpException::kBodyPreviewLength;
    return text.size() > limit ? loggableServerText(text, limit - 3) : loggableServerText(text, limit);
}

QString gatewayText(int statusCode, const QString &method, const QString &path, const QString &body)
{
    // The text form is logged: the server's text loses its control characters as well.
    return QStringLiteral("GatewayHttpException(%1 %2 %3): %4")
        .arg(QString::number(statusCode), method, path, gatewayErrorLine(body));
}
} // namespace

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
