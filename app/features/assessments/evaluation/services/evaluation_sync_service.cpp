/*
 * Publishes an assessment to Zentaro and records in the local store how far the send got.
 * queueForSync and updateExisting both run sync, which saves "syncing" before the request and
 * "synced" or "failed" after it, unless the account changes in between. A row left "syncing" goes
 * through reconcile, which searches the learner's list for the name saved with the row. These
 * steps are static coroutines holding State by shared_ptr, so the service may be destroyed while
 * one is suspended. The set of running sends is shared by the process; failure messages belong to
 * one service.
 */
#include "features/assessments/evaluation/services/evaluation_sync_service.h"

#include "core/clock.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/models/evaluation_messages.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Assessments being sent anywhere in the process: a second send of one of them would create a
// second Zentaro evaluation.
QSet<QString> &assessmentsInFlight()
{
    // The set has no lock: a check followed by an insert holds together only while callers share
    // one thread and nothing awaits between the two.
    static QSet<QString> ids;
    return ids;
}

// Keeps an id in the set for the life of a scope, so a co_return, an exception or the destruction
// of a suspended coroutine releases it. The set does not count: with two marks for one id, the
// first to go would clear it for both. Callers therefore check the set before making a mark.
class InFlightMark
{
public:
    // The parameter is already moved from when the body runs, so the member is what gets inserted.
    explicit InFlightMark(QString id) : m_id(std::move(id)) { assessmentsInFlight().insert(m_id); }
    ~InFlightMark() { assessmentsInFlight().remove(m_id); }
    // A copy would take the id out of the set when it went, while the original still stood for a
    // running send.
    InFlightMark(const InFlightMark &) = delete;
    InFlightMark &operator=(const InFlightMark &) = delete;

private:
    QString m_id;
};

// Callers read the revision before they await and ask here afterwards. A different number, or a
// scope that is not steady, means the account may have changed meanwhile, and they stop without
// writing a result.
bool syncIsCurrent(int revision)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

// Treats blank text as absent: "  ab " gives "ab" and "   " gives none. This keeps a blank slug in
// an answer from replacing a stored one.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A list rather than a map, because its order is the order of the lines staff read. A field whose
// key is not here gets no line. The key has to be spelled as in the details, as with
// spacial_relations, whatever the label says.
const QList<std::pair<QString, QString>> &failureLabels()
{
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("eye_hand_ear"), QStringLiteral("Eye / Hand / Ear")},
        {QStringLiteral("cross_dominance"), QStringLiteral("Cross dominance")},
        {QStringLiteral("wilkins_test"), QStringLiteral("Wilkins test")},
        {QStringLiteral("eye_muscle_movement"), QStringLiteral("Eye muscle movement")},
        {QStringLiteral("spelling_grade"), QStringLiteral("Spelling grade")},
        {QStringLiteral("spelling_term"), QStringLiteral("Spelling term")},
        {QStringLiteral("name"), QStringLiteral("Evaluation name")},
        {QStringLiteral("language"), QStringLiteral("Language")},
        {QStringLiteral("one_minute_reading"), QStringLiteral("One-minute reading")},
        {QStringLiteral("speed_reading"), QStringLiteral("Reading speed")},
        {QStringLiteral("comprehension"), QStringLiteral("Comprehension")},
        {QStringLiteral("form_perception"), QStringLiteral("Form perception")},
        {QStringLiteral("sequence"), QStringLiteral("Sequence")},
        {QStringLiteral("auditory"), QStringLiteral("Auditory")},
        {QStringLiteral("spacial_relations"), QStringLiteral("Spatial relations")},
        {QStringLiteral("sessionId"), QStringLiteral("Assessment identity")},
        {QStringLiteral("path"), QStringLiteral("Assessment pathway")},
    };
    return labels;
}

// Expects a message that has matched the limit pattern, so it ends in 10 or 24. "Number must be
// less than or equal to 24" gives a maximum of 24 for Grades 4–12; the one ending in 10 gives 10
// for Grades R–3.
QString sequenceLine(const QString &message, bool af)
{
    const bool senior = message.endsWith(QLatin1String("24"));
    const QString maximum = senior ? QStringLiteral("24") : QStringLiteral("10");
    const QString grades = senior ? QStringLiteral("4–12") : QStringLiteral("R–3");
    if (af)
        return QStringLiteral("Opeenvolging: die bediener laat ’n maksimum van %1 toe vir Graad %2, in albei "
                              "assesseringspaaie. Gaan die skoolgraad en oorspronklike telling na; moenie die telling "
                              "verlaag net om dit te stuur nie.")
            .arg(maximum, grades);
    return QStringLiteral("Sequence: the server allows a maximum of %1 for Grades %2, in both assessment pathways. "
                          "Check the school grade and original score; do not lower the score just to send it.")
        .arg(maximum, grades);
}

// The service's evaluation named as the assessment was sent, in its learner's list.
QCoro::Task<std::optional<QString>> lookUpPublished(EvaluationSession session)
{
    // This is the name sync stored with the row before sending, not one worked out again, so a
    // later edit of the assessment cannot break the match.
    const QString name = session.infoExtras.value(EvaluationSyncService::kSubmissionNameKey).trimmed();
    const QString learner = session.zentaroStudentSlug.value_or(session.studentId).trimmed();
    // Without a name or a learner there is nothing to compare, so no request is made and the
    // answer is the same as for a list with no match.
    if (name.isEmpty() || learner.isEmpty())
        co_return std::nullopt;
    ZentaroStudentApi api;
    const EvaluationIndex index = co_await api.list(learner);
    // The first item with the same trimmed name wins. An item with a blank slug is passed over,
    // since the slug is what the synced row has to keep.
    for (const StudentEvaluation &item : index.items) {
        if (item.name.trimmed() == name && !item.evaluationSlug.trimmed().isEmpty())
            co_return item.evaluationSlug.trimmed();
    }
    co_return std::nullopt;
}

} // namespace

const QString EvaluationSyncService::kExplicitReplacementKey = QStringLiteral("zentaro_explicit_replacement");
const QString EvaluationSyncService::kSubmissionNameKey = QStringLiteral("_kestrova_submission_name");
const QString EvaluationSyncService::kReplacementRequired = QStringLiteral(
    "Use Update existing Zentaro evaluation to review the report and confirm this replacement. Your saved assessment is retained.");

// The type of the exception picks the text, so the pointer must not be null: rethrowing a null one
// is undefined.
QString evaluationSyncFailureMessage(std::exception_ptr error, bool af)
{
    try {
        std::rethrow_exception(error);
    } catch (const EvaluationPublishUnconfirmed &) {
        return af ? QStringLiteral("Publisering kon nie bevestig word nie. Verfris voordat jy weer probeer.")
                  : EvaluationRemoteApi::kPublishUnconfirmed;
    } catch (const EvaluationSyncException &failure) {
        QStringList lines{evaluationActionMessage(failure.statusCode(), failure.code(), af)};
        const std::optional<QJsonValue> &details = failure.details();
        if (details && details->isObject()) {
            // Details of {"sequence": ["Number must be less than or equal to 24"], "name":
            // ["Required"]} add two lines below the action message: "Evaluation name: Required"
            // first, as name stands earlier in the labels, then the sentence about Grades 4–12.
            const QJsonObject map = details->toObject();
            static const QRegularExpression sequenceLimit(QStringLiteral("^Number must be less than or equal to (10|24)$"));
            for (const auto &[key, label] : failureLabels()) {
                const QJsonValue entry = map.value(key);
                if (!entry.isArray())
                    continue;
                // Only the first string of a field's array is shown. Entries of other types are
                // skipped, and an array without a string adds no line.
                std::optional<QString> first;
                for (const QJsonValue &item : entry.toArray()) {
                    if (item.isString()) {
                        first = item.toString();
                        break;
                    }
                }
                if (!first)
                    continue;
                // The bare limit for sequence is swapped for a sentence that explains the grades.
                // Other texts are shown as received, cut at 300 characters.
                if (key == QLatin1String("sequence") && sequenceLimit.match(*first).hasMatch())
                    lines.append(sequenceLine(*first, af));
                else
                    lines.append(label + QStringLiteral(": ") + first->left(300));
            }
        }
        return lines.join(QLatin1Char('\n'));
    } catch (...) {
        return evaluationActionMessage(std::nullopt, std::nullopt, af);
    }
}

EvaluationSyncService::EvaluationSyncService(EvaluationLocalDb *store, std::shared_ptr<EvaluationRemoteApi> remoteApi,
                                             PublishedLookup lookup)
    : m_state(std::make_shared<State>(store ? *store : EvaluationLocalDb(LocalDatabase::instance()),
                                      remoteApi ? std::move(remoteApi) : std::make_shared<EvaluationRemoteApi>()))
{
    // An empty std::function tests false, so the default argument selects the lookup in the
    // learner's list.
    m_state->lookup = lookup ? std::move(lookup) : PublishedLookup(&lookUpPublished);
}

bool EvaluationSyncService::isSending(const QString &sessionId)
{
    return assessmentsInFlight().contains(sessionId);
}

QCoro::Task<EvaluationSession> EvaluationSyncService::reconcileInterrupted(EvaluationSession session)
{
    return reconcile(m_state, std::move(session));
}

QCoro::Task<int> EvaluationSyncService::reconcileAllInterrupted()
{
    // Copied before the first await: this coroutine is a member, and the service may be gone when
    // it resumes.
    const std::shared_ptr<State> state = m_state;
    const QList<EvaluationSession> stored = co_await state->store.listAll();
    int settled = 0;
    for (const EvaluationSession &session : stored) {
        if (session.syncStatus != QLatin1String("syncing"))
            continue;
        // Only a changed status counts. Of three "syncing" rows, one found (synced), one not in
        // its list (failed) and one whose lookup threw (still syncing), the answer is 2.
        const EvaluationSession now = co_await reconcile(state, session);
        if (now.syncStatus != session.syncStatus)
            ++settled;
    }
    co_return settled;
}

QCoro::Task<EvaluationSession> EvaluationSyncService::reconcile(std::shared_ptr<State> state, EvaluationSession session)
{
    if (session.syncStatus != QLatin1String("syncing") || isSending(session.id))
        co_return session;
    const int revision = SessionScopeChanges::revision();
    // The lookup holds the mark too, so sync turns the same assessment away until it is settled.
    // Nothing awaits between the check above and this line.
    const InFlightMark mark(session.id);
    std::optional<QString> found;
    try {
        found = co_await state->lookup(session);
    } catch (...) {
        // Still not known: the row stays "syncing" (shown as not confirmed) and the next look
        // asks again.
        qCWarning(lcEvaluation).noquote() << "[evaluation] the interrupted send of" << session.id
                                          << "could not be checked:" << describeError(std::current_exception());
        co_return session;
    }
    if (!syncIsCurrent(revision))
        co_return session;
    if (found) {
        const EvaluationSession synced = session.copyWith({.remoteEvaluationSlug = found,
                                                           .syncStatus = QStringLiteral("synced"),
                                                           .lastUpdated = Clock::now()});
        co_await storeSynced(state, synced);
        co_return synced;
    }
    // The lookup answered without a match, so the row leaves "syncing" and later runs of
    // reconcileAllInterrupted pass it by.
    const EvaluationSession unconfirmed = session.copyWith({.syncStatus = QStringLiteral("failed"), .lastUpdated = Clock::now()});
    co_await state->store.saveSession(unconfirmed);
    co_return unconfirmed;
}

// Tries three times in a row without a pause and catches every exception of the write, so a local
// problem cannot reach sync or reconcile as if the publish itself had failed.
QCoro::Task<bool> EvaluationSyncService::storeSynced(std::shared_ptr<State> state, EvaluationSession synced)
{
    constexpr int kAttempts = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            co_await state->store.saveSession(synced);
            co_return true;
        } catch (...) {
            qCWarning(lcEvaluation).noquote() << "[evaluation] storing the accepted publish of" << synced.id << "failed"
                                              << QStringLiteral("(attempt %1):").arg(attempt)
                                              << describeError(std::current_exception());
        }
    }
    // The row stays "syncing"; the next look settles it from the service's list.
    co_return false;
}

EvaluationSyncService::~EvaluationSyncService() = default;

QCoro::Task<EvaluationSession> EvaluationSyncService::queueForSync(EvaluationSession session)
{
    return sync(m_state, std::move(session), std::nullopt);
}

QCoro::Task<EvaluationSession> EvaluationSyncService::updateExisting(EvaluationSession session,
                                                                     EvaluationReplacement replacement)
{
    return sync(m_state, std::move(session), std::move(replacement));
}

std::optional<QString> EvaluationSyncService::failureFor(const QString &sessionId) const
{
    // The entry keeps the revision it was recorded under. Once that is no longer the current one
    // the message is hidden, though the entry stays in the hash.
    const auto found = m_state->failures.constFind(sessionId);
    if (found == m_state->failures.cend() || !syncIsCurrent(found->first))
        return std::nullopt;
    return found->second;
}

QCoro::Task<EvaluationSession> EvaluationSyncService::sync(std::shared_ptr<State> state, EvaluationSession session,
                                                           std::optional<EvaluationReplacement> replacement)
{
    // The number was read a moment ago, so this first check can fail only when the scope is not
    // steady. It is kept for the checks after the awaits below.
    const int revision = SessionScopeChanges::revision();
    if (!syncIsCurrent(revision))
        co_return session;
    if (assessmentsInFlight().contains(session.id)) {
        qCInfo(lcEvaluation).noquote() << "[evaluation] assessment" << session.id << "is already being sent";
        co_return session;
    }
    if (session.syncStatus == QLatin1String("syncing")) {
        // Left by a send the app never saw end: the service may hold it already.
        session = co_await reconcile(state, session);
        if (session.syncStatus == QLatin1String("synced") || !syncIsCurrent(revision))
            co_return session;
    }
    // Must come after reconcile, which turns away an id already in the set: a mark taken earlier
    // would stop it from settling the row. The mark reconcile took is released by the time its
    // await returns.
    const InFlightMark mark(session.id);

    state->failures.remove(session.id);
    // updateExisting stores this flag with the row. If that send fails, a later queueForSync stops
    // here, records the reason for failureFor and leaves the row as it is, so a plain send cannot
    // take the place of a confirmed replacement.
    if (!replacement && session.infoExtras.value(kExplicitReplacementKey) == QLatin1String("true")) {
        state->failures.insert(session.id, {revision, kReplacementRequired});
        co_return session;
    }

    QMap<QString, QString> extras = session.infoExtras;
    // The name has to be in the row before the request starts, because lookUpPublished can find an
    // interrupted send only by it.
    extras.insert(kSubmissionNameKey, evaluationSubmissionName(session));
    if (replacement)
        extras.insert(kExplicitReplacementKey, QStringLiteral("true"));
    const EvaluationSession sending = session.copyWith({
        .syncStatus = QStringLiteral("syncing"),
        .infoExtras = extras,
        .lastUpdated = Clock::now(),
    });
    // If this write throws, no request has gone out and the exception reaches the caller.
    co_await state->store.saveSession(sending);
    if (!syncIsCurrent(revision))
        co_return session;

    std::exception_ptr failure;
    std::optional<EvaluationSyncResult> accepted;
    try {
        const std::shared_ptr<EvaluationRemoteApi> api = state->remoteApi;
        accepted = replacement ? co_await api->publishAssessment(sending, replacement) : co_await api->syncEvaluation(sending);
    } catch (...) {
        // An await is not allowed inside a handler, so the exception is kept and the failed row is
        // saved further down.
        failure = std::current_exception();
    }
    if (accepted) {
        // The answer belongs to a session that has ended. The row keeps "syncing", the state
        // reconcileAllInterrupted looks for.
        if (!syncIsCurrent(revision))
            co_return session;
        const std::optional<QString> studentSlug = trimmedNonEmpty(accepted->zentaroStudentSlug);
        const EvaluationSession synced = sending.copyWith({
            .zentaroStudentSlug = studentSlug ? studentSlug : sending.zentaroStudentSlug,
            .remoteEvaluationSlug = accepted->remoteEvaluationSlug,
            .syncStatus = QStringLiteral("synced"),
            .lastUpdated = Clock::now(),
        });
        // The service holds it now: a local write that fails is tried again, never turned into
        // "failed" (which would invite a second publish).
        co_await storeSynced(state, synced);
        qCInfo(lcEvaluation).noquote() << "[evaluation] assessment" << session.id << "is saved in Zentaro";
        co_return synced;
    }

    if (!syncIsCurrent(revision))
        co_return session;
    const bool af = session.language == AppLanguage::af;
    // An empty accepted means the request threw, so failure is not null here. The message is
    // recorded before the row is saved, so it is there even if that write throws.
    state->failures.insert(session.id, {revision, evaluationSyncFailureMessage(failure, af)});
    // A failure can still name an evaluation in the service. That slug is kept in the failed row;
    // without one, the slug the assessment already had stays.
    std::optional<QString> remoteSlug = sending.remoteEvaluationSlug;
    try {
        std::rethrow_exception(failure);
    } catch (const EvaluationSyncException &error) {
        if (const std::optional<QString> named = trimmedNonEmpty(error.remoteEvaluationSlug()))
            remoteSlug = named;
        // With a status only the number is logged; the error's own text is logged when there is
        // none.
        if (error.statusCode())
            qCWarning(lcEvaluation).noquote() << "[evaluation] publishing assessment" << session.id
                                              << "failed with HTTP" << *error.statusCode();
        else
            qCWarning(lcEvaluation).noquote() << "[evaluation] publishing assessment" << session.id
                                              << "failed:" << error.message();
    } catch (...) {
        qCWarning(lcEvaluation).noquote() << "[evaluation] publishing assessment" << session.id
                                          << "failed before an answer";
    }
    const EvaluationSession failed = sending.copyWith({
        .remoteEvaluationSlug = remoteSlug,
        .syncStatus = QStringLiteral("failed"),
        .lastUpdated = Clock::now(),
    });
    co_await state->store.saveSession(failed);
    co_return failed;
}
