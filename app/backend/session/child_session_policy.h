#pragma once

#include <qcoro/qcorotask.h>

class Preferences;

// Whether this device runs as a child device: Kid Mode active, the re-authentication barrier
// raised, or a player credential stored. When in doubt it answers true.
class ChildSessionPolicy
{
public:
    // `preferences` (tests) must outlive the call; by default the app's preferences.
    static QCoro::Task<bool> isChildDevice(Preferences *preferences = nullptr);
};
