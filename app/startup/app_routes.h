#pragma once

#include "platform/routing/navigator.h"

// The application's named routes; each reads only its own arguments and tolerates absent ones.
RouteTable appRoutes();
