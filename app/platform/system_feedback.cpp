#include "platform/system_feedback.h"

#include <QApplication>

namespace {

struct FeedbackSeam
{
    bool recording = false;
    SystemFeedback::Recorded recorded;
};

FeedbackSeam &seam()
{
    static FeedbackSeam instance;
    return instance;
}

} // namespace

void SystemFeedback::alert()
{
    if (seam().recording) {
        ++seam().recorded.alerts;
        return;
    }
    QApplication::beep();
}

void SystemFeedback::heavyImpact()
{
    if (seam().recording)
        ++seam().recorded.heavyImpacts;
}

void SystemFeedback::setRecordingForTesting(bool recording)
{
    seam().recording = recording;
    seam().recorded = {};
}

SystemFeedback::Recorded SystemFeedback::recordedForTesting()
{
    return seam().recorded;
}
