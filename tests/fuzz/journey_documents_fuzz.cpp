// Journey rules, unlock lists and source documents come from the rewards service or the device's
// cache: reading one must never crash, resolving rules never fails, and whatever is accepted reads
// back the same from its cached text.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/source_achievements.h"
#include "features/rewards/ledger/zoralune_progress.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Built on the first call and shared by reference afterwards, so each resolveRules call in the run
// gets the same fallback list.
const QList<ZoraluneRule> &fuzzBuiltInRules()
{
    static const QList<ZoraluneRule> rules = [] {
        QList<ZoraluneRule> list;
        for (int n = 0; n < 3; ++n) {
            // The rules come out as built-0, built-1 and built-2 with xp 0, 100 and 200. All have
            // order 0, so inputs also meet rules that tie on order.
            list.append(ZoraluneRule::fromJson(QVariantMap{
                {QStringLiteral("id"), QStringLiteral("built-%1").arg(n)},
                {QStringLiteral("rewardId"), QStringLiteral("reward-%1").arg(n)},
                {QStringLiteral("xp"), qlonglong(100 * n)},
                {QStringLiteral("order"), qlonglong(0)},
                {QStringLiteral("active"), true},
                {QStringLiteral("celebrate"), true},
                {QStringLiteral("rewardType"), QStringLiteral("BADGE")},
                {QStringLiteral("title"), QStringLiteral("Built in")},
                {QStringLiteral("description"), QString()},
                {QStringLiteral("popupTitle"), QString()},
                {QStringLiteral("popupMessage"), QString()},
            }));
        }
        return list;
    }();
    return rules;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value)
        return 0;

    // Stands outside any try: resolving must accept every JSON value, even a number or a string,
    // and an exception here ends the run.
    const QList<ZoraluneRule> resolved = ZoraluneProgress::resolveRules(*value, fuzzBuiltInRules());
    // Input may add rules but never shrink the list below the three built-in ones.
    if (resolved.size() < fuzzBuiltInRules().size())
        std::abort();
    // Resolving must be stable: the cached text, resolved against the same built-in rules, has to
    // give an equal list, or rules would change between a fresh answer and its cached copy.
    const std::optional<QVariant> cached = ExactJson::parse(ZoraluneProgress::rulesCacheText(resolved).toUtf8());
    if (!cached || !(ZoraluneProgress::resolveRules(*cached, fuzzBuiltInRules()) == resolved))
        std::abort();

    // The same input is now read as an unlock list and combined with the rules resolved from it. A
    // FormatException ends just this step, so the source reading below still runs. The results are
    // dropped; the calls only have to finish.
    try {
        const QList<ZoraluneUnlock> unlocks = ZoraluneProgress::parseUnlocks(*value);
        const ZoraluneProgress progress(0, resolved, unlocks);
        progress.journey();
        progress.pending({});
    } catch (const FormatException &) {
    }

    // The source reader takes a map, so other JSON types stop here.
    if (value->typeId() == QMetaType::QVariantMap) {
        try {
            const SourceAchievements source = SourceAchievements::parse(value->toMap(), reward_fuzz::accountWithProgress());
            for (const SourceAchievement &achievement : source.achievements())
                achievement.sourceLabel();
        } catch (const FormatException &) {
        }
    }
    return 0;
}
