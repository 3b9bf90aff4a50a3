/*
 * Asks for the details of a shared report card whose type the caller has already settled. Pressing
 * Continue turns the field texts into a draft, and the dialog accepts only if that gives one.
 * Callers await the static entry point, which opens the dialog without blocking and hands back the
 * draft, or nothing when the dialog is cancelled or destroyed.
 */
#include "features/reports/report_cards/report_card_create_dialog.h"

#include "core/async.h"
#include "core/clock.h"
#include "kit/ui/see_through_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One entry of the type box: the text key of its label and the report type stored as the item's
// data.
struct ReportTypeItem
{
    const char *key;
    const char *value;
};

// The constructor looks the dialog's type up among these values, so they must match the type
// strings callers pass.
constexpr ReportTypeItem kCreateDialogTypes[] = {
    {"reportCard.evaluationPdf", "evaluation-report"},
    {"reportCard.readingPdf", "reading-report"},
    {"reportCard.skillsPdf", "reading-skills-test"},
    {"reportCard.uploadedPdf", "uploaded_pdf"},
};
} // namespace

// For example, title " Spring ", term "  " and year "20x4" give a draft titled "Spring" with
// neither term nor year.
std::optional<ReportCardDraftInput> ReportCardDraftInput::fromFields(const QString &title, const QString &term,
                                                                     const QString &year, bool publish,
                                                                     const QString &reportType)
{
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return std::nullopt;
    ReportCardDraftInput input;
    input.title = trimmedTitle;
    const QString trimmedTerm = term.trimmed();
    if (!trimmedTerm.isEmpty())
        input.term = trimmedTerm;
    bool whole = false;
    // The flag tells a failed parse from a real 0, since toLongLong returns 0 in both cases.
    const qint64 number = year.trimmed().toLongLong(&whole);
    if (whole)
        input.year = number;
    input.publish = publish;
    input.reportType = reportType;
    return input;
}

ReportCardCreateDialog::ReportCardCreateDialog(QString reportType, const QString &defaultTitle, QWidget *parent,
                                               const KestrovaCopy &copy)
    : QDialog(parent), m_reportType(std::move(reportType))
{
    setObjectName(QStringLiteral("reportCardCreateDialog"));
    setWindowTitle(copy.text(QStringLiteral("reportCard.createTitle")));
    setWindowModality(Qt::WindowModal);

    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *form = new QFormLayout(body);

    m_type = new QComboBox(body);
    for (const ReportTypeItem &item : kCreateDialogTypes)
        m_type->addItem(copy.text(QLatin1String(item.key)), QLatin1String(item.value));
    // findData returns -1 for a type outside the table, which leaves the box with nothing
    // selected. The answer is unaffected, as it takes its type from m_reportType and not from the
    // box.
    m_type->setCurrentIndex(m_type->findData(m_reportType));
    // The type is the flow's, shown but not chosen here.
    m_type->setEnabled(false);
    form->addRow(copy.text(QStringLiteral("reportCard.reportType")), m_type);

    m_title = new QLineEdit(defaultTitle, body);
    m_title->setObjectName(QStringLiteral("createReportTitle"));
    form->addRow(QStringLiteral("Title"), m_title);

    m_term = new QLineEdit(body);
    m_term->setObjectName(QStringLiteral("createReportTerm"));
    m_term->setPlaceholderText(copy.text(QStringLiteral("reportCard.optional")));
    form->addRow(copy.text(QStringLiteral("reportCards.term")), m_term);

    m_year = new QLineEdit(QString::number(Clock::now().date().year()), body);
    m_year->setObjectName(QStringLiteral("createReportYear"));
    // This is a hint for on-screen keyboards and does not restrict typing, so the text still has
    // to be parsed on Continue.
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    form->addRow(copy.text(QStringLiteral("reportCards.year")), m_year);

    m_publish = new QCheckBox(copy.text(QStringLiteral("reportCard.approveShare")), body);
    m_publish->setObjectName(QStringLiteral("createReportPublish"));
    form->addRow(m_publish);
    auto *publishNote = new QLabel(copy.text(QStringLiteral("reportCard.approveNote")), body);
    publishNote->setWordWrap(true);
    form->addRow(publishNote);

    setSeeThroughPage(scroll, body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(copy.text(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    // With ActionRole the button box does not emit accepted, so the dialog closes only if
    // continuePressed decides so.
    m_continue = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::ActionRole);
    m_cancel->setObjectName(QStringLiteral("createReportCancel"));
    m_continue->setObjectName(QStringLiteral("createReportContinue"));
    m_continue->setDefault(true);
    outer->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_continue, &QPushButton::clicked, this, &ReportCardCreateDialog::continuePressed);
    resize(440, 420);
}

// A blank title gives no draft, and the dialog stays open with its fields intact for another try.
void ReportCardCreateDialog::continuePressed()
{
    m_answer = ReportCardDraftInput::fromFields(m_title->text(), m_term->text(), m_year->text(), m_publish->isChecked(),
                                                m_reportType);
    if (m_answer)
        accept();
}

QCoro::Task<std::optional<ReportCardDraftInput>> ReportCardCreateDialog::ask(QWidget *parent, QString reportType,
                                                                             QString defaultTitle)
{
    // The dialog deletes itself on closing, so no one has to keep or free this pointer.
    auto *dialog = new ReportCardCreateDialog(std::move(reportType), defaultTitle, parent ? parent->window() : nullptr,
                                              KestrovaCopy::of(parent));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Both handlers and this coroutine share this one result; whichever signal comes first ends
    // the wait.
    SharedResult<std::optional<ReportCardDraftInput>> answer;
    // The draft is read here, while the dialog still exists; any result other than Accepted
    // answers with nothing.
    connect(dialog, &QDialog::finished, dialog, [answer, dialog](int result) mutable {
        answer.complete(result == QDialog::Accepted ? dialog->answer() : std::nullopt);
    });
    // Covers a dialog destroyed without finishing, for instance along with its parent window. It
    // must not read the dialog, whose own members are already gone when destroyed is emitted.
    connect(dialog, &QObject::destroyed, dialog, [answer]() mutable { answer.complete(std::nullopt); });
    dialog->open();
    co_return co_await answer;
}

#include "moc_report_card_create_dialog.cpp"
