#include "kit/shared/dashboard/dashboard_confirm.h"
#include "kit/ui/look_sheet.h"

#include "core/async.h"

#include <QMessageBox>
#include <QPushButton>

QCoro::Task<bool> askDashboardQuestion(QPointer<QWidget> parent, QString title, QString text, QString cancelLabel,
                                       QString okLabel, bool destructive)
{
    if (!parent)
        co_return false;
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent->window());
    box->setObjectName(QStringLiteral("dashboardConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    // A long name must not push the box past the window.
    box->setMaximumSize(parent->window()->size() * 0.9);
    box->addButton(cancelLabel, QMessageBox::RejectRole);
    QPushButton *ok = box->addButton(okLabel, QMessageBox::AcceptRole);
    if (destructive) {
        ok->setObjectName(QStringLiteral("dashboardConfirmDestructive"));
        box->setStyleSheet(lookSheet(
            QStringLiteral("QMessageBox { background: %dashboard.confirmDialog%; } QMessageBox QLabel { color: white; }"
                           " QPushButton { padding: 6px 14px; border-radius: 10px; }"
                           " QPushButton#dashboardConfirmDestructive { background: %dashboard.confirmDestructive%;"
                           " color: white; font-weight: 700; }")));
    }
    SharedResult<bool> answer;
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answer, ok](QAbstractButton *button) mutable { answer.complete(button == ok); });
    QObject::connect(box, &QDialog::finished, box, [answer](int) mutable { answer.complete(false); });
    QObject::connect(box, &QObject::destroyed, box, [answer]() mutable { answer.complete(false); });
    box->open();
    co_return co_await answer;
}
