#pragma once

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

private:
    void run();

    QString m_slug;
    QString m_name;
    std::function<void()> m_action;
};
