#pragma once

#include "features/rewards/ledger/student_game_summary.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/report_card_create_dialog.h"
#include "features/reports/report_cards/report_card_generation.h"
#include "features/reports/report_cards/report_card_rows.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_providers.h"
#include "features/help/support/coachmark_runner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class KestrovaReadingReportService;
class QColor;
struct ReadingReportProgress;
class KestrovaReadingSkillsTestService;
class ReportCardDialogs;
struct SharedReportActions;
class ReportCardFileService;
class ReportCardRepository;
class QWidget;

// One lesson session of the learner: its key and its rows, newest first.

// What one build of the report card content shows, worked out from the watched values and the
// state's selections.
struct ReportCardView
{
    QList<QVariantMap> sortedRows;
    QList<ReportCardSession> sessions;
    QList<QVariantMap> filteredRows;
    QList<QVariantMap> latestRows;
    QVariantMap learner;
    StudentGameSummary xp;
    bool xpReady = false;
    QList<ReportCardRecord> sharedReports;
    bool canManage = false;
    bool sharedLoading = false;
    bool sharedFailed = false;
    bool loading = false;
    bool updateFailed = false;
    QString segmentKey;
};

struct ReportCardScreenOptions
{
    // How long a report preview waits for its download before it opens the saved copy.
    std::chrono::milliseconds previewLimit{8000};
    // Message boxes over the host when none is given.
    std::shared_ptr<ReportCardDialogs> dialogs;
};

// The state of one learner's report card screen, without widgets: the watched values, the
// segment, filter and selections, the learner and centre rows, and the screen's actions. The
// screen that owns it is the host of its dialogs, pages and snack bars.
// The learner's merged result rows from a fresh load (not the watched one), once the cloud and
// home rows were fetched again.
QCoro::Task<QList<QVariantMap>> loadMergedReportCardResults(QString slug);

class ReportCardScreenState : public QObject
{
    Q_OBJECT
public:
    using Options = ReportCardScreenOptions;

    static constexpr int kLatestRows = 6;

    // Reads the session revision at once and starts watching the learner's values.
    ReportCardScreenState(QString slug, QWidget *host, Options options = {});
    ~ReportCardScreenState() override;

    const QString &slug() const { return m_slug; }
    QWidget *host() const { return m_host; }
    ReportCardDialogs &dialogs() const { return *m_dialogs; }
    // The host is still on a page of its navigator.
    bool isShown() const;

    // Segment label ("Both", "Shared Reports", "Play Sessions", "All Results", "Evaluation Reports")
    // and its key ("dashboard", "shared", "sessions", "results", "evaluations").
    const QString &segmentLabel() const { return m_segmentLabel; }
    QString segmentKey() const;
    static QString segmentKeyOf(const QString &label);
    void setSegment(const QString &key);

    const std::optional<QString> &filterKey() const { return m_filterKey; }
    void setFilterKey(std::optional<QString> key);
    // The row's "type" belongs to the filter key's activity.
    static bool matchesType(const QVariantMap &row, const QString &filterKey);

    // Session keys in the order they were ticked.
    const QStringList &selectedPlaySessions() const { return m_selectedPlaySessions; }
    void togglePlaySession(const QString &key);
    void selectAllPlaySessions(const QList<ReportCardSession> &sessions);
    void clearPlaySessions();

    const QSet<QString> &selectedSharedReports() const { return m_selectedSharedReports; }
    bool sharedSelectionMode() const { return m_sharedSelectionMode; }
    void toggleSharedReport(const QString &id);
    void toggleSharedSelectionMode();
    void selectAllSharedReports(const QList<ReportCardRecord> &listed);
    void clearSharedSelection();

    const QString &dateFormat() const { return m_dateFormat; }
    const CoachmarkTarget &headerKey() const { return m_headerKey; }
    const CoachmarkTarget &sharedReportsKey() const { return m_sharedReportsKey; }
    const CoachmarkTarget &evaluationsKey() const { return m_evaluationsKey; }

    const std::optional<QVariantMap> &studentRow() const { return m_studentRow; }
    const std::optional<QVariantMap> &centreRow() const { return m_centreRow; }
    const QString &sessionCentreName() const { return m_sessionCentreName; }
    int sessionRevision() const { return m_sessionRevision; }
    const GeneratorSources &sources() const { return m_sources; }
    const std::optional<QString> &generatorMessage() const { return m_generatorMessage; }

    ReportCardRepository &repository() const { return *m_repository; }
    ReportCardFileService &fileService() const { return *m_fileService; }
    KestrovaReadingReportService &readingReportService() const { return *m_readingReportService; }
    KestrovaReadingSkillsTestService &skillsTestService() const { return *m_skillsTestService; }

    // The learner row's "name", else its "student_name", trimmed; the slug when that is empty.
    QString studentDisplayName() const;

    // One build's values; prunes both selections against what is listed now.
    ReportCardView prepareView();

    // Reads the learner and centre rows and the session's centre name; failures change nothing.
    QCoro::Task<> loadStudent();
    // Loads the learner's four values again.
    void refreshReportCard();

    // A result row may be deleted here: this device's row, never a home task.
    static bool canDeleteResult(const QVariantMap &row);
    // "Delete Result": deletes the row on this device, then reloads the results.
    QCoro::Task<> deleteResult(QVariantMap row);
    // One lesson session, after "Delete Lesson"; a session holding a home task is refused.
    QCoro::Task<> deleteLesson(QList<QVariantMap> rows);
    QCoro::Task<> deleteSelectedPlaySessions(QList<ReportCardSession> sessions);

    // The tile and chip actions of the Reading Reports section (selection is the screen's).
    SharedReportActions sharedReportActions();

    // Report card actions. Each shows its progress and outcome in snack bars and stops silently
    // once the screen is gone.
    void showBusySnackBar(const QString &message) const;
    void refreshSharedReportCards();
    QCoro::Task<SavedReportCardFile> downloadSharedReportCard(ReportCardRecord card,
                                                             std::optional<ReportCardBinaryFile> file = std::nullopt);
    QCoro::Task<> shareSharedReportCard(ReportCardRecord card, std::optional<ReportCardBinaryFile> binary = std::nullopt,
                                        bool showBusy = true);
    QCoro::Task<> downloadSharedReportCardToDevice(ReportCardRecord card,
                                                   std::optional<ReportCardBinaryFile> binary = std::nullopt,
                                                   bool showBusy = true);
    QCoro::Task<> showSavedFileDialog(QString path);
    // "View report": the card's PDF on a preview page, the saved copy when the download fails.
    QCoro::Task<> openSharedReportCard(ReportCardRecord card);
    QCoro::Task<> deleteSharedReportCard(ReportCardRecord card);
    QCoro::Task<> deleteSelectedSharedReports(QList<ReportCardRecord> listed);
    QCoro::Task<> updateSharedReportStatus(ReportCardRecord card, QString status, bool visible);
    QCoro::Task<> reviewOriginalReport(ReportCardRecord card);

    // Throws StateError unless the screen is shown under the account it was opened with.
    void checkGeneratorScope() const;
    ReportStudent generatorStudent() const;
    QString reportCentreName() const;
    QString studentAvatarAssetPath() const;

    // Generating report cards from the Reading Reports section (report_card_generation.cpp).
    // The assessments reports can be made from, refilling the generator sources and message; empty
    // when the screen, learner or account changed meanwhile.
    QCoro::Task<QList<EvaluationSession>> availableGeneratorSessions();
    // "Choose Evaluation Source"; none when dismissed or the screen is gone.
    QCoro::Task<std::optional<EvaluationSession>> pickEvaluationSessionForReadingReport(QList<EvaluationSession> sessions);
    // The assessments, then the picker over them; with none to choose from, the generator's
    // message instead. None when there is nothing, the choice was dismissed or the screen went.
    QCoro::Task<std::optional<EvaluationSession>> chooseGeneratorSession();
    // "Create Shared Report Card" for a report of the type; none when cancelled.
    QCoro::Task<std::optional<ReportCardDraftInput>> showCreateReportDialog(QString reportType, QString defaultTitle);
    // Creates the draft card, uploads the PDF and, when asked, approves and shares it; checks the
    // account after every step and undoes nothing on a failure. The last card received.
    QCoro::Task<ReportCardRecord> saveOriginalGeneratedReport(EvaluationSession assessment, ReportCardDraftInput input,
                                                              QByteArray bytes, QString fileName);
    QCoro::Task<> generatePdfFromZentaro();
    QCoro::Task<> generateKestrovaReadingSkillsTest();
    QCoro::Task<> generateKestrovaReadingReport();
    QCoro::Task<> updateReportCardInfoAndGenerateReadingReport();
    // With `refreshCurrent` the current values come from the learner's lessons, not the assessment.
    QCoro::Task<> generateKestrovaReadingReportFromSession(EvaluationSession assessment, bool refreshCurrent = true);
    // The report card info form (report_card_info_dialog.cpp): the edited assessment, saved where
    // its source keeps it, or none when cancelled.
    QCoro::Task<std::optional<EvaluationSession>> updateReportCardInfoForSession(EvaluationSession assessment);
    QCoro::Task<EvaluationSession> hydrateReportCardStudentName(EvaluationSession assessment);
    QCoro::Task<ReadingReportProgress> loadReportCardProgressSummary(EvaluationSession assessment);
    static QColor reportCardInfoTone(const EvaluationSession &assessment);

    // --- Lessons, details and learner changes ---
    // "All Results" filtered by `filterKey`, in one change.
    void showResults(const QString &filterKey);
    // Another learner on the same screen: the learner and centre rows, both selections and the
    // filter are dropped, the overview is shown and the new learner's values are watched. The
    // caller starts loadStudent again.
    void changeStudent(const QString &slug);

Q_SIGNALS:
    // Something the content shows changed.
    void changed();

private:
    void watchValues();
    // Deletes this device's row with the row's id only when it is the same learner's row of the
    // same session; false when no such row is here.
    static QCoro::Task<bool> deleteOwnResult(QVariantMap row);
    void showMessage(const QString &text) const;
    void hideSnackBar() const;
    // The texts the screen's dialogs and messages show, in its page's language.
    KestrovaCopy copy() const;

    QString m_slug;
    QPointer<QWidget> m_host;
    std::shared_ptr<ReportCardDialogs> m_dialogs;
    Options m_options;

    QString m_segmentLabel = QStringLiteral("Both");
    std::optional<QString> m_filterKey;
    QStringList m_selectedPlaySessions;
    QSet<QString> m_selectedSharedReports;
    bool m_sharedSelectionMode = false;
    QString m_dateFormat = QStringLiteral("dd MMM yyyy");
    CoachmarkTarget m_headerKey;
    CoachmarkTarget m_sharedReportsKey;
    CoachmarkTarget m_evaluationsKey;
    std::optional<QVariantMap> m_studentRow;
    std::optional<QVariantMap> m_centreRow;
    QString m_sessionCentreName;
    int m_sessionRevision = 0;
    GeneratorSources m_sources;
    std::optional<QString> m_generatorMessage;

    std::shared_ptr<ReportCardRepository> m_repository;
    std::shared_ptr<ReportCardFileService> m_fileService;
    std::shared_ptr<KestrovaReadingReportService> m_readingReportService;
    std::shared_ptr<KestrovaReadingSkillsTestService> m_skillsTestService;

    ReportCardStreamFamily<ReportCardResults>::Handle m_results;
    ReportCardStreamFamily<QVariantMap>::Handle m_student;
    AutoDisposeFamily<QString, StudentGameSummary>::Handle m_xp;
    ReportCardStreamFamily<SharedReportCards>::Handle m_shared;
};
