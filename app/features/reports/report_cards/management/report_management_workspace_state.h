#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/services/report_batch.h"
#include "features/reports/report_cards/services/report_submission.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class ReportManagementService;
class ReportPrinter;

// What the report workspace shows and does, without widgets: the centre's (or one learner's)
// report cards, each learner's synced evaluations, the filters and selection, the review dialogs
// and the submissions running in the background. Frozen once the session revision moves.
class ReportManagementWorkspaceState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    static inline const QString kLoadFailed = QStringLiteral("Reports could not be refreshed. Retry when connected.");
    static inline const QString kChecking = QStringLiteral("Checking synced Zentaro evaluations\u2026");
    static inline const QString kGenerate = QStringLiteral("Generate");
    static inline const QString kPrint = QStringLiteral("Print");
    static inline const QString kShare = QStringLiteral("Share to Parents");
    static inline const QString kStopping = QStringLiteral("Stopping after the current report. Saved reports are kept.");

    explicit ReportManagementWorkspaceState(QList<ReportStudent> students,
                                            std::shared_ptr<ReportManagementService> service = nullptr,
                                            QObject *parent = nullptr);
    ~ReportManagementWorkspaceState() override;

    // Starts listening to the session and loading; `host` is the screen whose being shown every
    // late step checks (none: shown until disposed).
    void start(QWidget *host = nullptr);
    void dispose();

    ReportManagementService &service();
    // Prints "Generate & Print" submissions and the batch's "Print"; ReportPrinter::standard() unless set.
    void setPrinter(std::shared_ptr<ReportPrinter> printer) { m_printer = std::move(printer); }

    // Shown, the same session revision as at creation and no sign-in change under way.
    bool current() const;
    // Throws "The active account changed. Reopen reports." unless current.
    void check() const;

    const QList<ReportStudent> &students() const { return m_students; }
    void setStudents(QList<ReportStudent> students);

    const QList<ReportCardRecord> &reports() const { return m_reports; }
    // The cards as a load gives them.
    void setReports(QList<ReportCardRecord> reports);
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool reviewing() const { return m_reviewing; }
    bool canManage() const { return m_canManage; }
    bool readyOnly() const { return m_readyOnly; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<ReportBatchResult> &lastResult() const { return m_lastResult; }
    const std::optional<QString> &savedFolder() const { return m_savedFolder; }
    bool stopRequested() const { return m_stopRequested; }
    const std::optional<QString> &runningAction() const { return m_runningAction; }
    ManagedReportType reportType() const { return m_type; }
    const QString &term() const { return m_term; }
    const std::optional<qint64> &year() const { return m_year; }
    const QString &query() const { return m_query; }
    int page() const { return m_page; }
    int pageCount() const;
    const QSet<QString> &selected() const { return m_selected; }
    bool hasSources(const QString &learnerKey) const { return m_sources.contains(learnerKey); }

    // The learners whose name holds the query (both lower-cased), in the given order.
    QList<ReportStudent> shown() const;
    // The learners of the current page of `shown`.
    QList<ReportStudent> pageStudents() const;
    // The learner's card that records the evaluation the learner's reports use.
    std::optional<ReportCardRecord> selection(const ReportStudent &learner) const;
    QString evaluationName(const ReportStudent &learner) const;
    bool ready(const ReportStudent &learner, ManagedReportType type) const;
    // The learner's saved reports of the type for the filters, of the selected evaluation only.
    QList<ReportCardRecord> saved(const ReportStudent &learner, ManagedReportType type) const;
    // The report the review dialog opens with.
    std::optional<ReportCardRecord> report(const ReportStudent &learner, ManagedReportType type) const;

    bool isPending(const QString &learnerKey, ManagedReportType type) const;
    bool hasPending(const QString &learnerKey) const;
    bool anyPending() const { return !m_pending.isEmpty(); }
    std::optional<ReportSubmission> storedSubmission(const QString &learnerKey, ManagedReportType type) const;

    // Status buttons and the review dialog open only with can manage, not busy and nothing of the
    // learner pending.
    bool canOpen(const QString &learnerKey) const;

    QCoro::Task<> load();
    // Empties the sources cache and loads again, keeping the list on screen.
    void refresh();
    QCoro::Task<QList<ReportSource>> sources(ReportStudent learner);

    void setReportType(ManagedReportType type);
    void setTerm(const QString &text);
    void setYearText(const QString &text);
    void setQuery(const QString &text);
    void setPage(int page);
    void toggle(const QString &learnerKey, bool selected);
    void selectAll();
    void clearSelection();
    QCoro::Task<> selectReady();

    // Opens the review dialog of each selected learner in turn while the last closed with true.
    QCoro::Task<> reviewSelected();
    // Opens the learner's review dialog; answers whether it closed with true.
    QCoro::Task<bool> open(ReportStudent learner, ManagedReportType type, std::optional<QString> position = std::nullopt);

    // "Generate", "Print" or "Share to Parents" for the selected learners, one report at a time.
    QCoro::Task<> batch(QString action);
    // The stop button: the report in progress finishes, the rest are not started.
    void requestStop();
    // "Take me there": opens the folder of the last saved report.
    QCoro::Task<> openSavedFolder();

    // Queues a submission in the background; throws when the account changed.
    void enqueue(const ReportSubmission &submission);
    QCoro::Task<> finish(ReportSubmission submission);
    void replace(const ReportCardRecord &report);

Q_SIGNALS:
    void changed();

private:
    using PendingKey = std::pair<QString, int>;
    static PendingKey pendingKey(const QString &learnerKey, ManagedReportType type)
    {
        return {learnerKey, static_cast<int>(type)};
    }

    bool isShown() const;
    // The evaluation name of a saved report's source, else its title and the end of its slug.
    QString sourceName(const ReportStudent &learner, const ReportCardRecord &report) const;
    QCoro::Task<> prepareJob(ReportStudent learner, QString action, ManagedReportType type, bool readyOnly,
                             std::shared_ptr<QList<ReportBatchJob>> jobs);
    QCoro::Task<> runJob(ReportBatchJob &job, QString action, std::shared_ptr<bool> printCancelled);
    std::shared_ptr<ReportManagementService> sharedService();
    void scopeChanged();
    void setMessage(std::optional<QString> message);
    // The learner's cards of the last list, in list order.
    const QList<ReportCardRecord> &cardsOf(const ReportStudent &learner) const;

    QList<ReportStudent> m_students;
    std::shared_ptr<ReportManagementService> m_service;
    std::shared_ptr<ReportPrinter> m_printer;
    QPointer<QWidget> m_host;
    bool m_hosted = false;
    bool m_started = false;
    bool m_disposed = false;
    int m_revision = 0;

    QList<ReportCardRecord> m_reports;
    QHash<QString, QList<ReportSource>> m_sources;
    QSet<QString> m_selected;
    // Learner key -> the types whose submission runs.
    QHash<QString, QSet<int>> m_pending;
    std::map<PendingKey, ReportSubmission> m_submissions;
    bool m_readyOnly = false;
    bool m_reviewing = false;
    ManagedReportType m_type = ManagedReportType::reading;
    QString m_term;
    QString m_query;
    std::optional<qint64> m_year;
    int m_page = 0;
    bool m_loading = true;
    bool m_busy = false;
    bool m_canManage = false;
    std::optional<QString> m_message;
    std::optional<ReportBatchResult> m_lastResult;
    std::optional<QString> m_savedFolder;
    bool m_stopRequested = false;
    std::optional<QString> m_runningAction;

    // Each learner's cards of `m_reports`, built when first asked after the list changed.
    mutable std::optional<QHash<QString, QList<ReportCardRecord>>> m_cardsByLearner;
};
