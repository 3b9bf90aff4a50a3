/*
 * Builds the modal review dialog from plain-text lines for the report type, the learner and, when
 * given, the card's title and status, above a Close button. One hook is shared by every dialog;
 * the constructor does not run it, so it fires just where runOpeningHook is called.
 */
#include "features/report_cards/management/report_review_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A function-local static is built on first use, so static initialisation order cannot matter. The
// reference lets the setter replace the same hook that the runner calls.
std::function<void(ReportReviewDialog &)> &reviewOpeningHook()
{
    static std::function<void(ReportReviewDialog &)> hook;
    return hook;
}
} // namespace

ReportReviewDialog::ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                                       ReportReviewOptions options, QWidget *parent)
    : QDialog(parent), m_student(std::move(student)), m_type(type), m_service(service), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ReportReviewDialog"));
    setModal(true);
    // Reads m_student, because the `student` parameter has already been moved from.
    setWindowTitle(reportTypeLabel(m_type) + QStringLiteral(" • ") + m_student.name);
    auto *column = new QVBoxLayout(this);
    const auto addLine = [this, column](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    addLine(reportTypeLabel(m_type), "reviewType");
    addLine(m_student.name, "reviewStudent");
    if (m_options.report) {
        addLine(m_options.report->title, "reviewCardTitle");
        addLine(m_options.report->status, "reviewCardStatus");
    }
    auto *buttons = new QDialogButtonBox(this);
    // RejectRole makes this button emit rejected(), which ends the dialog through reject().
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("reviewClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

void ReportReviewDialog::setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook)
{
    reviewOpeningHook() = std::move(hook);
}

void ReportReviewDialog::runOpeningHook(ReportReviewDialog &dialog)
{
    // Calling an empty std::function throws, so without a hook this does nothing.
    if (reviewOpeningHook())
        reviewOpeningHook()(dialog);
}

#include "moc_report_review_dialog.cpp"
