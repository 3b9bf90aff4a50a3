// Feeds arbitrary text as a stored mission attempt journal value and as the main and node tokens
// to the journal's record and owner readers; nothing may throw out of a read.
#include "features/family/zori_hub/zori_attempt_records.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qint64 now = 1700000000000;
    for (const QVariantMap &record : ZoriAttemptRecords::recordsOf(text, now))
        (void)ZoriAttemptRecords::validId(record.value(QStringLiteral("sessionId")).toString());
    if (const auto claims = ZoriAttemptRecords::ownerClaimsOfTokens(text, std::nullopt))
        (void)ZoriAttemptRecords::journalKey(ZoriAttemptOwner{claims->user, claims->sessionId, text},
                                             claims->tenant);
    (void)ZoriAttemptRecords::ownerClaimsOfTokens(std::nullopt, text);
    (void)ZoriAttemptRecords::activityKey(QVariantMap{{QStringLiteral("kind"), QStringLiteral("arcade_practice")},
                                                      {QStringLiteral("game"), text}});
    return 0;
}
