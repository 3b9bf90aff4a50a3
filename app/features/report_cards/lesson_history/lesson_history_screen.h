#pragma once

#include <QString>
#include <QWidget>

// One learner's lesson history page.
class LessonHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LessonHistoryScreen(QString slug, QString name = QString(), QWidget *parent = nullptr);

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_name; }

private:
    QString m_slug;
    QString m_name;
};
