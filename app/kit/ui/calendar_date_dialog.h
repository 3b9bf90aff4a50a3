#pragma once

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// A window-modal calendar from `first` to `last`, opened on `initial`, with OK and Cancel. The
// chosen day, or none when cancelled or when the dialog went away with its parent.
QCoro::Task<std::optional<QDate>> pickCalendarDate(QWidget *parent, QDate initial, QDate first, QDate last,
                                                   QString objectName = {});
