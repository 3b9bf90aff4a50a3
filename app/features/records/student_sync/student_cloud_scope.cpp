/*
 * Works out which Firestore branch holds a learner's documents and builds the paths below it. The
 * resolver trims the slug, requires a Firebase app and a signed-in session, then picks a tenant id
 * from session and row data. When there is none, it falls back to an owner branch named after the
 * acting user. The asynchronous entry first looks up the Firebase user and then hands over to
 * resolveFromSession, which makes the decision. The path methods all extend studentDoc, so a
 * change to that root moves the results, report card and settings together.
 */
#include "features/records/student_sync/student_cloud_scope.h"

#include "backend/session/app_session.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "core/utils/json_read.h"

#include <initializer_list>

// At most one of tenantId and ownerUid has a value, since both test the same scopeType.
std::optional<QString> StudentCloudScope::tenantId() const
{
    return scopeType == QLatin1String("tenant") ? std::optional<QString>(scopeId) : std::nullopt;
}

std::optional<QString> StudentCloudScope::ownerUid() const
{
    return scopeType == QLatin1String("owner") ? std::optional<QString>(scopeId) : std::nullopt;
}

// Scope type "tenant" with id "t1" and slug "amy" gives tenants/t1/students/amy, and other scope
// types go under owners. Firestore paths alternate collection and document, so one more segment
// names a collection and two more name a document.
QStringList StudentCloudScope::studentDoc() const
{
    const QString root = scopeType == QLatin1String("tenant") ? QStringLiteral("tenants") : QStringLiteral("owners");
    return {root, scopeId, QStringLiteral("students"), studentSlug};
}

QStringList StudentCloudScope::resultsCollection() const
{
    return studentDoc() << QStringLiteral("results");
}

QStringList StudentCloudScope::reportCardCurrentDoc() const
{
    return studentDoc() << QStringLiteral("reportCards") << QStringLiteral("current");
}

QStringList StudentCloudScope::settingsDoc() const
{
    return studentDoc() << QStringLiteral("settings") << QStringLiteral("main");
}

namespace {

QString scopeText(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

QString scopeRowText(const std::optional<QVariantMap> &row, const char *key)
{
    return row ? textOf(row->value(QString::fromLatin1(key))).trimmed() : QString();
}

// The order of the candidates is their priority. The whole list is built before the call, so a
// candidate from an optional source needs its own guard, as the tenant list and the bootstrap
// have.
QString firstNonEmptyScopeId(std::initializer_list<QString> candidates)
{
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty())
            return candidate;
    return {};
}

// One Firestore path segment: the client refuses these anyway, so they never name a scope.
bool isUsableSegment(const QString &slug)
{
    return !slug.isEmpty() && !slug.contains(QLatin1Char('/')) && slug != QLatin1String(".") && slug != QLatin1String("..");
}

// The signed-in session, when the slug and the app allow a scope at all.
const AppSession *readySession(const QString &slug)
{
    // Expects a trimmed slug, because a slug of blanks alone would pass the segment check. The
    // pointer refers to the manager's live session, so use it at once and do not hold it across a
    // co_await.
    if (!isUsableSegment(slug) || !FirebaseApp::hasDefaultApp())
        return nullptr;
    SessionManager *manager = SessionRuntime::manager();
    if (!manager || !manager->session().signedIn)
        return nullptr;
    return &manager->session();
}

} // namespace

std::optional<StudentCloudScope> StudentCloudScopeResolver::resolveFromSession(const QString &studentSlug,
                                                                               const std::optional<QVariantMap> &row,
                                                                               const std::optional<QString> &cloudUserId)
{
    const QString slug = studentSlug.trimmed();
    const AppSession *ready = readySession(slug);
    if (!ready)
        return std::nullopt;
    const AppSession &session = *ready;
    const std::optional<AppBootstrap> &bootstrap = session.bootstrap;

    // Session choices outrank the learner row, and the row outranks the session's tenant list and
    // bootstrap. With no active tenant but a centre "c7", the scope becomes tenant "c7" even if
    // the row names another.
    const QString tenantId = firstNonEmptyScopeId({scopeText(session.activeTenantId), scopeText(session.centreId),
                                      scopeRowText(row, "tenant_id"), scopeRowText(row, "tenantId"), scopeRowText(row, "franchise_id"),
                                      scopeRowText(row, "franchiseId"), scopeRowText(row, "franchise_slug"),
                                      scopeRowText(row, "franchiseSlug"),
                                      session.tenantIds.isEmpty() ? QString() : session.tenantIds.first().trimmed(),
                                      bootstrap ? bootstrap->tenantId.trimmed() : QString()});
    // Chosen separately from the tenant: an active tenant "t1" and a row with franchise_id "f2"
    // give scope id "t1" and centre "f2" when the session has no centre.
    const QString centreId = firstNonEmptyScopeId({scopeText(session.centreId), scopeRowText(row, "centre_id"), scopeRowText(row, "centreId"),
                                      scopeRowText(row, "franchise_id"), scopeRowText(row, "franchiseId"),
                                      scopeRowText(row, "franchise_slug"), scopeRowText(row, "franchiseSlug")});
    // The tenant id comes last, so updatedBy is filled in for a tenant scope even when no user id
    // is known. In the owner branch below it is empty and cannot become the owner.
    const QString actingUser = firstNonEmptyScopeId({scopeText(cloudUserId), session.userId.trimmed(), scopeText(session.guardianId),
                                        bootstrap ? bootstrap->guardianId.trimmed() : QString(), session.email.trimmed(),
                                        session.displayName.trimmed(), tenantId});

    StudentCloudScope scope;
    scope.studentSlug = slug;
    scope.centreId = centreId.isEmpty() ? std::nullopt : std::optional<QString>(centreId);
    if (!tenantId.isEmpty()) {
        scope.scopeType = QStringLiteral("tenant");
        scope.scopeId = tenantId;
        scope.updatedBy = actingUser;
        return scope;
    }
    if (!actingUser.isEmpty()) {
        scope.scopeType = QStringLiteral("owner");
        scope.scopeId = actingUser;
        scope.updatedBy = actingUser;
        return scope;
    }
    return std::nullopt;
}

// The parameters are taken by value because the coroutine still needs them after it suspends.
QCoro::Task<std::optional<StudentCloudScope>> StudentCloudScopeResolver::resolve(QString studentSlug,
                                                                                 std::optional<QVariantMap> studentRow)
{
    // Without an app or a session nothing resolves, so the secure store is not read for nothing.
    if (!readySession(studentSlug.trimmed()))
        co_return std::nullopt;
    std::optional<QString> cloudUserId;
    try {
        if (const std::optional<FirebaseUser> user = co_await FirebaseAuth::instance().currentUser())
            cloudUserId = user->uid;
    } catch (...) {
        // An unreadable cloud identity leaves the session's own ids.
    }
    // Checks the session again after the wait, so a sign-out in the meantime gives no scope.
    co_return resolveFromSession(studentSlug, studentRow, cloudUserId);
}
