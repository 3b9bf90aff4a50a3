/*
 * Runs the end of a lesson as a coroutine that takes one snapshot of the progress and carries it
 * through to the summary. finish() guards the start and turns an exception into a notice, while
 * completeLesson() does the work stage by stage. Figures flow forward: journal rows become reward
 * figures, these feed scoring and the completion record, and the record feeds the queued report,
 * the summary and the result handed to the opener. The player can go away during a wait, so a
 * QPointer to it is tested before the shared player state is touched again.
 */
#include "features/lessons/player/lesson_finish.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/sync_scope.h"
#include "core/values/lesson_sections.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/lesson_finish_failure.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_completion_records.h"
#include "features/lessons/player/lesson_finish_hand_off.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/lesson_scoring.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/lesson_summary.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

namespace {

const QString kFinishNothingDone = QStringLiteral("Complete at least one section before submitting your lesson.");

// Exact, case-sensitive match on the row's "module" text. completeLesson uses it to leave out
// sections the journal already holds, so a repeated finish does not complete them twice.
bool finishHasModuleRow(const QList<QVariantMap> &rows, const QString &module)
{
    for (const QVariantMap &row : rows) {
        if (row.value(QStringLiteral("module")).toString() == module)
            return true;
    }
    return false;
}

// Adds the journal rows' counts and settled receipts to `figures`. A receipt that is not a map
// with integer "xpAwarded" and "revezAwardedUnits" cannot be counted and stops the finish.
void finishCountSectionRows(const QList<QVariantMap> &rows, LessonRewardFigures &figures)
{
    for (const QVariantMap &row : rows) {
        // A missing or non-numeric "settled" reads as 0 and counts as pending, -1 counts as
        // unavailable, and other values add to neither count. Three rows with 1, 0 and -1, the
        // first with a receipt of 20 XP, add one pending section, one unavailable section and 20
        // to receiptXp.
        const qint64 settled = row.value(QStringLiteral("settled")).toLongLong();
        if (settled == 0)
            ++figures.pendingSections;
        else if (settled == -1)
            ++figures.unavailableSections;
        const QVariant receiptText = row.value(QStringLiteral("receipt"));
        if (receiptText.typeId() != QMetaType::QString)
            continue;
        const std::optional<QVariant> receipt = ExactJson::parse(receiptText.toString().toUtf8());
        if (!receipt || receipt->typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("A lesson reward receipt is not a JSON map."));
        const QVariant xp = receipt->toMap().value(QStringLiteral("xpAwarded"));
        const QVariant units = receipt->toMap().value(QStringLiteral("revezAwardedUnits"));
        // Both awards are checked before either is added, so a receipt with just one valid figure
        // never changes the sums.
        if (!ExactJson::isInteger(xp) || !ExactJson::isInteger(units))
            throw FormatException(QStringLiteral("A lesson reward receipt lacks its integer awards."));
        figures.receiptXp += xp.toLongLong();
        figures.receiptRevezUnits += units.toLongLong();
    }
}

// Launched without being awaited, so it can outlive the player. It therefore holds its own
// coordinator and learner text by value and lets no exception out.
QCoro::Task<> finishRecoverQuietly(LessonRewardCoordinator rewards, QString learner)
{
    try {
        co_await rewards.recover(learner);
    } catch (...) {
        // Unsettled rewards are tried again by the next recovery.
    }
}

} // namespace

// The controller is kept by reference and must outlive this object's use of it. receiptLimit
// bounds only the wait for the reward receipt near the end of completeLesson.
LessonFinish::LessonFinish(VaduZizovuController &player, LessonFinishHooks hooks, std::chrono::milliseconds receiptLimit)
    : m_player(player), m_hooks(std::move(hooks)), m_receiptLimit(receiptLimit)
{
}

// Without a hook the player counts as open, so notices, the summary and the reset of `finishing`
// still happen.
bool LessonFinish::isOpen() const
{
    return !m_hooks.isOpen || m_hooks.isOpen();
}

void LessonFinish::rebuild()
{
    if (m_hooks.rebuild)
        m_hooks.rebuild();
}

void LessonFinish::notice(const QString &text)
{
    if (!isOpen() || !m_hooks.navigator)
        return;
    if (Navigator *navigator = m_hooks.navigator())
        navigator->showSnackBar(text);
}

// Returned as a QPointer, so a page deleted during a later wait reads as null instead of dangling.
QPointer<QWidget> LessonFinish::page() const
{
    return m_hooks.page ? QPointer<QWidget>(m_hooks.page()) : QPointer<QWidget>();
}

// The one flag sets both arguments of completeLesson: with arcade true the saved progress is kept
// and the player stays open beneath the arcade, with false the progress is cleared and the player
// is closed.
QCoro::Task<> LessonFinish::finish(bool arcade)
{
    LessonPlayerState &state = m_player.state();
    // Turns away a second press while a finish runs or a section is being launched. No wait lies
    // between this test and the setting of the flag, so two calls on one thread cannot both get
    // past it.
    if (state.finishing || state.launchingSection)
        co_return;
    // Lives in the coroutine frame, so it can be tested after a wait without touching m_player or
    // `state`, which is reached through the player and must not be used once this is null.
    QPointer<VaduZizovuController> self(&m_player);
    state.finishing = true;
    state.finishStage = LessonFinishStage::progress;
    rebuild();

    // Kept outside the try block so that the clean-up below runs after success and failure alike.
    // C++ allows no co_await inside a catch handler, and that clean-up waits for the audio.
    std::exception_ptr error;
    try {
        co_await completeLesson(!arcade, !arcade);
        if (self && arcade && isOpen()) {
            // The lesson audio is switched off before the arcade covers the player. The wait on
            // openLessonArcade lasts until that page closes, after which the end of this method
            // sets the audio again.
            co_await m_player.lessonAudio().setActive(false);
            if (self && isOpen())
                co_await openLessonArcade(page(), state.student, state.studentId);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        const QString message = lessonFinishFailure(error, state.finishStage);
        qCWarning(lcPlay).noquote() << QStringLiteral("[lesson-finish] ") + message;
        notice(message);
    }
    // An open player gets its flag back after success or failure, so the learner can try again. On
    // a closed one the flag stays set and no new finish starts.
    if (isOpen()) {
        state.finishing = false;
        rebuild();
        // appInForeground is read now, after all the waits, so the audio stays off if the app went
        // to the background meanwhile.
        co_await m_player.lessonAudio().setActive(state.appInForeground);
    }
}

// Returns early, without an exception, when there is nothing to finish or the player is gone.
// Exceptions not caught here go to finish(), which reads the stage set last, so each stage must be
// set before its first step.
QCoro::Task<> LessonFinish::completeLesson(bool clearSavedProgress, bool closePlayer)
{
    QPointer<VaduZizovuController> self(&m_player);
    LessonPlayerState &state = m_player.state();
    LessonProgressStore &steps = m_player.steps();

    // progress
    co_await steps.saveProgress();
    if (!self)
        co_return;
    // One snapshot, read after the save. Completed sections, scoring and the completion record all
    // use it, so they agree even if the progress changes during a later wait.
    const PlayProgressState progress = steps.progressRead();
    const QList<int> requiredIndices = steps.requiredProgressIndices();
    // allDone looks at the required activities, while completedIds below lists whatever selected
    // sections are done. One done section is enough to go on, with allDone false.
    const bool allDone = areLessonActivitiesComplete(progress.done(), requiredIndices);
    QStringList completedIds;
    const QVariant selection = state.lessonSections ? QVariant(*state.lessonSections) : QVariant();
    for (LessonSection section : resolveLessonSections(selection, state.ticketSelected)) {
        const int index = lessonSectionProgressIndex(section);
        // A negative index or one past the list counts as not done. With done = [true, false],
        // index 0 is taken, 1 is not, and 2 fails the size test before the list is read.
        if (index >= 0 && index < progress.done().size() && progress.done().at(index))
            completedIds.append(lessonSectionId(section));
    }
    if (completedIds.isEmpty()) {
        notice(kFinishNothingDone);
        co_return;
    }
    const QString slug = state.resolvedStudentSlug();
    const QString sessionId = co_await steps.ensureSessionId();
    if (!self)
        co_return;
    if (!state.story || state.story->trimmed().isEmpty()) {
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Cannot complete lesson without a story slug for ") + slug;
        co_return;
    }

    // account
    state.finishStage = LessonFinishStage::account;
    // Stays empty when the slug is empty or no account is stored. The rest then skips the reward
    // journal and builds the summary from local scoring.
    std::optional<RewardAccountState> accountState;
    if (!slug.isEmpty()) {
        accountState = co_await RewardAccountStore::instance().read(slug);
        if (!self)
            co_return;
    }
    const bool hasAccount = accountState.has_value();
    if (accountState && accountState->needsRefresh) {
        notice(LessonSectionStart::kAccountChangedReopen);
        co_return;
    }

    // rewards
    state.finishStage = LessonFinishStage::rewards;
    LessonRewardJournal &journal = LessonRewardJournal::instance();
    // Picks up a reward session that the journal holds but the player state does not. Preparing it
    // must then succeed, or the finish ends before any result is written. Without a scope or a
    // journal entry the finish goes on with zero reward work.
    if (hasAccount && !state.rewardSession && !state.practiceOnly) {
        const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
        if (!self)
            co_return;
        if (scope) {
            const std::optional<QVariantMap> journalled = co_await journal.read(*scope, slug, sessionId);
            if (!self)
                co_return;
            if (journalled) {
                const bool prepared = co_await m_player.sectionStart().prepareLessonReward();
                if (!self || !prepared)
                    co_return;
            }
        }
    }
    LessonRewardFigures rewardFigures;
    if (hasAccount && state.rewardSession) {
        const LessonRewardSession session = *state.rewardSession;
        const QString owner = session.ownerScope();
        const QString rewardSessionId = session.sessionId();
        const QList<QVariantMap> firstRows = co_await journal.sectionRows(owner, slug, rewardSessionId);
        if (!self)
            co_return;
        // Only sections that belong to the session, are done and have no row yet are completed.
        // With session sections A, B and C, done A and B, and a row for A, just B is written.
        for (const QString &section : session.sections()) {
            if (!completedIds.contains(section) || finishHasModuleRow(firstRows, section))
                continue;
            co_await journal.completeSection(owner, slug, rewardSessionId, section);
            if (!self)
                co_return;
        }
        // Read again, as firstRows lacks the rows the loop has just added.
        const QList<QVariantMap> rows = co_await journal.sectionRows(owner, slug, rewardSessionId);
        if (!self)
            co_return;
        finishCountSectionRows(rows, rewardFigures);
        const LessonRewardTotals totals = co_await m_player.lessonRewards().totals(slug, rewardSessionId);
        if (!self)
            co_return;
        // Pending amounts stay apart from the receipt sums: the results and scoring take receiptXp
        // alone, and the pending figures go to the account summary.
        rewardFigures.pendingXp = totals.pendingXp;
        rewardFigures.pendingRevezUnits = totals.pendingRevezUnits;
    }

    // results
    state.finishStage = LessonFinishStage::results;
    LessonFinishFigures figures;
    figures.slug = slug;
    figures.sessionId = sessionId;
    // Taken once and shared by the results and dateText, so a finish that runs past midnight does
    // not spread over two dates.
    figures.now = Clock::now();
    figures.done = progress.done();
    figures.requiredIndices = requiredIndices;
    figures.allDone = allDone;
    figures.xpEarned = rewardFigures.receiptXp;
    figures.receiptRevezUnits = rewardFigures.receiptRevezUnits;
    figures.pendingSections = int(rewardFigures.pendingSections);
    LessonScoringOutcome outcome;
    // Set ahead of scoring so that the summary has the receipt XP even when an empty slug skips
    // the scoring.
    outcome.xpEarned = rewardFigures.receiptXp;
    LessonCompletionRecords records(state, m_player.arguments().franchiseId);
    QList<QVariantMap> reportRows;
    if (!slug.isEmpty()) {
        LessonScoringInputs inputs;
        inputs.slug = slug;
        inputs.sessionId = sessionId;
        inputs.progressSessionId = progress.sessionId();
        inputs.requiredIndices = requiredIndices;
        inputs.allDone = allDone;
        inputs.accountState = accountState;
        inputs.receiptXp = rewardFigures.receiptXp;
        inputs.now = figures.now;
        inputs.dateText = figures.now.toString(QStringLiteral("yyyy-MM-dd"));
        // A scoring failure is logged and not passed on, so the learner can still finish. The
        // completion is then built without report rows.
        try {
            LessonScoring scoring(m_player);
            co_await scoring.run(std::move(inputs), figures, outcome);
            if (!self)
                co_return;
            reportRows = records.buildReportRows(figures);
        } catch (...) {
            if (!self)
                co_return;
            qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Gamification update failed: ")
                    + describeError(std::current_exception());
            reportRows.clear();
        }
    }
    const LessonCompletion completion = records.complete(figures, reportRows);
    const QString homeTaskId = state.homeTaskId.value_or(QString()).trimmed();
    // A home task is not reported as LESSON_COMPLETED. An id made only of blanks counts as no home
    // task.
    const bool reportsLesson = homeTaskId.isEmpty() && !slug.isEmpty() && !sessionId.isEmpty();
    // The lesson's completion is queued in the transaction that writes its results, so no result
    // is ever kept that the backend never hears of; a failure of that write ends the finish.
    std::optional<QString> completionScope;
    QString queuedCompletion;
    if (!slug.isEmpty() && !sessionId.isEmpty() && !completion.reportRows.isEmpty()) {
        std::optional<OutboxRowRequest> queue;
        if (reportsLesson) {
            completionScope = co_await resolveCurrentSyncScope();
            if (!self)
                co_return;
            // The key joins slug and session, so slug "s7" and session "42" give "s7:42".
            // sendOrQueue below builds the same key, so a lesson has one key whichever way it is
            // reported.
            queue = OutboxRowRequest{slug + QLatin1Char(':') + sessionId, QStringLiteral("lesson"), QStringLiteral("LESSON_COMPLETED"),
                                     LessonCompletionRecords::lessonCompletedPayload(slug, sessionId, completion.record).toVariantMap(),
                                     completionScope};
        }
        queuedCompletion = co_await LessonCompletionRecords::persistCompletionReportRowsLocally(
            hasAccount || !allDone, completion.reportRows, sessionId, slug, queue);
        if (!self)
            co_return;
    }

    // sync
    state.finishStage = LessonFinishStage::sync;
    // The send works on a copy, as the player may be closed while it waits.
    LessonPlayerState sendingState = state;
    LessonCompletionRecords sending(sendingState, m_player.arguments().franchiseId);
    // For a home task this answer stands. For a reported lesson the send below replaces it, unless
    // that send throws.
    bool synced = co_await sending.submitDoAtHomeCompletion(completion.record);
    if (!self)
        co_return;
    // Only this flag is carried back; other changes to the copy are dropped.
    state.doAtHomeSubmitted = sendingState.doAtHomeSubmitted;
    if (reportsLesson) {
        try {
            // A completion queued with the results is sent from its row, under the scope it was
            // queued with. Only a lesson without such a row goes through sendOrQueue, so it is not
            // queued a second time.
            if (!queuedCompletion.isEmpty())
                synced = co_await NodeSyncService::instance().sendQueuedRow(queuedCompletion, completionScope);
            else
                synced = co_await NodeSyncService::instance().sendOrQueue(
                    slug + QLatin1Char(':') + sessionId, QStringLiteral("lesson"), QStringLiteral("LESSON_COMPLETED"),
                    LessonCompletionRecords::lessonCompletedPayload(slug, sessionId, completion.record), true);
        } catch (...) {
            qCWarning(lcPlay).noquote() << QStringLiteral("Lesson activity could not be saved: ")
                    + describeError(std::current_exception());
        }
        if (!self)
            co_return;
    }
    co_await records.setDoAtHomeStatus(slug);
    if (!self)
        co_return;
    // Comes after the results are written, so a failure before this point leaves the saved
    // progress in place for another try.
    if (clearSavedProgress)
        co_await steps.clearProgress();
    else
        co_await steps.saveProgress();
    if (!self)
        co_return;
    if (hasAccount && rewardFigures.pendingSections > 0)
        ErrorZone::launch(finishRecoverQuietly(m_player.lessonRewards(), slug));
    std::optional<QVariantMap> receipt;
    // Asked for only when a fully done lesson reached the backend and no local account exists. A
    // timeout or error leaves the receipt empty, and the summary is still built from the local
    // outcome.
    if (!accountState && allDone && synced && !slug.isEmpty() && !sessionId.isEmpty()) {
        try {
            receipt = co_await withTimeLimit(ArcadeCloudService::instance().store().lessonReward(slug, sessionId), m_receiptLimit,
                                             QStringLiteral("lesson reward receipt"));
        } catch (...) {
            qCWarning(lcPlay).noquote() << QStringLiteral("Lesson reward will refresh on the next sync: ")
                    + describeError(std::current_exception());
        }
        if (!self)
            co_return;
    }

    // summary
    state.finishStage = LessonFinishStage::summary;
    LessonSummary summary;
    if (accountState) {
        summary = co_await LessonSummary::readForAccount(slug, accountState->snapshot, state.rewardSession,
                                                         state.rewardNote, rewardFigures);
        if (!self)
            co_return;
        // Has to follow readForAccount, which still takes the reward session.
        state.rewardSession.reset();
        state.practiceOnly = false;
    } else {
        summary = LessonSummary::forLocalScoring(outcome, receipt);
    }
    if (isOpen()) {
        // Waits until the learner closes the dialog, so the player is not popped beneath it.
        // Language texts such as "af", " AF-ZA" and "Afrikaans" all select Afrikaans.
        co_await showMissionCompleteOverlay(page(), summary, figures.accuracy, synced,
                                            state.language.trimmed().toLower().startsWith(QLatin1String("af")));
        if (!self)
            co_return;
    }
    if (!isOpen() || !closePlayer)
        co_return;
    // The opener gets plain true, or the completion record with the send result added when it
    // asked for one.
    QVariant result = true;
    if (m_player.arguments().returnLessonResult) {
        QVariantMap record = completion.record;
        record.insert(QStringLiteral("backendSubmitted"), synced);
        if (!homeTaskId.isEmpty())
            record.insert(QStringLiteral("homeTaskId"), homeTaskId);
        result = record;
    }
    Navigator *navigator = m_hooks.navigator ? m_hooks.navigator() : nullptr;
    const QPointer<QWidget> player = page();
    // Pops only while the player is the top page. Otherwise the pop would close another page and
    // hand it this result.
    if (navigator && player && navigator->topPageHolds(player.data()))
        navigator->pop(result);
}
