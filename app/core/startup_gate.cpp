/*
 * Keeps the latest run's gate in one function-local slot, filled with an already open gate when a
 * reader comes before any run.
 */
#include "core/startup_gate.h"

namespace {
std::shared_ptr<StartupGate> &currentSlot()
{
    static std::shared_ptr<StartupGate> s_gate;
    return s_gate;
}

std::shared_ptr<StartupGate> openGate()
{
    auto gate = std::make_shared<StartupGate>();
    // Nothing was restored here, so the outcome reads as completed but without a token pair.
    gate->open(StartupOutcome{true, false});
    return gate;
}
} // namespace

std::shared_ptr<StartupGate> StartupGate::shutForNewRun()
{
    currentSlot() = std::make_shared<StartupGate>();
    return currentSlot();
}

StartupGate &StartupGate::current()
{
    std::shared_ptr<StartupGate> &slot = currentSlot();
    if (!slot)
        slot = openGate();
    return *slot;
}

bool StartupGate::open(StartupOutcome outcome)
{
    return m_opened.complete(outcome);
}

void StartupGate::resetForTesting()
{
    currentSlot() = openGate();
}
