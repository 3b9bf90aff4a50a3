#pragma once

#include "core/app_exception.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// A request of the tenant, app or node API that was refused or failed: the status when an answer
// came, a message for the user and the decoded body of the answer.
class ApiException : public AppException
{
public:
    ApiException(std::optional<int> statusCode, QString message, QJsonValue details = QJsonValue(QJsonValue::Undefined));

    const std::optional<int> &statusCode() const { return m_statusCode; }
    // The decoded body of the failed answer; undefined when none came.
    const QJsonValue &details() const { return m_details; }

    // Type and status only besides the message: the body may hold anything.
    QString toString() const override;

private:
    std::optional<int> m_statusCode;
    QJsonValue m_details;
};

// The session can no longer be used; when nothing catches it, the app leads back to sign-in.
class AuthExpiredException : public AppException
{
public:
    explicit AuthExpiredException(QString message = QStringLiteral("Session expired. Please log in again."));
    QString toString() const override { return QStringLiteral("AuthExpiredException: ") + message(); }
};

// A sign-in refused for wrong credentials.
class InvalidCredentialsException : public AppException
{
public:
    static const QString kMessage;
    InvalidCredentialsException();
};

// An answer of the gateway client outside 200-299.
class GatewayHttpException : public AppException
{
public:
    // Characters of the server's error line in the text form, a cut's "..." included.
    static constexpr int kBodyPreviewLength = 200;

    GatewayHttpException(int statusCode, QString method, QString path, QString body);

    int statusCode() const { return m_statusCode; }
    const QString &method() const { return m_method; }
    // As the caller asked for it.
    const QString &path() const { return m_path; }
    // The whole body; the text form shows only the first line of its error message.
    const QString &body() const { return m_body; }

    QString toString() const override;

private:
    int m_statusCode;
    QString m_method;
    QString m_path;
    QString m_body;
};
