#pragma once

#include "backend/session/session_data.h"

#include <qcoro/qcorotask.h>

class Preferences;

// Reads, writes and clears the quick-start record in the preferences store.
class SessionStorage
{
public:
    // Over the app's preferences, or over `preferences` (which must outlive this storage).
    explicit SessionStorage(Preferences *preferences = nullptr);

    // The signed-out record while Kid Mode is active or when no role is saved.
    QCoro::Task<SessionData> read() const;
    // The token is never written. A preference write failure reaches the caller.
    QCoro::Task<> write(AuthSession session) const;
    // Keeps `tenantId` as the saved record's tenant (an empty one forgets it).
    QCoro::Task<> saveTenant(QString tenantId) const;
    QCoro::Task<> clear() const;

    Preferences &preferences() const { return *m_prefsInstance; }

    static const QStringList &keys();

private:
    Preferences *m_prefsInstance;
};
