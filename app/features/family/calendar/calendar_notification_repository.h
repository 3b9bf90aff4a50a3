#pragma once

#include "features/family/client/family_repository.h"
#include "features/notifications/inbox/activity_inbox_repository.h"

// The calendar reminders a child's device is told about, read through the child's family client:
// an item is GET "/calendar/notifications/<id>". There is no list of them and no read receipt.
class CalendarNotificationRepository : public ActivityInboxRepository
{
public:
    explicit CalendarNotificationRepository(FamilyRepository client);

    QCoro::Task<QVariantList> load(bool force = false) override;
    QCoro::Task<QVariantList> cached() override;
    QCoro::Task<QVariantMap> getById(QString id) override;
    QCoro::Task<> markRead(QString id) override;

private:
    FamilyRepository m_client;
};
