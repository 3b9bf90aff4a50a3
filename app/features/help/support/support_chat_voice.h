#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SupportChatApi;
class YarlaAnswerVoice;

// What the support chat reads answers aloud with: one answer at a time, by the device's voice or
// the service's. Only the newest request acts on its result.
class SupportChatVoice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The chat's key of the answer being read.
    virtual std::optional<QString> speakingKey() const = 0;
    // The last failure to show under the conversation.
    virtual std::optional<QString> statusText() const = 0;
    // Reads the answer, or stops it when `key` is the one being read; ends when the reading ends
    // and never throws.
    virtual QCoro::Task<> toggle(QString key, QString text, bool useServiceVoice, QString language,
                                 std::optional<QString> messageId) = 0;
    virtual void stop() = 0;
    // Stops for good; nothing is announced afterwards.
    virtual void dispose() = 0;

Q_SIGNALS:
    void changed();
};

// Makes the chat's voice over the chat's own client.
using SupportChatVoiceFactory = std::function<std::unique_ptr<SupportChatVoice>(std::shared_ptr<SupportChatApi>)>;

// The chat's voice reading through `voice`.
std::unique_ptr<SupportChatVoice> supportChatAnswerVoice(std::unique_ptr<YarlaAnswerVoice> voice);

// The voice every chat gets unless told otherwise: the device's voices and the service's clips
// fetched through the chat's client.
SupportChatVoiceFactory defaultSupportChatVoice();
void setDefaultSupportChatVoice(SupportChatVoiceFactory factory);
