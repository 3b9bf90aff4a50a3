#pragma once

#include "features/reports/report_cards/services/report_batch.h"
#include "kit/ui/kestrova_copy.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QToolButton;

// The results card of report actions: "Results for each report" over the summary, open at first,
// and one line per report with its status icon, what it was about and how it ended.
class ReportBatchResults : public QFrame
{
    Q_OBJECT
public:
    explicit ReportBatchResults(ReportBatchResult result, QWidget *parent = nullptr);

    const ReportBatchResult &result() const { return m_result; }
    bool isOpen() const;
    void setOpen(bool open);

    // The second line of an entry: the action, " · ", the message and " (CODE)" when it has one.
    // The action and its outcome, in the language of `copy`.
    static QString detailLine(const ReportBatchEntry &entry, const KestrovaCopy &copy = KestrovaCopy());
    // Teal for succeeded, the error colour for the rest.
    static QColor statusColour(ReportBatchStatus status);
    // The line titles and detail lines, in order.
    QStringList titles() const;
    QStringList details() const;

private:
    ReportBatchResult m_result;
    QToolButton *m_header = nullptr;
    QWidget *m_body = nullptr;
    QList<QLabel *> m_titles;
    QList<QLabel *> m_details;
};
