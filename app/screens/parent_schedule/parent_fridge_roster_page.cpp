#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/revez/revez_wallet.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "platform/routing/navigator.h"
#include "platform/share_sheet.h"
#include "screens/parent_schedule/parent_schedule_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace parent_schedule_detail;

const QString ParentFridgeRosterPage::kFileName = QStringLiteral("kestrova-fridge-roster.pdf");
const QString ParentFridgeRosterPage::kPreviewFailed =
    QStringLiteral("Couldn’t preview the roster. Please go back and try again.");

namespace {
QCoro::Task<> saveAndShare(QPointer<QWidget> parent, QString fileName, QByteArray bytes)
{
    const SavedReportCardFile saved = co_await ReportCardFileService().saveDownloadedFile({fileName, bytes});
    if (!parent)
        co_return;
    co_await ShareSheet::shareFile(saved.path, std::nullopt, parent);
}
} // namespace

// --- ParentFridgeRosterPage ---

ParentFridgeRosterPage::ParentFridgeRosterPage(SharedResult<QByteArray> pdf, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fridgeRosterPage"));
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("rosterBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(scheduleText(QStringLiteral("Your fridge roster"), kScheduleWhite, 20, true), 1);
    m_column->addLayout(bar);
    m_spinner = busyBar(QStringLiteral("rosterLoading"));
    m_column->addWidget(m_spinner);
    m_column->addStretch();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(content, RevezWallet{}));
    ErrorZone::launch(await(std::move(pdf)), this);
}

QCoro::Task<> ParentFridgeRosterPage::await(SharedResult<QByteArray> pdf)
{
    QPointer<ParentFridgeRosterPage> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await pdf;
    } catch (...) {
        bytes.reset();
    }
    if (!self)
        co_return;
    m_spinner->hide();
    if (bytes && !bytes->isEmpty()) {
        QPointer<QWidget> page(this);
        const QByteArray pdfBytes = *bytes;
        m_preview = new SharedReportPdfPreviewScreen(
            QStringLiteral("Your fridge roster"), kFileName, pdfBytes, {},
            [page, pdfBytes]() { return saveAndShare(page, kFileName, pdfBytes); });
        m_preview->setObjectName(QStringLiteral("rosterPreview"));
        m_column->insertWidget(m_column->count() - 1, m_preview, 1);
    } else {
        m_failure = scheduleText(kPreviewFailed, kScheduleWarning, 15, true);
        m_failure->setObjectName(QStringLiteral("rosterFailed"));
        m_failure->setAlignment(Qt::AlignCenter);
        m_column->insertWidget(m_column->count() - 1, m_failure, 1);
    }
    Q_EMIT settled();
}
