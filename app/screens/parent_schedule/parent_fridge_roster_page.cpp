/*
 * Shows the fridge roster PDF on a dark page while the bytes may still be on their way. The
 * constructor lays out a bar with a back button and a progress bar, then launches await(), which
 * waits for the shared result. When it arrives, await() hides the progress bar and inserts either
 * a PDF preview, restyled for the dark page, or a failure message, and then emits settled(). The
 * preview's share callback saves the same bytes to a file first and hands that file's path to the
 * share sheet.
 */
#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_wallet.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/kestrova_copy.h"
#include "platform/routing/navigator.h"
#include "platform/share_sheet.h"
#include "screens/parent_schedule/parent_schedule_look.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace parent_schedule_detail;

const QString ParentFridgeRosterPage::kFileName = QStringLiteral("kestrova-fridge-roster.pdf");
const QString ParentFridgeRosterPage::kPreviewFailed =
    QStringLiteral("Couldn’t preview the roster. Please go back and try again.");

namespace {
// Three stacked shapes that overlap: paper from y 4 to 9, the body from 9 to 17, and the printed
// sheet from 14 to 20 across the body's lower edge.
QIcon printIcon(const QColor &colour)
{
    return LessonIcons::drawn(colour, [](QPainter &painter) {
        painter.drawRect(QRectF(7, 4, 10, 5));
        painter.drawRoundedRect(QRectF(4, 9, 16, 8), 2, 2);
        painter.drawRect(QRectF(7, 14, 10, 6));
    });
}

// Each line ends just inside the rings it joins, so no gap shows: (8, 11) lies about 2.24 from the
// centre (6, 12), within the radius of 2.5.
QIcon shareIcon(const QColor &colour)
{
    return LessonIcons::drawn(colour, [](QPainter &painter) {
        painter.drawLine(QPointF(8, 11), QPointF(16, 7));
        painter.drawLine(QPointF(8, 13), QPointF(16, 17));
        for (const QPointF centre : {QPointF(18, 6), QPointF(6, 12), QPointF(18, 18)})
            painter.drawEllipse(centre, 2.5, 2.5);
    });
}

// The preview's top bar drawn for this dark page: a light back arrow and title, and Print and
// Share as labelled buttons with icons of their own.
void fitPreviewToDarkPage(SharedReportPdfPreviewScreen *preview, bool afrikaans)
{
    const QColor light = QColor::fromRgba(kScheduleWhite);
    if (QToolButton *back = preview->backButton()) {
        back->setIcon(LessonIcons::arrowBack(light));
        const QString label = afrikaans ? QStringLiteral("Terug") : QStringLiteral("Back");
        back->setToolTip(label);
        back->setAccessibleName(label);
    }
    if (QLabel *title = preview->titleLabel())
        keepTextColour(title, light);
    // The %…% names are not Qt style sheet syntax, so the string has to go through lookSheet
    // before a button can use it.
    const QString style = lookSheet(QStringLiteral(
        "QToolButton { color: white; background: %arcade.text/0.10%; border: 1px solid %arcade.text/0.55%;"
        " border-radius: 16px; padding: 4px 12px; font-weight: bold; }"
        "QToolButton:hover { background: %arcade.text/0.22%; }"
        "QToolButton:disabled { color: %arcade.lavender%; border-color: %arcade.text/0.30%; }"));
    // Pairs each button with its icon and caption so that both get the same treatment below; a
    // null button is skipped.
    const std::pair<QToolButton *, std::pair<QIcon, QString>> actions[] = {
        {preview->shareButton(), {shareIcon(light), afrikaans ? QStringLiteral("Deel") : QStringLiteral("Share")}},
        {preview->printButton(), {printIcon(light), afrikaans ? QStringLiteral("Druk") : QStringLiteral("Print")}},
    };
    for (const auto &[button, look] : actions) {
        if (!button)
            continue;
        button->setIcon(look.first);
        button->setIconSize(QSize(18, 18));
        button->setText(look.second);
        button->setToolTip(look.second);
        button->setAccessibleName(look.second);
        // A QToolButton shows only its icon by default, so the caption set above would stay hidden
        // without this.
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(false);
        button->setStyleSheet(style);
    }
    // The bar keeps its title centred: the back arrow's side as wide as the labelled buttons.
    QToolButton *share = preview->shareButton();
    QToolButton *back = preview->backButton();
    if (share && back && share->parentWidget() && back->parentWidget()) {
        // Has to come after the loop, because the captions, icons and padding set there decide how
        // wide this side is. Only a minimum is set, so the back arrow's side may still be wider.
        share->parentWidget()->adjustSize();
        back->parentWidget()->setMinimumWidth(share->parentWidget()->sizeHint().width());
    }
}

// Takes its arguments by value because the coroutine keeps them across its suspensions, when the
// caller's own copies may be gone. If the page is closed during the save, the file is still
// written but no share sheet opens.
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
    m_bar = new QWidget;
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("rosterBack"));
    const QString backLabel = KestrovaCopy::of(this).isAfrikaans() ? QStringLiteral("Terug") : QStringLiteral("Back");
    back->setAccessibleName(backLabel);
    back->setToolTip(backLabel);
    back->setIcon(LessonIcons::arrowBack(QColor::fromRgba(kScheduleWhite)));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // The navigator is looked up at the click, when the page has been placed, and not while it is
    // being built. Without one the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(scheduleText(QStringLiteral("Your fridge roster"), kScheduleWhite, 20, true), 1);
    m_column->addWidget(m_bar);
    m_spinner = busyBar(QStringLiteral("rosterLoading"));
    m_column->addWidget(m_spinner);
    // This stretch stays the last item of the column: await() inserts its result just before it.
    m_column->addStretch();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new SpaceBackdrop(content, RevezWallet{}));
    // Launched last because the coroutine works on m_spinner, m_bar and m_column, which must exist
    // by the time it resumes.
    ErrorZone::launch(await(std::move(pdf)), this);
}

QCoro::Task<> ParentFridgeRosterPage::await(SharedResult<QByteArray> pdf)
{
    // The page can be destroyed while the result is awaited, so no member may be touched after the
    // co_await until this pointer has been checked.
    QPointer<ParentFridgeRosterPage> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await pdf;
    } catch (...) {
        // A failed build is not passed on: it becomes "no bytes" and ends in the same message as
        // an empty PDF.
        bytes.reset();
    }
    if (!self)
        co_return;
    m_spinner->hide();
    if (bytes && !bytes->isEmpty()) {
        // The callback can run long after this coroutine has ended, so it holds its own guarded
        // page pointer and its own QByteArray. That copy shares its data with the original, so the
        // PDF is not duplicated in memory.
        QPointer<QWidget> page(this);
        const QByteArray pdfBytes = *bytes;
        m_preview = new SharedReportPdfPreviewScreen(
            QStringLiteral("Your fridge roster"), kFileName, pdfBytes, {},
            [page, pdfBytes]() { return saveAndShare(page, kFileName, pdfBytes); });
        m_preview->setObjectName(QStringLiteral("rosterPreview"));
        fitPreviewToDarkPage(m_preview, KestrovaCopy::of(this).isAfrikaans());
        // The preview's own bar carries the title and the way back from here on: once is enough.
        m_bar->hide();
        // count() - 1 is the place before the trailing stretch: with bar, progress bar and stretch
        // the count is 3, so the preview goes in at index 2. Its stretch factor of 1 against the
        // spacer's 0 gives it the spare height.
        m_column->insertWidget(m_column->count() - 1, m_preview, 1);
    } else {
        // The page's own bar is left visible on this path, since there is no preview bar to offer
        // a way back.
        m_failure = scheduleText(kPreviewFailed, kScheduleWarning, 15, true);
        m_failure->setObjectName(QStringLiteral("rosterFailed"));
        m_failure->setAlignment(Qt::AlignCenter);
        m_column->insertWidget(m_column->count() - 1, m_failure, 1);
    }
    // Sent after success and failure alike, once the column holds its final content, but not if
    // the page has gone.
    Q_EMIT settled();
}
