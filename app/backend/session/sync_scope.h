#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The sync scope names the signed-in identity as the compact JSON text [user, tenant, centre or
// null]. Queued work, caches and journals carry it so nothing crosses from one account to
// another. There is none while the session state is not steady or no identity is known.

// From the claims of the stored node token, then the stored main token (raw values); else
// currentSyncScope(). None when the session changed while the tokens were read.
QCoro::Task<std::optional<QString>> resolveCurrentSyncScope();

// From the current session of the bound session manager.
std::optional<QString> currentSyncScope();
