#pragma once

#include "features/assessments/zentaro_student/evaluation_replacement.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EvaluationRemoteApi;

// What staff read after a failed publish: the action message by status and code, then one line
// for each field the service or the checks named.
QString evaluationSyncFailureMessage(std::exception_ptr error, bool af = false);

// Publishes an assessment and keeps its sync state on the device: "syncing" is saved before the
// request, "synced" or "failed" after it, so the assessment survives any failure. Each instance
// keeps its own failure messages; an assessment is sent by at most one call at a time in the
// whole process.
class EvaluationSyncService
{
public:
    static const QString kExplicitReplacementKey;
    static const QString kSubmissionNameKey;
    static const QString kReplacementRequired;

    // The service's evaluation of a published assessment, looked up in its learner's list by the
    // name it was sent under; none when the list holds none. Used for an assessment left "syncing"
    // (the app stopped while it was sent), so an accepted publish is never sent a second time.
    using PublishedLookup = std::function<QCoro::Task<std::optional<QString>>(EvaluationSession session)>;

    // A new store over the shared database, a new remote API and the learner's evaluation list in
    // the service when none is given.
    explicit EvaluationSyncService(EvaluationLocalDb *store = nullptr,
                                   std::shared_ptr<EvaluationRemoteApi> remoteApi = nullptr,
                                   PublishedLookup lookup = {});

    // Whether a send of the assessment runs in this process now. A stored "syncing" one without a
    // send was interrupted: it is not confirmed.
    static bool isSending(const QString &sessionId);
    // Settles an assessment left "syncing": "synced" with the service's slug when its list holds
    // it, "failed" (not confirmed) when the list was read without it; unchanged when the list
    // could not be read or the account changed. Answers the assessment as stored now.
    QCoro::Task<EvaluationSession> reconcileInterrupted(EvaluationSession session);
    // Settles, one after another, every stored assessment left "syncing" with no send of it
    // running: the sends the last run stopped during. Answers how many changed state. Run once a
    // signed-in session has been restored at start-up.
    QCoro::Task<int> reconcileAllInterrupted();
    ~EvaluationSyncService();

    // Publishes at once; returns the assessment with its new sync state, or the handed one
    // unchanged when nothing was sent (account change, refusal, a send already under way).
    QCoro::Task<EvaluationSession> queueForSync(EvaluationSession session);
    QCoro::Task<EvaluationSession> updateExisting(EvaluationSession session, EvaluationReplacement replacement);

    // The failure recorded for the assessment, while the session is the one it was recorded in.
    std::optional<QString> failureFor(const QString &sessionId) const;

private:
    struct State
    {
        explicit State(EvaluationLocalDb store, std::shared_ptr<EvaluationRemoteApi> api)
            : store(std::move(store)), remoteApi(std::move(api)) {}
        EvaluationLocalDb store;
        std::shared_ptr<EvaluationRemoteApi> remoteApi;
        PublishedLookup lookup;
        QHash<QString, std::pair<int, QString>> failures;
    };

    static QCoro::Task<EvaluationSession> reconcile(std::shared_ptr<State> state, EvaluationSession session);
    // Stores the accepted publish, trying again when the write fails: the slug is never lost to
    // a local write.
    static QCoro::Task<bool> storeSynced(std::shared_ptr<State> state, EvaluationSession synced);
    static QCoro::Task<EvaluationSession> sync(std::shared_ptr<State> state, EvaluationSession session,
                                               std::optional<EvaluationReplacement> replacement);

    std::shared_ptr<State> m_state;
};
