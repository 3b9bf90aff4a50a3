/*
 * Speaks text through Qt's speech engine and turns its state signals into one true-or-false result
 * per utterance. speak() stores a shared result and waits on it; the state handler, a later
 * speak(), stop() or the destructor settles it through finishUtterance(). Language codes are
 * matched against the installed locales, and a code without a match leaves the voice as it was.
 */
#include "kit/media/media_speech.h"

#include <QLocale>
#include <QTextToSpeech>

namespace {
// The installed locale that serves `languageCode` ("af-ZA": that language and region; "af": the
// language in any region), if any.
std::optional<QLocale> matchingLocale(const QTextToSpeech &speech, const QString &languageCode)
{
    const QLocale wanted(QString(languageCode).replace(QLatin1Char('-'), QLatin1Char('_')));
    // QLocale falls back to the C locale for a code it does not know, which must not count as a
    // match.
    if (wanted.language() == QLocale::C || wanted.language() == QLocale::AnyLanguage)
        return std::nullopt;
    // QLocale fills in a default territory for a bare language, so the territory is compared only
    // when the code names one. "en-GB" passes over en_US and takes en_GB, while "en" takes
    // whichever English locale is listed first.
    const bool regional = languageCode.contains(QLatin1Char('-'));
    for (const QLocale &locale : speech.availableLocales()) {
        if (locale.language() == wanted.language() && (!regional || locale.territory() == wanted.territory()))
            return locale;
    }
    return std::nullopt;
}
} // namespace

QtDeviceSpeechEngine::QtDeviceSpeechEngine() : m_speech(std::make_unique<QTextToSpeech>())
{
    QObject::connect(m_speech.get(), &QTextToSpeech::stateChanged, m_speech.get(), [this](QTextToSpeech::State state) {
        switch (state) {
        case QTextToSpeech::Speaking:
            m_started = true;
            break;
        case QTextToSpeech::Ready:
            // Ready counts as the end only after Speaking was seen. A Ready left over from an
            // utterance that was cut off would otherwise complete the new one at once.
            if (m_started)
                finishUtterance(true);
            break;
        case QTextToSpeech::Error:
            finishUtterance(false);
            break;
        case QTextToSpeech::Paused:
            break;
        }
    });
}

QtDeviceSpeechEngine::~QtDeviceSpeechEngine()
{
    // Disconnected first, since the handler uses this object; then whoever still awaits speak()
    // gets false instead of waiting for ever.
    m_speech->disconnect();
    finishUtterance(false);
}

QCoro::Task<bool> QtDeviceSpeechEngine::isLanguageAvailable(QString languageCode)
{
    co_return m_speech->state() != QTextToSpeech::Error && matchingLocale(*m_speech, languageCode).has_value();
}

void QtDeviceSpeechEngine::setLanguage(const QString &languageCode)
{
    if (const std::optional<QLocale> locale = matchingLocale(*m_speech, languageCode))
        m_speech->setLocale(*locale);
}

void QtDeviceSpeechEngine::setRate(double rate)
{
    m_speech->setRate(centredRate(rate));
}

void QtDeviceSpeechEngine::setVolume(double volume)
{
    m_speech->setVolume(std::clamp(volume, 0.0, 1.0));
}

void QtDeviceSpeechEngine::setPitch(double pitch)
{
    m_speech->setPitch(centredPitch(pitch));
}

QCoro::Task<bool> QtDeviceSpeechEngine::speak(QString text)
{
    // One utterance at a time: the earlier caller gets false before the new text starts.
    finishUtterance(false);
    if (m_speech->state() == QTextToSpeech::Error)
        co_return false;
    const SharedResult<bool> utterance;
    // Stored before say(), so that a state change raised during that call already finds the
    // utterance it belongs to.
    m_utterance = utterance;
    m_started = false;
    m_speech->say(text);
    // A copy: the engine may go while the utterance runs.
    co_return co_await utterance;
}

void QtDeviceSpeechEngine::stop()
{
    // Settled before the engine stops, so the Ready that follows cannot report the cut-off
    // utterance as completed.
    finishUtterance(false);
    m_speech->stop();
}

void QtDeviceSpeechEngine::finishUtterance(bool completed)
{
    if (!m_utterance)
        return;
    // The result is taken out and the members are cleared before it completes, so code that runs
    // in response can call speak() again without its new utterance being wiped.
    SharedResult<bool> utterance = *m_utterance;
    m_utterance.reset();
    m_started = false;
    utterance.complete(completed);
}
