/*
 * Supplies the factory that makes the support chat's voice: the registered one, or a fallback
 * whose voice only reports that speech is unavailable.
 */
#include "features/support/support_chat_voice.h"

namespace {

// Until the chat is given a speaking voice, a reading ends at once with the general sentence.
class UnavailableVoice final : public SupportChatVoice
{
public:
    std::optional<QString> speakingKey() const override { return std::nullopt; }
    std::optional<QString> statusText() const override { return m_status; }
    QCoro::Task<> toggle(QString, QString, bool, QString, std::optional<QString>) override
    {
        // The status is set before the signal, so a listener that reads statusText() at once sees
        // the new sentence; nothing here clears it later.
        m_status = QStringLiteral("Voice is unavailable. You can still read the answer.");
        Q_EMIT changed();
        co_return;
    }
    void stop() override {}
    void dispose() override {}

private:
    std::optional<QString> m_status;
};

SupportChatVoiceFactory &defaultVoiceFactory()
{
    static SupportChatVoiceFactory s_factory;
    return s_factory;
}

} // namespace

SupportChatVoiceFactory defaultSupportChatVoice()
{
    // An empty factory means none was registered, so registering an empty one brings the fallback
    // back.
    if (defaultVoiceFactory())
        return defaultVoiceFactory();
    return [](std::shared_ptr<SupportChatApi>) -> std::unique_ptr<SupportChatVoice> {
        return std::make_unique<UnavailableVoice>();
    };
}

void setDefaultSupportChatVoice(SupportChatVoiceFactory factory)
{
    defaultVoiceFactory() = std::move(factory);
}

#include "moc_support_chat_voice.cpp"
