/*
 * Holds the parent's sound switch, its stored preference and the play and stop cues in
 * process-wide state. load() copies the stored choice into the switch once, setEnabled() waits for
 * that before it writes a new one, and tap() plays only while the switch is on.
 */
#include "kit/family/parent_feedback.h"

#include "core/async.h"
#include "platform/preferences.h"

#include <optional>

namespace {
struct ParentFeedbackGlobals
{
    std::optional<SharedResult<>> load;
    ParentFeedback::Cue play;
    ParentFeedback::Cue stop;
    Preferences *preferences = nullptr;
};

ParentFeedbackGlobals &feedbackGlobals()
{
    static ParentFeedbackGlobals s_globals;
    return s_globals;
}

Preferences &feedbackPreferences()
{
    Preferences *preferences = feedbackGlobals().preferences;
    return preferences ? *preferences : Preferences::instance();
}

// An empty cue is skipped and an exception from a cue is dropped, so a sound cannot break the
// action that asked for it.
void runCue(const ParentFeedback::Cue &cue)
{
    if (!cue)
        return;
    try {
        cue();
    } catch (...) {
    }
}
} // namespace

const QString ParentFeedback::kPreferenceKey = QStringLiteral("parent.interfaceSounds");

void ParentFeedbackState::setValue(bool value)
{
    // Setting the same value again emits nothing.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

ParentFeedbackState &ParentFeedback::enabled()
{
    static ParentFeedbackState s_state;
    return s_state;
}

QCoro::Task<> ParentFeedback::load()
{
    ParentFeedbackGlobals &globals = feedbackGlobals();
    if (!globals.load) {
        SharedResult<> result;
        // Stored before the read, so a slot of changed() that calls load() again finds this result
        // and starts no second read.
        globals.load = result;
        try {
            enabled().setValue(feedbackPreferences().getBool(kPreferenceKey).value_or(false));
            result.complete();
        } catch (...) {
            result.fail(std::current_exception());
        }
    }
    // The local copy outlives the suspension even if resetForTesting() clears the global.
    SharedResult<> shared = *globals.load;
    co_await shared;
}

QCoro::Task<> ParentFeedback::setEnabled(bool value)
{
    // A failed load throws here, before anything is written.
    co_await load();
    Preferences &preferences = feedbackPreferences();
    preferences.setBool(kPreferenceKey, value);
    // The switch turns once the choice is kept.
    co_await preferences.written();
    enabled().setValue(value);
    if (!value)
        runCue(feedbackGlobals().stop);
}

void ParentFeedback::tap()
{
    if (enabled().value())
        runCue(feedbackGlobals().play);
}

void ParentFeedback::setCueHooks(Cue play, Cue stop)
{
    feedbackGlobals().play = std::move(play);
    feedbackGlobals().stop = std::move(stop);
}

ParentFeedback::Cue ParentFeedback::playCue()
{
    return feedbackGlobals().play;
}

ParentFeedback::Cue ParentFeedback::stopCue()
{
    return feedbackGlobals().stop;
}

void ParentFeedback::setPreferencesForTesting(Preferences *preferences)
{
    feedbackGlobals().preferences = preferences;
}

void ParentFeedback::resetForTesting()
{
    feedbackGlobals().load.reset();
    enabled().setValue(false);
}
