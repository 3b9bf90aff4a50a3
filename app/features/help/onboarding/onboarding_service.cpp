/*
 * Keeps two preferences for each centre key, a done flag and a welcome version, and counts the
 * welcome as done only when both hold.
 */
#include "features/help/onboarding/onboarding_service.h"

#include "platform/preferences.h"

OnboardingService::OnboardingService(Preferences *preferences) : m_preferences(preferences) {}

Preferences &OnboardingService::preferences() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

QString OnboardingService::completedKey(const QString &key)
{
    return QStringLiteral("onboarding_completed_") + key;
}

QString OnboardingService::versionKey(const QString &key)
{
    return QStringLiteral("onboarding_version_") + key;
}

QCoro::Task<bool> OnboardingService::isCompleted(QString key)
{
    const bool completed = preferences().getBool(completedKey(key)).value_or(false);
    const qint64 version = preferences().getInt(versionKey(key)).value_or(0);
    // With kVersion at 1, a stored version of 1 passes; raising kVersion to 2 would make that same
    // centre see the welcome again.
    co_return completed && version >= kVersion;
}

QCoro::Task<> OnboardingService::markCompleted(QString key)
{
    preferences().setBool(completedKey(key), true);
    preferences().setInt(versionKey(key), kVersion);
    co_return;
}
