#pragma once

#include "features/family/client/family_repository.h"

#include <QString>
#include <QWidget>

#include <optional>

class PlayerDevicesController;
class QVBoxLayout;
class ZoriCardGroup;

// "Child login & devices": the parent makes a one-use login code and QR for one child, sees the
// child's connected devices and removes one. A given client is taken over and closed with the page.
class PlayerDevicesScreen : public QWidget
{
    Q_OBJECT
public:
    PlayerDevicesScreen(QString familyId, QString playerId, QString name, std::optional<FamilyRepository> client = std::nullopt,
                        bool createOnOpen = false, QWidget *parent = nullptr);
    ~PlayerDevicesScreen() override;

    PlayerDevicesController *controller() const { return m_controller; }
    ZoriCardGroup *cardGroup() const { return m_group; }

private:
    void rebuild();
    void askToRemove(const QJsonObject &device);
    QString text(const QString &english) const;

    const QString m_name;
    PlayerDevicesController *m_controller;
    ZoriCardGroup *m_group;
    QVBoxLayout *m_root;
    bool m_drawnAfrikaans = false;
};
