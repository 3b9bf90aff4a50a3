/*
 * Exercises TokenStore and DeviceIdService against secure storage and a fresh preferences file,
 * with SessionScopeChanges as the shared process-wide state they are judged by. Tests plant
 * entries directly in storage, run one or more TokenStore calls, then check what is stored, what
 * the store lets a caller see and how the session flags moved. StepRecorder captures those flag
 * movements, and the backends below wrap or replace secure storage to fail, refuse or count. The
 * setup slot empties the storage keys before it resets the static state, so a row starts signed
 * in, with no tokens and no open credential change.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/device_id_service.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <stdexcept>

namespace {
// Secure storage outlives a test row, so init removes these keys one by one. A key that a test
// writes but that is missing here would leak into later rows. The sign-out test also walks this
// list to prove that nothing is left.
const QStringList kAllKeys{TokenStore::kMainTokenKey,     TokenStore::kNodeTokenKey,
                           TokenStore::kZentaroTokenKey,  TokenStore::kIdentityParentTokenKey,
                           TokenStore::kIdentityTokenKey, TokenStore::kIdentityInstitutionTokenKey,
                           TokenStore::kNodeTokenExpiryKey, SharedPhoneVault::kVaultKey};

// The state of the session flags each time the revision stepped.
struct Step
{
    // Number of credential changes open at that moment: 1 inside a plain save, 2 when a change is
    // nested in another, 0 once the outermost has ended.
    int depth;
    bool signedOut;
    // QCOMPARE on whole lists of steps needs this equality.
    bool operator==(const Step &) const = default;
};

// Lives on the stack of a test and must be created after the arranging is done, because it records
// every revision step from its construction on.
class StepRecorder
{
public:
    StepRecorder()
    {
        // There is no receiver object, so the lambda runs directly inside the emit and reads the
        // flags as they stand at that step. It also means Qt cannot cut the connection by itself
        // when the recorder goes away.
        m_connection = QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged,
                                        [this](int) {
                                            steps.append({SessionScopeChanges::credentialChangeDepth(),
                                                          SessionScopeChanges::signedOut()});
                                        });
    }
    // The lambda holds `this`. Without the disconnect, the next revision step after the test would
    // append to a destroyed list.
    ~StepRecorder() { QObject::disconnect(m_connection); }
    QList<Step> steps;

private:
    QMetaObject::Connection m_connection;
};

// The real keychain, except that writing or deleting `failingKey` fails with an error that is no
// platform refusal (so it must reach the caller).
class FailingBackend final : public SecureStoreBackend
{
public:
    explicit FailingBackend(QString failingKey) : m_failingKey(std::move(failingKey)) {}
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        // Reads pass through, so the store still sees the token already saved and can tell which
        // identity is current before the write fails.
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        // The check comes before the real call, so the entry under the failing key keeps its old
        // value. The exception is held in the task and comes out where it is awaited.
        if (key == m_failingKey)
            throw std::runtime_error("disk vanished");
        co_await SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        if (key == m_failingKey)
            throw std::runtime_error("disk vanished");
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }

private:
    QString m_failingKey;
};

// A keychain that refuses every call with a scripted platform message.
class RefusingBackend final : public SecureStoreBackend
{
public:
    QString message;
    QCoro::Task<std::optional<QString>> read(QString, QString) override
    {
        throw SecureStorageException(message);
        // Never reached, but it makes the function a coroutine. Without it the exception would
        // leave at the call itself instead of through the returned task, which is how a real
        // backend reports it.
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString, QString) override
    {
        throw SecureStorageException(message);
        co_return;
    }
    QCoro::Task<> remove(QString, QString) override
    {
        throw SecureStorageException(message);
        co_return;
    }
};

// The real keychain, except that it refuses every write the way a locked keyring does.
class WriteRefusingBackend final : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString, QString key, QString) override
    {
        // The text names the key but not the value, so a token found in the log could not have
        // come from this message.
        throw SecureStorageException(QStringLiteral("Secure storage write of \"%1\" failed: AccessDenied (collection is locked)").arg(key));
        co_return;
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

// The real keychain, counting the reads that reach it.
class CountingBackend final : public SecureStoreBackend
{
public:
    // Read by the test through its own shared pointer while the store holds another to the same
    // object.
    int reads = 0;
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        ++reads;
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        co_await SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

// Shared by two data-driven tests. A switch that meets an action it has no call for ends in QFAIL,
// so a row put in the wrong table fails instead of passing without doing anything.
enum class Action { saveMain, saveNode, clearMain, clearNode, saveFirebase, saveMaker, saveParentIdentity };
} // namespace

// The macro specialises a Qt template and so has to stand at global scope, after the unnamed
// namespace is closed. It lets Action be used as a test data column.
Q_DECLARE_METATYPE(Action)

class TokenStoreTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_prefs and therefore destroyed after it, so the directory still exists
    // while the preferences object that uses a file in it is torn down.
    QTemporaryDir m_dir;
    // Numbers the preferences files. Since init runs before each data row, two rows never share a
    // file and no flag carries over.
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    SecureStorage m_secure;

    // Builds a new store for each call. A value saved through one and read through the next has
    // therefore gone through storage and was not just kept in an object.
    TokenStore store() { return TokenStore(m_prefs.get()); }
    // Reads the entry itself, past the reauthentication barrier and the child lock. Use it to
    // check what is stored, and a TokenStore read to check what a caller may see.
    std::optional<QString> raw(const QString &key) { return awaitTask(m_secure.read(key)); }
    // Writes past TokenStore, so arranging a test opens no credential change and lifts no barrier.
    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        for (const QString &key : kAllKeys)
            awaitTask(m_secure.remove(key));
        // The session flags are static, so a row that ended signed out would otherwise decide the
        // starting point of the next one.
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        TokenStore::resetForTesting();
    }

    void cleanup()
    {
        // Qt Test runs this even after a failed check has left the test early, for example between
        // a begin and its end, so an open change does not reach the next test.
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
    }

    // --- credential changes -------------------------------------------------------------------

    void credentialChangeNotices_data()
    {
        const QString u1 = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
        // Same uid, tenant and centre as u1, but the added iat claim makes it a different string.
        // It stands for a renewed token, which must not count as a change of identity.
        const QString u1Again = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"iat", 7}});
        const QString u2 = identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));
        const QString none;
        QTest::addColumn<QString>("mainBefore");
        QTest::addColumn<QString>("nodeBefore");
        QTest::addColumn<bool>("signedOutBefore");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("value");
        // Either 0 for a silent write or 2 for one change, a step when it opens and a step when it
        // ends.
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("signedOutAfter");

        QTest::newRow("same identity, steady") << u1 << u1 << false << Action::saveMain << u1Again << 0 << false;
        QTest::newRow("new identity") << u1 << u1 << false << Action::saveNode << u2 << 2 << false;
        QTest::newRow("new identity ends a sign-out") << none << none << true << Action::saveMain << u2 << 2 << false;
        // The identity in storage is the same, but the session was flagged signed out. Ending that
        // state is a change too, so two steps are expected, unlike the first row.
        QTest::newRow("same identity after sign-out") << u1 << none << true << Action::saveMain << u1Again << 2 << false;
        // A value that is not a JWT names no identity. It is stored, yet the session stays signed
        // out and no step is made.
        QTest::newRow("no identity either side") << none << none << true << Action::saveMain << QStringLiteral("opaque") << 0 << true;
        QTest::newRow("clearing the last identity") << u1 << none << false << Action::clearMain << none << 2 << true;
        // Clearing main leaves the node token, which still names u1. The session's identity has
        // not changed, so nothing is announced.
        QTest::newRow("node still names it") << u1 << u1 << false << Action::clearMain << none << 0 << false;
        // Three entries are written, but listeners must see a single change: 2 steps, not 6.
        QTest::newRow("firebase session") << none << none << false << Action::saveFirebase << u2 << 2 << false;
    }

    void credentialChangeNotices()
    {
        QFETCH(QString, mainBefore);
        QFETCH(QString, nodeBefore);
        QFETCH(bool, signedOutBefore);
        QFETCH(Action, action);
        QFETCH(QString, value);
        QFETCH(int, steps);
        QFETCH(bool, signedOutAfter);

        if (!mainBefore.isEmpty())
            put(TokenStore::kMainTokenKey, mainBefore);
        if (!nodeBefore.isEmpty())
            put(TokenStore::kNodeTokenKey, nodeBefore);
        // Marks the session signed out. This has to come before the recorder is built, or its own
        // step would be counted.
        if (signedOutBefore)
            SessionScopeChanges::sessionChanged(false);

        StepRecorder recorder;
        const TokenStore tokens = store();
        switch (action) {
        case Action::saveMain: awaitTask(tokens.saveToken(value)); break;
        case Action::saveNode: awaitTask(tokens.saveNodeToken(value)); break;
        case Action::clearMain: awaitTask(tokens.clearToken()); break;
        case Action::clearNode: awaitTask(tokens.clearNodeToken()); break;
        case Action::saveFirebase: awaitTask(tokens.saveFirebaseSession(value)); break;
        case Action::saveMaker:
        case Action::saveParentIdentity: QFAIL("not a credential change");
        }

        QCOMPARE(recorder.steps.size(), steps);
        // Opening a change raises the depth but leaves the signed-out flag as it was. Only the end
        // of the change may move the flag.
        if (steps == 2)
            QCOMPARE(recorder.steps.first(), (Step{1, signedOutBefore}));
        QCOMPARE(SessionScopeChanges::credentialChangeDepth(), 0);
        QCOMPARE(SessionScopeChanges::signedOut(), signedOutAfter);

        if (action == Action::saveMain)
            QCOMPARE(raw(TokenStore::kMainTokenKey), std::optional<QString>(value));
        if (action == Action::clearMain)
            QCOMPARE(raw(TokenStore::kMainTokenKey), std::nullopt);
        // One Firebase token serves as main, node and parent identity token, so all three entries
        // must hold the same value.
        if (action == Action::saveFirebase) {
            for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kIdentityParentTokenKey})
                QCOMPARE(raw(key), std::optional<QString>(value));
        }
    }

    void clearAllAuthTokensIsOneSigningOutChange()
    {
        const QString u1 = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, u1);
        put(TokenStore::kNodeTokenKey, u1);
        put(TokenStore::kZentaroTokenKey, QStringLiteral("maker-token"));
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("parent-identity"));
        put(TokenStore::kIdentityTokenKey, QStringLiteral("centre-identity"));
        put(TokenStore::kIdentityInstitutionTokenKey, QStringLiteral("older-centre-identity"));
        m_prefs->setInt(TokenStore::kNodeTokenExpiryKey, 123);

        StepRecorder recorder;
        // The argument true asks for the identity tokens to go as well, and the next test passes
        // false to keep them.
        awaitTask(store().clearAllAuthTokens(true));

        // Outer begin; clearing main while node still names u1 ends signed in; clearing node
        // ends signed out; the outer end keeps it signed out.
        const QList<Step> expected{{1, true}, {2, true}, {1, false}, {2, false}, {1, true}, {0, true}};
        // In the table above, clearing main beside a matching node token makes no step. Here the
        // outer change has already set the signed-out flag, so ending signed in differs from the
        // state before and the nested change is announced, from {2, true} to {1, false}.
        QCOMPARE(recorder.steps, expected);
        QVERIFY(SessionScopeChanges::signedOut());
        for (const QString &key : kAllKeys)
            QCOMPARE(raw(key), std::nullopt);
        QVERIFY(!m_prefs->contains(TokenStore::kNodeTokenExpiryKey));
    }

    void clearAllAuthTokensCanKeepIdentityTokens()
    {
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("parent-identity"));
        awaitTask(store().clearAllAuthTokens(false));
        QCOMPARE(raw(TokenStore::kIdentityParentTokenKey), std::optional<QString>(QStringLiteral("parent-identity")));
        // A kept parent identity token does not keep the session signed in.
        QVERIFY(SessionScopeChanges::signedOut());
    }

    void failingWriteEndsTheChangeAndRethrows()
    {
        const QString u1 = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, u1);
        const TokenStore failing(m_prefs.get(), std::make_shared<FailingBackend>(TokenStore::kMainTokenKey));

        StepRecorder recorder;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(failing.saveToken(identityJwt(QStringLiteral("u2"), QStringLiteral("t1")))));
        // The write of u2 failed, so u1 is still the stored identity. The change therefore closes
        // with the session still signed in: depth 1, then 0, with the flag false in both steps.
        QCOMPARE(recorder.steps, (QList<Step>{{1, false}, {0, false}}));
        QVERIFY(SessionScopeChanges::steady());

        // A failing step of the sign-out still ends it, signed out, before the error goes on.
        recorder.steps.clear();
        // Main still holds u1 here. Only removing the maker token fails, and the checks below show
        // that main is removed all the same.
        const TokenStore failingMaker(m_prefs.get(), std::make_shared<FailingBackend>(TokenStore::kZentaroTokenKey));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(failingMaker.clearAllAuthTokens(true)));
        QCOMPARE(SessionScopeChanges::credentialChangeDepth(), 0);
        QVERIFY(SessionScopeChanges::signedOut());
        QCOMPARE(recorder.steps.last(), (Step{0, true}));
        QCOMPARE(raw(TokenStore::kMainTokenKey), std::nullopt);
    }

    // --- barrier and child lock ---------------------------------------------------------------

    void reauthenticationBarrier_data()
    {
        QTest::addColumn<bool>("barrier");
        QTest::addColumn<bool>("saveNode");
        QTest::newRow("barrier lifted by a node token") << true << true;
        QTest::newRow("barrier lifted by a main token") << true << false;
        QTest::newRow("no barrier") << false << false;
    }

    void reauthenticationBarrier()
    {
        QFETCH(bool, barrier);
        QFETCH(bool, saveNode);
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        put(TokenStore::kNodeTokenKey, token);
        put(TokenStore::kZentaroTokenKey, QStringLiteral("maker-token"));
        // A second flag, planted to see whether lifting the barrier takes it away too.
        m_prefs->setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
        if (barrier)
            m_prefs->setBool(TokenStore::kReauthenticationRequiredKey, true);

        const TokenStore tokens = store();
        // The barrier hides the main and node tokens although both are still stored. The maker
        // token is not covered by it and stays readable.
        const std::optional<QString> visible = barrier ? std::nullopt : std::optional<QString>(token);
        QCOMPARE(awaitTask(tokens.readToken()), visible);
        QCOMPARE(awaitTask(tokens.readNodeToken()), visible);
        QCOMPARE(awaitTask(tokens.readZentaroToken()), std::optional<QString>(QStringLiteral("maker-token")));

        // Saving either token lifts the barrier for both. The saved value equals the stored one,
        // so lifting does not depend on a change of identity.
        if (saveNode)
            awaitTask(tokens.saveNodeToken(token));
        else
            awaitTask(tokens.saveToken(token));
        QCOMPARE(awaitTask(tokens.readToken()), std::optional<QString>(token));
        QCOMPARE(awaitTask(tokens.readNodeToken()), std::optional<QString>(token));
        QVERIFY(!m_prefs->contains(TokenStore::kReauthenticationRequiredKey));
        // The skip flag goes only together with a barrier. A plain save with no barrier must leave
        // it in place.
        QCOMPARE(m_prefs->contains(TokenStore::kSkipAutoRestoreOnceKey), !barrier);
    }

    void childLock_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<std::optional<QString>>("childToken");
        QTest::newRow("vault with a child token") << QStringLiteral(R"({"childToken":"child-credential"})")
                                                  << std::optional<QString>(QStringLiteral("child-credential"));
        // Locked but with no vault: every read must come back empty and must not fall through to
        // the parent's stored tokens.
        QTest::newRow("no vault") << QString() << std::optional<QString>();
    }

    void childLock()
    {
        QFETCH(QString, vault);
        QFETCH(std::optional<QString>, childToken);
        // Each value carries its own key name, so a read that took the wrong entry shows up in the
        // comparison.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey,
                                   TokenStore::kIdentityParentTokenKey, TokenStore::kIdentityTokenKey})
            put(key, QStringLiteral("parent-") + key);
        if (!vault.isEmpty())
            put(SharedPhoneVault::kVaultKey, vault);
        m_prefs->setBool(SharedPhoneVault::kLockedKey, true);

        const TokenStore tokens = store();
        // Under the lock, main and node reads both give the vault's child token, while the maker
        // and identity reads give nothing.
        QCOMPARE(awaitTask(tokens.readToken()), childToken);
        QCOMPARE(awaitTask(tokens.readNodeToken()), childToken);
        QCOMPARE(awaitTask(tokens.readZentaroToken()), std::nullopt);
        QCOMPARE(awaitTask(tokens.readIdentityParentToken()), std::nullopt);
        QCOMPARE(awaitTask(tokens.readIdentityInstitutionToken()), std::nullopt);

        // Taking the lock off is enough to see the parent's tokens again, so the lock hides the
        // entries and does not overwrite them. The literals below also pin the spelling of the two
        // storage keys.
        m_prefs->remove(SharedPhoneVault::kLockedKey);
        QCOMPARE(awaitTask(tokens.readToken()), std::optional<QString>(QStringLiteral("parent-main_api_token")));
        QCOMPARE(awaitTask(tokens.readIdentityInstitutionToken()), std::optional<QString>(QStringLiteral("parent-identity_token")));
    }

    void identityInstitutionTokenFallsBackToTheOlderKey()
    {
        // The newer identity key is empty after init, so the read has to fall back to this one.
        // Clearing must remove the older entry too, or the fallback would bring the token back.
        put(TokenStore::kIdentityInstitutionTokenKey, QStringLiteral("older"));
        const TokenStore tokens = store();
        QCOMPARE(awaitTask(tokens.readIdentityInstitutionToken()), std::optional<QString>(QStringLiteral("older")));
        awaitTask(tokens.clearIdentityInstitutionToken());
        QCOMPARE(raw(TokenStore::kIdentityInstitutionTokenKey), std::nullopt);
    }

    void makerToken_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("deleted");
        // Three non-empty parts after trimming count as a JWT, which is not kept as a maker token.
        // In "aaa..ccc" the middle part is empty, so that value stays.
        QTest::newRow("jwt-shaped") << QStringLiteral(" aaa.bbb.ccc ") << true;
        QTest::newRow("empty middle part") << QStringLiteral("aaa..ccc") << false;
        QTest::newRow("opaque") << QStringLiteral("3f9c1d0e") << false;
    }

    void makerToken()
    {
        QFETCH(QString, stored);
        QFETCH(bool, deleted);
        awaitTask(store().saveZentaroToken(stored));
        const std::optional<QString> expected = deleted ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(awaitTask(store().readZentaroToken()), expected);
        QCOMPARE(awaitTask(store().readZentaroTokenPreferred()), expected);
        // Checked past the store, to show that a rejected value is really gone from storage and
        // not just hidden from the reads.
        QCOMPARE(raw(TokenStore::kZentaroTokenKey), expected);
    }

    void nodeTokenForNodeCalls_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("changeDuringRead");
        QTest::addColumn<std::optional<QString>>("expected");
        // The main token is preferred only if it has three non-blank parts. With "aaa.bbb", or
        // with "aaa. .ccc" below, the node token is returned instead.
        QTest::newRow("two-part main gives node") << QStringLiteral("aaa.bbb") << QStringLiteral("node-token") << false
                                                  << std::optional<QString>(QStringLiteral("node-token"));
        QTest::newRow("nothing usable") << QStringLiteral("aaa.bbb") << QString() << false << std::optional<QString>();
        QTest::newRow("trimmed jwt main") << QStringLiteral("  aaa.bbb.ccc  ") << QStringLiteral("node-token") << false
                                          << std::optional<QString>(QStringLiteral("aaa.bbb.ccc"));
        QTest::newRow("blank part") << QStringLiteral("aaa. .ccc") << QStringLiteral("node-token") << false
                                    << std::optional<QString>(QStringLiteral("node-token"));
        // Main would qualify here, so an empty result can only come from the change that began in
        // between.
        QTest::newRow("change begins during the read") << QStringLiteral("aaa.bbb.ccc") << QStringLiteral("node-token") << true
                                                       << std::optional<QString>();
    }

    void nodeTokenForNodeCalls()
    {
        QFETCH(QString, main);
        QFETCH(QString, node);
        QFETCH(bool, changeDuringRead);
        QFETCH(std::optional<QString>, expected);
        put(TokenStore::kMainTokenKey, main);
        if (!node.isEmpty())
            put(TokenStore::kNodeTokenKey, node);

        // A QCoro task starts running at the call and goes on until it first has to wait, so the
        // read is already under way when the change below begins.
        QCoro::Task<std::optional<QString>> pending = store().ensureNodeTokenFromMainToken();
        if (changeDuringRead) {
            // The change is opened and closed again before the task resumes. The depth is back at
            // 0 by then, so a check of the depth alone would miss it and hand out a token from the
            // earlier session.
            SessionScopeChanges::beginCredentialChange();
            SessionScopeChanges::endCredentialChange({.signedIn = true});
        }
        QCOMPARE(awaitTask(std::move(pending)), expected);

        // While a change is open the call gives nothing, whatever is stored.
        SessionScopeChanges::beginCredentialChange();
        QCOMPARE(awaitTask(store().ensureNodeTokenFromMainToken()), std::nullopt);
        SessionScopeChanges::endCredentialChange();
    }

    void rememberedReadsAskThePlatformOnceUntilATokenChanges()
    {
        const QString first = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
        // Same identity with a new iat, so saving it makes no session step. The remembered value
        // must be dropped because of the write itself.
        const QString renewed = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"iat", 2}});
        put(TokenStore::kMainTokenKey, first);
        auto counting = std::make_shared<CountingBackend>();
        // Only this store uses the counting backend. The saves and reads made through store() do
        // not add to the count.
        const TokenStore remembering = TokenStore(m_prefs.get(), counting).withRememberedReads();

        for (int i = 0; i < 3; ++i)
            QCOMPARE(awaitTask(remembering.ensureNodeTokenFromMainToken()), first);
        QCOMPARE(counting->reads, 2); // main and node token, once each

        // A write through any token front is seen at the next read.
        awaitTask(store().saveToken(renewed));
        QCOMPARE(awaitTask(remembering.readToken()), renewed);
        // One more read, 2 to 3: only main is asked for here, and it comes from the platform again
        // because of the save through the other store.
        QCOMPARE(counting->reads, 3);

        // So is a session change, and the guards of every read still apply.
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        QCOMPARE(awaitTask(remembering.readToken()), renewed);
        QCOMPARE(counting->reads, 4);
        // The token was remembered just before, yet the read gives nothing. The barrier is checked
        // on each read, ahead of any remembered value.
        m_prefs->setBool(TokenStore::kReauthenticationRequiredKey, true);
        QCOMPARE(awaitTask(remembering.readToken()), std::nullopt);
    }

    void nodeTokenSaveAndClearDropTheRetiredExpiry()
    {
        // The expiry is planted in secure storage and in the preferences, since both places must
        // be emptied. It is planted again further down because the save has already removed it.
        put(TokenStore::kNodeTokenExpiryKey, QStringLiteral("1700000000"));
        m_prefs->setInt(TokenStore::kNodeTokenExpiryKey, 1700000000);
        awaitTask(store().saveNodeToken(QStringLiteral("opaque-node")));
        QCOMPARE(raw(TokenStore::kNodeTokenExpiryKey), std::nullopt);
        QVERIFY(!m_prefs->contains(TokenStore::kNodeTokenExpiryKey));

        put(TokenStore::kNodeTokenExpiryKey, QStringLiteral("1700000000"));
        m_prefs->setInt(TokenStore::kNodeTokenExpiryKey, 1700000000);
        awaitTask(store().clearNodeToken());
        QCOMPARE(raw(TokenStore::kNodeTokenKey), std::nullopt);
        QCOMPARE(raw(TokenStore::kNodeTokenExpiryKey), std::nullopt);
        QVERIFY(!m_prefs->contains(TokenStore::kNodeTokenExpiryKey));
    }

    // --- platform errors ----------------------------------------------------------------------

    void failedWriteKeepsThePreviousToken_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("main token") << Action::saveMain << TokenStore::kMainTokenKey << "writeMainToken";
        QTest::newRow("node token") << Action::saveNode << TokenStore::kNodeTokenKey << "saveNodeToken";
        // The label is the operation named in the log. A Firebase save is reported under the main
        // token's write, so it shares that row's key and label.
        QTest::newRow("firebase session") << Action::saveFirebase << TokenStore::kMainTokenKey << "writeMainToken";
        QTest::newRow("maker token") << Action::saveMaker << TokenStore::kZentaroTokenKey << "writeZentaroToken";
        QTest::newRow("parent identity token") << Action::saveParentIdentity << TokenStore::kIdentityParentTokenKey
                                               << "saveIdentityParentToken";
    }

    void failedWriteKeepsThePreviousToken()
    {
        QFETCH(Action, action);
        QFETCH(QString, key);
        QFETCH(QString, label);
        const QString previous = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        // All four entries start with the same token, so the later check on the row's key works
        // for whichever entry the action writes.
        for (const QString &stored : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey,
                                      TokenStore::kIdentityParentTokenKey})
            put(stored, previous);
        const TokenStore tokens(m_prefs.get(), std::make_shared<WriteRefusingBackend>());
        // A different user, so the main, node and Firebase saves open a real credential change
        // that then has to be closed on failure.
        const QString next = identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));

        LogCapture log;
        StepRecorder recorder;
        // A plain try block rather than the throw macro, because the message shown to the user is
        // checked as well.
        try {
            switch (action) {
            case Action::saveMain: awaitTask(tokens.saveToken(next)); break;
            case Action::saveNode: awaitTask(tokens.saveNodeToken(next)); break;
            case Action::saveFirebase: awaitTask(tokens.saveFirebaseSession(next)); break;
            case Action::saveMaker: awaitTask(tokens.saveZentaroToken(QStringLiteral("maker-2"))); break;
            case Action::saveParentIdentity: awaitTask(tokens.saveIdentityParentToken(next)); break;
            default: QFAIL("not a write");
            }
            QFAIL("the failed write reported success");
        } catch (const TokenSaveException &e) {
            QCOMPARE(e.message(), QStringLiteral("Your sign-in could not be saved in the system keyring. Unlock the keyring and try again."));
        }
        QCOMPARE(raw(key), std::optional<QString>(previous));
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(previous));
        // A credential change that failed still ends, so session-scoped work does not stay paused.
        QCOMPARE(SessionScopeChanges::credentialChangeDepth(), 0);
        QVERIFY(SessionScopeChanges::steady());
        // Saving a maker or parent identity token is no credential change and may record no step.
        // Where steps exist, the last must be a closed change with the session still signed in.
        QVERIFY(recorder.steps.isEmpty() || recorder.steps.last() == (Step{0, false}));
        QCOMPARE(log.count(QStringLiteral("Secure storage error during %1: ").arg(label)), 1);
        QVERIFY(!log.contains(QStringLiteral("fallback")));
        // The token that could not be saved must not appear in the log.
        QVERIFY(!log.contains(next));
    }

    void errorLogSuppression_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("logged");
        // An error with a keychain code is logged once for three equal failures. One without a
        // code is logged all three times.
        QTest::newRow("-25308") << QStringLiteral("Keychain said -25308 (interaction not allowed)") << 1;
        QTest::newRow("-25299") << QStringLiteral("Keychain said -25299 (duplicate item)") << 1;
        QTest::newRow("no keychain code") << QStringLiteral("AccessDenied") << 3;
    }

    void errorLogSuppression()
    {
        QFETCH(QString, error);
        QFETCH(int, logged);
        auto refusing = std::make_shared<RefusingBackend>();
        refusing->message = error;
        const TokenStore tokens(m_prefs.get(), refusing);

        LogCapture log;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(awaitTask(tokens.readToken()), std::nullopt);
        QCOMPARE(log.count(QStringLiteral("Secure storage error during readToken: ")), logged);
        QCOMPARE(log.count(error), logged);

        // Another operation has its own suppression key; a refused write reaches the caller.
        QVERIFY_THROWS_EXCEPTION(TokenSaveException, awaitTask(tokens.saveZentaroToken(QStringLiteral("maker"))));
        QVERIFY_THROWS_EXCEPTION(TokenSaveException, awaitTask(tokens.saveToken(QStringLiteral("secret-opaque-token"))));
        QCOMPARE(log.count(QStringLiteral("Secure storage error during writeZentaroToken: ")), 1);
        QCOMPARE(log.count(QStringLiteral("Secure storage error during writeMainToken: ")), 1);
        QVERIFY(!log.contains(QStringLiteral("secret-opaque-token")));
        // A refused delete is logged and leaves the entry as it was, as before.
        awaitTask(tokens.clearZentaroToken());
        QCOMPARE(log.count(QStringLiteral("Secure storage error during clearZentaroToken: ")), 1);
    }

    // --- device id ----------------------------------------------------------------------------

    void deviceId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // A stored UUID is trimmed but keeps its upper case. Braces or any other text make it
        // invalid, and a new id is generated in its place.
        QTest::newRow("upper case with spaces") << QStringLiteral("  0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D ")
                                                << QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        QTest::newRow("not a uuid") << QStringLiteral("device-42") << QString();
        QTest::newRow("uuid with braces") << QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}") << QString();
        QTest::newRow("nothing stored") << QString() << QString();
    }

    void deviceId()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        if (!stored.isEmpty())
            m_prefs->setString(DeviceIdService::kDeviceIdKey, stored);
        // The clock is fixed so that the creation time has a known value: 07:08:09 UTC must be
        // stored as "2024-05-06T07:08:09.000Z".
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));
        const QString id = DeviceIdService::getDeviceId(m_prefs.get());
        // Reset before the first check, because a failing QCOMPARE returns at once and would leave
        // the clock fixed for later tests.
        Clock::reset();

        if (!expected.isEmpty()) {
            QCOMPARE(id, expected);
            // A creation time is written only with a newly generated id, not when a stored one is
            // accepted.
            QVERIFY(!m_prefs->contains(DeviceIdService::kCreatedAtKey));
            return;
        }
        // Lower-case version 4 form: the third group starts with 4 and the fourth with 8, 9, a or
        // b.
        static const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(v4.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(m_prefs->getString(DeviceIdService::kDeviceIdKey), std::optional<QString>(id));
        QCOMPARE(m_prefs->getString(DeviceIdService::kCreatedAtKey), std::optional<QString>(QStringLiteral("2024-05-06T07:08:09.000Z")));
        // A second call must return the id just stored and not generate another.
        QCOMPARE(DeviceIdService::getDeviceId(m_prefs.get()), id);
        QCOMPARE(DeviceIdService::defaultDeviceLabel(), QStringLiteral("kestrova-macos"));
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it,
// or the test would not link.
KESTROVA_GUILESS_TEST_MAIN(TokenStoreTest)
#include "token_store_test.moc"
