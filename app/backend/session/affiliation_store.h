#pragma once

#include <qcoro/qcorotask.h>

class Preferences;

// Whether the family account is affiliated with a centre (preference "is_affiliated").
class AffiliationStore
{
public:
    explicit AffiliationStore(Preferences *preferences = nullptr);

    QCoro::Task<bool> isAffiliated() const;
    // Preference write failures reach the caller.
    QCoro::Task<> setAffiliated(bool value) const;
    QCoro::Task<> clear() const;

private:
    Preferences *m_preferences;
};
