#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class FamilyEngagementController;
class ZoriCardGroup;
class QVBoxLayout;

// "Family encouragement": the parent sends ready-made messages to one child; the child reads them
// and marks them read. Drawn from its controller after every change.
class FamilyEngagementScreen : public QWidget
{
    Q_OBJECT
public:
    FamilyEngagementScreen(QString familyId, QString playerId, QString childName, bool kidMode,
                           QWidget *parent = nullptr);
    ~FamilyEngagementScreen() override;

    FamilyEngagementController *controller() const { return m_controller; }
    ZoriCardGroup *cardGroup() const { return m_group; }

private:
    void rebuild();

    const QString m_childName;
    FamilyEngagementController *m_controller;
    ZoriCardGroup *m_group;
    QVBoxLayout *m_root;
};
