/*
 * Answers from one program-wide override when it is set; without it, enabled() falls back to the
 * low-power switch and platformRequested() to false.
 */
#include "kit/ui/reduced_motion.h"

#include "kit/ui/ui_capabilities.h"

namespace {
std::optional<bool> &reducedMotionOverride()
{
    static std::optional<bool> s_override;
    return s_override;
}
} // namespace

bool ReducedMotion::enabled()
{
    if (reducedMotionOverride())
        return *reducedMotionOverride();
    return UiCapabilities::lowPowerUiEnabled();
}

void ReducedMotion::setForTesting(std::optional<bool> enabled)
{
    reducedMotionOverride() = enabled;
}

bool ReducedMotion::platformRequested()
{
    return reducedMotionOverride().value_or(false);
}
