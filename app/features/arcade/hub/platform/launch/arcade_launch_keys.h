#pragma once

#include "features/arcade/hub/platform/launch/arcade_stage.h"

#include <QString>

#include <optional>

// Names and texts a ladder stage launch derives from its selection.
namespace arcade_launch_keys {

// "arcade_stage_v2_" + SHA-256 (lower-case hex) of the journal's account scope + "_" + game + "_" +
// level + "_" + stage + "_" + language + "_tier" + tier + "_" + (grade + "_") + (digest, else "bundled").
QString stageCheckpointKey(const QString &scope, const QString &gameId, const ArcadeStage &stage,
                           const QString &language, int challengeTier, std::optional<int> practiceGrade,
                           const std::optional<QString> &contentDigest);
// The memory game's progress record: the stage's checkpoint key + "_timed_v1", else "memory_match".
QString memoryProgressKey(const std::optional<QString> &stageCheckpointKey);
// Where a stage's activities come from, in English or Afrikaans ("af").
QString stageSourceLine(const QString &language, std::optional<int> practiceGrade, bool hasContent,
                        bool contentOfGrade);

} // namespace arcade_launch_keys
