/*
 * Reads support answers aloud, with the device's voices or with clips fetched from the support
 * service. YarlaAnswerVoice::toggle prepares the text and hands it to one engine:
 * DeviceYarlaSpeech looks for an installed voice, while YarlaCloudSpeech gets a clip by message id
 * and gives it to a YarlaAudioPlayer. Each class keeps its data in a State behind a shared_ptr,
 * and its static coroutines hold a copy of that pointer, so a reading can resume after its object
 * is gone. A generation number goes up when a request begins or is stopped; a coroutine that finds
 * its own number out of date ends quietly.
 */
#include "features/help/support/yarla_answer_voice.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "features/help/support/support_chat_api.h"
#include "platform/assets/device_speech_engine.h"
#include "platform/assets/media_backend.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace {
const QString kGeneralFailure = QStringLiteral("Voice is unavailable. You can still read the answer.");
const QString kNoCloudVoice = QStringLiteral("Zode’s cloud voice is unavailable. Use device voice.");
const QString kNoMessageId = QStringLiteral("This answer is not available for cloud speech. Use device voice.");
const QString kClipNotPlayed = QStringLiteral("The audio could not play. Try again or use device voice.");
const QString kNoAfrikaansVoice =
    QStringLiteral("This device has no Afrikaans voice installed. Choose the studio voice or read the answer.");
const QString kNoEnglishVoice =
    QStringLiteral("This device has no English voice installed. Choose the studio voice or read the answer.");

// The device voice's rate on DeviceSpeechEngine's scale (0.5 is normal speech).
constexpr double kDeviceRate = 0.45;

// The iterator is moved by the loop's step, not its body: each next() consumes one match, and its
// result is dropped because only the number matters.
int countMatches(const QRegularExpression &words, const QString &text)
{
    int count = 0;
    for (auto it = words.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}
} // namespace

// Counts common words of both languages; Afrikaans needs at least one hit and strictly more than
// English. "Kies die report" has 2 against 1 and gives "af"; "Please kies" has 1 against 1 and
// gives "en", as does a text with no listed word.
QString yarlaSpeechLanguage(const QString &text)
{
    // The Unicode option makes \b treat accented letters as letters, so a listed word is not found
    // inside a longer word that goes on with one.
    static const QRegularExpression s_afrikaans(
        QStringLiteral("\\b(ek|jy|jou|julle|die|nie|vir|kies|gaan|kliek|skerm|verslag|les|instellings|asseblief|hallo|goeiedag)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression s_english(
        QStringLiteral("\\b(the|your|you|please|choose|screen|report|settings|lesson|this|with)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString lower = text.toLower();
    const int afrikaans = countMatches(s_afrikaans, lower);
    const int english = countMatches(s_english, lower);
    return afrikaans > 0 && afrikaans > english ? QStringLiteral("af") : QStringLiteral("en");
}

// --- DeviceYarlaSpeech ---

struct DeviceYarlaSpeech::State
{
    EngineFactory factory;
    std::shared_ptr<DeviceSpeechEngine> engine;
    quint64 generation = 0;
};

DeviceYarlaSpeech::DeviceYarlaSpeech(EngineFactory engine) : m_state(std::make_shared<State>())
{
    // The default asks for the media backend when the engine is made, so the backend need not
    // exist yet when this object is constructed.
    m_state->factory = engine ? std::move(engine) : EngineFactory([]() -> std::unique_ptr<DeviceSpeechEngine> {
        MediaBackend *backend = MediaBackend::instance();
        return backend ? backend->makeSpeechEngine() : nullptr;
    });
}

DeviceYarlaSpeech::~DeviceYarlaSpeech()
{
    stop();
}

QCoro::Task<> DeviceYarlaSpeech::speak(QString text, QString language, std::optional<QString>)
{
    return speakOn(m_state, std::move(text), std::move(language));
}

QCoro::Task<> DeviceYarlaSpeech::speakOn(std::shared_ptr<State> state, QString text, QString language)
{
    // Taking a new number makes an earlier reading on this state out of date: it returns without a
    // result or an error at its next check.
    const quint64 generation = ++state->generation;
    const auto current = [&] { return state->generation == generation; };
    // An engine once made is reused. When the factory gives none, nothing is stored, and the next
    // reading asks the factory again.
    if (!state->engine)
        state->engine = state->factory();
    const std::shared_ptr<DeviceSpeechEngine> engine = state->engine;
    if (!engine)
        throw AppException(QStringLiteral("No device speech engine"));

    // Only "af" leads to Afrikaans voices; whatever else the caller passes, apart from "auto", is
    // read with an English one.
    const QString chosen = language == QLatin1String("auto") ? yarlaSpeechLanguage(text) : language;
    const bool afrikaans = chosen == QLatin1String("af");
    const QStringList candidates = afrikaans
                                       ? QStringList{QStringLiteral("af-ZA"), QStringLiteral("af")}
                                       : QStringList{QStringLiteral("en-ZA"), QStringLiteral("en-GB"), QStringLiteral("en-US")};
    QString voice;
    // The order is the preference, and the first available voice wins. With en-ZA missing and
    // en-GB installed, en-GB is taken and en-US is not asked about.
    for (const QString &candidate : candidates) {
        const bool available = co_await engine->isLanguageAvailable(candidate);
        if (!current())
            co_return;
        if (available) {
            voice = candidate;
            break;
        }
    }
    // Thrown as a SupportChatException so that toggleOn shows this very sentence; the
    // AppExceptions here end up as the general one.
    if (voice.isEmpty())
        throw SupportChatException(afrikaans ? kNoAfrikaansVoice : kNoEnglishVoice);

    engine->setLanguage(voice);
    // Checked again after each setting, so a stop() that arrives during one keeps a dropped answer
    // from being spoken.
    if (!current())
        co_return;
    engine->setRate(kDeviceRate);
    if (!current())
        co_return;
    const bool spoken = co_await engine->speak(text);
    // A stopped or replaced reading may also report false; only the newest one turns that into a
    // failure.
    if (!spoken && current())
        throw AppException(QStringLiteral("The device voice did not finish the answer"));
}

void DeviceYarlaSpeech::stop()
{
    ++m_state->generation;
    if (m_state->engine)
        m_state->engine->stop();
}

// --- YarlaLocalAudioPlayer ---

struct YarlaLocalAudioPlayer::State
{
    explicit State(ClipPlayer::PlaybackFactory playback, std::chrono::milliseconds limit)
        : player(std::move(playback), limit)
    {
    }

    ClipPlayer player;
    quint64 generation = 0;
    bool disposed = false;
};

YarlaLocalAudioPlayer::YarlaLocalAudioPlayer(ClipPlayer::PlaybackFactory playback, std::chrono::milliseconds limit)
    : m_state(std::make_shared<State>(std::move(playback), limit))
{
}

YarlaLocalAudioPlayer::~YarlaLocalAudioPlayer()
{
    dispose();
}

QCoro::Task<bool> YarlaLocalAudioPlayer::play(QByteArray bytes)
{
    return playOn(m_state, std::move(bytes));
}

// Writes the clip to disk because the player takes a URL, not bytes. The result is true only when
// playback reached its end and no stop(), dispose() or newer clip came in between.
QCoro::Task<bool> YarlaLocalAudioPlayer::playOn(std::shared_ptr<State> state, QByteArray bytes)
{
    if (state->disposed)
        co_return false;
    const quint64 generation = ++state->generation;

    // The folder and its clip go when this frame ends, however it ends.
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        throw AppException(QStringLiteral("No temporary folder for the answer clip"));
    QFile clip(folder.filePath(QStringLiteral("answer.mp3")));
    // QFile buffers what it is given, so a write error may show only at flush(). The open, the
    // full byte count and the flush must all succeed before the player gets the path.
    if (!clip.open(QIODevice::WriteOnly) || clip.write(bytes) != bytes.size() || !clip.flush())
        throw AppException(QStringLiteral("The answer clip could not be written"));
    clip.close();
    if (state->disposed || state->generation != generation)
        co_return false;

    const bool played = co_await state->player.play(QUrl::fromLocalFile(clip.fileName()).toString(), 1.0);
    co_return played && !state->disposed && state->generation == generation;
}

// The number goes up before the player is stopped, so a playOn that resumes during that call
// already sees itself as out of date.
void YarlaLocalAudioPlayer::stop()
{
    ++m_state->generation;
    m_state->player.stop();
}

void YarlaLocalAudioPlayer::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    ++m_state->generation;
    m_state->player.dispose();
}

// --- YarlaCloudSpeech ---

struct YarlaCloudSpeech::State
{
    std::shared_ptr<SupportChatApi> api;
    std::shared_ptr<YarlaAudioPlayer> player;
    // Oldest first.
    QList<QPair<QString, QByteArray>> cache;
    quint64 generation = 0;
    bool disposed = false;

    // Summed afresh on each call, so there is no running total to keep in step with the list.
    qint64 cachedBytes() const
    {
        qint64 total = 0;
        for (const auto &entry : cache)
            total += entry.second.size();
        return total;
    }

    // Stores the clip as the newest entry, dropping its old copy first so that its size is not
    // counted twice. The oldest entries then go until the clip fits: with two clips of 1500000
    // bytes held, a third makes 4500000, over the limit of 4194304, so the first is dropped and
    // 3000000 remain.
    void keep(const QString &key, const QByteArray &clip)
    {
        cache.removeIf([&key](const QPair<QString, QByteArray> &entry) { return entry.first == key; });
        while (!cache.isEmpty() && clip.size() + cachedBytes() > kCacheBytes)
            cache.removeFirst();
        cache.append({key, clip});
    }
};

YarlaCloudSpeech::YarlaCloudSpeech(std::shared_ptr<SupportChatApi> api, std::unique_ptr<YarlaAudioPlayer> player)
    : m_state(std::make_shared<State>())
{
    m_state->api = std::move(api);
    m_state->player = player ? std::shared_ptr<YarlaAudioPlayer>(std::move(player))
                             : std::make_shared<YarlaLocalAudioPlayer>();
}

YarlaCloudSpeech::~YarlaCloudSpeech()
{
    dispose();
}

// The text is not used: the service makes the clip from the answer stored under the message id.
QCoro::Task<> YarlaCloudSpeech::speak(QString, QString language, std::optional<QString> messageId)
{
    return speakOn(m_state, std::move(language), std::move(messageId));
}

QCoro::Task<> YarlaCloudSpeech::speakOn(std::shared_ptr<State> state, QString language, std::optional<QString> messageId)
{
    if (state->disposed)
        co_return;
    if (!messageId || messageId->isEmpty())
        throw SupportChatException(kNoMessageId);
    const quint64 generation = ++state->generation;
    const auto current = [&] { return !state->disposed && state->generation == generation; };

    // The language is part of the key, so message 42 has separate clips under "42:af" and "42:en".
    // "auto" is a key of its own as well.
    const QString key = *messageId + QLatin1Char(':') + language;
    QByteArray clip;
    // A flag of its own, rather than a test for empty bytes, so that a stored clip counts as found
    // whatever its size.
    bool cached = false;
    for (const auto &entry : std::as_const(state->cache)) {
        if (entry.first == key) {
            clip = entry.second;
            cached = true;
            break;
        }
    }
    if (!cached) {
        const std::shared_ptr<SupportChatApi> api = state->api;
        try {
            clip = co_await api->speech(*messageId, language);
        } catch (...) {
            // A stopped or replaced request ends without an error, whatever its fetch threw; a
            // failure of the newest one goes on to the caller.
            if (!current())
                co_return;
            throw;
        }
    }
    if (!current())
        co_return;
    // Done for clips found in the cache too: it moves them to the newest end, so the clips dropped
    // first are those unused for longest.
    state->keep(key, clip);

    const std::shared_ptr<YarlaAudioPlayer> player = state->player;
    const bool played = co_await player->play(clip);
    if (!played && current())
        throw SupportChatException(kClipNotPlayed);
}

// Ends both phases a reading can be in, the fetch and the playback. The number goes up first, so
// whatever these calls wake up finds itself out of date.
void YarlaCloudSpeech::stop()
{
    ++m_state->generation;
    m_state->api->cancelSpeech();
    m_state->player->stop();
}

void YarlaCloudSpeech::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    ++m_state->generation;
    m_state->api->cancelSpeech();
    m_state->cache.clear();
    m_state->player->dispose();
}

// --- YarlaAnswerVoice ---

struct YarlaAnswerVoice::State
{
    // Becomes null when the owner is destroyed, which matters because a running toggleOn can keep
    // this State alive for longer.
    QPointer<YarlaAnswerVoice> owner;
    std::shared_ptr<YarlaSpeechEngine> device;
    std::shared_ptr<YarlaSpeechEngine> cloud;
    std::optional<QString> speakingKey;
    std::optional<QString> statusText;
    quint64 generation = 0;
    bool disposed = false;

    void notify()
    {
        if (!disposed && owner)
            Q_EMIT owner->changed();
    }

    // Each engine has its own try block, so a failure in one does not keep the other from being
    // stopped.
    void stopEngines()
    {
        for (const std::shared_ptr<YarlaSpeechEngine> &engine : {device, cloud}) {
            if (!engine)
                continue;
            try {
                engine->stop();
            } catch (const std::exception &error) {
                qCWarning(lcSupport).noquote() << "[support] stopping a voice failed:" << error.what();
            }
        }
    }
};

YarlaAnswerVoice::YarlaAnswerVoice(std::unique_ptr<YarlaSpeechEngine> cloud, std::unique_ptr<YarlaSpeechEngine> device,
                                   QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->cloud = std::move(cloud);
    m_state->device = device ? std::shared_ptr<YarlaSpeechEngine>(std::move(device))
                             : std::make_shared<DeviceYarlaSpeech>();
}

YarlaAnswerVoice::~YarlaAnswerVoice()
{
    dispose();
}

std::optional<QString> YarlaAnswerVoice::speakingKey() const
{
    return m_state->speakingKey;
}

std::optional<QString> YarlaAnswerVoice::statusText() const
{
    return m_state->statusText;
}

// Works on a copy, since replace() and remove() change the string in place. "Open **Reports**"
// becomes "Open Reports", so the voice does not read the signs out.
QString YarlaAnswerVoice::preparedText(const QString &text)
{
    static const QRegularExpression s_address(QStringLiteral("https?://\\S+"));
    static const QRegularExpression s_markup(QStringLiteral("[*#`_]"));
    return QString(text).replace(s_address, QStringLiteral("link")).remove(s_markup);
}

QCoro::Task<> YarlaAnswerVoice::toggle(QString key, QString text, bool useServiceVoice, QString language,
                                       std::optional<QString> messageId)
{
    return toggleOn(m_state, std::move(key), std::move(text), useServiceVoice, std::move(language), std::move(messageId));
}

// Stops what is being read, then starts the new answer unless its key was the one being read. With
// "a" being read, a press on "a" only stops it, while a press on "b" stops "a" and reads "b"; the
// older coroutine then finds its number out of date and leaves the newer key alone.
QCoro::Task<> YarlaAnswerVoice::toggleOn(std::shared_ptr<State> state, QString key, QString text, bool useServiceVoice,
                                         QString language, std::optional<QString> messageId)
{
    if (state->disposed)
        co_return;
    const quint64 generation = ++state->generation;
    const auto current = [&] { return !state->disposed && state->generation == generation; };
    // Must be compared before the key is cleared on the next line, or a second press would start
    // the answer again.
    const bool secondPress = state->speakingKey == key;
    state->speakingKey.reset();
    state->notify();

    state->stopEngines();
    // Listeners of changed() run inside notify() and may call stop(), dispose() or toggle()
    // themselves; in that case this request is already over.
    if (secondPress || !current())
        co_return;

    state->speakingKey = key;
    state->statusText.reset();
    state->notify();

    const QString prepared = preparedText(text);
    // The handlers only note the sentence to show, so success and failure share the check below
    // that this reading is still the newest.
    std::optional<QString> failure;
    try {
        const std::shared_ptr<YarlaSpeechEngine> engine = useServiceVoice ? state->cloud : state->device;
        if (!engine)
            throw SupportChatException(kNoCloudVoice);
        co_await engine->speak(prepared, language, messageId);
    } catch (const SupportChatException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        qCWarning(lcSupport).noquote() << "[support] reading an answer failed:" << error.what();
        failure = kGeneralFailure;
    } catch (...) {
        failure = kGeneralFailure;
    }
    if (!current())
        co_return;
    if (failure)
        state->statusText = failure;
    state->speakingKey.reset();
    state->notify();
}

// Leaves the status text as it is, so a failure already on show stays until the next reading
// starts.
void YarlaAnswerVoice::stop()
{
    ++m_state->generation;
    m_state->speakingKey.reset();
    m_state->notify();
    m_state->stopEngines();
}

// Runs its body once, though the destructor calls it again. The disposed flag is set first, which
// silences notify() and ends every waiting toggleOn at its next check.
void YarlaAnswerVoice::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    ++m_state->generation;
    m_state->speakingKey.reset();
    // Engines stop at once; nothing here waits for them.
    for (const std::shared_ptr<YarlaSpeechEngine> &engine : {m_state->device, m_state->cloud}) {
        if (!engine)
            continue;
        try {
            engine->dispose();
        } catch (const std::exception &error) {
            qCWarning(lcSupport).noquote() << "[support] releasing a voice failed:" << error.what();
        }
    }
}
