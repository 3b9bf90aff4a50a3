/*
 * Turns finished rounds and whole assessments into the ordered JSON items that wait in the
 * learning queue. learningObservation builds the item of a single round, with overrides replacing
 * some of its values. batteryObservation lists and sums an assessment's modules, has
 * learningObservation build the base from the first module, and then sets the times and totals of
 * the whole check. Neither touches the journal; the "kind" and "id" they set form the key under
 * which an item is queued.
 */
#include "features/arcade/hub/platform/services/arcade_platform_store.h"

#include "features/arcade/hub/platform/services/arcade_store_journal_access.h"
#include "features/arcade/hub/platform/models/arcade_time.h"

namespace {

// Fetches a metric that a ladder round must have. A missing one throws, so no observation with
// half a stage can be queued.
QVariant stageMetric(const ArcadeGameSession &round, const char *name)
{
    const QVariant value = round.extraMetric(QString::fromLatin1(name));
    if (!value.isValid())
        throw FormatException(arcade_store_detail::kRoundMismatch);
    return value;
}

} // namespace

OrderedJsonObject ArcadePlatformStore::learningObservation(const ArcadeGameSession &round,
                                                          const ArcadeLearningOverrides &overrides)
{
    // Decides the kind from the game id after overrides, so an assessment stored under one of
    // these ids becomes a "check" whatever its first module was. All other ids give "practice".
    static const QStringList checkGames = {QStringLiteral("quick_reading_check"), QStringLiteral("memory_check"),
                                           QStringLiteral("attention_profile"), QStringLiteral("maths_profile")};
    const QString id = overrides.id.value_or(round.sessionId());
    const QString gameId = overrides.gameId.value_or(round.gameId());
    OrderedJsonObject observation;
    observation.insert(QStringLiteral("id"), id);
    observation.insert(QStringLiteral("kind"),
                       checkGames.contains(gameId) ? QStringLiteral("check") : QStringLiteral("practice"));
    observation.insert(QStringLiteral("gameId"), gameId);
    observation.insert(QStringLiteral("startedAt"), ArcadeTimeText::write(round.startedAt()));
    observation.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(round.completedAt()));
    // Counts are cast to qlonglong so that they enter the JSON as whole numbers of one QVariant
    // type.
    observation.insert(QStringLiteral("durationMs"), qlonglong(round.durationMs()));
    observation.insert(QStringLiteral("difficulty"), qlonglong(round.difficulty()));
    observation.insert(QStringLiteral("language"), round.language());
    observation.insert(QStringLiteral("correct"), qlonglong(round.correct()));
    observation.insert(QStringLiteral("incorrect"), qlonglong(round.incorrect()));
    observation.insert(QStringLiteral("attempts"), qlonglong(round.attempts()));
    // The protocol is the round's measurement version unless a caller names another, as
    // batteryObservation does with the assessment's protocol version.
    observation.insert(QStringLiteral("protocol"), overrides.protocol.value_or(round.measurementVersion()));
    observation.insert(QStringLiteral("adaptive"), round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 1));
    // The stage block is added for launch versions 1 and 2. A round with another version, or none,
    // gets no "arcadeStage" and needs no level or stage.
    if (round.extraMetricIs(QStringLiteral("launchVersion"), 1) || round.extraMetricIs(QStringLiteral("launchVersion"), 2)) {
        OrderedJsonObject stage;
        // The metric is read as a double and stored as a whole number, so 2.0 is written as 2.
        stage.insert(QStringLiteral("version"), qlonglong(round.extraMetric(QStringLiteral("launchVersion")).toDouble()));
        stage.insert(QStringLiteral("level"), stageMetric(round, "launchLevel"));
        stage.insert(QStringLiteral("stage"), stageMetric(round, "launchStage"));
        const QVariant grade = round.extraMetric(QStringLiteral("grade"));
        // Unlike level and stage, the grade may be missing, and the field is then left out.
        if (grade.isValid())
            stage.insert(QStringLiteral("grade"), grade);
        stage.insert(QStringLiteral("completed"), round.extraMetricIs(QStringLiteral("stageComplete"), 1));
        stage.insert(QStringLiteral("revezUnits"), qlonglong(round.revezEarnedUnits()));
        stage.insert(QStringLiteral("rewardConfirmed"), round.extraMetricIs(QStringLiteral("rewardConfirmed"), 1));
        observation.insert(QStringLiteral("arcadeStage"), QVariant::fromValue(stage));
    }
    // A round without a measured accuracy has no such field, which keeps "not measured" apart from
    // an accuracy of 0.
    if (const std::optional<double> accuracy = round.measuredAccuracy())
        observation.insert(QStringLiteral("accuracy"), *accuracy);
    observation.insert(QStringLiteral("contentVersion"), round.contentVersion());
    // Both pack fields come from the same optional pack, so they appear together or not at all.
    if (round.pack()) {
        observation.insert(QStringLiteral("packId"), round.pack()->packId);
        observation.insert(QStringLiteral("packRunId"), round.pack()->packSessionId);
    }
    if (overrides.modules)
        observation.insert(QStringLiteral("modules"), *overrides.modules);
    return observation;
}

// Sums the modules' counts while listing them: modules with 8 correct of 10 attempts and 5 of 5
// give 13 correct and 15 attempts. The check needs at least one module, since constFirst must not
// be called on an empty list.
OrderedJsonObject ArcadePlatformStore::batteryObservation(const ArcadeAssessmentResult &check)
{
    QVariantList modules;
    qint64 correct = 0;
    qint64 incorrect = 0;
    qint64 attempts = 0;
    for (const ArcadeGameSession &module : check.modules()) {
        OrderedJsonObject entry;
        entry.insert(QStringLiteral("gameId"), module.gameId());
        entry.insert(QStringLiteral("correct"), qlonglong(module.correct()));
        entry.insert(QStringLiteral("incorrect"), qlonglong(module.incorrect()));
        entry.insert(QStringLiteral("attempts"), qlonglong(module.attempts()));
        entry.insert(QStringLiteral("difficulty"), qlonglong(module.difficulty()));
        entry.insert(QStringLiteral("language"), module.language());
        entry.insert(QStringLiteral("protocol"), module.measurementVersion());
        entry.insert(QStringLiteral("contentVersion"), module.contentVersion());
        // Written for modules that have a median; the others omit the field and do not report 0.
        if (module.reactionTimeMedian())
            entry.insert(QStringLiteral("reactionTimeMedian"), *module.reactionTimeMedian());
        modules.append(QVariant::fromValue(entry));
        correct += module.correct();
        incorrect += module.incorrect();
        attempts += module.attempts();
    }
    // The overrides replace id, game id and protocol and add the module list. Difficulty,
    // language, content version, the adaptive flag and any accuracy, stage or pack fields remain
    // those of the first module.
    OrderedJsonObject observation = learningObservation(
        check.modules().constFirst(),
        ArcadeLearningOverrides{check.resultId(), check.assessmentId(), check.protocolVersion(), modules});
    // Sets again the fields that learningObservation filled from the first module alone, so this
    // has to come after that call. The duration is the assessment's own value, not a sum over the
    // modules.
    observation.insert(QStringLiteral("startedAt"), ArcadeTimeText::write(check.startedAt()));
    observation.insert(QStringLiteral("completedAt"), ArcadeTimeText::write(check.completedAt()));
    observation.insert(QStringLiteral("durationMs"), qlonglong(check.durationMs()));
    observation.insert(QStringLiteral("correct"), qlonglong(correct));
    observation.insert(QStringLiteral("incorrect"), qlonglong(incorrect));
    observation.insert(QStringLiteral("attempts"), qlonglong(attempts));
    return observation;
}
