// Feeds arbitrary token text (as read back from secure storage) through the payload decoder and
// the claim checks.
#include "core/app_config.h"
#include "backend/auth/jwt_claim_validator.h"
#include "platform/auth/jwt_claims.h"

#include <cstddef>
#include <cstdint>

// The validator's default configuration reads the build settings; the fuzzer has none.
QString AppConfig::cloudApiOrigin()
{
    return QStringLiteral("https://cloud.example.test");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const QJsonObject claims = JwtUtils::decodePayload(token);
        for (auto it = claims.begin(); it != claims.end(); ++it)
            (void)JwtUtils::secondsClaim(it.value());
    } catch (const AppException &) {
    }
    try {
        JwtClaimValidator(AuthConfig::dev()).validate(token);
    } catch (const AppException &) {
    }
    if (const std::optional<QJsonObject> claims = jwt::decodeClaims(token))
        (void)jwt::scopeOfClaims(*claims);
    return 0;
}
