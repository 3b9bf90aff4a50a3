#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_support_service.h"
#include "log_capture.h"
#include "secure_storage_wipe.h"
#include "test_environment.h"

#include "backend/api/kestrova_protected_request.h"
#include "features/help/support/support_chat_api.h"
#include "platform/package_info.h"
#include "platform/secure_storage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString kNotConnected = QStringLiteral("In-app support is not connected in this build yet.");
const QString kNoConnection = QStringLiteral("Could not reach support. Check your connection and retry.");
const QString kVoiceNoConnection = QStringLiteral("Voice could not connect. Try later or use device voice.");

// The sentence a task failed with; empty when it succeeded.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SupportChatException &error) {
        return error.message();
    }
    return {};
}

bool isCredential(const QString &value)
{
    static const QRegularExpression s_form(QStringLiteral("^[a-f0-9]{64}$"));
    return s_form.match(value).hasMatch();
}

QString bearerOf(const FakeRequest &request)
{
    return QString::fromLatin1(request.header("Authorization")).remove(QStringLiteral("Bearer "));
}

// A store in memory that counts what reaches it.
class CountingStore final : public SupportSessionStore
{
public:
    int reads = 0;
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++reads;
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        ++writes;
        co_return;
    }
};

// A keychain that cannot be read, and counts the writes it refuses.
class UnreadableKeychain final : public SecureStoreBackend
{
public:
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("Secure storage read failed: AccessDenied"));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString, QString) override
    {
        ++writes;
        co_return;
    }
    QCoro::Task<> remove(QString, QString) override { co_return; }
};

class RecordingSessionReports final : public KestrovaSessionReports
{
public:
    int reports = 0;
    QCoro::Task<> observe(int, QString) override
    {
        ++reports;
        co_return;
    }
    QCoro::Task<> confirmRejection(QString) override
    {
        ++reports;
        co_return;
    }
};
} // namespace

Q_DECLARE_METATYPE(FakeReply)

class SupportChatApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSupportService> m_service;
    std::unique_ptr<AppConfigOverride> m_config;

    QString sessionKey() const { return *SupportChatApi::sessionKeyFor(m_service->origin()); }
    std::optional<QString> storedCredential() const { return awaitTask(SecureStorage().read(sessionKey())); }
    FakeBackend &backend() { return m_service->backend(); }

private Q_SLOTS:
    void initTestCase()
    {
        trustFakeBackendCertificate();
        m_service = std::make_unique<FakeSupportService>();
    }

    void init()
    {
        wipeSecureStorageService(AppConfig::secureStorageService());
        backend().reset();
        m_service->setClip(1024);
        m_config = std::make_unique<AppConfigOverride>(
            [origin = m_service->origin()](AppConfig::Values &values) { values.supportServiceOrigin = origin; });
    }

    void cleanup()
    {
        m_config.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        SecureStorage::setDefaultBackendForTesting(nullptr);
    }

    void firstOpenMakesTheCredentialAndLaterClientsReuseIt()
    {
        LogCapture logs;
        SupportChatApi first;
        const SupportConversation conversation = awaitTask(first.open());
        QCOMPARE(conversation.mode, QStringLiteral("AI"));
        QCOMPARE(conversation.messages.size(), 1);
        QCOMPARE(conversation.messages[0].role, QStringLiteral("assistant"));
        QCOMPARE(conversation.messages[0].text, FakeSupportService::greeting);
        QCOMPARE(conversation.messages[0].id, std::optional<QString>(QStringLiteral("m1")));

        QVERIFY(sessionKey().startsWith(QStringLiteral("support_guest_")));
        const std::optional<QString> stored = storedCredential();
        QVERIFY(stored && isCredential(*stored));
        QCOMPARE(bearerOf(backend().lastRequest()), *stored);

        SupportChatApi second;
        awaitTask(second.open());
        QCOMPARE(bearerOf(backend().lastRequest()), *stored);
        QVERIFY(m_service->bearers().contains(*stored));
        QVERIFY(!logs.messages().join(QLatin1Char('\n')).contains(*stored));
    }

    void malformedStoredCredentialIsReplacedBeforeSending_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("upper case") << newSupportRequestId().toUpper();
        QTest::newRow("63 digits") << newSupportRequestId().left(63);
    }
    void malformedStoredCredentialIsReplacedBeforeSending()
    {
        QFETCH(QString, stored);
        awaitTask(SecureStorage().write(sessionKey(), stored));
        SupportChatApi api;
        awaitTask(api.open());
        const std::optional<QString> replaced = storedCredential();
        QVERIFY(replaced && isCredential(*replaced));
        QCOMPARE(backend().requests().size(), 1);
        QCOMPARE(bearerOf(backend().lastRequest()), *replaced);
    }

    void originSetting_data()
    {
        QTest::addColumn<QString>("setting");
        // Empty: the setting offers no service; else the origin its key is made from.
        QTest::addColumn<QString>("keyedAs");
        const QString bare = QStringLiteral("https://support.example.org");
        QTest::newRow("bare") << bare << bare;
        QTest::newRow("trailing slash") << bare + QLatin1Char('/') << bare;
        QTest::newRow(":443 as none") << QStringLiteral("https://support.example.org:443") << bare;
        QTest::newRow(":8443 kept") << QStringLiteral("https://support.example.org:8443")
                                    << QStringLiteral("https://support.example.org:8443");
        QTest::newRow("http") << QStringLiteral("http://support.example.org") << QString();
        // The local services on this computer.
        QTest::newRow("http on 127.0.0.1") << QStringLiteral("http://127.0.0.1:8397/")
                                           << QStringLiteral("http://127.0.0.1:8397");
        QTest::newRow("http on 127.0.0.1:80 as none") << QStringLiteral("http://127.0.0.1:80")
                                                      << QStringLiteral("http://127.0.0.1");
        QTest::newRow("http on localhost") << QStringLiteral("http://localhost:8397") << QString();
        QTest::newRow("http on another loopback address") << QStringLiteral("http://127.0.0.2:8397") << QString();
        QTest::newRow("http on 127.0.0.1 with a path") << QStringLiteral("http://127.0.0.1:8397/api") << QString();
        QTest::newRow("a path") << QStringLiteral("https://support.example.org/api") << QString();
        QTest::newRow("a query") << QStringLiteral("https://support.example.org/?a=1") << QString();
        QTest::newRow("a fragment") << QStringLiteral("https://support.example.org#top") << QString();
        QTest::newRow("user info") << QStringLiteral("https://guest:secret@support.example.org") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no host") << QStringLiteral("https:///") << QString();
    }
    void originSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, keyedAs);
        const std::optional<QString> key = SupportChatApi::sessionKeyFor(setting);
        if (!keyedAs.isEmpty()) {
            const QByteArray digest = QCryptographicHash::hash(keyedAs.toUtf8(), QCryptographicHash::Sha256).toHex();
            QCOMPARE(key, std::optional<QString>(QStringLiteral("support_guest_") + QString::fromLatin1(digest)));
            return;
        }
        QVERIFY(!key);
        const AppConfigOverride unusable([&setting](AppConfig::Values &values) { values.supportServiceOrigin = setting; });
        auto store = std::make_shared<CountingStore>();
        SupportChatApi api(store);
        QCOMPARE(failureOf(api.open()), kNotConnected);
        QCOMPARE(failureOf(api.newConversation()), kNotConnected);
        QCOMPARE(failureOf(api.send(QStringLiteral("hi"), QStringLiteral("chat"), newSupportRequestId())), kNotConnected);
        QCOMPARE(failureOf(api.speech(QStringLiteral("m1"), QStringLiteral("en"))), kNotConnected);
        QCOMPARE(store->reads + store->writes, 0);
        QVERIFY(backend().requests().isEmpty());
    }

    void requestsBeforeOpenAreRefused()
    {
        auto store = std::make_shared<CountingStore>();
        SupportChatApi api(store);
        const QString openFirst = QStringLiteral("Open support first.");
        QCOMPARE(failureOf(api.send(QStringLiteral("hi"), QStringLiteral("chat"), newSupportRequestId())), openFirst);
        QCOMPARE(failureOf(api.refresh()), openFirst);
        QCOMPARE(failureOf(api.speech(QStringLiteral("m1"), QStringLiteral("en"))), openFirst);
        QCOMPARE(store->reads + store->writes, 0);
        QVERIFY(backend().requests().isEmpty());
    }

    void theWire()
    {
        SupportChatApi api;
        awaitTask(api.open());
        const QString bearer = QStringLiteral("Bearer ") + *storedCredential();
        const FakeRequest session = backend().lastRequest();
        QCOMPARE(session.method, QByteArray("POST"));
        QCOMPARE(session.path, FakeSupportService::sessionPath);
        QCOMPARE(QString::fromLatin1(session.header("Authorization")), bearer);
        QCOMPARE(session.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        const PackageInfo package = PackageInfo::fromBuild();
        QCOMPARE(session.json().toObject(),
                 (QJsonObject{{QStringLiteral("platform"), QStringLiteral("Linux")},
                              {QStringLiteral("app_version"), package.version + QLatin1Char('+') + package.buildNumber}}));

        awaitTask(api.refresh());
        const FakeRequest reread = backend().lastRequest();
        QCOMPARE(reread.method, QByteArray("GET"));
        QCOMPARE(reread.path, FakeSupportService::sessionPath);
        QCOMPARE(QString::fromLatin1(reread.header("Authorization")), bearer);
        QCOMPARE(reread.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(reread.body.isEmpty());

        const QString requestId = newSupportRequestId();
        const SupportConversation answered = awaitTask(api.send(QStringLiteral("Où est ma leçon?"), QStringLiteral("chat"), requestId));
        const FakeRequest message = backend().lastRequest();
        QCOMPARE(message.path, FakeSupportService::messagesPath);
        QCOMPARE(message.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(message.json().toObject(), (QJsonObject{{QStringLiteral("text"), QStringLiteral("Où est ma leçon?")},
                                                          {QStringLiteral("action"), QStringLiteral("chat")},
                                                          {QStringLiteral("request_id"), requestId}}));
        QCOMPARE(answered.messages.size(), 3);
        QCOMPARE(answered.messages[1].text, QStringLiteral("Où est ma leçon?"));
        // A retry with the same request id is answered, not stored twice.
        QCOMPARE(awaitTask(api.send(QStringLiteral("Où est ma leçon?"), QStringLiteral("chat"), requestId)).messages.size(), 3);

        const QByteArray clip = awaitTask(api.speech(QStringLiteral("m3"), QStringLiteral("af")));
        QCOMPARE(clip.size(), 1024);
        const FakeRequest speech = backend().lastRequest();
        QCOMPARE(speech.method, QByteArray("POST"));
        QCOMPARE(speech.path, FakeSupportService::speechPath);
        QCOMPARE(QString::fromLatin1(speech.header("Authorization")), bearer);
        QCOMPARE(speech.header("Accept"), QByteArray("audio/mpeg"));
        QCOMPARE(speech.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(speech.json().toObject(), (QJsonObject{{QStringLiteral("message_id"), QStringLiteral("m3")},
                                                         {QStringLiteral("language"), QStringLiteral("af")}}));
    }

    void replies_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // Empty: the conversation is read.
        QTest::addColumn<QString>("failure");
        const auto body = [](QJsonObject change, const QString &drop = {}) {
            QJsonObject reply{{QStringLiteral("mode"), QStringLiteral("human")},
                              {QStringLiteral("messages"),
                               QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("human")},
                                                      {QStringLiteral("text"), QStringLiteral("<b>Hello</b>")},
                                                      {QStringLiteral("id"), QJsonValue::Null}}}},
                              {QStringLiteral("human_available"), true},
                              {QStringLiteral("voice_available"), true},
                              {QStringLiteral("case"), QJsonObject{{QStringLiteral("case_id"), QStringLiteral("KV-123456")},
                                                                   {QStringLiteral("status"), QStringLiteral("waiting_for_human")}}}};
            for (auto it = change.begin(); it != change.end(); ++it)
                reply.insert(it.key(), it.value());
            reply.remove(drop);
            return FakeReply::json(reply);
        };
        const QString notConfirmed = QStringLiteral("Support could not connect. Your message has not been confirmed. Please retry.");
        const QString unavailable = QStringLiteral("This conversation is unavailable or expired. Start a new chat.");
        QTest::newRow("200") << body({}) << QString();
        QTest::newRow("\"true\" is not true") << body({{QStringLiteral("human_available"), QStringLiteral("true")}}) << QString();
        QTest::newRow("case null") << body({{QStringLiteral("case"), QJsonValue::Null}}) << QString();
        QTest::newRow("301") << FakeReply::redirect(QStringLiteral("/elsewhere"), 301) << notConfirmed;
        QTest::newRow("404") << FakeReply::empty(404) << unavailable;
        QTest::newRow("410") << FakeReply::empty(410) << unavailable;
        QTest::newRow("429") << FakeReply::empty(429) << QStringLiteral("Support is busy. Please wait a minute and retry.");
        QTest::newRow("500") << FakeReply::empty(500) << notConfirmed;
        QTest::newRow("401") << FakeReply::empty(401) << notConfirmed;
        QTest::newRow("dropped") << FakeReply::dropped() << kNoConnection;
        QTest::newRow("hang") << FakeReply::hang() << kNoConnection;
        QTest::newRow("not JSON") << FakeReply::raw("<html>busy</html>", "text/html", 200) << kNoConnection;
        QTest::newRow("a list") << FakeReply::json(QJsonArray{}) << kNoConnection;
        QTest::newRow("no messages") << body({}, QStringLiteral("messages")) << kNoConnection;
        QTest::newRow("mode not text") << body({{QStringLiteral("mode"), 1}}) << kNoConnection;
        QTest::newRow("message without role")
            << body({{QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}}}}})
            << kNoConnection;
        QTest::newRow("id a number")
            << body({{QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("human")},
                                                                        {QStringLiteral("text"), QStringLiteral("x")},
                                                                        {QStringLiteral("id"), 7}}}}})
            << kNoConnection;
        QTest::newRow("case a text") << body({{QStringLiteral("case"), QStringLiteral("KV-1")}}) << kNoConnection;
    }
    void replies()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        auto reports = std::make_shared<RecordingSessionReports>();
        setKestrovaSessionReportsForTesting(reports);
        SupportChatApi api(nullptr, SupportChatLimits{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500),
                                                      std::chrono::milliseconds(1500)});
        awaitTask(api.open());
        backend().overrideRoute("POST", FakeSupportService::messagesPath, reply);
        backend().overrideRoute("GET", FakeSupportService::sessionPath, reply);

        for (int attempt = 0; attempt < 2; ++attempt) {
            SupportConversation conversation;
            QString failed;
            try {
                conversation = attempt == 0 ? awaitTask(api.send(QStringLiteral("hi"), QStringLiteral("chat"), newSupportRequestId()))
                                            : awaitTask(api.refresh());
            } catch (const SupportChatException &error) {
                failed = error.message();
            }
            QCOMPARE(failed, failure);
            if (!failure.isEmpty())
                continue;
            QCOMPARE(conversation.mode, QStringLiteral("human"));
            QCOMPARE(conversation.messages.size(), 1);
            QCOMPARE(conversation.messages[0].text, QStringLiteral("<b>Hello</b>"));
            QVERIFY(!conversation.messages[0].id);
            QCOMPARE(conversation.humanAvailable, QTest::currentDataTag() == QByteArray("200")
                                                      || QTest::currentDataTag() == QByteArray("case null"));
            QCOMPARE(conversation.voiceAvailable, true);
            if (QTest::currentDataTag() == QByteArray("case null")) {
                QVERIFY(!conversation.caseId);
            } else {
                QCOMPARE(conversation.caseId, std::optional<QString>(QStringLiteral("KV-123456")));
                QCOMPARE(conversation.caseStatus, std::optional<QString>(QStringLiteral("waiting_for_human")));
            }
        }
        QCOMPARE(backend().requestCount("GET", QStringLiteral("/elsewhere")), 0);
        QCOMPARE(reports->reports, 0);
    }

    void speech_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        const QString unavailable = QStringLiteral("Zode’s cloud voice is unavailable. Try later or use device voice.");
        QTest::newRow("4 MiB exactly") << SupportChatApi::maxSpeechBytes << QByteArray("audio/mpeg") << 200 << QString();
        QTest::newRow("one byte more") << SupportChatApi::maxSpeechBytes + 1 << QByteArray("audio/mpeg") << 200
                                       << QStringLiteral("This voice answer is too large. Use device voice.");
        QTest::newRow("empty") << qint64(0) << QByteArray("audio/mpeg") << 200
                               << QStringLiteral("The voice answer was empty. Please try later.");
        QTest::newRow("ogg") << qint64(1024) << QByteArray("audio/ogg") << 200 << unavailable;
        QTest::newRow("429") << qint64(0) << QByteArray() << 429
                             << QStringLiteral("Voice is busy or its daily limit has been reached. Try later or use device voice.");
        QTest::newRow("503") << qint64(0) << QByteArray() << 503 << unavailable;
    }
    void speech()
    {
        QFETCH(qint64, size);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, failure);
        SupportChatApi api;
        awaitTask(api.open());
        m_service->setClip(size, contentType);
        if (status != 200)
            m_service->failRoute("POST", FakeSupportService::speechPath, status);
        QByteArray clip;
        QString failed;
        try {
            clip = awaitTask(api.speech(QStringLiteral("m1"), QStringLiteral("auto")));
        } catch (const SupportChatException &error) {
            failed = error.message();
        }
        QCOMPARE(failed, failure);
        QCOMPARE(clip.size(), failure.isEmpty() ? size : 0);
    }

    void speechChoiceIsCheckedBeforeAnyTraffic_data()
    {
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("language");
        QTest::newRow("no answer") << QString() << QStringLiteral("en");
        QTest::newRow("German") << QStringLiteral("m1") << QStringLiteral("de");
    }
    void speechChoiceIsCheckedBeforeAnyTraffic()
    {
        QFETCH(QString, messageId);
        QFETCH(QString, language);
        SupportChatApi api;
        awaitTask(api.open());
        backend().reset();
        QCOMPARE(failureOf(api.speech(messageId, language)), QStringLiteral("Choose an answer and voice language."));
        QVERIFY(backend().requests().isEmpty());
    }

    void aRunningSpeechRequestEndsWhenReplacedOrCancelled_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("a second speech") << true;
        QTest::newRow("cancelSpeech") << false;
    }
    void aRunningSpeechRequestEndsWhenReplacedOrCancelled()
    {
        QFETCH(bool, replace);
        SupportChatApi api;
        awaitTask(api.open());
        m_service->holdRoute("POST", FakeSupportService::speechPath);
        SharedResult<QByteArray> first;
        feedSharedResult<QByteArray>(api.speech(QStringLiteral("m1"), QStringLiteral("en")), first);
        QTRY_COMPARE(backend().heldCount(), 1);
        SharedResult<QByteArray> second;
        if (replace)
            feedSharedResult<QByteArray>(api.speech(QStringLiteral("m1"), QStringLiteral("af")), second);
        else
            api.cancelSpeech();
        QTRY_VERIFY(first.isDone());
        try {
            first.get();
            QFAIL("the first request was not ended");
        } catch (const SupportChatException &error) {
            QCOMPARE(error.message(), kVoiceNoConnection);
        }
        if (!replace)
            return;
        QTRY_COMPARE(backend().heldCount(), 2);
        backend().releaseHeld();
        QTRY_VERIFY(second.isDone());
        QCOMPARE(second.get().size(), 1024);
    }

    void newConversationReplacesTheCredential()
    {
        SupportChatApi api;
        awaitTask(api.open());
        awaitTask(api.send(QStringLiteral("hi"), QStringLiteral("chat"), newSupportRequestId()));
        const QString old = *storedCredential();
        const SupportConversation fresh = awaitTask(api.newConversation());
        const std::optional<QString> replaced = storedCredential();
        QVERIFY(replaced && isCredential(*replaced) && *replaced != old);
        QCOMPARE(bearerOf(backend().lastRequest()), *replaced);
        QCOMPARE(backend().lastRequest().path, FakeSupportService::sessionPath);
        QCOMPARE(fresh.messages.size(), 1);
        awaitTask(api.refresh());
        QCOMPARE(bearerOf(backend().lastRequest()), *replaced);
    }

    void anUnreadableKeychainFailsOpenAndWritesNothing()
    {
        auto keychain = std::make_shared<UnreadableKeychain>();
        SecureStorage::setDefaultBackendForTesting(keychain);
        SupportChatApi api;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(api.open()));
        QCOMPARE(keychain->writes, 0);
        QVERIFY(backend().requests().isEmpty());
    }

    void aClosedClientRefusesEverything()
    {
        SupportChatApi api;
        awaitTask(api.open());
        api.close();
        backend().reset();
        QCOMPARE(failureOf(api.open()), kNoConnection);
        QCOMPARE(failureOf(api.refresh()), kNoConnection);
        QCOMPARE(failureOf(api.newConversation()), kNoConnection);
        QCOMPARE(failureOf(api.speech(QStringLiteral("m1"), QStringLiteral("en"))), kNoConnection);
        QVERIFY(backend().requests().isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(SupportChatApiTest)
#include "support_chat_api_test.moc"
