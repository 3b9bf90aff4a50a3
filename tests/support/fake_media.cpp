#include "fake_media.h"

#include "core/app_exception.h"
#include "core/async.h"

#include <QTimer>

namespace {
struct ClipListeners
{
    std::function<void()> ended;
    std::function<void(QString)> failed;
};

class FakeClipPlayback : public MediaClipPlayback
{
public:
    explicit FakeClipPlayback(std::shared_ptr<FakeClipDeck> deck) : m_deck(std::move(deck)) {}

    QCoro::Task<> openClip(QUrl url) override
    {
        m_deck->opened.append(url);
        // The coroutine holds its own reference to the deck, so the outcome is read after the
        // suspension without going through the player.
        const std::shared_ptr<FakeClipDeck> deck = m_deck;
        co_await yieldToEventLoop();
        if (deck->outcome(url) == FakeClipOutcome::refused)
            throw AppException(QStringLiteral("The clip could not be opened"));
        m_url = url;
    }
    void setPlaybackRate(double rate) override { m_deck->rates.append(rate); }
    void startClip() override
    {
        ++m_deck->started;
        // The script is asked a second time here, now with the address kept by a successful
        // openClip(). Without one it is asked about an empty QUrl.
        const FakeClipOutcome outcome = m_deck->outcome(m_url);
        if (outcome == FakeClipOutcome::hangs)
            return;
        // The listeners of the moment the clip ends hear it.
        QTimer::singleShot(0, [listeners = m_listeners, outcome] {
            // The timer shares the listener struct and not the player, so a player destroyed
            // before this turn does no harm. Listeners replaced in the meantime are the ones
            // called.
            if (outcome == FakeClipOutcome::plays && listeners->ended)
                listeners->ended();
            else if (outcome == FakeClipOutcome::fails && listeners->failed)
                listeners->failed(QStringLiteral("The clip broke off"));
        });
    }
    void setClipListeners(std::function<void()> ended, std::function<void(QString)> failed) override
    {
        m_listeners->ended = std::move(ended);
        m_listeners->failed = std::move(failed);
    }
    void stop() override { ++m_deck->stops; }
    void dispose() override
    {
        // The struct is emptied in place because a queued end holds the same one; giving the
        // player a new struct would leave the old listeners to be called.
        ++m_deck->disposals;
        *m_listeners = {};
    }

private:
    std::shared_ptr<FakeClipDeck> m_deck;
    std::shared_ptr<ClipListeners> m_listeners = std::make_shared<ClipListeners>();
    QUrl m_url;
};

class FakeSpeechEngine : public DeviceSpeechEngine
{
public:
    explicit FakeSpeechEngine(std::shared_ptr<FakeSpeechDesk> desk) : m_desk(std::move(desk)) {}
    ~FakeSpeechEngine() override { endUtterance(); }

    QCoro::Task<bool> isLanguageAvailable(QString languageCode) override
    {
        m_desk->asked.append(languageCode);
        const std::shared_ptr<FakeSpeechDesk> desk = m_desk;
        co_await yieldToEventLoop();
        co_return desk->voices.contains(languageCode);
    }
    void setLanguage(const QString &languageCode) override { m_desk->language = languageCode; }
    void setRate(double rate) override { m_desk->rate = rate; }
    void setVolume(double volume) override { m_desk->volume = volume; }
    void setPitch(double pitch) override { m_desk->pitch = pitch; }
    QCoro::Task<bool> speak(QString text) override
    {
        m_desk->spoken.append(text);
        const std::shared_ptr<FakeSpeechDesk> desk = m_desk;
        if (desk->hangs) {
            // The engine keeps a copy of the result awaited here, so that stop() or the destructor
            // can end the utterance with false.
            const SharedResult<bool> utterance;
            m_utterance = utterance;
            co_return co_await utterance;
        }
        // `completes` is read after this turn, so a test may still change it once speak() has been
        // called; `hangs` was read before.
        co_await yieldToEventLoop();
        co_return desk->completes;
    }
    void stop() override
    {
        ++m_desk->stops;
        endUtterance();
    }

private:
    void endUtterance()
    {
        if (m_utterance) {
            SharedResult<bool> utterance = *m_utterance;
            // The member is cleared before the result completes, so a stop() called from the
            // resumed caller finds nothing left to end.
            m_utterance.reset();
            utterance.complete(false);
        }
    }

    std::shared_ptr<FakeSpeechDesk> m_desk;
    std::optional<SharedResult<bool>> m_utterance;
};
} // namespace

std::function<std::unique_ptr<MediaClipPlayback>()> fakeClipPlayback(std::shared_ptr<FakeClipDeck> deck)
{
    return [deck]() -> std::unique_ptr<MediaClipPlayback> { return std::make_unique<FakeClipPlayback>(deck); };
}

std::function<std::unique_ptr<DeviceSpeechEngine>()> fakeSpeechEngine(std::shared_ptr<FakeSpeechDesk> desk)
{
    return [desk]() -> std::unique_ptr<DeviceSpeechEngine> { return std::make_unique<FakeSpeechEngine>(desk); };
}
