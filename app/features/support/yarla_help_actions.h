#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// One entry of a screen's help list. `onSelected` receives the screen the assistant sits on and
// completes when the guide has finished.
struct YarlaScreenHelpAction
{
    QString title;
    QString description;
    QIcon icon;
    std::function<QCoro::Task<>(QWidget *context)> onSelected;
    QStringList keywords;
};

// What the help popup says about the area the user is in.
struct YarlaAreaSummary
{
    QString title;
    QString description;
    QIcon icon;
};
