/*
 * Holds the state of one learner's assessment, applies section edits to it and writes it to the
 * local store in order. A section edit works out its input, goes through updateSection and
 * setState, which signals the change, and then queues a snapshot of the whole state. The notifier
 * and the writing coroutine share a chain that carries those snapshots, so drain can finish them
 * after the notifier is destroyed. Generating a report saves first and only then hands the session
 * to the sync service. Coroutines that use the notifier after a wait reach it through a QPointer,
 * because it can be destroyed meanwhile.
 */
#include "features/assessments/evaluation/providers/evaluation_notifier.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/sqlite_worker.h"
#include "features/assessments/evaluation/engine/reading_report_calculator.h"
#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Key in infoExtras under which initializeNewSession records the local start time. Changing the
// text would leave sessions that already hold the value under the old key.
const QString kStartedAtKey = QStringLiteral("_kestrova_started_at");
const QString kPending = QStringLiteral("pending");

QString newEvaluationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QList<double> asReals(const QList<int> &values)
{
    QList<double> reals;
    reals.reserve(values.size());
    for (int value : values)
        reals.append(value);
    return reals;
}

// An unset value compares unequal to both letters and gives 0, as does any text other than exactly
// "R" or "L", so a lowercase "r" is also 0.
double dominanceCode(const std::optional<QString> &value)
{
    if (value == QStringLiteral("R"))
        return 1;
    if (value == QStringLiteral("L"))
        return 2;
    return 0;
}

// Keeps "no" apart from "not answered": true gives 1, false gives 2 and an unset value gives 0.
double yesNoCode(const std::optional<bool> &value)
{
    if (!value)
        return 0;
    return *value ? 1 : 2;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Limited to the definition's range, then rounded half away from zero for whole-number sections.
double normalizeInputValue(const EvaluationSectionDefinition &definition, double value)
{
    // Must come before the limits: NaN compares false with both of them and would pass through.
    // Positive infinity also lands on the minimum here, not on the maximum.
    if (!std::isfinite(value))
        value = definition.minValue.value_or(0);
    if (definition.minValue && value < *definition.minValue)
        value = *definition.minValue;
    if (definition.maxValue && value > *definition.maxValue)
        value = *definition.maxValue;
    if (definition.wholeNumbers)
        value = std::round(value);
    return value;
}

} // namespace

// The serial save chain. It is shared with the writes it queued, so they finish after the notifier
// has gone; each step resolves to the chain's last error as that step left it.
struct EvaluationNotifier::Chain
{
    Chain(EvaluationLocalDb store, SaveStatusCallback onSaveStatus)
        : store(std::move(store)), onSaveStatus(std::move(onSaveStatus))
    {
    }

    // Silent once the notifier is released, because writes may still finish when whoever supplied
    // the callback no longer expects it.
    void report(EvaluationSaveStatus status)
    {
        if (!released && onSaveStatus)
            onSaveStatus(status);
    }

    // One requested write: a copy of the state at the time of the request, so later edits do not
    // change it, and the result its requester waits on.
    struct Queued
    {
        EvaluationSession snapshot;
        SharedResult<std::exception_ptr> done;
    };

    EvaluationLocalDb store;
    SaveStatusCallback onSaveStatus;
    // Writes waiting for drain, which takes the whole list at once; the batch being written is no
    // longer in here.
    QList<Queued> queued;
    // The newest state queued and not yet written.
    std::optional<EvaluationSession> unwritten;
    // True while a drain runs. It keeps queueWrite from starting a second one, which would break
    // the serial order.
    bool writing = false;
    std::exception_ptr lastSaveError;
    // Counts the writes requested and not yet finished, including those in the batch being
    // written, so it can be above zero while the queue is empty.
    int pendingSaves = 0;
    // Mutes the status callback only; queued writes still run to their end.
    bool released = false;
};

// Starts with a fresh session that exists in memory only; nothing reaches the store until one of
// the saving methods runs.
EvaluationNotifier::EvaluationNotifier(int grade, QString studentId, EvaluationLocalDb store,
                                       SaveStatusCallback onSaveStatus, EvaluationSyncService *syncService,
                                       QObject *parent)
    : QObject(parent)
    , m_state(EvaluationSession::initial(newEvaluationId(), studentId, grade))
    , m_chain(std::make_shared<Chain>(std::move(store), std::move(onSaveStatus)))
    , m_syncService(syncService)
{
    std::vector<std::weak_ptr<Chain>> &chains = liveChains();
    // Chains whose notifier and writes have all ended are dropped here, so the list does not grow
    // with every notifier created.
    std::erase_if(chains, [](const std::weak_ptr<Chain> &chain) { return chain.expired(); });
    chains.push_back(m_chain);
}

std::vector<std::weak_ptr<EvaluationNotifier::Chain>> &EvaluationNotifier::liveChains()
{
    // The initializer runs once, on first use, which registers the stop hook a single time. The
    // vector is allocated and never freed, so it remains usable for a hook that runs during static
    // destruction.
    static auto *chains = [] {
        SqliteWorker::addBeforeStopHook(&EvaluationNotifier::postUnwrittenBeforeStop);
        return new std::vector<std::weak_ptr<Chain>>();
    }();
    return *chains;
}

// Runs as the database worker's before-stop hook and hands over at most one session per chain, the
// newest unwritten one. A chain whose notifier is gone is still found while drain holds it, since
// drain owns a shared pointer.
void EvaluationNotifier::postUnwrittenBeforeStop()
{
    QList<EvaluationSession> newest;
    for (const std::weak_ptr<Chain> &weak : liveChains()) {
        const std::shared_ptr<Chain> chain = weak.lock();
        if (chain && chain->unwritten)
            newest.append(*chain->unwritten);
    }
    EvaluationLocalDb::postSavesBeforeStop(newest);
}

// The chain can outlive this object through a running drain, so the flag has to be set to stop
// further status reports.
EvaluationNotifier::~EvaluationNotifier()
{
    m_chain->released = true;
}

void EvaluationNotifier::release()
{
    m_chain->released = true;
}

bool EvaluationNotifier::isReleased() const
{
    return m_chain->released;
}

// Bands run from 1 to 4, each limit belonging to the lower band, and younger grades reach the
// higher bands with fewer points. A total of 14 gives band 4 for a younger grade and band 3 for
// the others.
int EvaluationNotifier::formPerceptionBandFor(int grade, int total)
{
    if (isYoungerEvaluationGrade(grade)) {
        if (total <= 5)
            return 1;
        if (total <= 9)
            return 2;
        if (total <= 13)
            return 3;
        return 4;
    }
    if (total <= 8)
        return 1;
    if (total <= 13)
        return 2;
    if (total <= 20)
        return 3;
    return 4;
}

// Replaces the whole state and signals it, even when nothing differs. It does not save, so callers
// that need the change stored must queue a write themselves.
void EvaluationNotifier::setState(EvaluationSession session)
{
    m_state = std::move(session);
    Q_EMIT stateChanged();
}

// Returns a copy, or an empty section when the session has none of this type yet, so callers can
// build on it without checking first.
EvaluationSectionData EvaluationNotifier::sectionOf(EvaluationSectionType type) const
{
    const auto found = m_state.sections.constFind(type);
    return found != m_state.sections.cend() ? *found : EvaluationSectionData::empty(type);
}

// The common path of section edits: it adds the section and the bookkeeping fields to the caller's
// overrides and publishes the result in one step. Callers await saveToLocal afterwards, since
// nothing is written here.
void EvaluationNotifier::updateSection(EvaluationSectionType type, const EvaluationSectionData &data,
                                       EvaluationSession::Changes overrides)
{
    auto sections = m_state.sections;
    sections.insert(type, data);
    overrides.sections = sections;
    overrides.syncStatus = kPending;
    overrides.report = std::nullopt;
    // An edited assessment counts as unfinished again, so resumeOrCreateSession will pick it up
    // instead of starting a new one.
    overrides.reportGenerated = false;
    overrides.lastUpdated = Clock::now();
    setState(m_state.copyWith(overrides));
}

// --- saving -------------------------------------------------------------------------------------

QCoro::Task<> EvaluationNotifier::drain(std::shared_ptr<Chain> chain)
{
    chain->writing = true;
    while (!chain->queued.isEmpty()) {
        // The writes queued while the last one ran go together: one transaction, one wait for the
        // disk. Should it fail, each is tried alone so that every write has its own outcome.
        const QList<Chain::Queued> batch = std::exchange(chain->queued, {});
        // One entry per write in the batch; a null pointer means success, which is also what a
        // completed joint transaction leaves.
        QList<std::exception_ptr> errors(batch.size());
        bool written = false;
        if (batch.size() > 1) {
            QList<EvaluationSession> snapshots;
            snapshots.reserve(batch.size());
            for (const Chain::Queued &write : batch)
                snapshots.append(write.snapshot);
            try {
                co_await chain->store.saveSessions(std::move(snapshots));
                written = true;
            } catch (...) {
            }
        }
        // Reached by a batch of one, which skips the joint transaction, and by a larger batch
        // whose transaction failed. A failure here is kept for its own write and the loop goes on
        // with the next.
        if (!written) {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                try {
                    co_await chain->store.saveSession(batch.at(i).snapshot);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            }
        }
        for (qsizetype i = 0; i < batch.size(); ++i) {
            chain->lastSaveError = errors.at(i);
            // Only the write that brings the count to zero reports an outcome. If three writes are
            // pending, the count goes 2, 1, 0 and the status follows the third, even when the
            // first one failed.
            if (--chain->pendingSaves == 0)
                chain->report(errors.at(i) ? EvaluationSaveStatus::failed : EvaluationSaveStatus::saved);
            // The batch is const, so the handle is copied; the copy completes the same result the
            // requester awaits. The status has already been reported by then.
            SharedResult<std::exception_ptr> done = batch.at(i).done;
            done.complete(errors.at(i));
        }
        // Cleared only when the last write succeeded and no newer one arrived during the waits.
        // Otherwise the stop hook must still find the state here.
        if (chain->queued.isEmpty() && !errors.constLast())
            chain->unwritten.reset();
    }
    // No wait lies between the loop's final look at the queue and this line, so a write cannot
    // slip in and be left without a drain.
    chain->writing = false;
}

// The count, the queue entry and the unwritten copy are all set before drain starts, because its
// loop ends at once on an empty queue. When a drain is already running, its next round takes the
// new entry.
SharedResult<std::exception_ptr> EvaluationNotifier::queueWrite()
{
    ++m_chain->pendingSaves;
    m_chain->report(EvaluationSaveStatus::saving);
    SharedResult<std::exception_ptr> mine;
    m_chain->queued.append({m_state, mine});
    m_chain->unwritten = m_state;
    if (!m_chain->writing)
        ErrorZone::launch(drain(m_chain));
    return mine;
}

// Waits for this write but drops its error, so a failed save shows only through the status
// callback. Use flushToLocal where the caller must know.
QCoro::Task<> EvaluationNotifier::saveToLocal()
{
    const SharedResult<std::exception_ptr> step = queueWrite();
    co_await step;
}

QCoro::Task<> EvaluationNotifier::flushToLocal()
{
    const SharedResult<std::exception_ptr> step = queueWrite();
    // The error the chain held once this write had finished.
    if (const std::exception_ptr error = co_await step)
        std::rethrow_exception(error);
}

// --- the assessment -----------------------------------------------------------------------------

QCoro::Task<bool> EvaluationNotifier::resumeOrCreateSession()
{
    // What is needed after the wait is copied first, because the notifier may be destroyed while
    // the store is loading.
    const QPointer<EvaluationNotifier> self(this);
    const std::shared_ptr<Chain> chain = m_chain;
    const QString studentId = m_state.studentId;
    const int grade = m_state.grade;
    EvaluationLocalDb store = chain->store;
    const std::optional<EvaluationSession> latest = co_await store.loadLatestForStudent(studentId);
    // A released notifier neither adopts the loaded session nor creates a new one.
    if (!self || chain->released)
        co_return false;
    // Only a session without a generated report is resumed, and true tells the caller so. A
    // finished or absent one leads to a new session and false.
    if (latest && !latest->reportGenerated) {
        self->setState(*latest);
        co_return true;
    }
    co_await self->initializeNewSession(grade, studentId);
    co_return false;
}

// The new session becomes the current state before it is saved, so it stays in place even when the
// flush throws.
QCoro::Task<> EvaluationNotifier::initializeNewSession(int grade, QString studentId, AppLanguage language,
                                                       QString studentName)
{
    setState(EvaluationSession::initial(newEvaluationId(), studentId, grade, studentName, language)
                 .copyWith({.infoExtras = QMap<QString, QString>{{kStartedAtKey, Clock::localTimestamp()}}}));
    co_await flushToLocal();
}

// A missing or empty id means the learner's latest session, here with or without a generated
// report. An unknown id throws; when there is simply no latest session, the current state is saved
// instead.
QCoro::Task<> EvaluationNotifier::loadExistingSession(std::optional<QString> id)
{
    const QPointer<EvaluationNotifier> self(this);
    EvaluationLocalDb store = m_chain->store;
    const bool byId = id && !id->isEmpty();
    const std::optional<EvaluationSession> found =
        byId ? co_await store.loadSession(*id) : co_await store.loadLatestForStudent(m_state.studentId);
    if (found) {
        if (self)
            self->setState(*found);
        co_return;
    }
    if (byId)
        throw StateError(QStringLiteral("The selected evaluation could not be found."));
    if (self)
        co_await self->saveToLocal();
}

QCoro::Task<> EvaluationNotifier::setStudentProfile(AppLanguage language, int readingLevel, QString studentName)
{
    setState(m_state.copyWith({.studentName = studentName,
                               .language = language,
                               .readingLevelUsed = readingLevel,
                               .syncStatus = kPending,
                               .lastUpdated = Clock::now()}));
    co_await saveToLocal();
}

// --- the sections -------------------------------------------------------------------------------

QCoro::Task<> EvaluationNotifier::updateOneMinuteReading(int score)
{
    co_await updateInput(score);
}

// Only the first input is replaced, and a section already completed stays so. The limited value
// also selects the path: 38 gives scientific, 37 gives basicSkills.
QCoro::Task<> EvaluationNotifier::updateInput(double value)
{
    const EvaluationSectionDefinition &definition =
        EvaluationSectionDefinition::of(EvaluationSectionType::oneMinuteReading);
    const EvaluationSectionData data = sectionOf(EvaluationSectionType::oneMinuteReading);
    QList<double> inputs = data.inputs;
    if (inputs.isEmpty())
        inputs.append(0);
    const double normalized = normalizeInputValue(definition, value);
    inputs[0] = normalized;
    const bool completed = data.completed || inputs.size() >= definition.inputCount;
    const int score = static_cast<int>(normalized);
    updateSection(EvaluationSectionType::oneMinuteReading,
                  data.copyWith(completed, inputs, calculateSectionTotal(inputs)),
                  {.path = normalized >= 38 ? EvaluationPath::scientific : EvaluationPath::basicSkills,
                   .oneMinuteReadingScore = score});
    co_await saveToLocal();
}

// The section total adds words per minute to a percentage, so 120 and 80 give 200. The three
// separate values go into the session's own fields.
QCoro::Task<> EvaluationNotifier::updateReadingResult(ReadingEvaluationResult result)
{
    const EvaluationSectionData data = sectionOf(EvaluationSectionType::reading);
    updateSection(EvaluationSectionType::reading,
                  data.copyWith(true, QList<double>{result.speedWpm, result.comprehensionPercentage},
                                result.speedWpm + result.comprehensionPercentage),
                  {.gradedReadingSpeed = result.speedWpm,
                   .comprehensionScore = result.comprehensionPercentage,
                   .readingLevelUsed = result.levelUsed});
    co_await saveToLocal();
}

// Picks the domain's limits and stored values, changes one entry, lets the domain's engine
// normalize the list and derives the total from that result, so inputs and total agree.
QCoro::Task<> EvaluationNotifier::updateDomainInput(Domain domain, int index, int value)
{
    const int grade = m_state.grade;
    QList<int> maxes;
    QList<int> stored;
    EvaluationSectionType section = EvaluationSectionType::formPerception;
    switch (domain) {
    case Domain::formPerception:
        maxes = FormPerceptionEngine::chartMaxes(grade);
        stored = m_state.formPerceptionInputs;
        section = EvaluationSectionType::formPerception;
        break;
    case Domain::sequence:
        maxes = SequenceEngine::chartMaxes(grade);
        stored = m_state.sequenceInputs;
        section = EvaluationSectionType::sequence;
        break;
    case Domain::auditory:
        maxes = AuditoryEngine::stepMaxes();
        stored = m_state.auditoryInputs;
        section = EvaluationSectionType::auditory;
        break;
    case Domain::spacialRelations:
        maxes = SpacialRelationsEngine::chartMaxes(grade);
        stored = m_state.spacialRelationsInputs;
        section = EvaluationSectionType::spacialRelations;
        break;
    }
    // An index outside the grade's charts ends the call without a state change, signal or save.
    if (index < 0 || index >= maxes.size())
        co_return;
    // Pads a short list with zeros so the index is valid. With four charts, nothing stored and a
    // limit of 5 at index 2, a value of 9 gives 0, 0, 5, 0.
    while (stored.size() < maxes.size())
        stored.append(0);
    stored[index] = std::clamp(value, 0, maxes.at(index));

    QList<int> normalized;
    switch (domain) {
    case Domain::formPerception:
        normalized = FormPerceptionEngine::normalizeInputs(stored, grade);
        break;
    case Domain::sequence:
        normalized = SequenceEngine::normalizeInputs(stored, grade);
        break;
    case Domain::auditory:
        normalized = AuditoryEngine::normalizeInputs(stored);
        break;
    case Domain::spacialRelations:
        normalized = SpacialRelationsEngine::normalizeInputs(stored, grade);
        break;
    }
    const int total = std::accumulate(normalized.cbegin(), normalized.cend(), 0);

    EvaluationSession::Changes changes;
    switch (domain) {
    case Domain::formPerception:
        changes.formPerceptionInputs = normalized;
        changes.formPerceptionTotal = total;
        changes.formPerceptionBand = formPerceptionBandFor(grade, total);
        break;
    case Domain::sequence:
        changes.sequenceInputs = normalized;
        changes.sequenceTotal = total;
        changes.sequenceBand = std::nullopt;
        break;
    case Domain::auditory:
        changes.auditoryInputs = normalized;
        changes.auditoryTotal = total;
        changes.auditoryBand = std::nullopt;
        break;
    case Domain::spacialRelations:
        changes.spacialRelationsInputs = normalized;
        changes.spacialRelationsTotal = total;
        changes.spacialRelationsBand = std::nullopt;
        break;
    }
    updateSection(section, sectionOf(section).copyWith(true, asReals(normalized), total), changes);
    co_await saveToLocal();
}

// Sets a total directly, without passing any chart inputs. A later updateDomainInput in the same
// domain sums the inputs again and replaces the total entered here.
QCoro::Task<> EvaluationNotifier::overrideDomainTotal(Domain domain, int total)
{
    const int grade = m_state.grade;
    EvaluationSession::Changes changes;
    // The form perception case below relies on this starting value; the other three set their own
    // section.
    EvaluationSectionType section = EvaluationSectionType::formPerception;
    QList<int> maxes;
    switch (domain) {
    case Domain::formPerception:
        maxes = FormPerceptionEngine::chartMaxes(grade);
        break;
    case Domain::sequence:
        maxes = SequenceEngine::chartMaxes(grade);
        section = EvaluationSectionType::sequence;
        break;
    case Domain::auditory:
        maxes = AuditoryEngine::stepMaxes();
        section = EvaluationSectionType::auditory;
        break;
    case Domain::spacialRelations:
        maxes = SpacialRelationsEngine::chartMaxes(grade);
        section = EvaluationSectionType::spacialRelations;
        break;
    }
    // The highest total is the sum of the chart limits: with limits adding up to 20, an entry of
    // 25 becomes 20 and -3 becomes 0.
    const int maximum = std::accumulate(maxes.cbegin(), maxes.cend(), 0);
    const int limited = std::clamp(total, 0, maximum);
    switch (domain) {
    case Domain::formPerception:
        changes.formPerceptionTotal = limited;
        changes.formPerceptionBand = formPerceptionBandFor(grade, limited);
        break;
    case Domain::sequence:
        changes.sequenceTotal = limited;
        changes.sequenceBand = std::nullopt;
        break;
    case Domain::auditory:
        changes.auditoryTotal = limited;
        changes.auditoryBand = std::nullopt;
        break;
    case Domain::spacialRelations:
        changes.spacialRelationsTotal = limited;
        changes.spacialRelationsBand = std::nullopt;
        break;
    }
    updateSection(section, sectionOf(section).copyWith(true, std::nullopt, limited), changes);
    co_await saveToLocal();
}

QCoro::Task<> EvaluationNotifier::updateFormPerceptionInput(int index, int value)
{
    return updateDomainInput(Domain::formPerception, index, value);
}

QCoro::Task<> EvaluationNotifier::updateSequenceInput(int index, int value)
{
    return updateDomainInput(Domain::sequence, index, value);
}

QCoro::Task<> EvaluationNotifier::updateAuditoryInput(int index, int value)
{
    return updateDomainInput(Domain::auditory, index, value);
}

QCoro::Task<> EvaluationNotifier::updateSpacialRelationsInput(int index, int value)
{
    return updateDomainInput(Domain::spacialRelations, index, value);
}

QCoro::Task<> EvaluationNotifier::overrideFormPerceptionTotal(int total)
{
    return overrideDomainTotal(Domain::formPerception, total);
}

QCoro::Task<> EvaluationNotifier::overrideSequenceTotal(int total)
{
    return overrideDomainTotal(Domain::sequence, total);
}

QCoro::Task<> EvaluationNotifier::overrideAuditoryTotal(int total)
{
    return overrideDomainTotal(Domain::auditory, total);
}

QCoro::Task<> EvaluationNotifier::overrideSpacialRelationsTotal(int total)
{
    return overrideDomainTotal(Domain::spacialRelations, total);
}

// A selection left unset keeps the stored answer, so this method can add or change answers but not
// clear them.
QCoro::Task<> EvaluationNotifier::updateDominanceSelections(DominanceSelections selections)
{
    const std::optional<QString> eye = selections.dominantEye ? selections.dominantEye : m_state.dominantEye;
    const std::optional<QString> ear = selections.dominantEar ? selections.dominantEar : m_state.dominantEar;
    const std::optional<QString> hand = selections.dominantHand ? selections.dominantHand : m_state.dominantHand;
    const std::optional<bool> cross =
        selections.crossDominance ? selections.crossDominance : m_state.crossDominance;
    // Tests whether cross dominance was answered, not its value, so "no" counts. The note is
    // required too, and updateEyeMovementNote applies the same condition, so the two may be called
    // in either order.
    const bool completed = eye && ear && hand && cross && !isBlank(m_state.eyeMovementNote);
    // For example, right eye, left ear, no hand yet and no cross dominance give 1, 2, 0, 2.
    const QList<double> inputs{dominanceCode(eye), dominanceCode(ear), dominanceCode(hand), yesNoCode(cross)};
    updateSection(EvaluationSectionType::dominanceEyeMovement,
                  sectionOf(EvaluationSectionType::dominanceEyeMovement).copyWith(completed, inputs, 0),
                  {.dominantEye = eye, .dominantEar = ear, .dominantHand = hand, .crossDominance = cross});
    co_await saveToLocal();
}

QCoro::Task<> EvaluationNotifier::updateEyeMovementNote(QString note)
{
    const bool completed = m_state.dominantEye && m_state.dominantEar && m_state.dominantHand
                           && m_state.crossDominance && !isBlank(note);
    updateSection(EvaluationSectionType::dominanceEyeMovement,
                  sectionOf(EvaluationSectionType::dominanceEyeMovement).copyWith(completed, std::nullopt, 0),
                  {.eyeMovementNote = note});
    co_await saveToLocal();
}

// Unset fields keep the stored value, but a given empty text replaces it and makes the section
// incomplete again.
QCoro::Task<> EvaluationNotifier::updateSpellingInfo(SpellingInfo info)
{
    const QString grade = info.spellingGrade.value_or(m_state.spellingGrade);
    const QString term = info.spellingTerm.value_or(m_state.spellingTerm);
    const std::optional<bool> wilkins = info.wilkinsTest ? info.wilkinsTest : m_state.wilkinsTest;
    const bool completed = !isBlank(grade) && !isBlank(term) && wilkins.has_value();
    // The two texts are recorded only as present (1) or blank (0); the texts themselves go into
    // the session fields.
    const QList<double> inputs{isBlank(grade) ? 0.0 : 1.0, isBlank(term) ? 0.0 : 1.0, yesNoCode(wilkins)};
    updateSection(EvaluationSectionType::spelling,
                  sectionOf(EvaluationSectionType::spelling).copyWith(completed, inputs, 0),
                  {.spellingGrade = grade, .spellingTerm = term, .wilkinsTest = wilkins});
    co_await saveToLocal();
}

// Sets only the completion flag, yet still goes through updateSection, so the session is marked
// pending and its report must be generated again.
QCoro::Task<> EvaluationNotifier::markSectionCompleted(EvaluationSectionType type)
{
    updateSection(type, sectionOf(type).copyWith(true), {});
    co_await saveToLocal();
}

// --- the report ---------------------------------------------------------------------------------

EvaluationReport EvaluationNotifier::generateReportForState() const
{
    // The leading :: selects the free function; without it the name would resolve to this class's
    // own generateReport.
    return ::generateReport(m_state);
}

QCoro::Task<> EvaluationNotifier::generateReport()
{
    const QPointer<EvaluationNotifier> self(this);
    EvaluationSyncService *service = m_syncService;
    setState(m_state.copyWith({.syncStatus = kPending,
                               .report = ::generateReport(m_state),
                               .reportGenerated = true,
                               .lastUpdated = Clock::now()}));
    EvaluationSession reported = m_state;
    // A failed save throws here, so a report that could not be stored locally is not passed on for
    // publishing.
    co_await flushToLocal();
    // Takes in changes made while the save ran. If the notifier is gone, the copy made before the
    // wait is published instead.
    if (self)
        reported = self->m_state;
    // Checked only after the save, so the report is already stored locally when this throws.
    if (!service)
        throw StateError(QStringLiteral("No publishing service was given."));
    EvaluationSession published = co_await service->queueForSync(reported);
    if (self)
        self->setState(std::move(published));
}

// Looks up the failure by the current session's id, so the answer changes when another session is
// loaded; without a service there is none.
std::optional<QString> EvaluationNotifier::syncFailure() const
{
    if (!m_syncService)
        return std::nullopt;
    return m_syncService->failureFor(m_state.id);
}
