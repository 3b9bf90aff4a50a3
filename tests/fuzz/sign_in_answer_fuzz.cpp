// Feeds arbitrary bytes, as a sign-in endpoint might answer, through the HTTP answer decoding and
// the readers of sign-in answers and their credentials.
#include "backend/api/auth_answer.h"
#include "platform/auth/sign_in_credential.h"
#include "platform/http_client_codec.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {
// Looks up one credential under several possible keys. An empty result is allowed, but any text
// that is returned must pass isTokenText(); InvalidSignInAnswerException is the expected way to
// refuse.
void readCredential(const QJsonObject &answer, std::initializer_list<const char *> keys)
{
    try {
        const QString credential = sign_in_credential::firstOf(answer, keys);
        if (!credential.isEmpty() && !sign_in_credential::isTokenText(credential))
            __builtin_trap();
    } catch (const InvalidSignInAnswerException &) {
    }
}

void readAnswer(const QJsonObject &answer)
{
    // This try block ends before the credential reads below, so they still run on an answer that
    // readAuthAnswer() refuses.
    try {
        const AuthSession session = api::readAuthAnswer(answer, QStringLiteral("anna-marie.smith@x.test"));
        if (!session.token.isEmpty() && !sign_in_credential::isTokenText(session.token))
            __builtin_trap();
    } catch (const InvalidSignInAnswerException &) {
    }
    readCredential(answer, {"kestrovaJwt", "token"});
    readCredential(answer, {"access_token", "accessToken"});
    readCredential(answer, {"refresh_token", "refreshToken"});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QVariant decoded = decodeHttpBody(body, HttpResponseType::json);
    // Only a decoded JSON object reaches the answer readers. Any other result skips them, and the
    // body still goes through the plain text checks below.
    if (decoded.typeId() == QMetaType::QJsonValue) {
        const QJsonValue value = decoded.toJsonValue();
        if (value.isObject())
            readAnswer(value.toObject());
    }
    // The same body is decoded a second time as plain text, whether or not it was JSON, because
    // the log and header checks work on text.
    const QString text = decodeHttpBody(body, HttpResponseType::plain).toString();
    const QString logged = loggableServerText(text);
    for (const QChar c : logged) {
        // Nothing that could start a new log line may survive.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            __builtin_trap();
    }
    // However long the body is, its loggable form may take up at most 203 UTF-16 units: 203 passes
    // and 204 traps.
    if (logged.size() > 203)
        __builtin_trap();
    (void)isSafeHeaderText(text);
    return 0;
}
