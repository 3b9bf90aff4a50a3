/*
 * Declares a widget that carries an optional parent id and a franchise's id and name as read-only
 * Qt properties. There are no setters, so the values stay as constructed, which is what CONSTANT
 * promises.
 */
#pragma once

#include <QWidget>
#include <QVariant>

#include <optional>

// The assessment booking page.
class EvaluationBookingScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant parentId READ parentIdValue CONSTANT)
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
    Q_PROPERTY(QString franchiseName READ franchiseName CONSTANT)
public:
    EvaluationBookingScreen(std::optional<int> parentId, QString franchiseId, QString franchiseName,
                            QWidget *parent = nullptr);

    const std::optional<int> &parentId() const { return m_parentId; }
    const QString &franchiseId() const { return m_franchiseId; }
    const QString &franchiseName() const { return m_franchiseName; }

private:
    // A missing id becomes an invalid QVariant, so a property reader can tell it from an id of 0.
    QVariant parentIdValue() const { return m_parentId ? QVariant::fromValue(*m_parentId) : QVariant(); }
    std::optional<int> m_parentId;
    QString m_franchiseId;
    QString m_franchiseName;
};
