/*
 * Declares a widget that carries a franchise's id, name and avatar as text, each readable through
 * a getter and a constant Qt property. The getters return references into the widget, so they are
 * valid only while it lives.
 */
#pragma once

#include <QWidget>

// The centre staff dashboard.
class InstitutionDashboard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
    Q_PROPERTY(QString franchiseName READ franchiseName CONSTANT)
    Q_PROPERTY(QString franchiseAvatar READ franchiseAvatar CONSTANT)
public:
    InstitutionDashboard(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                         QWidget *parent = nullptr);

    const QString &franchiseId() const { return m_franchiseId; }
    const QString &franchiseName() const { return m_franchiseName; }
    const QString &franchiseAvatar() const { return m_franchiseAvatar; }

private:
    QString m_franchiseId;
    QString m_franchiseName;
    QString m_franchiseAvatar;
};
