#pragma once

#include <QString>
#include <QWidget>

// Where a parent reports a problem, naming the part of the app it was found in.
class ParentBugReportScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ParentBugReportScreen(QString section, QWidget *parent = nullptr);

    const QString &section() const { return m_section; }

private:
    QString m_section;
};
