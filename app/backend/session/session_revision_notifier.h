#pragma once

#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"

// A notifier holding the process-wide session revision, kept current for as long as `owner` lives.
inline IntNotifier *followSessionRevision(QObject *owner)
{
    auto *session = new IntNotifier;
    session->setParent(owner);
    session->setValue(SessionScopeChanges::revision());
    QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, session, &IntNotifier::setValue);
    return session;
}
