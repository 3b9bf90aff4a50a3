/*
 * Reads a sign-in answer into an AuthSession, accepting several spellings and nestings of each
 * value. Two lookup rules are at work: session fields take the first candidate that is not blank,
 * while name parts and lists take the first key that is present. The display name is searched
 * object by object through the answer and falls back to the email. Missing or wrongly typed parts
 * leave empty fields instead of raising an error, so callers have to check what they need.
 */
#include "backend/api/auth_answer.h"

#include "platform/auth/sign_in_credential.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace api {

namespace {

QString trimmedAnswerText(const QJsonValue &value)
{
    return textOf(value).trimmed();
}

// Blank values are passed over, so the order of the list is the order of preference: {"  ", "t1"}
// gives "t1".
QString firstNonEmptyAnswerText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &value : values) {
        const QString text = trimmedAnswerText(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// An empty object stands for a missing one, so lookups in it yield undefined and need no check.
QJsonObject answerObject(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Only the first present key counts: an empty value there is not passed over for a later key.
QString firstPresentAnswerText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    return trimmedAnswerText(json::firstPresent(object, keys));
}

// Joins the parts only when both are there: "name" Ana with "surname" Cole gives "Ana Cole". With
// one part missing, the whole-name keys are tried, ending with "name" again, so a lone "name"
// still counts while a lone "first_name" gives an empty result and sends the search to the next
// object.
QString readCombinedName(const QJsonObject &candidate)
{
    const QString first = firstPresentAnswerText(candidate, {"name", "first_name", "firstName", "given_name", "givenName"});
    const QString last = firstPresentAnswerText(candidate, {"surname", "last_name", "lastName", "family_name", "familyName"});
    if (!first.isEmpty() && !last.isEmpty())
        return first + QLatin1Char(' ') + last;
    return firstPresentAnswerText(candidate, {"display_name", "displayName", "full_name", "fullName", "guardian_name",
                                              "parent_name", "guardian_full_name", "parent_full_name", "name"});
}

// Makes a readable name from the part before the @: "ana.maria_cole" becomes "Ana Maria Cole".
// Only first letters change, so capitals inside a word survive. Without an @ the whole text is
// used.
QString displayNameFromEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    const QString local = (at < 0 ? email : email.left(at)).trimmed();
    if (local.isEmpty())
        return {};
    static const QRegularExpression s_separators(QStringLiteral("[._-]+"));
    QStringList words;
    for (const QString &part : local.split(s_separators)) {
        const QString word = part.trimmed();
        // A separator at either end produces an empty part when splitting.
        if (word.isEmpty())
            continue;
        words.append(word.left(1).toUpper() + word.mid(1));
    }
    // A local part made of separators alone, such as "._", has no words and is returned as it
    // stands.
    return words.isEmpty() ? local : words.join(QLatin1Char(' '));
}

QStringList studentSlugsOf(const QJsonObject &answer)
{
    const QJsonValue value = json::firstPresent(answer, {"studentSlugs", "student_slugs"});
    QStringList slugs;
    // A missing or non-array value converts to an empty array, so the loop does not run. Blank
    // entries are dropped; order and duplicates are kept.
    for (const QJsonValue &item : value.toArray()) {
        const QString slug = trimmedAnswerText(item);
        if (!slug.isEmpty())
            slugs.append(slug);
    }
    return slugs;
}

QList<QJsonObject> linkedStudentsOf(const QJsonObject &answer)
{
    const QJsonValue value = json::firstPresent(answer, {"linkedStudents", "linked_students"});
    QList<QJsonObject> students;
    for (const QJsonValue &item : value.toArray()) {
        // Entries that are not objects are dropped, so positions here need not match those in the
        // slug list.
        if (item.isObject())
            students.append(item.toObject());
    }
    return students;
}

} // namespace

// For the same key, the top level of the answer is preferred to the nested "user". Key order still
// counts: a "role" inside "user" wins over a top-level "platformRole".
AuthSession readAuthAnswer(const QJsonObject &answer, const QString &email)
{
    const QJsonObject user = answerObject(answer.value(QLatin1String("user")));
    const auto a = [&answer](const char *key) { return answer.value(QLatin1String(key)); };
    const auto u = [&user](const char *key) { return user.value(QLatin1String(key)); };

    AuthSession session;
    session.role = firstNonEmptyAnswerText({a("role"), u("role"), a("platformRole"), u("platformRole")});
    session.tenantId = firstNonEmptyAnswerText({a("tenantId"), a("tenant_id"), u("tenantId"), u("tenant_id")});
    session.centreId = firstNonEmptyAnswerText({a("franchise_slug"), a("franchiseSlug"), a("centreId"), u("franchise_slug"),
                                                u("franchiseSlug"), u("franchiseId"), u("centreId")});
    // Has to be set before guardianId, which uses it as its last resort.
    session.userSlug = firstNonEmptyAnswerText(
        {a("user_slug"), a("userSlug"), u("user_slug"), u("userSlug"), u("guardian_slug"), u("guardianSlug")});
    // Top-level slugs rank above the ids inside "user": {"user_slug": "s1", "user": {"guardianId":
    // "g7"}} gives "s1".
    session.guardianId = firstNonEmptyAnswerText({a("guardianId"), a("guardian_id"), a("user_slug"), a("userSlug"),
                                                  u("guardianId"), u("guardian_id"), u("guardian_slug"), u("guardianSlug"),
                                                  QJsonValue(session.userSlug)});
    session.centreName =
        firstNonEmptyAnswerText({a("franchise_name"), a("franchiseName"), u("franchise_name"), u("franchiseName")});
    session.displayName = readAuthDisplayName(answer, email);
    session.studentSlugs = studentSlugsOf(answer);
    session.linkedStudents = linkedStudentsOf(answer);
    // A present "kestrovaJwt" wins even when empty: an older "token" beside it is not the credential.
    const QJsonValue credential = answer.contains(QLatin1String("kestrovaJwt")) ? a("kestrovaJwt") : a("token");
    // When no credential can be read, the token is left empty and the other fields stay filled, so
    // a filled session alone does not prove a usable sign-in.
    session.token = sign_in_credential::read(credential).value_or(QString());
    return session;
}

QString readAuthDisplayName(const QJsonObject &answer, const QString &email)
{
    // The order decides the result, because the first object that yields any name ends the search.
    // A top-level "name" of Ana wins over a "user" holding Ana and Cole, giving "Ana".
    QList<QJsonObject> candidates{answer};
    const QJsonObject data = answerObject(answer.value(QLatin1String("data")));
    const QJsonValue nested[] = {answer.value(QLatin1String("user")),   answer.value(QLatin1String("profile")),
                                 answer.value(QLatin1String("guardian")), answer.value(QLatin1String("parent")),
                                 answer.value(QLatin1String("data")),   data.value(QLatin1String("user")),
                                 data.value(QLatin1String("guardian")), data.value(QLatin1String("parent"))};
    for (const QJsonValue &value : nested) {
        // Skips absent and non-object entries; the objects under "data" cover answers wrapped one
        // level deeper.
        if (value.isObject())
            candidates.append(value.toObject());
    }
    for (const QJsonObject &candidate : candidates) {
        const QString name = readCombinedName(candidate);
        if (!name.isEmpty())
            return name;
    }
    return displayNameFromEmail(email);
}

} // namespace api
