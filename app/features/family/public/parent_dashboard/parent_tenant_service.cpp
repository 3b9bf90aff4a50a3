/*
 * Fetches the parent's provider context from the gateway, keeps a copy per user, and switches the
 * sign-in when the parent connects to a tenant. `refresh` writes the copy that `cached` reads
 * back, and `cached` turns to the active tenant when that copy does not fit the session's centre.
 * `connect` validates the whole answer before it touches the stored tokens and session, and puts
 * the former ones back if a write fails. The methods copy the shared collaborators before waiting,
 * so those outlive the service if it goes away meanwhile.
 */
#include "features/family/public/parent_dashboard/parent_tenant_service.h"

#include "backend/api/gateway_api_client.h"
#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "platform/preferences.h"
#include "backend/session/session_data.h"
#include "backend/session/session_storage.h"
#include "backend/session/session_scope_changes.h"
#include "backend/tenant/active_tenant_store.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QStringList>

const QString ParentTenantService::kSavedContextPrefix = QStringLiteral("parent_tenant_context_v1:");

ParentTenantService::ParentTenantService(std::shared_ptr<GatewayApiClient> gateway, std::shared_ptr<TokenStore> tokens,
                                         std::shared_ptr<SessionStorage> storage)
    : m_gateway(gateway ? std::move(gateway) : std::make_shared<GatewayApiClient>()),
      m_tokens(tokens ? std::move(tokens) : std::make_shared<TokenStore>()),
      m_storage(storage ? std::move(storage) : std::make_shared<SessionStorage>())
{
}

// User and guardian are both part of the key, so `refresh` and `cached` have to be given the same
// pair to meet at one copy.
QString ParentTenantService::savedContextKey(const SessionData &session)
{
    return kSavedContextPrefix + session.userSlug + QLatin1Char(':') + session.guardianId;
}

QString ParentTenantService::titleFromTenantId(const QString &tenantId)
{
    QStringList words;
    // "north-star" becomes "North Star". Empty parts are skipped, so a doubled hyphen adds no
    // extra space, and letters after the first keep their case.
    for (const QString &part : tenantId.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        words << part.left(1).toUpper() + part.mid(1);
    return words.join(QLatin1Char(' '));
}

QCoro::Task<ParentTenantContext> ParentTenantService::refresh(SessionData session) const
{
    const std::shared_ptr<GatewayApiClient> gateway = m_gateway;
    const std::shared_ptr<SessionStorage> storage = m_storage;
    const QJsonObject answer = co_await gateway->getMap(QStringLiteral("/app/bootstrap"));
    ParentTenantContext context = ParentTenantContext::fromJson(answer);
    // Thrown before the save, so an answer without a tenant does not overwrite an earlier good
    // copy.
    if (context.tenantId().isEmpty())
        throw StateError(QStringLiteral("No connected tenant returned."));
    // Without a signed-in user there is no account to file the copy under; the context is still
    // returned.
    if (session.signedIn && !session.userSlug.isEmpty()) {
        storage->preferences().setString(
            savedContextKey(session), QString::fromUtf8(QJsonDocument(context.toJson()).toJson(QJsonDocument::Compact)));
    }
    co_return context;
}

QCoro::Task<std::optional<ParentTenantContext>> ParentTenantService::cached(SessionData session) const
{
    if (!session.signedIn || session.userSlug.isEmpty())
        co_return std::nullopt;

    const std::shared_ptr<SessionStorage> storage = m_storage;
    if (const auto saved = storage->preferences().getString(savedContextKey(session))) {
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (document.isObject()) {
            const ParentTenantContext context = ParentTenantContext::fromJson(document.object());
            // A copy saved for another centre is passed over, since the session may have moved to
            // a new centre since it was written.
            if (context.centreId() == session.centreSlug)
                co_return context;
        }
    }

    ActiveTenantStore &tenants = ActiveTenantStore::instance();
    // Has to finish before `current()` is read, so that the stored tenant is loaded by then.
    co_await tenants.ensureHydrated();
    const ActiveTenantContext &active = tenants.current();
    const QString tenantId = active.activeTenantId.value_or(QString());
    // A missing centre counts as an empty text here, so it matches a session whose centre is empty
    // too.
    if (tenantId.isEmpty() || active.activeCentreId.value_or(QString()) != session.centreSlug)
        co_return std::nullopt;

    QString tenantName;
    const QJsonValue config = active.profile ? active.profile->value(QStringLiteral("tenantConfig")) : QJsonValue();
    if (config.isObject()) {
        const QJsonValue name = config.toObject().value(QStringLiteral("name"));
        // A configuration without a text name yields the id, which `providerName` shows as empty.
        // Without any configuration, the else branch makes a readable title from the id instead.
        tenantName = name.isString() ? name.toString() : tenantId;
    } else {
        tenantName = titleFromTenantId(tenantId);
    }
    // Built from the active tenant and the session, this context carries no parent name and is not
    // saved.
    co_return ParentTenantContext(tenantId, tenantName, session.centreSlug, session.centreName);
}

namespace {

const QString kSignInFirst = QStringLiteral("Sign in to Kestrova before connecting a Vuvivovo Dered.");
const QString kIncomplete = QStringLiteral("The tenant returned an incomplete sign-in. Your current login was kept.");

bool unsettled()
{
    return !SessionScopeChanges::steady();
}

// Missing keys and values of other types read as empty, so one `isEmpty()` test in `connect`
// covers them all.
QString answerText(const QJsonObject &map, const QString &key)
{
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

// Rebuilds the writable form of a stored session for the rollback in `connect`. The token is not
// filled in here, as the tokens are put back separately.
AuthSession authSessionOf(const SessionData &record)
{
    AuthSession session;
    session.role = record.role;
    session.tenantId = record.tenantId;
    session.centreId = record.centreSlug;
    session.userSlug = record.userSlug;
    session.centreName = record.centreName;
    session.displayName = record.displayName;
    session.guardianId = record.guardianId;
    session.studentSlugs = record.studentSlugs;
    session.linkedStudents = record.linkedStudents;
    return session;
}

// No earlier token, or an empty one, means clearing the slot; otherwise the token of a failed
// connection would stay behind. `node` selects which of the two slots is handled.
QCoro::Task<> restoreToken(std::shared_ptr<TokenStore> tokens, std::optional<QString> token, bool node)
{
    if (token && !token->isEmpty())
        co_await (node ? tokens->saveNodeToken(*token) : tokens->saveToken(*token));
    else
        co_await (node ? tokens->clearNodeToken() : tokens->clearToken());
}

} // namespace

// The parent must already be signed in. Everything up to `beginCredentialChange()` only reads and
// checks, so an error there leaves the current sign-in as it was.
QCoro::Task<> ParentTenantService::connect(QString tenantId, QString email, QString password) const
{
    const std::shared_ptr<GatewayApiClient> gateway = m_gateway;
    const std::shared_ptr<TokenStore> tokens = m_tokens;
    const std::shared_ptr<SessionStorage> storage = m_storage;

    const std::optional<QString> credential = co_await tokens->readToken();
    if (!credential || credential->isEmpty() || unsettled())
        throw StateError(kSignInFirst);
    // The revision and the credential read above are the reference for the check after the
    // request.
    const int revision = SessionScopeChanges::revision();
    const SessionData previous = co_await storage->read();

    const QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("device_name"), QStringLiteral("kestrova-parent")}};
    password.fill(QLatin1Char(' '));
    password.clear();
    // The id is encoded so that a character such as a slash stays within its one path segment.
    const QJsonObject answer = co_await gateway->postMap(
        QStringLiteral("/auth/tenants/") + encodePathSegment(tenantId) + QStringLiteral("/connect"), body);

    const QString token = answerText(answer, QStringLiteral("kestrovaJwt"));
    const QString userSlug = answerText(answer, QStringLiteral("userSlug"));
    const QString centreId = answerText(answer, QStringLiteral("centreId"));
    // The tenant in the answer must equal the requested one exactly, or the parent would be signed
    // in to a different provider.
    if (token.isEmpty() || userSlug.isEmpty() || centreId.isEmpty() || answerText(answer, QStringLiteral("tenantId")) != tenantId)
        throw StateError(kIncomplete);

    // The request may take long enough for the parent to sign out or switch accounts. The token is
    // read again and compared, so this answer cannot replace a newer sign-in.
    const std::optional<QString> credentialNow = co_await tokens->readToken();
    if (unsettled() || SessionScopeChanges::revision() != revision || credentialNow != credential)
        throw SessionChangedError();

    AuthSession next;
    next.token = token;
    next.role = answer.value(QStringLiteral("role")).isString() && !answerText(answer, QStringLiteral("role")).isEmpty()
        ? answerText(answer, QStringLiteral("role"))
        : QStringLiteral("guardian");
    next.tenantId = tenantId;
    next.centreId = centreId;
    next.userSlug = userSlug;
    next.centreName = answerText(answer, QStringLiteral("franchiseName"));
    // A role word such as "Parent" is no person's name, so the earlier display name is kept in
    // that case.
    next.displayName = parentPersonName(answer.value(QStringLiteral("displayName")).toVariant()).value_or(previous.displayName);
    next.guardianId = answerText(answer, QStringLiteral("guardianId"));
    // Gives the session a guardian id even when the answer has none; `savedContextKey` uses it as
    // well.
    if (next.guardianId.isEmpty())
        next.guardianId = userSlug;
    // A value that is no array reads as an empty one, and entries of another type are skipped, so
    // a malformed list does not stop the connection.
    for (const QJsonValue &slug : answer.value(QStringLiteral("studentSlugs")).toArray()) {
        if (slug.isString())
            next.studentSlugs << slug.toString();
    }
    for (const QJsonValue &learner : answer.value(QStringLiteral("linkedStudents")).toArray()) {
        if (learner.isObject())
            next.linkedStudents << learner.toObject();
    }

    // Everything is checked: switch the sign-in as one change, or not at all.
    const std::optional<QString> nodeBefore = co_await tokens->readNodeToken();
    // From here until `endCredentialChange` the scope counts as changing, which makes fetches such
    // as the linked learners' refuse to work on half-switched credentials.
    SessionScopeChanges::beginCredentialChange();
    // The error is held because the rollback has to wait, which a catch handler does not allow,
    // and because the change must be ended before the error leaves.
    std::exception_ptr failure;
    try {
        // The same token goes into both slots, so the rollback has to restore both from their own
        // earlier values.
        co_await tokens->saveToken(token);
        co_await tokens->saveNodeToken(token);
        co_await storage->write(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await restoreToken(tokens, credential, false);
            co_await restoreToken(tokens, nodeBefore, true);
            // With no earlier signed-in session to write back, the storage is cleared so that the
            // new one does not remain.
            if (previous.signedIn)
                co_await storage->write(authSessionOf(previous));
            else
                co_await storage->clear();
        } catch (...) {
            // The first failure is the one the parent needs to see.
        }
        // Ended on this path too, before the rethrow; otherwise the scope would go on counting as
        // changing.
        SessionScopeChanges::endCredentialChange({.signedIn = true, .signedOut = false});
        std::rethrow_exception(failure);
    }
    SessionScopeChanges::endCredentialChange({.signedIn = true, .signedOut = false});
}

QCoro::Task<QList<QJsonObject>> ParentTenantService::directory() const
{
    const std::shared_ptr<GatewayApiClient> gateway = m_gateway;
    co_return co_await gateway->getList(QStringLiteral("/auth/tenants"));
}
