#pragma once

#include <QWidget>

#include <functional>

// The centre staff dashboard: the page of the route "/institutionDashboard". It holds the
// dashboard itself, which the app's start-up registers, since the dashboard's screens are built
// above this layer.
class InstitutionDashboard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
    Q_PROPERTY(QString franchiseName READ franchiseName CONSTANT)
    Q_PROPERTY(QString franchiseAvatar READ franchiseAvatar CONSTANT)
public:
    using BodyBuilder = std::function<QWidget *(const QString &franchiseId, const QString &franchiseName,
                                                const QString &franchiseAvatar)>;

    InstitutionDashboard(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                         QWidget *parent = nullptr);

    const QString &franchiseId() const { return m_franchiseId; }
    const QString &franchiseName() const { return m_franchiseName; }
    const QString &franchiseAvatar() const { return m_franchiseAvatar; }
    // What the page holds; null while no dashboard is registered.
    QWidget *body() const { return m_body; }

    // Every page made from now on holds what `builder` makes from its three values.
    static void setBodyBuilder(BodyBuilder builder);

private:
    QString m_franchiseId;
    QString m_franchiseName;
    QString m_franchiseAvatar;
    QWidget *m_body = nullptr;
};
