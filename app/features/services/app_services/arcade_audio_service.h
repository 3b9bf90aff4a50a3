#pragma once

#include "core/async.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ArcadeAudioPlayer;

// The short cues and music loops of lessons and games, played from the sounds built into the
// application. Each sound is copied once per service into "<application-support>/audio_cache" so
// the player can open it as a plain file; overlapping requests are kept in order so that a stale
// one never overrides a newer one. No operation throws: failures are logged and dropped.
//
// Services are shared: every operation keeps its service alive until it ends, so a screen may drop
// its service while sounds are still being prepared.
class ArcadeAudioService : public std::enable_shared_from_this<ArcadeAudioService>
{
    struct Token
    {
    };

public:
    using PlayerFactory = std::function<std::shared_ptr<ArcadeAudioPlayer>()>;
    // The bytes of a built-in sound; fails when the bundle has none.
    using AssetLoader = std::function<QCoro::Task<QByteArray>(QString key)>;
    using IsActive = std::function<bool()>;

    // The process-wide service, made on first use and never disposed.
    static ArcadeAudioService &instance();
    // A new service of its own for a lesson screen, which disposes it when it closes.
    static std::shared_ptr<ArcadeAudioService> forLesson();
    // A new service of its own for a game.
    static std::shared_ptr<ArcadeAudioService> forGame();
    // Empty factory or loader: the real ones (Qt Multimedia players, the built-in assets).
    static std::shared_ptr<ArcadeAudioService> create(PlayerFactory playerFactory = {}, AssetLoader assetLoader = {});

    ArcadeAudioService(Token, PlayerFactory playerFactory, AssetLoader assetLoader);
    ~ArcadeAudioService();

    // Cue names outside a set are ignored.
    QCoro::Task<> playLessonCue(QString cue);
    QCoro::Task<> playMemoryCue(QString cue);
    QCoro::Task<> playDiraziruCue(QString cue);
    // `isActive` answers whether the calling screen still wants the sound.
    QCoro::Task<> playTicketTrainComplete(IsActive isActive);

    QCoro::Task<> playLessonMusic();
    QCoro::Task<> playArcadeHomeMusic();
    QCoro::Task<> playDirAziruWordsMusic();
    QCoro::Task<> playMemoryMatchMusic();
    QCoro::Task<> stopMusic();

    // Copies the factory sounds and opens the factory loop and the first four cues ahead of use.
    QCoro::Task<> prepareFactoryAudio();
    // `volume` 0 to 100; 0 or less plays nothing.
    QCoro::Task<> playFactoryCue(QString cue, int volume);
    QCoro::Task<> playFactoryMusic();
    QCoro::Task<> setFactoryMusicVolume();
    // Cancels factory work still waiting and stops every sound of the service.
    QCoro::Task<> stopFactoryAudio();
    // Ends the factory use for good (the other sounds still play) and releases the players.
    QCoro::Task<> disposeFactoryAudio();
    // Releases every player; they are made again on demand.
    QCoro::Task<> dispose();

    // What a test checks after the requests have settled.
    std::optional<QString> currentMusicKey() const { return m_currentMusicKey; }

    // Tests: make the process-wide service again on next use.
    static void resetInstanceForTesting();
    // Tests: `service` becomes the process-wide service (a null one resets it).
    static void setInstanceForTesting(std::shared_ptr<ArcadeAudioService> service);

private:
    QCoro::Task<QString> resolveAssetPath(QString key);
    QCoro::Task<QString> assetFile(QString key);
    QCoro::Task<QString> resolvePlaybackPath(QString asset);
    std::shared_ptr<ArcadeAudioPlayer> borrowEffectsPlayer();
    std::shared_ptr<ArcadeAudioPlayer> musicPlayer();
    // The last factory operation chained on `player` (a finished one when there is none).
    SharedResult<> &pendingOperationOf(const ArcadeAudioPlayer *player);
    QCoro::Task<> playEffectAsset(QString asset, int volume, IsActive isActive = {});
    QCoro::Task<> playMusic(QString asset, QString key, int volume);
    bool factoryCurrent(quint64 generation) const;

    PlayerFactory m_playerFactory;
    AssetLoader m_assetLoader;
    std::shared_ptr<ArcadeAudioPlayer> m_musicPlayer;
    std::vector<std::shared_ptr<ArcadeAudioPlayer>> m_effectsPool;
    std::size_t m_nextEffect = 0;
    QHash<QString, SharedResult<QString>> m_assetFiles;
    QSet<QString> m_missingAssets;
    std::optional<QString> m_currentMusicKey;
    quint64 m_musicGeneration = 0;
    // Tail of the serial chain of music-player operations.
    SharedResult<> m_musicChain;
    quint64 m_factoryGeneration = 0;
    bool m_factoryDisposed = false;
    // The last factory operation chained on each effects player.
    QHash<const ArcadeAudioPlayer *, SharedResult<>> m_pendingOperations;
};
