#include "kit/ui/calendar_date_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

QCoro::Task<std::optional<QDate>> pickCalendarDate(QWidget *parent, QDate initial, QDate first, QDate last, QString objectName)
{
    // Deleted only after its answer was read: a dialog that deletes itself on closing is gone
    // before the queued `finished` this wait resumes on arrives, and the wait never ends.
    auto *dialog = new QDialog(parent);
    if (!objectName.isEmpty())
        dialog->setObjectName(objectName);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    const QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return std::nullopt;
    std::optional<QDate> chosen;
    if (result == QDialog::Accepted)
        chosen = calendar->selectedDate();
    dialog->deleteLater();
    co_return chosen;
}
