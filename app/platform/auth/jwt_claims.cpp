/*
 * Turns stored token text into claims, and claims into the text that names a user's scope.
 * scopeOfTokens() decodes each token in turn and asks scopeOfClaims(), which picks the claims and
 * formats them through scopeText(). There is no shared state, and malformed input gives an empty
 * optional rather than an exception.
 */
#include "platform/auth/jwt_claims.h"

#include "core/utils/json_read.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace {
// The first claim among `names` that is present and not null, as trimmed text.
QString claimText(const QJsonObject &claims, std::initializer_list<QLatin1String> names)
{
    // The first present name decides even if its text is blank; later names are not tried then.
    for (const QLatin1String &name : names) {
        const QJsonValue value = claims.value(name);
        if (json::isPresent(value))
            return textOf(value).trimmed();
    }
    return {};
}
} // namespace

namespace jwt {

bool hasThreeParts(const QString &token)
{
    return token.count(QLatin1Char('.')) == 2;
}

std::optional<QJsonObject> decodeClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    // toLatin1() replaces characters it cannot represent, so a changed round trip reveals text
    // that cannot be base64url.
    if (parts.at(1) != QString::fromLatin1(payload))
        return std::nullopt;
    // Tokens leave the padding out: a payload of 10 characters gets two "=" to reach 12.
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on this conversion to QString, so hasError() means something only after
    // it.
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QString scopeText(const QString &user, const QString &tenant, const QString &centre)
{
    // User "7" and tenant "t1" without a centre give ["7","t1",null]. JSON quoting keeps scopes
    // distinct even when a name contains a comma or a quote.
    const QJsonArray scope{user, tenant, centre.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(centre)};
    return QString::fromUtf8(QJsonDocument(scope).toJson(QJsonDocument::Compact));
}

std::optional<QString> scopeOfClaims(const QJsonObject &claims)
{
    const QString user = claimText(claims, {QLatin1String("uid"), QLatin1String("sub")});
    const QString tenant = claimText(claims, {QLatin1String("tenantId")});
    if (user.isEmpty() || tenant.isEmpty())
        return std::nullopt;
    const QString centre = claimText(claims, {QLatin1String("centreId"), QLatin1String("franchiseSlug")});
    return scopeText(user, tenant, centre);
}

std::optional<QString> scopeOfTokens(const QStringList &tokens)
{
    for (const QString &token : tokens) {
        // A token that decodes but names no scope does not end the search.
        if (const std::optional<QJsonObject> claims = decodeClaims(token)) {
            if (std::optional<QString> scope = scopeOfClaims(*claims))
                return scope;
        }
    }
    return std::nullopt;
}

} // namespace jwt
