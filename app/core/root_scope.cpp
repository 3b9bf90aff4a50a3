#include "core/root_scope.h"

#include "core/error_zone.h"
#include "core/session/session_notifier.h"

namespace {
RootScope *s_current = nullptr;
}

RootScope::RootScope(Preferences *preferences) : m_preferences(preferences)
{
    s_current = this;
}

RootScope::~RootScope()
{
    if (s_current == this)
        s_current = nullptr;
}

RootScope *RootScope::current()
{
    return s_current;
}

SessionNotifier &RootScope::sessionNotifierProvider()
{
    if (!m_sessionNotifier) {
        m_sessionNotifier.reset(new SessionNotifier(SessionStorage(m_preferences), SessionData::notHydrated()));
        ErrorZone::launch(m_sessionNotifier->hydrate(), m_sessionNotifier.get());
    }
    return *m_sessionNotifier;
}
