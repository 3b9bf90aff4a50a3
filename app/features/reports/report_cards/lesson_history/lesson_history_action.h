#pragma once

#include "kit/shared/dashboard/dashboard_view_scope.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

// "Lesson history & results" for one learner: runs its action, or opens the learner's lesson
// history when it has none.
class LessonHistoryAction : public QPushButton
{
    Q_OBJECT
public:
    LessonHistoryAction(QString slug, QString name, bool enabled, std::function<void()> action = {},
                        QWidget *parent = nullptr);

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_name; }

protected:
    bool event(QEvent *event) override;

private:
    void run();
    // Its words and outline in the colours of the dashboard look it lies in: its own style sheet
    // leaves the colours of the page around it aside.
    void restyle();

    QPointer<DashboardViewScope> m_scope;

    QString m_slug;
    QString m_name;
    std::function<void()> m_action;
};
