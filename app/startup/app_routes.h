#pragma once

#include "platform/routing/navigator.h"

// The application's named routes; each reads only its own arguments and tolerates absent ones.
RouteTable appRoutes();

// The child's own centre schedule, read-only, for the family hub's kid mode: one learner
// ("learnerId", "learnerName"), the provider's name ("title") and branding ("brandName",
// "brandLogo"), the day to show ("initialDay" or "day"), read through the hub's schedule
// repository (the "hub" argument).
QWidget *centreSchedulePage(const QVariantMap &arguments);
