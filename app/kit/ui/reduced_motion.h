#pragma once

#include <optional>

// Whether animations should change at once instead of moving. Qt has no platform query for it, so
// the low-power UI switch stands in; tests force it.
class ReducedMotion
{
public:
    static bool enabled();
    // Whether the platform itself asks for reduced motion, apart from the low-power switch: Qt
    // gives no such reading on the desktop, so false unless a test forces it.
    static bool platformRequested();
    // std::nullopt goes back to the low-power switch.
    static void setForTesting(std::optional<bool> enabled);
};
