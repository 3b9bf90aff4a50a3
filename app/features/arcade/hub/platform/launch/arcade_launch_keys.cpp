/*
 * Builds the storage keys for stage and memory progress, and the line telling the player where a
 * stage's activities come from.
 */
#include "features/arcade/hub/platform/launch/arcade_launch_keys.h"

#include "features/arcade/hub/platform/models/arcade_json_digest.h"

namespace arcade_launch_keys {

QString stageCheckpointKey(const QString &scope, const QString &gameId, const ArcadeStage &stage,
                           const QString &language, int challengeTier, std::optional<int> practiceGrade,
                           const std::optional<QString> &contentDigest)
{
    // Every choice that sets a run apart goes into the key, so changing one starts another
    // checkpoint. Level 2, stage 3 of word_rocket in "af" at tier 1 and grade 4, without a digest,
    // ends in "word_rocket_2_3_af_tier1_4_bundled"; without a grade the "4_" drops out.
    QString key = QStringLiteral("arcade_stage_v2_") + arcade_digest::sha256Hex(scope.toUtf8()) + QLatin1Char('_')
                  + gameId + QLatin1Char('_') + QString::number(stage.level()) + QLatin1Char('_')
                  + QString::number(stage.stage()) + QLatin1Char('_') + language + QStringLiteral("_tier")
                  + QString::number(challengeTier) + QLatin1Char('_');
    if (practiceGrade)
        key += QString::number(*practiceGrade) + QLatin1Char('_');
    return key + contentDigest.value_or(QStringLiteral("bundled"));
}

QString memoryProgressKey(const std::optional<QString> &stageCheckpointKey)
{
    // Extends the stage's key so timed progress stays apart from the checkpoint itself; outside a
    // stage one fixed key serves.
    return stageCheckpointKey ? *stageCheckpointKey + QStringLiteral("_timed_v1") : QStringLiteral("memory_match");
}

QString stageSourceLine(const QString &language, std::optional<int> practiceGrade, bool hasContent,
                        bool contentOfGrade)
{
    const bool af = language == QLatin1String("af");
    // Without a grade only the presence of content counts, and `contentOfGrade` is ignored.
    if (!practiceGrade) {
        if (!hasContent)
            return af ? QStringLiteral("Ingeslote aktiwiteite") : QStringLiteral("Included activities");
        return af ? QStringLiteral("Gepubliseerde aktiwiteite") : QStringLiteral("Published activities");
    }
    const QString grade = QString::number(*practiceGrade);
    // Content of another grade falls through to the general practice line, just like no content.
    if (hasContent && contentOfGrade)
        return af ? QStringLiteral("Graad ") + grade + QStringLiteral(" aktiwiteite")
                  : QStringLiteral("Grade ") + grade + QStringLiteral(" activities");
    return af ? QStringLiteral("Algemene oefening · Graad ") + grade + QStringLiteral(" is nog nie gepubliseer nie")
              : QStringLiteral("General practice · Grade ") + grade + QStringLiteral(" is not published yet");
}

} // namespace arcade_launch_keys
