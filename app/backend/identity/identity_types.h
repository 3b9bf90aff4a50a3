#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The kind of account an identity client serves.
enum class IdentityMode { parent, institution };

QString identityModeWord(IdentityMode mode);

// An identity call that needs the parent's sign-in found no stored credential.
class IdentityNotSignedInException : public AppException
{
public:
    IdentityNotSignedInException() : AppException(QStringLiteral("IDENTITY_NOT_LOGGED_IN")) {}
};

// A refused identity request: the status and the error text.
class IdentityApiException : public AppException
{
public:
    IdentityApiException(int statusCode, QString message) : AppException(std::move(message)), m_statusCode(statusCode) {}
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};

class IdentityRequestTimeoutException : public AppException
{
public:
    IdentityRequestTimeoutException(QString path, std::chrono::milliseconds limit);
    const QString &path() const { return m_path; }
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    QString m_path;
    std::chrono::milliseconds m_limit;
};

class IdentitySessionExpiredException : public AppException
{
public:
    using AppException::AppException;
};

class UsernameTakenException : public AppException
{
public:
    explicit UsernameTakenException(QStringList suggestions)
        : AppException(QStringLiteral("username_taken")), m_suggestions(std::move(suggestions))
    {
    }
    const QStringList &suggestions() const { return m_suggestions; }

private:
    QStringList m_suggestions;
};

// The answer of "/me", as far as the app uses it.
struct MeResponse
{
    bool hasGuardian = false;
    std::optional<QString> username;
    QStringList roles;
    bool isAffiliated = false;

    static MeResponse fromJson(const QJsonObject &json);
};

struct UsernameCheckResponse
{
    bool available = false;
    QStringList suggestions;

    static UsernameCheckResponse fromJson(const QJsonObject &json);
};

// A result of the institution facade: success with a value, or failure with an error text.
template<typename T>
struct InstitutionApiResult
{
    bool success = false;
    QString error;
    std::optional<T> value;

    static InstitutionApiResult ok(T value) { return InstitutionApiResult{true, {}, std::move(value)}; }
    static InstitutionApiResult failure(QString error) { return InstitutionApiResult{false, std::move(error), std::nullopt}; }
};

// Made by the institution facade; it keeps no state.
class IdentitySessionManager
{
};
