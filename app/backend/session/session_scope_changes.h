#pragma once

#include <QObject>

struct CredentialChangeBegin
{
    bool notifyPresentation = true;
    bool signingOut = false;
};

struct CredentialChangeEnd
{
    bool notifyPresentation = true;
    bool signedIn = false;
    bool signedOut = false;
};

// The process-wide session revision and the flags that tell session-scoped work to stop: a
// credential change in progress, signed out, a protected Kid Mode return pending. Work reads the
// revision before it starts and checks revision and flags after every wait. GUI thread only.
class SessionScopeChanges : public QObject
{
    Q_OBJECT
public:
    // The object that emits revisionChanged.
    static SessionScopeChanges &instance();

    static int revision();
    static int credentialChangeDepth();
    static bool credentialChangeInProgress();
    static bool signedOut();
    static bool protectedReturnPending();
    // No credential change, not signed out, no protected return pending.
    static bool steady();

    static void beginCredentialChange(CredentialChangeBegin options = {});
    static void endCredentialChange(CredentialChangeEnd options = {});
    static void sessionChanged(bool signedIn);
    static void setProtectedReturnPending(bool value);

    static void resetForTesting();

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    SessionScopeChanges() = default;
    static void stepRevision();
};
