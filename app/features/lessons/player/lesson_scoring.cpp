/*
 * Turns the result rows of a finished lesson into accuracy, XP and summary rows, and copies a
 * recorded award to Firestore. The run reads the scores first, then stores the XP award for a
 * learner without a reward account; whether that store recorded anything decides if streak,
 * bonuses, story unlock and achievements follow. One progress row is filled in along the way and
 * saved near the end, before the award is sent out. The player is held through a weak pointer
 * because it may vanish at a wait, while the database steps go on without it.
 */
#include "features/lessons/player/lesson_scoring.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/local_database.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/progress_rows.h"
#include "data/database/result_rows.h"
#include "data/database/db_values.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/gamification_service.h"
#include "features/rewards/ledger/story_unlock_service.h"
#include "features/lessons/lesson_xp/lesson_xp.h"
#include "features/lessons/player/lesson_launch_refresh.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "data/models/student_result_metrics.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {
// Firestore limits a document id to 1500 bytes of UTF-8, so the limit is compared with the encoded
// size, not with the number of characters.
constexpr qsizetype kLessonMirrorMaxIdBytes = 1500;

double lessonScoringClampPercent(double value)
{
    // NaN needs its own branch: its comparisons are all false, so std::clamp would hand it back
    // unchanged. Other values are limited, -5 to 0 and 130 to 100.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 100.0);
}

// Halves away from zero.
qint64 lessonScoringRound(double value)
{
    return qint64(std::round(value));
}


// Throws for an id that is too long. 600 characters of three bytes each make 1800 bytes and are
// refused, although the string length is far below the limit.
void lessonMirrorCheckIdLength(const QString &id)
{
    if (id.toUtf8().size() > kLessonMirrorMaxIdBytes)
        throw FirebaseException(QStringLiteral("cloud_firestore"), QStringLiteral("invalid-argument"),
                                QStringLiteral("A document id is longer than 1500 bytes."));
}
} // namespace

QString formatImprovementLabel(std::optional<double> previousAccuracyPercent, double accuracyPercent)
{
    if (!previousAccuracyPercent)
        return QStringLiteral("new baseline");
    // Both values are clamped before the subtraction and the difference is rounded last: 62.4 then
    // 80.1 gives 17.7 and "+18%". A rise from 80.0 to 80.3 rounds to 0 and reads "no gain", as a
    // loss does.
    const qint64 gain =
        lessonScoringRound(lessonScoringClampPercent(accuracyPercent) - lessonScoringClampPercent(*previousAccuracyPercent));
    return gain > 0 ? QStringLiteral("+%1%").arg(gain) : QStringLiteral("no gain");
}

QString lessonSectionLabel(const QString &type)
{
    // The trimmed lower-case key serves the comparisons below, so " SPELLING " still finds its
    // label. The fallback works on the original text instead and keeps its capitals.
    const QString key = type.trimmed().toLower();
    if (key == QLatin1String("comprehension"))
        return QStringLiteral("Comprehension");
    if (key == QLatin1String("spelling"))
        return QStringLiteral("Spelling");
    if (key == QLatin1String("ticket"))
        return QStringLiteral("Ticket");
    if (key == QLatin1String("perceptual_spelling"))
        return QStringLiteral("Perceptual Spelling");
    if (key == QLatin1String("perceptual_spelling_adv"))
        return QStringLiteral("Perceptual Spelling Adv");
    // Skipping empty parts guarantees that each word has a first character for the loop below. A
    // type of underscores alone gives no words and an empty label.
    QStringList words = QString(type).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QCoro::Task<> mirrorLessonXpToFirestore(int xp, std::optional<double> previousAccuracyPercent, QString sessionId,
                                        QString studentSlug, double accuracyPercent)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    // Both ids become Firestore document names, which cannot be empty, and zero XP would change no
    // total. These cases end without a log line.
    if (slug.isEmpty() || session.isEmpty() || xp == 0)
        co_return;
    QString failure;
    try {
        if (co_await RewardAccountStore::instance().isBlocked(slug))
            co_return;
        // The award document sits below the learner's progress document, as
        // student_progress/<slug>/lesson_awards/<session>. The session id in the path is what
        // makes a second mirror of the same session find the first.
        const QStringList progressPath{QStringLiteral("student_progress"), slug};
        const QStringList awardPath = progressPath + QStringList{QStringLiteral("lesson_awards"), session};
        // Outside ids that cannot name exactly this document stop here, before anything is sent.
        lessonMirrorCheckIdLength(slug);
        lessonMirrorCheckIdLength(session);
        FirebaseFirestore::checkDocumentPath(awardPath);
        const double accuracy = lessonScoringClampPercent(accuracyPercent);
        // A missing previous accuracy is passed as a null value, which keeps a first lesson apart
        // from an earlier one that scored 0 percent.
        const QVariant previous = previousAccuracyPercent ? QVariant(lessonScoringClampPercent(*previousAccuracyPercent))
                                                          : QVariant::fromValue(nullptr);
        // Firestore may run a transaction body again when documents change under it, so the totals
        // are computed from reads made inside it. Capturing by reference works because this frame
        // waits for the transaction to end.
        co_await FirebaseFirestore::instance().runTransaction([&](FirestoreTransaction &transaction) -> QCoro::Task<> {
            // An existing award document means this session's XP is already in the totals. Leaving
            // before the writes keeps a repeated call from adding it twice.
            if (co_await transaction.get(awardPath))
                co_return;
            // This read has to stay above both writes, since Firestore transactions want all reads
            // first. A learner without a progress document starts from an empty map.
            const std::optional<FirestoreDocument> progress = co_await transaction.get(progressPath);
            const QVariantMap data = progress ? progress->data : QVariantMap();
            const qint64 total = LocalDatabase::asInt(data.value(QStringLiteral("xp_total")));
            const qint64 lessonTotal = LocalDatabase::asInt(data.value(QStringLiteral("xp_lesson_total")));
            transaction.setMerge(awardPath,
                                 {{QStringLiteral("studentSlug"), slug},
                                  {QStringLiteral("sessionId"), session},
                                  {QStringLiteral("xp_awarded"), qint64(xp)},
                                  {QStringLiteral("accuracy_percent"), accuracy},
                                  {QStringLiteral("previous_accuracy_percent"), previous}},
                                 {QStringLiteral("awardedAt")});
            // Written in the same transaction as the award document, so neither exists without the
            // other. With a stored total of 480 and an award of 35, xp_total becomes 515.
            transaction.setMerge(progressPath,
                                 {{QStringLiteral("student_slug"), slug},
                                  {QStringLiteral("xp_total"), dbvalues::saturatingAdd(total, xp)},
                                  {QStringLiteral("xp_lesson_total"), dbvalues::saturatingAdd(lessonTotal, xp)},
                                  {QStringLiteral("last_lesson_accuracy_percent"), accuracy},
                                  {QStringLiteral("last_session_id"), session}},
                                 {QStringLiteral("updatedAt")});
        });
    } catch (const AppException &error) {
        failure = error.toString();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The error ends here as a warning and is not rethrown, so a cloud failure cannot undo or
    // interrupt the scoring that awaited this mirror.
    if (!failure.isEmpty())
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Firestore lesson XP mirror failed for ") + slug + QStringLiteral(": ") + failure;
}

LessonScoring::LessonScoring(VaduZizovuController &player)
    : m_player(player)
{
}

QCoro::Task<LessonScoring::SessionScores> LessonScoring::scoreSession(QString slug, QString sessionId,
                                                                      LessonFinishFigures &figures)
{
    // A session without an accuracy counts as 0 percent from here on, in the XP calculation as
    // well as in the summary.
    figures.accuracy = (co_await ResultRows::getSessionAccuracyPercent(sessionId, slug)).value_or(0.0);

    QList<QVariantMap> sessionRows;
    // The query returns the learner's results of all sessions, so the rows are narrowed to this
    // session here. Without the filter, the paces below would be computed from older lessons too.
    for (const QVariantMap &row : co_await ResultRows::getAllResultsBySlug(slug)) {
        if (row.value(QStringLiteral("session_id")).toString() == sessionId)
            sessionRows << row;
    }
    figures.sessionRows = sessionRows;
    const StudentResultMetrics metrics(sessionRows, slug);
    figures.readingPace = metrics.reading().current;
    figures.perceptReadingPace = metrics.perceptReading().current;

    SessionScores scores;
    scores.sections = co_await ResultRows::getSessionSectionScores(sessionId, slug);
    // Gives the first score of a type, or 0.0 when the session has none. A section that was not
    // done therefore looks the same to quests and achievements as one scored at 0.
    const auto firstAccuracy = [&scores](const QString &type) {
        for (const LessonSectionScore &score : std::as_const(scores.sections)) {
            if (score.type == type)
                return score.percent;
        }
        return 0.0;
    };
    scores.comprehensionAccuracy = firstAccuracy(QStringLiteral("comprehension"));
    scores.spellingAccuracy = firstAccuracy(QStringLiteral("spelling"));
    QList<QVariantMap> scoreMaps;
    for (const LessonSectionScore &score : std::as_const(scores.sections))
        scoreMaps << QVariantMap{{QStringLiteral("type"), score.type},
                                 {QStringLiteral("totalQuestions"), score.totalQuestions},
                                 {QStringLiteral("correctAnswers"), score.correctAnswers},
                                 {QStringLiteral("accuracyPercent"), score.percent}};
    // Assigned after the list is complete, so a failure in an earlier query leaves this field as
    // the caller set it.
    figures.sectionScoreMaps = scoreMaps;

    figures.previousAccuracy = co_await ResultRows::getPreviousLessonAccuracyPercent(sessionId, slug);
    co_return scores;
}

// The inputs are taken by value because the task outlives the call expression, while the results
// go straight into the caller's records. The steps depend on their order: the total feeds the
// rank, and the streak and the unlock feed the achievements.
QCoro::Task<> LessonScoring::run(LessonScoringInputs inputs, LessonFinishFigures &figures, LessonScoringOutcome &outcome)
{
    // Nothing below reads `this`: the caller may drop the scoring object once the task is started.
    // The player may close while the steps wait; the stored steps go on with the values taken here,
    // and only the player's own state is left alone once it is gone.
    const QPointer<VaduZizovuController> player(&m_player);
    // A full copy made before the first wait. The unlock below changes the live state's story and
    // level, and the award must keep describing the lesson that was played.
    const LessonPlayerState started = m_player.state();
    const QString slug = inputs.slug;
    if (slug.trimmed().isEmpty())
        co_return;
    const QString sessionId = inputs.sessionId;
    const bool hasAccount = inputs.accountState.has_value();
    GamificationService gamification;

    const SessionScores scores = co_await scoreSession(slug, sessionId, figures);
    const QList<LessonSectionScore> &sectionScores = scores.sections;
    const double comprehensionAccuracy = scores.comprehensionAccuracy;
    const double spellingAccuracy = scores.spellingAccuracy;
    const double accuracy = figures.accuracy;
    const std::optional<double> previousAccuracy = figures.previousAccuracy;

    // Lesson XP and the award.
    const int lessonXp = calculateLessonXp(previousAccuracy, accuracy);
    // A learner with a reward account gets no local progress row, so the map starts empty and is
    // not saved later on.
    QVariantMap row = hasAccount ? QVariantMap() : co_await ProgressRows::getOrCreateStudentProgress(slug);
    const qint64 previousTotal = inputs.accountState && inputs.accountState->snapshot
                                     ? inputs.accountState->snapshot->totalXp()
                                     : LocalDatabase::asInt(row.value(QStringLiteral("xp_total")));

    const QString awardSessionId = sessionId.isEmpty() ? inputs.progressSessionId : sessionId;
    const LessonPlayerState &state = started;
    // Stands for "nothing recorded": no XP and an unchanged total. Later lines can read the award
    // without a branch, so a previous total of 480 is still reported as 480.
    LessonCompletionAwardResult award{false, 0, previousTotal, previousTotal, 0, {}};
    // The award and its upload to the backend are written together: a crash between them would
    // keep XP the backend never hears of.
    std::optional<QString> uploadScope;
    if (!hasAccount && inputs.allDone) {
        // The scope is resolved before the award is stored and kept, so the queued row is stamped
        // and later sent with the same value.
        uploadScope = co_await resolveCurrentSyncScope();
        award = co_await ProgressRows::recordLessonCompletionXp(lessonXp, awardSessionId, state.story, slug, inputs.dateText,
                                                     accuracy, double(state.perceptReadingWpm), double(state.readingWpm),
                                                     OutboxStamp{uploadScope});
    }
    const bool recorded = award.recorded;
    // Storing the award may have changed the row in the database. Reading it again keeps the save
    // at the end from writing back the older copy.
    if (recorded)
        row = co_await ProgressRows::getOrCreateStudentProgress(slug);
    row.insert(QStringLiteral("xp_total"), award.xpTotal);
    row.insert(QStringLiteral("xp_today"), award.xpToday);
    outcome.newTotalXp = award.xpTotal;
    const qint64 newTotal = award.xpTotal;

    // Quests and streak.
    QList<QVariantMap> quests;
    if (!hasAccount)
        quests = co_await gamification.ensureDailyQuests(slug, inputs.dateText);
    qint64 questCount = 0;
    // A recorded award moves the quests forward with this lesson's scores. Otherwise the quests
    // already completed are merely counted, so finishing without a new award advances nothing.
    if (recorded) {
        questCount = (co_await gamification.updateQuestProgress(inputs.allDone, inputs.dateText, quests, slug,
                                                                comprehensionAccuracy, spellingAccuracy))
                         .completedCount;
    } else {
        for (const QVariantMap &quest : std::as_const(quests))
            questCount += LocalDatabase::asInt(quest.value(QStringLiteral("completed"))) == 1 ? 1 : 0;
    }

    outcome.streak = int(LocalDatabase::asInt(row.value(QStringLiteral("streak_days"))));
    if (recorded) {
        // A null date is turned into nullopt, because toString would make it an empty string that
        // passes for a stored date.
        const QVariant last = row.value(QStringLiteral("last_completed_date"));
        const std::optional<QString> lastDate = last.isNull() ? std::nullopt : std::optional<QString>(last.toString());
        // Takes the streak as it was before this lesson. The result must be in the outcome before
        // the achievements are evaluated, since they read it from there.
        const StreakResult streak = GamificationService::updateStreak(outcome.streak, lastDate, inputs.now);
        row.insert(QStringLiteral("streak_days"), streak.streakDays);
        row.insert(QStringLiteral("last_completed_date"), streak.lastCompletedDate);
        outcome.streak = streak.streakDays;
    }

    // Summary rows and rank.
    if (recorded) {
        // These amounts are worked out separately from lessonXp, so a change to the XP calculation
        // has to be matched here for the rows to agree with the award.
        outcome.bonusRows = {
            {QStringLiteral("Lesson Complete"), 20},
            {QStringLiteral("Accuracy Bonus (%1%)").arg(lessonScoringRound(accuracy)), calculateLessonAccuracyBonus(accuracy)},
            {QStringLiteral("Improvement Bonus (%1)").arg(formatImprovementLabel(previousAccuracy, accuracy)),
             calculateLessonImprovementBonus(previousAccuracy, accuracy)}};
    }
    // Built whether or not an award was recorded. Ten right answers of twelve at 83.3 percent show
    // as "83% (10/12)" in a section's row.
    QList<LessonSummaryRow> statistics{{QStringLiteral("Lesson Accuracy"), QStringLiteral("%1%").arg(lessonScoringRound(accuracy))}};
    if (previousAccuracy)
        statistics.append({QStringLiteral("Previous Accuracy"), QStringLiteral("%1%").arg(lessonScoringRound(*previousAccuracy))});
    for (const LessonSectionScore &score : sectionScores)
        statistics.append({lessonSectionLabel(score.type), QStringLiteral("%1% (%2/%3)")
                                                               .arg(lessonScoringRound(score.percent))
                                                               .arg(score.correctAnswers)
                                                               .arg(score.totalQuestions)});
    outcome.statisticsRows = statistics;

    outcome.rank = gamification.computeRank(newTotal);
    row.insert(QStringLiteral("rank"), outcome.rank->rank);

    // Story unlock and achievements.
    if (recorded) {
        // A level that is not a plain number falls back to 1: "3" gives 3, "Level 3" gives 1.
        bool levelOk = false;
        const int level = state.level.toInt(&levelOk);
        const int currentLevel = levelOk ? level : 1;
        // A missing key and a stored null both count as null here, so starting values are filled
        // in without overwriting progress already made.
        if (row.value(QStringLiteral("unlocked_level")).isNull())
            row.insert(QStringLiteral("unlocked_level"), currentLevel);
        if (row.value(QStringLiteral("unlocked_story_index")).isNull())
            row.insert(QStringLiteral("unlocked_story_index"), 0);
        row.insert(QStringLiteral("last_story_slug"), state.story ? QVariant(*state.story) : QVariant());

        // The next story is looked up if index 4 was among the required ones and the player still
        // exists, because the list of stories comes from the player.
        if (inputs.requiredIndices.contains(4) && player) {
            outcome.unlock = co_await StoryUnlockService::shared().unlockNextStory(
                currentLevel, state.story.value_or(QString()),
                [player](int storyLevel) -> QCoro::Task<QStringList> {
                    // The player can close between the check above and this call. Throwing keeps
                    // that case apart from a level that has no stories, which an empty list would
                    // suggest.
                    if (!player)
                        throw StateError(QStringLiteral("The lesson player closed while the next story was looked up."));
                    co_return co_await player->launchRefresh().loadStorySlugsForLevel(QString::number(storyLevel));
                },
                int(LocalDatabase::asInt(row.value(QStringLiteral("unlocked_story_index")))));
        }
        const UnlockResult unlock = outcome.unlock;
        // An unlock without a story slug is left out, since row, settings and player would
        // otherwise be pointed at a blank story.
        if (unlock.unlocked && unlock.storySlug && !unlock.storySlug->isEmpty()) {
            const QString story = *unlock.storySlug;
            row.insert(QStringLiteral("unlocked_level"), unlock.level);
            row.insert(QStringLiteral("unlocked_story_index"), unlock.storyIndex);
            row.insert(QStringLiteral("last_story_slug"), story);
            co_await LearnerSettingsRows::updateStudentOnlineStoryLevel(QString::number(unlock.level), slug, story);
            // The settings above are stored even if the player is gone; its live state is changed
            // only while it exists.
            if (player) {
                LessonPlayerState &changed = player->state();
                // The label wins over the story in displayStory, so keeping it would show the old
                // name beside the newly unlocked story.
                changed.storyLabel.reset();
                changed.level = QString::number(unlock.level);
                changed.story = story;
                emit player->stateChanged();
                co_await player->launchRefresh().resolveCentreStoryFiles();
            }
        }

        outcome.achievements = co_await gamification.evaluateAchievements(
            unlock.levelUp, slug, outcome.streak, newTotal, comprehensionAccuracy, spellingAccuracy);
        // Saves XP, streak, rank and unlock fields in one write. It comes after the steps that
        // fill the row; a failure in one of them leaves this save undone, while the award itself
        // is already stored.
        co_await ProgressRows::saveStudentProgress(row);
    }

    // The backend and the cloud hear of a recorded award.
    if (recorded && award.xpAwarded != 0) {
        // The queued row is sent after the local save. Without a row id there is nothing to send,
        // and the Firestore mirror below still runs.
        if (!award.xpUploadRowId.isEmpty())
            co_await NodeSyncService::instance().sendQueuedRow(award.xpUploadRowId, uploadScope);
        co_await mirrorLessonXpToFirestore(int(award.xpAwarded), previousAccuracy, sessionId, slug, accuracy);
    }

    // Closing figures.
    const qint64 xpEarned = hasAccount ? inputs.receiptXp : (recorded ? award.xpAwarded : 0);
    figures.xpEarned = xpEarned;
    outcome.xpEarned = xpEarned;
    // The player is checked again because several waits lie between this point and the last check,
    // and its progress controller may be null.
    if (PlayProgressController *holder = player ? player->steps().progressCtrl() : nullptr) {
        holder->setXpEarned(xpEarned);
        holder->setQuestsCompletedToday(questCount);
    }
}
