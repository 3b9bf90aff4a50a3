#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"
#include "features/assessments/zentaro_student/evaluation_replacement.h"
#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/providers/evaluation_providers.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CoachmarkTargetKey;
class ZentaroStudentApi;

// The results screen's state and work, without widgets. Linked to the journey's notifier when a
// key is given, else holding its own copy. Everything it does is bound to the session it started
// in: once the session revision moves, it stops for good.
class EvaluationResultsScreenController : public QObject
{
    Q_OBJECT
public:
    static const QString kCouldNotOpenZentaro;

    EvaluationResultsScreenController(EvaluationSession session, std::optional<EvaluationSessionArgs> args,
                                      QObject *parent = nullptr);
    ~EvaluationResultsScreenController() override;

    bool linked() const { return m_args.has_value(); }
    const std::optional<EvaluationSessionArgs> &args() const { return m_args; }
    EvaluationNotifier *notifier() const { return m_notifier ? m_notifier.get() : nullptr; }
    // The assessment shown: the notifier's state when linked, else the standalone copy.
    const EvaluationSession &currentSession() const;
    const EvaluationSession &standaloneSession() const { return m_standaloneSession; }
    void setStandaloneSession(EvaluationSession session);

    bool busy() const { return m_busy; }
    bool syncing() const { return m_syncing; }
    const std::optional<QString> &syncMessage() const { return m_syncMessage; }
    bool checkingZentaro() const { return m_checkingZentaro; }
    std::optional<bool> zentaroHasEvaluations() const { return m_zentaroHasEvaluations; }
    int scopeRevision() const { return m_scopeRevision; }
    void setBusy(bool busy);
    void setSyncing(bool syncing);
    void setSyncMessage(std::optional<QString> message);
    void setCheckingZentaro(bool checking);
    void setZentaroHasEvaluations(std::optional<bool> value);

    // Open, the session steady, and the revision the screen started with.
    bool current() const;
    // The screen tells whether it is still shown; unset, the controller counts as open until closed.
    void setOpenCheck(std::function<bool()> check) { m_openCheck = std::move(check); }
    void close();

    std::shared_ptr<ZentaroStudentApi> zentaroApi();
    void setZentaroApiForTesting(std::shared_ptr<ZentaroStudentApi> api) { m_zentaroApi = std::move(api); }

    // Schedules the Zentaro check of an unlinked assessment after the current event-loop step.
    void start();
    // The learner's evaluations in Zentaro: whether there are any, and whether the grade matches.
    QCoro::Task<> checkZentaro();
    // Checks the required tests and the grade, computes the reading report, saves, and publishes:
    // as the first evaluation, as changes to the linked one, or as a chosen replacement.
    QCoro::Task<> handleGenerateAndSync(EvaluationSession assessment, bool chooseReplacement);

    // The widget work of the send flow, supplied by the screen.
    struct Ui
    {
        // A yes/no question; true for yes.
        std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes)> ask;
        // Opens the journey on an assessment and completes when it is closed.
        std::function<QCoro::Task<>(QString studentId, int grade, QString evaluationId)> openJourney;
        std::function<QCoro::Task<std::optional<EvaluationReplacement>>(EvaluationSession,
                                                                          std::shared_ptr<ZentaroStudentApi>)>
            chooseReplacement;
    };
    void setUi(Ui ui) { m_ui = std::move(ui); }
    // The panel's and the button's flags.
    bool checkingShown() const { return m_checkingZentaro || (m_busy && !m_syncing); }

    // The learner's evaluation page in Zentaro's web application; none without a usable slug.
    static std::optional<QString> zentaroPageAddress(const EvaluationSession &session);
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    void openZentaroPage(const QString &address);

    QString t(const QString &english, const QString &afrikaans) const;

    const std::shared_ptr<CoachmarkTargetKey> &headerKey() const { return m_headerKey; }
    const std::shared_ptr<CoachmarkTargetKey> &summaryKey() const { return m_summaryKey; }
    const std::shared_ptr<CoachmarkTargetKey> &savePanelKey() const { return m_savePanelKey; }

Q_SIGNALS:
    void changed();
    // A snack bar for 4 seconds.
    void message(const QString &text);

private:
    void scopeChanged();
    QCoro::Task<EvaluationSession> withLearnerName(EvaluationSession session);
    QCoro::Task<> runSend(EvaluationSession assessment, bool chooseReplacement);

    Ui m_ui;

    EvaluationSession m_standaloneSession;
    std::optional<EvaluationSessionArgs> m_args;
    EvaluationNotifierHandle m_notifier;
    bool m_busy = false;
    bool m_syncing = false;
    std::optional<QString> m_syncMessage;
    bool m_checkingZentaro = false;
    std::optional<bool> m_zentaroHasEvaluations;
    int m_scopeRevision;
    bool m_closed = false;
    std::function<bool()> m_openCheck;
    std::shared_ptr<ZentaroStudentApi> m_zentaroApi;
    std::function<bool(const QUrl &)> m_openUrl;
    std::shared_ptr<CoachmarkTargetKey> m_headerKey;
    std::shared_ptr<CoachmarkTargetKey> m_summaryKey;
    std::shared_ptr<CoachmarkTargetKey> m_savePanelKey;
};
