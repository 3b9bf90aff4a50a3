#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

class Preferences;

// Whether the parent's interface sounds are on: process-wide, false until loaded.
class ParentFeedbackState : public QObject
{
    Q_OBJECT
public:
    bool value() const { return m_value; }
    void setValue(bool value);

Q_SIGNALS:
    void changed(bool enabled);

private:
    bool m_value = false;
};

// The parent's optional interface sounds. GUI thread only.
class ParentFeedback
{
public:
    using Cue = std::function<void()>;
    static const QString kPreferenceKey;

    static ParentFeedbackState &enabled();
    // Reads the preference once per process; later calls share the first read. A failing read
    // reaches the caller.
    static QCoro::Task<> load();
    // Waits for load(), writes the preference, then switches; switching off stops a playing cue.
    static QCoro::Task<> setEnabled(bool value);
    // Plays the interface cue when enabled; never fails.
    static void tap();

    // The cue hooks; installAppBindings() sets the app's sounds.
    static void setCueHooks(Cue play, Cue stop);
    static Cue playCue();
    static Cue stopCue();

    // Preferences to read and write (null: the app's own).
    static void setPreferencesForTesting(Preferences *preferences);
    // Forgets the load and the value.
    static void resetForTesting();
};
