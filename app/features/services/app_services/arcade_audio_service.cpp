/*
 * Plays short effects and one looping music track, turning an asset name into a cached file path
 * and handing that to a player. Effects share a pool of four players, while music has a player of
 * its own. Since every step may suspend, a generation number tells a resumed request whether it
 * has been overtaken, and chains of turns keep operations on music, and factory operations on one
 * effects player, in order. Playback errors are caught here, so a missing sound does not disturb
 * the caller. The service must be owned by a shared_ptr, because its coroutines hold on to it
 * while they wait.
 */
#include "features/services/app_services/arcade_audio_service.h"

#include "core/app_exception.h"
#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/media_cache_file.h"
#include "core/logging.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kStarlightLoop = QStringLiteral("assets/sounds/arcade_s/starlight_loop.wav");
const QString kMeadowLoop = QStringLiteral("assets/sounds/diraziru_words/meadow_loop.wav");
const QString kGardenLoop = QStringLiteral("assets/sounds/memory_match/garden_loop.wav");
const QString kTicketTrainComplete = QStringLiteral("assets/sounds/ticket_train/complete.wav");
const QString kMemoryFolder = QStringLiteral("assets/sounds/memory_match/");
const QString kDiraziruFolder = QStringLiteral("assets/sounds/diraziru_words/");

// In this order: preparation opens the first four ahead of use.
const QStringList kFactoryCues = {QStringLiteral("press"), QStringLiteral("success"), QStringLiteral("error"),
                                  QStringLiteral("collection"), QStringLiteral("complete")};
constexpr std::size_t kEffectsPoolSize = 4;
constexpr int kFactoryMusicVolume = 12;

// The cue name completes the file name: "press" gives assets/sounds/factory_m10_press.wav.
QString factoryCueAsset(const QString &cue)
{
    return QStringLiteral("assets/sounds/factory_m10_%1.wav").arg(cue);
}

struct CueSound
{
    QString asset;
    int volume = 0;
};

// Lessons borrow the memory game's files at a lower volume: "complete" plays at 24 here and at 48
// in memoryCue. An unknown cue gives nullopt, and the caller then plays nothing.
std::optional<CueSound> lessonCue(const QString &cue)
{
    if (cue == QLatin1String("launch"))
        return CueSound{kMemoryFolder + QStringLiteral("flip.wav"), 24};
    if (cue == QLatin1String("complete"))
        return CueSound{kMemoryFolder + QStringLiteral("complete.wav"), 24};
    return std::nullopt;
}

// The first three cue names are also file names, so "match" plays match.wav from the memory folder
// at 38. Adding a cue here needs a file of the same name.
std::optional<CueSound> memoryCue(const QString &cue)
{
    if (cue == QLatin1String("flip") || cue == QLatin1String("match") || cue == QLatin1String("miss"))
        return CueSound{kMemoryFolder + cue + QStringLiteral(".wav"), 38};
    if (cue == QLatin1String("complete"))
        return CueSound{kMemoryFolder + QStringLiteral("complete.wav"), 48};
    return std::nullopt;
}

std::optional<CueSound> diraziruCue(const QString &cue)
{
    if (cue == QLatin1String("correct") || cue == QLatin1String("miss") || cue == QLatin1String("retry"))
        return CueSound{kDiraziruFolder + cue + QStringLiteral(".wav"), 38};
    if (cue == QLatin1String("complete"))
        return CueSound{kDiraziruFolder + QStringLiteral("complete.wav"), 48};
    return std::nullopt;
}

// A place in a serial chain of operations: it waits for the operation before it and lets the
// next one go when it ends, however it ends.
class ChainTurn
{
public:
    // The old tail is copied before it is replaced; the other way round, the turn would wait for
    // itself. The place in the chain is taken at construction, before any waiting, so turns run in
    // the order they were made.
    explicit ChainTurn(SharedResult<> &tail) : m_previous(tail) { tail = m_mine; }
    // Completing in the destructor covers early returns and exceptions too, so a turn that gives
    // up still releases the next one.
    ~ChainTurn() { m_mine.complete(); }
    // A copy would complete the shared result when it was destroyed, letting the next operation
    // start too early.
    ChainTurn(const ChainTurn &) = delete;
    ChainTurn &operator=(const ChainTurn &) = delete;

    const SharedResult<> &previous() const { return m_previous; }

private:
    SharedResult<> m_previous;
    SharedResult<> m_mine;
};

// The starting tail of a chain, so that the first turn has nothing to wait for.
SharedResult<> completed()
{
    SharedResult<> done;
    done.complete();
    return done;
}

// Wraps a direct call as a task to fit the loader type. Anything it throws reaches the caller at
// its co_await.
QCoro::Task<QByteArray> loadBuiltInAsset(QString key)
{
    co_return AssetManifestCache::loadAsset(key);
}

// Deliberately never destroyed: its players must not outlive the application object at exit.
std::shared_ptr<ArcadeAudioService> *s_instance = nullptr;

} // namespace

ArcadeAudioService &ArcadeAudioService::instance()
{
    if (!s_instance)
        s_instance = new std::shared_ptr<ArcadeAudioService>(create());
    return **s_instance;
}

// Each call makes a separate service with its own players, music and generations, so stopping or
// disposing it leaves instance() alone.
std::shared_ptr<ArcadeAudioService> ArcadeAudioService::forLesson()
{
    return create();
}

std::shared_ptr<ArcadeAudioService> ArcadeAudioService::forGame()
{
    return create();
}

std::shared_ptr<ArcadeAudioService> ArcadeAudioService::create(PlayerFactory playerFactory, AssetLoader assetLoader)
{
    return std::make_shared<ArcadeAudioService>(Token{}, std::move(playerFactory), std::move(assetLoader));
}

// Drops only this holder's share. A coroutine still running keeps the service alive through its
// own pointer, and the next instance() call makes a new one.
void ArcadeAudioService::resetInstanceForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

// Passing null just clears the instance, so the next instance() call builds the default service.
void ArcadeAudioService::setInstanceForTesting(std::shared_ptr<ArcadeAudioService> service)
{
    resetInstanceForTesting();
    if (service)
        s_instance = new std::shared_ptr<ArcadeAudioService>(std::move(service));
}

ArcadeAudioService::ArcadeAudioService(Token, PlayerFactory playerFactory, AssetLoader assetLoader)
    : m_playerFactory(std::move(playerFactory)), m_assetLoader(std::move(assetLoader)), m_musicChain(completed())
{
    // An empty function means the default: real media players here, and the built-in asset loader
    // below.
    if (!m_playerFactory)
        m_playerFactory = [] { return std::make_shared<MediaArcadeAudioPlayer>(); };
    if (!m_assetLoader)
        m_assetLoader = &loadBuiltInAsset;
}

ArcadeAudioService::~ArcadeAudioService() = default;

// --- Cues ---

QCoro::Task<> ArcadeAudioService::playLessonCue(QString cue)
{
    // Keeps the service alive while the coroutine is suspended, even if the caller drops its last
    // pointer. The other public coroutines do the same; playEffectAsset and playMusic rely on the
    // pointer held by their callers.
    const auto self = shared_from_this();
    if (const auto sound = lessonCue(cue))
        co_await playEffectAsset(sound->asset, sound->volume);
}

QCoro::Task<> ArcadeAudioService::playMemoryCue(QString cue)
{
    const auto self = shared_from_this();
    if (const auto sound = memoryCue(cue))
        co_await playEffectAsset(sound->asset, sound->volume);
}

QCoro::Task<> ArcadeAudioService::playDiraziruCue(QString cue)
{
    const auto self = shared_from_this();
    if (const auto sound = diraziruCue(cue))
        co_await playEffectAsset(sound->asset, sound->volume);
}

QCoro::Task<> ArcadeAudioService::playTicketTrainComplete(IsActive isActive)
{
    const auto self = shared_from_this();
    co_await playEffectAsset(kTicketTrainComplete, 48, std::move(isActive));
}

// An empty isActive means no condition. Otherwise it is asked once the path is ready, before a
// player is borrowed, and again just before playing, so a page that has closed in the meantime
// stays silent.
QCoro::Task<> ArcadeAudioService::playEffectAsset(QString asset, int volume, IsActive isActive)
{
    try {
        const QString path = co_await resolvePlaybackPath(asset);
        if (isActive && !isActive())
            co_return;
        const std::shared_ptr<ArcadeAudioPlayer> player = borrowEffectsPlayer();
        player->setVolume(volume);
        if (isActive && !isActive())
            co_return;
        player->play(path);
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << QStringLiteral("Arcade audio playEffect failed for %1: %2").arg(asset, describeError(std::current_exception()));
    }
}

// --- Music ---

QCoro::Task<> ArcadeAudioService::playLessonMusic()
{
    const auto self = shared_from_this();
    co_await playMusic(kStarlightLoop, QStringLiteral("lesson"), 12);
}

QCoro::Task<> ArcadeAudioService::playArcadeHomeMusic()
{
    const auto self = shared_from_this();
    co_await playMusic(kStarlightLoop, QStringLiteral("arcade_home"), 22);
}

QCoro::Task<> ArcadeAudioService::playDirAziruWordsMusic()
{
    const auto self = shared_from_this();
    co_await playMusic(kMeadowLoop, QStringLiteral("dir_aziru_words"), 22);
}

QCoro::Task<> ArcadeAudioService::playMemoryMatchMusic()
{
    const auto self = shared_from_this();
    co_await playMusic(kGardenLoop, QStringLiteral("memory_match"), 22);
}

QCoro::Task<> ArcadeAudioService::playMusic(QString asset, QString key, int volume)
{
    // The key, not the file, is compared: another key restarts the same file at its own volume.
    if (m_currentMusicKey == key)
        co_return;
    // Taking a new number cancels requests still under way. If A takes 1 and waits for its file
    // while B takes 2, A resumes, finds 1 is no longer current and returns.
    const quint64 generation = ++m_musicGeneration;
    try {
        const QString path = co_await resolvePlaybackPath(asset);
        if (generation != m_musicGeneration)
            co_return;
        // The turn is taken only once the path is known, so a slow load does not hold up the other
        // music operations. The wait can let a newer request in, hence the second generation
        // check.
        const ChainTurn turn(m_musicChain);
        co_await turn.previous();
        if (generation != m_musicGeneration)
            co_return;
        const std::shared_ptr<ArcadeAudioPlayer> player = musicPlayer();
        player->setVolume(volume);
        player->setLooping(true);
        player->play(path);
        // The key is recorded only after play has returned, so a start that failed can be
        // requested again, and only if no newer request or stop has taken over the state.
        if (generation == m_musicGeneration)
            m_currentMusicKey = key;
    } catch (...) {
        qCWarning(lcStartup).noquote()
            << QStringLiteral("Arcade audio playMusic failed for %1: %2").arg(asset, describeError(std::current_exception()));
    }
}

QCoro::Task<> ArcadeAudioService::stopMusic()
{
    const auto self = shared_from_this();
    // Both changes come before the first wait, so a pending start is cancelled at once and the
    // same key can be requested again without waiting for the stop.
    ++m_musicGeneration;
    m_currentMusicKey.reset();
    try {
        const ChainTurn turn(m_musicChain);
        co_await turn.previous();
        // Tests the member instead of calling musicPlayer(), which would create a player just to
        // stop it.
        if (m_musicPlayer)
            m_musicPlayer->stop();
    } catch (...) {
        qCWarning(lcStartup).noquote() << QStringLiteral("Arcade audio stopMusic failed: %1").arg(describeError(std::current_exception()));
    }
}

// --- Factory sounds ---

bool ArcadeAudioService::factoryCurrent(quint64 generation) const
{
    // A stop raises the generation and so cancels only the work begun before it, while disposal
    // blocks factory sounds for good.
    return !m_factoryDisposed && generation == m_factoryGeneration;
}

// Opens sounds ahead of use without playing any: it resolves all the paths, then gives the music
// player its source, then up to four effects players theirs. It reads the generation without
// raising it, so it cancels nothing but is itself ended by stopFactoryAudio. A failure skips that
// one sound.
QCoro::Task<> ArcadeAudioService::prepareFactoryAudio()
{
    const auto self = shared_from_this();
    const quint64 generation = m_factoryGeneration;

    QStringList assets = {kStarlightLoop};
    for (const QString &cue : kFactoryCues)
        assets.append(factoryCueAsset(cue));
    QHash<QString, QString> paths;
    for (const QString &asset : std::as_const(assets)) {
        if (!factoryCurrent(generation))
            co_return;
        try {
            const QString path = co_await resolvePlaybackPath(asset);
            paths.insert(asset, path);
        } catch (...) {
            // Played later without preparation, or found missing then.
        }
    }

    if (paths.contains(kStarlightLoop) && factoryCurrent(generation)) {
        try {
            const ChainTurn turn(m_musicChain);
            co_await turn.previous();
            // With a track already current, the player's source is left alone, since replacing it
            // would disturb the music.
            if (factoryCurrent(generation) && !m_currentMusicKey)
                musicPlayer()->setSource(paths.value(kStarlightLoop));
        } catch (...) {
        }
    }

    // Only as many cues as the pool has places. While the pool is not full, each borrow makes a
    // new player, so the size check keeps preparation away from players already in use. With two
    // already there, only "press" and "success" are opened; the fifth cue just has its file
    // cached.
    for (qsizetype i = 0; i < 4; ++i) {
        if (!factoryCurrent(generation) || m_effectsPool.size() >= kEffectsPoolSize)
            co_return;
        const QString asset = factoryCueAsset(kFactoryCues.at(i));
        if (!paths.contains(asset))
            continue;
        try {
            const std::shared_ptr<ArcadeAudioPlayer> player = borrowEffectsPlayer();
            const ChainTurn turn(pendingOperationOf(player.get()));
            co_await turn.previous();
            // Lets waiting events run between players, so opening several sources does not block
            // the interface in one stretch. The generation is checked afterwards because a stop
            // may have come in.
            co_await yieldToEventLoop();
            if (factoryCurrent(generation))
                player->setSource(paths.value(asset));
        } catch (...) {
        }
    }
}

QCoro::Task<> ArcadeAudioService::playFactoryCue(QString cue, int volume)
{
    const auto self = shared_from_this();
    // Unknown cues and silent volumes leave before a player is borrowed, so they do not use up a
    // turn in the pool.
    if (!kFactoryCues.contains(cue) || m_factoryDisposed || volume <= 0)
        co_return;
    const quint64 generation = m_factoryGeneration;
    std::optional<QString> path;
    try {
        path = co_await resolvePlaybackPath(factoryCueAsset(cue));
    } catch (...) {
    }
    // A failed lookup leaves the path empty and ends here quietly, as does a stop that came during
    // the lookup.
    if (!path || !factoryCurrent(generation))
        co_return;
    try {
        const std::shared_ptr<ArcadeAudioPlayer> player = borrowEffectsPlayer();
        // The borrowed player may still be waiting to be prepared, played or stopped by an earlier
        // factory operation, so the cue queues behind that.
        const ChainTurn turn(pendingOperationOf(player.get()));
        co_await turn.previous();
        if (!factoryCurrent(generation))
            co_return;
        // The volume was above 0 on entry, so only the upper limit can take effect here: 130
        // becomes 100.
        player->setVolume(std::clamp(volume, 0, 100));
        if (!factoryCurrent(generation))
            co_return;
        player->play(*path);
    } catch (...) {
    }
}

QCoro::Task<> ArcadeAudioService::playFactoryMusic()
{
    const auto self = shared_from_this();
    if (m_factoryDisposed)
        co_return;
    // The "factory" key differs from the lesson and arcade home keys, so the same loop restarts
    // when coming from either. If it is already current, this returns at once and only the volume
    // is set again.
    co_await playMusic(kStarlightLoop, QStringLiteral("factory"), kFactoryMusicVolume);
    co_await setFactoryMusicVolume();
}

QCoro::Task<> ArcadeAudioService::setFactoryMusicVolume()
{
    const auto self = shared_from_this();
    try {
        // Waiting for a turn applies the volume after any start or stop already queued. Without a
        // music player nothing happens.
        const ChainTurn turn(m_musicChain);
        co_await turn.previous();
        if (!m_factoryDisposed && m_musicPlayer)
            m_musicPlayer->setVolume(std::clamp(kFactoryMusicVolume, 0, 100));
    } catch (...) {
    }
}

QCoro::Task<> ArcadeAudioService::stopFactoryAudio()
{
    const auto self = shared_from_this();
    // Raised before the first wait, so cues and preparation still under way give up when they
    // resume.
    ++m_factoryGeneration;
    co_await stopMusic();
    // The loop waits between players, and another call may grow or clear the pool meanwhile, so it
    // walks a copy that also keeps the players alive.
    const std::vector<std::shared_ptr<ArcadeAudioPlayer>> players = m_effectsPool;
    for (const std::shared_ptr<ArcadeAudioPlayer> &player : players) {
        try {
            const ChainTurn turn(pendingOperationOf(player.get()));
            co_await turn.previous();
            player->stop();
        } catch (...) {
        }
    }
}

QCoro::Task<> ArcadeAudioService::disposeFactoryAudio()
{
    const auto self = shared_from_this();
    // The order matters: the flag first, so no factory sound starts during the waits; then the
    // stop, which still needs the chains; then the release of the players.
    m_factoryDisposed = true;
    co_await stopFactoryAudio();
    co_await dispose();
    // The chains are keyed by raw player pointers, so they are cleared once the players are
    // released; a later player at the same address would otherwise inherit an old chain.
    m_pendingOperations.clear();
}

QCoro::Task<> ArcadeAudioService::dispose()
{
    const auto self = shared_from_this();
    // The players are moved out of the members before any is disposed, so a call made meanwhile
    // cannot borrow one. One that fails does not keep the others from being disposed.
    std::vector<std::shared_ptr<ArcadeAudioPlayer>> players;
    if (m_musicPlayer)
        players.push_back(std::exchange(m_musicPlayer, nullptr));
    players.insert(players.end(), m_effectsPool.begin(), m_effectsPool.end());
    m_effectsPool.clear();
    m_nextEffect = 0;
    for (const std::shared_ptr<ArcadeAudioPlayer> &player : players) {
        try {
            player->dispose();
        } catch (...) {
        }
    }
    // Makes this a coroutine although it waits for nothing: the whole body runs in one go.
    co_return;
}

// --- Assets and players ---

QCoro::Task<QString> ArcadeAudioService::resolveAssetPath(QString key)
{
    // The starlight loop and the factory cues are used as spelled and skip the manifest. Other
    // keys are looked up in lower case, and one that is not found comes back unchanged, leaving
    // the loader to report it.
    if (key == kStarlightLoop)
        co_return key;
    for (const QString &cue : kFactoryCues) {
        if (key == factoryCueAsset(cue))
            co_return key;
    }
    const QHash<QString, QString> index = co_await AssetManifestCache::lowercaseIndex();
    co_return index.value(key.toLower(), key);
}

QCoro::Task<QString> ArcadeAudioService::assetFile(QString key)
{
    if (const auto it = m_assetFiles.constFind(key); it != m_assetFiles.constEnd()) {
        // Copied out of the map because another call may insert into it during the wait and
        // invalidate the iterator.
        const SharedResult<QString> earlier = *it;
        co_return co_await earlier;
    }
    SharedResult<QString> result;
    // Stored before the first wait, so calls for the same key that arrive during the load share it
    // instead of starting another. The entry stays after a failure too, and later calls then get
    // the same error.
    m_assetFiles.insert(key, result);
    QByteArray bytes;
    std::exception_ptr missing;
    try {
        bytes = co_await m_assetLoader(key);
    } catch (...) {
        missing = std::current_exception();
    }
    if (missing) {
        result.fail(missing);
        if (!m_missingAssets.contains(key)) {
            m_missingAssets.insert(key);
            qCWarning(lcStartup).noquote() << QStringLiteral("Arcade audio asset missing from bundle: %1").arg(key);
        }
    } else {
        try {
            // The closure holds its own QByteArray, so the background write does not depend on
            // this coroutine's local.
            std::function<QByteArray()> load = [bytes] { return bytes; };
            result.complete(co_await writeMediaCacheFileInBackground(QStringLiteral("audio_cache"), key, std::move(load)));
        } catch (...) {
            result.fail(std::current_exception());
        }
    }
    // The first caller gets its answer from the shared result as well, so it sees the same path or
    // exception as those who joined.
    co_return co_await result;
}

QCoro::Task<QString> ArcadeAudioService::resolvePlaybackPath(QString asset)
{
    // Spelling is settled first, so differently cased names of one manifest asset lead to a single
    // cache entry.
    const QString key = co_await resolveAssetPath(asset);
    co_return co_await assetFile(key);
}

std::shared_ptr<ArcadeAudioPlayer> ArcadeAudioService::borrowEffectsPlayer()
{
    // The pool fills before any player is reused. A null player throws before it is stored, so the
    // pool holds no nulls.
    if (m_effectsPool.size() < kEffectsPoolSize) {
        std::shared_ptr<ArcadeAudioPlayer> player = m_playerFactory();
        if (!player)
            throw AppException(QStringLiteral("No audio player available"));
        m_effectsPool.push_back(player);
        return player;
    }
    // Once full, players are reused in rotation: the fifth borrow returns the first player, the
    // sixth the second, and the ninth the first again. A reused player may still be sounding.
    std::shared_ptr<ArcadeAudioPlayer> player = m_effectsPool.at(m_nextEffect);
    m_nextEffect = (m_nextEffect + 1) % kEffectsPoolSize;
    return player;
}

// The reference points into the hash and may not survive another insertion, so use it at once and
// do not keep it over a wait. ChainTurn does this by copying the tail and replacing it in its
// constructor.
SharedResult<> &ArcadeAudioService::pendingOperationOf(const ArcadeAudioPlayer *player)
{
    if (!m_pendingOperations.contains(player))
        m_pendingOperations.insert(player, completed());
    return m_pendingOperations[player];
}

// Creates the player on first use, and again after dispose() has given it up. A null player
// throws, so callers can use the result without a check.
std::shared_ptr<ArcadeAudioPlayer> ArcadeAudioService::musicPlayer()
{
    if (!m_musicPlayer) {
        m_musicPlayer = m_playerFactory();
        if (!m_musicPlayer)
            throw AppException(QStringLiteral("No audio player available"));
    }
    return m_musicPlayer;
}
