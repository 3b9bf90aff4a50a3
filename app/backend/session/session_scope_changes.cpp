/*
 * Keeps the process-wide counter and flags that session-scoped work compares before and after a
 * wait. The state lives in file-level variables, and the single instance exists to emit the
 * signal. Flags are set before the revision steps, so listeners already see the new state when
 * they are told.
 */
#include "backend/session/session_scope_changes.h"

#include "core/logging.h"

namespace {
int s_revision = 0;
int s_depth = 0;
bool s_signedOut = false;
bool s_protectedReturnPending = false;
} // namespace

SessionScopeChanges &SessionScopeChanges::instance()
{
    // Never deleted, so it stays usable for emits until the process ends.
    static SessionScopeChanges *s_instance = new SessionScopeChanges();
    return *s_instance;
}

int SessionScopeChanges::revision()
{
    return s_revision;
}

int SessionScopeChanges::credentialChangeDepth()
{
    return s_depth;
}

bool SessionScopeChanges::credentialChangeInProgress()
{
    return s_depth > 0;
}

bool SessionScopeChanges::signedOut()
{
    return s_signedOut;
}

bool SessionScopeChanges::protectedReturnPending()
{
    return s_protectedReturnPending;
}

bool SessionScopeChanges::steady()
{
    return s_depth == 0 && !s_signedOut && !s_protectedReturnPending;
}

void SessionScopeChanges::stepRevision()
{
    ++s_revision;
    Q_EMIT instance().revisionChanged(s_revision);
}

void SessionScopeChanges::beginCredentialChange(CredentialChangeBegin options)
{
    // Changes nest: after two begins and one end the depth is 1 and work stays paused.
    ++s_depth;
    if (options.signingOut)
        s_signedOut = true;
    if (options.notifyPresentation)
        stepRevision();
}

void SessionScopeChanges::endCredentialChange(CredentialChangeEnd options)
{
    // An end without its begin must not leave the depth below zero: the next begin would then
    // not count as a change in progress.
    if (s_depth > 0)
        --s_depth;
    else
        qCWarning(lcStartup).noquote() << "⚠️ [session] credential change ended without a begin";
    // Signed out is applied second, so it prevails if both options are set.
    if (options.signedIn)
        s_signedOut = false;
    if (options.signedOut)
        s_signedOut = true;
    if (options.notifyPresentation)
        stepRevision();
}

void SessionScopeChanges::sessionChanged(bool signedIn)
{
    s_signedOut = !signedIn;
    stepRevision();
}

void SessionScopeChanges::setProtectedReturnPending(bool value)
{
    // Repeating the current value must not step the revision, since that would invalidate work in
    // progress for nothing.
    if (s_protectedReturnPending == value)
        return;
    s_protectedReturnPending = value;
    stepRevision();
}

void SessionScopeChanges::resetForTesting()
{
    s_revision = 0;
    s_depth = 0;
    s_signedOut = false;
    s_protectedReturnPending = false;
}

#include "moc_session_scope_changes.cpp"
