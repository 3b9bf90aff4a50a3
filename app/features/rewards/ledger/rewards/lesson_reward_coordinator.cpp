/*
 * Carries lesson rewards from session start to payout, for a single section or a whole lesson, and
 * sends claims again that stayed open. A session is prepared and journalled first. A claim then
 * records the completion in the journal, asks the cloud service for the reward and settles the
 * journal entry as paid or declined. Claims and recovery passes run through the journal's gate, so
 * recovery takes the same claim path as an explicit call. Refused keys and the decline status sit
 * in a state shared by copies of the coordinator, and recovery reads them to tell a final refusal
 * from a failure worth waiting out. The account scope is checked again after suspensions, since
 * the signed-in account can change during any of them.
 */
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"
#include "kit/shared/revez_text.h"
#include "core/utils/exact_json.h"

#include <algorithm>

// Set only when a whole-lesson claim is declined. Besides being text for the learner, its presence
// tells recoveryPass that a null result was a decline and not a passing failure.
const QString LessonRewardCoordinator::kDeclinedStatus
    = QStringLiteral("Practice results saved. This reward session expired or its assignment changed.");

namespace {

// Stands where a section name would in the claim key of a whole lesson, so that claim has its own
// flight and its own retry record, apart from those of the lesson's sections.
const QString kLegacySection = QStringLiteral("__legacy");

// Refusals that retrying now would not cure.
const QStringList &lrcRefusalCodes()
{
    // Holds all the section decline codes plus three about content and answers. Those three mark
    // the key as refused, so a recovery pass moves on to the next row, but they leave the journal
    // row open.
    static const QStringList codes{
        QStringLiteral("REWARDS_CONTENT_UNAVAILABLE"),  QStringLiteral("REWARDS_ANSWERS_REQUIRED"),
        QStringLiteral("REWARDS_ANSWERS_INVALID"),      QStringLiteral("REWARDS_SESSION_EXPIRED"),
        QStringLiteral("REWARDS_ASSIGNMENT_UNAVAILABLE"), QStringLiteral("REWARDS_ASSIGNMENT_CHANGED"),
        QStringLiteral("REWARDS_ASSIGNMENT_SCOPE"),     QStringLiteral("REWARDS_SECTION_UNAVAILABLE")};
    return codes;
}

// Refusals that end the claim of this session for good.
const QStringList &lrcSectionDeclineCodes()
{
    static const QStringList codes{QStringLiteral("REWARDS_SESSION_EXPIRED"), QStringLiteral("REWARDS_ASSIGNMENT_UNAVAILABLE"),
                                   QStringLiteral("REWARDS_ASSIGNMENT_CHANGED"), QStringLiteral("REWARDS_ASSIGNMENT_SCOPE"),
                                   QStringLiteral("REWARDS_SECTION_UNAVAILABLE")};
    return codes;
}

const QStringList &lrcLessonDeclineCodes()
{
    // Lacks REWARDS_SECTION_UNAVAILABLE, which the section list has: a whole lesson refused with
    // that code stays pending.
    static const QStringList codes{QStringLiteral("REWARDS_SESSION_EXPIRED"), QStringLiteral("REWARDS_ASSIGNMENT_UNAVAILABLE"),
                                   QStringLiteral("REWARDS_ASSIGNMENT_CHANGED"), QStringLiteral("REWARDS_ASSIGNMENT_SCOPE")};
    return codes;
}

LessonRewardJournal &lrcJournal()
{
    return LessonRewardJournal::instance();
}

// Called after a suspension and before acting for the account. The comparison is between
// optionals, so being signed out counts as a change just as another account does.
QCoro::Task<> lrcRequireScope(QString scope)
{
    if (co_await RewardAccountStore::currentScopeKey() != std::optional<QString>(scope))
        throw SessionChangedError();
}

// The form that doesn't throw, for places that must choose what to do themselves, such as passing
// on the original failure or ending a recovery pass quietly.
QCoro::Task<bool> lrcScopeChanged(QString scope)
{
    co_return co_await RewardAccountStore::currentScopeKey() != std::optional<QString>(scope);
}

// The evidence of one issued assessment from its journalled original answers.
QCoro::Task<QVariantMap> lrcEvidence(QString learner, LessonRewardSession session, QString section, QVariantMap issued)
{
    // Answers are matched to questions by position alone, so the journal's order has to be the
    // question order of the issued assessment.
    const QStringList answers
        = co_await lrcJournal().answers(session.ownerScope(), learner, session.sessionId(), section);
    // A missing questionCount reads as 0, and then only an empty answer list passes.
    if (answers.size() != issued.value(QStringLiteral("questionCount")).toLongLong())
        throw RewardJournalError(RewardJournalError::Rule::evidenceMissing,
                                 QStringLiteral("Complete every original assessment before claiming rewards."));
    QVariantList list;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // An unanswered reading question has no choice at all; other sections send the text.
        const QVariant value = section == QLatin1String("reading") && answers.at(i).isEmpty()
                                   ? QVariant::fromValue(nullptr)
                                   : QVariant(answers.at(i));
        // The question id is the zero-based position. Reading answers "b" and "" become id 0 with
        // "b" and id 1 with null; in another section the second value would be the empty text.
        list << QVariantMap{{QStringLiteral("questionId"), qint64(i)}, {QStringLiteral("value"), value}};
    }
    co_return QVariantMap{{QStringLiteral("contentHash"), issued.value(QStringLiteral("contentHash"))},
                          {QStringLiteral("answers"), list}};
}

// A section claim the journal has settled: declined, or paid with the receipt it keeps.
struct LrcSettled
{
    // When this is set, result stays empty; a paid section has it false and carries a result.
    bool declined = false;
    std::optional<LessonRewardResult> result;
};

// The journal's outcome of the section, once another claim of it (a recovery pass or the lesson's
// own) has settled it since the caller read its row. None while the claim is open, and for a paid
// one whose receipt or account cannot be read back: the claim is then sent and answered again.
QCoro::Task<std::optional<LrcSettled>> lrcSettledSection(QString scope, QString learner, QString id, QString section)
{
    const QList<QVariantMap> rows = co_await lrcJournal().sectionRows(scope, learner, id);
    const auto row = std::find_if(rows.cbegin(), rows.cend(), [&section](const QVariantMap &each) {
        return each.value(QStringLiteral("module")).toString() == section;
    });
    if (row == rows.cend())
        co_return std::nullopt;
    // 0 means open, 1 paid and -1 declined. A missing value reads as 0 and so counts as open.
    const qint64 settled = row->value(QStringLiteral("settled")).toLongLong();
    if (settled == -1)
        co_return LrcSettled{.declined = true};
    const QVariant text = row->value(QStringLiteral("receipt"));
    if (settled != 1 || text.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const std::optional<QVariant> receipt = ExactJson::parse(text.toString().toUtf8());
    if (!receipt || receipt->typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    // The receipt alone doesn't make a result: it is joined with the account as stored now, which
    // may already be newer than the payout.
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(learner, scope));
    if (!account)
        co_return std::nullopt;
    co_return LrcSettled{.result = LessonRewardResult::kept(*account, receipt->toMap())};
}

// Tells two cases apart: no value for an error that isn't from the cloud service, and an empty
// string for a cloud error without a code. The empty string matches no code list, so neither case
// leads to a refusal or a decline. The pointer must not be null, because rethrowing a null one is
// undefined.
std::optional<QString> lrcCodeOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ArcadeCloudException &cloud) {
        return cloud.code().value_or(QString());
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

// Sums what was really paid. Rows settled as 0, as 1 with an xpAwarded of 20, and as -1 give one
// pending section and 20 xp. Declined rows and paid rows with an unreadable receipt add nothing.
// The pending amounts stay at their defaults for totals() to fill in.
LessonRewardTotals LessonRewardTotals::fromRows(const QList<QVariantMap> &rows)
{
    LessonRewardTotals totals;
    for (const QVariantMap &row : rows) {
        const qint64 settled = row.value(QStringLiteral("settled")).toLongLong();
        if (settled == 0) {
            ++totals.pendingSections;
            continue;
        }
        const QVariant receiptText = row.value(QStringLiteral("receipt"));
        if (settled != 1 || receiptText.typeId() != QMetaType::QString)
            continue;
        const std::optional<QVariant> receipt = ExactJson::parse(receiptText.toString().toUtf8());
        if (!receipt || receipt->typeId() != QMetaType::QVariantMap)
            continue;
        totals.xp += receipt->toMap().value(QStringLiteral("xpAwarded")).toLongLong();
        totals.revezUnits += receipt->toMap().value(QStringLiteral("revezAwardedUnits")).toLongLong();
    }
    return totals;
}

QString LessonRewardTotals::revezLabel() const
{
    return revezText(revezUnits);
}

QString LessonRewardTotals::pendingRevezLabel() const
{
    return revezText(pendingRevezUnits);
}

LessonRewardCoordinator::LessonRewardCoordinator(bool preparesLocally) : m_preparesLocally(preparesLocally) {}

// The scope revision comes first, so a claim begun before a scope change shares neither flight nor
// waiting time with one begun after it. Writing the parts as a JSON array keeps their borders: "a"
// with "bc" and "ab" with "c" give different keys, which plain joining would not.
QString LessonRewardCoordinator::sectionKey(const QString &scope, const QString &learner, const QString &lessonSessionId,
                                            const QString &section)
{
    return QString::fromUtf8(
        ExactJson::write(QVariantList{qint64(SessionScopeChanges::revision()), scope, learner, lessonSessionId, section}));
}

// Returns the reward session for a lesson, resuming the journalled one if there is one. A lesson
// that already has progress but no journalled session gets none, and the caller receives an empty
// value instead of an error.
QCoro::Task<std::optional<LessonRewardSession>> LessonRewardCoordinator::prepare(QString learner, QString lessonSessionId,
                                                                                 std::optional<QString> assignmentId,
                                                                                 QVariantMap manifest, bool hasProgress)
{
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!scope)
        throw StateError(QStringLiteral("Sign in again before starting a reward lesson."));
    const std::optional<QVariantMap> saved = co_await lrcJournal().read(*scope, learner, lessonSessionId);
    if (!saved && hasProgress)
        co_return std::nullopt;
    ArcadeCloudService &cloud = ArcadeCloudService::instance();
    // A saved session goes through startLessonRewards even when the coordinator prepares locally;
    // local preparation is only for a lesson with nothing in the journal.
    const LessonRewardSession session
        = saved || !m_preparesLocally
              ? co_await cloud.rounds().startLessonRewards(learner, assignmentId, manifest, *scope, lessonSessionId, saved)
              : co_await cloud.rounds().prepareLocalLessonRewards(learner, assignmentId, manifest, *scope, lessonSessionId);
    // The start may have taken a while. Without this check, a session begun for an account that
    // has since left would be journalled and handed out.
    co_await lrcRequireScope(*scope);
    co_await lrcJournal().save(*scope, learner, lessonSessionId, session.toJson());
    co_return session;
}

QCoro::Task<std::optional<LessonRewardResult>> LessonRewardCoordinator::completeSection(QString learner,
                                                                                       LessonRewardSession session,
                                                                                       QString section)
{
    co_await lrcRequireScope(session.ownerScope());
    const QString key = sectionKey(session.ownerScope(), learner, session.sessionId(), section);
    // A refusal left by an earlier claim would make recoveryPass take a new, passing failure for a
    // final one.
    m_state->refusedKeys.remove(key);
    std::shared_ptr<State> state = m_state;
    // The lambda is no coroutine itself: it hands its captures by value to claimSection, whose
    // frame then owns them. The claim can therefore outlive both the lambda and this coordinator.
    co_return co_await lrcJournal().gate().section(key, [state, key, learner, session, section] {
        return claimSection(state, key, learner, session, section);
    });
}

// Runs inside the gate, which counts a null result or an error as a failure of the key. Null
// covers declines and service failures under an unchanged scope; errors come from a changed scope,
// an unassigned section, missing answers or the journal.
QCoro::Task<std::optional<LessonRewardResult>> LessonRewardCoordinator::claimSection(std::shared_ptr<State> state,
                                                                                    QString key, QString learner,
                                                                                    LessonRewardSession session,
                                                                                    QString section)
{
    const QString scope = session.ownerScope();
    const QString id = session.sessionId();
    co_await lrcRequireScope(scope);
    if (!session.sections().contains(section))
        throw FormatException(QStringLiteral("Section not assigned."));
    // Claims of one key run one at a time, and each settles its row before it ends: a row settled
    // now was claimed by the path that came first, and this one takes its outcome.
    if (const std::optional<LrcSettled> settled = co_await lrcSettledSection(scope, learner, id, section)) {
        co_await lrcRequireScope(scope);
        if (settled->declined)
            state->refusedKeys.insert(key);
        co_return settled->result;
    }
    // A section without an issued assessment is claimed with no evidence at all, not with an empty
    // entry.
    const std::optional<QVariantMap> issued = session.assessment(section);
    std::optional<QVariantMap> evidence;
    if (issued)
        evidence = QVariantMap{{section, co_await lrcEvidence(learner, session, section, *issued)}};
    co_await lrcRequireScope(scope);
    // Recorded before the request goes out, so a claim that fails or is cut off can be found in
    // the journal and sent again by recovery.
    co_await lrcJournal().completeSection(scope, learner, id, section);

    // Content that was unavailable on the device has no evidence the service could judge.
    if (session.isLocallyPrepared() && LessonRewardSections::isAssessed(section) && !issued) {
        co_await lrcJournal().settleSection(scope, learner, id, section, true);
        // Lets the recovery pass go on to its next row, although this claim returns null.
        state->refusedKeys.insert(key);
        co_return std::nullopt;
    }

    // Kept in a variable because co_await is not allowed inside a catch handler, and the handling
    // below has to suspend.
    std::exception_ptr failure;
    try {
        LessonRewardResult result = co_await ArcadeCloudService::instance().rounds().finishLessonRewards(
            learner, session, QStringList{section}, evidence, section);
        // If the account changed during the request, this throws into the catch below before the
        // row is settled. The row stays open and the claim is sent again later.
        co_await lrcRequireScope(scope);
        co_await lrcJournal().settleSection(scope, learner, id, section, false, result.receipt());
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }

    // After a scope change the original failure goes to the caller, and nothing more is written to
    // the journal.
    if (co_await lrcScopeChanged(scope))
        std::rethrow_exception(failure);
    qCWarning(lcRewards).noquote() << QStringLiteral("Lesson section reward: ") + lessonStartFailure(failure);
    const std::optional<QString> code = lrcCodeOf(failure);
    // Without a cloud code there is no verdict from the service. The row stays open and the key
    // isn't marked as refused, so a recovery pass stops here and the gate sets the waiting time.
    if (!code)
        co_return std::nullopt;
    if (lrcRefusalCodes().contains(*code))
        state->refusedKeys.insert(key);
    // For a locally prepared session, REWARDS_ASSIGNMENT_CHANGED marks the key as refused but
    // leaves the row open, so a later pass can try again. The same code on any other session
    // settles the row as declined.
    const bool keepPending = session.isLocallyPrepared() && *code == QLatin1String("REWARDS_ASSIGNMENT_CHANGED");
    if (!keepPending && lrcSectionDeclineCodes().contains(*code)) {
        try {
            co_await lrcJournal().settleSection(scope, learner, id, section, true);
        } catch (...) {
            // The row stays pending; recovery meets the same refusal again.
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<LessonRewardResult>> LessonRewardCoordinator::complete(QString learner,
                                                                                LessonRewardSession session,
                                                                                QStringList completedSections)
{
    co_await lrcRequireScope(session.ownerScope());
    // A status left by an earlier lesson would make recoveryPass read this lesson's null result as
    // a decline.
    m_state->status.reset();
    const QString key = sectionKey(session.ownerScope(), learner, session.sessionId(), kLegacySection);
    std::shared_ptr<State> state = m_state;
    co_return co_await lrcJournal().gate().section(key, [state, learner, session, completedSections] {
        return claimLesson(state, learner, session, completedSections);
    });
}

// Claims all sections in one request. A null result with the status set means declined; null
// without it means the lesson is still pending.
QCoro::Task<std::optional<LessonRewardResult>> LessonRewardCoordinator::claimLesson(std::shared_ptr<State> state,
                                                                                   QString learner,
                                                                                   LessonRewardSession session,
                                                                                   QStringList completedSections)
{
    const QString scope = session.ownerScope();
    const QString id = session.sessionId();
    co_await lrcRequireScope(scope);
    QStringList sorted = completedSections;
    std::sort(sorted.begin(), sorted.end());
    // Only the completed sections are sorted here, so session.sections() must already be in sorted
    // order. Completed "writing", "reading" matches a session of "reading", "writing"; a missing,
    // extra or repeated section does not.
    if (ExactJson::write(QVariant(sorted).toList()) != ExactJson::write(QVariant(session.sections()).toList()))
        throw FormatException(QStringLiteral("Complete every assigned activity before claiming rewards."));
    QVariantMap evidence;
    const QVariantMap issuedAll = session.assessments();
    // The loop suspends on each turn, so it walks a local copy of the assessments, whose iterators
    // stay valid meanwhile.
    for (auto it = issuedAll.cbegin(); it != issuedAll.cend(); ++it)
        evidence.insert(it.key(), co_await lrcEvidence(learner, session, it.key(), it.value().toMap()));
    co_await lrcRequireScope(scope);
    co_await lrcJournal().complete(scope, learner, id, completedSections);
    // Cleared again because the state is shared and the steps above suspend, so another lesson's
    // claim may have set a status since complete() cleared it.
    state->status.reset();

    std::exception_ptr failure;
    try {
        LessonRewardResult result = co_await ArcadeCloudService::instance().rounds().finishLessonRewards(
            learner, session, completedSections, evidence.isEmpty() ? std::nullopt : std::optional<QVariantMap>(evidence),
            std::nullopt);
        co_await lrcRequireScope(scope);
        co_await lrcJournal().settle(scope, learner, id);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }

    if (co_await lrcScopeChanged(scope))
        std::rethrow_exception(failure);
    const std::optional<QString> code = lrcCodeOf(failure);
    if (!code || (session.isLocallyPrepared() && *code == QLatin1String("REWARDS_ASSIGNMENT_CHANGED"))
        || !lrcLessonDeclineCodes().contains(*code))
        co_return std::nullopt;
    // Settled before the status is set, so the learner is not told of a decline the journal failed
    // to keep. Unlike in a section claim, a journal error here reaches the caller.
    co_await lrcJournal().settle(scope, learner, id, true);
    state->status = kDeclinedStatus;
    co_return std::nullopt;
}

// Adds up paid rewards and, for a locally prepared lesson, an estimate of the open ones. Being
// signed out or passing an empty id gives zero totals, not an error.
QCoro::Task<LessonRewardTotals> LessonRewardCoordinator::totals(QString learner, QString lessonSessionId)
{
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!scope || learner.isEmpty() || lessonSessionId.isEmpty())
        co_return LessonRewardTotals();
    const QList<QVariantMap> rows = co_await lrcJournal().sectionRows(*scope, learner, lessonSessionId);
    const std::optional<QVariantMap> document = co_await lrcJournal().read(*scope, learner, lessonSessionId);
    qint64 pendingXp = 0;
    qint64 pendingRevez = 0;
    // For other sessions the pending amounts stay 0, while open rows are still counted in
    // pendingSections.
    if (document && document->value(QStringLiteral("localPreparation")).toString() == LessonRewardSession::kLocalPreparation) {
        for (const QVariantMap &row : rows) {
            if (row.value(QStringLiteral("settled")).toLongLong() != 0)
                continue;
            const QString module = row.value(QStringLiteral("module")).toString();
            const QStringList answers = co_await lrcJournal().answers(*scope, learner, lessonSessionId, module);
            const PendingLessonEstimate estimate = estimatePendingLessonData(*document, module, answers);
            pendingXp += estimate.xp;
            pendingRevez += estimate.revezUnits;
        }
    }
    // The figures read so far belong to the earlier account, so zeros are returned in their place.
    if (co_await lrcScopeChanged(*scope))
        co_return LessonRewardTotals();
    LessonRewardTotals totals = LessonRewardTotals::fromRows(rows);
    totals.pendingXp = pendingXp;
    totals.pendingRevezUnits = pendingRevez;
    co_return totals;
}

// Estimates from the journalled answers without contacting the service. A scope change before or
// during the read throws, where totals() would give zeros.
QCoro::Task<PendingLessonEstimate> LessonRewardCoordinator::pendingEstimate(QString learner, LessonRewardSession session,
                                                                           QString section)
{
    co_await lrcRequireScope(session.ownerScope());
    const QStringList answers = co_await lrcJournal().answers(session.ownerScope(), learner, session.sessionId(), section);
    co_await lrcRequireScope(session.ownerScope());
    co_return estimatePendingLessonSection(session, section, answers);
}

QCoro::Task<> LessonRewardCoordinator::recover(QString learner)
{
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!scope)
        co_return;
    // Names neither lesson nor section, so there is one pass at a time for a learner within a
    // scope revision, and a second call joins the running one.
    const QString key = QString::fromUtf8(ExactJson::write(QVariantList{qint64(SessionScopeChanges::revision()), *scope, learner}));
    // The copy shares the state with this object, so the pass sees the refusals and status its
    // claims leave behind, and may go on after this object is gone.
    const LessonRewardCoordinator self = *this;
    const QString scopeKey = *scope;
    co_await lrcJournal().gate().recover(key, [self, scopeKey, learner] { return recoveryPass(self, scopeKey, learner); });
}

// Works through open sections first and whole lessons second, with one attempt limit across both.
// It ends early on a scope change, on an error, or on a failure that is neither a refusal nor a
// decline.
QCoro::Task<> LessonRewardCoordinator::recoveryPass(LessonRewardCoordinator self, QString scope, QString learner)
{
    LessonRecoveryGate &gate = lrcJournal().gate();
    ArcadeCloudService &cloud = ArcadeCloudService::instance();
    int attempts = 0;

    const QList<QVariantMap> sections = co_await lrcJournal().sectionRows(scope, learner);
    for (const QVariantMap &row : sections) {
        if (co_await lrcScopeChanged(scope))
            co_return;
        if (row.value(QStringLiteral("settled")).toLongLong() != 0)
            continue;
        const QString id = row.value(QStringLiteral("session_id")).toString();
        const QString module = row.value(QStringLiteral("module")).toString();
        const QString key = sectionKey(scope, learner, id, module);
        // Checked before the limit, so keys still waiting use up no attempts and can't keep later
        // rows from their turn.
        if (!gate.ready(key))
            continue;
        if (attempts >= kRecoveryLimit)
            co_return;
        std::optional<LessonRewardResult> result;
        std::exception_ptr failure;
        try {
            const std::optional<QVariantMap> document = co_await lrcJournal().read(scope, learner, id);
            // Counted before the document is checked, so a row without a journalled session also
            // uses an attempt, though no failure is recorded for it.
            ++attempts;
            if (!document)
                continue;
            const QVariant assignment = document->value(QStringLiteral("assignmentId"));
            const LessonRewardSession session = co_await cloud.rounds().startLessonRewards(
                learner, ExactJson::isNull(assignment) || !assignment.isValid() ? std::nullopt : std::optional<QString>(assignment.toString()),
                document->value(QStringLiteral("manifest")).toMap(), scope, id, *document);
            result = co_await self.completeSection(learner, session, module);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // An error from inside the claim was already recorded by the gate, which leaves the
            // key not ready. Errors before that point, from reading the journal or starting the
            // session, are recorded here. Without the test, one failure would count twice and
            // lengthen the wait.
            if (gate.ready(key))
                gate.failed(key);
            std::rethrow_exception(failure);
        }
        // A refusal or a decline leaves nothing to retry now; any other failure ends the pass
        // until the next trigger.
        if (!result && !self.m_state->refusedKeys.remove(key))
            co_return;
    }

    const QList<QVariantMap> lessons = co_await lrcJournal().pending(scope, learner);
    for (const QVariantMap &row : lessons) {
        if (co_await lrcScopeChanged(scope))
            co_return;
        const QString id = row.value(QStringLiteral("session_id")).toString();
        const QString key = sectionKey(scope, learner, id, kLegacySection);
        if (!gate.ready(key))
            continue;
        if (attempts >= kRecoveryLimit)
            co_return;
        std::optional<LessonRewardResult> result;
        std::exception_ptr failure;
        try {
            // Parsed inside the try block, so a row that can't be read is recorded as a failure of
            // its key and waits like any other instead of failing every pass at once.
            const std::optional<QVariant> document = ExactJson::parse(row.value(QStringLiteral("session")).toString().toUtf8());
            const std::optional<QVariant> completion = ExactJson::parse(row.value(QStringLiteral("completion")).toString().toUtf8());
            if (!document || document->typeId() != QMetaType::QVariantMap || !completion
                || completion->typeId() != QMetaType::QVariantList)
                throw FormatException(QStringLiteral("The saved lesson could not be read."));
            const QVariantMap saved = document->toMap();
            const QVariant assignment = saved.value(QStringLiteral("assignmentId"));
            const LessonRewardSession session = co_await cloud.rounds().startLessonRewards(
                learner, ExactJson::isNull(assignment) || !assignment.isValid() ? std::nullopt : std::optional<QString>(assignment.toString()),
                saved.value(QStringLiteral("manifest")).toMap(), scope, id, saved);
            result = co_await self.complete(learner, session, completion->toStringList());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (gate.ready(key))
                gate.failed(key);
            std::rethrow_exception(failure);
        }
        // complete() clears the status first, so one that is present now comes with a decline, and
        // the pass may go on.
        if (!result && !self.status())
            co_return;
        // Reached only after a payout or a decline, since the other outcomes have left the pass by
        // now. That is why counting at the end still keeps to the limit.
        ++attempts;
    }
}

// Recovers the learners one after another. An error from one pass ends the loop, and the remaining
// learners wait for the next call.
QCoro::Task<> LessonRewardCoordinator::recoverPending()
{
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!scope)
        co_return;
    const QStringList learners = co_await lrcJournal().pendingStudents(*scope);
    for (const QString &learner : learners) {
        // recover() reads the current scope afresh, so without this check a learner listed for the
        // earlier account would be looked up under the new one.
        if (co_await lrcScopeChanged(*scope))
            co_return;
        co_await recover(learner);
    }
}
