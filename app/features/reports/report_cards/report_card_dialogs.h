#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The report card screen's dialogs, behind one seam so the screen can be driven without windows.
class ReportCardDialogs
{
public:
    virtual ~ReportCardDialogs() = default;

    // A question with two answers: true only for `okLabel` (red when `destructive`); any other way
    // of closing answers no.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel,
                                      bool destructive) = 0;
    // A message with "Close" and `actionLabel`: true only for `actionLabel`.
    virtual QCoro::Task<bool> inform(QString title, QString text, QString closeLabel, QString actionLabel) = 0;
};

// Message boxes over `parent`'s window, opened with open() and awaited through their end.
class WidgetReportCardDialogs : public ReportCardDialogs
{
public:
    explicit WidgetReportCardDialogs(QWidget *parent);

    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel,
                              bool destructive) override;
    QCoro::Task<bool> inform(QString title, QString text, QString closeLabel, QString actionLabel) override;

private:
    QPointer<QWidget> m_parent;
};
