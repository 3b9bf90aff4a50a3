/*
 * Talks to the in-app support service as a guest: it opens or replaces a conversation, sends
 * messages and fetches spoken answers. The public methods pass a shared State to coroutines, which
 * hold it by shared_ptr and so may outlast the API object. A random credential, stored per service
 * origin, identifies the guest; opening settles it, and the other requests refuse to run without
 * one. Messages share one transport, while each spoken answer gets its own, so it can be cancelled
 * alone. Transport errors, refused statuses and malformed answers become SupportChatException with
 * a text for the user.
 */
#include "features/help/support/support_chat_api.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/logging.h"
#include "platform/http_types.h"
#include "platform/package_info.h"
#include "platform/plain_http_client.h"
#include "platform/secure_storage.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace {
// These texts travel in SupportChatException. Several causes share one text on purpose of the
// code's mapping: a closed client, a network error and an unreadable answer all give
// kSupportNoConnection, and the log tells the last two apart.
const QString kSupportNotConnected = QStringLiteral("In-app support is not connected in this build yet.");
const QString kSupportOpenFirst = QStringLiteral("Open support first.");
const QString kSupportUnavailable = QStringLiteral("This conversation is unavailable or expired. Start a new chat.");
const QString kSupportBusy = QStringLiteral("Support is busy. Please wait a minute and retry.");
const QString kSupportNotConfirmed = QStringLiteral("Support could not connect. Your message has not been confirmed. Please retry.");
const QString kSupportNoConnection = QStringLiteral("Could not reach support. Check your connection and retry.");
const QString kSupportSpeechChoice = QStringLiteral("Choose an answer and voice language.");
const QString kSupportVoiceBusy = QStringLiteral("Voice is busy or its daily limit has been reached. Try later or use device voice.");
const QString kSupportVoiceTooLarge = QStringLiteral("This voice answer is too large. Use device voice.");
const QString kSupportVoiceEmpty = QStringLiteral("The voice answer was empty. Please try later.");
const QString kSupportVoiceUnavailable = QStringLiteral("Zode’s cloud voice is unavailable. Try later or use device voice.");
const QString kSupportVoiceNoConnection = QStringLiteral("Voice could not connect. Try later or use device voice.");

// Paths begin with a slash because they are appended directly to an origin that never ends in one.
const QString kSupportSessionPath = QStringLiteral("/api/app-support/session");
const QString kSupportMessagesPath = QStringLiteral("/api/app-support/messages");
const QString kSupportSpeechPath = QStringLiteral("/api/app-support/speech");

// The origin as scheme://host[:port] (the port only when it is not the scheme's own), or none when
// the setting is not a bare https origin. Plain http is taken for 127.0.0.1 alone: the local
// services on this computer, whose traffic never leaves it.
std::optional<QString> usableSupportOrigin(const QString &setting)
{
    // The accepted setting is rebuilt from its parts, so spellings of one origin give one string.
    // An https setting ending in ":443/" and one with neither port nor slash come out the same,
    // while ":8443" is kept.
    const QUrl url(setting, QUrl::StrictMode);
    const bool loopbackHttp = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !loopbackHttp) || url.host().isEmpty())
        return std::nullopt;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return std::nullopt;
    // The encoded form is plain ASCII even for international names. QUrl returns an IPv6 host
    // without its brackets, which must be put back or its colons would run into the port.
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString origin = (loopbackHttp ? QStringLiteral("http://") : QStringLiteral("https://")) + host;
    if (url.port() != -1 && url.port() != (loopbackHttp ? 80 : 443))
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

// Reads the setting on each call and throws before any storage or network work when it is
// unusable.
QString configuredSupportOrigin()
{
    if (const std::optional<QString> origin = usableSupportOrigin(AppConfig::supportServiceOrigin()))
        return *origin;
    throw SupportChatException(kSupportNotConnected);
}

// Hashing gives a key of fixed length and plain characters, 14 + 64 = 78, for any origin, and
// keeps a separate stored credential per service. Changing this format would leave stored
// credentials unfound.
QString supportSessionKeyOf(const QString &origin)
{
    return QStringLiteral("support_guest_")
           + QString::fromLatin1(QCryptographicHash::hash(origin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Accepts exactly what newSupportRequestId produces: 64 lowercase hex digits. Uppercase digits
// fail.
bool isGuestCredential(const QString &value)
{
    if (value.size() != 64)
        return false;
    return std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

HttpHeaders supportHeaders(const QString &credential, bool withBody)
{
    return HttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + credential},
                       {QStringLiteral("Content-Type"), withBody ? QStringLiteral("application/json; charset=utf-8")
                                                                 : QStringLiteral("application/json")}};
}

// Joins version and build number with a plus sign: 1.4.0 and build 27 give "1.4.0+27".
QString supportAppVersion()
{
    const PackageInfo info = PackageInfo::fromBuild();
    return info.version + QLatin1Char('+') + info.buildNumber;
}
} // namespace

// Shared by the API object and its running coroutines, so destroying the object mid-request leaves
// them valid data.
struct SupportChatApi::State
{
    std::shared_ptr<SupportSessionStore> store;
    SupportChatLimits limits;
    std::shared_ptr<KestrovaAuthenticatedClient> transport;
    // Empty until a session is opened or a new conversation started.
    std::optional<QString> credential;
    // Present only while a spoken answer is being fetched.
    std::shared_ptr<KestrovaAuthenticatedClient> speechTransport;
    std::optional<HttpCancelToken> speechCancel;
    // Set by close() and never reset; an API object cannot be reopened.
    bool closed = false;

    void cancelSpeech()
    {
        // Forgotten first: the cancelled request may finish, and look at these, inside cancel().
        std::optional<HttpCancelToken> cancel = std::exchange(speechCancel, std::nullopt);
        // This local hides the member of the same name: it is the speech client, so the one that
        // carries messages stays open.
        const std::shared_ptr<KestrovaAuthenticatedClient> transport = std::exchange(speechTransport, nullptr);
        if (cancel)
            cancel->cancel(QStringLiteral("Replaced or cancelled"));
        if (transport)
            transport->close();
    }
};

namespace {
using SupportState = std::shared_ptr<SupportChatApi::State>;

// Common path for opening, refreshing and sending. Parameters are by value because the caller's
// arguments may be gone once it suspends.
QCoro::Task<SupportConversation> supportExchange(SupportState state, QByteArray method, QString path, QJsonObject body)
{
    const QString origin = configuredSupportOrigin();
    if (state->closed)
        throw SupportChatException(kSupportNoConnection);
    if (!state->credential)
        throw SupportChatException(kSupportOpenFirst);
    const bool withBody = method != "GET";
    HttpRequestOptions request = HttpRequestOptions::plain(method, origin + path,
                                                           supportHeaders(*state->credential, withBody),
                                                           withBody ? QVariant(body) : QVariant());
    // A redirect is not followed, so the credential in the header goes to the configured origin
    // alone; a 3xx status then fails the range check below.
    request.followRedirects = false;
    request.responseType = HttpResponseType::bytes;
    request.connectTimeout = state->limits.headers;
    request.sendTimeout = state->limits.headers;
    request.receiveTimeout = state->limits.headers;
    // Bounds the whole exchange: limits of 10 s for headers and 20 s for the body allow 30 s in
    // total.
    request.totalTimeout = state->limits.headers + state->limits.body;

    HttpResponse response;
    try {
        response = co_await state->transport->send(std::move(request));
    } catch (const HttpException &error) {
        // Logs carry the method, path and error kind, but not the credential or the message.
        qCWarning(lcSupport).noquote() << "[support]" << method << path << "failed:" << httpErrorKindName(error.kind());
        throw SupportChatException(kSupportNoConnection);
    } catch (const StateError &) {
        qCWarning(lcSupport).noquote() << "[support]" << method << path << "failed: client closed";
        throw SupportChatException(kSupportNoConnection);
    }
    const int status = response.statusCode;
    qCInfo(lcSupport).noquote() << "[support]" << method << path << status;
    // The specific statuses come before the general range check, which would otherwise hide their
    // own texts.
    if (status == 404 || status == 410)
        throw SupportChatException(kSupportUnavailable);
    if (status == 429)
        throw SupportChatException(kSupportBusy);
    if (status < 200 || status > 299)
        throw SupportChatException(kSupportNotConfirmed);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcSupport).noquote() << "[support]" << method << path << "answered with a body that is not JSON";
        throw SupportChatException(kSupportNoConnection);
    }
    try {
        // Valid JSON that is not an object, such as an array, is passed on as a null value,
        // leaving the judgement of the form to fromJson.
        co_return SupportConversation::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    } catch (const FormatException &) {
        qCWarning(lcSupport).noquote() << "[support]" << method << path << "answered without the conversation's form";
        throw SupportChatException(kSupportNoConnection);
    }
}

// Takes the cached credential, else the stored one, else a new one written first; a cached value
// of the wrong form is replaced the same way.
QCoro::Task<> settleCredential(SupportState state, QString key)
{
    // A read that throws ends here, before anything is written, so a failing store does not cause
    // the stored credential to be overwritten.
    if (!state->credential)
        state->credential = co_await state->store->read(key);
    if (!state->credential || !isGuestCredential(*state->credential)) {
        const QString fresh = newSupportRequestId();
        // Written before it is cached: if the write throws, no session is opened with a fresh
        // credential that the next start could not find.
        co_await state->store->write(key, fresh);
        state->credential = fresh;
    }
}

// Computing the key first makes a missing configuration fail before the store is touched.
// supportExchange checks for closing again, since close() may run while the store is awaited.
QCoro::Task<SupportConversation> openSession(SupportState state)
{
    const QString key = supportSessionKeyOf(configuredSupportOrigin());
    if (state->closed)
        throw SupportChatException(kSupportNoConnection);
    co_await settleCredential(state, key);
    QJsonObject body;
    body.insert(QStringLiteral("platform"), PackageInfo::fromBuild().platformName);
    body.insert(QStringLiteral("app_version"), supportAppVersion());
    co_return co_await supportExchange(state, "POST", kSupportSessionPath, body);
}

QCoro::Task<SupportConversation> startNewConversation(SupportState state)
{
    const QString key = supportSessionKeyOf(configuredSupportOrigin());
    if (state->closed)
        throw SupportChatException(kSupportNoConnection);
    state->cancelSpeech();
    const QString fresh = newSupportRequestId();
    // If this write fails, the old credential stays cached and the old conversation remains
    // usable. Afterwards openSession finds a valid cached value and skips the store.
    co_await state->store->write(key, fresh);
    state->credential = fresh;
    co_return co_await openSession(state);
}

QCoro::Task<QByteArray> fetchSpeech(SupportState state, QString messageId, QString language)
{
    const QString origin = configuredSupportOrigin();
    if (state->closed)
        throw SupportChatException(kSupportNoConnection);
    if (!state->credential)
        throw SupportChatException(kSupportOpenFirst);
    // Arguments are checked before the running speech is cancelled, so a call with a bad choice
    // does not interrupt it.
    static const QStringList s_languages = {QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("af")};
    if (messageId.isEmpty() || !s_languages.contains(language))
        throw SupportChatException(kSupportSpeechChoice);

    state->cancelSpeech();
    // A client of its own, so that stopping speech does not disturb message requests.
    const auto transport = std::make_shared<KestrovaAuthenticatedClient>(std::make_shared<PlainHttpClient>());
    const HttpCancelToken cancel;
    state->speechTransport = transport;
    state->speechCancel = cancel;

    HttpHeaders headers = supportHeaders(*state->credential, true);
    headers.set(QStringLiteral("Accept"), QStringLiteral("audio/mpeg"));
    QJsonObject body;
    body.insert(QStringLiteral("message_id"), messageId);
    body.insert(QStringLiteral("language"), language);
    HttpRequestOptions request = HttpRequestOptions::plain("POST", origin + kSupportSpeechPath, headers, body);
    request.followRedirects = false;
    request.responseType = HttpResponseType::bytes;
    // A larger answer is reported as tooLarge and gets its own text below.
    request.maxResponseBytes = SupportChatApi::maxSpeechBytes;
    request.connectTimeout = state->limits.speech;
    request.sendTimeout = state->limits.speech;
    request.receiveTimeout = state->limits.speech;
    request.totalTimeout = state->limits.speech;
    request.cancelToken = cancel;

    // Clears the shared fields just when they still belong to this call. If call B replaced call
    // A, A finishes later, sees B's transport there and closes its own without forgetting B's.
    const auto finish = [&] {
        transport->close();
        if (state->speechTransport == transport) {
            state->speechTransport.reset();
            state->speechCancel.reset();
        }
    };
    HttpResponse response;
    try {
        response = co_await transport->send(std::move(request));
    } catch (const HttpException &error) {
        finish();
        qCWarning(lcSupport).noquote() << "[support] POST" << kSupportSpeechPath << "failed:" << httpErrorKindName(error.kind());
        throw SupportChatException(error.kind() == HttpErrorKind::tooLarge ? kSupportVoiceTooLarge : kSupportVoiceNoConnection);
    } catch (const StateError &) {
        finish();
        throw SupportChatException(kSupportVoiceNoConnection);
    }
    finish();
    qCInfo(lcSupport).noquote() << "[support] POST" << kSupportSpeechPath << response.statusCode;
    if (response.statusCode == 429)
        throw SupportChatException(kSupportVoiceBusy);
    // Normalised so that case and trailing parameters do not matter: "Audio/MPEG; x=1" passes the
    // prefix test.
    const QString contentType = response.headers.value(QStringLiteral("Content-Type")).trimmed().toLower();
    if (response.statusCode != 200 || !contentType.startsWith(QLatin1String("audio/mpeg")))
        throw SupportChatException(kSupportVoiceUnavailable);
    if (response.body.isEmpty())
        throw SupportChatException(kSupportVoiceEmpty);
    co_return response.body;
}
} // namespace

// The temporary storage object lives until the awaited read completes, as both belong to one full
// expression.
QCoro::Task<std::optional<QString>> SecureSupportSessionStore::read(QString key)
{
    co_return co_await SecureStorage().readStrict(key);
}

QCoro::Task<> SecureSupportSessionStore::write(QString key, QString value)
{
    co_await SecureStorage().write(key, value);
}

// Without a store it falls back to secure storage. No request is sent here; that waits for open().
SupportChatApi::SupportChatApi(std::shared_ptr<SupportSessionStore> store, SupportChatLimits limits)
    : m_state(std::make_shared<State>())
{
    m_state->store = store ? std::move(store) : std::make_shared<SecureSupportSessionStore>();
    m_state->limits = limits;
    m_state->transport = std::make_shared<KestrovaAuthenticatedClient>(std::make_shared<PlainHttpClient>());
}

// Coroutines still running keep the State alive and find it closed.
SupportChatApi::~SupportChatApi()
{
    close();
}

QCoro::Task<SupportConversation> SupportChatApi::open()
{
    return openSession(m_state);
}

// Needs an earlier open() or newConversation(); otherwise the task fails with kSupportOpenFirst.
QCoro::Task<SupportConversation> SupportChatApi::refresh()
{
    return supportExchange(m_state, "GET", kSupportSessionPath, {});
}

QCoro::Task<SupportConversation> SupportChatApi::send(QString text, QString action, QString requestId)
{
    QJsonObject body;
    body.insert(QStringLiteral("text"), text);
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("request_id"), requestId);
    return supportExchange(m_state, "POST", kSupportMessagesPath, body);
}

QCoro::Task<SupportConversation> SupportChatApi::newConversation()
{
    return startNewConversation(m_state);
}

QCoro::Task<QByteArray> SupportChatApi::speech(QString messageId, QString language)
{
    return fetchSpeech(m_state, std::move(messageId), std::move(language));
}

void SupportChatApi::cancelSpeech()
{
    m_state->cancelSpeech();
}

// Stops speech and closes the message client; later requests fail at their closed check.
void SupportChatApi::close()
{
    m_state->cancelSpeech();
    m_state->transport->close();
    m_state->closed = true;
}

// Applies the same normalisation as open(), so it yields the key really used, or none for an
// unusable origin.
std::optional<QString> SupportChatApi::sessionKeyFor(const QString &origin)
{
    const std::optional<QString> usable = usableSupportOrigin(origin);
    if (!usable)
        return std::nullopt;
    return supportSessionKeyOf(*usable);
}

// Eight 32-bit words are 32 bytes, hence 64 hex digits. The result also serves as the guest
// credential, so it is drawn from the system's generator and its form must keep matching
// isGuestCredential.
QString newSupportRequestId()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), 32).toHex());
}
