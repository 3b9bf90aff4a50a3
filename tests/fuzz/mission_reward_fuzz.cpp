// Issued missions and their finish answers come from the rewards service: reading one must never
// crash, an accepted mission must read back from its stored form, and an accepted receipt never
// awards past the mission caps.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Every mission parse here asks for this id and plainMission() is issued under it, so a fuzzed
// answer that names another session does not match the request.
const QString kSessionId = QStringLiteral("mission-session-1");

QVariantMap missionFuzzSelection(const QString &game, qlonglong band, const QString &version)
{
    return {{"game", game}, {"language", "en"}, {"band", band}, {"contentVersion", version}};
}

const QVariantMap &plainSelection()
{
    static const QVariantMap selection = missionFuzzSelection("word_rocket", 2, "arcade-missions-v1");
    return selection;
}

// A second selection, with another game, band and content version, so that the same fuzzed answer
// is also read as a mission it may not have been issued for.
const QVariantMap &cognitiveSelection()
{
    static const QVariantMap selection = missionFuzzSelection("space_scan", 5, "arcade-cognitive-v2");
    return selection;
}

// The issued mission that fuzzed finish answers are parsed against. It is built on the first call
// and then shared, so its parsing cost is paid once and not for each input.
const ArcadeRewardSession &plainMission()
{
    static const ArcadeRewardSession session = [] {
        const RewardAccountSnapshot &account = reward_fuzz::accountWithFrame();
        QVariantList trials;
        for (int i = 0; i < ArcadeRewardSession::kTrialCount; ++i)
            trials.append(QVariantMap{{"trialId", QStringLiteral("trial_%1").arg(i)},
                                      {"prompt", "Which word?"},
                                      {"options", QVariantList{"moon", "star"}},
                                      {"sequence", QVariantList{}},
                                      {"answer", "star"}});
        // The account fields are copied from the same snapshot that parse receives, and the
        // content fingerprint is hashed over the very selection and trials stored beside it.
        // Changing a trial above therefore keeps the document consistent, while a fingerprint
        // written out by hand would not.
        const QVariantMap answer{
            {"sessionId", kSessionId},
            {"accountId", account.accountId()},
            {"schemeId", account.schemeId()},
            {"migrationId", account.migrationId()},
            {"policyFingerprint", *account.policyFingerprint()},
            {"producerPolicyFingerprint", ArcadeRewardSession::kProducerPolicyFingerprint},
            {"issuedAtMs", qlonglong(1)},
            {"expiresAtMs", qlonglong(2)},
            {"selection", plainSelection()},
            {"trials", trials},
            {"contentFingerprint", contentHash(QVariantMap{{"selection", plainSelection()}, {"trials", trials}})}};
        return ArcadeRewardSession::parse(answer, account, QStringLiteral("scope"), plainSelection(), kSessionId);
    }();
    return session;
}

// Reads the answer as a mission for the given selection and, if it is accepted, reads the
// mission's own JSON again. A FormatException counts as an ordinary refusal; a broken promise
// aborts, which the fuzzer reports as a crash.
void readAsMission(const QVariantMap &answer, const QVariantMap &selection)
{
    try {
        const ArcadeRewardSession session =
            ArcadeRewardSession::parse(answer, reward_fuzz::accountWithFrame(), QStringLiteral("scope"), selection, kSessionId);
        // The second read passes a different owner scope on purpose. The documents must still be
        // equal while ownerScope() becomes "other", which shows that the scope comes from the
        // caller and is not carried in the stored document.
        const ArcadeRewardSession again =
            ArcadeRewardSession::parse(session.toJson(), reward_fuzz::accountWithFrame(), QStringLiteral("other"), selection, kSessionId);
        if (again.document() != session.document() || again.ownerScope() != QLatin1String("other")
            || session.trials().size() != ArcadeRewardSession::kTrialCount)
            std::abort();
        // An accepted mission may still throw TypeError when its trials are turned into issued
        // ones, and that is tolerated. If the call does return, it must give exactly kTrialCount
        // trials.
        try {
            if (session.issuedTrials().size() != ArcadeRewardSession::kTrialCount)
                std::abort();
        } catch (const TypeError &) {
        }
    } catch (const FormatException &) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap answer = value->toMap();
    readAsMission(answer, plainSelection());
    readAsMission(answer, cognitiveSelection());
    // An accepted receipt may hold at most 4 xp and 9000 Revez units, and its account may not be
    // older than the one it was checked against. That account is at revision 5, so a receipt with
    // revision 5 passes and one with revision 4 aborts.
    try {
        const ArcadeRewardResult result = ArcadeRewardResult::parse(answer, reward_fuzz::accountWithFrame(), plainMission(), QStringLiteral("amy"));
        if (result.xp() > 4 || result.revezUnits() > 9000 || result.account().revision() < reward_fuzz::accountWithFrame().revision())
            std::abort();
    } catch (const FormatException &) {
    }
    return 0;
}
