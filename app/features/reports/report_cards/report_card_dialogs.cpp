/*
 * Builds a window-modal message box with two buttons and turns the way it closes into an awaited
 * bool. Both public methods forward to one coroutine, which connects two signals to a single
 * shared answer, opens the box without blocking and suspends until that answer is completed.
 */
#include "features/reports/report_cards/report_card_dialogs.h"

#include "core/async.h"
#include "kit/ui/look_sheet.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// Two buttons; true when `accept` was pressed. A box destroyed unanswered counts as no.
QCoro::Task<bool> askReportCardBox(QWidget *parent, QString title, QString text, QString rejectLabel,
                                   QString acceptLabel, bool destructive)
{
    auto *box = new QMessageBox(parent ? parent->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(title);
    box->setText(title);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    QPushButton *reject = box->addButton(rejectLabel, QMessageBox::RejectRole);
    QPushButton *accept = box->addButton(acceptLabel, QMessageBox::AcceptRole);
    reject->setObjectName(QStringLiteral("reportDialogReject"));
    accept->setObjectName(QStringLiteral("reportDialogAccept"));
    if (destructive)
        accept->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.errorRed%;")));
    // Enter on a freshly opened box picks the rejecting button, so a stray key press cannot
    // confirm.
    box->setDefaultButton(reject);

    SharedResult<bool> answer;
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answer, accept](QAbstractButton *button) mutable { answer.complete(button == accept); });
    // After a click the box is also deleted on close, so this completes the answer a second time;
    // the code counts on the first completion being the one that stands.
    QObject::connect(box, &QObject::destroyed, box, [answer]() mutable { answer.complete(false); });
    box->open();
    co_return co_await answer;
}
} // namespace

WidgetReportCardDialogs::WidgetReportCardDialogs(QWidget *parent) : m_parent(parent) {}

QCoro::Task<bool> WidgetReportCardDialogs::confirm(QString title, QString text, QString cancelLabel, QString okLabel,
                                                   bool destructive)
{
    return askReportCardBox(m_parent, title, text, cancelLabel, okLabel, destructive);
}

QCoro::Task<bool> WidgetReportCardDialogs::inform(QString title, QString text, QString closeLabel,
                                                  QString actionLabel)
{
    // The last argument leaves the action button in its normal colours, as a message has nothing
    // destructive to warn about.
    return askReportCardBox(m_parent, title, text, closeLabel, actionLabel, false);
}
