/*
 * Takes one lesson section from the learner's tap to its saved result and reward. startSection
 * silences the lesson audio, has prepareLessonReward find or create the reward session, runs the
 * caller's launch, then passes a completed section to saveSectionReward. That save writes the
 * journal and the progress, and hands back feedback whose claim goes on in confirmSectionReward.
 * The steps share the player's state record, where the reward session, the launch flags and the
 * feedback still being confirmed live. Account scope is read again after waits, because the
 * signed-in account can change during any of them.
 */
#include "features/lessons/player/lesson_section_start.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "core/values/lesson_sections.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/lesson_recovery_gate.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/lesson_player_state.h"
#include "kit/shared/revez_text.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "platform/http_types.h"
#include "core/utils/exact_json.h"

#include <QPointer>

#include <chrono>

const QString LessonSectionStart::kAccountChangedReopen = QStringLiteral("Your account changed. Reopen this learner’s lesson.");
const QString LessonSectionStart::kPracticeAction = QStringLiteral("Practice without rewards");
const QString LessonSectionStart::kPendingText = QStringLiteral("Saved on this device · Syncs automatically");

namespace {

const QString kLssLessonChanged = QStringLiteral("The lesson changed while starting.");

// Only these sections wait for the centre's story file lookup in startSection; every other id
// opens without it.
bool lssNeedsStoryFiles(const QString &sectionId)
{
    return sectionId == QLatin1String("spelling") || sectionId == QLatin1String("reading")
           || sectionId == QLatin1String("writing") || sectionId == QLatin1String("practice_spelling");
}

// An exception_ptr can't be inspected directly, so it is rethrown here to reach its type. Any
// error other than an ArcadeCloudException yields nullopt, which equals none of the codes it is
// compared with.
std::optional<QString> lssCloudCode(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ArcadeCloudException &cloud) {
        return cloud.code();
    } catch (...) {
        return std::nullopt;
    }
}

// True for timeouts and failed connections only. Other HttpException kinds count as a real
// failure, so their own message is shown instead of the connection text.
bool lssCouldNotConnect(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return true;
    } catch (const HttpException &http) {
        switch (http.kind()) {
        case HttpErrorKind::connectionError:
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

// The section ids the lesson is chosen with, as the progress record resolves them.
QStringList lssChosenSections(const LessonPlayerState &state)
{
    // A lesson without a stored selection passes an invalid QVariant, leaving the default choice
    // to resolveLessonSections.
    const QVariant selection = state.lessonSections ? QVariant(*state.lessonSections) : QVariant();
    QStringList ids;
    for (LessonSection section : resolveLessonSections(selection, state.ticketSelected))
        ids.append(lessonSectionId(section));
    return ids;
}

// The first journal row of the section, if any.
std::optional<QVariantMap> lssSectionRow(const QList<QVariantMap> &rows, const QString &sectionId)
{
    for (const QVariantMap &row : rows) {
        if (row.value(QStringLiteral("module")).toString() == sectionId)
            return row;
    }
    return std::nullopt;
}

// Throws when the current account is no longer `owner`. An absent scope compares unequal to every
// owner, so it throws too. The owner is taken by value because the coroutine may suspend and must
// not refer to a caller's string.
QCoro::Task<> lssRequireScope(QString owner)
{
    if (co_await RewardAccountStore::currentScopeKey() != owner)
        throw SessionChangedError();
}

} // namespace

LessonSectionStart::LessonSectionStart(LessonPlayerState &state, LessonProgressStore &steps,
                                       GameAudioController &lessonAudio, LessonSectionStartHooks hooks,
                                       LessonRewardCoordinator rewards, QObject *parent)
    : QObject(parent), m_state(state), m_steps(steps), m_lessonAudio(lessonAudio), m_hooks(std::move(hooks)),
      m_rewards(std::move(rewards))
{
}

bool LessonSectionStart::isOpen() const
{
    // An unset hook counts as open.
    return !m_hooks.isOpen || m_hooks.isOpen();
}

void LessonSectionStart::rebuild()
{
    if (m_hooks.rebuild)
        m_hooks.rebuild();
}

void LessonSectionStart::notice(const QString &text)
{
    if (!isOpen() || !m_hooks.navigator)
        return;
    if (Navigator *navigator = m_hooks.navigator())
        navigator->showSnackBar(text);
}

// Identifies one section's feedback within one session of one learner and account. Writing the
// parts as a JSON list keeps their borders distinct: "a,b" with "c" gives a different key from "a"
// with "b,c", which plain joining with commas would not.
QString LessonSectionStart::sectionKey(const QString &ownerScope, const QString &learner, const QString &sessionId,
                                       const QString &sectionId)
{
    return QString::fromUtf8(ExactJson::write(QVariantList{ownerScope, learner, sessionId, sectionId}));
}

// Describes the lesson's rewarded content from the current settings. The result is sent when a
// session is prepared and later compared as JSON text with the session's own manifest, so a
// changed default or normalisation here can make a held session count as a changed lesson.
QVariantMap LessonSectionStart::rewardManifest() const
{
    bool whole = false;
    // Surrounding blanks are accepted and anything that is not a whole number becomes 0: " 3 "
    // gives 3, while "3a" and an empty level give 0.
    qint64 level = m_state.level.trimmed().toLongLong(&whole);
    if (!whole)
        level = 0;
    // Any group containing "random", in whatever case, is sent as "6"; other groups pass
    // unchanged.
    const QString ticketGroup = m_state.ticketGroup.toLower().contains(QLatin1String("random")) ? QStringLiteral("6")
                                                                                                : m_state.ticketGroup;
    return lessonRewardManifest(m_state.language, level, m_state.story.value_or(QString()),
                                m_state.perceptReadingStory.value_or(QStringLiteral("ML51")),
                                m_state.perceptSpellingFile.value_or(QStringLiteral("DA1")),
                                m_state.perceptSpellingAdvFile.value_or(QStringLiteral("DA1")), ticketGroup,
                                lssChosenSections(m_state));
}

// Runs one section from tap to save. The launch operation decides completion by its answer; this
// method adds the checks before it and the saving after it. An exception from any step is passed
// on to the caller once the launch flag and audio are restored.
QCoro::Task<> LessonSectionStart::startSection(int progressIndex, Launch launch)
{
    // The flag is set before the first wait, so a second tap during any later wait returns here
    // and cannot open two activities.
    if (m_state.launchingSection || m_state.finishing)
        co_return;
    // This object can be destroyed during any co_await, so members are touched only after testing
    // this pointer again.
    QPointer<LessonSectionStart> self(this);
    m_state.launchingSection = true;
    rebuild();
    m_lessonAudio.cue(QStringLiteral("launch"));
    co_await m_lessonAudio.setActive(false);
    if (!self || !isOpen())
        co_return;

    bool completed = false;
    std::exception_ptr error;
    try {
        const bool prepared = co_await prepareLessonReward();
        // A refused preparation goes on to the reset below, so the learner can tap again after
        // reading the notice.
        if (!self || (prepared && !isOpen()))
            co_return;
        const std::optional<LessonSection> section = lessonSectionFromProgressIndex(progressIndex);
        const QString sectionId = section ? lessonSectionId(*section) : QString();
        bool opens = prepared;
        if (opens && lssNeedsStoryFiles(sectionId)) {
            // The scope is read on both sides of the wait. Files looked up for one account must
            // not open the section for another.
            const std::optional<QString> before = co_await RewardAccountStore::currentScopeKey();
            if (std::optional<SharedResult<>> load = m_state.centreStoryFilesLoad) {
                try {
                    co_await *load;
                } catch (...) {
                    // The lookup reports its own failures; the section opens with what is known.
                }
            }
            if (!self || !isOpen())
                co_return;
            const std::optional<QString> after = co_await RewardAccountStore::currentScopeKey();
            if (!self || !isOpen())
                co_return;
            if (after != before) {
                notice(kAccountChangedReopen);
                opens = false;
            }
        }
        // The settings may have been refreshed during the waits above, so the tapped section is
        // checked against the present selection and not the one shown at the tap.
        if (opens && !m_steps.requiredProgressIndices().contains(progressIndex)) {
            notice(QStringLiteral("Lesson settings refreshed. Choose one of the selected activities."));
            opens = false;
        }
        if (opens) {
            completed = co_await launch();
            if (!self)
                co_return;
            // The returned feedback is not needed here; the call is made for its saving and for
            // starting the claim.
            if (completed && isOpen())
                co_await saveSectionReward(sectionId);
        }
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the error is kept and rethrown after
        // the asynchronous clean-up.
        error = std::current_exception();
    }

    if (self && isOpen()) {
        m_state.launchingSection = false;
        rebuild();
        // The app may have gone to the background while the activity ran, so audio resumes only if
        // it is in the foreground now.
        co_await m_lessonAudio.setActive(m_state.appInForeground);
        if (self && isOpen() && completed)
            m_lessonAudio.cue(QStringLiteral("complete"));
    }
    if (error)
        std::rethrow_exception(error);
}

// Answers whether the section may open. True without a session means practice: no learner slug, no
// stored account, practice chosen, or no session issued. False means the learner was given a
// notice or the player or account changed. A session already held is reused only for the same
// account and an identical manifest.
QCoro::Task<bool> LessonSectionStart::prepareLessonReward()
{
    const QString slug = m_state.resolvedStudentSlug();
    if (slug.isEmpty())
        co_return true;
    QPointer<LessonSectionStart> self(this);
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!self)
        co_return false;

    // Whatever way the preparation ends, it no longer runs.
    struct PreparingFlag
    {
        QPointer<LessonSectionStart> owner;
        LessonPlayerState *state;
        ~PreparingFlag()
        {
            // Covers the early returns and exceptions after the flag was raised. On the normal
            // path the flag is already down, so no second rebuild happens.
            if (owner && state->preparingReward) {
                state->preparingReward = false;
                owner->rebuild();
            }
        }
    } preparing{self, &m_state};

    std::exception_ptr error;
    try {
        const std::optional<RewardAccountState> account = co_await RewardAccountStore::instance().read(slug);
        if (!self)
            co_return false;
        if (!account)
            co_return true;
        // Tested before the practice choice, so an account needing a refresh blocks practice as
        // well.
        if (account->needsRefresh) {
            notice(QStringLiteral("Refresh this learner’s rewards account before continuing."));
            co_return false;
        }
        if (m_state.practiceOnly)
            co_return true;
        if (!account->snapshot) {
            offerPractice(QStringLiteral("Your rewards account is still loading. Refresh it, then tap the activity again."),
                          scope);
            co_return false;
        }
        for (const QString &section : lssChosenSections(m_state)) {
            if (!LessonRewardSections::isKnown(section)) {
                offerPractice(QStringLiteral("This selection includes activities whose rewards are not connected yet."), scope);
                co_return false;
            }
        }
        // A pause in earning stops new sessions only; a lesson that already holds one may
        // continue.
        if (!account->snapshot->canEarn() && !m_state.rewardSession) {
            offerPractice(QStringLiteral("Reward earning is currently paused."), scope);
            co_return false;
        }
        // Set by reportPreparationFailure after an assignment mismatch. Clearing it before the
        // call gives one refresh per such failure, started on the learner's next tap.
        if (m_state.launchRefreshNeeded) {
            m_state.launchRefreshNeeded = false;
            if (m_hooks.startLaunchRefresh)
                m_hooks.startLaunchRefresh();
        }
        // The checks above belong to the account read at the start. If the account changed since,
        // nothing is prepared with its results.
        const std::optional<QString> now = co_await RewardAccountStore::currentScopeKey();
        if (!self || !isOpen() || now != scope)
            co_return false;

        if (!m_state.rewardSession) {
            m_state.preparingReward = true;
            rebuild();
            const QString lessonSessionId = co_await m_steps.ensureSessionId();
            if (!self)
                co_return false;
            std::optional<QString> assignmentId;
            // A blank task id is treated as no assignment.
            if (m_state.homeTaskId && !m_state.homeTaskId->trimmed().isEmpty())
                assignmentId = m_state.homeTaskId->trimmed();
            // One finished section is enough. The flag tells the coordinator that work began
            // before this request for a session.
            bool hasProgress = false;
            for (bool done : m_steps.progressRead().done())
                hasProgress = hasProgress || done;
            const std::optional<LessonRewardSession> session
                = co_await m_rewards.prepare(slug, lessonSessionId, assignmentId, rewardManifest(), hasProgress);
            if (!self)
                co_return false;
            m_state.rewardSession = session;
            // No session still lets the lesson run, as practice. As nothing is stored, the next
            // tap asks again.
            if (!session) {
                m_state.rewardNote = QStringLiteral("Practice lesson: this progress began before a reward session was issued.");
                // Settings may have changed while the session was being prepared. A session for
                // other content must not be used, so the difference is raised as a failure.
                rebuild();
            } else if (ExactJson::write(rewardManifest()) != ExactJson::write(session->manifest())) {
                throw StateError(kLssLessonChanged);
            }
            m_state.preparingReward = false;
            rebuild();
            co_return isOpen();
        }
        if (m_state.rewardSession->ownerScope() == scope
            && ExactJson::write(rewardManifest()) == ExactJson::write(m_state.rewardSession->manifest()))
            co_return true;
        throw StateError(kLssLessonChanged);
    } catch (...) {
        // Reporting needs co_await, which a handler does not allow, so the error is carried out of
        // it first.
        error = std::current_exception();
    }
    co_await reportPreparationFailure(error, scope);
    co_return false;
}

// Turns a failed preparation into one message. The account is compared first, then specific cloud
// codes, then whether a session is held, and last the connection test, so a more specific reason
// wins over the general retry text.
QCoro::Task<> LessonSectionStart::reportPreparationFailure(std::exception_ptr error, std::optional<QString> scope)
{
    QPointer<LessonSectionStart> self(this);
    const std::optional<QString> now = co_await RewardAccountStore::currentScopeKey();
    if (!self)
        co_return;
    // An error met under the former account says nothing about the present one, so only the change
    // is reported.
    if (now != scope) {
        notice(kAccountChangedReopen);
        co_return;
    }
    const std::optional<QString> code = lssCloudCode(error);
    const QString message = lessonStartFailure(error);
    qCWarning(lcPlay).noquote() << QStringLiteral("Lesson reward start: ") + message;
    if (code == QLatin1String("REWARDS_CONTENT_UNAVAILABLE")) {
        offerPractice(QStringLiteral("This lesson includes content not approved for rewards yet (REWARDS_CONTENT_UNAVAILABLE)."),
                      scope);
        co_return;
    }
    if (code == QLatin1String("REWARDS_ASSIGNMENT_CHANGED") && !m_state.rewardSession) {
        m_state.launchRefreshNeeded = true;
        notice(QStringLiteral("Your lesson settings are still syncing. Tap the activity again to retry."));
        co_return;
    }
    // With a session held, practice is not offered, since choosePractice would refuse it anyway.
    if (m_state.rewardSession) {
        notice(message);
        co_return;
    }
    if (lssCouldNotConnect(error))
        offerPractice(QStringLiteral("Rewards could not connect. Tap the activity again to retry."), scope);
    else
        offerPractice(message + QStringLiteral(" Tap the activity again to retry."), scope);
}

// Shows the reason with a button that switches to practice. The scope travels with the button, so
// that a tap is judged against the account the offer was made to.
void LessonSectionStart::offerPractice(const QString &text, const std::optional<QString> &scope)
{
    if (!isOpen() || !m_hooks.navigator)
        return;
    Navigator *navigator = m_hooks.navigator();
    if (!navigator)
        return;
    navigator->clearSnackBars();
    QPointer<LessonSectionStart> self(this);
    // The bar can outlive this object during its ten seconds, hence the guarded pointer in the
    // callback.
    navigator->showSnackBar(text, std::chrono::seconds(10), kPracticeAction, [self, scope] {
        if (self)
            ErrorZone::launch(self->choosePractice(scope), self);
    });
}

QCoro::Task<> LessonSectionStart::choosePractice(std::optional<QString> scope)
{
    QPointer<LessonSectionStart> self(this);
    const std::optional<QString> now = co_await RewardAccountStore::currentScopeKey();
    // The button may be tapped long after the offer. Practice is refused if the account changed, a
    // session has arrived since, or a preparation, launch or finish is under way.
    if (!self || now != scope || !isOpen() || m_state.rewardSession || m_state.preparingReward
        || m_state.launchingSection || m_state.finishing)
        co_return;
    m_state.practiceOnly = true;
    m_state.rewardNote = QStringLiteral("Practice selected: results save and sync, without XP or Revez.");
    rebuild();
    notice(QStringLiteral("Practice selected. Tap your activity to start."));
}

// Saves a completed section in a fixed order: reward journal, lesson progress, then the claim. An
// exception in the journal step therefore leaves the section unmarked. Repeated saves are expected
// and return the existing feedback or receipt instead of starting another claim.
QCoro::Task<SectionRewardFeedback> LessonSectionStart::saveSectionReward(QString sectionId)
{
    QPointer<LessonSectionStart> self(this);
    // The record belongs to the player: a save that outlives it stops at its next step.
    auto requireOpen = [&self] {
        if (!self)
            throw StateError(QStringLiteral("The lesson was closed before the section was saved."));
    };
    const std::optional<LessonSection> section = lessonSectionFromId(sectionId);
    const QString slug = m_state.resolvedStudentSlug();
    // Copied, so every step below uses the same session even if the player's record changes during
    // a wait.
    const std::optional<LessonRewardSession> session = m_state.rewardSession;
    LessonRewardJournal &journal = LessonRewardJournal::instance();
    bool celebrate = false;
    if (session) {
        const QString owner = session->ownerScope();
        co_await lssRequireScope(owner);
        const QList<QVariantMap> rows = co_await journal.sectionRows(owner, slug, session->sessionId());
        // Read before completeSection writes to the journal. A first save finds no row and
        // celebrates; a repeat finds one and does not.
        celebrate = !lssSectionRow(rows, sectionId);
        co_await journal.completeSection(owner, slug, session->sessionId(), sectionId);
        co_await lssRequireScope(owner);
        requireOpen();
    }
    // Progress is marked with or without a session, so practice results count as done too.
    if (section) {
        m_steps.progressCtrl()->markDone(lessonSectionProgressIndex(*section));
        co_await m_steps.saveProgress();
        requireOpen();
    }
    if (!session)
        co_return SectionRewardFeedback::plain(QStringLiteral("Section saved · Practice only; rewards unavailable."));

    const QString owner = session->ownerScope();
    co_await lssRequireScope(owner);
    requireOpen();
    const QString key = sectionKey(owner, slug, session->sessionId(), sectionId);
    // A claim for this section is running or has succeeded, so its feedback is shared.
    if (const auto held = m_state.pendingSectionFeedback.constFind(key); held != m_state.pendingSectionFeedback.cend())
        co_return *held;

    const std::optional<QVariantMap> row
        = lssSectionRow(co_await journal.sectionRows(owner, slug, session->sessionId()), sectionId);
    requireOpen();
    if (row) {
        const QVariant receipt = row->value(QStringLiteral("receipt"));
        // A receipt stored as text means the reward was already settled. It is shown again without
        // a celebration.
        if (receipt.typeId() == QMetaType::QString) {
            const QVariant decoded = ExactJson::parse(receipt.toString().toUtf8()).value_or(QVariant());
            co_return sectionReceiptStatus(decoded.toMap(), false);
        }
        // Only an explicit -1 marks a refused reward; a missing value reads as 0 and goes on to
        // the claim.
        if (row->value(QStringLiteral("settled")).toLongLong() == -1)
            co_return SectionRewardFeedback::plain(QStringLiteral("Section saved · Rewards unavailable for this session."));
    }

    // An assessed section without an assessment in a locally prepared session is still handed to
    // the coordinator, but gets plain feedback and no estimate.
    if (session->isLocallyPrepared() && LessonRewardSections::isAssessed(sectionId) && !session->assessment(sectionId)) {
        co_await m_rewards.completeSection(slug, *session, sectionId);
        co_return SectionRewardFeedback::plain(
            QStringLiteral("Section saved · This content needs review before rewards can be confirmed."));
    }

    const PendingLessonEstimate estimate = co_await m_rewards.pendingEstimate(slug, *session, sectionId);
    requireOpen();
    // A save of the same section that overtook this one already started the claim.
    if (const auto held = m_state.pendingSectionFeedback.constFind(key); held != m_state.pendingSectionFeedback.cend())
        co_return *held;
    // Calling confirmSectionReward starts the claim, since QCoro tasks run at once up to their
    // first suspension. This method does not suspend between the check above and the insert below,
    // so no other save can slip in between them.
    const SectionRewardFeedback feedback
        = SectionRewardFeedback::pending(kPendingText, estimate.xp, estimate.revezUnits, celebrate,
                                         confirmSectionReward(slug, *session, sectionId, key, celebrate));
    m_state.pendingSectionFeedback.insert(key, feedback);
    co_return feedback;
}

// Resolves pending feedback into its final form. Arguments are held by value because the claim may
// finish after the player is gone. On success the map entry stays and later saves share it; every
// other ending removes it, so a later save can look at the journal and claim again.
QCoro::Task<SectionRewardFeedback> LessonSectionStart::confirmSectionReward(QString learner, LessonRewardSession session,
                                                                            QString sectionId, QString key,
                                                                            bool celebrate)
{
    QPointer<LessonSectionStart> self(this);
    // A copy shares the claim state and outlives the player.
    LessonRewardCoordinator rewards = m_rewards;
    const QString owner = session.ownerScope();
    auto forget = [&self, &key] {
        if (self)
            self->m_state.pendingSectionFeedback.remove(key);
    };
    try {
        const std::optional<LessonRewardResult> result = co_await rewards.completeSection(learner, session, sectionId);
        // The receipt is shown only if the account that earned it is still current; otherwise this
        // throws and the entry is forgotten.
        co_await lssRequireScope(owner);
        if (result)
            co_return sectionReceiptStatus(result->receipt(), celebrate);
        const QList<QVariantMap> rows = co_await LessonRewardJournal::instance().sectionRows(owner, learner, session.sessionId());
        co_await lssRequireScope(owner);
        const std::optional<QVariantMap> row = lssSectionRow(rows, sectionId);
        if (row && row->value(QStringLiteral("settled")).toLongLong() == -1) {
            forget();
            co_return SectionRewardFeedback::plain(QStringLiteral("Section saved · This reward could not be confirmed."));
        }
        // Neither a receipt nor a refusal: the reward is still open. The new pending feedback
        // carries no further confirmation task.
        const PendingLessonEstimate estimate = co_await rewards.pendingEstimate(learner, session, sectionId);
        forget();
        co_return SectionRewardFeedback::pending(kPendingText, estimate.xp, estimate.revezUnits);
    } catch (...) {
        forget();
        throw;
    }
}

// Builds the earned feedback from a receipt. Missing amounts read as 0 and an unknown reason adds
// nothing. With xpAwarded 12 and reason "capped", the text shows "+12 XP" and ends in "Revez limit
// reached".
SectionRewardFeedback LessonSectionStart::sectionReceiptStatus(const QVariantMap &receipt, bool celebrate)
{
    const qint64 xp = receipt.value(QStringLiteral("xpAwarded")).toLongLong();
    const qint64 revezUnits = receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong();
    const QString reason = receipt.value(QStringLiteral("reason")).toString();
    QString suffix;
    if (reason == QLatin1String("capped"))
        suffix = QStringLiteral(" · Revez limit reached");
    else if (reason == QLatin1String("content_already_rewarded_today"))
        suffix = QStringLiteral(" · Already rewarded today");
    const QString text = QStringLiteral("Section completed · Original result saved · +") + QString::number(xp)
                         + QStringLiteral(" XP · +") + revezText(revezUnits) + QStringLiteral(" Revez") + suffix;
    return SectionRewardFeedback::earned(text, xp, revezUnits, celebrate);
}

#include "moc_lesson_section_start.cpp"
