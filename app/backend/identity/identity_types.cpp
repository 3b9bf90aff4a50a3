/*
 * Converts identity answers from JSON into plain structs and builds the texts for account modes
 * and timeouts. The parsers do not reject odd input: a missing or wrongly typed flag reads as
 * false, and a list that is not an array reads as empty.
 */
#include "backend/identity/identity_types.h"

#include "core/utils/json_read.h"

#include <QJsonArray>

namespace {

QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    if (!value.isArray())
        return texts;
    for (const QJsonValue &item : value.toArray())
        texts.append(textOf(item));
    return texts;
}

} // namespace

QString identityModeWord(IdentityMode mode)
{
    return mode == IdentityMode::institution ? QStringLiteral("institution") : QStringLiteral("parent");
}

// Whole seconds are shown and the rest is cut off, so 20000 ms gives "20s" and 1500 ms gives "1s".
// The base class is initialised first, so the message uses the path before it is moved into
// m_path.
IdentityRequestTimeoutException::IdentityRequestTimeoutException(QString path, std::chrono::milliseconds limit)
    : AppException(QStringLiteral("Identity request timed out after %1s for %2")
                       .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())
                       .arg(path)),
      m_path(std::move(path)), m_limit(limit)
{
}

MeResponse MeResponse::fromJson(const QJsonObject &json)
{
    MeResponse me;
    me.hasGuardian = json.value(QStringLiteral("hasGuardian")).toBool(false);
    const QString username = json.contains(QStringLiteral("username")) && !json.value(QStringLiteral("username")).isNull()
        ? textOf(json.value(QStringLiteral("username"))).trimmed()
        : QString();
    // A null or blank name leaves the optional unset, so a present username is never empty.
    if (!username.isEmpty())
        me.username = username;
    me.roles = textsOf(json.value(QStringLiteral("roles")));

    // Affiliation is sought in three places in turn: this flag, a centre id, then the roles. A
    // false flag settles nothing and the search goes on.
    if (json.value(QStringLiteral("isAffiliated")).toBool(false)) {
        me.isAffiliated = true;
        return me;
    }
    for (const QString &key :
         {QStringLiteral("activeCentreId"), QStringLiteral("active_centre_id"), QStringLiteral("centreId")}) {
        const QJsonValue value = json.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!textOf(value).trimmed().isEmpty()) {
            me.isAffiliated = true;
            return me;
        }
        // The first key that is neither missing nor null is the only one considered. With a blank
        // "activeCentreId" and "centreId" set to "c1", the second is not read and the roles
        // decide.
        break;
    }
    for (const QString &role : me.roles) {
        const QString name = role.trimmed().toLower();
        if (name == QLatin1String("affiliated") || name == QLatin1String("affiliated_parent")
            || name == QLatin1String("affiliatedparent")) {
            me.isAffiliated = true;
            break;
        }
    }
    return me;
}

UsernameCheckResponse UsernameCheckResponse::fromJson(const QJsonObject &json)
{
    return UsernameCheckResponse{json.value(QStringLiteral("available")).toBool(false),
                                 textsOf(json.value(QStringLiteral("suggestions")))};
}
