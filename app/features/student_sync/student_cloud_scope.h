#pragma once

#include <QString>

// Where a learner's cloud documents live: the tenant and centre of the roster they belong to.
struct StudentCloudScope
{
    QString tenantId;
    QString centreId;
};
