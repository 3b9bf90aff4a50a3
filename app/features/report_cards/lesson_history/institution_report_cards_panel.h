#pragma once

#include "features/report_cards/models/report_card_record.h"

#include <QWidget>

#include <memory>

class NodeApiClient;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class ReportCardRepository;

// The centre's report library: every learner's report cards, the stored list at once and the
// node API's list when it answers. A failed refresh keeps the stored list.
class InstitutionReportCardsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InstitutionReportCardsPanel(QString franchiseId, std::shared_ptr<NodeApiClient> client = nullptr,
                                         QWidget *parent = nullptr);
    ~InstitutionReportCardsPanel() override;

    const QString &franchiseId() const { return m_franchiseId; }
    const QList<ReportCardRecord> &reports() const { return m_reports; }
    bool loaded() const { return m_loaded; }
    bool refreshFailed() const { return m_refreshFailed; }
    QProgressBar *busyIndicator() const { return m_busy; }
    // One per report, in list order.
    QList<QWidget *> rows() const;

Q_SIGNALS:
    void reportsChanged();

private:
    void load();
    void showReports(const QList<ReportCardRecord> &reports);

    QString m_franchiseId;
    std::shared_ptr<NodeApiClient> m_client;
    std::shared_ptr<ReportCardRepository> m_repository;
    QList<ReportCardRecord> m_reports;
    bool m_loaded = false;
    bool m_refreshFailed = false;
    QProgressBar *m_busy = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
