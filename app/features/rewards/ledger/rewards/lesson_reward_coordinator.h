#pragma once

#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// What a lesson has earned so far (settled sections) and what is still open. All zero: nothing
// known.
struct LessonRewardTotals
{
    qint64 xp = 0;
    qint64 revezUnits = 0;
    qint64 pendingSections = 0;
    // Estimates for the open sections of a device-prepared session; 0 otherwise.
    qint64 pendingXp = 0;
    qint64 pendingRevezUnits = 0;

    // From journal section rows: settled receipts and open rows; declined rows count nowhere.
    static LessonRewardTotals fromRows(const QList<QVariantMap> &rows);

    QString revezLabel() const;
    QString pendingRevezLabel() const;

    bool operator==(const LessonRewardTotals &) const = default;
};

// Turns a reading lesson into XP and Revez: obtains the lesson's reward session, claims each
// completed section with its original answers, and settles or declines each claim in the lesson
// journal, so that every section is paid once whatever fails in between. Instances are cheap;
// all of them share the journal's claim gate.
class LessonRewardCoordinator
{
public:
    static const QString kDeclinedStatus;   // the whole-lesson decline message

    explicit LessonRewardCoordinator(bool preparesLocally = false);

    bool preparesLocally() const { return m_preparesLocally; }
    // The decline message of the latest whole-lesson claim, if it was declined.
    std::optional<QString> status() const { return m_state->status; }

    // The lesson's reward session, journalled before it is given: the journalled one restored,
    // or a new one. None for a lesson that began without one (`hasProgress`).
    QCoro::Task<std::optional<LessonRewardSession>> prepare(QString learner, QString lessonSessionId,
                                                            std::optional<QString> assignmentId,
                                                            QVariantMap manifest, bool hasProgress);
    // Claims one completed section. None when it is not settled now (refused, declined, or left
    // pending for recovery); errors that are not claim failures are thrown.
    QCoro::Task<std::optional<LessonRewardResult>> completeSection(QString learner, LessonRewardSession session,
                                                                   QString section);
    // The whole-lesson claim, the older form some journal rows hold.
    QCoro::Task<std::optional<LessonRewardResult>> complete(QString learner, LessonRewardSession session,
                                                            QStringList completedSections);
    QCoro::Task<LessonRewardTotals> totals(QString learner, QString lessonSessionId);
    QCoro::Task<PendingLessonEstimate> pendingEstimate(QString learner, LessonRewardSession session, QString section);

    // Claims the learner's unsettled sections and whole lessons again, at most kRecoveryLimit per
    // pass, skipping keys that are backing off; a second call while a pass runs shares it.
    // Claim failures never surface; other errors end the pass with that error.
    QCoro::Task<> recover(QString learner);
    // Runs the recovery of every learner of the signed-in reward scope that has unsettled lesson
    // rewards, one learner after another, stopping when the scope changes. Nothing without a scope.
    QCoro::Task<> recoverPending();

    static constexpr int kRecoveryLimit = 20;

    // The claim key of a section ("__legacy" for the whole lesson) under the current sign-in.
    static QString sectionKey(const QString &scope, const QString &learner, const QString &lessonSessionId,
                              const QString &section);

private:
    // Shared with claims that may outlive the coordinator.
    struct State
    {
        QSet<QString> refusedKeys;
        std::optional<QString> status;
    };

    static QCoro::Task<> recoveryPass(LessonRewardCoordinator self, QString scope, QString learner);
    static QCoro::Task<std::optional<LessonRewardResult>> claimSection(std::shared_ptr<State> state, QString key,
                                                                       QString learner, LessonRewardSession session,
                                                                       QString section);
    static QCoro::Task<std::optional<LessonRewardResult>> claimLesson(std::shared_ptr<State> state, QString learner,
                                                                      LessonRewardSession session,
                                                                      QStringList completedSections);

    bool m_preparesLocally = false;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
