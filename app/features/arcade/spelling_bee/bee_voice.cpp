/*
 * Turns a spelling word into sound, trying a streamed narration clip first and the device's own
 * speech engine second, while words that carry approved recordings play only those. Shared state
 * sits in one State object that running coroutines co-own, so a coroutine can resume after its
 * voice object is gone. A new utterance takes a new request number, and after a wait a coroutine
 * compares its number before touching that state again. Results reach the page through the flags,
 * label, error and notice, announced by the changed signal.
 */
#include "features/arcade/spelling_bee/bee_voice.h"

#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "platform/assets/media_backend.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/plain_http_client.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace {
const QString kBeeAfrikaans = QStringLiteral("af-ZA");

// Only the exact code af-ZA selects Afrikaans; a plain "af" or an empty code gets the English
// text.
QString beeText(const QString &languageCode, const QString &english, const QString &afrikaans)
{
    return languageCode == kBeeAfrikaans ? afrikaans : english;
}

QString deviceVoiceLabel(const QString &voice)
{
    // The bare "en" voice has no entry and so falls to the default "English", as does an unlisted
    // code.
    static const QHash<QString, QString> s_labels{
        {QStringLiteral("en-ZA"), QStringLiteral("English · South Africa")},
        {QStringLiteral("en-GB"), QStringLiteral("English · United Kingdom")},
        {QStringLiteral("en-US"), QStringLiteral("English · United States")},
        {QStringLiteral("af-ZA"), QStringLiteral("Afrikaans · Suid-Afrika")},
        {QStringLiteral("af"), QStringLiteral("Afrikaans")},
    };
    return s_labels.value(voice, QStringLiteral("English"));
}

// A narration clip's address: http or https with a host.
bool isClipAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// An approved recording is fetched only over https from the one configured host, without user
// information.
bool isRecordingAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString host = AppConfig::recordingsHost();
    // With no host configured every address is refused. The match is exact, so a subdomain of the
    // configured host does not pass.
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() && !host.isEmpty()
           && url.host() == host;
}

} // namespace

// --- BeeVoice ---

QCoro::Task<bool> BeeVoice::speakWord(BeeWord word, QString languageCode, bool sentence, bool slow)
{
    // A word with recordings does not fall back to synthetic speech here. Without them, a missing
    // sentence falls back to the word itself.
    if (!word.audio) {
        const QString text = sentence && !word.sentence.isEmpty() ? word.sentence : word.text;
        co_return co_await speak(text, languageCode, slow);
    }
    // A missing or non-string entry becomes an empty address, which speakRecorded in
    // BeeSpeechVoice refuses and reports as a playback error.
    const QJsonValue recording = word.audio->value(sentence ? QLatin1String("sentenceUrl") : QLatin1String("wordUrl"));
    co_return co_await speakRecorded(recording.isString() ? recording.toString() : QString(), languageCode, slow);
}

// --- BeeSpeechVoice ---

struct BeeSpeechVoice::State
{
    // Guarded pointer, because this state can outlive the voice object while a coroutine is
    // suspended.
    QPointer<BeeSpeechVoice> owner;
    BeeVoiceDurations durations;
    bool disposed = false;
    // Number of the latest request. It only grows, and a coroutine holding an older number must
    // leave the state alone.
    quint64 request = 0;

    // True from the start of a request, including the wait for a token or a clip; audible turns
    // true only when playback is about to start.
    bool speaking = false;
    bool audible = false;
    QString error;
    QString notice;
    QString voiceLabel = QStringLiteral("Bee voice");

    // Narration clips by language and spelling, oldest first.
    QStringList clipOrder;
    // Keys here and in clipOrder must stay the same set, since eviction picks its victim from the
    // order list.
    QHash<QString, QString> clips;
    // Until when (epoch ms) the narration service is not asked, per language.
    QHash<QString, qint64> cloudPauses;

    std::shared_ptr<KestrovaAuthenticatedClient> http;
    std::function<QCoro::Task<std::optional<QString>>()> readToken;
    std::function<std::unique_ptr<DeviceSpeechEngine>()> engineFactory;
    // Created on first use of the device voice, and shared so that a running utterance keeps it
    // alive.
    std::shared_ptr<DeviceSpeechEngine> engine;
    std::unique_ptr<ClipPlayer> clipPlayer;

    bool isCurrent(quint64 number) const { return !disposed && request == number; }

    void notify()
    {
        if (!disposed && owner)
            Q_EMIT owner->changed();
    }

    // Ends a request only if it is still the latest, so a late finisher cannot clear the flags of
    // its successor. Set the error or notice before calling this, since it sends the announcement.
    void finish(quint64 number)
    {
        if (!isCurrent(number))
            return;
        speaking = false;
        audible = false;
        notify();
    }

    void stop()
    {
        // Raising the number first makes every suspended coroutine stale before the players are
        // halted, so whatever their waits return is ignored.
        ++request;
        speaking = false;
        audible = false;
        clipPlayer->stop();
        if (engine) {
            // An engine failure is logged and swallowed, so that stopping still reaches the
            // announcement and a new request can still begin.
            try {
                engine->stop();
            } catch (...) {
                qCInfo(lcWordGames).noquote() << "[bee] the device voice did not stop:" << describeError(std::current_exception());
            }
        }
        notify();
    }

    // Supersedes the request under way and starts a new one, announced.
    quint64 begin(bool playing, std::optional<QString> label = std::nullopt)
    {
        stop();
        // The number rises twice per request, once in stop and once here: from 4, stop makes it 5
        // and the new request is 6. Compare numbers for equality, and do not expect them to be
        // consecutive.
        const quint64 number = ++request;
        speaking = true;
        audible = playing;
        error.clear();
        notice.clear();
        if (label)
            voiceLabel = *label;
        notify();
        return number;
    }

    void cacheClip(const QString &key, const QString &url)
    {
        if (!clips.contains(key)) {
            // Eviction goes by first insertion, not by last use. Storing a new address under a
            // known key replaces it in place and keeps its position.
            if (clipOrder.size() >= kClipCacheSize)
                clips.remove(clipOrder.takeFirst());
            clipOrder.append(key);
        }
        clips.insert(key, url);
    }

    void forgetClip(const QString &key, const QString &url)
    {
        // The key may hold a newer address by now, stored by a later request; that one is kept.
        if (clips.value(key) != url)
            return;
        clips.remove(key);
        clipOrder.removeOne(key);
    }
};

BeeSpeechVoice::BeeSpeechVoice(BeeVoiceParts parts, BeeVoiceDurations durations, QObject *parent) : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->durations = durations;
    m_state->http = std::make_shared<KestrovaAuthenticatedClient>(std::move(parts.http));
    // Parts left empty get the working defaults: the token comes from the token store and the
    // engine from the media backend.
    m_state->readToken = parts.readToken ? std::move(parts.readToken)
                                         : std::function<QCoro::Task<std::optional<QString>>()>(
                                               [] { return TokenStore().ensureNodeTokenFromMainToken(); });
    m_state->engineFactory = parts.speechEngine ? std::move(parts.speechEngine)
                                                : std::function<std::unique_ptr<DeviceSpeechEngine>()>(
                                                      []() -> std::unique_ptr<DeviceSpeechEngine> {
                                                          // Without a backend the factory yields null, which
                                                          // the device step treats as having no voice.
                                                          MediaBackend *backend = MediaBackend::instance();
                                                          return backend ? backend->makeSpeechEngine() : nullptr;
                                                      });
    m_state->clipPlayer = std::make_unique<ClipPlayer>(std::move(parts.clipPlayback), durations.playback);
}

BeeSpeechVoice::~BeeSpeechVoice()
{
    dispose();
}

bool BeeSpeechVoice::speaking() const { return m_state->speaking; }
bool BeeSpeechVoice::audible() const { return m_state->audible; }
QString BeeSpeechVoice::error() const { return m_state->error; }
QString BeeSpeechVoice::notice() const { return m_state->notice; }
QString BeeSpeechVoice::voiceLabel() const { return m_state->voiceLabel; }

QCoro::Task<bool> BeeSpeechVoice::speak(QString text, QString languageCode, bool slow)
{
    // The coroutine receives its own share of the state and does not use this object, so
    // destroying the voice during a wait leaves the state valid.
    return speakOn(m_state, std::move(text), std::move(languageCode), slow);
}

QCoro::Task<bool> BeeSpeechVoice::speakRecorded(QString url, QString languageCode, bool slow)
{
    return recordingOn(m_state, std::move(url), std::move(languageCode), slow);
}

void BeeSpeechVoice::stop()
{
    m_state->stop();
}

void BeeSpeechVoice::retryCloud()
{
    // Lifts the pause for all languages, so the next utterance asks the narration service again.
    // Nothing is replayed here.
    m_state->cloudPauses.clear();
    m_state->notice.clear();
    m_state->notify();
}

void BeeSpeechVoice::dispose()
{
    if (m_state->disposed)
        return;
    // Set before anything is torn down: from here on no request counts as current and notify stays
    // silent, even if closing the client or player resumes a waiting coroutine.
    m_state->disposed = true;
    ++m_state->request;
    m_state->http->close();
    m_state->clipPlayer->dispose();
    if (m_state->engine) {
        try {
            // The destructor also runs this, so an exception must not escape.
            m_state->engine->stop();
        } catch (...) {
        }
    }
    disconnect(this, &BeeSpeechVoice::changed, nullptr, nullptr);
}

QCoro::Task<bool> BeeSpeechVoice::speakOn(std::shared_ptr<State> state, QString text, QString languageCode, bool slow)
{
    // Blank text returns before begin, so speech already under way continues.
    if (state->disposed || text.trimmed().isEmpty())
        co_return false;
    const quint64 request = state->begin(false);

    const auto pause = state->cloudPauses.constFind(languageCode);
    // A pause that ends exactly now counts as over.
    const bool cloudResting = pause != state->cloudPauses.constEnd() && *pause > Clock::nowMs();
    if (!cloudResting) {
        state->cloudPauses.remove(languageCode);
        bool played = false;
        try {
            // Failure arrives in two forms, an exception or false, and both lead on to the device
            // voice. False can also mean the request was superseded, hence the check that follows.
            played = co_await cloud(state, text, languageCode, slow, request);
        } catch (...) {
            qCInfo(lcWordGames).noquote() << "[bee] the bee's voice failed:" << describeError(std::current_exception());
        }
        if (!state->isCurrent(request))
            co_return false;
        if (played) {
            state->finish(request);
            co_return true;
        }
    }

    bool spoken = false;
    try {
        spoken = co_await device(state, text, languageCode, slow, request);
    } catch (...) {
        qCInfo(lcWordGames).noquote() << "[bee] the device voice failed:" << describeError(std::current_exception());
    }
    if (!state->isCurrent(request))
        co_return false;
    if (!spoken) {
        // Neither voice worked, so the pause is dropped and the next attempt asks the narration
        // service at once.
        state->cloudPauses.remove(languageCode);
        state->voiceLabel = beeText(languageCode, QStringLiteral("No voice available"), QStringLiteral("Geen stem beskikbaar nie"));
        state->error = beeText(
            languageCode,
            QStringLiteral("The English voice could not play. Check your connection and retry, or install an English device voice."),
            QStringLiteral("Die Afrikaanse stem kon nie speel nie. Kontroleer jou verbinding en probeer weer, of installeer ’n "
                           "Afrikaanse toestelstem."));
        state->finish(request);
        co_return false;
    }
    // An existing pause keeps its end. If one was set at time T for length P, a word spoken by the
    // device at T + P/2 does not extend it, and the service is tried again from T + P.
    if (!state->cloudPauses.contains(languageCode))
        state->cloudPauses.insert(languageCode, Clock::nowMs() + state->durations.cloudPause.count());
    state->notice = beeText(
        languageCode, QStringLiteral("The bee’s voice is unavailable right now. You are hearing your device’s voice."),
        QStringLiteral("Die by se stem is tans nie beskikbaar nie. Jy hoor jou toestel se stem."));
    state->finish(request);
    co_return true;
}

QCoro::Task<bool> BeeSpeechVoice::cloud(std::shared_ptr<State> state, QString text, QString languageCode, bool slow, quint64 request)
{
    // Speed is not part of the key, because slowness is applied at playback: normal and slow
    // requests share one clip.
    const QString cacheKey = languageCode + u'|' + normalizeBeeSpelling(text);
    QString url = state->clips.value(cacheKey);
    if (url.isEmpty()) {
        const QString base = AppConfig::narrationBase();
        if (base.isEmpty())
            throw AppException(QStringLiteral("Narration unavailable"));
        // A timeout throws, which the caller handles like a failed narration.
        const std::optional<QString> token =
            co_await withTimeLimit(state->readToken(), state->durations.tokenRead, QStringLiteral("Bee narration token"));
        if (!state->isCurrent(request))
            co_return false;
        if (!token || token->trimmed().isEmpty())
            throw AppException(QStringLiteral("No narration session"));

        HttpRequestOptions post = HttpRequestOptions::plain(
            "POST", base + QStringLiteral("/api/narration/spelling-bee"),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token->trimmed()}},
            QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("languageCode"), languageCode}});
        HttpCancelToken cancel;
        post.cancelToken = cancel;
        // Accepts every status, so that error responses come back as answers and are judged by the
        // range check below.
        post.validateStatus = [](int) { return true; };
        const HttpResponse answer = co_await withTimeLimit(state->http->send(std::move(post)), state->durations.narration,
                                                           QStringLiteral("Bee narration"), [cancel]() mutable { cancel.cancel(); });
        if (!state->isCurrent(request))
            co_return false;
        if (answer.statusCode < 200 || answer.statusCode > 299)
            throw AppException(QStringLiteral("Narration unavailable"));
        // A body that is not a JSON object yields an undefined value here and ends as missing
        // audio.
        const QJsonValue audioUrl = answer.json().toObject().value(QLatin1String("audioUrl"));
        if (!audioUrl.isString() || !isClipAddress(QUrl(audioUrl.toString(), QUrl::StrictMode)))
            throw AppException(QStringLiteral("Missing audio"));
        url = audioUrl.toString();
        state->cacheClip(cacheKey, url);
    }
    if (!state->isCurrent(request))
        co_return false;
    state->voiceLabel = beeText(languageCode, QStringLiteral("Bee voice · English · Studio"), QStringLiteral("By se stem · Afrikaans · Studio"));
    state->audible = true;
    state->notify();

    bool played = false;
    try {
        played = co_await state->clipPlayer->play(url, slow ? 0.75 : 1.0);
    } catch (...) {
        // A clip that failed is dropped from the cache, so the next attempt requests a fresh
        // address instead of repeating the failure.
        state->forgetClip(cacheKey, url);
        throw;
    }
    if (!played)
        state->forgetClip(cacheKey, url);
    co_return played;
}

QCoro::Task<bool> BeeSpeechVoice::device(std::shared_ptr<State> state, QString text, QString languageCode, bool slow, quint64 request)
{
    // A null result is not remembered as final; the factory is asked again at the next fallback.
    if (!state->engine)
        state->engine = state->engineFactory();
    const std::shared_ptr<DeviceSpeechEngine> engine = state->engine;
    if (!engine)
        co_return false;
    // Ordered by preference, first available wins. Afrikaans never falls back to an English voice:
    // a device with only en-US yields false for af-ZA. Every other language code uses the English
    // list.
    const QStringList candidates = languageCode == kBeeAfrikaans
                                       ? QStringList{QStringLiteral("af-ZA"), QStringLiteral("af")}
                                       : QStringList{QStringLiteral("en-ZA"), QStringLiteral("en-GB"), QStringLiteral("en-US"), QStringLiteral("en")};
    QString voice;
    for (const QString &candidate : candidates) {
        const bool available = co_await engine->isLanguageAvailable(candidate);
        if (!state->isCurrent(request))
            co_return false;
        if (available) {
            voice = candidate;
            break;
        }
    }
    if (voice.isEmpty())
        co_return false;
    engine->setLanguage(voice);
    // Slow speech runs at about 70 percent of the normal engine rate (0.3 / 0.43), close to the
    // 0.75 used for clips.
    engine->setRate(slow ? 0.3 : 0.43);
    engine->setVolume(1.0);
    engine->setPitch(1.05);
    if (!state->isCurrent(request))
        co_return false;
    state->voiceLabel = deviceVoiceLabel(voice);
    state->audible = true;
    state->notify();
    try {
        // On timeout the engine is stopped through the captured share, and the result counts as
        // not spoken. Other exceptions pass to the caller, which logs them.
        co_return co_await withTimeLimit(engine->speak(text), state->durations.playback, QStringLiteral("Bee device voice"),
                                         [engine] { engine->stop(); });
    } catch (const TimeoutException &) {
        co_return false;
    }
}

QCoro::Task<bool> BeeSpeechVoice::recordingOn(std::shared_ptr<State> state, QString url, QString languageCode, bool slow)
{
    if (state->disposed)
        co_return false;
    // Begins before the address is checked, so even a refused recording silences earlier speech
    // and shows an error. Audible is true at once, as no lookup precedes playback.
    const quint64 request =
        state->begin(true, beeText(languageCode, QStringLiteral("Approved recording"), QStringLiteral("Goedgekeurde opname")));

    bool played = false;
    if (isRecordingAddress(url)) {
        try {
            played = co_await state->clipPlayer->play(url, slow ? 0.75 : 1.0);
        } catch (...) {
            qCInfo(lcWordGames).noquote() << "[bee] the approved recording failed:" << describeError(std::current_exception());
        }
    } else {
        qCInfo(lcWordGames).noquote() << "[bee] refused an approved recording's address";
    }
    // A superseded recording must not write its error over the state of the newer request.
    if (!state->isCurrent(request))
        co_return false;
    if (!played)
        state->error = beeText(languageCode, QStringLiteral("The approved recording could not play. Check your connection and retry."),
                                  QStringLiteral("Die goedgekeurde opname kon nie speel nie. Kontroleer jou verbinding en probeer weer."));
    state->finish(request);
    co_return played;
}

#include "moc_bee_voice.cpp"
