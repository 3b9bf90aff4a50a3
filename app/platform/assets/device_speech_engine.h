#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>

// The device's text-to-speech engine, made by the media library. Speed and pitch are given on the
// scale the app's callers use: rate 0.5 is normal speech (lower is slower, 0 to 1) and pitch 1.0
// is the voice's own (0.5 to 2); each engine maps them onto its own scale.
class DeviceSpeechEngine
{
public:
    virtual ~DeviceSpeechEngine() = default;

    // Whether a voice of `languageCode` is installed: "af-ZA" asks for that language and region,
    // "af" for the language in any region.
    virtual QCoro::Task<bool> isLanguageAvailable(QString languageCode) = 0;
    virtual void setLanguage(const QString &languageCode) = 0;
    virtual void setRate(double rate) = 0;
    // 0 to 1.
    virtual void setVolume(double volume) = 0;
    virtual void setPitch(double pitch) = 0;
    // Speaks `text` and completes once the engine is done with it: true only when the utterance
    // completed, false when it was stopped or failed.
    virtual QCoro::Task<bool> speak(QString text) = 0;
    // Ends the utterance under way; its speak() completes with false.
    virtual void stop() = 0;

    // The caller's rate and pitch on an engine whose normal value is 0 with a range of -1 to 1.
    static double centredRate(double rate) { return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0); }
    static double centredPitch(double pitch) { return std::clamp(pitch - 1.0, -1.0, 1.0); }
};
