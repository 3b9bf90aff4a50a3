#pragma once

#include "backend/session/session_data.h"
#include "backend/session/session_storage.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class RootScope;

// Holds the screens' copy of the quick-start record. Made only by the root scope.
class SessionNotifier : public QObject
{
    Q_OBJECT
public:
    const SessionData &state() const { return m_state; }

    // The saved record, or the signed-out record when the session authority ended the session.
    QCoro::Task<> hydrate();
    // Saves the e-mail (when given) and the record, then re-reads the bound session manager.
    QCoro::Task<> applySession(AuthSession session, QString email);
    QCoro::Task<> logout();
    // The signed-out record at once; storage is left as it is.
    void invalidateLocalState();

Q_SIGNALS:
    void stateChanged();

private:
    friend class RootScope;
    SessionNotifier(SessionStorage storage, SessionData initial);

    void setState(SessionData state);

    SessionStorage m_storage;
    SessionData m_state;
};
