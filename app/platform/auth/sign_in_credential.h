#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <optional>

// A sign-in or token answer whose credential is no token: a number, an object, a list, or text
// with characters no token has. Nothing of such an answer is stored.
class InvalidSignInAnswerException : public AppException
{
public:
    static const QString kMessage;
    InvalidSignInAnswerException() : AppException(kMessage) {}
    QString toString() const override { return QStringLiteral("InvalidSignInAnswerException: ") + message(); }
};

// Reads tokens, refresh tokens and session credentials out of server answers.
namespace sign_in_credential {

// The longest credential accepted.
inline constexpr qsizetype kMaxLength = 16 * 1024;

// Non-empty, at most kMaxLength, and only the characters of bearer tokens (RFC 6750), JWTs and
// the maker platform's "<id>|<secret>" tokens: A-Z a-z 0-9 - . _ ~ + / = |
bool isTokenText(const QString &text);

// The credential in `value`, trimmed: absent when the value is absent or null, empty text for an
// empty (or blank) string. Anything else that is not token text throws InvalidSignInAnswerException.
std::optional<QString> read(const QJsonValue &value);

// The first of `keys` that holds a non-empty credential, read as above; empty when none does.
// A value that is present but no token text throws, even when a later key would hold one.
QString firstOf(const QJsonObject &answer, std::initializer_list<const char *> keys);

} // namespace sign_in_credential
