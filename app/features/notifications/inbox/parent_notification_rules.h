#pragma once

#include <QVariantMap>

// Whether a notice or home task of the parent's inbox still waits for the parent.
bool isParentNotificationUnread(const QVariantMap &record);
// Whether a parent notice belongs in the list of new updates: lessons still to play, schedule
// changes, invoices and reports not yet read.
bool isParentNewNotification(const QVariantMap &record);
