#pragma once

#include "core/app_exception.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

// One message of a support conversation, as the service sent it.
struct SupportMessage
{
    // "user", "assistant", "human"; anything else is plain support text.
    QString role;
    QString text;
    // Only answers with an id can be spoken by the service.
    std::optional<QString> id;
};

// The whole conversation as the support service returns it with every answer.
struct SupportConversation
{
    // "AI" while the automated guide answers; anything else: human support.
    QString mode;
    // Oldest first.
    QList<SupportMessage> messages;
    bool humanAvailable = false;
    bool voiceAvailable = false;
    std::optional<QString> caseId;
    std::optional<QString> caseStatus;

    // Throws FormatException when the reply lacks a required field or has one of the wrong type.
    static SupportConversation fromJson(const QJsonValue &json);
};

// A failure of the support client, with a sentence ready to show.
class SupportChatException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("SupportChatException: ") + message(); }
};

// Where the device's guest credential for the support service is kept.
class SupportSessionStore
{
public:
    virtual ~SupportSessionStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
};

// The guest credential in the platform keychain. A keychain that cannot be read fails the read:
// taking it for "nothing stored" would replace the device's conversation with a new one.
class SecureSupportSessionStore final : public SupportSessionStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
};

struct SupportChatLimits
{
    // The wait for an answer's status and headers, then for the rest of its body.
    std::chrono::milliseconds headers{20000};
    std::chrono::milliseconds body{20000};
    // A spoken answer, from sending to its last byte.
    std::chrono::milliseconds speech{30000};
};

// The one client of the support service, under the device's guest credential. Every failure it
// detects is a SupportChatException; failures of the session store pass through unchanged.
// The client may be destroyed while its requests run: they then fail.
class SupportChatApi
{
public:
    static constexpr qint64 maxSpeechBytes = 4 * 1024 * 1024;

    explicit SupportChatApi(std::shared_ptr<SupportSessionStore> store = nullptr, SupportChatLimits limits = {});
    ~SupportChatApi();
    SupportChatApi(const SupportChatApi &) = delete;
    SupportChatApi &operator=(const SupportChatApi &) = delete;

    QCoro::Task<SupportConversation> open();
    QCoro::Task<SupportConversation> refresh();
    // `action`: "chat", "report", "human" or "ai"; `requestId` stays the same for a message's retries.
    QCoro::Task<SupportConversation> send(QString text, QString action, QString requestId);
    // A new guest credential, and with it a new conversation.
    QCoro::Task<SupportConversation> newConversation();
    // The answer `messageId` spoken as an MP3 clip; `language` is "auto", "en" or "af".
    QCoro::Task<QByteArray> speech(QString messageId, QString language);
    void cancelSpeech();
    // Ends the client: every later call fails.
    void close();

    // The key the guest credential of `origin` is kept under; none when `origin` is not a bare
    // https origin.
    static std::optional<QString> sessionKeyFor(const QString &origin);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// 32 bytes of the system's secure random source as 64 lower-case hex digits.
QString newSupportRequestId();
