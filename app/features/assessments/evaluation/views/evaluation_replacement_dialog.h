#pragma once

#include "features/assessments/zentaro_student/evaluation_replacement.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ZentaroStudentApi;

// Staff choose the Zentaro evaluation an assessment replaces, see its current results beside the
// values that will replace them, and confirm. Nothing is sent from here.
class EvaluationReplacementDialog : public QDialog
{
    Q_OBJECT
public:
    EvaluationReplacementDialog(EvaluationSession session, std::shared_ptr<ZentaroStudentApi> api,
                                QWidget *parent = nullptr);

    // Captures the session revision and loads the learner's evaluations.
    void start();
    const std::optional<EvaluationReplacement> &replacement() const { return m_replacement; }

    const QList<StudentEvaluation> &offered() const { return m_offered; }
    const std::optional<EvaluationReplacementPreview> &preview() const { return m_preview; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    bool current() const;

    QCoro::Task<> load();
    QCoro::Task<> choose(QString evaluationSlug);
    void confirm();

    void done(int result) override;

private:
    QString t(const QString &english, const QString &afrikaans) const;
    void redraw();
    void scopeChanged();
    void failed(std::exception_ptr error);

    EvaluationSession m_session;
    std::shared_ptr<ZentaroStudentApi> m_api;
    QList<StudentEvaluation> m_offered;
    std::optional<EvaluationReplacementPreview> m_preview;
    bool m_busy = true;
    std::optional<QString> m_error;
    std::optional<int> m_revision;
    bool m_open = false;
    bool m_accountChanged = false;
    std::optional<EvaluationReplacement> m_replacement;

    QPushButton *m_cancel = nullptr;
    QPushButton *m_different = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_replace = nullptr;
};

// Shows the dialog window-modal over `context` and completes with the confirmed replacement, or
// none when it was cancelled, dismissed or destroyed.
QCoro::Task<std::optional<EvaluationReplacement>> chooseEvaluationReplacement(QWidget *context, EvaluationSession session,
                                                                               std::shared_ptr<ZentaroStudentApi> api);
