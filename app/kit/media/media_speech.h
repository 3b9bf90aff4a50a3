/*
 * Declares the speech engine whose speak() task yields true when the text was spoken to its end
 * and false when it was stopped, replaced or failed.
 */
#pragma once

#include "core/async.h"
#include "platform/assets/device_speech_engine.h"

#include <memory>
#include <optional>

class QTextToSpeech;

// The device voice on Qt TextToSpeech's default engine.
class QtDeviceSpeechEngine : public DeviceSpeechEngine
{
public:
    QtDeviceSpeechEngine();
    // Defined in the source file, because the unique_ptr needs the complete QTextToSpeech type to
    // delete it.
    ~QtDeviceSpeechEngine() override;

    QCoro::Task<bool> isLanguageAvailable(QString languageCode) override;
    void setLanguage(const QString &languageCode) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    QCoro::Task<bool> speak(QString text) override;
    void stop() override;

private:
    void finishUtterance(bool completed);

    std::unique_ptr<QTextToSpeech> m_speech;
    // Holds a value only while an utterance is pending.
    std::optional<SharedResult<bool>> m_utterance;
    // Whether the engine has reported Speaking for the pending utterance.
    bool m_started = false;
};
