#pragma once

#include "core/async.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ArcadeAudioService;
class Preferences;

// The music and sound-effect switches of one game, saved as "<prefix>.music" and
// "<prefix>.effects". It plays nothing itself: the game hands in how to start and stop its music
// and how to play a cue. Music changes run one after another, and each decides at its own turn
// whether to start or stop, so the music ends as the last change asked however quickly toggles,
// lifecycle changes and close() follow each other.
class GameAudioController : public QObject
{
    Q_OBJECT

public:
    using MusicFunction = std::function<QCoro::Task<>()>;
    using CueFunction = std::function<void(const QString &)>;

    // `preferences` null: the app's preferences.
    GameAudioController(QString prefix, MusicFunction startMusic, MusicFunction stopMusic, CueFunction playCue,
                        bool defaultMusicEnabled = true, Preferences *preferences = nullptr,
                        QObject *parent = nullptr);
    ~GameAudioController() override;

    // The lesson player's switches: lesson music (off unless saved on) and lesson cues.
    static std::unique_ptr<GameAudioController> forLesson(std::shared_ptr<ArcadeAudioService> service,
                                                          Preferences *preferences = nullptr,
                                                          QObject *parent = nullptr);

    QString prefix() const { return m_prefix; }
    bool defaultMusicEnabled() const { return m_defaultMusicEnabled; }
    bool musicEnabled() const;
    bool effectsEnabled() const;
    bool isActive() const;
    bool isClosed() const;
    bool isLoaded() const;

    QCoro::Task<> load();
    QCoro::Task<> setActive(bool value);
    // A failed preference write reaches the caller; the switch stays changed in memory.
    QCoro::Task<> toggleMusic();
    QCoro::Task<> toggleEffects();
    void cue(const QString &name);
    // Every call returns the completion of the first call's final music stop.
    SharedResult<> close();
    // Closes without waiting and drops every listener.
    void dispose();

Q_SIGNALS:
    // A switch or the loaded state changed.
    void changed();

private:
    struct State;
    // Appends one step to the music queue and returns the new tail.
    static SharedResult<> syncMusic(const std::shared_ptr<State> &state);
    static QCoro::Task<> runMusicStep(std::shared_ptr<State> state, SharedResult<> previous);

    const QString m_prefix;
    const bool m_defaultMusicEnabled;
    Preferences *const m_preferencesOverride;
    // Shared with queued music steps, which may outlive the controller.
    std::shared_ptr<State> m_state;
};
