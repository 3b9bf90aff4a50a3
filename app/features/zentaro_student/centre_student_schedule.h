#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class ParentCentreScheduleRepository;
class QWidget;

// The weekly centre schedule of one learner in a window-modal dialog; completes when it closes.
// `repository` may be absent.
QCoro::Task<> showCentreStudentSchedule(QWidget *context, QString learnerName, ParentCentreScheduleRepository *repository,
                                        QString learnerSlug);
