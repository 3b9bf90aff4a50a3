#pragma once

#include "features/reports/report_cards/evaluations/centre_student_evaluations_controller.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class EvaluationReportList;
class Navigator;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ZentaroStudentApi;

// The one evaluations client the centre screens share (default transport and token store).
std::shared_ptr<ZentaroStudentApi> centreEvaluationApiProvider();

// The pages the evaluations open; tests put their own in place.
struct CentreStudentEvaluationPages
{
    // Closes with nothing.
    std::function<QWidget *(std::shared_ptr<ZentaroStudentApi> api, QString slug, QString name,
                            StudentEvaluation evaluation, std::optional<int> grade, QString gradeLabel)>
        detail;
    // Closes with the saved StudentEvaluation, or nothing.
    std::function<QWidget *(std::shared_ptr<ZentaroStudentApi> api, QString slug, QString name, int grade,
                            QString gradeLabel)>
        editor;

    static CentreStudentEvaluationPages standard();
    static const CentreStudentEvaluationPages &current();
    static void setForTesting(std::optional<CentreStudentEvaluationPages> pages);
};

// The body of a centre learner's evaluations: the learner's evaluations in Zentaro, the first
// evaluation, and the assessments saved on this device below.
class CentreStudentEvaluations : public QWidget
{
    Q_OBJECT
public:
    CentreStudentEvaluations(QString studentSlug, QString studentName, std::shared_ptr<ZentaroStudentApi> api = nullptr,
                             std::function<void()> onRecord = {}, QWidget *parent = nullptr);
    ~CentreStudentEvaluations() override;

    CentreStudentEvaluationsController *controller() const { return m_controller; }
    // Where the evaluation pages open; the navigator around the body when none is set.
    void setNavigator(Navigator *navigator);
    void setStudentSlug(const QString &slug);

    QCoro::Task<> open(StudentEvaluation evaluation);
    QCoro::Task<> enterFirstEvaluation();

    // The embedded list of saved assessments, or null.
    EvaluationReportList *savedReports() const;

private:
    void redraw();
    void redrawRows();
    void redrawSaved();
    Navigator *navigator() const;
    QCoro::Task<QVariant> pushPage(QWidget *page);

    CentreStudentEvaluationsController *m_controller;
    QString m_studentName;
    std::function<void()> m_onRecord;
    QPointer<Navigator> m_navigator;
    QWidget *m_current = nullptr;
    QLabel *m_accountChanged = nullptr;
    QLabel *m_grade = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_record = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_gradeHint = nullptr;
    QLabel *m_none = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<StudentEvaluation> m_rowsShown;
    QPushButton *m_more = nullptr;
    QWidget *m_savedBox = nullptr;
    std::optional<QString> m_savedSlug;
    QWidget *m_savedContent = nullptr;
    QPointer<EvaluationReportList> m_savedList;
};

// Opens the learner's evaluations in a dialog over `context`: true after "Record an assessment in
// Kestrova", false when closed.
QCoro::Task<bool> showCentreStudentEvaluations(QWidget *context, std::shared_ptr<ZentaroStudentApi> api,
                                               QString studentName, QString studentSlug);
