#pragma once

#include <QString>
#include <QWidget>

// The staff path of a learner's school records: "/students/<slug>/school-records-v1", the slug as
// one encoded segment (ArgumentError for "." and "..").
QString schoolStaffPath(const QString &slug);
// The parent's path of a child's school records under the family service: each id one segment.
QString schoolParentPath(const QString &familyId, const QString &playerId);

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
