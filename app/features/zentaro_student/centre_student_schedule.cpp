/*
 * Builds a dialog with the learner's name and a Close button, then suspends the coroutine until
 * the dialog reports that it finished, so the event loop keeps running meanwhile.
 */
#include "features/zentaro_student/centre_student_schedule.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

QCoro::Task<> showCentreStudentSchedule(QWidget *context, QString learnerName, ParentCentreScheduleRepository *repository,
                                        QString learnerSlug)
{
    Q_UNUSED(repository)
    QPointer<QDialog> dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("centre-student-schedule"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(learnerName);
    dialog->setProperty("learnerSlug", learnerSlug);
    auto *column = new QVBoxLayout(dialog);
    auto *name = new QLabel(learnerName, dialog);
    name->setObjectName(QStringLiteral("schedule-learner"));
    // Markup characters in a name are shown as typed instead of being read as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    close->setObjectName(QStringLiteral("schedule-close"));
    column->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The guarded pointer becomes null if the dialog was destroyed during the wait, for instance
    // along with its parent.
    if (dialog)
        dialog->deleteLater();
}
