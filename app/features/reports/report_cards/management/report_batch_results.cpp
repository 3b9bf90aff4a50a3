/*
 * Shows the outcome of a batch of report actions as a collapsible card: a checkable header, a
 * summary, and a body with one line per entry. The constructor moves the result into m_result and
 * builds every line from it, giving LanguageReread a function for each text instead of a finished
 * string, so the wording is worked out from the label's own KestrovaCopy. The header's checked
 * state is the single record of whether the card is open; setOpen() brings the arrow and the body
 * in line with it. titles() and details() read back what the labels currently show.
 */
#include "features/reports/report_cards/management/report_batch_results.h"

#include "features/reports/report_cards/management/report_workspace_lines.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

QLabel *rbrLabel(const QString &text, QWidget *parent, bool bold = false)
{
    QLabel *label = reportPlainLabel(text, parent, nullptr, bold);
    label->setWordWrap(true);
    return label;
}

// Cancelled leaves the switch and takes the final return, which also gives any value without a
// case of its own an icon. Each of the four statuses gets a different icon, which matters because
// statusColour() has only two colours.
QStyle::StandardPixmap rbrIcon(ReportBatchStatus status)
{
    switch (status) {
    case ReportBatchStatus::succeeded:
        return QStyle::SP_DialogApplyButton;
    case ReportBatchStatus::failed:
        return QStyle::SP_MessageBoxCritical;
    case ReportBatchStatus::skipped:
        return QStyle::SP_MediaSkipForward;
    case ReportBatchStatus::cancelled:
        break;
    }
    return QStyle::SP_DialogCancelButton;
}

} // namespace

ReportBatchResults::ReportBatchResults(ReportBatchResult result, QWidget *parent)
    : QFrame(parent)
    , m_result(std::move(result))
{
    // From here on the entries must be read through m_result, since the `result` parameter has
    // been moved from.
    setObjectName(QStringLiteral("report-batch-results"));
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("report-batch-results-header"));
    LanguageReread::text(m_header, [header = m_header] {
        return KestrovaCopy::of(header).text(QStringLiteral("reportCards.results"));
    });
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Checked state and arrow are set by hand to match the open start. The toggled signal is
    // connected only at the end of the constructor, so setOpen() cannot run while m_body is still
    // null.
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setArrowType(Qt::DownArrow);
    column->addWidget(m_header);
    QLabel *summary = rbrLabel(QString(), this);
    // Captures `this` because the message is asked of m_result each time the function runs. The
    // summary sits in the outer column, not in m_body, so it stays visible when the card is
    // closed.
    LanguageReread::text(summary, [this, summary] { return reportWorkspaceLine(m_result.message(), KestrovaCopy::of(summary)); });
    column->addWidget(summary);

    m_body = new QWidget(this);
    auto *lines = new QVBoxLayout(m_body);
    lines->setContentsMargins(0, 0, 0, 0);
    for (const ReportBatchEntry &entry : m_result.entries) {
        auto *line = new QWidget(m_body);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(line);
        icon->setPixmap(style()->standardIcon(rbrIcon(entry.status)).pixmap(20));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(statusColour(entry.status).name()));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        QLabel *title = rbrLabel(QString(), line, true);
        // The entry is captured by value, so the function does not depend on the loop reference.
        // Only the copy `shown` has its source name and report label put through
        // reportWorkspaceLine(); the stored entry keeps its own wording, so each run starts from
        // the same text.
        LanguageReread::text(title, [entry, title] {
            const KestrovaCopy copy = KestrovaCopy::of(title);
            ReportBatchIdentity shown = entry.identity;
            shown.sourceName = reportWorkspaceLine(shown.sourceName, copy);
            shown.reportLabel = reportWorkspaceLine(shown.reportLabel, copy);
            return shown.description();
        });
        QLabel *detail = rbrLabel(QString(), line);
        LanguageReread::text(detail, [entry, detail] { return detailLine(entry, KestrovaCopy::of(detail)); });
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(statusColour(entry.status).name()));
        texts->addWidget(title);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        lines->addWidget(line);
        // Titles and details are appended in the same pass, so index i in both lists belongs to
        // entry i of the result.
        m_titles.append(title);
        m_details.append(detail);
    }
    column->addWidget(m_body);
    // Connected last, once everything setOpen() touches exists.
    connect(m_header, &QToolButton::toggled, this, [this](bool open) { setOpen(open); });
}

bool ReportBatchResults::isOpen() const
{
    return m_header->isChecked();
}

// Serves both callers and clicks. A call that changes the state makes setChecked() emit toggled,
// which enters this function once more with the same value; that inner setChecked() changes
// nothing and emits nothing, so the recursion stops there.
void ReportBatchResults::setOpen(bool open)
{
    m_header->setChecked(open);
    m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(open);
}

// With action "A", message "M" and code "C1" the line is "A · M (C1)"; without a code it ends
// after the message. Action and message go through reportWorkspaceLine(), while the code is
// appended exactly as stored.
QString ReportBatchResults::detailLine(const ReportBatchEntry &entry, const KestrovaCopy &copy)
{
    QString line = reportWorkspaceLine(entry.identity.action.toString(), copy) + QStringLiteral(" · ")
                   + reportWorkspaceLine(entry.message, copy);
    if (entry.code)
        line += QStringLiteral(" (") + *entry.code + QLatin1Char(')');
    return line;
}

// Skipped and cancelled share the error colour with failed, so colour alone does not separate
// them.
QColor ReportBatchResults::statusColour(ReportBatchStatus status)
{
    return status == ReportBatchStatus::succeeded ? QColor::fromRgba(DashboardColour::batchSucceeded)
                                                  : QColor::fromRgba(DashboardColour::error);
}

// Reads the labels, not m_result, so the text is in the language now displayed, and it is returned
// even while the body is hidden.
QStringList ReportBatchResults::titles() const
{
    QStringList out;
    for (const QLabel *label : m_titles)
        out.append(label->text());
    return out;
}

QStringList ReportBatchResults::details() const
{
    QStringList out;
    for (const QLabel *label : m_details)
        out.append(label->text());
    return out;
}

#include "moc_report_batch_results.cpp"
