#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class EvaluationNotifier;

// The assessment journey's state and work, without widgets: the restore, the learner row, the one
// save routine, the page position and the flags that keep the user's actions one at a time. It
// holds the learner's notifier for its whole life, so the assessment stays live while the journey
// (or a page it pushed) is open.
class EvaluationLinearScreenController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageCount = 8;
    static const QString kRestoreFailed;
    static const QString kSaveFailed;
    static const QString kNewSessionFailed;
    static const QString kRestored;

    EvaluationLinearScreenController(QString studentId, int grade, std::optional<QString> evaluationId,
                                     QObject *parent = nullptr);

    EvaluationSessionArgs args() const { return {m_studentId, m_grade}; }
    EvaluationNotifier *notifier() const { return m_notifier.get(); }
    EvaluationSaveStatusHolder *saveStatus() const { return m_notifier.saveStatus(); }
    const EvaluationSession &session() const;
    const std::optional<QVariantMap> &studentRow() const { return m_studentRow; }

    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    bool initializing() const { return m_initializing; }
    const std::optional<QString> &restoreError() const { return m_restoreError; }
    bool readingTestRunning() const { return m_readingTestRunning; }
    bool allowPop() const { return m_allowPop; }
    void setAllowPop(bool allow);
    bool dialogOpen() const { return m_dialogOpen; }
    void setDialogOpen(bool open);
    bool changingPage() const { return m_changingPage; }
    void setChangingPage(bool changing);

    // The session's language picks the text.
    QString t(const QString &english, const QString &afrikaans) const;
    // "" for an absent total, else the band of the total for the session's grade.
    static QString liveBand(const EvaluationSession &session, EvaluationDomain domain, std::optional<int> total);

    // Restores or starts the assessment, reads the learner row and the stored page. Failures end in
    // restoreError(); on success jumpRequested() follows.
    QCoro::Task<> initializeJourney();
    QCoro::Task<> loadStudentRow(bool applyProfile);
    // Flushes the assessment and stores the page (the current one when none is given). False, with
    // the save message, when anything failed.
    QCoro::Task<bool> saveProgress(std::optional<int> page = std::nullopt);
    // Saves, clears this assessment's earlier reading rows, opens the reading activity through the
    // route opener and brings its speed, comprehension and level back into the assessment. A
    // failure after the launch clears the running flag and is passed on.
    QCoro::Task<> startGradeReadingTest();
    // Opens a named route and completes with what the page closed with; the screen sets it.
    using RouteOpener = std::function<QCoro::Task<QVariant>(QString, QVariantMap)>;
    void setRouteOpener(RouteOpener opener) { m_openRoute = std::move(opener); }

    // The reading test's settings, from the learner row (every value trimmed text).
    QString resolvedEvaluationStorySlug() const;
    QString resolvedEvaluationStoryLabel(const QString &slug) const;
    int resolvedEvaluationReadingLevel(const EvaluationSession &session) const;
    QString resolvedEvaluationReadingMode() const;
    bool isEvaluationTestMode() const;
    int resolvedEvaluationReadingWpm() const;
    // What "/reading" is opened with.
    QVariantMap readingLaunchArguments() const;
    QCoro::Task<> applyReadingResult(ReadingEvaluationResult result, QString sessionId);
    // The newest reading and comprehension rows of this assessment, when a speed was stored.
    static QCoro::Task<std::optional<ReadingEvaluationResult>> loadReadingResultFromDb(int level, QString sessionId,
                                                                                        QString studentSlug);
    // After "Start new assessment": saves the current one, then starts a blank one on page 0.
    QCoro::Task<> startNewSession();

Q_SIGNALS:
    void changed();
    void sessionChanged();
    void saveStatusChanged();
    // A snack bar for 4 seconds.
    void message(const QString &text);
    // Show `page` at once, without animation.
    void jumpRequested(int page);

private:
    QString rowText(const QString &key) const;
    void setReadingTestRunning(bool running);

    QString m_studentId;
    int m_grade;
    std::optional<QString> m_evaluationId;
    EvaluationNotifierHandle m_notifier;
    std::optional<QVariantMap> m_studentRow;
    int m_currentPage = 0;
    bool m_initializing = true;
    bool m_restoring = false;
    std::optional<QString> m_restoreError;
    bool m_readingTestRunning = false;
    RouteOpener m_openRoute;
    bool m_allowPop = false;
    bool m_dialogOpen = false;
    bool m_changingPage = false;
};
