/*
 * Moves a shared device from a parent's session to a child's and back. enter() has the server
 * issue a child token, stores the parent's tokens and preferences in the vault, clears the local
 * session and then installs the child token. unlock() reverses this by one of two routes, chosen
 * by the parent token's loginMode, and both end in restoreParent(), which empties the vault. One
 * process-wide flag keeps the two operations apart, and a revision number read at the start
 * reveals an account change during any of the awaits. isolateOnStartup() restores the
 * pending-return state when the vault is still locked.
 */
#include "features/family/kid_mode/shared_phone_session.h"

#include "backend/api/gateway_config.h"
#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "platform/auth/jwt_claims.h"
#include "platform/plain_http_client.h"
#include "platform/preferences.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/player_credential.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/session/sync_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

const QString SharedPhoneSession::kIsolationFailedMessage = SharedPhoneFirebaseAuth::kIsolationFailedMessage;
const QString SharedPhoneSession::kBusyMessage = QStringLiteral("Finish the current Kid Mode first.");
const QString SharedPhoneSession::kSignInAsParentMessage = QStringLiteral("Sign in as the parent first.");
const QString SharedPhoneSession::kUpdateOptionMessage =
    QStringLiteral("This version cannot use the selected Kid Mode option. Please update and try again.");
const QString SharedPhoneSession::kUpdateAppMessage = QStringLiteral("Update Kestrova and try Kid Mode again.");
const QString SharedPhoneSession::kAccountChangedRetryMessage = QStringLiteral("Your account changed. Please try again.");
const QString SharedPhoneSession::kAccountChangedSignInMessage = QStringLiteral("Your account changed. Sign in again.");
const QString SharedPhoneSession::kOpenKidModeMessage = QStringLiteral("Open Kid Mode again.");
const QString SharedPhoneSession::kReturnSignInMessage = QStringLiteral("Sign in again to return to your parent account.");
const QString SharedPhoneSession::kPinMessage = QStringLiteral("Enter your six-digit parent PIN.");
const QString SharedPhoneSession::kSessionChangedMessage = QStringLiteral("Your session changed. Open Kid Mode again.");
const QString SharedPhoneSession::kVerifyParentMessage = QStringLiteral("Could not verify your parent account. Sign in again.");

// The switch has no default, so a compiler can point out a step added later; the last return
// serves a value outside the enum.
QString KidModeSessionChanged::text() const
{
    switch (m_next) {
    case NextStep::tryAgain:
        return SharedPhoneSession::kAccountChangedRetryMessage;
    case NextStep::signInAgain:
        return SharedPhoneSession::kAccountChangedSignInMessage;
    case NextStep::openKidModeAgain:
        return SharedPhoneSession::kSessionChangedMessage;
    }
    return SharedPhoneSession::kAccountChangedSignInMessage;
}
const QString SharedPhoneSession::kConnectReturnMessage =
    QStringLiteral("Could not finish returning. Connect and try Parent Mode again.");
const QString SharedPhoneSession::kRetryReturnMessage = QStringLiteral("Could not finish returning. Try Parent Mode again.");
const QString SharedPhoneSession::kReturnStateUnreadableMessage = QStringLiteral(
    "Your saved parent session could not be read. Stay in Kid Mode and try again. If this continues, sign out and sign in as the parent.");

namespace {

// The one flag that keeps entering and returning apart across the process.
bool s_busy = false;

// Holds the single-flight flag for one operation.
class BusyGuard
{
public:
    // Sets the flag without testing it, so the caller must check s_busy first. As a local of a
    // coroutine it lives in the frame and clears the flag on return and on throw. Guards must not
    // nest: the inner one would release the flag for the outer.
    BusyGuard() { s_busy = true; }
    ~BusyGuard() { s_busy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
};

QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// An absent token becomes JSON null, which restoreParent() tells apart from text by isString().
QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// The session preferences with their kind: lists of text, flags, integers and text. The store
// keeps no types, so a value is taken as the narrowest kind its text reads as; a real number is
// kept as one and is not written back.
QJsonObject sessionPreferences(const Preferences &preferences)
{
    QJsonObject copied;
    for (const QString &key : preferences.keys()) {
        if (!key.startsWith(QLatin1String("session_")) && !key.startsWith(QLatin1String("cloud_")))
            continue;
        if (const std::optional<QStringList> list = preferences.getStringList(key)) {
            copied.insert(key, QJsonArray::fromStringList(*list));
        } else if (const std::optional<bool> flag = preferences.getBool(key)) {
            copied.insert(key, *flag);
        } else if (const std::optional<qint64> number = preferences.getInt(key)) {
            // JSON numbers are doubles, which hold whole numbers exactly up to 2^53.
            copied.insert(key, double(*number));
        } else if (const std::optional<double> real = preferences.getDouble(key)) {
            copied.insert(key, *real);
        } else if (const std::optional<QString> text = preferences.getString(key)) {
            copied.insert(key, *text);
        }
    }
    return copied;
}

// Overwrites the keys found in the copy and leaves other keys as they are. A null value matches no
// branch and is skipped.
void restorePreferences(Preferences &preferences, const QJsonObject &copied)
{
    for (auto it = copied.begin(); it != copied.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            preferences.setString(it.key(), value.toString());
        } else if (value.isBool()) {
            // Integers come back from JSON as doubles, so a whole value is written as an integer:
            // 42.0 becomes 42, while 1.5 is skipped. The bound 9.0e15 lies just below 2^53 and
            // keeps the cast to qint64 in range.
            preferences.setBool(it.key(), value.toBool());
        } else if (value.isDouble() && std::floor(value.toDouble()) == value.toDouble()
                   && std::fabs(value.toDouble()) < 9.0e15) {
            preferences.setInt(it.key(), qint64(value.toDouble()));
        } else if (value.isArray()) {
            QStringList list;
            for (const QJsonValue &item : value.toArray())
                list.append(item.toString());
            preferences.setStringList(it.key(), list);
        }
    }
}

// Brings the parent back from the vault and ends Kid Mode.
QCoro::Task<> restoreParent(QJsonObject vault, Preferences *preferences)
{
    // The vault is cleared after the saves, so a save that throws leaves the parent's token stored
    // for another attempt. The vault object is taken by value and stays alive in the coroutine
    // frame across the awaits.
    restorePreferences(*preferences, vault.value(QLatin1String("preferences")).toObject());
    const QJsonObject tokens = vault.value(QLatin1String("tokens")).toObject();
    const TokenStore store;
    if (tokens.value(QLatin1String("zentaro")).isString())
        co_await store.saveZentaroToken(textOf(tokens, "zentaro"));
    if (tokens.value(QLatin1String("identity")).isString())
        co_await store.saveIdentityParentToken(textOf(tokens, "identity"));
    const QString parentToken = textOf(vault, "parentToken");
    // The vault's parentToken goes into both the main and the node slot; the "main" and "node"
    // entries of the saved tokens are not read here.
    co_await store.saveToken(parentToken);
    co_await store.saveNodeToken(parentToken);
    co_await SharedPhoneVault(preferences).clear();
    KestrovaSessionAuth::instance().requireStartupValidation();
}

// A hook given by the caller replaces the default clean-up entirely; it is not run in addition.
QCoro::Task<> runClearLocal(const std::function<QCoro::Task<>()> &clearLocal)
{
    if (clearLocal)
        co_await clearLocal();
    else
        co_await LocalSessionCleanup::clearAuthSession(true, true);
}

// The parent's token is passed in because the running session belongs to the child at this point.
// Each phase and the request as a whole share one limit, so slow phases cannot add up beyond it.
HttpRequestOptions parentRequest(QByteArray method, QString url, const QString &parentToken,
                                 std::chrono::milliseconds limit)
{
    HttpRequestOptions request;
    request.method = std::move(method);
    request.path = std::move(url);
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + parentToken);
    request.responseType = HttpResponseType::bytes;
    // Accepting any status hands a refusal back as an answer, and the caller chooses the exception
    // for it.
    request.validateStatus = [](int) { return true; };
    request.connectTimeout = limit;
    request.sendTimeout = limit;
    request.receiveTimeout = limit;
    request.totalTimeout = limit;
    return request;
}

} // namespace

bool SharedPhoneSession::busy()
{
    return s_busy;
}

// Nothing local is cleared until the server's answer has been checked and the vault saved. A
// failure before that point therefore leaves the parent signed in with the tokens untouched.
QCoro::Task<> SharedPhoneSession::enter(QString familyId, QString playerId, KidModeEntryOptions options)
{
    Preferences *preferences = options.preferences ? options.preferences : &Preferences::instance();
    const SharedPhoneVault vault(preferences);
    // No await lies between this test and the guard, so two calls on the same thread cannot both
    // get through.
    if (s_busy || vault.locked())
        throw FamilyRequestException(kBusyMessage);
    const BusyGuard guard;
    const FamilyRepository repository = options.repository.value_or(FamilyRepository());
    // Keeps the exception so that the repository is closed on both outcomes before it is thrown
    // on.
    std::exception_ptr failure;
    try {
        // Taken before the first await; a different value later means that the session changed
        // while this call was suspended.
        const int revision = SessionScopeChanges::revision();
        const std::optional<QString> parentToken = co_await KestrovaSessionAuth::currentToken();
        // A token that reads as a player credential belongs to a child, and a child's session
        // cannot start Kid Mode.
        if (!parentToken || parentToken->isEmpty() || playerCredential(parentToken))
            throw FamilyRequestException(kSignInAsParentMessage);
        const QJsonObject parent = jwt::decodeClaims(*parentToken).value_or(QJsonObject());
        const bool firebaseParent = textOf(parent, "loginMode") == QLatin1String("firebase");
        const TokenStore store;
        // The tokens and preferences are copied now because the clean-up further down comes before
        // anything could read them again.
        const QJsonObject tokens{{QStringLiteral("main"), textOrNull(co_await store.readToken())},
                                 {QStringLiteral("node"), textOrNull(co_await store.readNodeToken())},
                                 {QStringLiteral("zentaro"), textOrNull(co_await store.readZentaroToken())},
                                 {QStringLiteral("identity"), textOrNull(co_await store.readIdentityParentToken())}};
        const QJsonObject copiedPreferences = sessionPreferences(*preferences);

        QJsonObject body{{QStringLiteral("deviceId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        if (firebaseParent)
            body.insert(QStringLiteral("firebaseReturnVersion"), 1);
        // The PIN is the default protection, so the field is sent just for the one-tap choice.
        if (!options.useParentPin)
            body.insert(QStringLiteral("returnProtection"), QStringLiteral("none"));
        if (options.pin)
            body.insert(QStringLiteral("pin"), *options.pin);
        const QJsonObject answer = co_await repository.request(
            FamilyRepository::path({familyId, QStringLiteral("players"), playerId, QStringLiteral("shared-device")}),
            std::nullopt, body);

        const QJsonValue protection = answer.value(QLatin1String("returnProtection"));
        // An answer without a text value here counts as "pin". If one-tap return was chosen and
        // the server ignores the field, "pin" differs from "none" and entry stops, instead of
        // leaving the user with a protection they did not choose.
        const QString answeredProtection = protection.isString() ? protection.toString() : QStringLiteral("pin");
        if (answeredProtection != (options.useParentPin ? QLatin1String("pin") : QLatin1String("none")))
            throw FamilyRequestException(kUpdateOptionMessage);
        if (firebaseParent && answer.value(QLatin1String("firebaseReturnVersion")) != QJsonValue(1))
            throw FamilyRequestException(kUpdateAppMessage);
        const QJsonValue childToken = answer.value(QLatin1String("token"));
        const std::optional<QJsonObject> child = playerCredential(childToken.isString() ? childToken.toString() : QString());
        // The child token must name this parent, tenant and player, and the answer this parent
        // session. The test for an empty uid is needed because two missing uids would compare
        // equal.
        if (!child || textOf(*child, "issuerUid") != textOf(parent, "uid") || textOf(parent, "uid").isEmpty()
            || textOf(*child, "tenantId") != textOf(parent, "tenantId") || textOf(*child, "playerId") != playerId
            || !answer.value(QLatin1String("parentSessionId")).isString()
            || textOf(answer, "parentSessionId") != textOf(parent, "sessionId")
            || SessionScopeChanges::revision() != revision)
            throw KidModeSessionChanged(KidModeSessionChanged::NextStep::tryAgain);

        // Saved ahead of the clean-up: once that has run, the vault is where the parent's token is
        // read from on the way back.
        co_await vault.save(QJsonObject{{QStringLiteral("parentToken"), *parentToken},
                                        {QStringLiteral("parentSessionId"), textOf(parent, "sessionId")},
                                        {QStringLiteral("tokens"), tokens},
                                        {QStringLiteral("preferences"), copiedPreferences},
                                        {QStringLiteral("childToken"), childToken.toString()},
                                        {QStringLiteral("returnProtection"), answeredProtection}});
        // The save suspends too, so the revision is compared once more. On a change the vault is
        // emptied, as it would otherwise lock the device into Kid Mode for a session that is gone.
        if (SessionScopeChanges::revision() != revision) {
            co_await vault.clear();
            throw KidModeSessionChanged(KidModeSessionChanged::NextStep::signInAgain);
        }

        SessionScopeChanges::beginCredentialChange();
        // Holds a failure of the swap until endCredentialChange() has been called.
        std::exception_ptr inside;
        try {
            co_await runClearLocal(options.clearLocal);
            // The child token is stored after Firebase reports no user, so a child's session does
            // not start beside a parent's Firebase login.
            const bool signedOut = options.firebaseSignedOut ? co_await options.firebaseSignedOut()
                                                             : !(co_await SharedPhoneFirebaseAuth().uid());
            if (!signedOut)
                throw StateError(kIsolationFailedMessage);
            co_await store.saveToken(childToken.toString());
            co_await store.saveNodeToken(childToken.toString());
            KestrovaSessionAuth::instance().requireStartupValidation();
        } catch (...) {
            inside = std::current_exception();
        }
        // Judged by the token now in place, not by whether the swap threw: a failure before the
        // child token was stored is reported as not signed in.
        const bool childSignedIn = playerCredential(co_await KestrovaSessionAuth::currentToken()).has_value();
        SessionScopeChanges::endCredentialChange({.signedIn = childSignedIn});
        if (inside)
            std::rethrow_exception(inside);
        qCInfo(lcFamily).noquote() << "[shared-phone] Kid Mode entered";
    } catch (...) {
        failure = std::current_exception();
    }
    repository.close();
    if (failure)
        std::rethrow_exception(failure);
}

// A vault without the field means "pin", but an unknown value is an error and not a guess: the
// number 3 reads as empty text, matches neither word and throws, as does a missing vault.
QCoro::Task<bool> SharedPhoneSession::requiresParentPin(Preferences *preferences)
{
    const std::optional<QJsonObject> vault = co_await SharedPhoneVault(preferences).read();
    const QJsonValue value = vault ? vault->value(QLatin1String("returnProtection")) : QJsonValue();
    const QString protection = value.isUndefined() || value.isNull() ? QStringLiteral("pin") : value.toString();
    if (!vault || (protection != QLatin1String("pin") && protection != QLatin1String("none")))
        throw FamilyRequestException(kReturnStateUnreadableMessage, std::nullopt,
                                     QStringLiteral("SHARED_RETURN_STATE_UNAVAILABLE"));
    co_return protection == QLatin1String("pin");
}

// Checks vault, child token and PIN format before any request. A parent whose loginMode is
// "firebase" then takes the two-stage exchange, and any other parent a token check followed by an
// unlock request. Both clear the child's session before restoring the parent's, since the reverse
// order would wipe what was just restored.
QCoro::Task<> SharedPhoneSession::unlock(std::optional<QString> pin, KidModeReturnOptions options)
{
    Preferences *preferences = options.preferences ? options.preferences : &Preferences::instance();
    const SharedPhoneVault vaultStore(preferences);
    if (s_busy || !vaultStore.locked())
        throw FamilyRequestException(kOpenKidModeMessage);
    const BusyGuard guard;

    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> childToken = co_await KestrovaSessionAuth::currentToken();
    const std::optional<QJsonObject> vault = co_await vaultStore.read();
    // The running session must be the one this vault was made for; after any other sign-in the
    // vault's parent is not brought back.
    if (!vault || !childToken || textOf(*vault, "childToken") != *childToken)
        throw FamilyRequestException(kReturnSignInMessage);
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    // "12345" is turned away here without a request, while "123456" goes on to the server. With
    // protection "none" the pin may be absent, and a missing protection value still demands one.
    if (textOf(*vault, "returnProtection") != QLatin1String("none") && (!pin || !sixDigits.match(*pin).hasMatch()))
        throw FamilyRequestException(kPinMessage);
    const QString parentToken = textOf(*vault, "parentToken");
    const QJsonObject parent = jwt::decodeClaims(parentToken).value_or(QJsonObject());
    // A client passed in by the caller stays open; the one made here is closed by both routes.
    const bool ownClient = !options.verifyClient;
    const std::shared_ptr<PlainHttpClient> client = ownClient ? std::make_shared<PlainHttpClient>() : options.verifyClient;
    const SharedPhoneFirebaseAuth firebase = options.firebaseAuth.value_or(SharedPhoneFirebaseAuth());

    if (textOf(parent, "loginMode") == QLatin1String("firebase")) {
        // The protected return: prepare, Firebase back to the parent, complete.
        std::exception_ptr failure;
        bool begun = false;
        bool firebaseTouched = false;
        int cleanRevision = revision;
        const std::optional<QJsonObject> child = playerCredential(*childToken);
        const QString childSessionId = child ? textOf(*child, "sessionId") : QString();
        // Compares the token through the vault store and not through the session, so it keeps
        // working after the clean-up. This and the lambdas below capture by reference, which holds
        // because each is awaited inside this frame.
        const auto stillChild = [&]() -> QCoro::Task<bool> {
            const std::optional<QString> current = co_await vaultStore.childToken();
            co_return vaultStore.locked() && current == *childToken;
        };
        try {
            // Child, vault and parent token must agree before any credential change begins, so a
            // mismatch ends with begun still false.
            if (!child || textOf(*child, "issuerUid") != textOf(parent, "uid")
                || textOf(*child, "tenantId") != textOf(parent, "tenantId")
                || textOf(parent, "sessionId") != textOf(*vault, "parentSessionId"))
                throw FamilyRequestException(kReturnSignInMessage);
            SessionScopeChanges::beginCredentialChange({.notifyPresentation = false});
            begun = true;
            const QString address = GatewayConfig::baseUrl() + QStringLiteral("/families/shared-device-return");
            const auto exchange = [&](QJsonObject body, std::chrono::milliseconds limit) -> QCoro::Task<QJsonObject> {
                HttpRequestOptions request = parentRequest("POST", address, parentToken, limit);
                request.contentType = QStringLiteral("application/json");
                request.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
                request.data = QJsonDocument(body).toJson(QJsonDocument::Compact);
                const HttpResponse answer = co_await client->send(std::move(request));
                qCInfo(lcFamily).noquote() << "[shared-phone] return" << textOf(body, "stage") << answer.statusCode;
                const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                // The status is tested before the body's form, so an error page that is not JSON
                // still gives the connect-and-retry message. A 401 asks for a new sign-in instead.
                if (answer.statusCode != 200) {
                    const QJsonValue code = document.object().value(QLatin1String("code"));
                    throw FamilyRequestException(answer.statusCode == 401 ? kReturnSignInMessage : kConnectReturnMessage,
                                                 answer.statusCode,
                                                 code.isString() ? std::optional<QString>(code.toString()) : std::nullopt);
                }
                if (!document.isObject())
                    throw FormatException(QStringLiteral("The return answer is not a JSON object."));
                co_return document.object();
            };
            QJsonObject prepareBody{{QStringLiteral("childSessionId"), childSessionId}, {QStringLiteral("stage"), QStringLiteral("prepare")}};
            if (pin)
                prepareBody.insert(QStringLiteral("pin"), *pin);
            const QJsonObject prepared = co_await exchange(prepareBody, options.limits.prepare);
            if (SessionScopeChanges::revision() != revision || !(co_await stillChild()))
                throw KidModeSessionChanged(KidModeSessionChanged::NextStep::signInAgain);
            static const QRegularExpression grantPattern(QStringLiteral("^[a-f0-9]{64}$"));
            const QJsonValue grant = prepared.value(QLatin1String("grant"));
            // The answer must repeat the ids of this parent and this child, and carry a custom
            // token and a grant of exactly 64 lowercase hex digits. A bad answer is caught here,
            // while the local session is still intact.
            if (prepared.value(QLatin1String("prepared")) != QJsonValue(true)
                || prepared.value(QLatin1String("firebaseReturnVersion")) != QJsonValue(1)
                || textOf(prepared, "parentSessionId") != textOf(parent, "sessionId")
                || textOf(prepared, "childSessionId") != childSessionId || textOf(prepared, "uid") != textOf(parent, "uid")
                || textOf(prepared, "customToken").isEmpty() || !grant.isString()
                || !grantPattern.match(grant.toString()).hasMatch())
                throw FamilyRequestException(kVerifyParentMessage);
            // Marked before the clean-up starts, so that a failure from there on happens with the
            // return already recorded as unfinished.
            vaultStore.markReturnPending();

            // After the clean-up no credential is given out: the child's session is recognised
            // by the child token read when the return began.
            co_await runClearLocal(options.clearLocal);
            // The clean-up may move the revision itself. Later checks compare with this new value,
            // because against the old one the return could mistake its own work for an account
            // change.
            cleanRevision = SessionScopeChanges::revision();
            const auto postCleanUpCheck = [&]() -> QCoro::Task<> {
                if (SessionScopeChanges::revision() != cleanRevision || !(co_await stillChild()))
                    throw KidModeSessionChanged(KidModeSessionChanged::NextStep::signInAgain);
            };
            co_await postCleanUpCheck();
            // Set before the first Firebase call, so a failure halfway through also leads to the
            // sign-out below.
            firebaseTouched = true;
            co_await firebase.isolate();
            const std::optional<QString> restoredUid = co_await firebase.restore(textOf(prepared, "customToken"));
            co_await postCleanUpCheck();
            // Both the uid returned by the sign-in and the one now current must be the parent's;
            // the grant is not spent until they are.
            if (restoredUid != textOf(parent, "uid") || (co_await firebase.uid()) != textOf(parent, "uid"))
                throw FamilyRequestException(kVerifyParentMessage);
            const QJsonObject completed = co_await exchange(
                QJsonObject{{QStringLiteral("childSessionId"), childSessionId},
                            {QStringLiteral("stage"), QStringLiteral("complete")},
                            {QStringLiteral("grant"), grant.toString()}},
                options.limits.complete);
            co_await postCleanUpCheck();
            if (completed.value(QLatin1String("unlocked")) != QJsonValue(true)
                || completed.value(QLatin1String("firebaseReturnVersion")) != QJsonValue(1)
                || textOf(completed, "parentSessionId") != textOf(parent, "sessionId")
                || textOf(completed, "childSessionId") != childSessionId)
                throw FamilyRequestException(kRetryReturnMessage);
            // Comes last, after the server has confirmed the unlock, because it empties the vault
            // that another attempt would need.
            co_await restoreParent(*vault, preferences);
        } catch (...) {
            // co_await is not allowed inside a handler, so the failure is kept and the cleaning up
            // happens after it.
            failure = std::current_exception();
        }
        if (ownClient)
            client->close();
        // Signs Firebase out again while the vault still holds this child's token; if that has
        // changed, the login may belong to someone else and is left alone. An error in here is
        // logged and does not replace the first failure.
        if (failure && firebaseTouched) {
            try {
                if (co_await stillChild())
                    co_await firebase.signOut();
            } catch (...) {
                qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] renewed Firebase sign-out failed";
            }
        }
        // Runs just when the matching begin did. A failure is reported as not signed in, since the
        // clean-up may already have removed the child's session.
        if (begun)
            SessionScopeChanges::endCredentialChange({.signedIn = !failure});
        if (failure)
            std::rethrow_exception(failure);
        qCInfo(lcFamily).noquote() << "[shared-phone] parent returned";
        co_return;
    }

    // The PIN or one-tap return.
    std::exception_ptr failure;
    bool begun = false;
    // Declared outside the try so that it can be closed whichever way the block ends.
    std::optional<FamilyRepository> childClient;
    try {
        HttpResponse check;
        std::exception_ptr checkFailure;
        try {
            // Tests the parent's token first, while the child's session is untouched: a refused
            // token or a lost connection ends the attempt with nothing to undo.
            check = co_await client->send(parentRequest("GET", GatewayConfig::baseUrl() + QStringLiteral("/app/bootstrap"),
                                                        parentToken, options.limits.parentCheck));
        } catch (...) {
            checkFailure = std::current_exception();
        }
        if (ownClient)
            client->close();
        if (checkFailure)
            std::rethrow_exception(checkFailure);
        qCInfo(lcFamily).noquote() << "[shared-phone] parent check" << check.statusCode;
        // No status: the parent's credential being refused says nothing about the child's.
        if (check.statusCode != 200)
            throw FamilyRequestException(kReturnSignInMessage);
        // The check suspended, so both the revision and the child token must still be as they were
        // at the start.
        if (SessionScopeChanges::revision() != revision || (co_await KestrovaSessionAuth::currentToken()) != childToken)
            throw KidModeSessionChanged(KidModeSessionChanged::NextStep::signInAgain);
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!scope)
            throw KidModeSessionChanged(KidModeSessionChanged::NextStep::openKidModeAgain);
        if (options.repository) {
            childClient = options.repository;
        } else {
            // Pins the request to the child token read at the start, whatever the session holds
            // later. The scope is handed out while revision and token still match, and is empty
            // otherwise.
            FamilyRepository::Options child;
            const QString token = *childToken;
            child.token = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
            child.scope = [scope, revision, token]() -> QCoro::Task<std::optional<QString>> {
                if (SessionScopeChanges::revision() != revision || (co_await KestrovaSessionAuth::currentToken()) != token)
                    co_return std::nullopt;
                co_return scope;
            };
            // Reports not blocked because this request goes out in the middle of the credential
            // change begun below.
            child.blocked = [] { return false; };
            child.timeouts.standard = options.limits.adultUnlock;
            childClient = FamilyRepository(QStringLiteral("/player"), std::move(child));
        }
        SessionScopeChanges::beginCredentialChange({.notifyPresentation = false});
        begun = true;
        QJsonObject body;
        if (pin)
            body.insert(QStringLiteral("pin"), *pin);
        const QJsonObject answer = co_await childClient->request(QStringLiteral("/adult-unlock"), std::nullopt, body);
        // Besides the server's yes, the answer must name the parent session kept in the vault, and
        // the child's session must have outlived the request. The clean-up after this cannot be
        // taken back.
        if (answer.value(QLatin1String("unlocked")) != QJsonValue(true)
            || !answer.value(QLatin1String("parentSessionId")).isString()
            || textOf(answer, "parentSessionId") != textOf(*vault, "parentSessionId")
            || SessionScopeChanges::revision() != revision || (co_await KestrovaSessionAuth::currentToken()) != childToken)
            throw KidModeSessionChanged(KidModeSessionChanged::NextStep::signInAgain);
        co_await runClearLocal(options.clearLocal);
        // Works from the copy of the vault read at the start, so it needs no second read after the
        // clean-up.
        co_await restoreParent(*vault, preferences);
    } catch (...) {
        failure = std::current_exception();
    }
    if (childClient)
        childClient->close();
    if (!failure) {
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        qCInfo(lcFamily).noquote() << "[shared-phone] parent returned";
        co_return;
    }
    // If an earlier check failed no change was begun, and there is none to end.
    if (begun)
        SessionScopeChanges::endCredentialChange({.notifyPresentation = false});
    bool rejected = false;
    try {
        std::rethrow_exception(failure);
    } catch (const FamilyRequestException &error) {
        // A refusal of the parent's token was thrown above without a status, so it does not count
        // here. An unlock request failing with 401 does, and then observe() is told that the
        // child's token was refused.
        rejected = error.status() == 401;
    } catch (...) {
    }
    if (rejected)
        co_await KestrovaSessionAuth::instance().observe(401, *childToken);
    std::rethrow_exception(failure);
}

// Does nothing unless the vault is locked. Isolation comes first and throws if a Firebase user
// remains, in which case the pending state is not set; a missing preference counts as no pending
// return.
QCoro::Task<> SharedPhoneSession::isolateOnStartup(Preferences *preferences)
{
    Preferences *prefs = preferences ? preferences : &Preferences::instance();
    if (!SharedPhoneVault(prefs).locked())
        co_return;
    co_await SharedPhoneFirebaseAuth().isolate();
    SessionScopeChanges::setProtectedReturnPending(prefs->getBool(SharedPhoneVault::kReturnPendingKey).value_or(false));
}
