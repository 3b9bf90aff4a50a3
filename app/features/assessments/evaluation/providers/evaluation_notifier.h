#pragma once

#include "core/async.h"
#include "features/assessments/evaluation/models/evaluation_models.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EvaluationSyncService;

// The values a dominance change gives; an omitted one keeps the assessment's value.
struct DominanceSelections
{
    std::optional<QString> dominantEye;
    std::optional<QString> dominantEar;
    std::optional<QString> dominantHand;
    std::optional<bool> crossDominance;
};

// The values a spelling change gives; an omitted one keeps the assessment's value.
struct SpellingInfo
{
    std::optional<QString> spellingGrade;
    std::optional<QString> spellingTerm;
    std::optional<bool> wilkinsTest;
};

// The assessment being edited. Every change replaces the state at once, before anything is
// awaited, and queues a write of the whole assessment; writes run strictly one after another,
// each with the state it was asked for, so an assessment can be left at any moment. The returned
// tasks end when the change's own write has finished.
class EvaluationNotifier : public QObject
{
    Q_OBJECT
public:
    using SaveStatusCallback = std::function<void(EvaluationSaveStatus)>;

    EvaluationNotifier(int grade, QString studentId, EvaluationLocalDb store, SaveStatusCallback onSaveStatus,
                       EvaluationSyncService *syncService, QObject *parent = nullptr);
    ~EvaluationNotifier() override;

    const EvaluationSession &state() const { return m_state; }

    // The provider entry let go of this notifier: no status is reported from now on, and writes
    // already queued still finish.
    void release();
    bool isReleased() const;

    // --- the assessment ---
    // True when the learner's latest unreported assessment was resumed; false when a new one was
    // started, or once released.
    QCoro::Task<bool> resumeOrCreateSession();
    QCoro::Task<> initializeNewSession(int grade, QString studentId, AppLanguage language = AppLanguage::af,
                                       QString studentName = QString());
    // With an id, that assessment (StateError when unknown); without, the learner's latest, or a
    // write of the current state when there is none.
    QCoro::Task<> loadExistingSession(std::optional<QString> id);
    QCoro::Task<> setStudentProfile(AppLanguage language, int readingLevel, QString studentName);

    // --- the sections ---
    QCoro::Task<> updateOneMinuteReading(int score);
    QCoro::Task<> updateInput(double value);
    QCoro::Task<> updateReadingResult(ReadingEvaluationResult result);
    QCoro::Task<> updateFormPerceptionInput(int index, int value);
    QCoro::Task<> updateSequenceInput(int index, int value);
    QCoro::Task<> updateAuditoryInput(int index, int value);
    QCoro::Task<> updateSpacialRelationsInput(int index, int value);
    QCoro::Task<> overrideFormPerceptionTotal(int total);
    QCoro::Task<> overrideSequenceTotal(int total);
    QCoro::Task<> overrideAuditoryTotal(int total);
    QCoro::Task<> overrideSpacialRelationsTotal(int total);
    QCoro::Task<> updateDominanceSelections(DominanceSelections selections);
    QCoro::Task<> updateEyeMovementNote(QString note);
    QCoro::Task<> updateSpellingInfo(SpellingInfo info);
    QCoro::Task<> markSectionCompleted(EvaluationSectionType type);

    // --- saving ---
    // Queues a write of the current state; never fails.
    QCoro::Task<> saveToLocal();
    // Queues a write of the current state and fails with the last write's error, if any.
    QCoro::Task<> flushToLocal();

    // --- the report ---
    EvaluationReport generateReportForState() const;
    // Computes and stores the report, then publishes; nothing is published when the write fails.
    QCoro::Task<> generateReport();
    std::optional<QString> syncFailure() const;

    // The stored form-perception points of a total (1 to 4).
    static int formPerceptionBandFor(int grade, int total);

Q_SIGNALS:
    void stateChanged();

private:
    struct Chain;

    enum class Domain { formPerception, sequence, auditory, spacialRelations };

    void setState(EvaluationSession session);
    // The common step of every section change: the new section data, the given overrides, and
    // always "pending", no report, now.
    void updateSection(EvaluationSectionType type, const EvaluationSectionData &data,
                       EvaluationSession::Changes overrides);
    EvaluationSectionData sectionOf(EvaluationSectionType type) const;
    QCoro::Task<> updateDomainInput(Domain domain, int index, int value);
    QCoro::Task<> overrideDomainTotal(Domain domain, int total);
    // Queues a write of the current state; resolves to the chain's error once that write is done.
    SharedResult<std::exception_ptr> queueWrite();
    // Writes what is queued, in order, until nothing is left.
    static QCoro::Task<> drain(std::shared_ptr<Chain> chain);
    // The chains of every notifier alive or still writing; the first call registers the quit hook.
    static std::vector<std::weak_ptr<Chain>> &liveChains();
    // At quit, the newest state of every chain not yet written goes to the database worker
    // directly: the chain's own next write would need the event loop, which has stopped.
    static void postUnwrittenBeforeStop();

    EvaluationSession m_state;
    std::shared_ptr<Chain> m_chain;
    EvaluationSyncService *m_syncService;
};
