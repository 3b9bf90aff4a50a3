/*
 * Builds the session data from the gateway's bootstrap answer and supplies the guest session.
 * Parsing accepts several spellings of a key and skips list elements of the wrong type instead of
 * failing, so a partial answer still gives a usable AppBootstrap with defaults in the gaps.
 */
#include "backend/session/app_session.h"

#include "core/clock.h"
#include "core/utils/json_read.h"

#include <QJsonArray>

namespace {
// Elements that are not objects are dropped, so the result may be shorter than the array.
QList<QJsonObject> objectsIn(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    if (!value.isArray())
        return objects;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    return objects;
}
} // namespace

QString userRoleName(UserRole role)
{
    switch (role) {
    case UserRole::guest:
        return QStringLiteral("guest");
    case UserRole::parent:
        return QStringLiteral("parent");
    case UserRole::affiliatedParent:
        return QStringLiteral("affiliatedParent");
    case UserRole::institutionStaff:
        return QStringLiteral("institutionStaff");
    case UserRole::institutionAdmin:
        return QStringLiteral("institutionAdmin");
    case UserRole::superAdmin:
        return QStringLiteral("superAdmin");
    }
    // Reached only for a value outside the enumerators, which gets the name of the least
    // privileged role.
    return QStringLiteral("guest");
}

AppBootstrap AppBootstrap::fromJson(const QJsonObject &json)
{
    AppBootstrap bootstrap;
    bootstrap.tenantId = textOf(json::firstPresent(json, {"tenantId", "tenant_id", "activeTenantId"}));

    const QJsonValue centre = json.value(QLatin1String("centreId"));
    if (centre.isString() && !centre.toString().trimmed().isEmpty())
        bootstrap.centreId = centre.toString().trimmed();
    // Tells a missing key from an empty one: {"centreId": null} leaves centreId unset but makes
    // this true, while {} makes it false.
    bootstrap.hasCentreKey = json.contains(QLatin1String("centreId"));

    bootstrap.centres = objectsIn(json.value(QLatin1String("centres")));
    bootstrap.role = textOf(json::firstPresent(json, {"role"}));
    bootstrap.guardianId = textOf(json::firstPresent(json, {"guardianId", "guardian_id", "uid"})).trimmed();

    const QJsonValue slugs = json::firstPresent(json, {"studentSlugs", "student_slugs"});
    if (slugs.isArray()) {
        for (const QJsonValue &element : slugs.toArray()) {
            const QString slug = textOf(element).trimmed();
            // Blank slugs are dropped after trimming; order and duplicates are kept, so ["a ", "",
            // "a"] gives "a" twice.
            if (!slug.isEmpty())
                bootstrap.studentSlugs.append(slug);
        }
    }

    bootstrap.linkedStudents = objectsIn(json::firstPresent(json, {"linkedStudents", "linked_students"}));

    const QJsonValue access = json.value(QLatin1String("institutionAccess"));
    if (access.isObject())
        bootstrap.institutionAccess = access.toObject();
    return bootstrap;
}

AppSession AppSession::guest()
{
    // The remaining fields keep their defaults, which already mean signed out: role guest,
    // signedIn and resolved false, no bootstrap.
    AppSession session;
    session.displayName = QStringLiteral("Guest");
    session.issuedAt = Clock::now();
    return session;
}
