#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class Preferences;

// Whether the first-use welcome was done for a centre on this device, kept in the preferences.
class OnboardingService
{
public:
    static constexpr int kVersion = 1;

    // Null: the app's preferences.
    explicit OnboardingService(Preferences *preferences = nullptr);

    static QString completedKey(const QString &key);
    static QString versionKey(const QString &key);

    // Done: the flag true and the stored version at least the current one (absent: false, 0).
    QCoro::Task<bool> isCompleted(QString key);
    // Writes the flag, then the version; a write failure propagates.
    QCoro::Task<> markCompleted(QString key);

private:
    Preferences &preferences() const;

    Preferences *m_preferences;
};
