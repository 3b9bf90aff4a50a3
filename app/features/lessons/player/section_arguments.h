#pragma once

#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// A section's reward attempt travels between screens inside the route arguments as this type,
// under the key "rewardAttempt"; every screen passing it on hands over the same QVariant.
Q_DECLARE_METATYPE(std::shared_ptr<SpellingRewardAttempt>)
// The lesson player's save of a section, under the key "onSectionCompleted": the section screen
// calls it when it finishes and shows the feedback it gives.
Q_DECLARE_METATYPE(SectionSubmitAction)

// The route arguments of a section screen as a map: a QVariantMap, or a QJsonObject converted;
// anything else is the empty map.
QVariantMap sectionArgumentsOf(const QVariant &arguments);

// The reward attempt under "rewardAttempt"; null when there is none or it is of another type.
std::shared_ptr<SpellingRewardAttempt> rewardAttemptOf(const QVariantMap &arguments);

// Wraps `attempt` for the "rewardAttempt" argument.
QVariant rewardAttemptArgument(std::shared_ptr<SpellingRewardAttempt> attempt);

// The save under "onSectionCompleted"; empty when there is none or it is of another type.
SectionSubmitAction sectionCompletedOf(const QVariantMap &arguments);

// Wraps `action` for the "onSectionCompleted" argument.
QVariant sectionCompletedArgument(SectionSubmitAction action);
