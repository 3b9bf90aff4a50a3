#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class Preferences;

// Kid Mode on the parent's own device: handing it to a child and coming back.
class SharedPhoneSession
{
public:
    static const QString kIsolationFailedMessage;

    // At start-up, while Kid Mode is active: signs the parent out of Firebase Authentication and
    // fails with StateError("Parent authentication could not be isolated") when a Firebase user
    // remains; then raises the protected-return flag when a return to Parent Mode was pending.
    // Does nothing otherwise. `preferences` (tests) by default the app's.
    static QCoro::Task<> isolateOnStartup(Preferences *preferences = nullptr);
};
