#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

// A dashboard's yes-or-no question, behind a seam so a screen can be driven without real windows.
class DashboardConfirm
{
public:
    virtual ~DashboardConfirm() = default;

    // A question with two answers: true only for `okLabel`; any other way of closing answers no.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel) = 0;
};

// The question as a window-modal message box over `parent`'s window (no when `parent` is gone),
// opened with open() and awaited through its end, so the event loop keeps running. `destructive`
// draws it dark with the yes button in dark red.
QCoro::Task<bool> askDashboardQuestion(QPointer<QWidget> parent, QString title, QString text, QString cancelLabel,
                                       QString okLabel, bool destructive = false);

// The real question over `parent`'s window.
class WidgetDashboardConfirm : public DashboardConfirm
{
public:
    explicit WidgetDashboardConfirm(QWidget *parent) : m_parent(parent) {}

    QCoro::Task<bool> confirm(QString title, QString text, QString cancelLabel, QString okLabel) override
    {
        return askDashboardQuestion(m_parent, std::move(title), std::move(text), std::move(cancelLabel),
                                    std::move(okLabel));
    }

private:
    QPointer<QWidget> m_parent;
};
