/*
 * Maps the quick-start record to and from individual preference keys. write() stores the fields
 * and leaves the tenant to saveTenant(), which waits until the preferences are written; read()
 * rebuilds the record and treats a missing role as no record at all. The tenant comes from one
 * helper for both the stored and the in-memory record, so the two agree after a sign-in.
 */
#include "backend/session/session_storage.h"

#include "backend/session/shared_phone_vault.h"
#include "core/startup_gate.h"
#include "platform/auth/jwt_claims.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {
const QString kRole = QStringLiteral("session_role");
const QString kFranchiseSlug = QStringLiteral("session_franchise_slug");
const QString kTenantId = QStringLiteral("session_tenant_id");
const QString kUserSlug = QStringLiteral("session_user_slug");
const QString kFranchiseName = QStringLiteral("session_franchise_name");
const QString kDisplayName = QStringLiteral("session_display_name");
const QString kGuardianId = QStringLiteral("session_guardian_id");
const QString kStudentSlugs = QStringLiteral("session_student_slugs");
const QString kLinkedStudents = QStringLiteral("session_linked_students_json");

// Empty, malformed or non-array text yields an empty list rather than an error, so a damaged entry
// costs only the linked students and not the whole session.
QList<QJsonObject> decodeLinkedStudents(const QString &text)
{
    QList<QJsonObject> students;
    if (text.isEmpty())
        return students;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return students;
    for (const QJsonValue &element : document.array()) {
        // Elements that are not objects are dropped: [{"a":1},5] gives one student.
        if (element.isObject())
            students.append(element.toObject());
    }
    return students;
}

// The tenant a sign-in names: its own, else the one its token's claims name.
QString tenantOf(const AuthSession &session)
{
    const QString named = session.tenantId.trimmed();
    if (!named.isEmpty())
        return named;
    const std::optional<QJsonObject> claims = jwt::decodeClaims(session.token);
    // Absent claims, or a tenantId that is not a string, give an empty tenant: a claim of " t1 "
    // becomes t1, a claim of 7 becomes nothing.
    const QJsonValue tenant = claims ? claims->value(QLatin1String("tenantId")) : QJsonValue();
    return tenant.isString() ? tenant.toString().trimmed() : QString();
}

QString encodeLinkedStudents(const QList<QJsonObject> &students)
{
    QJsonArray array;
    for (const QJsonObject &student : students)
        array.append(student);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
} // namespace

// Builds the signed-in record directly from the sign-in, without going through storage or carrying
// the token over.
SessionData SessionData::fromSession(const AuthSession &session)
{
    SessionData data;
    data.hydrated = true;
    data.signedIn = true;
    data.role = session.role;
    data.tenantId = tenantOf(session);
    data.centreSlug = session.centreId;
    data.userSlug = session.userSlug;
    data.centreName = session.centreName;
    data.displayName = session.displayName;
    data.guardianId = session.guardianId;
    data.studentSlugs = session.studentSlugs;
    data.linkedStudents = session.linkedStudents;
    return data;
}

SessionStorage::SessionStorage(Preferences *preferences)
    : m_prefsInstance(preferences ? preferences : &Preferences::instance())
{
}

const QStringList &SessionStorage::keys()
{
    // clear() removes exactly these, so a key that write() stores must also be listed here or it
    // would survive a clear.
    static const QStringList s_keys{kRole,         kFranchiseSlug,  kUserSlug, kFranchiseName, kDisplayName,
                                    kGuardianId,   kStudentSlugs,   kLinkedStudents, kTenantId};
    return s_keys;
}

QCoro::Task<SessionData> SessionStorage::read() const
{
    // Taken before the wait, so nothing after it reaches through this storage object, which may be
    // gone by then.
    Preferences &prefs = *m_prefsInstance;
    co_await StartupGate::passed();
    // Checked after the gate and before any field is read, so the saved record is not handed out
    // while the device is locked.
    if (SharedPhoneVault(&prefs).locked())
        co_return SessionData::signedOut();

    SessionData data;
    data.role = prefs.getString(kRole).value_or(QString());
    data.tenantId = prefs.getString(kTenantId).value_or(QString()).trimmed();
    data.centreSlug = prefs.getString(kFranchiseSlug).value_or(QString());
    data.userSlug = prefs.getString(kUserSlug).value_or(QString());
    data.centreName = prefs.getString(kFranchiseName).value_or(QString());
    data.displayName = prefs.getString(kDisplayName).value_or(QString());
    data.guardianId = prefs.getString(kGuardianId).value_or(QString());
    data.studentSlugs = prefs.getStringList(kStudentSlugs).value_or(QStringList());
    const QString linkedJson = prefs.getString(kLinkedStudents).value_or(QString());

    // The role decides whether a record exists; the other fields may be empty in a signed-in
    // record.
    if (data.role.isEmpty())
        co_return SessionData::signedOut();

    data.linkedStudents = decodeLinkedStudents(linkedJson);
    data.hydrated = true;
    data.signedIn = true;
    co_return data;
}

QCoro::Task<> SessionStorage::write(AuthSession session) const
{
    Preferences &prefs = *m_prefsInstance;
    prefs.setString(kRole, session.role);
    prefs.setString(kFranchiseSlug, session.centreId);
    prefs.setString(kUserSlug, session.userSlug);
    prefs.setString(kFranchiseName, session.centreName);
    prefs.setString(kDisplayName, session.displayName);
    prefs.setString(kGuardianId, session.guardianId);
    prefs.setStringList(kStudentSlugs, session.studentSlugs);
    prefs.setString(kLinkedStudents, encodeLinkedStudents(session.linkedStudents));
    // Comes last, so its wait on written() follows all the sets above.
    co_await saveTenant(tenantOf(session));
}

QCoro::Task<> SessionStorage::saveTenant(QString tenantId) const
{
    const QString tenant = tenantId.trimmed();
    // Removing the key keeps a tenant from an earlier sign-in from staying attached to a new one
    // that names none.
    if (tenant.isEmpty())
        m_prefsInstance->remove(kTenantId);
    else
        m_prefsInstance->setString(kTenantId, tenant);
    // Sign-in goes on only with its session kept.
    co_await m_prefsInstance->written();
    co_return;
}

QCoro::Task<> SessionStorage::clear() const
{
    for (const QString &key : keys())
        m_prefsInstance->remove(key);
    co_await m_prefsInstance->written();
    co_return;
}
