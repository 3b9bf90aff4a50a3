#pragma once

// What bench_startup and the probe it loads into each program it starts share.

#include <QtGlobal>

#include <chrono>

namespace startup_probe {

// The result file of one run; without it the probe does nothing.
inline constexpr const char *kResultFileVariable = "KESTROVA_BENCH_RESULT";
// Object names, comma-separated: the first frame is the first paint of a widget that is or lies
// inside one of them. Empty: the first paint of any shown window.
inline constexpr const char *kFrameOfVariable = "KESTROVA_BENCH_FRAME_OF";
// Object name of the line edit that must accept a typed key; empty: stop at the first frame.
inline constexpr const char *kInputFieldVariable = "KESTROVA_BENCH_INPUT_FIELD";

inline qint64 monotonicNs()
{
    // steady_clock is CLOCK_MONOTONIC on Linux: one time base for the parent and its children.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace startup_probe
