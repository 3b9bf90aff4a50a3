#pragma once

#include "features/arcade/spelling_bee/bee_words.h"
#include "platform/assets/clip_player.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DeviceSpeechEngine;
class MediaClipPlayback;
class PlainHttpClient;

// What speaks a bee word: its approved recordings when it has them (and then nothing else),
// else the text with the bee's voice.
class BeeVoice
{
public:
    virtual ~BeeVoice() = default;

    // True when the word (or, with `sentence`, its example sentence) was heard to the end.
    QCoro::Task<bool> speakWord(BeeWord word, QString languageCode, bool sentence = false, bool slow = false);

    virtual QCoro::Task<bool> speak(QString text, QString languageCode, bool slow) = 0;
    virtual QCoro::Task<bool> speakRecorded(QString url, QString languageCode, bool slow) = 0;
};

// How long the bee's voice waits for each step.
struct BeeVoiceDurations
{
    std::chrono::milliseconds tokenRead{3000};
    std::chrono::milliseconds narration{8000};
    // The device voice's utterance and a clip's play.
    std::chrono::milliseconds playback{45000};
    std::chrono::milliseconds cloudPause{30000};
};

// What the bee's voice is made of; each empty part takes its default.
struct BeeVoiceParts
{
    // Default: a new plain client.
    std::shared_ptr<PlainHttpClient> http;
    // Default: the node token of the token store.
    std::function<QCoro::Task<std::optional<QString>>()> readToken;
    // Default: the media library's engine, made on first use.
    std::function<std::unique_ptr<DeviceSpeechEngine>()> speechEngine;
    ClipPlayer::PlaybackFactory clipPlayback;
};

// The bee's voice: a narration clip from the narration service, else the device's voice with a
// notice (and the narration service rests for that language a while), or an approved recording.
// Only the newest request changes the state; one that a newer request, stop() or dispose()
// superseded ends quietly with false. Failures never escape speak() or speakRecorded(): they end
// as the texts below and false.
class BeeSpeechVoice : public QObject, public BeeVoice
{
    Q_OBJECT
public:
    static constexpr int kClipCacheSize = 100;

    explicit BeeSpeechVoice(BeeVoiceParts parts = {}, BeeVoiceDurations durations = {}, QObject *parent = nullptr);
    ~BeeSpeechVoice() override;

    QCoro::Task<bool> speak(QString text, QString languageCode, bool slow) override;
    QCoro::Task<bool> speakRecorded(QString url, QString languageCode, bool slow) override;
    void stop();
    // Lets the next word try the bee's voice again in every language.
    void retryCloud();
    void dispose();

    // A word is being prepared or played.
    bool speaking() const;
    // Sound is playing.
    bool audible() const;
    // The learner-facing text of the last failure; empty: none.
    QString error() const;
    // Says that the device's voice stands in for the bee's; empty: none.
    QString notice() const;
    QString voiceLabel() const;

Q_SIGNALS:
    void changed();

private:
    struct State;
    static QCoro::Task<bool> speakOn(std::shared_ptr<State> state, QString text, QString languageCode, bool slow);
    static QCoro::Task<bool> recordingOn(std::shared_ptr<State> state, QString url, QString languageCode, bool slow);
    static QCoro::Task<bool> cloud(std::shared_ptr<State> state, QString text, QString languageCode, bool slow, quint64 request);
    static QCoro::Task<bool> device(std::shared_ptr<State> state, QString text, QString languageCode, bool slow, quint64 request);

    std::shared_ptr<State> m_state;
};
