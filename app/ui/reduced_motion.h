#pragma once

#include <optional>

// Whether animations should change at once instead of moving. Qt has no platform query for it, so
// the low-power UI switch stands in; tests force it.
class ReducedMotion
{
public:
    static bool enabled();
    // std::nullopt goes back to the low-power switch.
    static void setForTesting(std::optional<bool> enabled);
};
