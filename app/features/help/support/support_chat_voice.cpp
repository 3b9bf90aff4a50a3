/*
 * Adapts YarlaAnswerVoice to the SupportChatVoice interface and keeps the process-wide factory
 * that chats get their voice from. AnswerVoice passes calls on to the voice it owns and repeats
 * its changed signal as its own. A factory set through setDefaultSupportChatVoice is preferred;
 * otherwise the built-in one fetches service clips through the given client.
 */
#include "features/help/support/support_chat_voice.h"

#include "features/help/support/yarla_answer_voice.h"

namespace {

class AnswerVoice final : public SupportChatVoice
{
public:
    explicit AnswerVoice(std::unique_ptr<YarlaAnswerVoice> voice) : m_voice(std::move(voice))
    {
        connect(m_voice.get(), &YarlaAnswerVoice::changed, this, &SupportChatVoice::changed);
    }

    std::optional<QString> speakingKey() const override { return m_voice->speakingKey(); }
    std::optional<QString> statusText() const override { return m_voice->statusText(); }
    QCoro::Task<> toggle(QString key, QString text, bool useServiceVoice, QString language,
                         std::optional<QString> messageId) override
    {
        return m_voice->toggle(std::move(key), std::move(text), useServiceVoice, std::move(language), std::move(messageId));
    }
    void stop() override { m_voice->stop(); }
    void dispose() override
    {
        // Cut before the inner dispose(), so that a signal sent during it does not reach the chat.
        disconnect(m_voice.get(), nullptr, this, nullptr);
        m_voice->dispose();
    }

private:
    std::unique_ptr<YarlaAnswerVoice> m_voice;
};

SupportChatVoiceFactory &defaultVoiceFactory()
{
    static SupportChatVoiceFactory s_factory;
    return s_factory;
}

} // namespace

std::unique_ptr<SupportChatVoice> supportChatAnswerVoice(std::unique_ptr<YarlaAnswerVoice> voice)
{
    return std::make_unique<AnswerVoice>(std::move(voice));
}

SupportChatVoiceFactory defaultSupportChatVoice()
{
    // The choice is made at this call: a factory handed out earlier does not follow a later
    // change, and setting an empty one brings back the built-in voice.
    if (defaultVoiceFactory())
        return defaultVoiceFactory();
    return [](std::shared_ptr<SupportChatApi> api) {
        return supportChatAnswerVoice(std::make_unique<YarlaAnswerVoice>(std::make_unique<YarlaCloudSpeech>(std::move(api))));
    };
}

void setDefaultSupportChatVoice(SupportChatVoiceFactory factory)
{
    defaultVoiceFactory() = std::move(factory);
}

#include "moc_support_chat_voice.cpp"
