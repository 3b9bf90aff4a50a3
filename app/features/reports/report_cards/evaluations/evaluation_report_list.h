#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list_controller.h"
#include "features/assessments/evaluation/models/reading_report_info.h"
#include "features/help/support/coachmark_runner.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DashboardViewScope;
class InstitutionStudentActionPill;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// "Report Card Records": the assessments saved on this device, for one learner or a whole
// centre, with their filters, selection and row actions. Embedded by the learner's report card
// screen, the centre learner's evaluations dialog and the centre dashboard.
class EvaluationReportList : public QWidget
{
    Q_OBJECT
public:
    using Configuration = EvaluationReportListController::Configuration;

    // Rows are made a batch at a time as the surrounding scroll area reaches them.
    static constexpr int kRowBatch = 30;

    EvaluationReportList(std::optional<QString> studentKey, std::optional<QString> franchiseId,
                         bool showStudentNames, bool canonicalOnly, bool useDashboardPalette,
                         QWidget *parent = nullptr);
    ~EvaluationReportList() override;

    EvaluationReportListController *controller() const { return m_controller; }
    const Configuration &configuration() const;
    void setConfiguration(Configuration configuration);
    void refresh();

    // The rows made so far, in display order.
    QList<InstitutionStudentActionPill *> rows() const;
    QList<EvaluationSession> shownSessions() const { return m_shown; }

    // Row actions.
    QCoro::Task<> openResults(EvaluationSession session);
    QCoro::Task<> showReportCardOptions(EvaluationSession session);
    QCoro::Task<> editEvaluation(EvaluationSession session);
    QCoro::Task<> syncCurrentProgressInfo(EvaluationSession session);
    QCoro::Task<> deleteEvaluation(EvaluationSession session);
    QCoro::Task<> deleteSelected(QList<EvaluationSession> sessions);

    // Report card downloads of a saved assessment (evaluation_report_card_options.cpp).
    QCoro::Task<> downloadReportCard(EvaluationSession session, QString format, QString label, QString reportType);
    // The assessment with its Zentaro evaluation and learner slugs, resolved and stored when missing.
    QCoro::Task<EvaluationSession> resolveReportDownloadSession(EvaluationSession session);
    QCoro::Task<> revealExportedFile(QString path);

    // Report card details from the learner's lesson progress (evaluation_report_card_details.cpp).
    QCoro::Task<ReadingReportProgress> loadPlayProgressSummary(EvaluationSession session);
    static QString syncFeedbackMessage(const EvaluationSession &session);

    // The controls the centre dashboard's tours point at; each anchor follows its control as the
    // list is rebuilt.
    struct TourAnchors
    {
        // The first row's actions.
        CoachmarkTarget actions;
        CoachmarkTarget search;
        // The box of the path, where-saved and date chips.
        CoachmarkTarget filters;
        // The box of the selection chips.
        CoachmarkTarget selectMode;
    };
    void setTourAnchors(TourAnchors anchors);

    // Whether `list` still stands where it was opened (the section's "mounted" check).
    static bool isShown(const QPointer<EvaluationReportList> &list);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildSection();
    void rebuild();
    void restyle();
    void updateHeader();
    void clearRows();
    void growRows();
    void maybeGrowRows();
    InstitutionStudentActionPill *makeRow(const EvaluationSession &session);
    void replaceRow(const QString &sessionId);
    void followScrollArea();
    void showSnack(const QString &message);
    void attachTourAnchors();
    QCoro::Task<bool> confirmDownloadComplete(QString label);
    QCoro::Task<bool> confirmDelete(QString title, QString text);
    QPushButton *makeChip(const QString &objectName, const QString &text);
    QPushButton *makeMenuChip(const QString &objectName, const QString &name, const QStringList &values,
                              void (EvaluationReportListController::*set)(const QString &));

    EvaluationReportListController *m_controller;
    QPointer<DashboardViewScope> m_outerScope;
    DashboardViewScope *m_scope = nullptr;
    QWidget *m_body = nullptr;
    QProgressBar *m_busy = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_countSlot = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QWidget *m_filterBox = nullptr;
    QWidget *m_selectionBox = nullptr;
    QPushButton *m_pathChip = nullptr;
    QPushButton *m_whereChip = nullptr;
    QPushButton *m_dateChip = nullptr;
    QPushButton *m_refreshChip = nullptr;
    QPushButton *m_selectAllChip = nullptr;
    QPushButton *m_clearChip = nullptr;
    QPushButton *m_deleteChip = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPointer<QScrollArea> m_scrollArea;
    QList<EvaluationSession> m_shown;
    QList<InstitutionStudentActionPill *> m_rows;
    TourAnchors m_tourAnchors;
};
