/*
 * Keeps ladders in the journal and changes them in three ways: record() adds one finished game,
 * load() replays journal games the ladder has not yet credited, and mergeConfirmed() folds in a
 * server answer. Both writing paths go through updateFactoryCheckpoint() with a callback that
 * parses the record it is handed, so a change builds on that record and not on an earlier read.
 * load() repairs by calling record(), which puts replayed games through the same checks as new
 * ones.
 */
#include "features/arcade/hub/platform/launch/arcade_launch_progress_store.h"

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/exact_json.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace {

std::optional<qint64> storeMetric(const ArcadeGameSession &game, const QString &name)
{
    return ArcadeLaunchProgress::wholeMetric(game, name);
}

// wholeMetric() returns none both for a missing metric and for an unreadable one. This tells them
// apart, because a missing grade or tier has a meaning of its own in sameGradeAndTier().
bool storeMetricAbsent(const ArcadeGameSession &game, const QString &name)
{
    const QVariant value = game.extraMetric(name);
    return !value.isValid() || ExactJson::isNull(value);
}

// Takes the higher star count per stage, so local 3 against incoming 2 stays 3, and appends
// cleared stages that are new after the local ones. More cleared stages can only open more of the
// ladder, so merging two ladders that parse gives one that parses too.
QVariantMap mergedRecord(const ArcadeLaunchProgress &local, const ArcadeLaunchProgress &incoming)
{
    QVariantMap record = local.toRecord();
    QVariantMap stars = record.value(QStringLiteral("stars")).toMap();
    for (auto it = incoming.stars().cbegin(); it != incoming.stars().cend(); ++it)
        stars.insert(it.key(), qlonglong(std::max(local.stars().value(it.key(), 0), it.value())));
    QVariantList passed = record.value(QStringLiteral("passed")).toList();
    for (const QString &key : incoming.passed()) {
        if (!local.passed().contains(key))
            passed.append(key);
    }
    record.insert(QStringLiteral("stars"), stars);
    record.insert(QStringLiteral("passed"), passed);
    return record;
}

} // namespace

ArcadeLaunchProgressStore::ArcadeLaunchProgressStore(ArcadePlatformStore journal, std::optional<int> track,
                                                     int challengeTier, QString language)
    : m_journal(std::move(journal)), m_track(track), m_tier(challengeTier), m_language(std::move(language))
{
}

// Records already saved are found by this exact name; changing its form would make existing
// ladders read as empty.
QString ArcadeLaunchProgressStore::recordName(const QString &gameId) const
{
    return QStringLiteral("arcade_launch_v3_") + gameId + QLatin1Char('_') + QString::number(m_track.value_or(m_tier))
           + QLatin1Char('_') + m_language;
}

bool ArcadeLaunchProgressStore::sameGradeAndTier(const ArcadeGameSession &game) const
{
    const QString grade = QStringLiteral("contentGrade");
    // With a track, grade and language must both match. Without one, the game must carry no grade
    // at all, and its language is not compared.
    if (m_track) {
        if (storeMetric(game, grade) != std::optional<qint64>(*m_track) || game.language() != m_language)
            return false;
    } else if (!storeMetricAbsent(game, grade)) {
        return false;
    }
    const QString tier = QStringLiteral("challengeTier");
    // A game without a tier counts as tier 1. An unreadable tier becomes none, which equals no
    // store's tier, so the game is refused.
    const std::optional<qint64> gameTier = storeMetricAbsent(game, tier) ? std::optional<qint64>(1) : storeMetric(game, tier);
    return gameTier == std::optional<qint64>(m_tier);
}

void ArcadeLaunchProgressStore::checkTrack() const
{
    if (m_track && (*m_track < 1 || *m_track > 10))
        throw FormatException(kInvalidGrade);
}

// Runs before anything is read or written. The kind of error matters: load() skips a game on
// FormatException, while other exceptions end the load.
void ArcadeLaunchProgressStore::checkRecordable(const ArcadeStage &stage, const ArcadeGameSession &game) const
{
    checkTrack();
    if (!sameGradeAndTier(game))
        throw FormatException(kOtherGrade);
    if (game.playerId() != m_journal.playerKey() || !stage.valid())
        throw SessionChangedError();
    // For version 3 memory content the phase is the stage number, and the step counts levels
    // across tiers, five to a tier: tier 2 at level 3 is step (2 - 1) * 5 + 3 = 8.
    if (game.gameId() == QLatin1String("memory_match") && game.contentVersion() == MemoryTimedChallenge::kVersion3) {
        const std::optional<qint64> phase = storeMetric(game, QStringLiteral("memoryTimedPhase"));
        const std::optional<qint64> step = storeMetric(game, QStringLiteral("memoryTimedStep"));
        if (phase != std::optional<qint64>(stage.stage())
            || step != std::optional<qint64>((m_tier - 1) * 5 + stage.level()))
            throw FormatException(kOtherPhase);
    }
}

// Stars and the pass are worked out before the update, so the callback captures plain values and
// does not depend on the game.
QCoro::Task<ArcadeLaunchProgress> ArcadeLaunchProgressStore::record(ArcadeStage stage, ArcadeGameSession game) const
{
    checkRecordable(stage, game);
    const int stars = ArcadeLaunchProgress::completionStars(game);
    const bool passes = ArcadeLaunchProgress::completionPassed(game);
    const QString gameId = game.gameId();
    const QVariantMap written = co_await m_journal.updateFactoryCheckpoint(
        recordName(gameId), [gameId, stage, stars, passes](std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
            const ArcadeLaunchProgress progress = ArcadeLaunchProgress::parse(gameId, current);
            // Tested against the record being updated, since an earlier copy could be out of date
            // by now.
            if (!progress.canPlay(stage))
                throw StateError(kStageLocked);
            QVariantMap record = progress.toRecord();
            QVariantMap starMap = record.value(QStringLiteral("stars")).toMap();
            const int best = std::max(progress.starsOf(stage), stars);
            // A stage without stars must stay out of the map, because parse() rejects a 0. A pass
            // always comes with at least 1 star, so a stage added to the cleared list below also
            // has its entry here.
            if (best > 0)
                starMap.insert(stage.key(), qlonglong(best));
            QVariantList passed = record.value(QStringLiteral("passed")).toList();
            if (passes && !progress.isComplete(stage))
                passed.append(stage.key());
            record.insert(QStringLiteral("stars"), starMap);
            record.insert(QStringLiteral("passed"), passed);
            co_return record;
        });
    // Parsing what was written gives the caller the new ladder and checks it by the same rules as
    // a stored one.
    co_return ArcadeLaunchProgress::parse(gameId, written);
}

QCoro::Task<ArcadeLaunchProgress> ArcadeLaunchProgressStore::load(QString gameId) const
{
    checkTrack();
    ArcadeLaunchProgress progress =
        ArcadeLaunchProgress::parse(gameId, co_await m_journal.factoryCheckpoint(recordName(gameId)));

    const ArcadePlatformSnapshot snapshot = co_await m_journal.load();
    QList<ArcadeGameSession> rounds;
    // Only games of launch version 3 take part in the repair; a game without that metric is passed
    // over.
    for (const ArcadeGameSession &round : snapshot.sessions()) {
        if (round.gameId() == gameId && sameGradeAndTier(round)
            && storeMetric(round, QStringLiteral("launchVersion")) == std::optional<qint64>(3))
            rounds.append(round);
    }
    // The order matters because there is a single pass: a stage opens only after the one before it
    // is credited, and a round met while its stage is locked is not tried again. Rounds with equal
    // times keep their snapshot order.
    std::stable_sort(rounds.begin(), rounds.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });
    for (const ArcadeGameSession &round : rounds) {
        const std::optional<ArcadeStage> stage = ArcadeLaunchProgress::playedStage(round);
        if (!stage || !progress.canPlay(*stage))
            continue;
        // A round already credited changes nothing and is skipped, so a ladder that is up to date
        // is loaded without writing. Stars and clearing are tested apart, as a round may add
        // either one alone.
        const bool better = ArcadeLaunchProgress::completionStars(round) > progress.starsOf(*stage);
        const bool clears = ArcadeLaunchProgress::completionPassed(round) && !progress.isComplete(*stage);
        if (!better && !clears)
            continue;
        // The ladder is replaced by the returned one, so the next round sees the stages this one
        // opened.
        try {
            progress = co_await record(*stage, round);
        } catch (const FormatException &) {
            // A round that does not belong to this ladder (another phase) repairs nothing.
        }
    }
    co_return progress;
}

QCoro::Task<> ArcadeLaunchProgressStore::mergeConfirmed(QString gameId, QVariantMap confirmed) const
{
    checkTrack();
    const QVariant grade = confirmed.value(QStringLiteral("contentGrade"));
    const bool gradeAbsent = !grade.isValid() || ExactJson::isNull(grade);
    // A store with a track needs that same grade in the answer; a store without one needs the
    // grade to be missing or null.
    const bool gradeMatches = m_track ? (ExactJson::isInteger(grade) && grade.toLongLong() == *m_track) : gradeAbsent;
    const QVariant version = confirmed.value(QStringLiteral("version"));
    const QVariant game = confirmed.value(QStringLiteral("game"));
    if (!gradeMatches || !ExactJson::isInteger(version) || version.toLongLong() < 1 || version.toLongLong() > 3
        || game.typeId() != QMetaType::QString || game.toString() != gameId)
        throw FormatException(kInvalidOnline);

    // Versions 2 and 3 both use the second record format. A version 1 answer has no cleared list
    // to copy, and parse() then takes its starred stages as cleared.
    const bool version1 = version.toLongLong() == 1;
    QVariantMap record{{QStringLiteral("format"), version1 ? ArcadeLaunchProgress::kFormatV1 : ArcadeLaunchProgress::kFormatV2},
                       {QStringLiteral("gameId"), gameId},
                       {QStringLiteral("stars"), confirmed.value(QStringLiteral("stars"))}};
    if (!version1)
        record.insert(QStringLiteral("passed"), confirmed.value(QStringLiteral("passed")));
    // Parsed ahead of the update, so a damaged answer throws before the stored ladder is touched.
    const ArcadeLaunchProgress incoming = ArcadeLaunchProgress::parse(gameId, record);

    co_await m_journal.updateFactoryCheckpoint(
        recordName(gameId), [gameId, incoming](std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
            co_return mergedRecord(ArcadeLaunchProgress::parse(gameId, current), incoming);
        });
}
