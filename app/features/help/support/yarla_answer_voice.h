#pragma once

#include "platform/assets/clip_player.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DeviceSpeechEngine;
class SupportChatApi;

// "af" when an answer reads as Afrikaans, else "en".
QString yarlaSpeechLanguage(const QString &text);

// Reads one answer aloud. speak() ends when the reading has ended; a failure the user should
// read is a SupportChatException, any other failure is shown as the general voice sentence.
class YarlaSpeechEngine
{
public:
    virtual ~YarlaSpeechEngine() = default;
    // `language`: "auto", "en" or "af".
    virtual QCoro::Task<> speak(QString text, QString language, std::optional<QString> messageId) = 0;
    virtual void stop() = 0;
    // Stops for good.
    virtual void dispose() { stop(); }
};

// The device's own text-to-speech voices.
class DeviceYarlaSpeech final : public YarlaSpeechEngine
{
public:
    using EngineFactory = std::function<std::unique_ptr<DeviceSpeechEngine>()>;

    // `engine` makes the device engine on first use (default: the media library's).
    explicit DeviceYarlaSpeech(EngineFactory engine = {});
    ~DeviceYarlaSpeech() override;

    QCoro::Task<> speak(QString text, QString language, std::optional<QString> messageId = {}) override;
    void stop() override;

private:
    struct State;
    static QCoro::Task<> speakOn(std::shared_ptr<State> state, QString text, QString language);

    std::shared_ptr<State> m_state;
};

// Plays an MP3 clip given as bytes.
class YarlaAudioPlayer
{
public:
    virtual ~YarlaAudioPlayer() = default;
    // True when the clip played to its end.
    virtual QCoro::Task<bool> play(QByteArray bytes) = 0;
    virtual void stop() = 0;
    virtual void dispose() = 0;
};

// Plays each clip from a file in a temporary folder of its own, which lives only while it plays.
class YarlaLocalAudioPlayer final : public YarlaAudioPlayer
{
public:
    static constexpr char kFolderPrefix[] = "yarla-support-voice-";

    explicit YarlaLocalAudioPlayer(ClipPlayer::PlaybackFactory playback = {},
                                   std::chrono::milliseconds limit = std::chrono::seconds(480));
    ~YarlaLocalAudioPlayer() override;

    QCoro::Task<bool> play(QByteArray bytes) override;
    void stop() override;
    void dispose() override;

private:
    struct State;
    static QCoro::Task<bool> playOn(std::shared_ptr<State> state, QByteArray bytes);

    std::shared_ptr<State> m_state;
};

// The support service's own voice: the clip it makes of a stored answer, kept in memory while the
// engine lives so that the same answer in the same language is fetched once.
class YarlaCloudSpeech final : public YarlaSpeechEngine
{
public:
    static constexpr qint64 kCacheBytes = 4194304;

    // `player` defaults to a YarlaLocalAudioPlayer.
    explicit YarlaCloudSpeech(std::shared_ptr<SupportChatApi> api, std::unique_ptr<YarlaAudioPlayer> player = nullptr);
    ~YarlaCloudSpeech() override;

    QCoro::Task<> speak(QString text, QString language, std::optional<QString> messageId) override;
    void stop() override;
    void dispose() override;

private:
    struct State;
    static QCoro::Task<> speakOn(std::shared_ptr<State> state, QString language, std::optional<QString> messageId);

    std::shared_ptr<State> m_state;
};

// What the support chat reads aloud with: one answer at a time, with the device's voice or the
// service's. Only the newest request acts on its result; a reading that was stopped or replaced
// never shows a failure.
class YarlaAnswerVoice : public QObject
{
    Q_OBJECT
public:
    // `cloud`: none when the service's voice is not offered; `device` defaults to the device's
    // voices.
    explicit YarlaAnswerVoice(std::unique_ptr<YarlaSpeechEngine> cloud = nullptr,
                              std::unique_ptr<YarlaSpeechEngine> device = nullptr, QObject *parent = nullptr);
    ~YarlaAnswerVoice() override;

    // The caller's key of the answer being read.
    std::optional<QString> speakingKey() const;
    // The last failure to show; cleared when a reading starts.
    std::optional<QString> statusText() const;

    // Reads the answer, or stops it when `key` is the one being read. Ends when the reading ends;
    // never throws.
    QCoro::Task<> toggle(QString key, QString text, bool useServiceVoice, QString language,
                         std::optional<QString> messageId = {});
    void stop();
    // Stops for good and releases both engines; nothing is announced afterwards.
    void dispose();

    // The text as it is handed to an engine: web addresses read as "link", no markup characters.
    static QString preparedText(const QString &text);

Q_SIGNALS:
    void changed();

private:
    struct State;
    static QCoro::Task<> toggleOn(std::shared_ptr<State> state, QString key, QString text, bool useServiceVoice,
                                  QString language, std::optional<QString> messageId);

    std::shared_ptr<State> m_state;
};
