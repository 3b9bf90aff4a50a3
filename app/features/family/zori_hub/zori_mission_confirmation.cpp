// ZoriController: confirming game missions from saved attempts, and the two short memories that
// keep the confirmation from repeating useless requests.
#include "features/family/zori_hub/zori_controller.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_attempt_recovery.h"
#include "backend/session/session_scope_changes.h"

#include <QPointer>
#include <QSet>

#include <chrono>

namespace {

// The same code arrives from the service through `errorCode` and is also set locally by
// verifyMission, so one comparison covers both. It marks a check that may succeed later, not a
// refusal of the mission.
const QString kZmcEvidencePending = QStringLiteral("ZORI_EVIDENCE_PENDING");

// Reads a number two levels deep, such as "progress" then "accountRevision". Without a map the
// result is empty, so callers can compare two absent numbers as equal instead of mistaking absence
// for zero.
std::optional<qint64> zmcNumber(const std::optional<QVariantMap> &map, const char *section, const char *key)
{
    if (!map)
        return std::nullopt;
    return ZoriAttemptRecords::wholeNumber(
        map->value(QString::fromLatin1(section)).toMap().value(QString::fromLatin1(key)));
}

// Mission id and occurrence together identify one run of a repeating mission: id "m1" with
// occurrence 2 gives "m1:2". Attempts and missions must both go through this helper, or the
// lookups in _confirmPendingMissions stop matching.
QString zmcMissionKey(const QString &id, qint64 occurrence)
{
    return id + QLatin1Char(':') + QString::number(occurrence);
}

// EXPIRED counts as well as ACTIVE, so a mission finished before its deadline can still be
// confirmed after it. Missions that a parent approves fail the verification test and are not sent
// from the background pass.
bool zmcVerifiable(const QVariantMap &mission)
{
    const QString status = mission.value(QStringLiteral("status")).toString();
    return (status == QLatin1String("ACTIVE") || status == QLatin1String("EXPIRED"))
        && mission.value(QStringLiteral("verification")).toString() == QLatin1String("server_completion");
}

// Both conditions are needed: a complete attempt whose `settled` is not 1 does not produce a
// verify command.
bool zmcConfirmed(const ZoriRecoveredAttempt &attempt)
{
    return attempt.complete && attempt.settled == 1;
}

// The sessionId ties the check to one saved attempt. Commands built without it, further down, ask
// about the mission as a whole.
QVariantMap zmcVerifyCommand(const ZoriRecoveredAttempt &attempt)
{
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("mission_verify")},
                       {QStringLiteral("missionId"), attempt.missionId},
                       {QStringLiteral("occurrence"), attempt.occurrence},
                       {QStringLiteral("sessionId"), attempt.sessionId}};
}

// Takes the time from the presentation cache's clock, so the `until` value written by
// _pauseFundingRetry and the later comparison in _fundingRetryPaused share one time base.
qint64 zmcNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(ZoriPresentationCache::now()).count();
}

} // namespace

// Returns the check keys remembered for this child, oldest first. A missing cache entry gives an
// empty list, and entries that are not strings are dropped instead of being converted into keys
// that would match nothing.
QStringList ZoriController::_recentMissingEvidence(const QString &child) const
{
    const std::optional<QVariantMap> entry =
        ZoriPresentationCache::read(QStringLiteral("evidence-checks:") + presentationKeyFor(child));
    QStringList checks;
    if (!entry)
        return checks;
    for (const QVariant &check : entry->value(QStringLiteral("checks")).toList()) {
        if (check.typeId() == QMetaType::QString)
            checks.append(check.toString());
    }
    return checks;
}

// Reads the list, adds the key and writes the whole list back under the child's cache key. A key
// already present keeps its old position, so repeating it neither duplicates it nor protects it
// from being dropped.
void ZoriController::_rememberMissingEvidence(const QString &child, const QString &checkKey)
{
    if (!_available())
        return;
    QStringList checks = _recentMissingEvidence(child);
    if (!checks.contains(checkKey))
        checks.append(checkKey);
    // Keys are appended at the end, so removing from the front drops the oldest ones once the
    // limit is passed.
    while (checks.size() > kMaximumChecks)
        checks.removeFirst();
    ZoriPresentationCache::remember(QStringLiteral("evidence-checks:") + presentationKeyFor(child),
                                    QVariantMap{{QStringLiteral("checks"), checks}});
}

// Stores an end time together with the account revision, allowance revision and allowance balance
// of this moment. _fundingRetryPaused compares these numbers later, so a changed allowance lifts
// the pause before the time runs out.
void ZoriController::_pauseFundingRetry(const QString &child)
{
    if (!_available())
        return;
    // An absent number is stored as an explicit null, which keeps it distinct from a real 0
    // balance or revision.
    const auto value = [](const std::optional<qint64> &number) {
        return number ? QVariant(*number) : QVariant::fromValue(nullptr);
    };
    ZoriPresentationCache::remember(
        QStringLiteral("funding-retry:") + presentationKeyFor(child),
        QVariantMap{{QStringLiteral("until"), zmcNowMs() + kFundingRetryPauseMs},
                    {QStringLiteral("revision"), value(zmcNumber(presentation, "progress", "accountRevision"))},
                    {QStringLiteral("allowanceRevision"), value(zmcNumber(presentation, "allowance", "revision"))},
                    {QStringLiteral("allowanceBalance"), value(zmcNumber(presentation, "allowance", "balance"))}});
}

// The pause holds only while the time has not run out and all three stored numbers still match.
// For example, a pause stored with balance 0 ends as soon as the presentation shows balance 50,
// because a retry may now be funded.
bool ZoriController::_fundingRetryPaused() const
{
    const std::optional<QVariantMap> entry =
        ZoriPresentationCache::read(QStringLiteral("funding-retry:") + presentationKey());
    if (!entry)
        return false;
    const std::optional<qint64> until = ZoriAttemptRecords::wholeNumber(entry->value(QStringLiteral("until")));
    // The end time itself is already outside the pause, and an entry without a usable end time
    // does not pause anything.
    if (!until || zmcNowMs() >= *until)
        return false;
    const auto stored = [&](const char *key) {
        return ZoriAttemptRecords::wholeNumber(entry->value(QString::fromLatin1(key)));
    };
    return stored("revision") == zmcNumber(presentation, "progress", "accountRevision")
        && stored("allowanceRevision") == zmcNumber(presentation, "allowance", "revision")
        && stored("allowanceBalance") == zmcNumber(presentation, "allowance", "balance");
}

// Runs one quiet background pass: it turns saved attempts and changed missions into mission_verify
// commands, then sends them one after another. Child, session revision and account revision are
// captured before the first wait, and later steps compare against them so that an answer is not
// applied to another player or session.
QCoro::Task<> ZoriController::_confirmPendingMissions()
{
    // 1.
    const std::optional<qint64> accountRevision = zmcNumber(presentation, "progress", "accountRevision");
    // `_confirming` is set below before the first suspension, so a second call made while this
    // pass waits returns here. Without an account revision there is nothing to build the check
    // keys from.
    if (_confirming || !canAct() || _fundingRetryPaused() || !accountRevision)
        co_return;
    const QString child = playerId;
    const int revision = SessionScopeChanges::revision();
    QPointer<ZoriController> self(this);
    _confirming = true;
    struct Clear
    {
        // The destructor resets the flag on every way out of the coroutine, early returns
        // included. The QPointer matters because the controller may be destroyed during a wait,
        // and then there is no flag left to reset.
        QPointer<ZoriController> self;
        ~Clear()
        {
            if (self)
                self->_confirming = false;
        }
    } clear{self};

    // 2.
    QList<ZoriRecoveredAttempt> attempts_;
    try {
        attempts_ = co_await attempts->listForPlayer(child);
    } catch (...) {
        qCInfo(lcZori) << "confirmation pass: the saved attempts could not be read";
        co_return;
    }
    // `self` must be tested first, since the other two calls use members of a controller that may
    // have gone during the wait.
    if (!self || !_samePlayer(child, revision) || !canAct())
        co_return;

    // 3.
    QHash<QString, QVariantMap> missions;
    // The hash answers lookups by key but has no stable order; this list keeps the order of the
    // presentation for the commands built from missions.
    QList<QVariantMap> ordered;
    for (const QVariant &item : presentation->value(QStringLiteral("missions")).toMap().value(QStringLiteral("items")).toList()) {
        const QVariantMap mission = item.toMap();
        missions.insert(zmcMissionKey(mission.value(QStringLiteral("id")).toString(), ZoriAttemptRecords::occurrence(mission)), mission);
        ordered.append(mission);
    }
    // Holds unconfirmed attempts too. A mission with any saved attempt is therefore left out of
    // the session-less checks below, even when that attempt yields no command yet.
    QSet<QString> attempted;
    for (const ZoriRecoveredAttempt &attempt : attempts_)
        attempted.insert(zmcMissionKey(attempt.missionId, attempt.occurrence));

    // 4.
    QList<QVariantMap> commands;
    for (const ZoriRecoveredAttempt &attempt : attempts_) {
        if (!zmcConfirmed(attempt))
            continue;
        const QString key = zmcMissionKey(attempt.missionId, attempt.occurrence);
        // Only a mission that is listed and not verifiable is skipped. A confirmed attempt whose
        // mission is absent from the presentation is still sent, so the service can answer for it.
        if (missions.contains(key) && !zmcVerifiable(missions.value(key)))
            continue;
        commands.append(zmcVerifyCommand(attempt));
    }
    for (const QVariantMap &mission : std::as_const(ordered)) {
        const QString id = mission.value(QStringLiteral("id")).toString();
        const std::optional<qint64> baseline =
            ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("proofBaselineRevision")));
        // Covers missions with no saved attempt here. With baseline 7 and account revision 7
        // nothing has changed since the baseline, so no check is made; with account revision 9 a
        // command without a session is added.
        if (attempted.contains(zmcMissionKey(id, ZoriAttemptRecords::occurrence(mission))) || !zmcVerifiable(mission) || !baseline
            || *baseline == *accountRevision)
            continue;
        // An absent occurrence is sent as null, not as 0, and the check key below likewise spells
        // it "null".
        const QVariant occurrence = mission.contains(QStringLiteral("occurrence"))
            ? mission.value(QStringLiteral("occurrence")) : QVariant::fromValue(nullptr);
        commands.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("mission_verify")},
                                    {QStringLiteral("missionId"), id},
                                    {QStringLiteral("occurrence"), occurrence}});
    }

    // Counts commands really sent. Those skipped because of a remembered key do not use up the
    // limit for this pass.
    int sent = 0;
    for (const QVariantMap &command : std::as_const(commands)) {
        // 5.
        if (!self || !_available() || removed || playerId != child || SessionScopeChanges::revision() != revision
            || !confirmed || loading || sending || pendingCommand || sent >= kChecksPerPass)
            co_return;
        // 6.
        const QVariant occurrence = command.value(QStringLiteral("occurrence"));
        // Child "c1", mission "m1", occurrence 2, no session and account revision 9 give
        // "c1:m1:2:discover:9". Because the revision is part of the key, new progress on the
        // account makes the same mission eligible for another check.
        const QString checkKey = QStringList{child, command.value(QStringLiteral("missionId")).toString(),
                                             occurrence.isNull() || !occurrence.isValid()
                                                 ? QStringLiteral("null") : QString::number(occurrence.toLongLong()),
                                             command.value(QStringLiteral("sessionId"), QStringLiteral("discover")).toString(),
                                             QString::number(*accountRevision)}.join(QLatin1Char(':'));
        // This memory lives in the presentation cache and holds only checks that lacked evidence;
        // the list tested next belongs to this controller and holds checks already tried.
        if (_recentMissingEvidence(child).contains(checkKey))
            continue;
        if (_attemptedChecks.contains(checkKey))
            continue;
        // Recorded before sending, and removed again below if the failure is one that deserves
        // another try.
        _attemptedChecks.append(checkKey);
        // On overflow the whole list is dropped except the current key, so older checks may be
        // sent again.
        if (_attemptedChecks.size() > kMaximumChecks) {
            _attemptedChecks.clear();
            _attemptedChecks.append(checkKey);
        }
        // 7.
        ++sent;
        const std::optional<QVariantMap> answer = co_await send(command, false, true);
        // 8.
        if (!self || !_available() || removed || playerId != child || SessionScopeChanges::revision() != revision)
            co_return;
        // 9.
        if (!answer) {
            if (errorCode == kZmcEvidencePending) {
                // Missing evidence concerns this one command only, so the pass remembers it and
                // goes on with the next. Other failures end the pass.
                _rememberMissingEvidence(child, checkKey);
                continue;
            }
            if (errorCode == QLatin1String("ZORI_ALLOWANCE_INSUFFICIENT"))
                _pauseFundingRetry(child);
            // Forgetting the key lets a later pass repeat this check with the same account
            // revision.
            _attemptedChecks.removeAll(checkKey);
            co_return;
        }
        // 10.
        if (_refreshing) {
            // The local copy keeps the shared result available while waiting, whatever happens to
            // `_refreshing` meanwhile. A failed refresh does not end the pass; the guard at the
            // top of the loop decides whether it continues.
            const SharedResult<> running = _refreshing->done;
            try {
                co_await running;
            } catch (...) {
            }
        }
    }
}

// Checks a single mission on request and returns the first answer the service gives, or nothing.
// It uses the saved attempts of exactly this id and occurrence, and does not consult the check
// memories or the funding pause of the background pass.
QCoro::Task<std::optional<QVariantMap>> ZoriController::verifyMission(QVariantMap mission, bool quiet)
{
    // 1.
    if (!canAct())
        co_return std::nullopt;
    const QString child = playerId;
    const int revision = SessionScopeChanges::revision();
    const QString missionId = mission.value(QStringLiteral("id")).toString();
    const qint64 occurrence = ZoriAttemptRecords::occurrence(mission);
    QPointer<ZoriController> self(this);
    QList<ZoriRecoveredAttempt> candidates;
    try {
        // 2.
        QList<ZoriRecoveredAttempt> kept;
        for (const ZoriRecoveredAttempt &attempt : co_await attempts->listForPlayer(child)) {
            if (attempt.missionId == missionId && attempt.occurrence == occurrence)
                kept.append(attempt);
        }
        if (!self || !_samePlayer(child, revision) || !canAct())
            co_return std::nullopt;
        // 3.
        const QVariant activity = mission.value(QStringLiteral("activity"));
        // With an activity map, each learner's attempt is read again through the recovery journal,
        // once per learner however many attempts were listed.
        if (activity.typeId() == QMetaType::QVariantMap) {
            QStringList learners;
            QList<ZoriRecoveredAttempt> collected;
            for (const ZoriRecoveredAttempt &attempt : std::as_const(kept)) {
                if (learners.contains(attempt.learnerId))
                    continue;
                learners.append(attempt.learnerId);
                collected.append(co_await attempts->read(activity.toMap(), attempt.learnerId, missionId, occurrence, child));
                // The next turn uses the `attempts` member, so the controller must be checked
                // after every read, not just after the loop.
                if (!self)
                    co_return std::nullopt;
            }
            if (!_samePlayer(child, revision) || !canAct())
                co_return std::nullopt;
            for (const ZoriRecoveredAttempt &attempt : std::as_const(collected)) {
                auto same = std::find_if(candidates.begin(), candidates.end(), [&](const ZoriRecoveredAttempt &other) {
                    return other.learnerId == attempt.learnerId && other.sessionId == attempt.sessionId;
                });
                // An entry for the same learner and session is replaced in place, so one session
                // cannot take two of the limited command slots.
                if (same != candidates.end())
                    *same = attempt;
                else
                    candidates.append(attempt);
            }
        } else {
            candidates = kept;
        }
    } catch (...) {
        // 9.
        if (self && _samePlayer(child, revision)) {
            notice = QStringLiteral("Your mission attempt stays saved. Try checking again.");
            notify();
        }
        co_return std::nullopt;
    }
    // 4.
    QList<QVariantMap> commands;
    for (const ZoriRecoveredAttempt &attempt : std::as_const(candidates)) {
        if (zmcConfirmed(attempt) && commands.size() < kChecksPerPass)
            commands.append(zmcVerifyCommand(attempt));
    }
    // 5.
    if (!candidates.isEmpty() && commands.isEmpty()) {
        errorCode = kZmcEvidencePending;
        notice = QStringLiteral("Your game result stays saved. Connect to confirm it, then check Reduz.");
        notify();
        co_return std::nullopt;
    }
    // 6.
    if (commands.isEmpty())
        commands.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("mission_verify")},
                                    {QStringLiteral("missionId"), missionId},
                                    {QStringLiteral("occurrence"), occurrence}});
    // 7.
    for (const QVariantMap &command : std::as_const(commands)) {
        if (!self || !_available() || removed || playerId != child || SessionScopeChanges::revision() != revision
            || !confirmed || loading || sending || pendingCommand)
            co_return std::nullopt;
        // Commands run one at a time. Only a pending-evidence failure moves on to the next
        // attempt; another error ends the search, and the first answer makes further checks
        // unnecessary.
        const std::optional<QVariantMap> answer = co_await send(command, false, quiet);
        if (!self || !_available() || removed || playerId != child || SessionScopeChanges::revision() != revision)
            co_return std::nullopt;
        if (answer)
            co_return _samePlayer(child, revision) ? answer : std::nullopt;
        if (errorCode != kZmcEvidencePending)
            co_return std::nullopt;
    }
    // 8.
    co_return std::nullopt;
}

// Removes the saved attempts of a mission once the answer shows it as APPROVED. For any other
// status they stay, because later checks still build their commands from them.
void ZoriController::_forgetAcceptedInBackground(QVariantMap answer, QString child, int revision)
{
    const QVariant itemValue = answer.value(QStringLiteral("item"));
    if (itemValue.typeId() != QMetaType::QVariantMap
        || itemValue.toMap().value(QStringLiteral("status")).toString() != QLatin1String("APPROVED"))
        return;
    const QVariantMap item = itemValue.toMap();
    // The lambda captures nothing and takes everything as parameters, which are copied into the
    // coroutine frame. Captures would belong to the temporary lambda object and be gone after the
    // first suspension.
    ErrorZone::launch(
        [](QPointer<ZoriController> self, QString child, int revision, QString missionId,
           qint64 occurrence) -> QCoro::Task<> {
            try {
                if (!self)
                    co_return;
                // The journal is watched separately from the controller, since either may be
                // destroyed during a wait.
                QPointer<ZoriAttemptRecovery> journal(self->attempts);
                const QList<ZoriRecoveredAttempt> saved = co_await journal->listForPlayer(child);
                if (!self || !journal || !self->_samePlayer(child, revision))
                    co_return;
                QStringList learners;
                for (const ZoriRecoveredAttempt &attempt : saved) {
                    // forget takes no session, so one call per learner is enough even when several
                    // sessions of that learner were saved.
                    if (attempt.missionId != missionId || attempt.occurrence != occurrence
                        || learners.contains(attempt.learnerId))
                        continue;
                    learners.append(attempt.learnerId);
                    co_await journal->forget(child, attempt.learnerId, missionId, occurrence);
                    if (!self || !journal)
                        co_return;
                }
                // Deletion continues for the captured child after a player switch, but the
                // revision and redraw belong to the player on screen and are left alone then.
                if (self->_samePlayer(child, revision)) {
                    ++self->attemptsRevision;
                    self->notify();
                }
            } catch (...) {
                qCInfo(lcZori) << "clean-up after an approved mission failed";
            }
        }(this, child, revision, item.value(QStringLiteral("id")).toString(), ZoriAttemptRecords::occurrence(item)),
        this);
}
