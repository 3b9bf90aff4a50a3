#pragma once

#include <QIcon>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <functional>

// The large action button of result panels and completion dialogs. While its action runs it shows
// an hourglass and ignores presses, so one press runs the action once.
class LessonResultAction : public QPushButton
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    LessonResultAction(const QString &label, const QIcon &icon, Action action, bool secondary = false,
                       QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool isSecondary() const { return m_secondary; }

    // Runs the action unless busy; its failure reaches the awaiting caller (a click hands it to the
    // app's error handler).
    QCoro::Task<> press();

private:
    void setBusy(bool busy);

    const Action m_action;
    const QIcon m_icon;
    const bool m_secondary;
    bool m_busy = false;
};
