#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "features/help/support/coachmark_runner.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DashboardConfirm;
class DashboardSectionIntro;
class InstitutionStudentActionPill;
class NodeApiClient;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ReportCardFileService;
class ReportCardRepository;

// One entry of a row's "More" menu.
struct InstitutionMenuAction
{
    QString label;
    QIcon icon;
    std::function<void()> action;
    bool destructive = false;
};

// The compact "More" button of a library row; its menu lists the entries in order and choosing
// one runs that entry's action.
class InstitutionRowMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit InstitutionRowMenu(QList<InstitutionMenuAction> actions, QWidget *parent = nullptr);

    const QList<InstitutionMenuAction> &entries() const { return m_actions; }
    QStringList labels() const;
    // Runs the entry at `index`, as choosing it in the menu does.
    void trigger(int index);

private:
    QList<InstitutionMenuAction> m_actions;
};

// The library's report preview: the shared preview page under the library's name.
class InstitutionReportPdfPreviewScreen : public SharedReportPdfPreviewScreen
{
    Q_OBJECT
public:
    using SharedReportPdfPreviewScreen::SharedReportPdfPreviewScreen;
};

// The centre's report library: every learner's report cards, searched, filtered, sorted and paged,
// with each report's preview, share, download and print, and (when the node API grants it) its
// publish, draft, archive and delete, alone or for a selection. The list saved on this device
// shows at once and stays when the node API cannot be reached.
class InstitutionReportCardsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr std::chrono::milliseconds kDownloadLimit{8000};

    struct Filters
    {
        QString status = QStringLiteral("All");
        QString type = QStringLiteral("All");
        QString query;
        QString sort = QStringLiteral("Student A–Z");
    };

    static const QStringList &statusOptions();
    static const QStringList &typeOptions();
    static const QStringList &sortOptions();

    // Trimmed, lower-cased, "_" as "-", runs of "-" as one.
    static QString normalisedType(const QString &reportType);
    static QString typeLabel(const QString &reportType);
    static QColor typeColor(const QString &reportType);
    static QString statusLabel(const ReportCardRecord &report);
    static QColor statusColor(const ReportCardRecord &report);
    static QColor toneFromKey(const QString &slug);
    // Milliseconds of updatedAt, else uploadedAt, else createdAt; 0 without any.
    static qint64 sortKey(const ReportCardRecord &report);
    static QList<ReportCardRecord> filtered(const QList<ReportCardRecord> &reports, const Filters &filters);
    static QString countChipText(qsizetype shown, qsizetype loaded);
    // The preference key of the centre's saved list: "institution:" + the trimmed id.
    static QString centreCacheKey(const QString &franchiseId);
    // Hex SHA-256 of [scope, franchise id, learner slug] and of [id, updatedAt, uploadedAt, storagePath].
    static QString pdfOwnerKey(const std::optional<QString> &scope, const QString &franchiseId, const QString &slug);
    static QString pdfFileKey(const ReportCardRecord &report);

    explicit InstitutionReportCardsPanel(QString franchiseId, std::shared_ptr<NodeApiClient> client = nullptr,
                                         QWidget *parent = nullptr);
    ~InstitutionReportCardsPanel() override;

    // Another id resets the learner details, the selection, the last list and the page, then loads.
    void setFranchiseId(const QString &franchiseId);
    const QString &franchiseId() const { return m_franchiseId; }

    void setConfirm(std::shared_ptr<DashboardConfirm> confirm);
    void setPrinter(std::shared_ptr<ReportPrinter> printer) { m_printer = std::move(printer); }

    // The shown list.
    const QList<ReportCardRecord> &reports() const;
    bool canManage() const;
    // The saved list is shown while the fresh one is awaited (or nothing arrived yet).
    bool isBusy() const;
    bool loaded() const { return m_section.has_value() && !m_section->fromCache; }
    bool refreshFailed() const { return m_section.has_value() && m_section->refreshFailed; }
    int loadCount() const { return m_loadCount; }

    const Filters &filters() const { return m_filters; }
    void setQuery(const QString &query);
    void setStatusFilter(const QString &status);
    void setTypeFilter(const QString &type);
    void setSort(const QString &sort);
    int page() const { return m_page; }
    void setPage(int page);
    // The page as shown: the stored page clamped to the filtered list.
    int shownPage() const;
    QList<ReportCardRecord> filteredReports() const;

    bool isSelecting() const { return m_selecting; }
    void setSelecting(bool selecting);
    void selectAll();
    void clearSelection();
    void toggleSelected(const QString &id);
    const QSet<QString> &selection() const { return m_selection; }
    // The filtered reports whose id is selected, in the filtered order.
    QList<ReportCardRecord> selectedReports() const;

    DashboardSectionIntro *intro() const { return m_intro; }
    QString statusLine() const;
    QLineEdit *searchField() const { return m_search; }
    // The rows of the shown page.
    QList<InstitutionStudentActionPill *> rows() const;
    QString emptyText() const;
    // A button of the library card by its text ("Select", "Publish (2)", "Next", ...); null when absent.
    QPushButton *button(const QString &text) const;

    void refresh();

    // The controls the centre dashboard's tours point at; each anchor follows its control as the
    // library is rebuilt.
    struct TourAnchors
    {
        // The selection bar while selecting, else the first row's share and publish actions.
        CoachmarkTarget sharing;
        CoachmarkTarget search;
        // The box of the status, type and sort chips.
        CoachmarkTarget filters;
        CoachmarkTarget selectMode;
    };
    void setTourAnchors(TourAnchors anchors);

    QCoro::Task<ReportCardBinaryFile> downloadBinary(ReportCardRecord report);
    QCoro::Task<> openPreview(ReportCardRecord report);
    QCoro::Task<> shareReport(ReportCardRecord report);
    QCoro::Task<> downloadReport(ReportCardRecord report);
    QCoro::Task<> printReport(ReportCardRecord report);
    QCoro::Task<> updateReportStatus(ReportCardRecord report, QString status, bool visibleToParents);
    QCoro::Task<> deleteReport(ReportCardRecord report);
    QCoro::Task<> bulkUpdateStatus(QList<ReportCardRecord> reports, QString status, QString success,
                                   bool visibleToParents);
    QCoro::Task<> downloadSelected(QList<ReportCardRecord> reports);
    QCoro::Task<> shareSelected(QList<ReportCardRecord> reports);
    QCoro::Task<> deleteSelected(QList<ReportCardRecord> reports);

Q_SIGNALS:
    // After every rebuild of the library.
    void reportsChanged();

private:
    void load();
    void apply(int generation, const ReportCardSection<ReportCardListResult> &section);
    void rebuild();
    // One rebuild on the next turn of the event loop, however often asked for meanwhile.
    void scheduleRebuild();
    void rebuildSelectionBar(const QList<ReportCardRecord> &shown);
    void rebuildRows(const QList<ReportCardRecord> &shown);
    QWidget *reportRow(const ReportCardRecord &report, QWidget *parent);
    QVariantMap learnerDetails(const QString &slug);
    // The answer of a reported operation: the success message (empty for none), or nothing to end
    // without a word.
    using Work = std::function<QCoro::Task<std::optional<QString>>()>;
    // Shows `progress`, runs `work`, then its success message or `failure` with the error.
    QCoro::Task<> reported(QString progress, QString failure, Work work);
    // After a bulk change: no selection, not selecting, the list loaded again.
    void endSelecting();
    void say(const QString &message);
    void hush();
    void launch(QCoro::Task<> task);
    void attachTourAnchors();

    QString m_franchiseId;
    std::shared_ptr<NodeApiClient> m_client;
    std::shared_ptr<ReportCardRepository> m_repository;
    std::shared_ptr<ReportCardFileService> m_files;
    std::shared_ptr<DashboardConfirm> m_confirm;
    std::shared_ptr<ReportPrinter> m_printer;

    std::optional<ReportCardSection<ReportCardListResult>> m_section;
    bool m_streamFailed = false;
    int m_generation = 0;
    int m_loadCount = 0;
    // Learner slug to its local record; absent while the lookup runs.
    QHash<QString, std::optional<QVariantMap>> m_learners;
    int m_learnerEpoch = 0;
    QSet<QString> m_selection;
    Filters m_filters;
    int m_page = 0;
    bool m_selecting = false;
    bool m_rebuildQueued = false;

    DashboardSectionIntro *m_intro = nullptr;
    QLabel *m_countChip = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_statusChip = nullptr;
    QPushButton *m_typeChip = nullptr;
    QPushButton *m_sortChip = nullptr;
    QWidget *m_filterBox = nullptr;
    QWidget *m_selectionBar = nullptr;
    QPointer<QWidget> m_selectChip;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_pager = nullptr;
    TourAnchors m_tourAnchors;
};
