#pragma once

#include <QWidget>

#include <optional>

// The reports shared with a parent for one learner.
class ParentReportsScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
    Q_PROPERTY(QString studentName READ studentName CONSTANT)
public:
    // `refId`: the report to show first, when the page was opened for one.
    ParentReportsScreen(QString studentId, QString studentName, std::optional<QString> refId = std::nullopt,
                        QWidget *parent = nullptr);

    const QString &studentId() const { return m_studentId; }
    const QString &studentName() const { return m_studentName; }
    const std::optional<QString> &refId() const { return m_refId; }

private:
    QString m_studentId;
    QString m_studentName;
    std::optional<QString> m_refId;
};
