#pragma once

#include <QString>
#include <QWidget>

// One child's school and preschool records: a parent keeps them, centre staff read them.
class SchoolProgressScreen : public QWidget
{
    Q_OBJECT
public:
    SchoolProgressScreen(QString childName, QString recordsPath, QString childLanguage, bool parentMode,
                         QWidget *parent = nullptr);

    const QString &childName() const { return m_childName; }
    const QString &recordsPath() const { return m_recordsPath; }
    const QString &childLanguage() const { return m_childLanguage; }
    bool parentMode() const { return m_parentMode; }
    // The family service's base path of the page's mode.
    QString serviceBasePath() const;

private:
    QString m_childName;
    QString m_recordsPath;
    QString m_childLanguage;
    bool m_parentMode = true;
};
