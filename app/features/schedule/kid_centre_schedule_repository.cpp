/*
 * Stamps the session revision at construction; current() then needs both that same revision and a
 * steady session, so holders can detect a change.
 */
#include "features/schedule/kid_centre_schedule_repository.h"

#include "session/session_scope_changes.h"

KidCentreScheduleRepository::KidCentreScheduleRepository(Read read, QString playerId)
    : m_read(std::move(read)), m_playerId(std::move(playerId)), m_revision(SessionScopeChanges::revision())
{
}

bool KidCentreScheduleRepository::current() const
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}
