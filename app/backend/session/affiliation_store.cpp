/*
 * Keeps one boolean in the preferences, where a missing value reads as false; the preferences
 * object is borrowed and must outlive the store.
 */
#include "backend/session/affiliation_store.h"

#include "platform/preferences.h"

namespace {
const QString kIsAffiliated = QStringLiteral("is_affiliated");
}

AffiliationStore::AffiliationStore(Preferences *preferences)
    : m_preferences(preferences ? preferences : &Preferences::instance())
{
}

QCoro::Task<bool> AffiliationStore::isAffiliated() const
{
    co_return m_preferences->getBool(kIsAffiliated).value_or(false);
}

QCoro::Task<> AffiliationStore::setAffiliated(bool value) const
{
    m_preferences->setBool(kIsAffiliated, value);
    // Waiting here is what lets a failed write reach the caller.
    co_await m_preferences->written();
    co_return;
}

QCoro::Task<> AffiliationStore::clear() const
{
    m_preferences->remove(kIsAffiliated);
    co_return;
}
