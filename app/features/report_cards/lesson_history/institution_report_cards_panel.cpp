#include "features/report_cards/lesson_history/institution_report_cards_panel.h"

#include "core/error_zone.h"
#include "api/node_api_client.h"
#include "features/report_cards/services/institution_reports.h"
#include "features/report_cards/services/report_card_repository.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace {

QCoro::Task<> irpLoad(QPointer<InstitutionReportCardsPanel> panel, QString franchiseId,
                      std::shared_ptr<ReportCardRepository> repository,
                      std::function<void(const ReportCardSection<ReportCardListResult> &)> apply)
{
    ReportCardCache cache = co_await ReportCardCache::forStudent(franchiseId);
    if (!panel)
        co_return;
    const ReportCardSection<ReportCardListResult> last = co_await loadInstitutionReports(
        cache, [repository] { return repository->listForCentre(); },
        [panel, apply](const ReportCardSection<ReportCardListResult> &section) {
            if (!panel)
                return false;
            apply(section);
            return true;
        });
    if (panel)
        apply(last);
}

QLabel *irpLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

InstitutionReportCardsPanel::InstitutionReportCardsPanel(QString franchiseId, std::shared_ptr<NodeApiClient> client,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_franchiseId(std::move(franchiseId))
    , m_client(client ? std::move(client) : std::make_shared<NodeApiClient>())
    , m_repository(std::make_shared<ReportCardRepository>(m_client))
{
    setObjectName(QStringLiteral("institution-report-cards-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(irpLabel(QStringLiteral("Report cards"), this, true));
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(4);
    column->addWidget(m_busy);
    m_empty = irpLabel(QStringLiteral("No report cards yet."), this);
    m_empty->hide();
    column->addWidget(m_empty);
    m_rowsBox = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rowsBox);
    load();
}

InstitutionReportCardsPanel::~InstitutionReportCardsPanel() = default;

QList<QWidget *> InstitutionReportCardsPanel::rows() const
{
    QList<QWidget *> rows;
    for (int index = 0; index < m_rows->count(); ++index) {
        if (QWidget *widget = m_rows->itemAt(index)->widget())
            rows.append(widget);
    }
    return rows;
}

void InstitutionReportCardsPanel::load()
{
    QPointer<InstitutionReportCardsPanel> self(this);
    ErrorZone::launch(irpLoad(self, m_franchiseId, m_repository,
                              [self](const ReportCardSection<ReportCardListResult> &section) {
                                  if (!self)
                                      return;
                                  // The stored list shows at once only when it holds something.
                                  if (section.fromCache && section.value.items.isEmpty())
                                      return;
                                  self->m_refreshFailed = section.refreshFailed;
                                  if (!section.fromCache)
                                      self->m_loaded = true;
                                  self->showReports(section.value.items);
                              }),
                      this);
}

void InstitutionReportCardsPanel::showReports(const QList<ReportCardRecord> &reports)
{
    m_reports = reports;
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ReportCardRecord &report : reports) {
        auto *row = new QFrame(m_rowsBox);
        row->setObjectName(QStringLiteral("institution-report-row"));
        row->setFrameShape(QFrame::StyledPanel);
        auto *line = new QHBoxLayout(row);
        line->addWidget(irpLabel(report.studentName, row, true));
        line->addWidget(irpLabel(report.title, row), 1);
        line->addWidget(irpLabel(report.status, row));
        m_rows->addWidget(row);
    }
    m_busy->setVisible(!m_loaded && reports.isEmpty());
    m_empty->setVisible(m_loaded && reports.isEmpty());
    Q_EMIT reportsChanged();
}

#include "moc_institution_report_cards_panel.cpp"
