#pragma once

#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class ParentTenantService;
class TimerFactory;

// The durations and collaborators of the parent dashboard, with the values it runs with by
// default; tests pass short durations or their own collaborators.
struct ParentDashboardOptions
{
    // How long progress changes are gathered before the family players reload.
    std::chrono::milliseconds progressDebounce{200};
    // The live-lesson poll.
    std::chrono::milliseconds livePoll{30000};
    // How long the "Missing parent ID" message stays.
    std::chrono::milliseconds missingParentMessage{4000};
    // The least time between two outbox drains started by the inbox refresh, and between two
    // invoice refreshes the poll starts.
    std::chrono::milliseconds drainInterval{20000};
    std::chrono::milliseconds invoiceInterval{60000};
    // The poll's timer and the clock of the intervals; none: the system's.
    TimerFactory *timers = nullptr;
    // The outbox drain the inbox refresh starts; none: the app's sync service.
    std::function<QCoro::Task<>(int limit)> drainOutbox;
    // The parts of the dashboard's facade (each made as the app's when not given).
    ParentDashboardFacadeParts facadeParts;
    // None: a tenant service over the app's stores.
    std::shared_ptr<ParentTenantService> tenantService;
};
