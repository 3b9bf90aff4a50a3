#pragma once

// The system's alert sound and haptic feedback. A desktop has no haptics: the impact does nothing
// there. Tests record the calls instead of beeping.
class SystemFeedback
{
public:
    static void alert();
    static void heavyImpact();

    struct Recorded
    {
        int alerts = 0;
        int heavyImpacts = 0;
    };
    // Tests: from now on calls are counted, not performed; false performs them again.
    static void setRecordingForTesting(bool recording);
    static Recorded recordedForTesting();
};
