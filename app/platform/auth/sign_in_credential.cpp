/*
 * Checks and extracts credentials from JSON answers: firstOf() walks the keys, read() sorts each
 * value into absent, blank, valid or invalid, and isTokenText() applies the length and character
 * rules.
 */
#include "platform/auth/sign_in_credential.h"

const QString InvalidSignInAnswerException::kMessage = QStringLiteral("The server sent an invalid sign-in answer.");

bool sign_in_credential::isTokenText(const QString &text)
{
    if (text.isEmpty() || text.size() > kMaxLength)
        return false;
    // Explicit ASCII ranges rather than QChar::isLetter(), which would also accept letters such as
    // "é".
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool tokenChar = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'.' || u == u'_' || u == u'~' || u == u'+' || u == u'/' || u == u'=' || u == u'|';
        if (!tokenChar)
            return false;
    }
    return true;
}

std::optional<QString> sign_in_credential::read(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw InvalidSignInAnswerException();
    // Trimmed before the check, so surrounding spaces are tolerated but a space inside the text
    // throws.
    const QString text = value.toString().trimmed();
    if (!text.isEmpty() && !isTokenText(text))
        throw InvalidSignInAnswerException();
    return text;
}

QString sign_in_credential::firstOf(const QJsonObject &answer, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const std::optional<QString> credential = read(answer.value(QLatin1String(key)));
        // A blank value moves on to the next key just as a missing one does.
        if (credential && !credential->isEmpty())
            return *credential;
    }
    return {};
}
