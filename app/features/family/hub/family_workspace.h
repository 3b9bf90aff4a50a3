#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class FamilyStarsController;
class Navigator;

// Opens the family members screen under "/family/home" (in devices mode when `devices`) with the
// family and players `stars` already holds, and waits for it to close. When it closed after the
// screen created a family or linked a child, and `stillReady` holds, the session revision is the
// one it opened under and `stars` had loaded, `stars` loads again with force.
QCoro::Task<> openFamilyWorkspace(Navigator &navigator, FamilyStarsController *stars, bool devices,
                                  std::function<bool()> stillReady);
