#pragma once

// What the reward document fuzzers share: a fixed configuration, a JSON reader that never throws,
// and the verified accounts the fuzzed documents are checked against.
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QByteArray>
#include <QVariantMap>

namespace reward_fuzz {
// The text's JSON object; empty when the text is not one.
QVariantMap jsonMap(const QByteArray &text);
// Learner "amy" of tenant "t1" under policy "policy-1", with a day streak and two achievements.
const RewardAccountSnapshot &accountWithProgress();
// The same learner owning and wearing a frame, without progress.
const RewardAccountSnapshot &accountWithFrame();
} // namespace reward_fuzz
