// Reward account documents come from the rewards service: verifying one must never crash, and an
// accepted document must normalise to a text that verifies again to the same snapshot.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap document = value->toMap();
    // Ask for the ids the document names, so that more documents reach the later checks.
    const QString requested = document.value(QStringLiteral("requestedStudentId")).toString();
    const QString tenant = document.value(QStringLiteral("account")).toMap().value(QStringLiteral("scope")).toMap()
                               .value(QStringLiteral("tenantId")).toString();
    try {
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, requested, tenant);
        const QByteArray text = ExactJson::write(snapshot.toJson());
        const std::optional<QVariant> again = ExactJson::parse(text);
        if (!again)
            std::abort();
        const RewardAccountSnapshot reread = RewardAccountSnapshot::fromJson(again->toMap(), requested, tenant);
        if (!(reread == snapshot) || ExactJson::write(reread.toJson()) != text)
            std::abort();
        snapshot.storeItems();
        snapshot.zoraluneUnlocks();
    } catch (const FormatException &) {
    }
    return 0;
}
