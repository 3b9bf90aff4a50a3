/*
 * Puts a counting wrapper around the keychain and checks when session tokens are answered from
 * memory by HeldSessionTokens and when the keychain is asked again. Tokens are saved and read
 * through TokenStore and TokenStorage; clearing the probe's read counts just before a check shows
 * whether that check reached the keychain. stored() and storeBehindTheProgram() go to the wrapped
 * backend directly, so they are not counted and still work when the probe is locked or gone. The
 * held values belong to the process, so init() and cleanup() reset them around each test.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/held_session_tokens.h"
#include "backend/auth/token_storage.h"
#include "backend/auth/token_store.h"
#include "backend/session/child_session_policy.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "platform/auth/jwt_claims.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The real keychain as the app's default, counting the reads that reach it; it can be made
// locked (writes refused) or gone (every call refused) while the program runs.
class KeychainProbe final : public SecureStoreBackend
{
public:
    enum class Mode { open, locked, gone };

    explicit KeychainProbe(std::shared_ptr<SecureStoreBackend> real) : m_real(std::move(real)) {}

    Mode mode = Mode::open;
    // Compared with writes, which starts at the probe's creation and includes refused attempts, so
    // a test has to add the current count to aim at a coming write.
    int refuseWriteOf = 0; // the write numbered so (from 1) is refused; 0: none
    // Counts attempts per key, including those refused because the keychain is gone.
    QHash<QString, int> reads;
    int writes = 0;

    // value() gives 0 for a key that was never read and does not add it to the hash.
    int readsOf(const QStringList &keys) const
    {
        int total = 0;
        for (const QString &key : keys)
            total += reads.value(key);
        return total;
    }

    // The arguments are taken by value because a coroutine may be suspended: its frame keeps
    // copies, where references could outlive what they refer to. The attempt is counted before the
    // mode is looked at.
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        ++reads[key];
        if (mode == Mode::gone)
            throw SecureStorageException(QStringLiteral("Secure storage read of \"%1\" failed: NoBackendAvailable").arg(key));
        co_return co_await m_real->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        // Counted before the comparison, so the first write is number 1 and a refuseWriteOf of 0
        // matches none.
        ++writes;
        if (mode != Mode::open || writes == refuseWriteOf)
            throw SecureStorageException(
                QStringLiteral("Secure storage write of \"%1\" failed: AccessDenied (collection is locked)").arg(key));
        co_await m_real->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        // A locked keychain still removes entries here; the call fails in the gone mode alone.
        if (mode == Mode::gone)
            throw SecureStorageException(QStringLiteral("Secure storage delete of \"%1\" failed: NoBackendAvailable").arg(key));
        co_await m_real->remove(service, key);
    }

private:
    std::shared_ptr<SecureStoreBackend> m_real;
};

// The events after which a held token either stays in memory with its new value or is dropped.
enum class Change { refresh, newSignIn, tenantChange, scopeChange, signOut, refusedCredential };

// The keys these tests may touch: init() empties them, and the checks for no keychain reads and
// for empty memory run over them.
const QStringList kKeys = HeldSessionTokens::savedSignInKeys() + QStringList{TokenStore::kZentaroTokenKey};
} // namespace

// The enums are used as test data columns, which Qt stores in a QVariant, so both have to be
// declared as metatypes, and outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(KeychainProbe::Mode)

class HeldSessionTokensTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    std::shared_ptr<SecureStoreBackend> m_real;
    // Owned jointly with SecureStorage, so a test can change the mode or the counters after the
    // probe has been installed.
    std::shared_ptr<KeychainProbe> m_probe;
    // The ids here and in m_scope must agree: tests save this token and expect
    // resolveCurrentSyncScope() to give that scope.
    const QString m_u1 = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
    const QString m_scope = jwt::scopeText(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));

    // Makes a new TokenStore on each call. Values read through one are still held for the next,
    // because they are kept per process and not per store.
    TokenStore store() const { return TokenStore(m_prefs.get()); }
    // Shows what the keychain really contains, whatever the probe's mode.
    std::optional<QString> stored(const QString &key) const
    {
        return awaitTask(m_real->read(AppConfig::secureStorageService(), key));
    }
    // As another program would write it: past everything this process knows.
    void storeBehindTheProgram(const QString &key, const QString &value) const
    {
        awaitTask(m_real->write(AppConfig::secureStorageService(), key, value));
    }
    // Tells three states apart: a held token, a held "no token" (nullopt), and "<not held>" when
    // memory knows nothing about the key.
    std::optional<QString> held(const QString &key) const
    {
        std::optional<QString> value;
        return HeldSessionTokens::heldForTesting(key, &value) ? value : std::optional<QString>(QStringLiteral("<not held>"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Taken before any probe is installed, so each test wraps the real backend and not an
        // earlier probe.
        m_real = SecureStorage::defaultBackend();
    }

    void init()
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        // These removals go past the holder, which would go on serving an old value; that is why
        // HeldSessionTokens is reset after them.
        for (const QString &key : kKeys)
            awaitTask(m_real->remove(AppConfig::secureStorageService(), key));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        HeldSessionTokens::resetForTesting();
        m_probe = std::make_shared<KeychainProbe>(m_real);
        SecureStorage::setDefaultBackendForTesting(m_probe);
    }

    void cleanup()
    {
        // The probe is taken out first, so the mode a test left it in does not touch the resets
        // that follow.
        SecureStorage::setDefaultBackendForTesting(m_real);
        HeldSessionTokens::resetForTesting();
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
    }

    // Once read, the session's tokens serve every account check from memory; each change to them
    // either holds the value the keychain took or drops what was held, so that the next check
    // asks the keychain again.
    void heldValueFollowsTheSession_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("stillHeld");
        QTest::addColumn<QString>("after"); // the main token read after the change; empty: none

        // Names the same user, tenant and centre as m_u1, so the save does not change the scope
        // and the new token can be held at once.
        const QString u1Refreshed =
            mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"iat", 7}});
        QTest::newRow("refresh") << Change::refresh << true << u1Refreshed;
        // Another user means another scope: the keychain takes the new token, but memory drops its
        // value and the next read has to fetch it.
        QTest::newRow("new sign-in") << Change::newSignIn << false << identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));
        QTest::newRow("tenant change") << Change::tenantChange << false
                                       << identityJwt(QStringLiteral("u1"), QStringLiteral("t2"), QStringLiteral("c1"));
        // The session moves to another scope with the same tokens (a centre switched, say).
        QTest::newRow("scope change") << Change::scopeChange << false << m_u1;
        QTest::newRow("sign-out") << Change::signOut << false << QString();
        // The refused token stays in the keychain, so the next read returns it again; what the
        // refusal ends is its being held in memory.
        QTest::newRow("refused credential") << Change::refusedCredential << false << m_u1;
    }

    // Fills memory, shows that account checks cost no keychain read, applies one change, and then
    // counts what the next read costs.
    void heldValueFollowsTheSession()
    {
        QFETCH(Change, change);
        QFETCH(bool, stillHeld);
        QFETCH(QString, after);
        awaitTask(store().saveFirebaseSession(m_u1));
        // These two reads come first so that the main and node tokens are surely held before the
        // counters are cleared.
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(store().readNodeToken()), std::optional<QString>(m_u1));
        QCOMPARE(held(TokenStore::kMainTokenKey), std::optional<QString>(m_u1));

        // Every account check after the first read is answered from memory.
        m_probe->reads.clear();
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::optional<QString>(m_scope));
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::optional<QString>(m_scope));
        QCOMPARE(awaitTask(KestrovaSessionAuth::currentToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(ChildSessionPolicy::isChildDevice(m_prefs.get())), false);
        QCOMPARE(m_probe->readsOf({TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey}), 0);

        switch (change) {
        case Change::refresh:
        case Change::newSignIn:
        case Change::tenantChange:
            awaitTask(store().saveFirebaseSession(after));
            break;
        case Change::scopeChange:
            SessionScopeChanges::sessionChanged(true);
            break;
        case Change::signOut:
            awaitTask(store().clearAllAuthTokens());
            break;
        case Change::refusedCredential:
            // The 401 is reported together with the token it was given for, here the current one,
            // and that ends the session.
            awaitTask(KestrovaSessionAuth::instance().observe(401, m_u1));
            QVERIFY(KestrovaSessionAuth::instance().sessionEnded());
            break;
        }
        QCOMPARE(HeldSessionTokens::heldForTesting(TokenStore::kMainTokenKey), stillHeld);
        QCOMPARE(HeldSessionTokens::heldForTesting(TokenStore::kNodeTokenKey), stillHeld);

        m_probe->reads.clear();
        // An empty column stands for no token, so after a sign-out both the read and the keychain
        // must give nullopt.
        const std::optional<QString> expected = after.isEmpty() ? std::nullopt : std::optional<QString>(after);
        QCOMPARE(awaitTask(store().readToken()), expected);
        QCOMPARE(stored(TokenStore::kMainTokenKey), expected);
        // A held value costs no read and a dropped one exactly one; the sign-out row also asks
        // once, and finds nothing.
        QCOMPARE(m_probe->reads.value(TokenStore::kMainTokenKey), stillHeld ? 0 : 1);
        // Read again, it is held once more.
        QCOMPARE(held(TokenStore::kMainTokenKey), expected);
    }

    // A write the keychain refuses leaves memory holding what the keychain kept; with the
    // keychain gone, the held tokens still serve the session and no token reaches the log.
    void failedWriteLeavesTheHeldValue_data()
    {
        QTest::addColumn<KeychainProbe::Mode>("mode");
        QTest::newRow("keychain locked") << KeychainProbe::Mode::locked;
        QTest::newRow("keychain gone") << KeychainProbe::Mode::gone;
    }

    void failedWriteLeavesTheHeldValue()
    {
        QFETCH(KeychainProbe::Mode, mode);
        const QString u1Refreshed =
            mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"iat", 9}});
        const AuthTokens pair{QStringLiteral("access-1"), QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(3600)};
        const TokenStorage tenant(nullptr, m_prefs.get());
        awaitTask(store().saveFirebaseSession(m_u1));
        awaitTask(tenant.writeTokens(pair));
        // Memory has to be filled while the keychain still answers; once it is gone, a first read
        // could not succeed.
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(store().readNodeToken()), std::optional<QString>(m_u1));
        QVERIFY(awaitTask(tenant.readTokens()).has_value());

        // Started after the tokens were saved, so it collects what is logged while the keychain
        // refuses.
        LogCapture log;
        m_probe->mode = mode;
        m_probe->reads.clear();
        bool refused = false;
        try {
            // TokenStore reports the refusal as its own TokenSaveException, while the tenant
            // pair's write below lets the SecureStorageException through.
            awaitTask(store().saveToken(u1Refreshed));
        } catch (const TokenSaveException &) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException,
                                 awaitTask(tenant.writeTokens({QStringLiteral("access-2"), QStringLiteral("refresh-2"),
                                                               Clock::nowUtc().addSecs(7200)})));

        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::optional<QString>(m_scope));
        const std::optional<AuthTokens> tokens = awaitTask(tenant.readTokens());
        QVERIFY(tokens.has_value());
        QCOMPARE(tokens->accessToken, pair.accessToken);
        QCOMPARE(tokens->refreshToken, pair.refreshToken);
        // Neither the failed writes nor the reads after them went to the keychain: the old values
        // stayed held and were not dropped and fetched again.
        QCOMPARE(m_probe->readsOf(kKeys), 0);
        QCOMPARE(stored(TokenStore::kMainTokenKey), std::optional<QString>(m_u1));
        for (const QString &line : log.messages()) {
            // The last two entries are prefixes, so they catch both the old and the new pair:
            // "access-" matches access-1 and access-2.
            for (const QString &secret : {m_u1, u1Refreshed, QStringLiteral("access-"), QStringLiteral("refresh-")})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // The tenant pair's write stopped half-way holds what the keychain kept of it: the new
    // refresh token beside the old access token.
    void halfWrittenPairIsHeldAsStored()
    {
        const TokenStorage tenant(nullptr, m_prefs.get());
        awaitTask(tenant.writeTokens({QStringLiteral("access-1"), QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(3600)}));
        QVERIFY(awaitTask(tenant.readTokens()).has_value());
        // Lets one more write through and refuses the one after it. If five writes have been
        // counted, number 7 is refused: the sixth stores the refresh token and the seventh, the
        // access token, fails.
        m_probe->refuseWriteOf = m_probe->writes + 2;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException,
                                 awaitTask(tenant.writeTokens({QStringLiteral("access-2"), QStringLiteral("refresh-2"),
                                                               Clock::nowUtc().addSecs(7200)})));
        m_probe->reads.clear();
        const std::optional<AuthTokens> tokens = awaitTask(tenant.readTokens());
        QVERIFY(tokens.has_value());
        QCOMPARE(tokens->refreshToken, QStringLiteral("refresh-2"));
        QCOMPARE(tokens->accessToken, QStringLiteral("access-1"));
        QCOMPARE(stored(TokenStorage::kRefreshTokenKey), std::optional<QString>(QStringLiteral("refresh-2")));
        QCOMPARE(stored(TokenStorage::kAccessTokenKey), std::optional<QString>(QStringLiteral("access-1")));
        // The mixed pair came from memory, so the holder followed the two writes one by one
        // instead of waiting for the pair to be complete.
        QCOMPARE(m_probe->readsOf(kKeys), 0);
    }

    // A sign-out while the keychain is gone keeps no token in memory, though the keychain may
    // still hold them.
    void signOutWithTheKeychainGoneEmptiesMemory()
    {
        awaitTask(store().saveFirebaseSession(m_u1));
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        m_probe->mode = KeychainProbe::Mode::gone;
        // Does not throw, although the probe refuses each removal that reaches it.
        awaitTask(store().clearAllAuthTokens());
        for (const QString &key : kKeys)
            QVERIFY2(!HeldSessionTokens::heldForTesting(key), qPrintable(key));
        // With nothing held and the keychain gone, the read gives no token rather than an
        // exception.
        QCOMPARE(awaitTask(store().readToken()), std::nullopt);
        // Read past the probe: the token is still in the keychain, which could not be told to
        // remove it.
        QCOMPARE(stored(TokenStore::kMainTokenKey), std::optional<QString>(m_u1));
    }

    // Memory is the process's: a new start reads the keychain again, and finds what was stored
    // there meanwhile.
    void restartReadsTheKeychainAgain()
    {
        const QString u2 = identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));
        awaitTask(store().saveFirebaseSession(m_u1));
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        storeBehindTheProgram(TokenStore::kMainTokenKey, u2);
        // While a value is held, a change made by another program goes unnoticed.
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));

        // Stands for a new start of the program: it empties the memory and leaves the keychain as
        // it is.
        HeldSessionTokens::resetForTesting();
        m_probe->reads.clear();
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(u2));
        QCOMPARE(m_probe->reads.value(TokenStore::kMainTokenKey), 1);
    }

    // A write of a token made around the token fronts is never hidden by what was held.
    void writeAroundTheHolderIsSeen()
    {
        const QString u2 = identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));
        awaitTask(store().saveFirebaseSession(m_u1));
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(m_u1));
        // Goes through this process's SecureStorage, unlike storeBehindTheProgram(), and that is
        // how the held value comes to give way without a reset.
        awaitTask(SecureStorage().write(TokenStore::kMainTokenKey, u2));
        QCOMPARE(awaitTask(store().readToken()), std::optional<QString>(u2));
        awaitTask(SecureStorage().remove(TokenStore::kMainTokenKey));
        QCOMPARE(awaitTask(store().readToken()), std::nullopt);
    }

    // The start's early read answers the saved sign-in's check: each of its keys reaches the
    // keychain once, however many readers ask while it runs or after.
    void startReadAnswersTheSavedSignInCheck()
    {
        awaitTask(store().saveFirebaseSession(m_u1));
        awaitTask(TokenStorage(nullptr, m_prefs.get())
                      .writeTokens({QStringLiteral("access-1"), QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(3600)}));
        // Forgets what saving the tokens may have left in memory, so that the counts below belong
        // to the early read alone.
        HeldSessionTokens::resetForTesting();
        m_probe->reads.clear();

        // Nothing is awaited here, so the readers below may ask while the early read is still
        // running; they have to share it and not start reads of their own.
        HeldSessionTokens::prefetchSavedSignIn();
        const TokenStorage tenant(nullptr, m_prefs.get());
        QVERIFY(awaitTask(tenant.readTokens()).has_value());
        QCOMPARE(awaitTask(KestrovaSessionAuth::currentToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(store().readIdentityParentToken()), std::optional<QString>(m_u1));
        QCOMPARE(awaitTask(store().readNodeToken()), std::optional<QString>(m_u1));
        // Exactly one is required: two would mean that a reader went past the shared read, and
        // none that the early read left the key out.
        for (const QString &key : HeldSessionTokens::savedSignInKeys())
            QVERIFY2(m_probe->reads.value(key) == 1, qPrintable(key));
    }
};

KESTROVA_GUILESS_TEST_MAIN(HeldSessionTokensTest)
#include "held_session_tokens_test.moc"
