/*
 * Serves calendar reminders to the inbox: one item is requested by its id, while the list calls
 * finish with an empty list and marking as read finishes without a request.
 */
#include "features/family/calendar/calendar_notification_repository.h"

CalendarNotificationRepository::CalendarNotificationRepository(FamilyRepository client) : m_client(std::move(client))
{
}

QCoro::Task<QVariantList> CalendarNotificationRepository::load(bool)
{
    co_return QVariantList();
}

QCoro::Task<QVariantList> CalendarNotificationRepository::cached()
{
    co_return QVariantList();
}

QCoro::Task<QVariantMap> CalendarNotificationRepository::getById(QString id)
{
    // A copy in the coroutine's own frame, so nothing of this object is needed once the request
    // suspends.
    const FamilyRepository client = m_client;
    const QJsonObject item =
        co_await client.request(FamilyRepository::path({QStringLiteral("calendar"), QStringLiteral("notifications"), id}));
    co_return item.toVariantMap();
}

QCoro::Task<> CalendarNotificationRepository::markRead(QString)
{
    co_return;
}
