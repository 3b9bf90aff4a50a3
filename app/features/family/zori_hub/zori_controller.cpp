/*
 * Holds one child's Zori presentation and sends the commands that change it, one at a time. send()
 * keeps a command in pendingCommand until its outcome is known, so that a retry repeats the same
 * request id; a success starts a refresh() in the background. Both take a new _generation, and
 * code that resumes after a wait checks generation, player or session before it writes to the
 * shared fields. notify() announces the changes, and a new session revision locks the controller
 * through _lock().
 */
#include "features/family/zori_hub/zori_controller.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_attempt_recovery.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

const QString ZoriController::kDefaultFailure = QStringLiteral("Your Reduz couldn’t be confirmed yet. Try again.");
const QString ZoriController::kReadFailure =
    QStringLiteral("Your Reduz couldn’t be confirmed yet. Connect and try again.");
const QString ZoriController::kDisabled = QStringLiteral("Zori Family is not available for this account yet.");

namespace {

const QString kZctEvidencePending = QStringLiteral("ZORI_EVIDENCE_PENDING");
const QString kZctAllowanceShort = QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT");
const QString kZctItemConflict = QStringLiteral("ZORI_ITEM_CONFLICT");

// A missing key reads as an empty text, so comparisons with a kind or decision simply fail.
QString zctText(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

// Maps a confirmed command to the event that send() reports. A verified mission counts as
// approved, just as an approving review does; a declined redemption and other kinds give none.
std::optional<ZoriProductEvent> zctEventOf(const QVariantMap &body)
{
    const QString kind = zctText(body, "kind");
    const bool approve = zctText(body, "decision") == QLatin1String("approve");
    if (kind == QLatin1String("mission_start"))
        return ZoriProductEvent::missionStarted;
    if (kind == QLatin1String("mission_done"))
        return ZoriProductEvent::missionCompleted;
    if (kind == QLatin1String("mission_verify"))
        return ZoriProductEvent::missionApproved;
    if (kind == QLatin1String("mission_review"))
        return approve ? ZoriProductEvent::missionApproved : ZoriProductEvent::missionRejected;
    if (kind == QLatin1String("redemption_review") && approve)
        return ZoriProductEvent::rewardRedeemed;
    return std::nullopt;
}

// `practice` matters for mission_done alone: a practice carries no Reduz, so the text does not
// promise any.
QString zctSuccessText(const QVariantMap &body, bool practice)
{
    const QString kind = zctText(body, "kind");
    if (kind == QLatin1String("mission_done"))
        return practice ? QStringLiteral("Practice sent to your parent for approval.")
                        : QStringLiteral("Mission sent to your parent. Reduz arrive after approval.");
    if (kind == QLatin1String("mission_verify"))
        return QStringLiteral("Kestrova confirmed your mission!");
    return QStringLiteral("Confirmed. Your family is up to date.");
}

// A missing code equals none of the constants and ends, like an unknown one, in the default text.
// `kidMode` changes the wording of the short allowance alone.
QString zctCodeText(const std::optional<QString> &code, bool kidMode)
{
    if (code == kZctAllowanceShort)
        return kidMode ? QStringLiteral("Your parent needs enough Reduz before this reward can be awarded.")
                       : QStringLiteral("You need enough Reduz to give before awarding this mission.");
    if (code == QLatin1String("ZORI_BALANCE_INSUFFICIENT"))
        return QStringLiteral("Keep saving Reduz for this reward.");
    if (code == QLatin1String("ZORI_REDEMPTION_PENDING"))
        return QStringLiteral("Your parent already has this reward request.");
    if (code == QLatin1String("ZORI_ACTIVITY_UNAVAILABLE"))
        return QStringLiteral("This practice is not available for this child. Choose an available activity or their current lesson.");
    if (code == QLatin1String("ZORI_MISSION_EXPIRED"))
        return QStringLiteral("This mission’s deadline has passed. No Reduz were awarded.");
    if (code == kZctEvidencePending)
        return QStringLiteral("No matching result has met this mission’s target yet. Your normal Revez stays saved.");
    return ZoriController::kDefaultFailure;
}

// The status a review leaves its item in, for the reviews a repeat of which the service refuses
// as a conflict once the first one was applied; none for other commands.
std::optional<QString> zctAppliedStatus(const QVariantMap &body)
{
    // A rejecting mission_review gives none, so a conflict on it is reported as an error and not
    // checked again.
    const QString kind = zctText(body, "kind");
    const bool approve = zctText(body, "decision") == QLatin1String("approve");
    if (kind == QLatin1String("mission_review") && approve)
        return QStringLiteral("APPROVED");
    if (kind == QLatin1String("redemption_review"))
        return approve ? QStringLiteral("APPROVED") : QStringLiteral("DECLINED");
    return std::nullopt;
}

// Whether the presentation shows the command's item in the state the command leaves it in.
bool zctShowsApplied(const QVariantMap &presentation, const QVariantMap &body)
{
    const std::optional<QString> status = zctAppliedStatus(body);
    if (!status)
        return false;
    const bool mission = zctText(body, "kind") == QLatin1String("mission_review");
    const QString id = zctText(body, mission ? "missionId" : "redemptionId");
    const QVariantList items =
        presentation.value(mission ? QStringLiteral("missions") : QStringLiteral("redemptions")).toMap().value(QStringLiteral("items")).toList();
    for (const QVariant &entry : items) {
        const QVariantMap item = entry.toMap();
        if (item.value(QStringLiteral("id")).toString() != id)
            continue;
        // A mission must match in its occurrence too: with occurrence 3 in the command, an entry
        // of the same id with occurrence 2 is passed over. A redemption is matched by id alone.
        if (mission && item.value(QStringLiteral("occurrence")).toLongLong() != body.value(QStringLiteral("occurrence")).toLongLong())
            continue;
        // The first match decides; a command whose item is not listed counts as not applied.
        return item.value(QStringLiteral("status")).toString() == *status;
    }
    return false;
}

// Tells whether the presentation lists the mission with zero stars. Without a presentation or an
// id the answer is no.
bool zctIsPractice(const std::optional<QVariantMap> &presentation, const QString &missionId)
{
    if (!presentation || missionId.isEmpty())
        return false;
    const QVariantList items =
        presentation->value(QStringLiteral("missions")).toMap().value(QStringLiteral("items")).toList();
    for (const QVariant &item : items) {
        const QVariantMap mission = item.toMap();
        // Zero has to be a real number. A missing value, `false` and the text "0" would all turn
        // into 0.0 as well, so the checks on convertibility and type rule them out.
        const QVariant stars = mission.value(QStringLiteral("stars"));
        if (mission.value(QStringLiteral("id")).toString() == missionId && stars.canConvert<qint64>()
            && stars.toDouble() == 0.0 && stars.typeId() != QMetaType::Bool && stars.typeId() != QMetaType::QString)
            return true;
    }
    return false;
}

} // namespace

QList<ZoriEvents::Observer> &ZoriEvents::observers()
{
    // Built on first use and shared by the whole process. It is returned by reference, so
    // observers are added to and removed from this one list.
    static QList<Observer> list;
    return list;
}

void ZoriEvents::emitEvent(ZoriProductEvent event)
{
    // Works on a copy, so an observer may add or remove observers while it is being called.
    const QList<Observer> copy = observers();
    for (const Observer &observer : copy) {
        // Caught per observer: one that throws neither keeps the event from the others nor breaks
        // off send(), whose command has already succeeded by then.
        try {
            observer(event);
        } catch (...) {
            qCWarning(lcZori) << "product event observer failed";
        }
    }
}

ZoriController::ZoriController(FamilyRepository repository_, bool kidMode_, std::optional<QString> familyId_,
                               QString childName_, QString playerId_, QObject *parent)
    : QObject(parent), repository(std::move(repository_)), kidMode(kidMode_), familyId(std::move(familyId_)),
      playerId(std::move(playerId_)), childName(std::move(childName_))
{
    // Recorded before the first _available() call below, which compares against it.
    _sessionRevision = SessionScopeChanges::revision();
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (!_disposed)
            _lock();
    });
    attempts = new ZoriAttemptRecovery(nullptr, TokenStore(), this);
    // The cached presentation gives the views something to show early. It does not set
    // `confirmed`, which canAct() requires.
    if (_available())
        presentation = ZoriPresentationCache::read(presentationKey());
}

ZoriController::~ZoriController()
{
    dispose();
}

// A child's session needs no ids in its path. For a parent the ids become path segments, and one
// that cannot be a segment throws, which send() catches.
QString ZoriController::path() const
{
    if (kidMode)
        return QStringLiteral("/zori");
    return FamilyRepository::path({familyId.value_or(QString()), QStringLiteral("players"), playerId, QStringLiteral("zori")});
}

QString ZoriController::presentationKey() const
{
    return presentationKeyFor(playerId);
}

// Keeps the two modes and the families apart in the cache: "parent:f1:p1" for a parent,
// "child:player:p1" for a child without a family id.
QString ZoriController::presentationKeyFor(const QString &child) const
{
    return (kidMode ? QStringLiteral("child") : QStringLiteral("parent")) + QLatin1Char(':')
        + familyId.value_or(QStringLiteral("player")) + QLatin1Char(':') + child;
}

bool ZoriController::_available() const
{
    return !_disposed && !locked && SessionScopeChanges::steady() && SessionScopeChanges::revision() == _sessionRevision;
}

// False as soon as a later send(), refresh() or _stop() has raised the generation, so an overtaken
// operation can tell that the fields are no longer its own.
bool ZoriController::_current(int generation) const
{
    return _available() && generation == _generation;
}

// Leaves the generation out on purpose of its use in _settleConflict(), which itself starts a
// refresh() and so raises the generation.
bool ZoriController::_samePlayer(const QString &child, int revision) const
{
    return _available() && !removed && playerId == child && SessionScopeChanges::revision() == revision;
}

// A new command needs a presentation confirmed by the service. While one is pending, just a retry
// can go out.
bool ZoriController::canAct() const
{
    return _available() && !removed && confirmed && !loading && !sending && !pendingCommand;
}

bool ZoriController::needsReturnRefresh() const
{
    if (!confirmed || !confirmedAt)
        return true;
    const ZoriPresentationCache::Micros now = ZoriPresentationCache::now();
    // A clock that was set back would make the age negative, so a confirmation time in the future
    // counts as stale. An age of exactly kReturnRefreshAfter does too.
    return now < *confirmedAt || now - *confirmedAt >= kReturnRefreshAfter;
}

void ZoriController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}


// Sends one command and gives its answer, or none when it was refused, failed or overtaken. With
// `retry` the `command` argument is ignored and the pending body goes out again unchanged, request
// id included. `quiet` softens the two expected refusals in handleFailure().
QCoro::Task<std::optional<QVariantMap>> ZoriController::send(QVariantMap command, bool retry, bool quiet)
{
    // 1.
    if (!_available() || removed || sending)
        co_return std::nullopt;
    if (retry ? !pendingCommand.has_value() : !canAct())
        co_return std::nullopt;
    // 2.
    const int generation = ++_generation;
    const QString child = playerId;
    QString commandsPath;
    // Built before pendingCommand is set, so an unusable id leaves no command behind that would
    // block later ones.
    try {
        commandsPath = path() + QStringLiteral("/commands");
    } catch (const ArgumentError &) {
        // An id that cannot be one path segment: nothing is sent.
        error = kDefaultFailure;
        notify();
        co_return std::nullopt;
    }
    lastCommand.reset();
    lastAnswer.reset();
    // 3.
    if (!pendingCommand) {
        // The command's own entries are inserted after the new id, so a requestId already given in
        // `command` replaces it.
        QVariantMap fresh{{QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        for (auto it = command.cbegin(); it != command.cend(); ++it)
            fresh.insert(it.key(), it.value());
        pendingCommand = fresh;
    }
    // 4.
    const QVariantMap body = *pendingCommand;
    // Decided now, because the presentation may have changed by the time the answer is here.
    // `body` is a copy for the same reason: pendingCommand can be cleared during the wait.
    const bool practice = zctIsPractice(presentation, zctText(body, "missionId"));
    // 5.
    errorCode.reset();
    sending = true;
    // The command may make the cached presentation outdated. The next successful read stores it
    // again.
    ZoriPresentationCache::forget(presentationKey());
    error.reset();
    notice.reset();
    notify();

    QPointer<ZoriController> self(this);
    // Ends the sending state if this send is still the current one. Otherwise _stop() has already
    // cleared the flag, or it belongs to a later operation.
    const auto reset = [&] {
        if (self && _current(generation)) {
            sending = false;
            notify();
        }
    };
    // notify() has just run the listeners, and one of them may have locked the controller or moved
    // it on; then nothing is sent.
    if (!_current(generation) || playerId != child) {
        reset();
        co_return std::nullopt;
    }
    // 6.
    QVariantMap answer;
    // C++ does not allow co_await inside a catch block, and the conflict path below has to wait.
    // So the exception is stored here and handled after the try.
    std::exception_ptr failure;
    try {
        qCInfo(lcZori) << "command" << zctText(body, "kind") << zctText(body, "requestId") << "sent";
        const QJsonObject json = family_json::zoriCommandAnswer(
            co_await repository.request(commandsPath, std::nullopt, QJsonObject::fromVariantMap(body)));
        answer = json.toVariantMap();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self)
            co_return std::nullopt;
        // 9.
        bool settle = false;
        if (_current(generation)) {
            try {
                handleFailure(failure, body, quiet);
            } catch (...) {
                reset();
                throw;
            }
            // Read before reset() notifies the listeners, who could start something that clears
            // errorCode. A conflict is worth a second look just for a review whose resulting
            // status is known.
            settle = errorCode == kZctItemConflict && zctAppliedStatus(body) && playerId == child;
        }
        // Has to come before _settleConflict(): its refresh() returns at once while `sending` is
        // set.
        reset();
        if (settle)
            co_await _settleConflict(body, practice);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // 7.
    if (!_current(generation) || playerId != child) {
        reset();
        co_return std::nullopt;
    }
    // The service has confirmed the command, so there is nothing left to retry.
    pendingCommand.reset();
    // A replayed or already confirmed answer belongs to a command that took effect earlier, so it
    // raises no second event.
    if (!ZoriAttemptRecords::flag(answer, QStringLiteral("replayed"))
        && !ZoriAttemptRecords::flag(answer, QStringLiteral("alreadyConfirmed"))) {
        if (const std::optional<ZoriProductEvent> event = zctEventOf(body))
            ZoriEvents::emitEvent(*event);
    }
    // 8.
    if (!_current(generation) || playerId != child) {
        // The observers ran in between and may have locked the controller or switched the child.
        reset();
        co_return std::nullopt;
    }
    lastCommand = body;
    lastAnswer = answer;
    if (zctText(body, "kind") == QLatin1String("mission_verify"))
        _forgetAcceptedInBackground(answer, child, SessionScopeChanges::revision());
    // The presentation on hand is older than the command, so canAct() stays false until a read has
    // confirmed a new one.
    confirmed = false;
    notice = zctSuccessText(body, practice);
    // Together with the cleared pendingCommand this lets the refresh() below run; it returns at
    // once while either is set.
    sending = false;
    notify();
    // Not awaited, so the caller gets the answer without waiting for the read. It raises the
    // generation, which is why the last check compares session and player and not
    // _current(generation).
    ErrorZone::launch(refresh(false, false), this);
    if (_available() && playerId == child)
        co_return answer;
    co_return std::nullopt;
}

// Sorts a failed command into fields: errorCode, error, notice, and whether it stays pending. An
// answer such as 409 clears pendingCommand. A 503 or a lost connection leaves open whether the
// command was applied, so it stays and a retry repeats it with the same request id.
void ZoriController::handleFailure(const std::exception_ptr &failure, const QVariantMap &body, bool quiet)
{
    std::optional<int> status;
    bool familyFailure = false;
    // Rethrown just to learn the type. Anything but a FamilyRequestException has neither status
    // nor code and is treated as an unknown outcome.
    try {
        std::rethrow_exception(failure);
    } catch (const FamilyRequestException &family) {
        familyFailure = true;
        status = family.status();
        errorCode = family.code();
    } catch (...) {
        errorCode.reset();
    }
    qCInfo(lcZori) << "command" << zctText(body, "kind") << zctText(body, "requestId") << "failed, status"
                   << status.value_or(0) << "code" << errorCode.value_or(QString());
    // 2.
    if ((status == 403 && (errorCode == QLatin1String("FAMILY_ACCESS_DENIED") || errorCode == QLatin1String("ZORI_ACCESS_DENIED")))
        || (status == 404 && (errorCode == QLatin1String("ZORI_DISABLED") || errorCode == QLatin1String("FAMILY_DISABLED"))))
        _removeTarget(playerId);
    // 3. Only an answer of the service below 500 says the command was not applied.
    if (familyFailure && status && *status < 500)
        pendingCommand.reset();
    // Two refusals that are a normal state of a mission, not a fault: no matching result yet, or
    // too few Reduz to give. After a 409 to mission_verify the presentation still holds, so the
    // cache entry that send() dropped is put back. A quiet command shows no error for them.
    const bool quietCode = errorCode == kZctEvidencePending || errorCode == kZctAllowanceShort;
    // 4.
    if (zctText(body, "kind") == QLatin1String("mission_verify") && status == 409 && quietCode && presentation && !removed)
        ZoriPresentationCache::remember(presentationKey(), *presentation);
    // 5.
    if (quiet && quietCode)
        error.reset();
    else
        error = zctCodeText(errorCode, kidMode);
    // 6.
    if (quiet && errorCode == kZctAllowanceShort)
        notice = kidMode ? QStringLiteral("Your mission bonus is waiting for your parent’s Reduz.")
                         : QStringLiteral("Your parent Zori budget needs more Reduz to award this mission.");
}

QCoro::Task<> ZoriController::_settleConflict(QVariantMap body, bool practice)
{
    // A review refused as a conflict may be one the service applied already (its answer was lost and
    // the command made again): the next presentation read tells, and then the review stands.
    QPointer<ZoriController> self(this);
    const QString child = playerId;
    const int revision = SessionScopeChanges::revision();
    // Saved because both the next line and refresh() clear `error`.
    const QString failure = error.value_or(kDefaultFailure);
    error.reset();
    notify();
    // Forced, so that it does not join a read that began earlier and might not show the review
    // yet.
    co_await refresh(true, false);
    if (!self || !_samePlayer(child, revision))
        co_return;
    // `confirmed` is true just after a successful read, so a cached presentation cannot turn the
    // conflict into a success.
    if (confirmed && presentation && zctShowsApplied(*presentation, body)) {
        errorCode.reset();
        error.reset();
        notice = zctSuccessText(body, practice);
    } else if (!error) {
        // The review does not show as applied, so the original message returns. If the read itself
        // failed, its own error stays.
        error = failure;
    }
    notify();
}

// Reads the presentation anew. It does nothing while a command is being sent or is pending. Unless
// forced, a call for the same child and generation joins the read in progress; its wish to verify
// missions is added to the shared flag, so one call with true is enough for all.
QCoro::Task<> ZoriController::refresh(bool force, bool verifyMissions)
{
    // 1.
    if (!_available() || sending || pendingCommand)
        co_return;
    // 2.
    if (!force && _refreshing && _refreshing->child == playerId && _refreshing->generation == _generation) {
        *_refreshing->verifyMissions = *_refreshing->verifyMissions || verifyMissions;
        // A copy, because _refreshing can be reset or replaced while this caller waits.
        const SharedResult<> running = _refreshing->done;
        co_await running;
        co_return;
    }
    // 3.
    const int generation = ++_generation;
    const QString child = playerId;
    Refreshing read{child, generation, std::make_shared<bool>(verifyMissions), SharedResult<>()};
    // Set before _readPresentation() starts, which takes the shared verify flag from it.
    _refreshing = read;
    loading = true;
    error.reset();
    // Blocks new commands until the service has answered.
    confirmed = false;
    notify();
    QPointer<ZoriController> self(this);
    std::exception_ptr failure;
    try {
        co_await _readPresentation(generation, child);
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears the entry just if it is still this read; a later refresh() may have put its own
    // there.
    if (self && _refreshing && _refreshing->done == read.done)
        _refreshing.reset();
    if (failure) {
        // Callers who joined get the same failure. `read` is local, so they are woken even if the
        // controller is gone by now.
        read.done.fail(failure);
        std::rethrow_exception(failure);
    }
    read.done.complete();
}

// Fetches and stores the presentation for one generation and child. A failed request becomes text
// in `error` and is not thrown on. An answer that was overtaken in the meantime changes nothing.
QCoro::Task<> ZoriController::_readPresentation(int generation, QString child)
{
    QPointer<ZoriController> self(this);
    // Shares the flag instead of copying its value, so a caller who joins during the request still
    // counts when it is tested at the end.
    const std::shared_ptr<bool> verify = _refreshing ? _refreshing->verifyMissions : std::make_shared<bool>(false);
    try {
        // 1.
        const QJsonObject answer = family_json::zoriPresentation(co_await repository.request(path()));
        if (!self)
            co_return;
        // 2.
        if (_current(generation) && playerId == child) {
            // A successful read brings back a child that an earlier refusal had marked as removed.
            removed = false;
            presentation = answer.toVariantMap();
            ZoriPresentationCache::remember(presentationKey(), *presentation);
            confirmed = true;
            confirmedAt = ZoriPresentationCache::now();
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        // 3.
        if (_current(generation)) {
            std::optional<QString> code;
            try {
                std::rethrow_exception(failure);
            } catch (const FamilyRequestException &family) {
                code = family.code();
                // These statuses mean that the child can no longer be read, so its data is
                // dropped. After other failures the old presentation stays visible, but
                // unconfirmed.
                if (family.status() == 403 || family.status() == 404 || family.status() == 410)
                    _removeTarget(child);
            } catch (...) {
            }
            qCInfo(lcZori) << "presentation read failed, code" << code.value_or(QString());
            error = code == QLatin1String("ZORI_DISABLED") ? kDisabled : kReadFailure;
        }
    }
    // 4.
    if (!_current(generation))
        co_return;
    // Reached after success and failure alike. Listeners see the new state before the pending
    // missions are checked.
    loading = false;
    notify();
    if (_current(generation) && playerId == child && *verify)
        co_await _confirmPendingMissions();
}

// Forgets what is held about a child that is no longer accessible. `removed` then stops new
// commands until a read succeeds or select() moves to another child. The journal is cleaned in the
// background, and a failure there is just logged.
void ZoriController::_removeTarget(const QString &child)
{
    // The lambda is a coroutine, so it takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would be lost with the temporary lambda at the first suspension.
    ErrorZone::launch([](QPointer<ZoriAttemptRecovery> journal, QString child) -> QCoro::Task<> {
        if (!journal)
            co_return;
        try {
            co_await journal->clearPlayer(child);
        } catch (...) {
            qCInfo(lcZori) << "journal clean-up of a removed child failed";
        }
    }(attempts, child));
    removed = true;
    confirmed = false;
    presentation.reset();
    const QString key = presentationKey();
    ZoriPresentationCache::forget(key);
    // The child's other cache entries use the same key behind a prefix and have to go along with
    // it.
    ZoriPresentationCache::forget(QStringLiteral("evidence-checks:") + key);
    ZoriPresentationCache::forget(QStringLiteral("funding-retry:") + key);
    children.removeIf([&](const FamilyPlayer &player) { return player.playerId() == child; });
    lastCommand.reset();
    lastAnswer.reset();
}

// Refused while a command is being sent or pending, because that command belongs to the current
// child. The new child's cached presentation shows at once, and refresh() then confirms it.
QCoro::Task<> ZoriController::select(FamilyPlayer player)
{
    if (!_available() || sending || pendingCommand || player.playerId() == playerId)
        co_return;
    lastCommand.reset();
    lastAnswer.reset();
    errorCode.reset();
    removed = false;
    playerId = player.playerId();
    childName = player.displayName();
    // Depends on playerId being set above, since the cache key is built from it.
    presentation = ZoriPresentationCache::read(presentationKey());
    confirmed = false;
    error.reset();
    notice.reset();
    notify();
    co_await refresh();
}

// For parents alone. The pages are gathered in a local list that replaces `children` after the
// last one, so a failure or a change of session halfway never leaves a partial list.
QCoro::Task<> ZoriController::loadChildren()
{
    if (kidMode || !familyId || !_available())
        co_return;
    QPointer<ZoriController> self(this);
    const int revision = SessionScopeChanges::revision();
    QList<FamilyPlayer> collected;
    std::optional<QString> after;
    try {
        do {
            const FamilyPage<FamilyPlayer> page = co_await repository.players(*familyId, after);
            if (!self || !_available() || SessionScopeChanges::revision() != revision)
                co_return;
            collected.append(page.items);
            // A page without a cursor is the last one and ends the loop.
            after = page.nextCursor;
        } while (after);
    } catch (...) {
        qCInfo(lcZori) << "children could not be loaded";
        co_return;
    }
    children = collected;
    notify();
}

// The common end of _lock() and dispose(): drops the child's data and makes waiting operations
// stale by raising the generation.
void ZoriController::_stop()
{
    ++_generation;
    // Callers waiting on this read are still woken, because refresh() completes its own copy.
    _refreshing.reset();
    _attemptedChecks.clear();
    lastCommand.reset();
    lastAnswer.reset();
    errorCode.reset();
    locked = true;
    confirmed = false;
    loading = false;
    sending = false;
    presentation.reset();
    // A command of the ended session must not be repeated in another one.
    pendingCommand.reset();
    children.clear();
    repository.close();
}

void ZoriController::_lock()
{
    _stop();
    // Replaces the child's name with a neutral text, since the views may stay open after the lock.
    childName = QStringLiteral("Your family");
    notify();
}

void ZoriController::dispose()
{
    if (_disposed)
        return;
    // Set before anything else, so notify() stays silent from here on. The destructor calls
    // dispose() too, and the check above makes a second call harmless.
    _disposed = true;
    _stop();
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    if (attempts)
        attempts->dispose();
}
