#include "core/auto_dispose_family.h"

void AutoDisposeEntryBase::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (const QMetaObject::Connection &connection : std::as_const(m_listeners))
        QObject::disconnect(connection);
    m_listeners.clear();
    deleteLater();
}

#include "moc_auto_dispose_family.cpp"
