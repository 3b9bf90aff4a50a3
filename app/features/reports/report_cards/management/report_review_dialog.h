#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/services/report_submission.h"

#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QPdfView;
class PdfBackend;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class ReadingReportEditor;
class ReportManagementService;
class ReportPrinter;

// What the opener gives a review dialog besides the learner, the type and the service.
struct ReportReviewOptions
{
    // The card under review.
    std::optional<ReportCardRecord> report;
    // Given only by the report workspace: the dialog hands its submission over and closes.
    std::function<void(const ReportSubmission &)> queue;
    // The submission already waiting for this learner and type.
    std::optional<ReportSubmission> queued;
    // Shown after the learner's name ("2 of 5").
    std::optional<QString> position;
    // The evaluation the opener already chose for the learner.
    std::optional<QString> selectedEvaluationSlug;
    QList<ReportCardRecord> savedCards;
    QString defaultTerm;
    std::optional<qint64> defaultYear;
    // Throws when the opener's account or centre changed.
    std::function<void()> checkScope;
    // Every card an action of the dialog saved.
    std::function<void(ReportCardRecord)> onSaved;
    // The learner's sources each time they are listed afresh.
    std::function<void(QList<ReportSource>)> onSources;
};

// The review of one learner's report of one managed type: the evaluation it is made from, its
// title, term and year, the reading values of a reading report, the saved PDF, and the actions
// Submit, Generate & Share and Generate & Print. From the report workspace the action is queued
// and the dialog closes; from the report card screen the dialog runs it.
class ReportReviewDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kAccountChanged = QStringLiteral("The active account changed. Close this report.");
    // The 25 report fields in the order they are filled.
    static const QStringList &fieldKeys();

    ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                       ReportReviewOptions options, QWidget *parent = nullptr);
    ~ReportReviewDialog() override;

    const ReportStudent &student() const { return m_student; }
    ManagedReportType type() const { return m_type; }
    const std::optional<ReportCardRecord> &existing() const { return m_options.report; }
    const ReportReviewOptions &options() const { return m_options; }
    // The card the dialog works on.
    const std::optional<ReportCardRecord> &report() const { return m_report; }
    const QList<ReportSource> &sources() const { return m_sources; }
    std::optional<ReportSource> selectedSource() const;
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool changed() const { return m_changed; }
    bool refreshingLessons() const { return m_refreshing; }
    bool savedConfirmed() const { return m_confirmed; }
    const QString &errorText() const { return m_error; }
    const QString &notice() const { return m_notice; }
    const QSet<QString> &editedKeys() const { return m_edited; }
    std::optional<QByteArray> previewBytes() const { return m_preview; }
    QString fieldText(const QString &key) const;
    ReadingReportEditor *editor() const { return m_editor; }

    bool current() const;
    void check() const;

    // Chooses the source with this key, as the chooser does.
    void chooseSource(const QString &key);
    // Runs "Submit", "Generate & Share" or "Generate & Print".
    QCoro::Task<> runAction(QString action);
    // Lesson-driven fields follow the lessons again.
    void useLatestLessonResults();
    // "Edit evaluation in Zentaro": the evaluation editor in a dialog, then the sources again.
    QCoro::Task<> editZentaro();

    // Prints "Generate & Print"; the platform's print dialog unless set.
    void setPrinter(std::shared_ptr<ReportPrinter> printer) { m_printer = std::move(printer); }

    // Tests: called with every dialog as it opens.
    static void setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook);
    static void runOpeningHook(ReportReviewDialog &dialog);

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> watchLessonProgress();
    QCoro::Task<> loadPreview();
    void scopeChanged();
    void fillFields();
    void applyLessonProgress(bool reset);
    void setHeading(const std::optional<ReportCardRecord> &card, const QString &fallbackTitle);
    void fieldEdited(const QString &key);
    void dropPreview();
    void redraw();
    void rebuildChooser();
    void rebuildSourceArea();
    bool validate();
    std::optional<QString> termFilter() const;

    ReportStudent m_student;
    ManagedReportType m_type;
    ReportManagementService &m_service;
    ReportReviewOptions m_options;
    std::shared_ptr<ReportPrinter> m_printer;
    int m_revision = 0;
    bool m_open = true;

    std::optional<ReportCardRecord> m_report;
    QList<ReportCardRecord> m_saved;
    QList<ReportSource> m_sources;
    std::optional<QString> m_selectedKey;
    std::optional<ReadingReportProgress> m_progress;
    bool m_refreshing = false;
    bool m_refreshFailed = false;
    QSet<QString> m_edited;
    bool m_loading = true;
    bool m_busy = false;
    bool m_changed = false;
    bool m_confirmed = false;
    QString m_error;
    QString m_notice;
    std::optional<QByteArray> m_preview;

    QLabel *m_subtitle = nullptr;
    QToolButton *m_close = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_errorLabel = nullptr;
    QComboBox *m_chooser = nullptr;
    QLabel *m_noSources = nullptr;
    QWidget *m_sourceArea = nullptr;
    QWidget *m_headingBox = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_term = nullptr;
    QLineEdit *m_year = nullptr;
    QLabel *m_titleError = nullptr;
    QLabel *m_yearError = nullptr;
    QWidget *m_fieldHolder = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QPlainTextEdit *m_feedback = nullptr;
    QWidget *m_editorBox = nullptr;
    ReadingReportEditor *m_editor = nullptr;
    QPdfDocument *m_previewDocument = nullptr;
    QPdfView *m_previewView = nullptr;
    PdfBackend *m_pdf = nullptr;
    QWidget *m_previewUnavailable = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QLabel *m_changedLabel = nullptr;
    QList<QPushButton *> m_actions;
};
