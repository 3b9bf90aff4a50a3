#pragma once

#include "features/public/parent_dashboard/parent_dashboard_facade.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class ParentTenantService;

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
    // The parts of the dashboard's facade (each made as the app's when not given).
    ParentDashboardFacadeParts facadeParts;
    // None: a tenant service over the app's stores.
    std::shared_ptr<ParentTenantService> tenantService;
};
