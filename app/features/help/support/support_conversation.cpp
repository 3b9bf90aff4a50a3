/*
 * Turns the support service's JSON reply into a SupportConversation, or throws a FormatException.
 * fromJson walks the reply from top to bottom and leaves the type checks of text fields to two
 * helpers, one for required and one for optional text. The mode, the message list and each
 * message's role and text must be there; the flags fall back to false and the case may be missing.
 */
#include "features/help/support/support_chat_api.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
[[noreturn]] void badSupportReply(const QString &what)
{
    throw FormatException(QStringLiteral("Support reply: ") + what);
}

// A missing name gives an undefined value, which is not a string and so throws too. An empty
// string passes.
QString requiredSupportText(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        badSupportReply(QStringLiteral("\"%1\" is not a string").arg(name));
    return value.toString();
}

// Absent or null: none.
std::optional<QString> optionalSupportText(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        badSupportReply(QStringLiteral("\"%1\" is neither a string nor null").arg(name));
    return value.toString();
}
} // namespace

SupportConversation SupportConversation::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        badSupportReply(QStringLiteral("not an object"));
    const QJsonObject object = json.toObject();
    SupportConversation conversation;
    conversation.mode = requiredSupportText(object, QStringLiteral("mode"));
    const QJsonValue messages = object.value(QStringLiteral("messages"));
    if (!messages.isArray())
        badSupportReply(QStringLiteral("\"messages\" is not a list"));
    // One bad message rejects the whole reply, so a caller never gets part of a conversation. An
    // empty list is accepted.
    for (const QJsonValue &element : messages.toArray()) {
        if (!element.isObject())
            badSupportReply(QStringLiteral("a message is not an object"));
        const QJsonObject message = element.toObject();
        conversation.messages.append(SupportMessage{requiredSupportText(message, QStringLiteral("role")),
                                                    requiredSupportText(message, QStringLiteral("text")),
                                                    optionalSupportText(message, QStringLiteral("id"))});
    }
    // Only the JSON value true counts: "true" or 1 from a confused service offers nothing.
    conversation.humanAvailable = object.value(QStringLiteral("human_available")) == QJsonValue(true);
    conversation.voiceAvailable = object.value(QStringLiteral("voice_available")) == QJsonValue(true);
    // Missing or null leaves both case fields unset, and so does an object without them; a number
    // or a text such as "open" throws.
    const QJsonValue supportCase = object.value(QStringLiteral("case"));
    if (supportCase.isObject()) {
        conversation.caseId = optionalSupportText(supportCase.toObject(), QStringLiteral("case_id"));
        conversation.caseStatus = optionalSupportText(supportCase.toObject(), QStringLiteral("status"));
    } else if (!supportCase.isUndefined() && !supportCase.isNull()) {
        badSupportReply(QStringLiteral("\"case\" is neither an object nor null"));
    }
    return conversation;
}
