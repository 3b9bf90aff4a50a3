// Feeds arbitrary bytes, as the support service might answer, through the JSON reader into the
// conversation reader.
#include "features/help/support/support_chat_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed JSON gives a document that is neither object nor array, so the reader receives a
    // null value. Bad input thus still exercises fromJson() and does not end the run early.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object())
                           : document.isArray()  ? QJsonValue(document.array())
                                                 : QJsonValue();
    // An AppException is an accepted refusal. Any other exception leaves this function and stops
    // the fuzzer as a failure.
    try {
        const SupportConversation conversation = SupportConversation::fromJson(value);
        for (const SupportMessage &message : conversation.messages)
            (void)message.text.size();
    } catch (const AppException &) {
    }
    return 0;
}
