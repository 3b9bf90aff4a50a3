/*
 * Runs FirebaseAuth against a local fake of the Firebase REST endpoints and checks error codes,
 * token refresh and the stored current user. FakeBackend receives and records the requests,
 * FakeFirebase keeps the accounts and tokens behind it, and configure() points the app's settings
 * at both. The current user lives in SecureStorage under one key, shared by all FirebaseAuth
 * objects, so init() removes it before each test along with the accounts and the fixed clock.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "core/clock.h"
#include "platform/firebase/firebase_auth.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Turns the outcome of a call into one string, so a test can compare it directly. A wrong plugin,
// another exception or no exception at all each give a text that matches no expected code and
// shows up in the failure message.
QString firebaseCode(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FirebaseAuthException &e) {
        if (e.plugin() != QLatin1String("firebase_auth"))
            return QStringLiteral("wrong plugin ") + e.plugin();
        return e.code();
    } catch (const std::exception &e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

// Reads the keychain entry directly and not through FirebaseAuth. No entry, or one that is not a
// JSON object, gives an empty object, which the tests take to mean "nobody is signed in".
QJsonObject storedRecord()
{
    const std::optional<QString> raw = awaitTask(SecureStorage().read(FirebaseAuth::kCurrentUserKey));
    return raw ? QJsonDocument::fromJson(raw->toUtf8()).object() : QJsonObject();
}
} // namespace

class FirebaseAuthRestTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Holds a reference to m_backend, so it must be declared after it: members are built in order
    // of declaration and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};

    // Starts from the current values and replaces three of them, leaving the other settings alone.
    // Token refreshes go to a separate path, /securetoken, so they can be counted apart from
    // sign-ins.
    void configure(const QString &authBase, const QString &apiKey = FakeFirebase::kApiKey)
    {
        AppConfig::Values values = AppConfig::values();
        values.firebaseAuthBase = authBase;
        values.firebaseTokenBase = m_backend.url(QStringLiteral("/securetoken"));
        values.firebaseWebApiKey = apiKey;
        AppConfig::setForTesting(values);
    }

    QString lastBodyText(const QString &path) const
    {
        const QList<FakeRequest> requests = m_backend.requests();
        // Walks backwards to find the latest request to that path, even if other requests followed
        // it. No match gives an empty string.
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path == path)
                return QString::fromUtf8(it->body);
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // Requests are cleared before each test, so counts and lastRequest() concern that test
        // alone.
        m_backend.reset();
        m_firebase.clear();
        Clock::reset();
        configure(m_backend.baseUrl().toString());
        // The keychain entry outlasts a FirebaseAuth object, so a user left by one test would
        // otherwise still be signed in during the next.
        awaitTask(SecureStorage().remove(FirebaseAuth::kCurrentUserKey));
    }

    void refusalsMapToCodes_data()
    {
        QTest::addColumn<QString>("serverMessage");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown e-mail") << "EMAIL_NOT_FOUND" << "user-not-found";
        QTest::newRow("wrong password") << "INVALID_PASSWORD" << "wrong-password";
        QTest::newRow("login credentials") << "INVALID_LOGIN_CREDENTIALS" << "invalid-credential";
        // Words after " : " are an explanation from the server; the part before it decides the
        // code.
        QTest::newRow("identity provider") << "INVALID_IDP_RESPONSE : Invalid Idp Response" << "invalid-credential";
        QTest::newRow("bad e-mail") << "INVALID_EMAIL" << "invalid-email";
        QTest::newRow("disabled") << "USER_DISABLED" << "user-disabled";
        QTest::newRow("throttled") << "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled"
                                   << "too-many-requests";
        QTest::newRow("taken") << "EMAIL_EXISTS" << "email-already-in-use";
        QTest::newRow("weak") << "WEAK_PASSWORD : Password should be at least 6 characters" << "weak-password";
        // A code without a mapping of its own is put in lower case with hyphens, so
        // OPERATION_NOT_ALLOWED becomes operation-not-allowed.
        QTest::newRow("other server code") << "OPERATION_NOT_ALLOWED" << "operation-not-allowed";
        // An error with an empty message still yields a usable code.
        QTest::newRow("no message") << "" << "internal-error";
    }
    void refusalsMapToCodes()
    {
        QFETCH(QString, serverMessage);
        QFETCH(QString, code);
        // The override answers the sign-in route itself, so the address and password used below do
        // not matter.
        m_backend.overrideRoute("POST", QStringLiteral("/v1/accounts:signInWithPassword"), FakeFirebase::error(serverMessage));
        const FirebaseAuth auth;
        QCOMPARE(firebaseCode([&] { awaitTask(auth.signInWithEmailAndPassword(QStringLiteral("a@b.co"), QStringLiteral("pw"))); }),
                 code);
        // A refused sign-in must leave nothing in the keychain.
        QVERIFY(storedRecord().isEmpty());
    }

    void noAnswerIsANetworkFailure_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("connection refused") << false;
        QTest::newRow("never answers") << true;
    }
    // A refused connection fails at once and a silent server fails when the time limit runs out;
    // callers must see the same code for both.
    void noAnswerIsANetworkFailure()
    {
        QFETCH(bool, silent);
        SilentServer server;
        configure(silent ? server.baseUrl().toString() : FakeBackend::refusedUrl().toString());
        // The short limit of 300 ms keeps the silent row from waiting for the normal one.
        const FirebaseAuth auth(SecureStorage(), std::chrono::milliseconds(300));
        QCOMPARE(firebaseCode([&] { awaitTask(auth.sendPasswordResetEmail(QStringLiteral("a@b.co"))); }),
                 QStringLiteral("network-request-failed"));
    }

    // The key is checked before any network traffic: the backend is reachable here, yet it must
    // record no request.
    void withoutApiKeyNothingIsSent()
    {
        configure(m_backend.baseUrl().toString(), QString());
        QCOMPARE(firebaseCode([] { awaitTask(FirebaseAuth().signInWithEmailAndPassword(QStringLiteral("a@b.co"), QStringLiteral("pw"))); }),
                 QStringLiteral("invalid-api-key"));
        QVERIFY(m_backend.requests().isEmpty());
    }

    // Follows a new account from sign-up through naming to the stored user. Order matters, since
    // the naming call needs the token from sign-up and the last sign-up fails because the address
    // is taken by then.
    void signUpAndNameTheAccount()
    {
        const FirebaseAuth auth;
        const std::optional<FirebaseUser> created =
            awaitTask(auth.createUserWithEmailAndPassword(QStringLiteral("new@family.test"), QStringLiteral("secret-pw")));
        QVERIFY(created);
        QCOMPARE(created->email, QStringLiteral("new@family.test"));
        // Sign-up sets no name; that takes the separate update call below.
        QVERIFY(created->displayName.isEmpty());
        QCOMPARE(m_backend.lastRequest().queryValue(QStringLiteral("key")), FakeFirebase::kApiKey);
        const QJsonObject sent = m_backend.lastRequest().json().toObject();
        // Asks the server to return an ID token and a refresh token with the account.
        QCOMPARE(sent.value(QLatin1String("returnSecureToken")).toBool(), true);

        const FirebaseUser named = awaitTask(auth.updateDisplayName(*created, QStringLiteral("new@family.test")));
        QCOMPARE(named.displayName, QStringLiteral("new@family.test"));
        const QJsonObject update = m_backend.lastRequest().json().toObject();
        QCOMPARE(m_backend.lastRequest().path, QStringLiteral("/v1/accounts:update"));
        // The fake looks up the account behind the sent token, which proves that the update was
        // made on behalf of the new user.
        QCOMPARE(m_firebase.emailOfIdToken(update.value(QLatin1String("idToken")).toString()), QStringLiteral("new@family.test"));
        QCOMPARE(update.value(QLatin1String("displayName")).toString(), QStringLiteral("new@family.test"));

        // Read back from storage, so this shows that the new name was saved and not merely
        // returned.
        const std::optional<FirebaseUser> current = awaitTask(auth.currentUser());
        QVERIFY(current);
        QCOMPARE(current->uid, created->uid);
        QCOMPARE(current->displayName, QStringLiteral("new@family.test"));
        // The profile call issued new tokens: the stored ones are those.
        QCOMPARE(awaitTask(auth.getIdToken(*current)), named.record.value(QLatin1String("idToken")).toString());

        QCOMPARE(firebaseCode([&] {
                     awaitTask(auth.createUserWithEmailAndPassword(QStringLiteral("new@family.test"), QStringLiteral("secret-pw")));
                 }),
                 QStringLiteral("email-already-in-use"));
    }

    // There is one current user at a time, and the last successful sign-in decides who it is.
    // Neither a token refresh for another user nor a failed sign-in may change that.
    void passwordSignInReplacesTheCurrentUser()
    {
        m_firebase.addAccount(QStringLiteral("one@family.test"), QStringLiteral("pw-one-1"));
        m_firebase.addAccount(QStringLiteral("two@family.test"), QStringLiteral("pw-two-2"));
        const FirebaseAuth auth;
        const std::optional<FirebaseUser> one =
            awaitTask(auth.signInWithEmailAndPassword(QStringLiteral("one@family.test"), QStringLiteral("pw-one-1")));
        const std::optional<FirebaseUser> two =
            awaitTask(auth.signInWithEmailAndPassword(QStringLiteral("two@family.test"), QStringLiteral("pw-two-2")));
        // Checked before the dereferences below, since a sign-in may give no user.
        QVERIFY(one && two);
        QCOMPARE(awaitTask(auth.currentUser())->uid, two->uid);

        // A refresh of the earlier user's token must not bring that user back as current.
        awaitTask(auth.getIdToken(*one, true));
        QCOMPARE(awaitTask(auth.currentUser())->uid, two->uid);

        QCOMPARE(firebaseCode([&] {
                     awaitTask(auth.signInWithEmailAndPassword(QStringLiteral("two@family.test"), QStringLiteral("wrong")));
                 }),
                 QStringLiteral("invalid-credential"));
        // The wrong password leaves the earlier session untouched.
        QCOMPARE(awaitTask(auth.currentUser())->uid, two->uid);
        awaitTask(auth.signOut());
        QVERIFY(!awaitTask(auth.currentUser()));
    }

    // Checks the refresh at 54 and 56 minutes after sign-in, one on either side of the point where
    // a token counts as too old. Firebase ID tokens last an hour, so both times lie before the
    // real expiry.
    void idTokenRefreshesNearItsExpiry()
    {
        m_firebase.addAccount(QStringLiteral("one@family.test"), QStringLiteral("pw-one-1"));
        const FirebaseAuth auth;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // Fixes the time before sign-in, so the expiry stored with the token is counted from the
        // same start as the later steps.
        Clock::setNow(start);
        const FirebaseUser user =
            *awaitTask(auth.signInWithEmailAndPassword(QStringLiteral("one@family.test"), QStringLiteral("pw-one-1")));
        const QString first = user.record.value(QLatin1String("idToken")).toString();
        const QString firstRefresh = user.record.value(QLatin1String("refreshToken")).toString();

        Clock::setNow(start.addSecs(54 * 60));
        QCOMPARE(awaitTask(auth.getIdToken(user)), first);
        // At 54 minutes the same token comes back without any request to the token endpoint.
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/securetoken/v1/token")), 0);

        Clock::setNow(start.addSecs(56 * 60));
        const QString second = awaitTask(auth.getIdToken(user));
        QVERIFY(second != first);
        QCOMPARE(m_firebase.emailOfIdToken(second), QStringLiteral("one@family.test"));
        // The refresh must present the refresh token received at sign-in.
        QVERIFY(lastBodyText(QStringLiteral("/securetoken/v1/token")).contains(QStringLiteral("refresh_token=") + firstRefresh));

        // The new pair is kept in the keychain; the next call reuses it with the old copy in hand.
        const QJsonObject stored = storedRecord();
        QCOMPARE(stored.value(QLatin1String("idToken")).toString(), second);
        // The refresh token changes as well, so keeping the first one would break the next
        // refresh.
        QVERIFY(stored.value(QLatin1String("refreshToken")).toString() != firstRefresh);
        // The local copy in user still carries the first token. Getting the second one with the
        // count still at 1 shows that the stored pair takes precedence over the caller's copy.
        QCOMPARE(awaitTask(auth.getIdToken(user)), second);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/securetoken/v1/token")), 1);

        // The refresh token reaches no file of the app's own (preferences included).
        QDirIterator files(TestEnvironment::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Goes through all files below the test home, hidden ones and subfolders included, and
        // looks for the token's bytes.
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(stored.value(QLatin1String("refreshToken")).toString().toUtf8()),
                     qPrintable(file.fileName()));
        }

        // Removing the accounts makes the refresh token unknown to the server. The forced refresh
        // then has to contact it and fails, although the stored ID token is still fresh.
        m_firebase.clear();
        QCOMPARE(firebaseCode([&] { awaitTask(auth.getIdToken(user, true)); }), QStringLiteral("invalid-user-token"));
    }

    void passwordResetMail()
    {
        m_firebase.addAccount(QStringLiteral("one@family.test"), QStringLiteral("pw-one-1"));
        const FirebaseAuth auth;
        awaitTask(auth.sendPasswordResetEmail(QStringLiteral("one@family.test")));
        const QJsonObject sent = m_backend.lastRequest().json().toObject();
        QCOMPARE(sent.value(QLatin1String("requestType")).toString(), QStringLiteral("PASSWORD_RESET"));
        QCOMPARE(sent.value(QLatin1String("email")).toString(), QStringLiteral("one@family.test"));
        // An unknown address is reported to the caller like any other refusal.
        QCOMPARE(firebaseCode([&] { awaitTask(auth.sendPasswordResetEmail(QStringLiteral("nobody@family.test"))); }),
                 QStringLiteral("user-not-found"));
    }

    // Signs in with the tokens of a Google sign-in. The fake knows one ID token and answers with a
    // fixed account, while "forged" is refused.
    void googleCredentialSignsIn()
    {
        const FirebaseAuth auth;
        const std::optional<FirebaseUser> user = awaitTask(
            auth.signInWithCredential(GoogleAuthCredential{QStringLiteral("google-id-token"), QStringLiteral("google-access-token")}));
        QVERIFY(user);
        QCOMPARE(user->email, QStringLiteral("g@family.test"));
        QCOMPARE(user->displayName, QStringLiteral("Gail"));
        QCOMPARE(awaitTask(auth.currentUser())->uid, QStringLiteral("uid-google"));
        // The provider is kept in the stored record, so it is still known when the user is read
        // back later.
        QCOMPARE(storedRecord().value(QLatin1String("providerId")).toString(), QStringLiteral("google.com"));

        QCOMPARE(firebaseCode([&] {
                     awaitTask(auth.signInWithCredential(GoogleAuthCredential{QStringLiteral("forged"), QStringLiteral("x")}));
                 }),
                 QStringLiteral("invalid-credential"));
    }

    // A successful HTTP answer that describes no user is neither an error nor a sign-in: the
    // result is empty and nothing is stored.
    void answerWithoutUserGivesNone()
    {
        m_backend.overrideRoute("POST", QStringLiteral("/v1/accounts:signInWithPassword"),
                                FakeReply::json(QJsonObject{{QStringLiteral("kind"), QStringLiteral("identitytoolkit#VerifyPasswordResponse")}}));
        QVERIFY(!awaitTask(FirebaseAuth().signInWithEmailAndPassword(QStringLiteral("a@b.co"), QStringLiteral("pw"))));
        QVERIFY(storedRecord().isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(FirebaseAuthRestTest)
#include "firebase_auth_rest_test.moc"
